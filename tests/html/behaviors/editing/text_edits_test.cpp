// Typing, white-space normalisation, replacement and the character removals,
// with their merging into one step and their undo.
#include "editing_fixture.h"

namespace html_test {
namespace {

using namespace html::behavior;
using html::bookmark;
using html::element;
using html::text;

struct text_editing : editing {
    // Types one character as an editor does: continue the newest step of the
    // newest action when it takes it, else a new action.
    void type(char16_t c) {
        // append() decides whether the character continues the step. When it refuses, or when the
        // newest step is not an insertion, control falls through to a new action below.
        if (!undo_stack.empty()) {
            atomic_action* s = undo_stack.back()->chain;
            if (s && s->is_insert_text()) {
                // A copy goes to append(), so the editor's caret changes only after the step has
                // accepted the character.
                bookmark pos = ed.caret_pos;
                if (static_cast<insert_text*>(s)->append(v(), &ed, undo_stack.back(), pos,
                                                         tool::wchars(&c, 1))) {
                    ed.caret_pos = pos;
                    undo_stack.back()->close(&ed);
                    return;
                }
            }
        }
        edit(
            [&](action* a) {
                bookmark pos = ed.caret_pos;
                insert_text::exec(v(), &ed, a, pos, tool::wchars(&c, 1));
                ed.caret_pos = pos;
            },
            false);
    }
    // The string must end in a zero. Characters go in one by one, so each passes through the
    // merging above just as a key press would.
    void type(const char16_t* s) {
        for (; *s; ++s)
            type(*s);
    }
    // An empty text as the paragraph's only child, the caret in it.
    text* empty_text(element* p) {
        tool::handle<text> t(new text());
        p->append(t.get(), &v());
        ed.caret_pos = bookmark(t, 0, false);
        return t;
    }
    std::u16string chars(const html::node* t) {
        return std::u16string(t->chars().start, t->chars().length);
    }
};

TEST_F(text_editing, typed_spaces_stay_visible_in_collapsing_text) {
    // Where spaces collapse, a run shows as one, so typed spaces alternate between ordinary and
    // no-break ones, with a no-break one at a block's edge. Three spaces in an empty paragraph
    // become no-break, ordinary, no-break. Under pre and pre-wrap the text stays as typed.
    static const struct {
        const char* css;
        const char16_t* typed;
        const char16_t* out;
    } cases[] = {
        {"", u"a  b", u"a \u00A0b"},    {"p { white-space: pre }", u"a  b", u"a  b"},
        {"", u"a ", u"a\u00A0"}, // at the block's end
        {"", u"a b", u"a b"},    // and back once a letter follows
        {"", u"   ", u"\u00A0 \u00A0"}, {"p { white-space: pre-wrap }", u" a ", u" a "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            tool::string(tool::wchars(c.typed, std::char_traits<char16_t>::length(c.typed)))
                .c_str());
        // The recorded steps refer to nodes of the previous case's document, so they are dropped
        // before the next one loads.
        undo_stack.clear();
        load("<p id=p></p>", c.css);
        text* t = empty_text(at(u"p"));
        type(c.typed);
        EXPECT_EQ(chars(t), c.out);
        const std::string after = dump_body();
        // Undo must take back the changes to neighbouring spaces along with the typed characters,
        // down to the empty text and the original caret.
        undo_all();
        EXPECT_EQ(chars(t), u"");
        EXPECT_EQ(ed.caret_pos, bookmark(t, 0, false));
        redo_all();
        EXPECT_EQ(dump_body(), after);
    }
}

TEST_F(text_editing, a_run_of_letters_is_one_step) {
    load("<p id=p>xy</p>");
    text* t = static_cast<text*>(at(u"p")->children[0].get());
    // Offset 0 with true means after the "x", so the letters land between "x" and "y". The caret
    // ends after the "c", which has index 3 in "xabcy".
    ed.caret_pos = bookmark(t, 0, true);
    type(u"abc");
    ASSERT_EQ(undo_stack.size(), 1u);
    atomic_action* s = undo_stack[0]->chain;
    ASSERT_TRUE(s->is_insert_text());
    // Three calls of type() left one action holding a single step: "b" and "c" were appended to
    // the step made for "a".
    EXPECT_FALSE(s->next);
    EXPECT_EQ(chars(t), u"xabcy");
    EXPECT_EQ(ed.caret_pos, bookmark(t, 3, true));
    // Elsewhere in the text the step does not continue.
    bookmark far(t, 0, false);
    EXPECT_FALSE(static_cast<insert_text*>(s)->append(v(), &ed, undo_stack[0], far, u"q"));
    undo_all();
    EXPECT_EQ(chars(t), u"xy");
    EXPECT_EQ(ed.caret_pos, bookmark(t, 0, true)); // the caret before the edit
}

// Positions on elements need a text to type into: a BR gives way to a new text, an existing text
// after an IMG is reused, and after a B the text at its end is used.
TEST_F(text_editing, insertion_off_a_text) {
    load("<p id=p><br></p><p id=q><img id=i>xyz</p><p id=r><b id=b>B</b></p>");
    element* p = at(u"p");
    const std::string before = dump_body();
    bookmark pos(p->children[0], 0, false);
    edit([&](action* a) { insert_text::exec(v(), &ed, a, pos, u"hi"); });
    EXPECT_EQ(dump(p), "p[id=p](\"hi\")");
    EXPECT_EQ(pos, bookmark(p->children[0], 1, true));

    // Fetched before the edit, so the checks below show that "Q" went into this very node and not
    // into a new text beside it.
    html::node* xyz = at(u"q")->children[1];
    bookmark after_img(at(u"i"), 0, true);
    edit([&](action* a) { insert_text::exec(v(), &ed, a, after_img, u"Q"); });
    EXPECT_EQ(chars(xyz), u"Qxyz");
    EXPECT_EQ(after_img, bookmark(xyz, 0, true));

    bookmark after_b(at(u"b"), 0, true);
    edit([&](action* a) { insert_text::exec(v(), &ed, a, after_b, u"z"); });
    EXPECT_EQ(dump(at(u"r")), "p[id=r](b[id=b](\"Bz\"))"); // after the B's last child: inside it

    const std::string after = dump_body();
    undo_all();
    EXPECT_EQ(dump_body(), before);
    redo_all();
    EXPECT_EQ(dump_body(), after);
}

TEST_F(text_editing, replace_and_delete_range) {
    load("<p id=p>hello</p>");
    text* t = static_cast<text*>(at(u"p")->children[0].get());
    bookmark r;
    // An end of -1 means up to the end of the text. Nothing is left at offset 2 afterwards, so the
    // position is given as after the "e", which is offset 1 with true.
    edit([&](action* a) { r = delete_text_range::exec(v(), &ed, a, t, 2, -1); });
    EXPECT_EQ(chars(t), u"he");
    EXPECT_EQ(r, bookmark(t, 1, true));
    EXPECT_FALSE(edit([&](action* a) { delete_text_range::exec(v(), &ed, a, t, 1, 1); }));
    // The step is made without an editor here, and undo and redo below must still work with one.
    edit([&](action* a) { replace_text::exec(v(), nullptr, a, t, u"wor ld"); });
    EXPECT_EQ(chars(t), u"wor ld");
    // A paragraph is not a text, so the call throws and edit() returns null.
    EXPECT_FALSE(edit(
        [&](action* a) { replace_text::exec(v(), &ed, a, at(u"p"), u"x"); })); // "pt->is_text()"
    undo_all();
    EXPECT_EQ(chars(t), u"hello");
    redo_all();
    EXPECT_EQ(chars(t), u"wor ld");
}

TEST_F(text_editing, forward_removal_takes_following_spaces) {
    load("<p id=p>a b  c</p><p id=q style='white-space: pre'>a b  c</p>");
    text* t = static_cast<text*>(at(u"p")->children[0].get());
    text* pre = static_cast<text*>(at(u"q")->children[0].get());
    bookmark r;
    // Taking the "b" out of "a b  c" would leave three spaces in a row. The step leaves an
    // ordinary and a no-break space instead, so one space more than the requested range is gone.
    action* a = edit([&](action* a) { r = remove_char_forward::exec(v(), &ed, a, t, 2, 3); });
    ASSERT_TRUE(a);
    EXPECT_EQ(chars(t), u"a \u00A0c");
    auto* s = static_cast<remove_char_forward*>(a->chain.get());
    EXPECT_TRUE(s->nbsp_injection);
    // A step that rewrote spaces takes no further removals, even at the same offset.
    EXPECT_FALSE(s->can_append(t, 2, 3));
    EXPECT_EQ(r, bookmark(t, 2, false));

    edit([&](action* a) { remove_char_forward::exec(v(), &ed, a, pre, 2, 3); });
    // In preformatted text only the "b" goes, and all three spaces remain.
    EXPECT_EQ(chars(pre), u"a   c");
    EXPECT_FALSE(edit([&](action* a) {
        // An empty range and an end beyond the text, which has four characters now, both give an
        // invalid bookmark and record nothing.
        EXPECT_FALSE(remove_char_forward::exec(v(), &ed, a, t, 2, 2).valid());
        EXPECT_FALSE(remove_char_backward::exec(v(), &ed, a, t, 3, 9).valid());
    }));
    undo_all();
    EXPECT_EQ(chars(t), u"a b  c");
    EXPECT_EQ(chars(pre), u"a b  c");
}

TEST_F(text_editing, removals_merge_into_one_step) {
    load("<p id=p>abcdef</p>");
    text* t = static_cast<text*>(at(u"p")->children[0].get());
    action* fwd = edit([&](action* a) { remove_char_forward::exec(v(), &ed, a, t, 1, 2); });
    auto* f = static_cast<remove_char_forward*>(fwd->chain.get());
    bookmark caret;
    ASSERT_TRUE(f->can_append(t, 1, 2));
    // Forward removals stay at the same offset, because the rest of the text slides up: after "b"
    // is gone, "c" is at 1. A range starting at 2 would leave a gap and is refused.
    EXPECT_TRUE(f->append(v(), &ed, t, 1, 2, caret));
    EXPECT_EQ(chars(t), u"adef");
    EXPECT_EQ(caret, bookmark(t, 1, false));
    EXPECT_FALSE(f->can_append(t, 2, 3));

    action* back = edit([&](action* a) { remove_char_backward::exec(v(), &ed, a, t, 3, 4); });
    auto* b = static_cast<remove_char_backward*>(back->chain.get());
    ASSERT_TRUE(b->can_append(t, 2, 3));
    // Backward removals move left: "f" was at 3 to 4, so the next range must end at 3, which is
    // the "e". Both characters are then held in removed.
    EXPECT_TRUE(b->append(v(), &ed, t, 2, 3, caret));
    EXPECT_EQ(chars(t), u"ad");
    EXPECT_EQ(b->removed.size(), 2);
    EXPECT_FALSE(b->append(v(), &ed, t, 0, 2, caret)); // would empty the text
    // Offsets of the later action refer to the text the earlier one left, so undo runs newest
    // first and redo oldest first.
    back->undo(v(), &ed);
    EXPECT_EQ(chars(t), u"adef");
    fwd->undo(v(), &ed);
    EXPECT_EQ(chars(t), u"abcdef");
    fwd->redo(v(), &ed);
    back->redo(v(), &ed);
    EXPECT_EQ(chars(t), u"ad");
}

TEST_F(text_editing, removing_the_last_character_removes_emptied_inlines) {
    load("<p id=p><span>x</span></p><p id=q>a<b>y</b></p>");
    element* p = at(u"p");
    const std::string before = dump_body();
    text* x = static_cast<text*>(p->children[0]->first_node());
    bookmark r;
    action* a = edit([&](action* a) { r = remove_char_backward::exec(v(), &ed, a, x, 0, 1); });
    ASSERT_TRUE(a);
    // The emptied SPAN goes too. As that would leave the paragraph without content, an empty text
    // takes its place and holds the caret.
    EXPECT_EQ(dump(p), "p[id=p](\"\")");
    EXPECT_EQ(r, bookmark(p->children[0], 0, false));

    // Forward, in a block that keeps content: the caret goes to the parent's start.
    element* q = at(u"q");
    text* y = static_cast<text*>(q->children[1]->first_node());
    edit([&](action* a) { r = remove_char_forward::exec(v(), &ed, a, y, 0, 1); });
    EXPECT_EQ(dump(q), "p[id=q](\"a\")");
    EXPECT_EQ(r.node.get(), q);

    const std::string after = dump_body();
    undo_all();
    EXPECT_EQ(dump_body(), before);
    redo_all();
    EXPECT_EQ(dump_body(), after);
}

} // namespace
} // namespace html_test
