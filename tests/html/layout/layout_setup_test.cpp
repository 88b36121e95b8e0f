/*
 * Runs setup_layout on small trees and checks which layout kind an element gets from its display,
 * flow and content, and which children end up in its layout. The fixture registers fake table
 * kinds and a text block hook; the hook writes the run of nodes it receives into last_run, which
 * tests read back. A test adds children to box, calls setup(), then compares the kind and the list
 * from kids(). Registrations are global, so the fixture withdraws them when it is destroyed.
 */
#include <gtest/gtest.h>
#include <string>
#include "html/css/keyword_tables.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/block_vertical.h"
#include "html/layout/layout_setup.h"
#include "layout_fixture.h"

namespace {

using namespace layout_test;
using html::tag;
using html::UNDEFINED_INT;

// Display codes as the style record stores them. BLOCK equals the 3 that make() sets, and a plain
// 0 is used below for an element that is not displayed.
enum { INLINE = 1, INLINE_BLOCK = 2, BLOCK = 3, CONTENTS = 4, TABLE = 6 };

// Stand-ins for kinds built elsewhere: a kind id and the block's data.
template <html::LAYOUT_KIND K> struct fake_kind : html::block {
    html::LAYOUT_KIND kind() const override { return K; }
    // One object per kind, alive until the program ends, so the pointer handed to set_layout_kind
    // stays valid for as long as it is registered.
    static const fake_kind& instance() {
        static const fake_kind k;
        return k;
    }
};

// The text block hook: records the run it was given.
std::string last_run;
// Elements are written as their signature in angle brackets and text in quotes, so text, a menu
// and text give 'Open recent'<menu#m>' >'. Each call clears the string first, so it holds the
// latest run only.
html::element* fake_text_setup(html::view& v, html::element& el, html::node_slice run) {
    fake_kind<html::LAYOUT_TEXT_BLOCK>::instance().setup_on(v, el);
    last_run.clear();
    for (const auto& n : run)
        last_run +=
            n->is_element()
                ? std::string("<") + static_cast<html::element&>(*n).debug_signature().c_str() + ">"
                : "'" + std::string(tool::string(n->chars()).c_str()) + "'";
    return &el;
}

struct layout_setup : fixture {
    eh box = make(tag::DIV, u"box");

    layout_setup() {
        doc->append(box, nullptr);
        html::set_text_block_setup(fake_text_setup);
        html::set_layout_kind(html::LAYOUT_TABLE, &fake_kind<html::LAYOUT_TABLE>::instance());
        html::set_layout_kind(html::LAYOUT_TABLE_FIXED,
                              &fake_kind<html::LAYOUT_TABLE_FIXED>::instance());
        last_run.clear();
    }
    // Passing null withdraws a registration. Without this, tests of other fixtures in the same
    // program would still get the fakes.
    ~layout_setup() override {
        html::set_text_block_setup(nullptr);
        html::set_layout_kind(html::LAYOUT_TABLE, nullptr);
        html::set_layout_kind(html::LAYOUT_TABLE_FIXED, nullptr);
    }

    void text(html::element* p, const char16_t* s) {
        p->append(tool::handle<html::node>(new html::text(tool::wchars(s))), nullptr);
    }
    // Adds the element to the DOM only; it enters a layout when setup pushes it. The parent keeps
    // it alive, so callers may ignore the result.
    eh child(html::element* p, unsigned t, int display, const char16_t* id = nullptr) {
        eh e = make(t, id);
        e->style->display = display;
        p->append(e, nullptr);
        return e;
    }
    void setup() { html::setup_layout(v, *box); }
    std::string kids() { return laid_out_children(*box); }
};

TEST_F(layout_setup, default_flow_by_content) {
    setup(); // no children
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_BLOCK);

    // A new element has no kind and no laid-out children yet, so nothing from the previous case
    // can affect this one.
    box = make(tag::DIV);
    doc->append(box, nullptr);
    text(box, u"hello");
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_TEXT_BLOCK);
    EXPECT_EQ(last_run, "'hello'");

    box = make(tag::DIV);
    doc->append(box, nullptr);
    text(box, u"  ");
    setup(); // a run of one node keeps its leading space
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_TEXT_BLOCK);
    EXPECT_EQ(last_run, "'  '");
}

TEST_F(layout_setup, inline_runs_become_anonymous_paragraphs) {
    text(box, u" ");
    child(box, tag::P, BLOCK, u"p");
    text(box, u"text");
    eh span = child(box, tag::SPAN, INLINE, u"s");
    text(box, u" ");
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_BLOCK);
    // The space before the paragraph makes no anonymous paragraph of its own. After it, the text,
    // the span and the trailing space form one run of three nodes.
    EXPECT_EQ(kids(), "p#p anon(3)");
    html::element* a = html::block::ui_child(*box, 1);
    EXPECT_EQ(a->tag_id(), unsigned(tag::TEXT));
    // The index is negative because the anonymous paragraph is not one of the box's DOM children,
    // even though it has the box as parent.
    EXPECT_EQ(a->index, -2);
    EXPECT_EQ(a->children[1].get(), span.get());
    EXPECT_EQ(span->parent.ptr(), box.get()); // grouped nodes keep their parent
    EXPECT_EQ(a->parent.ptr(), box.get());
}

TEST_F(layout_setup, a_lone_inline_block_is_pushed_itself) {
    child(box, tag::P, BLOCK, u"a");
    child(box, tag::SPAN, INLINE_BLOCK, u"ib");
    child(box, tag::P, BLOCK, u"b");
    setup();
    EXPECT_EQ(kids(), "p#a span#ib p#b");

    box = make(tag::DIV, u"box");
    doc->append(box, nullptr);
    child(box, tag::P, BLOCK, u"a");
    child(box, tag::SPAN, INLINE_BLOCK, u"ib");
    text(box, u" ");
    child(box, tag::P, BLOCK, u"b");
    setup();
    // With the space beside it the inline block is no longer a run of one, so both nodes are
    // wrapped together.
    EXPECT_EQ(kids(), "p#a anon(2) p#b");
}

// A text element holding a block-level child loses nothing: it becomes a
// block whose runs around the child are anonymous paragraphs.
TEST_F(layout_setup, flow_text_with_a_block_lays_out_the_runs_around_it) {
    box->style->flow.code = html::LAYOUT_TEXT_BLOCK;
    text(box, u"one ");
    child(box, tag::SPAN, INLINE);
    child(box, tag::P, BLOCK, u"p");
    text(box, u"two");
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_BLOCK);
    // The single text node "two" is still wrapped, unlike a lone inline block, which is pushed as
    // it is.
    EXPECT_EQ(kids(), "anon(2) p#p anon(1)");
}

TEST_F(layout_setup, tables_by_display_and_attribute) {
    // The tag stays DIV, so the table kind can only come from the display value.
    box->style->display = TABLE;
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_TABLE);

    box = make(tag::DIV);
    doc->append(box, nullptr);
    box->style->display = TABLE;
    box->atts.set(html::ATTR_FIXEDLAYOUT, tool::wchars(u"")); // "fixedlayout", any value
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_TABLE_FIXED);
}

TEST_F(layout_setup, undisplayed_and_contents_are_left_alone) {
    for (int display : {0, int(CONTENTS)}) {
        eh e = child(box, tag::DIV, display);
        // Layout data exists before any setup; the same pointer afterwards shows that setup did
        // not replace it.
        html::layout_data* d = e->layout.get();
        html::setup_layout(v, *e);
        EXPECT_EQ(e->layout_kind(), html::LAYOUT_NONE) << display;
        EXPECT_EQ(e->layout.get(), d);
    }
}

// A submenu inside a menu item, waiting to be shown (collapsed) or shown in
// a window of its own, leaves the item's text one run: the arrow after it
// stays on the label's line.
TEST_F(layout_setup, a_collapsed_or_shown_popup_child_leaves_the_text_one_run) {
    for (bool shown : {false, true}) {
        box = make(tag::LI, u"item");
        doc->append(box, nullptr);
        text(box, u"Open recent");
        eh menu = child(box, tag::MENU, BLOCK, u"m");
        if (shown) {
            menu->state |= html::element::STATE_POPUP;
            menu->flags |= html::element::DETACHED_FROM_FLOW;
        } else {
            menu->style->visibility = html::style::VISIBILITY_COLLAPSE;
        }
        text(box, u" >");
        setup();
        EXPECT_EQ(box->layout_kind(), html::LAYOUT_TEXT_BLOCK) << shown;
        EXPECT_EQ(last_run, "'Open recent'<menu#m>' >'") << shown;
        // Asking for the flow again after setup must give the same kind, or a later check would
        // see a change where there is none.
        EXPECT_EQ(html::discover_flow_type(v, *box), html::LAYOUT_TEXT_BLOCK) << shown;
    }

    // Where every child is a box of its own (flow vertical), a collapsed
    // child is still laid out, with no height.
    box = make(tag::DIV, u"box");
    doc->append(box, nullptr);
    box->style->flow.code = html::LAYOUT_VERTICAL;
    child(box, tag::P, BLOCK, u"a");
    child(box, tag::MENU, BLOCK, u"m")->style->visibility = html::style::VISIBILITY_COLLAPSE;
    child(box, tag::P, BLOCK, u"b");
    setup();
    EXPECT_EQ(kids(), "p#a menu#m p#b");
}

// An element the view moved out of the flow is laid out even when its
// style does not display it.
TEST_F(layout_setup, an_airborne_element_gets_a_layout_though_not_displayed) {
    eh moved = child(box, tag::DIV, 0, u"moved");
    child(moved, tag::P, BLOCK, u"p");
    // Membership in this list is what gets the element its layout; its display is still 0, which
    // otherwise leaves it without one.
    v.airborn_elements.push(tool::weak_handle<html::element>(moved.get()));
    html::setup_layout(v, *moved);
    EXPECT_EQ(moved->layout_kind(), html::LAYOUT_BLOCK);
    EXPECT_EQ(laid_out_children(*moved), "p#p");
    v.airborn_elements.clear();
}

TEST_F(layout_setup, inline_elements_that_get_a_layout_of_their_own) {
    eh plain = child(box, tag::SPAN, INLINE);
    html::setup_layout(v, *plain);
    EXPECT_EQ(plain->layout_kind(), html::LAYOUT_NONE); // part of the inline content

    eh floated = child(box, tag::SPAN, INLINE);
    floated->style->float_ = html::float_to_value(2);
    html::setup_layout(v, *floated);
    EXPECT_EQ(floated->layout_kind(), html::LAYOUT_BLOCK);

    // The same kind of span now gets a block because its parent flows vertically. The box itself
    // is never set up here, so the parent's style is enough to decide.
    box->style->flow.code = html::LAYOUT_VERTICAL;
    eh in_vertical = child(box, tag::SPAN, INLINE);
    html::setup_layout(v, *in_vertical);
    EXPECT_EQ(in_vertical->layout_kind(), html::LAYOUT_BLOCK);
}

TEST_F(layout_setup, retyping_keeps_the_element) {
    child(box, tag::P, BLOCK);
    setup();
    html::element* self = box.get();
    // Counted after the first setup, so a handle leaked or lost while the kind changes would show
    // up as a different count.
    int refs = box->get_ref_count();
    html::layout_data* d = box->layout.get();
    setup(); // the same kind keeps its block data
    EXPECT_EQ(box->layout.get(), d);

    box->style->flow.code = html::LAYOUT_VERTICAL;
    setup();
    EXPECT_EQ(box.get(), self);
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_VERTICAL);
    EXPECT_EQ(box->get_ref_count(), refs);
    // The child appears once: setting up again rebuilds the list rather than adding to it.
    EXPECT_EQ(kids(), "p");
}

TEST_F(layout_setup, nested_setup_returns_at_once) {
    child(box, tag::P, BLOCK);
    // Sets by hand the flag that marks a setup in progress, as if setup had been called again from
    // inside itself. The call must return without choosing a kind.
    box->flags |= html::element::LAYOUT_SETTING_UP;
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_NONE);
    box->flags &= ~html::element::LAYOUT_SETTING_UP;
    setup();
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_BLOCK);
    // Setup clears its own flag when done; if it stayed set, each later setup of this element
    // would return at once.
    EXPECT_FALSE(box->flags & html::element::LAYOUT_SETTING_UP);
}

TEST_F(layout_setup, check_layout_sets_up_once_and_again_after_a_drop) {
    eh p = child(box, tag::P, BLOCK, u"p");
    eh q = child(p, tag::DIV, BLOCK, u"q");
    box->check_layout(v); // depth first: the children are set up as they are pushed
    EXPECT_EQ(kids(), "p#p");
    EXPECT_EQ(q->layout_kind(), html::LAYOUT_BLOCK);
    EXPECT_TRUE(box->layout->content_ready);
    html::layout_data* before = box->layout.get();
    box->check_layout(v); // current: kept as it is
    EXPECT_EQ(box->layout.get(), before);
    EXPECT_EQ(kids(), "p#p");

    child(box, tag::SPAN, BLOCK, u"s");
    // A child added to the DOM does not by itself renew the layout. Dropping clears content_ready,
    // and the next check_layout then rebuilds the list with the span in it.
    box->drop_layout(&v);
    EXPECT_FALSE(box->layout->content_ready);
    box->check_layout(v);
    EXPECT_EQ(kids(), "p#p span#s");

    child(box, tag::DIV, BLOCK, u"t");
    box->drop_layout(&v);
    box->flags |= html::element::LAYOUT_LOCKED; // placed by someone else: left alone
    box->check_layout(v);
    // The drop emptied the list and the lock kept check_layout from filling it again.
    EXPECT_EQ(kids(), "");
}

TEST_F(layout_setup, null_layout_stores_the_width) {
    html::null_layout::instance().setup_on(v, *box);
    EXPECT_EQ(box->layout_kind(), html::LAYOUT_NONE);
    EXPECT_EQ(box->layout_width(v, 120), 0);
    EXPECT_EQ(box->layout->width, 120);
    EXPECT_EQ(box->layout->min_content_width, 0);
    EXPECT_EQ(box->layout->min_content_height, UNDEFINED_INT);
    EXPECT_EQ(box->layout->max_content_height, UNDEFINED_INT);
    // The answer is the width stored by the earlier layout_width call, 120, not the height of 40
    // passed in, so the order of the two calls matters.
    EXPECT_EQ(box->layout_height(v, 40), 120);
    EXPECT_EQ(box->layout->height, 40);
}

} // namespace
