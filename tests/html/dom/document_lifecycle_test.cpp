// The document's layout entry, copies, straying, media variables, running
// evaluations and tooltips.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../layout/layout_fixture.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "gool/name.h"
#include "html/css/style_prop_list.h"
#include "html/css/style_bag.h"
#include "html/dom/side_data.h"
#include "tool/zip.h"
#include "html/dom/insert_html.h"
#include "html/layout/layout_setup.h"
#include "html/view/media_vars.h"

namespace document_lifecycle_test {

namespace {

using namespace layout_test;
using html::tag;
using tool::handle;

// child() stores these numbers straight into style->display, so they have to agree with the
// display codes the layout reads.
enum { NONE = 0, INLINE = 1, INLINE_BLOCK = 2, BLOCK = 3 };

// Documents are built by hand here, with no parser involved: text() and child() add at the end, so
// the order of the calls is the order of the siblings. Layout is never started by these helpers; a
// test calls setup_layout() or measure() itself once the tree is complete.
struct document_lifecycle : fixture {
    void text(const char16_t* s) { doc->append(tool::handle<html::node>(new html::text(tool::wchars(s))), nullptr); }
    // The display is set before the element joins the document, so no layout can meet it with
    // another value. The returned handle lets a test compare identities later.
    eh child(unsigned t, int display, const char16_t* id = nullptr) {
        eh e = make(t, id);
        e->style->display = display;
        doc->append(e, nullptr);
        return e;
    }
    // Gives the list the layout works on, not the node list. Elements read as tag#id, and an
    // anonymous paragraph as anon(n), where n is the number of nodes in it.
    std::string kids() { return laid_out_children(*doc); }
};

// A media-variable source of one variable.
struct one_var : html::media_vars_provider {
    // Handed out by reference, so the provider has to live for as long as a document asks it. The
    // value 7 differs from what the tests put into the view under the same name, which tells the
    // two sources apart.
    tool::dictionary<tool::string, tool::value> vars;
    one_var() { vars[tool::string("mine")] = tool::value(7); }
    tool::dictionary<tool::string, tool::value>& media_vars() override { return vars; }
};

// Traces one mixed child list. The white space around the hidden head gives nothing, "tail", the
// span and the following space form a run of three, and the inline block with its trailing spaces
// forms a run of two.
TEST_F(document_lifecycle, inline_runs_become_paragraphs_of_the_document_and_white_space_none) {
    text(u"\n");
    child(tag::HEAD, NONE);
    text(u" ");
    child(tag::BODY, BLOCK, u"b");
    text(u"tail");
    eh span = child(tag::SPAN, INLINE, u"s");
    text(u" ");
    child(tag::P, BLOCK, u"p");
    child(tag::SPAN, INLINE_BLOCK, u"ib"); // a lone inline block gets a paragraph too
    text(u"  ");
    doc->setup_layout(v);
    EXPECT_EQ(doc->layout_kind(), html::LAYOUT_VERTICAL);
    EXPECT_EQ(kids(), "body#b anon(3) p#p anon(2)");
    // Position 1 in the laid-out list is the first anonymous paragraph, right after body#b.
    html::element* a = html::block::ui_child(*doc, 1);
    EXPECT_EQ(a->tag_id(), unsigned(tag::TEXT));
    EXPECT_EQ(a->owner.ptr(), doc.get());
    // The paragraph knows the document as its owner but is not among its children, so its index is
    // -2 and not a position. Service blocks and tooltips carry the same mark.
    EXPECT_EQ(a->index, -2);
    // The run is "tail", span, space, so the span is at 1.
    EXPECT_EQ(a->children[1].get(), span.get());
    EXPECT_EQ(span->parent.ptr(), doc.get()); // the nodes stay the document's
    EXPECT_TRUE(doc->layout->content_ready);

    // Set up again: the same list, the kind kept.
    doc->drop_layout(&v);
    // The paragraphs only refer to nodes that still belong to the document, so they can be thrown
    // away and formed again. A setup that moved the nodes, or left old paragraphs in the list,
    // would change the counts here.
    doc->setup_layout(v);
    EXPECT_EQ(kids(), "body#b anon(3) p#p anon(2)");
}

// With no children at all the layout still gets one box to work with: an anonymous text element
// that the document owns and that has no nodes inside.
TEST_F(document_lifecycle, an_empty_document_lays_out_one_empty_text_block) {
    doc->setup_layout(v);
    ASSERT_EQ(html::block::n_ui_children(*doc), 1);
    html::element* t = html::block::ui_child(*doc, 0);
    EXPECT_EQ(t->tag_id(), unsigned(tag::TEXT));
    EXPECT_TRUE(t->flags & html::element::ANONYMOUS);
    EXPECT_EQ(t->owner.ptr(), doc.get());
    EXPECT_TRUE(t->children.is_empty());
    EXPECT_EQ(t->layout_kind(), html::LAYOUT_TEXT_BLOCK);
}

// One zero side is enough: the width is 0 and the height 100, the children are still arranged, and
// the size stays 0 by 0 in both directions.
TEST_F(document_lifecycle, measure_with_a_zero_side_sets_up_but_sizes_nothing) {
    child(tag::P, BLOCK, u"p");
    doc->measure(v, {0, 100});
    EXPECT_EQ(doc->layout_kind(), html::LAYOUT_VERTICAL);
    EXPECT_EQ(kids(), "p#p");
    EXPECT_EQ(doc->dim(), html::sizei(0, 0));
}

// The two slots are state of the view shared by nested layouts. measure() fills them for its own
// run and has to put the earlier values back, so the test plants known values first and looks at
// the slots both during and after the run.
TEST_F(document_lifecycle, layout_and_measuring_hold_the_document_in_the_view_slots) {
    // A child that notes the view's slots whenever its layout is set up or
    // its widths are asked.
    struct noting : html_test::styled_element {
        // Points at the vector of the test, which can thus read the records and clear them between
        // two measurements.
        std::vector<std::pair<html::document*, html::element*>>* seen;
        noting(std::vector<std::pair<html::document*, html::element*>>* seen)
            : html_test::styled_element(tag::P), seen(seen) {}
        // The slots must be copied at the moment of the call, since they are restored before
        // measure() returns and nothing would be left to see.
        void note(html::view& v) { seen->push_back({v.layout_document, v.measuring_element}); }
        void setup_layout(html::view& v) override {
            note(v);
            html_test::styled_element::setup_layout(v);
        }
        int min_content_width(html::view& v) override {
            note(v);
            return html_test::styled_element::min_content_width(v);
        }
        int declared_width(html::view& v) override {
            note(v);
            return html_test::styled_element::declared_width(v);
        }
    };
    std::vector<std::pair<html::document*, html::element*>> seen;
    // Made directly and not through child(), because the overriding type is needed; it therefore
    // gets a style of its own before the display is set.
    eh p = new noting(&seen);
    p->style = html::style::create();
    p->style->display = BLOCK;
    doc->append(p, nullptr);
    // What an enclosing layout put there comes back afterwards.
    handle<html::document> outer = new html::document();
    eh outer_el = make(tag::DIV);
    v.layout_document = outer;
    v.measuring_element = outer_el;
    doc->measure(v, {200, 100});
    ASSERT_FALSE(seen.empty());
    // The layout slot must name the document in every record. The measuring slot is checked for
    // the last record only, because a setup call may still see the outer element there, as the
    // zero-sided run below expects.
    for (const auto& s : seen) EXPECT_EQ(s.first, doc.get());
    EXPECT_EQ(seen.back().second, doc.get());
    EXPECT_EQ(v.layout_document, outer.get());
    EXPECT_EQ(v.measuring_element, outer_el.get());
    // A root document sits where its layout data puts it, and its children
    // with it.
    EXPECT_EQ(doc->view_pos(v), html::pointi(0, 0));
    // Taken while the document is at 0,0, so this is the child's offset within the document. After
    // the move it must be that offset plus the new document position.
    html::pointi child_at = p->view_pos(v);
    html::pointi moved(12, 34);
    doc->set_border_pos(moved);
    EXPECT_EQ(doc->view_pos(v), doc->pos(v));
    EXPECT_NE(doc->view_pos(v), html::pointi(0, 0));
    EXPECT_EQ(p->view_pos(v), child_at + doc->view_pos(v));
    // A zero side measures nothing and leaves the slots alone.
    seen.clear();
    // Without dropping the layout the next measure() could find everything ready and would not
    // have to set up again.
    doc->drop_layout(&v);
    doc->measure(v, {0, 100});
    for (const auto& s : seen) EXPECT_EQ(s.second, outer_el.get());
    // The slots are emptied before the local outer document and element go out of scope, so the
    // view does not go on referring to them.
    v.layout_document = nullptr;
    v.measuring_element = nullptr;
}

// Follows the base URL through its changes: it falls back to the document URL while unset, stays
// put when only the document URL changes, and falls back again once it is cleared.
TEST_F(document_lifecycle, the_base_url_is_the_set_one_else_the_document_url) {
    doc->url = "file:///t/a.htm";
    EXPECT_EQ(doc->base_url(), doc->url);
    doc->set_base_url("file:///lib/");
    EXPECT_EQ(doc->base_url(), tool::string("file:///lib/"));
    doc->set_url("file:///t/b.htm");
    EXPECT_EQ(doc->url, tool::string("file:///t/b.htm"));
    EXPECT_EQ(doc->base_url(), tool::string("file:///lib/"));
    // Markup set without a base of its own resolves against the base URL.
    eh host = child(tag::DIV, BLOCK);
    const char markup[] = "<div styleset='s.css#tabs'></div>";
    // The size is given without the terminating zero of the array, which would otherwise be parsed
    // as markup.
    ASSERT_TRUE(v.set_element_html(host, tool::bytes((const unsigned char*)markup, sizeof markup - 1),
                                   html::SE_REPLACE_CONTENT, tool::string()));
    ASSERT_TRUE(host->first_element());
    host->first_element()->apply_attributes(v, doc);
    const html::style_set_holder* set = host->first_element()->forced_style_set();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->url, tool::string("file:///lib/s.css"));
    // A copy starts without one.
    handle<html::element> held = doc->clone_element(false, false);
    auto* copy = static_cast<html::document*>(held.get());
    EXPECT_EQ(copy->base_url(), copy->url);
    doc->set_base_url(tool::string());
    EXPECT_EQ(doc->base_url(), doc->url);
}

TEST_F(document_lifecycle, the_window_focus_and_name_of_a_document) {
    // A root document in a view is that view's window; a frame's document
    // asks as an element does.
    EXPECT_EQ(doc->window(v), static_cast<html::iwindow*>(&v));
    eh frame = child(tag::FRAME, BLOCK);
    handle<html::document> inner = new html::document();
    frame->append(inner.get(), nullptr);
    EXPECT_EQ(inner->window(v), &v.window);
    // Asking through the base type proves that the document's answers are real overrides and not
    // merely methods that hide the element's.
    html::element* as_element = doc.get();
    EXPECT_EQ(as_element->window(v), static_cast<html::iwindow*>(&v));

    // Focusable without a tab index when shown; not when hidden, disabled
    // or with bit 34.
    EXPECT_FALSE(as_element->is_focusable(v)); // display: none
    doc->style->display = BLOCK;
    EXPECT_TRUE(as_element->is_focusable(v));
    doc->state |= html::element::STATE_DISABLED;
    EXPECT_FALSE(doc->is_focusable(v));
    // Widened before the inversion: the complement of a 32-bit unsigned value would have zeros in
    // the upper half and clear the high state bits too.
    doc->state &= ~uint64_t(html::element::STATE_DISABLED);
    // The shift has to be done in 64 bits, as 34 is beyond the width of an int.
    doc->state |= 1ull << 34;
    EXPECT_FALSE(doc->is_focusable(v));
    doc->state &= ~(1ull << 34);

    // The name: the first head>title with text, else the element's.
    tool::ustring name;
    // The fallback name, present from the start, so each later result shows whether a title or the
    // attribute answered.
    doc->atts.set(gool::name::symbol("aria-label"), u"labelled");
    eh head = child(tag::HEAD, NONE);
    eh empty_title = make(tag::symbol(tool::chars("title"), false));
    head->append(empty_title, nullptr);
    ASSERT_TRUE(doc->a11y_get_name(v, name));
    EXPECT_EQ(name, tool::ustring(u"labelled")); // an empty title does not name it
    // A later title with text is not consulted while an empty one stands before it. Once the empty
    // one is removed, this one becomes the first and gives "Hello".
    eh title = make(tag::symbol(tool::chars("title"), false));
    title->append(handle<html::node>(new html::text(tool::wchars(u"Hello"))), nullptr);
    head->append(title, nullptr);
    ASSERT_TRUE(doc->a11y_get_name(v, name));
    EXPECT_EQ(name, tool::ustring(u"labelled")); // only the first title counts
    empty_title->remove(false, nullptr);
    ASSERT_TRUE(doc->a11y_get_name(v, name));
    EXPECT_EQ(name, tool::ustring(u"Hello"));
}

// Gives the original a distinct value for each piece of state, then clones it and sorts the state
// into what is carried over (URL, attributes, entities, style counter, provider) and what starts
// anew (load state, URL aliases, style bag, the tie to the view).
TEST_F(document_lifecycle, a_clone_is_a_detached_copy) {
    one_var provider;
    doc->media_vars_provider = &provider;
    doc->url = "file:///t/a.htm";
    doc->atts.set(html::ATTR_LANG, u"de");
    doc->register_entity("e", u"x");
    doc->url_aliases[tool::string("a")] = tool::string("b");
    // 70 must turn up in the copy, while the load state of 1 must not: the copy reports 255.
    doc->style_counter = 70;
    doc->load_state = 1;
    v.media_vars[tool::string("width")] = tool::value(320);
    eh p = child(tag::P, BLOCK, u"p");
    handle<html::element> c = doc->clone_element(true, true);
    ASSERT_TRUE(c->is_document());
    auto* copy = static_cast<html::document*>(c.get());
    EXPECT_TRUE(copy->is_copy);
    EXPECT_EQ(copy->url, doc->url);
    EXPECT_EQ(copy->atts.get(html::ATTR_LANG), tool::wchars(u"de"));
    EXPECT_EQ(copy->style_counter, 70);
    EXPECT_EQ(copy->load_state, 255);
    EXPECT_TRUE(copy->url_aliases.is_empty());
    EXPECT_NE(copy->get_style_bag(), doc->get_style_bag());
    tool::ustring e;
    EXPECT_TRUE(copy->resolve_entity("e", e));
    ASSERT_EQ(copy->children.size(), 1);
    // A deep copy has nodes of its own, whose parent is the copy and which the copy's id lookup
    // finds; the original paragraph stays where it was.
    EXPECT_NE(copy->children[0].get(), p.get());
    EXPECT_EQ(copy->children[0]->parent.ptr(), copy);
    EXPECT_EQ(copy->get_element_by_id(u"p"), copy->children[0].get());
    // The provider's variables, none of the view's, and no place in the view.
    tool::value out;
    EXPECT_TRUE(copy->find_media_var(u"mine", out));
    EXPECT_EQ(out, tool::value(7));
    // The width is known only to the view, so the copy cannot find it, while the original, which
    // is in the view, can.
    EXPECT_FALSE(copy->find_media_var(u"width", out));
    EXPECT_TRUE(doc->find_media_var(u"width", out));
    EXPECT_EQ(copy->view_pos(v), html::pointi(0, 0));
    // A shallow copy has no children.
    EXPECT_TRUE(doc->clone_element(false, false)->children.is_empty());
}

// The same name is held by both sources, 1 in the view and 7 in the provider, so the value
// returned tells which one was asked first.
TEST_F(document_lifecycle, the_provider_answers_before_the_view) {
    one_var provider;
    v.media_vars[tool::string("mine")] = tool::value(1);
    tool::value out;
    ASSERT_TRUE(doc->find_media_var(u"mine", out));
    EXPECT_EQ(out, tool::value(1));
    doc->media_vars_provider = &provider;
    ASSERT_TRUE(doc->find_media_var(u"mine", out));
    EXPECT_EQ(out, tool::value(7));
    // The defaults' provider answers the process-wide defaults.
    doc->media_vars_provider = &html::default_media_vars_provider;
    EXPECT_TRUE(doc->find_media_var(u"Linux", out));
}

TEST_F(document_lifecycle, an_evaluation_pair_runs_once_at_a_time) {
    eh a = child(tag::P, BLOCK), b = child(tag::P, BLOCK);
    // These are not objects, just two different addresses. That works only as long as start_eval()
    // and stop_eval() compare the pointers and do not look behind them.
    auto* c1 = reinterpret_cast<tool::eval::conduit*>(0x10);
    auto* c2 = reinterpret_cast<tool::eval::conduit*>(0x20);
    // The key is the pair of element and conduit: after a with c1 is entered, a repeat is refused,
    // but a with c2 and b with c1 are still free. Stopping a pair frees just that one.
    EXPECT_TRUE(doc->start_eval(a, c1));
    EXPECT_FALSE(doc->start_eval(a, c1));
    EXPECT_TRUE(doc->start_eval(a, c2));
    EXPECT_TRUE(doc->start_eval(b, c1));
    doc->stop_eval(a, c1);
    EXPECT_TRUE(doc->start_eval(a, c1));
    doc->stop_eval(b, c2); // absent: nothing
    // Still refused, since stopping b with c2 touched neither b's other pair nor anyone else's.
    EXPECT_FALSE(doc->start_eval(b, c1));
}

TEST_F(document_lifecycle, tooltips_by_kind) {
    // The owner's text as the user sees it (what its layout shows).
    struct shown_text : html::element {
        shown_text() : html::element(tag::P) {}
        // A fixed text that is in no child node, so a tooltip showing it can only have got it
        // through this call.
        void get_ui_text(html::view&, tool::array<char16_t>& out) const override { out.push(tool::wchars(u"owner text")); }
    };
    eh owner = new shown_text();
    doc->append(owner, nullptr);
    eh target = child(tag::DIV, BLOCK, u"tip");

    // By id the tooltip is an element that already exists. It merely gains the role, stays at its
    // place in the tree and is not added to the service blocks; an unknown id gives null.
    html::element* byid = doc->create_tooltip_element(v, u"tip", html::document::TOOLTIP_BY_ID, owner);
    EXPECT_EQ(byid, target.get());
    EXPECT_EQ(target->atts.get(html::ATTR_ROLE), tool::wchars(u"tooltip"));
    EXPECT_EQ(doc->create_tooltip_element(v, u"none", html::document::TOOLTIP_BY_ID, owner), nullptr);
    EXPECT_TRUE(doc->service_blocks.is_empty());

    // Each row pairs the text passed in with what the tooltip must show. As plain text the tags
    // stay visible, as HTML they are parsed and only "bold" remains, and for the owner's text the
    // argument has no effect.
    struct { int kind; const char16_t* text; const char* shown; } cases[] = {
        {html::document::TOOLTIP_TEXT, u"<b>plain</b>", "<b>plain</b>"},
        {html::document::TOOLTIP_HTML, u"<b>bold</b>", "bold"},
        {html::document::TOOLTIP_UI_TEXT, u"ignored", "owner text"},
    };
    for (const auto& c : cases) {
        html::element* t = doc->create_tooltip_element(v, c.text, c.kind, owner);
        ASSERT_TRUE(t) << c.kind;
        EXPECT_EQ(t->tag_id(), unsigned(tag::POPUP));
        EXPECT_EQ(t->atts.get(html::ATTR_ROLE), tool::wchars(u"tooltip"));
        // The popup hangs from its owner, yet the document keeps it in service_blocks; the index
        // of -2 says it is not in the owner's child list.
        EXPECT_EQ(t->parent.ptr(), owner.get());
        EXPECT_EQ(t->index, -2);
        EXPECT_EQ(doc->service_blocks.last().get(), t);
        tool::array<char16_t> shown;
        t->emit_text(shown, true);
        EXPECT_EQ(std::string(tool::string(shown.items()).c_str()), c.shown) << c.kind;
    }
    // 4 is none of the kinds above. It must give null and register nothing, which leaves the three
    // popups of the loop.
    EXPECT_EQ(doc->create_tooltip_element(v, u"x", 4, owner), nullptr);
    EXPECT_EQ(doc->service_blocks.size(), 3);
}

// Registers a and then b, and expects the visible list to be the laid-out paragraph followed by b
// and a. The stored order is that of registration; only the listing turns it round.
TEST_F(document_lifecycle, service_blocks_follow_the_laid_out_children_latest_first) {
    child(tag::P, BLOCK, u"p");
    doc->setup_layout(v);
    eh a = make(tag::MENU, u"a"), b = make(tag::MENU, u"b");
    doc->register_service_block(a);
    doc->register_service_block(b);
    EXPECT_EQ(a->parent.ptr(), doc.get());
    EXPECT_EQ(a->owner.ptr(), doc.get());
    EXPECT_EQ(a->index, -2);
    // One that hangs from an element of another document is dropped.
    handle<html::document> other = new html::document();
    eh elsewhere = make(tag::DIV);
    other->append(elsewhere, nullptr);
    eh stray_one = make(tag::MENU, u"c");
    // Only the parent link is set, without an append, which is enough for registration to see that
    // the block belongs elsewhere. It is refused with its link untouched, so the count stays at 2.
    stray_one->parent = elsewhere.get();
    doc->register_service_block(stray_one);
    EXPECT_EQ(stray_one->parent.ptr(), elsewhere.get());
    tool::array<handle<html::element>> out;
    doc->ui_content_children(out);
    std::string seen;
    for (auto& e : out) seen += std::string(e->debug_signature().c_str()) + " ";
    EXPECT_EQ(seen, "p#p menu#b menu#a ");
    EXPECT_EQ(doc->service_blocks.size(), 2);

    // A popup dismisses the view's tooltips before it is kept.
    v.calls.clear();
    eh menu = make(tag::MENU, u"m");
    doc->register_popup(v, menu);
    ASSERT_EQ(v.calls.size(), 1u);
    EXPECT_EQ(v.calls[0].op, "remove_tooltips");
    EXPECT_EQ(doc->service_blocks.size(), 3);
    EXPECT_EQ(menu->parent.ptr(), doc.get());
}

// Fills the document with both kinds of state before straying. Each check afterwards needs its
// counterpart here, since an empty list proves nothing unless something was in it.
TEST_F(document_lifecycle, stray_empties_what_belongs_to_the_view_and_keeps_the_rest) {
    one_var provider;
    doc->media_vars_provider = &provider;
    eh body = child(tag::BODY, BLOCK, u"b");
    doc->register_entity("e", u"x");
    tool::string u("file:///t/i.png");
    doc->register_image(u);
    eh block = make(tag::MENU);
    doc->register_service_block(block);
    auto* c = reinterpret_cast<tool::eval::conduit*>(0x10);
    doc->start_eval(body, c);
    // Asked once before and once after, so that a remembered result cannot outlive the stray as a
    // wrong answer: both lookups must still find the same element.
    EXPECT_EQ(doc->get_element_by_id(u"b"), body.get());
    EXPECT_EQ(doc->get_body(), body.get());
    doc->script_context = new tool::resource();
    doc->reset_styles(u"p { color: red }", tool::string());
    ASSERT_FALSE(doc->get_style_bag()->rules.is_empty());
    handle<tool::cabinet> cab = new tool::cabinet(8);
    doc->mount_archive("lib", cab);

    doc->stray(&v);
    EXPECT_EQ(doc->load_state, 0);
    EXPECT_TRUE(doc->service_blocks.is_empty());
    EXPECT_EQ(doc->media_vars_provider, nullptr);
    EXPECT_TRUE(doc->images.is_empty());
    // start_eval() refuses a pair that is already running, so a true answer means the earlier
    // entry was forgotten.
    EXPECT_TRUE(doc->start_eval(body, c));
    EXPECT_FALSE(doc->script_context);
    EXPECT_TRUE(doc->get_style_bag()->rules.is_empty());
    tool::array<unsigned char> bytes;
    // The test put no a.txt into the cabinet and does not look at the bytes. The true answer shows
    // just that paths under lib are still claimed by a mounted archive.
    EXPECT_TRUE(doc->load_mounted_data("lib/a.txt", bytes, -1)); // archives stay
    tool::ustring e;
    EXPECT_TRUE(doc->resolve_entity("e", e));
    EXPECT_EQ(doc->get_element_by_id(u"b"), body.get());
    EXPECT_EQ(doc->get_body(), body.get());
}

TEST_F(document_lifecycle, a_null_view_drops_the_script_context) {
    doc->script_context = new tool::resource();
    doc->pview(&v);
    EXPECT_TRUE(doc->script_context);
    // Passing a view leaves the context alone; only the null one releases it.
    doc->pview(nullptr);
    EXPECT_FALSE(doc->script_context);
}

} // namespace

namespace {

TEST_F(document_lifecycle, frames_debug_mode_and_sandbox_come_from_the_enclosing_ones) {
    EXPECT_TRUE(doc->is_view_root());
    EXPECT_EQ(std::string(doc->node_def().c_str()), "Document(html)");
    eh frame = child(tag::DIV, BLOCK);
    handle<html::document> inner = new html::document();
    // The host is a plain div: being appended to an element is what makes the inner document not a
    // root.
    frame->append(inner.get(), nullptr);
    EXPECT_FALSE(inner->is_view_root());
    EXPECT_FALSE(inner->is_sandboxed());
    // The attribute sits on the host element, and the inner document finds it there. The document
    // around the host is not affected.
    frame->atts.set(html::ATTR_SANDBOX, u"");
    EXPECT_TRUE(inner->is_sandboxed());
    EXPECT_FALSE(doc->is_sandboxed());

    // Media changes of the enclosing documents count for the inner one.
    doc->media_generation = 3;
    inner->media_generation = 2;
    // The sum of its own 2 and the enclosing 3. The outer document has nothing around it and
    // reports its own 3.
    EXPECT_EQ(inner->eval_generation(), 5u);
    EXPECT_EQ(doc->eval_generation(), 3u);

    v.set_debug_mode(false);
    EXPECT_FALSE(inner->debug_mode());
    doc->debug = true;
    EXPECT_TRUE(inner->debug_mode());
    // Switched off again so that the next true answer can come only from the view.
    doc->debug = false;
    v.set_debug_mode(true);
    EXPECT_TRUE(inner->debug_mode());
    // The inner document reaches the view through the root, so once the root has no view the
    // view's debug mode no longer counts.
    doc->pview(nullptr);
    EXPECT_FALSE(inner->debug_mode());
}

} // namespace

} // namespace document_lifecycle_test
