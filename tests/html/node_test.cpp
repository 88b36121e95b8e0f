/*
 * Exercises document nodes on small trees built in memory: their ids and host handles, splitting
 * and joining text, removal, caret positions and character marks. The tests edit nodes directly
 * and pass either a null view or a fake one that logs the calls an edit makes. After structural
 * edits they compare the printed shape of the tree and the links between its nodes. The id counter
 * is static and shared between tests, so the test that expects exact ids sets it first, and the
 * handle table has to be initialized before a handle is asked for.
 */
#include <gtest/gtest.h>
#include "fake_view.h"
#include "html/view/view_callback.h"
#include "sh/handle_table.h"
#include "tool/error.h"

using namespace html_test;
using html::bookmark;

TEST(node, ids_count_down_from_minus_1001) {
    node::last_uid = 0;
    nh a = txt(u"a"), b = txt(u"b");
    EXPECT_EQ(a->uid(), -1001);
    EXPECT_EQ(b->uid(), -1002);
    // ~5000 is -5001, so an id is the complement of the counter. The two ids above fit the same
    // pattern as ~1000 and ~1001, although the counter was set to 0.
    node::last_uid = 5000;
    EXPECT_EQ(txt(u"c")->uid(), ~int64_t(5000));
}

TEST(node, ids_and_host_handles_stay_with_their_node_and_go_with_it) {
    ASSERT_TRUE(sh::initialize());
    nh a = txt(u"a"), b = txt(u"b");
    EXPECT_EQ(a->host_handle(), nullptr);
    const int64_t id = a->uid();
    EXPECT_EQ(a->uid(), id);
    EXPECT_TRUE(a->has_uid(id));
    EXPECT_FALSE(b->has_uid(id));
    EXPECT_FALSE(a->has_uid(0));
    EXPECT_EQ(a->host_handle(), nullptr) << "an id is no handle";

    // The handle is made on this first request, since host_handle() was still null above. A second
    // request has to return the same one.
    void* h = html::host_handle_of(a.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(html::host_handle_of(a.get()), h);
    EXPECT_EQ(sh::get_resource_from_handle(h), a.get());
    EXPECT_EQ(a->uid(), id) << "a handle leaves the id as it was";
    void* hb = html::host_handle_of(b.get());
    EXPECT_NE(hb, h);
    EXPECT_NE(b->uid(), id);

    a = nullptr; // the node dies: its handle goes with it, the other's stays
    // Dropping the last reference destroyed the node, so h is a stale value here and is only
    // looked up, not used as a node.
    EXPECT_FALSE(sh::is_valid_handle(h));
    EXPECT_TRUE(sh::is_valid_handle(hb));
    b = nullptr;
    EXPECT_FALSE(sh::is_valid_handle(hb));
}

TEST(node, space_text) {
    // An empty text counts as space, a no-break space does not, and one visible character is
    // enough to make the answer false.
    static const struct {
        const char16_t* text;
        bool space;
    } cases[] = {
        {u"", true},
        {u" \t\r\n\f\v", true},
        {u"\u00a0", false},
        {u" x ", false},
    };
    // The message prints the code of the first character, which is 0 for the empty string because
    // its terminator is read.
    for (auto& c : cases) EXPECT_EQ(txt(c.text)->is_space(), c.space) << int(c.text[0]);
    EXPECT_TRUE(nh(new html::comment(u"body"))->is_space());
}

TEST(node, set_text_queues_the_container_only_on_change) {
    fake_view v;
    eh div = el(tag::DIV, {txt(u"abc")});
    auto* t = static_cast<html::text*>(div->first_node());
    EXPECT_FALSE(t->set_text(u"abc", &v));
    EXPECT_TRUE(v.calls.empty());
    EXPECT_TRUE(t->set_text(u"abd", &v));
    // The update is queued for the parent element, not for the text node, and the earlier call
    // with equal text queued nothing.
    EXPECT_EQ(v.calls, (std::vector<call>{{"add_to_update", div, html::CHANGE_LAYOUT}}));
    EXPECT_EQ(div->get_node_text(), u"abd");
}

TEST(node, split_needs_an_inner_position_unless_forced) {
    eh div = el(tag::DIV, {txt(u"abc"), txt(u"z")});
    auto* t = static_cast<html::text*>(div->first_node());
    // Positions 0 and 3 are the two ends of "abc"; cutting there would leave one side empty, so
    // without force the result is null and the tree stays as it was.
    EXPECT_FALSE(t->split(nullptr, 0, false));
    EXPECT_FALSE(t->split(nullptr, 3, false));
    EXPECT_EQ(div->children.size(), 2);

    // The original node keeps "a", and the new node with "bc" is inserted right after it, before
    // "z".
    nh tail = t->split(nullptr, 1, false);
    ASSERT_TRUE(tail);
    EXPECT_EQ(t->get_node_text(), u"a");
    EXPECT_EQ(tail->get_node_text(), u"bc");
    EXPECT_EQ(div->children[1].get(), tail.get());
    EXPECT_TRUE(links_consistent(div));

    nh empty = t->split(nullptr, 1, true); // at the length: an empty node after
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->chars().length, 0u);
    // The four texts are "a", the empty one, "bc" and "z".
    EXPECT_EQ(shape(div), "# # # #");
}

TEST(node, a_removed_node_does_not_split_into_the_document) {
    eh doc(new html::document());
    nh t = txt(u"hello");
    eh span = el(tag::SPAN, {txt(u"ab"), txt(u"cd")});
    doc->append(el(tag::P, {t, span}), nullptr);
    // Position 1 is an inner one for both nodes, "hello" with five characters and the span with
    // two children, so the refusal comes from the removal and not from the position.
    for (node* n : {t.get(), static_cast<node*>(span.get())}) {
        // Removed this way, a node still has the document as its parent. A split that went by the
        // parent pointer alone would put the tail into the document.
        ASSERT_TRUE(n->remove(false, nullptr));
        EXPECT_FALSE(n->split(nullptr, 1, false));
        EXPECT_FALSE(n->split(nullptr, 1, true));
    }
    EXPECT_EQ(shape(doc), "p");
    EXPECT_EQ(t->get_node_text(), u"hello");
    EXPECT_EQ(shape(span), "# #");
}

TEST(node, unsplit_joins_the_next_text_and_accepts_no_view) {
    fake_view v;
    eh div = el(tag::DIV, {txt(u"ab"), txt(u"cd"), el(tag::SPAN)});
    auto* t = static_cast<html::text*>(div->first_node());
    EXPECT_EQ(t->unsplit(nullptr), 2);
    EXPECT_EQ(t->get_node_text(), u"abcd");
    EXPECT_EQ(shape(div), "# span");
    EXPECT_TRUE(links_consistent(div));
    // The next sibling is now the span, which cannot be joined to a text, so the call throws.
    EXPECT_THROW(t->unsplit(&v), tool::error);
    try {
        // Called again to read the message, which is the text of the condition that failed.
        t->unsplit(&v);
    } catch (const tool::error& e) {
        EXPECT_STREQ(e.what(), "nn && nn->is_text()");
    }
}

TEST(node, remove_not_for_good_points_at_the_document) {
    fake_view v;
    eh doc(new html::document());
    eh div = el(tag::DIV, {txt(u"x")});
    doc->append(div, nullptr);
    nh t = div->first_node();
    EXPECT_TRUE(t->is_connected());
    EXPECT_TRUE(t->remove(false, &v));
    // The parent pointer now names the document although the node is in no child list; index -1
    // and is_connected() tell the two situations apart.
    EXPECT_EQ(t->parent.ptr(), doc.get());
    EXPECT_EQ(t->index, -1);
    EXPECT_FALSE(t->is_connected());
    EXPECT_TRUE(div->children.is_empty());

    EXPECT_TRUE(div->remove(true, &v));
    EXPECT_EQ(div->parent.ptr(), nullptr);
    // The first removal for good cleared the parent, so there is nothing left to remove from and
    // the answer is false.
    EXPECT_FALSE(div->remove(true, &v));
}

TEST(node, caret_positions_in_text) {
    nh t = txt(u"ab");
    auto* x = static_cast<html::text*>(t.get());
    // The end of "ab" is written as after character 1, not as before a character 2 that does not
    // exist.
    EXPECT_EQ(x->end_pos(), bookmark(t, 1, true));
    nh e = txt(u"");
    EXPECT_EQ(e->start_pos(), e->end_pos());

    // normalize: caret index at or past the end becomes {last, after}.
    static const struct {
        int pos;
        bool after;
        int npos;
        bool nafter;
    } norm[] = {{2, false, 1, true}, {7, true, 1, true}, {-3, false, 0, false}, {1, false, 1, false}, {0, true, 0, true}};
    for (auto& c : norm) {
        bookmark b(t, c.pos, c.after);
        x->normalize(b);
        EXPECT_EQ(b, bookmark(t, c.npos, c.nafter)) << c.pos;
    }
    // denormalize: {i, after} becomes the next code point's start.
    nh pair = txt(u"a\U0001F600b");
    // The emoji takes two UTF-16 units, at 1 and 2. The place after it therefore becomes 3, the
    // start of "b", and not 2, the middle of the pair.
    bookmark b(pair, 1, true);
    pair->denormalize(b);
    EXPECT_EQ(b, bookmark(pair, 3, false));
    EXPECT_EQ(x->char_code(bookmark(t, 1, false)), u'b');
    // A caret at the end has no character behind it and reads as 0.
    EXPECT_EQ(x->char_code(bookmark(t, 2, false)), 0);
}

TEST(node, advance_steps_through_characters_then_leaves_the_node) {
    eh div = el(tag::DIV, {txt(u"ab")});
    node* t = div->first_node();
    bookmark b(t, 0, false);
    std::u16string crossed;
    char16_t ch;
    std::vector<bookmark> seen;
    while (b.node.get() == t) {
        ASSERT_TRUE(t->advance_forward(b, ch));
        // Four steps cross two characters; the steps that only change the side of a character
        // report 0.
        if (ch) crossed += ch;
        seen.push_back(b);
    }
    EXPECT_EQ(crossed, u"ab");
    EXPECT_EQ(seen.back(), bookmark(div, 0, true)); // after the node, in its parent
    EXPECT_EQ(seen.size(), 4u);                      // {0,a} {1,b} {1,a} parent

    b = bookmark(t, 1, true);
    crossed.clear();
    while (b.node.get() == t) {
        ASSERT_TRUE(t->advance_backward(b, ch));
        if (ch) crossed += ch;
    }
    EXPECT_EQ(crossed, u"ba");
    EXPECT_EQ(b, bookmark(div, 0, false));
}

TEST(node, marks_grow_to_the_text_length) {
    nh t = txt(u"abc");
    auto* x = static_cast<html::text*>(t.get());
    auto* mark = reinterpret_cast<html::char_mark_t*>(&x); // any address serves as a mark
    EXPECT_TRUE(x->marks_at(nullptr, 2, mark));
    // A mark at position 2 gives the array an entry for each of the three characters, with null
    // where no mark was set.
    EXPECT_EQ(x->marks.size(), 3);
    EXPECT_EQ(x->mark_at(2), mark);
    EXPECT_EQ(x->mark_at(0), nullptr);
    // Setting the same mark again changes nothing, and position 3 lies past the last character;
    // both answer false.
    EXPECT_FALSE(x->marks_at(nullptr, 2, mark));
    EXPECT_FALSE(x->marks_at(nullptr, 3, mark));
}

TEST(node, kinds_and_names) {
    nh t = txt(u"x"), c(new html::comment(u"y"));
    eh d = el(tag::DIV);
    EXPECT_EQ(t->node_name(), "#text");
    EXPECT_EQ(c->node_name(), "#comment");
    EXPECT_EQ(d->node_name(), "div");
    // A comment passes as the text type but not the reverse, while is_text() below still says
    // false for it. Code that needs real text has to ask is_text().
    EXPECT_TRUE(c->is_of_type(t->type_id()));
    EXPECT_FALSE(t->is_of_type(c->type_id()));
    EXPECT_TRUE(d->is_of_type(node().type_id()));
    EXPECT_FALSE(c->is_text());
    EXPECT_EQ(std::string(c->class_name().start, c->class_name().length), "html::comment");
}
