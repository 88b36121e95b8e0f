/*
 * Checks how an element's state word is built, read and written by name, on small documents
 * attached to a recording view. The tests keep two things apart: the stored word in state, and the
 * answer of get_state(), which also takes in ancestors, children, behaviors and the window. Where
 * stored bits come from attributes, check_states() has to run before they are read. Writes by name
 * go through a helper that wraps set_states() in a context made of the fixture's document and
 * view.
 */
#include <gtest/gtest.h>
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/dom/context.h"
#include "html/view/event.h"
#include "element_style_fixture.h"

using namespace html_test;
using E = html::element;

namespace {

struct element_states : element_style {
    // A bag of {state name, value}, in the order given.
    static html::attribute_bag_v bag(std::initializer_list<std::pair<const char*, tool::value>> items) {
        html::attribute_bag_v b;
        for (const auto& it : items) b.set(gool::name::symbol(it.first), it.second);
        return b;
    }
    // Returns the answer of set_states() unchanged. The tests expect false for an empty bag or an
    // unknown name, and true for a known name even when the state already had that value.
    bool set(html::element* e, const html::attribute_bag_v& b, bool keep_focused = false) {
        html::document_context ctx(doc.get(), &v);
        return e->set_states(ctx, b, keep_focused);
    }
};

TEST_F(element_states, disabled_follows_the_ancestors) {
    load("<fieldset id=f disabled><input id=i></fieldset><div id=o></div>");
    html::element* i = by_id(u"i");
    i->get_style(v, doc.get());
    EXPECT_TRUE(i->get_state() & E::STATE_DISABLED);
    EXPECT_FALSE(i->state & E::STATE_DISABLED) << "not stored: the attribute is the fieldset's";
    // The append takes the input away from its parent, so this handle holds a reference of its own
    // during the move.
    tool::handle<html::element> keep(i);
    by_id(u"o")->append(i, nullptr);
    EXPECT_FALSE(i->get_state() & E::STATE_DISABLED);
}

TEST_F(element_states, derived_and_computed_bits) {
    load("<select><option id=n><option>a</option></option><option id=no expanded=no><b>x</b></option>"
         "<option id=ye expanded=''><b>x</b></option><option id=l>leaf</option></select>"
         "<div id=one><p></p></div><div id=two><p></p><p></p></div><a id=a href=x>l</a><input id=c checked>");
    // All bits in on must be set and all bits in off must be clear; a zero checks nothing. The
    // rows "one" and "two" show that HAS_CHILD means exactly one child: two paragraphs give
    // HAS_CHILDREN without it.
    struct row {
        const char16_t* id;
        uint64_t on, off;
    } const rows[] = {
        {u"n", E::STATE_TREE_NODE | E::STATE_COLLAPSED, E::STATE_EXPANDED},
        {u"no", E::STATE_TREE_NODE | E::STATE_COLLAPSED, E::STATE_EXPANDED},
        {u"ye", E::STATE_TREE_NODE | E::STATE_EXPANDED, E::STATE_COLLAPSED},
        {u"l", 0, E::STATE_TREE_NODE | E::STATE_EXPANDED | E::STATE_COLLAPSED},
        {u"one", E::STATE_HAS_CHILD | E::STATE_HAS_CHILDREN, 0},
        {u"two", E::STATE_HAS_CHILDREN, E::STATE_HAS_CHILD},
        {u"a", E::STATE_LINK, 0},
        {u"c", E::STATE_CHECKED, E::STATE_UNCHECKED},
    };
    for (const row& r : rows) {
        html::element* e = by_id(r.id);
        e->check_states();
        uint64_t s = e->get_state();
        EXPECT_EQ(s & r.on, r.on) << utf8(r.id);
        EXPECT_EQ(s & r.off, 0u) << utf8(r.id);
    }
    EXPECT_TRUE(doc->get_state() & E::STATE_DOCUMENT);
    // Pins the whole mask, so making another state settable by name has to be matched here.
    EXPECT_EQ(E::SETTABLE_STATES, 0x7c0000fffffffffull);
}

// A behavior that takes the focus of an element without a tab index.
struct focus_taker : html::ctl {
    bool focusable(const html::element*) const override { return true; }
};

TEST_F(element_states, focusable_by_attribute_kind_or_behavior_and_blur_behind_from_the_window) {
    load("<div id=t tabindex=2></div><div id=b></div><div id=p></div><div id=d tabindex=1 disabled></div>");
    tool::handle<focus_taker> taker(new focus_taker());
    by_id(u"b")->attach_behavior(v, taker.get());
    by_id(u"d")->check_states();
    EXPECT_TRUE(by_id(u"t")->get_state() & E::STATE_FOCUSABLE);
    EXPECT_TRUE(by_id(u"b")->get_state() & E::STATE_FOCUSABLE) << "its behavior takes the focus";
    EXPECT_FALSE(by_id(u"p")->get_state() & E::STATE_FOCUSABLE);
    // Its tab index would make it focusable, but being disabled outweighs that.
    EXPECT_FALSE(by_id(u"d")->get_state() & E::STATE_FOCUSABLE);

    // The document is its window's root: blur-behind is the window's.
    EXPECT_FALSE(doc->get_state() & E::STATE_BLUR_BEHIND);
    // Nothing is recalculated after this line: get_state() reads the view's field on each call.
    v.blur_behind = 1;
    EXPECT_TRUE(doc->get_state() & E::STATE_BLUR_BEHIND);
    EXPECT_FALSE(by_id(u"t")->get_state() & E::STATE_BLUR_BEHIND) << "only window roots";
}

TEST_F(element_states, set_states_by_name) {
    load("<div id=p><option id=n expanded><option>a</option></option></div>");
    html::element* n = by_id(u"n");
    n->check_states();
    ASSERT_TRUE(n->state & E::STATE_EXPANDED);
    EXPECT_TRUE(set(n, bag({{"expanded", tool::value(false)}})));
    EXPECT_TRUE(n->state & E::STATE_COLLAPSED);
    EXPECT_FALSE(n->state & E::STATE_EXPANDED);

    // Read from the last item: the one nearer the start wins, the pair stays exclusive.
    EXPECT_TRUE(set(n, bag({{"checked", tool::value(true)}, {"unchecked", tool::value(true)}})));
    EXPECT_EQ(n->state & (E::STATE_CHECKED | E::STATE_UNCHECKED), E::STATE_CHECKED);
    // An undefined value counts as on. The bag is read from its end, so checked is applied first
    // and then replaced by unchecked.
    EXPECT_TRUE(set(n, bag({{"unchecked", tool::value()}, {"checked", tool::value(true)}})));
    EXPECT_EQ(n->state & (E::STATE_CHECKED | E::STATE_UNCHECKED), E::STATE_UNCHECKED);

    EXPECT_FALSE(set(n, bag({{"no-such-state", tool::value(true)}})));
    EXPECT_FALSE(set(n, bag({})));
    // Bits outside the settable part are never set by name.
    uint64_t before = n->state;
    EXPECT_TRUE(set(n, bag({{"visited", tool::value(true)}})));
    // Masking with the complement compares just the bits that names may not touch; a settable bit
    // may have changed.
    EXPECT_EQ(n->state & ~E::SETTABLE_STATES, before & ~E::SETTABLE_STATES);
}

TEST_F(element_states, value_and_html_by_name) {
    load("<div id=p></div>");
    html::element* p = by_id(u"p");
    tool::handle<watched> w = add_watched(p, tag::INPUT);
    w->value = tool::value(tool::ustring(u"typed"));
    w->state |= E::STATE_FOCUS;
    // The answer is true although the value is held back, so the result does not tell whether a
    // value was written.
    EXPECT_TRUE(set(w.get(), bag({{"value", tool::value(tool::ustring(u"new"))}}), true));
    EXPECT_EQ(w->value_sets, 0) << "a focused control keeps what the user types";
    EXPECT_TRUE(set(w.get(), bag({{"value", tool::value(tool::ustring(u"new"))}}), false));
    EXPECT_EQ(w->value_sets, 1);
    EXPECT_TRUE(set(w.get(), bag({{"value", tool::value(tool::ustring(u"new"))}}), false));
    EXPECT_EQ(w->value_sets, 1) << "an equal value is not set again";

    // Not connected: kept until the element's first style change.
    tool::handle<watched> loose(new watched(tag::INPUT));
    EXPECT_TRUE(set(loose.get(), bag({{"value", tool::value(5)}})));
    EXPECT_EQ(loose->value_sets, 0);
    p->append(loose.get(), nullptr);
    // This resolves the first style, and the style change that follows hands the kept value to
    // default_set_value.
    loose->get_style(v, doc.get());
    EXPECT_EQ(loose->value_sets, 1);
    EXPECT_TRUE(loose->value.equal(tool::value(5)));

    // The same HTML is not parsed again.
    EXPECT_TRUE(set(p, bag({{"html", tool::value(tool::ustring(u"<b>x</b>"))}})));
    ASSERT_EQ(p->children.size(), 1);
    // A second parse would replace the child nodes, so the first child's address tells whether one
    // took place.
    html::node* first = p->children[0].get();
    EXPECT_TRUE(set(p, bag({{"html", tool::value(tool::ustring(u"<b>x</b>"))}})));
    ASSERT_EQ(p->children.size(), 1);
    EXPECT_EQ(p->children[0].get(), first);
}

TEST_F(element_states, inside_a_batch_the_word_is_edited_and_current_is_posted) {
    load("<div id=p></div>");
    html::element* p = by_id(u"p");
    // With mutations not accepted the view acts as inside a batch, and the state word has to
    // change without its help.
    v.accept_mutations = false;
    EXPECT_TRUE(set(p, bag({{"current", tool::value(true)}})));
    EXPECT_TRUE(p->state & E::STATE_CURRENT);
    ASSERT_EQ(v.posted_events.size(), 1);
    EXPECT_EQ(v.posted_events[0]->event_code(), 29);
    EXPECT_TRUE(set(p, bag({{"current", tool::value(true)}})));
    EXPECT_EQ(v.posted_events.size(), 1) << "only newly set";
    EXPECT_TRUE(set(p, bag({{"collapsed", tool::value(true)}})));
    EXPECT_TRUE(set(p, bag({{"collapsed", tool::value(false)}})));
    EXPECT_TRUE(p->state & E::STATE_EXPANDED) << "switching one of the pair off flips it";
}

} // namespace
