// Actions and the structural operations on parsed documents: every edit is
// undone and redone and the tree compared, node boundaries included.
#include "editing_fixture.h"
#include "gool/name.h"
#include "html/dom/tag.h"

namespace html_test {
namespace {

using namespace html::behavior;
using html::bookmark;
using html::element;
using html::node;

// Gives the message of a tool::error thrown by f, or an empty string when f returns normally.
// Exceptions of other types pass through to the caller.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const tool::error& e) {
        return e.what();
    }
    return "";
}

// The cast is unchecked, so child i must exist and be a text.
html::text* text_at(element* e, int i) { return static_cast<html::text*>(e->children[i].get()); }

// The splits turn "abcdef" into "abc" "def", then "def" into "d" "ef". Deleting the B joins "ef"
// with "gh", and the wrap puts the first two texts into an I.
TEST_F(editing, several_steps_undo_to_the_original_and_redo_oldest_first) {
    load("<p id=p>abcdef<b>x</b>gh</p>");
    element* p = at(u"p");
    const std::string before = dump_body();
    action* a = edit([&](action* a) {
        tool::handle<node> s = split_node::exec(v(), &ed, a, p->children[0], 3, false);
        // The second step works on what the first made: replayed in another
        // order it would find "def" out of the tree.
        split_node::exec(v(), &ed, a, s, 1, false);
        // Split offsets count from the start of the text they cut, so 1 in "def" gives "d" and
        // "ef". The paragraph now holds "abc", "d", "ef", the B and "gh", which is why the B is
        // child 3 and no longer child 1.
        change_attr::set(v(), &ed, a, p, "class", u"k");
        delete_node::exec(v(), &ed, a, p->children[3]); // the B: "ef" and "gh" join
        wrap_nodes::exec(v(), &ed, a, p, 0, 2, tag_of("i"), html::attribute_bag());
    });
    ASSERT_TRUE(a);
    // One step for each exec or set call: the join of "ef" and "gh" belongs to the deletion and is
    // not counted apart.
    EXPECT_EQ(a->step_count(), 5);
    const std::string after = dump_body();
    EXPECT_EQ(after, "body(p[id=p class=k](i(\"abc\" \"d\") \"efgh\"))");
    // The second round starts from a redone tree, so a redo must also leave the steps in a state
    // that can be undone again.
    for (int round = 0; round < 2; ++round) {
        a->undo(v(), &ed);
        EXPECT_EQ(dump_body(), before);
        a->redo(v(), &ed);
        EXPECT_EQ(dump_body(), after);
    }
}

TEST_F(editing, undo_restores_the_selection_and_the_caret) {
    load("<p id=p>abcdef</p>");
    html::text* t = text_at(at(u"p"), 0);
    // Anchor left of the caret: undo selects the same range, the caret at its left end.
    ed.anchor_pos = bookmark(t, 1, false);
    ed.caret_pos = bookmark(t, 4, false);
    // The lambda moves only the caret, to where "bcd" was. The anchor is dropped by hand on the
    // next line, so the state after the edit has no selection.
    action* a =
        edit([&](action* a) { ed.caret_pos = delete_text_range::exec(v(), &ed, a, t, 1, 4); });
    ed.anchor_pos = bookmark();
    ASSERT_TRUE(a);
    a->undo(v(), &ed);
    // The ends are swapped against the start of the test: the anchor was at 1 and the caret at 4,
    // and now the caret has 1 and the anchor 4.
    EXPECT_EQ(ed.caret_pos, bookmark(t, 1, false));
    EXPECT_EQ(ed.anchor_pos, bookmark(t, 4, false));
    a->redo(v(), &ed);
    EXPECT_EQ(ed.caret_pos, bookmark(t, 1, false));
    EXPECT_FALSE(ed.anchor_pos.valid());

    // Made without a caret: undo clears the selection.
    ed.caret_pos = bookmark();
    // The lambda does set a caret, so the undo below must clear it actively and not merely leave
    // it alone.
    action* b = edit(
        [&](action* a) { ed.caret_pos = delete_text_range::exec(v(), &ed, a, t, 0, 1); }, false);
    ASSERT_TRUE(b);
    b->undo(v(), &ed);
    EXPECT_FALSE(ed.caret_pos.valid());
    // The redo above took "bcd" out of "abcdef". This undo brings back only the "a" of the second
    // action, so "aef" remains.
    EXPECT_EQ(dump_body(), "body(p[id=p](\"aef\"))");
}

TEST_F(editing, empty_and_failed_actions_leave_nothing_behind) {
    load("<p id=p>abc<b>d</b></p>");
    element* p = at(u"p");
    const std::string before = dump_body();
    // A split at the edge changes nothing: no step, no action.
    EXPECT_FALSE(edit([&](action* a) { split_node::exec(v(), &ed, a, p->children[0], 3, false); }));
    // A failure after several steps: the owner undoes them all.
    EXPECT_FALSE(edit([&](action* a) {
        // Two steps succeed before the third call throws. With the B gone the paragraph has one
        // child, so the range 5 to 9 lies outside it, and both earlier steps have to be taken
        // back.
        change_attr::set(v(), &ed, a, p, "title", u"t");
        delete_node::exec(v(), &ed, a, p->children[1]);
        delete_nodes_range::exec(v(), &ed, a, p, 5, 9); // nothing there: "r"
    }));
    EXPECT_EQ(dump_body(), before);
    EXPECT_TRUE(undo_stack.empty());

    tool::handle<placeholder_action> ph(new placeholder_action(&ed));
    EXPECT_TRUE(ph->is_placeholder());
    // placeholder() reads the node from the action's recorded step, so it fails while the chain is
    // still empty and works after the insertion below.
    EXPECT_EQ(error_of([&] { ph->placeholder(); }), "this->chain");
    tool::handle<element> para(new element(html::tag::P));
    insert_node::exec(v(), &ed, ph, body(), 0, para);
    EXPECT_EQ(ph->placeholder(), para.get());
}

// The steps hang on one another in a linked chain. If each released its successor from its own
// destructor, the stack would grow by a frame or more for every step.
TEST_F(editing, a_long_chain_is_released_without_recursion) {
    load("<p id=p>a</p>");
    element* p = at(u"p");
    tool::handle<action> a(new action(&ed, u"many"));
    // Alternating the value makes every call a real change, so the step count does not depend on
    // how an equal value is treated.
    for (int i = 0; i < 100000; ++i)
        change_attr::set(v(), &ed, a, p, "title", i & 1 ? u"x" : u"y");
    EXPECT_EQ(a->step_count(), 100000);
    a = nullptr; // the sanitizer's stack would overflow on a recursive release
}

// Cutting at offset 3 with the P as limit splits the text and the B around it but not the P, which
// then holds "x", b("abc"), b("def") and "y".
TEST_F(editing, split_at_cuts_the_ancestors_up_to_the_limit) {
    load("<p id=p>x<b id=b>abcdef</b>y</p>");
    element* p = at(u"p");
    element* b = at(u"b");
    html::text* t = text_at(b, 0);
    const std::string before = dump_body();

    // Both bookmarks are updated by the call. pos is where to cut and ends up between the halves;
    // tracked is another position that must keep pointing at the same character.
    bookmark pos(t, 3, false), tracked(t, 4, false);
    bool done = false;
    tool::handle<node> r;
    action* a = edit([&](action* a) { r = split_at(v(), &ed, a, pos, p, false, done, tracked); });
    ASSERT_TRUE(a && r);
    EXPECT_TRUE(done);
    EXPECT_EQ(dump(r), "b(\"def\")");
    EXPECT_EQ(pos, bookmark(p, 2, false)); // between the two Bs
    EXPECT_EQ(r->parent.ptr(), p);
    // Offset 4 was the "e" of "abcdef". The cut at 3 moves it to the second text, where 4 - 3 = 1
    // is again the "e".
    EXPECT_EQ(tracked, bookmark(static_cast<element*>(r.get())->children[0], 1, false));
    const std::string after = dump_body();
    a->undo(v(), &ed);
    EXPECT_EQ(dump_body(), before);
    a->redo(v(), &ed);
    EXPECT_EQ(dump_body(), after);
    EXPECT_EQ(dump(r), "b(\"def\")"); // the same second part is back

    // At a text's start nothing splits: the position goes before the B.
    undo_all();
    // The position climbs out of the text and the B without cutting either, so it ends in the P at
    // index 1, after "x". No step is recorded, the result is null and done stays false.
    bookmark start(t, 0, false), none;
    done = false;
    EXPECT_FALSE(
        edit([&](action* a) { EXPECT_FALSE(split_at(v(), &ed, a, start, p, false, done, none)); }));
    EXPECT_FALSE(done);
    EXPECT_EQ(start, bookmark(p, 1, false));

    bookmark edge(t, 5, true);
    EXPECT_FALSE(edit([&](action* a) {
        EXPECT_EQ(error_of([&] { split_element_at(v(), &ed, a, edge, b, false, done, none); }),
                  "pn && pn->is_element()");
        // error_of() has already swallowed the error, so without this throw edit() would take the
        // action as successful. Throwing again makes it fail and restore the tree.
        throw tool::error("pn && pn->is_element()");
    }));
    EXPECT_EQ(dump_body(), before);
}

// Offset 3 is the end of "abc", where an unforced split does nothing. The last argument forces it
// and yields an empty second text, which the next step fills.
TEST_F(editing, a_forced_split_at_the_edge_replays_forced) {
    load("<p id=p>abc</p>");
    element* p = at(u"p");
    action* a = edit([&](action* a) {
        tool::handle<node> s = split_node::exec(v(), &ed, a, p->children[0], 3, true);
        // A failed ASSERT returns from the lambda only, which keeps the insertion below from using
        // a null node.
        ASSERT_TRUE(s);
        // A later step on the empty second part.
        bookmark in(s, 0, false);
        insert_text::exec(v(), &ed, a, in, u"Z");
    });
    ASSERT_TRUE(a);
    const std::string after = dump_body();
    EXPECT_EQ(after, "body(p[id=p](\"abc\" \"Z\"))");
    a->undo(v(), &ed);
    EXPECT_EQ(dump_body(), "body(p[id=p](\"abc\"))");
    // The redo has to force the split again. Otherwise the empty text would not come back and the
    // insertion of "Z" would have no node to work on.
    a->redo(v(), &ed);
    EXPECT_EQ(dump_body(), after);
}

TEST_F(editing, deleting_a_node_joins_the_texts_that_meet) {
    load("<p id=p>ab<b>x</b>cd<i>y</i></p><p id=q><b>only</b></p><p id=r>ab<b>x</b>cd</p>");
    element* p = at(u"p");
    // These pointers are kept to check identity later: a dump cannot tell the original texts from
    // equal copies.
    html::text* ab = text_at(p, 0);
    html::text* cd = text_at(p, 2);
    const std::string before = dump_body();
    bookmark r;
    action* a = edit([&](action* a) { r = delete_node::exec(v(), &ed, a, p->children[1]); });
    ASSERT_TRUE(a);
    EXPECT_EQ(dump(p), "p[id=p](\"abcd\" i(\"y\"))");
    // The returned position is the seam: "ab" survives and takes in "cd", so the join lies at
    // offset 2 of the surviving text.
    EXPECT_EQ(r, bookmark(ab, 2, false));
    a->undo(v(), &ed);
    EXPECT_EQ(dump_body(), before);
    EXPECT_EQ(p->children[0].get(), ab); // the very texts, so that older steps find them
    EXPECT_EQ(p->children[2].get(), cd);
    // Left on the stack, this action would be undone a second time by undo_all() below.
    undo_stack.clear(); // undone already

    // Before the last child the texts join too; an only child leaves {parent, 0}.
    element* q = at(u"q");
    element* last = at(u"r");
    edit([&](action* a) {
        EXPECT_EQ(delete_node::exec(v(), &ed, a, q->children[0]), bookmark(q, 0, false));
        // The first child is the "ab" text both before and after the deletion, so the expected
        // bookmark is the same whichever argument is evaluated first.
        EXPECT_EQ(delete_node::exec(v(), &ed, a, last->children[1]),
                  bookmark(last->children[0], 2, false));
    });
    EXPECT_EQ(dump(last), "p[id=r](\"abcd\")");
    undo_all();
    EXPECT_EQ(dump_body(), before);

    // This element has neither parent nor children, so both deletions are refused. The errors are
    // caught inside the lambda, and edit() returns null because no step was recorded.
    tool::handle<element> loose(new element(tag_of("b")));
    EXPECT_FALSE(edit([&](action* a) {
        EXPECT_EQ(error_of([&] { delete_nodes_range::exec(v(), &ed, a, loose, 0, 1); }), "r");
        EXPECT_EQ(error_of([&] { delete_node::exec(v(), &ed, a, loose); }), "pn->parent");
    }));
}

TEST_F(editing, retag_wrap_unwrap_and_attributes_round_trip) {
    load("<div id=d>t<ul><li>i</li></ul><b>b</b></div><p id=p title=x>a<span "
         "id=s>b<i>c</i></span>d</p>");
    element* d = at(u"d");
    element* p = at(u"p");
    const std::string before = dump_body();
    action* a = edit([&](action* a) {
        // A P cannot keep the UL, so the retagging also moves it out, behind the new paragraph,
        // while "t" and the B stay inside. Undo must put it back between them.
        morph_element::exec(v(), &ed, a, d, html::tag::P);
        unwrap_element::exec(v(), &ed, a, at(u"s"));
        change_attr::set(v(), &ed, a, p, "lang", u"en"); // absent before
        change_attr::del(v(), &ed, a, p, "title");
        wrap_nodes::exec(v(), &ed, a, p, 1, 3, tag_of("em"), html::attribute_bag());
    });
    ASSERT_TRUE(a);
    const std::string after = dump_body();
    EXPECT_EQ(after, "body(p[id=d](\"t\" b(\"b\")) ul(li(\"i\")) "
                     "p[id=p lang=en](\"a\" em(\"b\" i(\"c\")) \"d\"))");
    a->undo(v(), &ed);
    EXPECT_EQ(dump_body(), before);
    // Undoing the set of a formerly absent attribute must remove it; an empty value left behind
    // would still exist.
    EXPECT_FALSE(p->atts.exists(gool::name::symbol("lang")));
    a->redo(v(), &ed);
    EXPECT_EQ(dump_body(), after);

    // b0 is the old set of attributes and b1 the whole new one. record() also puts b1 in force, so
    // the id and lang that b1 lacks disappear until the undo.
    html::attribute_bag b0 = p->atts, b1;
    b1.set(gool::name::symbol("class"), u"z");
    action* c = edit([&](action* a) { attributes_changed::record(v(), &ed, a, p, b0, b1); });
    EXPECT_EQ(dump(p).substr(0, 10), "p[class=z]");
    c->undo(v(), &ed);
    EXPECT_EQ(dump_body(), after);
}

TEST_F(editing, insert_html_at_records_the_parsed_nodes) {
    load("<p id=p>a<b>b</b></p>");
    element* p = at(u"p");
    const std::string before = dump_body();
    bookmark pos(p, 1, false);
    auto bytes = [](const char* s) { return tool::bytes((const unsigned char*)s, strlen(s)); };
    tool::slice<tool::handle<node>> made;
    // Empty input yields no nodes and no step, and leaves the position where it was.
    EXPECT_FALSE(
        edit([&](action* a) { made = insert_html_at(v(), &ed, a, pos, "file:///d/", bytes("")); }));
    EXPECT_EQ(made.length, 0u);
    EXPECT_EQ(pos, bookmark(p, 1, false));

    action* a = edit([&](action* a) {
        made = insert_html_at(v(), &ed, a, pos, "file:///d/", bytes("<i>x</i>y"));
    });
    ASSERT_TRUE(a);
    EXPECT_EQ(made.length, 2u);
    const std::string after = dump_body();
    EXPECT_EQ(dump(p), "p[id=p](\"a\" i(\"x\") \"y\" b(\"b\"))");
    // The position moves behind the last inserted node, here after the single character of "y", so
    // that a following insertion would continue there.
    EXPECT_EQ(pos, bookmark(p->children[2], 0, true));
    a->undo(v(), &ed);
    EXPECT_EQ(dump_body(), before);
    a->redo(v(), &ed);
    EXPECT_EQ(dump_body(), after);

    bookmark on_text(p->children[0], 0, false);
    // edit() deals with the failure itself, so no error reaches error_of(). The unchanged tree
    // below is what shows that the insertion was refused.
    EXPECT_EQ(error_of([&] {
                  edit([&](action* a) { insert_html_at(v(), &ed, a, on_text, "", bytes("z")); });
              }),
              "");
    EXPECT_EQ(dump_body(), after); // the failed edit ("at.node->is_element()") was undone
}

// Comments, plain spaces and a BR do not count as content. The second paragraph differs from the
// first only by its IMG, which does count.
TEST_F(editing, emptiness) {
    load("<p id=e><!-- c -->   <br></p><p id=i><!-- c -->   <br><img></p><p id=n></p><p "
         "id=t>\u00A0</p>");
    EXPECT_TRUE(is_empty_element(at(u"e")));
    EXPECT_FALSE(is_empty_element(at(u"i")));
    EXPECT_TRUE(is_empty_element(at(u"n")));
    EXPECT_FALSE(is_empty_element(at(u"t"))); // a no-break space shows
}

} // namespace
} // namespace html_test
