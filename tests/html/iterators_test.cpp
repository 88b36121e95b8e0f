/*
 * Checks bookmarks, the walks over nodes and elements, and the comparison of trees. A bookmark is
 * a node, a position in it and a side, before or after, and a range walk yields each such place
 * between two ends, both included. The node and element walks are compared by turning the visited
 * nodes into a string of names. The largest test holds the range iterator against a simple
 * reference walk over every pair of places in a small tree.
 */
#include <gtest/gtest.h>
#include "fake_view.h"

using namespace html_test;
using html::bookmark;

namespace {
// DIV > [P > [#"ab"], SPAN > [#"c"], #"d"]
struct tree : testing::Test {
    // Members are initialised in the order declared, so div has to come before the raw pointers
    // that are read from it. Those pointers own nothing; the tree keeps the nodes.
    eh doc{new html::document()};
    eh div = el(tag::DIV, {el(tag::P, {txt(u"ab")}), el(tag::SPAN, {txt(u"c")}), txt(u"d")});
    node* ab = div->children[0]->first_node();
    node* c = div->children[1]->first_node();
    node* d = div->children[2];
    void SetUp() override { doc->append(div, nullptr); }
};

// Elements show their tag name and texts their content, so a whole walk can be compared as one
// string.
std::string names(std::vector<node*> nodes) {
    std::string s;
    for (node* n : nodes) {
        if (!s.empty()) s += ' ';
        s += n->is_element() ? n->node_name().c_str() : tool::string(tool::ustring(n->chars())).c_str();
    }
    return s;
}
} // namespace

TEST_F(tree, bookmark_on_a_removed_node_is_invalid) {
    bookmark b(ab, 0, false);
    EXPECT_TRUE(b.valid());
    EXPECT_TRUE(b.at_text_start());
    EXPECT_FALSE(b.at_start_pos());
    ab->remove(false, nullptr);
    EXPECT_FALSE(b.valid());
    // One end is still on the removed node, so the range yields nothing, not even a first place.
    html::bookmark_range_iterator it({b, bookmark(ab, 1, true)});
    bookmark out;
    EXPECT_FALSE(it.next(out));
    EXPECT_FALSE(bookmark(ab, html::UNDEFINED_INT, false).valid());
}

TEST_F(tree, range_iteration) {
    bookmark out;
    // Equal ends make a range of one place. It is yielded once, and a finished iterator stays
    // finished.
    html::bookmark_range_iterator one({bookmark(ab, 1, false), bookmark(ab, 1, false)});
    EXPECT_TRUE(one.next(out));
    EXPECT_EQ(out, bookmark(ab, 1, false));
    EXPECT_FALSE(one.next(out));
    EXPECT_FALSE(one.next(out));

    std::vector<bookmark> seen;
    html::bookmark_range_iterator all({bookmark(ab, 0, false), bookmark(ab, 1, true)});
    while (all.next(out)) seen.push_back(out);
    // Two characters with two sides each give four places, the after side of 0 being distinct from
    // the before side of 1.
    EXPECT_EQ(seen, (std::vector<bookmark>{{ab, 0, false}, {ab, 0, true}, {ab, 1, false}, {ab, 1, true}}));

    seen.clear();
    // The ends are still given in document order; only the last argument turns the walk round.
    html::bookmark_range_iterator back({bookmark(ab, 0, false), bookmark(ab, 1, true)}, true);
    while (back.next(out)) seen.push_back(out);
    EXPECT_EQ(seen, (std::vector<bookmark>{{ab, 1, true}, {ab, 1, false}, {ab, 0, true}, {ab, 0, false}}));
}

// The walk compares node paths only where it must: between any two positions
// of a small tree, in either direction, it yields the same positions and
// characters as a walk that compares paths at every step.
TEST(range_walks, match_a_walk_that_compares_at_every_step) {
    eh doc(new html::document());
    eh div = el(tag::DIV, {el(tag::P, {txt(u"ab")}), el(tag::SPAN, {txt(u"c"), el(tag::SPAN, {txt(u"xy")})}), txt(u"d")});
    doc->append(div, nullptr);
    std::vector<bookmark> places;
    tool::handle<node> n;
    for (html::node_iterator all(div); all.next(n);) {
        const int count = n->is_element() ? static_cast<element*>(n.get())->children.size() : n->chars().length;
        // Positions run one past the valid range on both sides on purpose. For "ab" the count is
        // 2, so p goes from -1 to 3, giving five positions and, with both sides, ten places.
        for (int p = -1; p <= count + 1; ++p)
            for (bool after : {false, true}) places.emplace_back(n.get(), p, after);
    }
    struct step {
        bookmark at;
        char16_t ch;
        bool operator==(const step& o) const { return at == o.at && ch == o.ch; }
    };
    // The slow walk taken as the truth: it tests every place against both ends and relies on
    // nothing but advance_forward, advance_backward and the ordering of bookmarks.
    auto reference = [](const bookmark& a, const bookmark& b, bool backward) {
        auto inside = [&](const bookmark& x) { return !(x < a) && !(b < x); };
        std::vector<step> out;
        bookmark cur = backward ? b : a, last;
        // The starting place is yielded with character 0, as nothing has been crossed yet.
        if (cur.valid() && inside(cur)) out.push_back({last = cur, 0});
        const bookmark& limit = backward ? a : b;
        char16_t crossed = 0;
        while (!(cur == limit) && !(backward ? cur < limit : limit < cur) && cur.node) {
            bookmark before = cur;
            char16_t c = 0;
            html::node* at = cur.node;
            // Ends the walk if a step fails, becomes invalid, leaves the range or does not move;
            // the last case would otherwise loop for ever.
            if (!(backward ? at->advance_backward(cur, c) : at->advance_forward(cur, c)) || !cur.valid() ||
                cur == before || !inside(cur))
                break;
            // A character crossed on a step that yields no place is kept and reported with the
            // next yielded one, unless a later character replaces it.
            if (c) crossed = c;
            if (cur == last) continue;
            out.push_back({last = cur, crossed});
            crossed = 0;
        }
        return out;
    };
    int pairs = 0;
    for (const bookmark& a : places)
        for (const bookmark& b : places)
            for (bool backward : {false, true}) {
                std::vector<step> got;
                // Each pair occurs in both orders, so ranges whose first end lies behind the
                // second are compared too.
                html::bookmark_range_iterator it({a, b}, backward);
                for (bookmark at; it.next(at);) got.push_back({at, it.ch});
                ASSERT_EQ(got, reference(a, b, backward)) << "from " << pairs;
                ++pairs;
            }
    // The eight nodes give 74 places, hence 74 * 74 * 2 = 10952 rounds. The bound fails the test
    // if the list of places comes out too short to prove much.
    EXPECT_GT(pairs, 5000);
}

TEST_F(tree, bookmarks_order_by_document_position) {
    // Position 1 in div with the after side lies behind the SPAN, its child at index 1, and so
    // behind the text inside it.
    bookmark in_p(ab, 1, false), in_span(c, 0, false), after_span(div, 1, true);
    EXPECT_TRUE(in_p < in_span);
    EXPECT_TRUE(in_span < after_span);
    EXPECT_TRUE(bookmark(ab, 1, true) > in_p);
    EXPECT_TRUE(in_p >= in_p);
    EXPECT_TRUE(bookmark(div, 0, false) < in_p); // the element position before its child's text
}

TEST_F(tree, node_walks_stay_under_the_root) {
    using it = html::node_iterator;
    EXPECT_EQ(it::step_forward(d, div), nullptr);
    // The text c has no child and no next sibling, so the step climbs to the SPAN and takes the
    // sibling after it.
    EXPECT_EQ(it::step_forward(c, div), d);
    EXPECT_EQ(it::step_forward(div, div), div->children[0].get());
    // With the P as root the walk may not climb out of it, although a SPAN follows in the tree.
    EXPECT_EQ(it::step_forward(ab, div->children[0]), nullptr);
    // Going backward from d gives the SPAN itself, not the text within. From ab, with nothing
    // before it, the result is null and not its parent P.
    EXPECT_EQ(it::step_backward(d, div), c->parent.ptr());
    EXPECT_EQ(it::step_backward(ab, div), nullptr);

    std::vector<node*> seen;
    tool::handle<node> n;
    it all(div);
    while (all.next(n)) seen.push_back(n);
    EXPECT_EQ(names(seen), "div p ab span c d");

    seen.clear();
    it skipping(div->children[0], c);
    while (skipping.next(n)) {
        seen.push_back(n);
        // Skipping below the SPAN also passes over c, the end of this walk. The end is never met,
        // so the walk goes on and yields d.
        if (n->is_element()) skipping.skip_children();
    }
    EXPECT_EQ(names(seen), "p span d");
    seen.clear();
    it bounded(ab, c);
    while (bounded.next(n)) seen.push_back(n);
    // Both ends are included, and the SPAN is met on the way down to c.
    EXPECT_EQ(names(seen), "ab span c");
}

TEST(element_walks, depth_first_with_filters) {
    eh root = el(tag::DIV, {el(tag::P, {el(tag::SPAN)}), txt(u"t"), el(tag::DIV, {el(tag::P)})});
    auto walk = [&](html::element_iterator it) {
        std::vector<node*> seen;
        tool::handle<element> e;
        while (it.next(e)) seen.push_back(e);
        return names(seen);
    };
    EXPECT_EQ(walk(html::element_iterator(nullptr, root)), "p span div p");
    // With false as the last argument siblings are taken from last to first, but an element still
    // comes before its own children. The root is not yielded in either direction.
    EXPECT_EQ(walk(html::element_iterator(nullptr, root, {}, {}, false)), "div p p span");
    auto is_p = [](element* e) { return e->tag_id() == tag::P; };
    // This filter only decides what is yielded: the DIV fails it, yet the P inside it is found.
    EXPECT_EQ(walk(html::element_iterator(nullptr, root, is_p)), "p p");
    // This one stops the descent: an element that matches is yielded but not entered, so the SPAN
    // under the first P is missing.
    EXPECT_EQ(walk(html::element_iterator(nullptr, root, {}, is_p)), "p div p");

    std::vector<node*> seen;
    tool::handle<element> e;
    // Here the predicate has the opposite sense, and true means that the element is entered. The
    // inner DIV is yielded but its P is not; the parent test lets the root, also a DIV, pass.
    html::subtree_walker w(nullptr, root, {}, [](element* e) { return e->tag_id() != tag::DIV || e->parent.ptr() == nullptr; });
    while (w.next(e)) seen.push_back(e);
    EXPECT_EQ(names(seen), "p span div");

    html::child_element_iterator kids(root);
    seen.clear();
    while (kids.next(e)) seen.push_back(e);
    EXPECT_EQ(names(seen), "p div");
    // Counts the elements yielded; the text between them is left out.
    EXPECT_EQ(kids.counter, 2);

    element* span = root->first_element()->first_element();
    // The SPAN is a leaf, so the walk climbs to the P, passes over the text and reaches the DIV.
    EXPECT_EQ(html::next_element_in_tree(span, root), root->last_element());
    EXPECT_EQ(html::next_element_in_tree(root->last_element()->first_element(), root), nullptr);
    EXPECT_EQ(html::next_element_in_tree_backward(root, root), root->last_element());
}

TEST(nodes_equal, compares_structure_and_identity) {
    auto make = [](const char16_t* id) {
        eh e = el(tag::DIV, {txt(u"a"), el(tag::P)});
        if (id) e->atts.set(html::ATTR_ID, id);
        return e;
    };
    EXPECT_TRUE(html::nodes_equal(make(nullptr), make(nullptr)));
    EXPECT_FALSE(html::nodes_equal(make(u"x"), make(u"y")));
    EXPECT_FALSE(html::nodes_equal(make(nullptr), txt(u"a")));
    EXPECT_TRUE(txt(u"a")->node_is_equal(txt(u"a")));
    eh longer = make(nullptr);
    // Even an empty text node is a child of its own and makes the trees differ.
    longer->append(txt(u""), nullptr);
    EXPECT_FALSE(html::nodes_equal(make(nullptr), longer));

    eh button = el(tag::BUTTON);
    button->atts.set(html::ATTR_VALUE, u"v");
    button->atts.set(html::ATTR_NAME, u"n");
    // For a BUTTON the value attribute comes before the name. The SPAN below has both too, but its
    // value is ignored and the name is the key.
    EXPECT_EQ(html::get_identity_key(button), u"v");
    eh span = el(tag::SPAN);
    span->atts.set(html::ATTR_VALUE, u"v");
    span->atts.set(html::ATTR_NAME, u"n");
    EXPECT_EQ(html::get_identity_key(span), u"n");
}
