// Seeded random edits of every kind, in actions of one to three operations:
// undoing them all gives back the original tree (the very nodes, text
// boundaries included) and the caret before the first edit; redoing them all
// gives the edited tree and the caret after the last. An edit that fails or
// changes nothing leaves the tree as it was. Also the figures of typing into
// a long paragraph and of undoing and redoing many steps.
#include <chrono>
#include <cstdio>
#include <random>
#include "editing_fixture.h"
#include "gool/name.h"
#include "html/dom/tag.h"

namespace html_test {
namespace {

using namespace html::behavior;
using html::bookmark;
using html::element;
using html::node;
using html::text;

// Every choice comes from one generator with a fixed seed, and each test gets its own fixture
// object, so a run of the same build draws the same sequence again and a failure can be repeated.
// An extra draw anywhere shifts all the choices after it.
struct random_editing : editing {
    std::mt19937 rng{146};
    // Raw pointers into the live tree, good only until the next operation changes it. survey()
    // refills all three lists before an operation picks from them.
    std::vector<node*> nodes; // below the body, document order
    std::vector<text*> texts;
    std::vector<element*> elements;

    // Gives 0 to n - 1, and 0 without drawing when n is not positive. That 0 is no valid index
    // into an empty list, so callers test for emptiness first; pick(2) serves as a coin toss.
    int pick(int n) { return n > 0 ? int(rng() % unsigned(n)) : 0; }

    void collect(node* n) {
        nodes.push_back(n);
        if (n->is_text()) texts.push_back(static_cast<text*>(n));
        if (!n->is_element()) return;
        auto* e = static_cast<element*>(n);
        elements.push_back(e);
        for (const tool::handle<node>& c : e->children)
            collect(c);
    }
    // Starts at the body's children, so the body itself is never in the lists and cannot be picked
    // for deletion, unwrapping or morphing.
    void survey() {
        nodes.clear();
        texts.clear();
        elements.clear();
        for (const tool::handle<node>& c : body()->children)
            collect(c);
    }
    // An element that holds content (not a void one).
    element* container() {
        // The body goes in first, which keeps the list from being empty and the index below valid
        // even when no element is left under it.
        std::vector<element*> out{body()};
        for (element* e : elements)
            if (html::tag::parsing_model(e->tag_id()) != html::tag::PMODEL_EMPTY) out.push_back(e);
        return out[pick(int(out.size()))];
    }
    // A position at the end of a text is given as "after the last character". In a text of length
    // 5, offset 3 becomes (3, before) and offset 5 becomes (4, after). An empty text has no last
    // character, so it stays at (0, before). Without any text the bookmark is invalid.
    bookmark text_pos() {
        if (texts.empty()) return {};
        text* t = texts[pick(int(texts.size()))];
        const int off = pick(t->length() + 1);
        return off == t->length() && off ? bookmark(t, off - 1, true) : bookmark(t, off, false);
    }
    // The slice points into string literals, so it outlives the call. The runs mix letters with
    // single, double, trailing and no-break spaces, because white space is where text edits have
    // to adjust what they insert.
    tool::wchars some_chars() {
        static const char16_t* runs[] = {u"a", u" ", u"xy", u"  z", u"\u00A0", u"q "};
        const char16_t* s = runs[pick(6)];
        return tool::wchars(s, std::char_traits<char16_t>::length(s));
    }

    // One random operation; its caret goes to the editor.
    void one(action* a) {
        // Surveyed for each operation, not for each action: an earlier operation of the same
        // action may have removed nodes the lists still point to.
        survey();
        const int kind = pick(18);
        // Kinds 0 to 8 index into texts. Returning here does nothing to the tree, but the
        // operation still counts towards the test's total.
        if (texts.empty() && kind < 9) return;
        switch (kind) {
        case 0:
        case 1: { // typing, continuing the newest step when it takes it
            // Half of the time typing goes on from the editor's caret, which gives append() a
            // chance to merge. A caret left by another kind of edit may not be a place for text,
            // and is then swapped for a random text position.
            bookmark pos = ed.caret_pos.valid() && pick(2) ? ed.caret_pos : text_pos();
            if (!is_natural_text_pos(pos)) pos = text_pos();
            atomic_action* s = a->chain;
            // The type test must come before the cast. When the newest step is of another kind or
            // append() refuses, a new step is made with a freshly drawn run.
            if (!(s && s->is_insert_text() &&
                  static_cast<insert_text*>(s)->append(v(), &ed, a, pos, some_chars())))
                insert_text::exec(v(), &ed, a, pos, some_chars());
            ed.caret_pos = pos;
            break;
        }
        case 2:
        case 3: {
            text* t = texts[pick(int(texts.size()))];
            // s may equal the length, so for a text of 5 the range 5..6 is asked for too, one past
            // the end.
            const int s = pick(t->length() + 1);
            atomic_action* last = a->chain;
            bookmark caret;
            // The step already in the chain decides the direction here, whatever kind was drawn.
            // The cast in the else branch relies on can_append() accepting for the two
            // character-removing steps only.
            if (last && last->can_append(t, s, s + 1)) {
                if (last->is_remove_char_forward())
                    static_cast<remove_char_forward*>(last)->append(v(), &ed, t, s, s + 1, caret);
                else
                    static_cast<remove_char_backward*>(last)->append(v(), &ed, t, s, s + 1, caret);
            } else {
                caret = kind == 2 ? remove_char_forward::exec(v(), &ed, a, t, s, s + 1)
                                  : remove_char_backward::exec(v(), &ed, a, t, s, s + 1);
            }
            ed.caret_pos = caret;
            break;
        }
        case 4: {
            text* t = texts[pick(int(texts.size()))];
            const int s = pick(t->length() + 1);
            // One time in three the end is -1; otherwise it is s + 0 to 3, so empty ranges and
            // ranges past the end occur as well.
            ed.caret_pos = delete_text_range::exec(v(), &ed, a, t, s, pick(3) ? s + pick(4) : -1);
            break;
        }
        case 5: {
            text* t = texts[pick(int(texts.size()))];
            tool::array<char16_t> c(t->characters.items());
            c.push(some_chars());
            replace_text::exec(v(), &ed, a, t, c.items());
            break;
        }
        case 6:
        case 7: { // split up to the paragraph (the body's child) that holds the position
            bookmark pos = text_pos();
            // Climbs until the parent is the body: for a text in a b in a p, limit goes from b to
            // p and stops. A text directly in the body has no such paragraph, and the operation is
            // skipped.
            element* limit = pos.node->parent.ptr();
            while (limit && limit->parent.ptr() != body() && limit != body())
                limit = limit->parent.ptr();
            if (!limit || limit == body()) return;
            bool done = false;
            bookmark tracked = pos;
            split_at(v(), &ed, a, pos, limit, pick(2), done, tracked, pick(8) == 0);
            ed.caret_pos = pos;
            break;
        }
        case 8: { // a removal that empties its text
            text* t = texts[pick(int(texts.size()))];
            if (t->length())
                ed.caret_pos = pick(2) ? remove_char_forward::exec(v(), &ed, a, t, 0, t->length())
                                       : remove_char_backward::exec(v(), &ed, a, t, 0, t->length());
            break;
        }
        case 9:
            // Deletes only while more than 12 nodes remain, so that thousands of operations do not
            // use up the tree. Case 16 keeps the same floor.
            if (nodes.size() > 12)
                ed.caret_pos = delete_node::exec(v(), &ed, a, nodes[pick(int(nodes.size()))]);
            break;
        case 10: {
            static const char* tags[] = {"b", "i", "span", "em"};
            tool::handle<element> e(new element(tag_of(tags[pick(4)])));
            // The text is added before the element enters the document, so insert_node gets a
            // finished subtree.
            e->append(new text(some_chars()), nullptr);
            element* p = container();
            insert_node::exec(v(), &ed, a, p, pick(p->children.size() + 1), e);
            break;
        }
        case 11: {
            element* p = container();
            const int s = pick(p->children.size() + 1);
            // With 3 children, s can be 3 and the end 5, so empty ranges and ranges beyond the
            // last child are tried.
            wrap_nodes::exec(v(), &ed, a, p, s, s + pick(3), tag_of("span"), html::attribute_bag());
            break;
        }
        case 12:
            if (!elements.empty()) {
                element* e = elements[pick(int(elements.size()))];
                if (html::tag::type(e->tag_id()) == html::tag::TAG_INLINE)
                    unwrap_element::exec(v(), &ed, a, e);
            }
            break;
        case 13:
            if (!elements.empty()) {
                static const char* tags[] = {"b", "i", "span", "p", "div"};
                morph_element::exec(v(), &ed, a, elements[pick(int(elements.size()))],
                                    tag_of(tags[pick(5)]));
            }
            break;
        case 14:
            if (!elements.empty()) {
                element* e = elements[pick(int(elements.size()))];
                if (pick(2))
                    change_attr::set(v(), &ed, a, e, pick(2) ? "title" : "class", some_chars());
                else
                    change_attr::del(v(), &ed, a, e, "title");
            }
            break;
        case 15: {
            // Covers an element followed by text, nothing at all, a lone comment, and text
            // followed by a void element.
            static const char* frags[] = {"<b>h</b>t", "", "<!-- c -->", "w<br>"};
            const char* f = frags[pick(4)];
            element* p = container();
            bookmark pos(p, pick(p->children.size() + 1), false);
            insert_html_at(v(), &ed, a, pos, "file:///d/",
                           tool::bytes((const unsigned char*)f, strlen(f)));
            break;
        }
        case 16: {
            element* p = container();
            const int s = pick(p->children.size() + 1);
            if (nodes.size() > 12)
                ed.caret_pos = delete_nodes_range::exec(v(), &ed, a, p, s, s + 1 + pick(2));
            break;
        }
        case 17: { // an attribute bag replaced whole
            if (elements.empty()) break;
            element* e = elements[pick(int(elements.size()))];
            // A copy, so e->atts still holds the old set when both are handed to record().
            html::attribute_bag after = e->atts;
            after.set(gool::name::symbol("data-n"), some_chars());
            attributes_changed::record(v(), &ed, a, e, e->atts, after);
            break;
        }
        }
    }
};

TEST_F(random_editing, ten_thousand_operations_undo_and_redo_exactly) {
    load("<p>alpha <b>beta</b> gamma</p><p>one<i>two<b>three</b></i><img>four<br>five</p>"
         "<div><p>six  seven</p><ul><li>eight</li></ul></div><p style='white-space: pre'>pre  "
         "text</p>");
    const std::string original = dump_body();
    ed.caret_pos = bookmark(body()->children[0]->first_node(), 2, false);
    const bookmark start_caret = ed.caret_pos;
    bookmark first_caret; // where the first action on the stack found the caret
    int failed = 0, empty = 0, steps = 0;
    for (int ops = 0; ops < 10000;) {
        const std::string before = dump_body();
        // An invalid caret is reduced to the default bookmark, the form in which the fake editor's
        // select() stores it, so that the comparison after undoing holds.
        const bookmark caret = ed.caret_pos.valid() ? ed.caret_pos : bookmark();
        // edit() returns null both for a failed edit and for an empty one; the failure count taken
        // here tells them apart below.
        const int count = 1 + pick(3), failures_before = failures;
        action* a = edit(
            [&](action* a) {
                for (int k = 0; k < count; ++k)
                    one(a);
            },
            pick(2));
        ops += count;
        if (a) {
            // Only actions on the stack get undone, so the caret to expect at the end is the one
            // before the first of them, not the one before the first attempt.
            if (undo_stack.size() == 1) first_caret = caret;
            steps += a->step_count();
            continue;
        }
        ASSERT_EQ(dump_body(), before) << "after operation " << ops;
        ++(failures > failures_before ? failed : empty);
        if (!ed.caret_pos.valid()) ed.caret_pos = start_caret;
    }
    const std::string edited = dump_body();
    // Resolved against the body now, while the edited tree stands and before undo_all() takes it
    // apart.
    bookmark last_caret = undo_stack.back()->caret_after.get(body());
    if (!last_caret.valid()) last_caret = bookmark();
    // Had the edits cancelled out, the comparisons below would pass without proving anything.
    ASSERT_NE(edited, original);

    const auto t0 = std::chrono::steady_clock::now();
    undo_all();
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(dump_body(), original);
    EXPECT_EQ(ed.caret_pos, first_caret);
    redo_all();
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_EQ(dump_body(), edited);
    EXPECT_EQ(ed.caret_pos, last_caret);
    // A second round shows that redone steps can be undone again.
    undo_all();
    EXPECT_EQ(dump_body(), original);

    using ms = std::chrono::duration<double, std::milli>;
    std::printf(
        "[ figures  ] %zu actions, %d steps, %d failed edits undone; undo %.1f ms, redo %.1f ms\n",
        undo_stack.size(), steps, failed, ms(t1 - t0).count(), ms(t2 - t1).count());
    EXPECT_GT(failed, 0); // the owner's recovery ran
}

TEST_F(random_editing, typing_into_a_long_paragraph_merges_into_one_step) {
    std::string para;
    // The phrase has 28 characters, so the loop ends at 3572 copies, or 100,016 characters, enough
    // for the 100,000 taken below.
    while (para.size() < 100000)
        para += "lorem ipsum dolor sit amet, ";
    load("<p id=p>" + para + "</p>");
    node* holder = at(u"p");
    while (holder && !holder->is_text())
        holder = holder->first_node(); // a long text may come wrapped
    ASSERT_TRUE(holder);
    text* t = static_cast<text*>(holder);
    // The parser cuts long texts: one text of 100,000 characters, laid out once.
    para[99999] = 'z'; // no space at the block's end to turn into U+00A0
    const tool::ustring long_text(tool::chars(para.data(), 100000));
    t->set_text(long_text.chars(), &v());
    w->commit_update(false);
    const int len = t->length();
    ASSERT_EQ(len, 100000);
    tool::handle<action> a(new action(&ed, u"typing"));
    bookmark pos(t, len / 2, false);
    insert_text::exec(v(), &ed, a, pos, u"x");
    ASSERT_TRUE(a->chain->is_insert_text());
    auto* step = static_cast<insert_text*>(a->chain.get());
    const int n = 500;
    const auto t0 = std::chrono::steady_clock::now();
    // pos is carried from call to call, so each character continues where the last one ended. A
    // refused append stops the test, as the figure would no longer describe merging.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(step->append(v(), &ed, a, pos, u"y"));
    const auto t1 = std::chrono::steady_clock::now();
    // The share of that which is laying the paragraph out again.
    for (int i = 0; i < 100; ++i)
        update_text_block(v(), t);
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_EQ(a->step_count(), 1);
    // 100,000 characters, the first x and 500 merged y make 100,501; the single undo below must
    // take out all 501.
    EXPECT_EQ(t->length(), len + n + 1);
    a->undo(v(), &ed);
    EXPECT_EQ(t->length(), len);
    using us = std::chrono::duration<double, std::micro>;
    std::printf("[ figures  ] %.1f us per typed character merged into a step (%d-character "
                "paragraph), %.1f us of it laying the paragraph out again; step sizes: insert_text "
                "%zu, delete_node %zu, split_node %zu, remove_char_forward %zu bytes (+ the "
                "characters they keep)\n",
                us(t1 - t0).count() / n, len, us(t2 - t1).count() / 100, sizeof(insert_text),
                sizeof(delete_node), sizeof(split_node), sizeof(remove_char_forward));
}

} // namespace
} // namespace html_test
