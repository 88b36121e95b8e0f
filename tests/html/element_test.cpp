/*
 * Exercises how elements gain, lose, copy, find and split children. Trees are built with a null
 * view, so that building them records nothing; a test that cares about notifications passes a
 * fake_view and reads its recorded calls. After most moves the shape is compared as text, and
 * links_consistent confirms that each child's parent and index match the list. Handles taken
 * before a removal keep the removed node alive for the checks that follow.
 */
#include <gtest/gtest.h>
#include "fake_view.h"
#include "tool/error.h"

using namespace html_test;

TEST(element, insert_moves_an_own_child) {
    eh a = el(tag::P), b = el(tag::SPAN), c = el(tag::DIV);
    eh parent = el(tag::DIV, {a, b, c});
    // The index counts in the list as it stands once the child has left it: without a the list is
    // b, c, and position 2 is its end. Were it read against the old list, a would land between b
    // and c.
    EXPECT_TRUE(parent->insert(2, a, nullptr));
    EXPECT_EQ(shape(parent), "span div p");
    EXPECT_TRUE(links_consistent(parent));
    // A negative index is accepted and means the front.
    EXPECT_TRUE(parent->insert(-5, a, nullptr));
    EXPECT_EQ(shape(parent), "p span div");
}

TEST(element, a_node_leaves_its_old_parent_first) {
    fake_view v;
    eh doc(new html::document());
    eh old_parent = el(tag::DIV, {el(tag::P), el(tag::SPAN)});
    doc->append(old_parent, nullptr);
    // Holds its own reference, since the move takes the node out of the list it is read from here.
    eh moved(static_cast<element*>(old_parent->children[0].get()));
    eh target = el(tag::DIV);

    ASSERT_TRUE(target->insert(0, moved, &v));
    EXPECT_EQ(shape(old_parent), "span");
    EXPECT_TRUE(links_consistent(old_parent));
    EXPECT_EQ(moved->parent.ptr(), target.get());
    // The old parent heard about the loss through the view.
    EXPECT_EQ(v.of("on_content_change").front(), (call{"on_content_change", old_parent, html::MUTATION_REMOVED}));

    // insert_nodes and append_nodes never leave a node in two lists.
    nh span = old_parent->children[0];
    // The span is still a child of old_parent while it is listed, so append_nodes has to take it
    // out there before adding it.
    nh list[] = {span, txt(u"t")};
    ASSERT_TRUE(target->append_nodes(tool::slice<nh>(list, 2), nullptr));
    EXPECT_TRUE(old_parent->children.is_empty());
    EXPECT_EQ(shape(target), "p span #");
    EXPECT_TRUE(links_consistent(target));
}

TEST(element, refuses_to_contain_itself) {
    eh inner = el(tag::SPAN);
    eh mid = el(tag::P, {inner});
    eh outer = el(tag::DIV, {mid});
    EXPECT_FALSE(outer->append(outer, nullptr));
    EXPECT_FALSE(inner->append(outer, nullptr));
    EXPECT_FALSE(mid->insert(0, outer, nullptr));
    // The first node would be acceptable alone, but mid is inner's parent. The batch is refused as
    // a whole, so inner must stay empty and not keep the leading span.
    nh batch[] = {el(tag::SPAN), mid};
    EXPECT_FALSE(inner->insert_nodes(0, tool::slice<nh>(batch, 2), nullptr));
    EXPECT_TRUE(inner->children.is_empty());
    EXPECT_EQ(shape(outer), "p");
    EXPECT_EQ(shape(mid), "span");
    // A fragment holding an ancestor is refused too.
    eh frag(new html::document_fragment());
    // Moves outer, with mid and inner below it, into the fragment. Appending the fragment to inner
    // would then put inner under itself.
    frag->append(outer, nullptr);
    EXPECT_FALSE(inner->append(frag, nullptr));
    EXPECT_EQ(shape(frag), "div");
}

TEST(element, append_tells_the_view) {
    fake_view v;
    eh div = el(tag::DIV);
    div->append(txt(u"x"), &v);
    // The order matters here: the view is asked first, and only after its consent come the update
    // request and the content notice.
    EXPECT_EQ(v.calls, (std::vector<call>{{"mutator_rq", div, html::MUTATION_ADDED},
                                          {"add_to_update", div, html::CHANGE_CHILDREN},
                                          {"on_content_change", div, html::MUTATION_ADDED}}));
    // Inside a batch mutation the view collects the change instead.
    v.calls.clear();
    v.accept_mutations = false;
    div->append(txt(u"y"), &v);
    // The one call left is mutator_rq itself; its false answer stops the other two.
    EXPECT_EQ(v.calls.size(), 1u);
}

TEST(element, appending_a_fragment_moves_its_children) {
    eh frag(new html::document_fragment());
    frag->append(txt(u"a"), nullptr);
    frag->append(el(tag::P), nullptr);
    eh div = el(tag::DIV, {el(tag::SPAN)});
    // The fragment is only a carrier: its children go over in order behind the existing span, and
    // it stays out of the tree.
    EXPECT_TRUE(div->append(frag, nullptr));
    EXPECT_TRUE(frag->children.is_empty());
    EXPECT_EQ(shape(div), "span # p");
    EXPECT_TRUE(links_consistent(div));
}

TEST(element, remove_nodes_clamps_the_range) {
    eh div = el(tag::DIV, {el(tag::P), txt(u"a"), el(tag::SPAN), txt(u"b")});
    nh second = div->children[1];
    // The end lies before the start, so nothing is removed. The next call, with a negative start,
    // has no effect either, which leaves all four children.
    div->remove_nodes(2, 1, nullptr);
    div->remove_nodes(-1, 3, nullptr);
    EXPECT_EQ(div->children.size(), 4);
    // The end is cut to the list's length: from index 1 the nodes at 1, 2 and 3 go and only the P
    // remains.
    div->remove_nodes(1, 99, nullptr);
    EXPECT_EQ(shape(div), "p");
    EXPECT_EQ(second->parent.ptr(), nullptr);
    // A detached node has index -1 and no parent.
    EXPECT_EQ(second->index, -1);
}

TEST(element, counts_child_elements) {
    EXPECT_EQ(el(tag::DIV, {txt(u"a"), txt(u"b")})->n_children(), 0);
    eh div = el(tag::DIV, {txt(u"a"), el(tag::P), txt(u"b"), el(tag::SPAN)});
    EXPECT_EQ(div->n_children(), 2);
    // Child positions count elements only, so child(1) is the SPAN at index 3 of the node list.
    EXPECT_EQ(div->child(1)->tag_id(), unsigned(tag::SPAN));
    EXPECT_EQ(div->child(2), nullptr);
    EXPECT_EQ(div->first_element()->next_sibling_element(), div->child(1));
    EXPECT_EQ(div->last_element()->prev_sibling_element(), div->child(0));
}

TEST(element, clone_keeps_tag_and_masked_state) {
    eh src = el(tag::DIV, {el(tag::P, {txt(u"x")})});
    src->atts.set(html::ATTR_ID, u"k");
    // Every bit is set so that the clone shows exactly which ones the mask lets through.
    src->state = ~uint64_t(0);
    src->flags = element::ANONYMOUS | element::INDEXES_VALID;

    eh bare = src->clone_element(false, false);
    EXPECT_EQ(bare->tag, src->tag);
    EXPECT_EQ(bare->state, element::CLONED_STATE);
    // ANONYMOUS is carried over, INDEXES_VALID is not, and KEEP_STATE is added by cloning.
    EXPECT_EQ(bare->flags, element::ANONYMOUS | element::KEEP_STATE);
    EXPECT_TRUE(bare->children.is_empty());
    EXPECT_EQ(bare->atts.size(), 0);

    eh deep = src->clone_element(true, true);
    EXPECT_EQ(deep->atts.get(html::ATTR_ID), u"k");
    EXPECT_TRUE(html::nodes_equal(deep, src));
    // Equal in content but not the same object: a deep clone must not share children with its
    // source.
    EXPECT_NE(deep->children[0].get(), src->children[0].get());
    EXPECT_TRUE(links_consistent(deep));
}

TEST(element, find_by_id_can_skip_child_documents) {
    eh frame_doc(new html::document());
    frame_doc->append(with_id(el(tag::P), u"x"), nullptr);
    eh root = el(tag::DIV, {el(tag::DIV, {frame_doc}), with_id(el(tag::SPAN), u"x")});
    // Both elements have the id x, and the P in the nested document comes first in tree order.
    // With true as the last argument that document is passed over and the SPAN is found.
    EXPECT_EQ(root->find_by_id(u"x", false, false)->tag_id(), unsigned(tag::P));
    EXPECT_EQ(root->find_by_id(u"x", false, true)->tag_id(), unsigned(tag::SPAN));
    EXPECT_EQ(root->find_by_id(u"X", true, false), nullptr);
    EXPECT_EQ(root->find_by_tag(tag::SPAN, false, true)->tag_id(), unsigned(tag::SPAN));
}

TEST(element, find_for_id_searches_outward) {
    eh label = el(tag::SPAN);
    label->atts.set(html::ATTR_FOR, u"in");
    eh input = el(tag::BUTTON);
    eh form = el(tag::DIV, {el(tag::P, {input}), label});
    // The label is not a sibling of input but of the P around it, so the search has to climb one
    // level to meet it.
    EXPECT_EQ(input->find_for_id(u"in"), label.get());
    EXPECT_EQ(input->find_for_id(u"none"), nullptr);
    eh named = el(tag::P);
    named->atts.set(html::ATTR_NAME, u"n");
    form->append(named, nullptr);
    // The element has only a name attribute. It is matched when the last argument is true and
    // ignored otherwise.
    EXPECT_EQ(input->find_neighbour_id(u"n", nullptr, false), nullptr);
    EXPECT_EQ(input->find_neighbour_id(u"n", nullptr, true), named.get());
}

TEST(element, split_and_unsplit) {
    eh doc(new html::document());
    eh p = el(tag::P, {txt(u"a"), el(tag::SPAN), txt(u"b")});
    p->atts.set(html::ATTR_ID, u"one");
    p->atts.set(html::ATTR_CLASS, u"c");
    doc->append(p, nullptr);

    // A split at 0 would leave the first half empty, and it is refused with a null result.
    EXPECT_FALSE(p->split(nullptr, 0, false));
    // Children from index 1 on move to a new sibling: p keeps "a", and the new P gets the SPAN and
    // "b".
    nh second = p->split(nullptr, 1, false);
    ASSERT_TRUE(second);
    auto* q = static_cast<element*>(second.get());
    EXPECT_EQ(shape(doc), "p p");
    EXPECT_EQ(shape(p), "#");
    EXPECT_EQ(shape(q), "span #");
    // The id stays with the first half, since a copy would put the same id in the document twice.
    // Other attributes, such as the class, are copied.
    EXPECT_FALSE(q->atts.exists(html::ATTR_ID));
    EXPECT_EQ(q->atts.get(html::ATTR_CLASS), u"c");
    EXPECT_TRUE(links_consistent(q));

    fake_view v;
    EXPECT_EQ(p->unsplit(nullptr), 1);
    EXPECT_EQ(shape(doc), "p");
    EXPECT_EQ(shape(p), "# span #");
    EXPECT_TRUE(links_consistent(p));
    EXPECT_TRUE(q->children.is_empty()); // the joined sibling holds none of them

    doc->append(el(tag::DIV), nullptr);
    // The next sibling is now a DIV, which a P cannot absorb. The call throws and must leave both
    // elements in place.
    EXPECT_THROW(p->unsplit(&v), tool::error);
    EXPECT_EQ(shape(doc), "p div");
}

TEST(element, anonymous_split_makes_a_paragraph) {
    eh host = el(tag::DIV, {el(tag::TEXT, {txt(u"a"), txt(u"b")})});
    auto* line = static_cast<element*>(host->children[0].get());
    line->flags |= element::ANONYMOUS;
    // An anonymous TEXT gives way to a real paragraph when split, except inside PLAINTEXT, where
    // the second case shows that the new half stays a TEXT.
    EXPECT_EQ(line->split(nullptr, 1, false)->node_name(), "p");
    eh plain = el(tag::PLAINTEXT, {el(tag::TEXT, {txt(u"a"), txt(u"b")})});
    line = static_cast<element*>(plain->children[0].get());
    line->flags |= element::ANONYMOUS;
    EXPECT_EQ(line->split(nullptr, 1, false)->node_name(), "text");
}

TEST(element, remove_with_a_view_notifies_and_strays) {
    fake_view v;
    eh doc(new html::document());
    eh div = el(tag::DIV);
    eh child = el(tag::P);
    div->append(child, nullptr);
    doc->append(div, nullptr);
    // Set by hand, as no layout is run here.
    child->flags |= element::LAYOUT_SET;
    EXPECT_TRUE(child->remove(true, &v));
    EXPECT_EQ(v.of("close_popup_tree").size(), 1u);
    EXPECT_EQ(v.of("on_element_removing").size(), 1u);
    EXPECT_EQ(v.of("on_content_change").front(), (call{"on_content_change", div, html::MUTATION_REMOVED}));
    EXPECT_EQ(v.of("add_to_update").front(), (call{"add_to_update", div, html::CHANGE_CHILDREN}));
    // The flag may be set while the removal runs, but it must be clear by the time remove returns.
    EXPECT_EQ(child->flags & element::STRAYING, 0u);
    // Puts the child back so that it can be removed a second time below.
    EXPECT_TRUE(div->append(child, nullptr));

    // A batch mutation of the view keeps the parent from being told.
    v.calls.clear();
    // The fake view returns this value from has_mutation_scope.
    v.scope_open = true;
    EXPECT_TRUE(child->remove(false, &v));
    EXPECT_TRUE(v.of("on_content_change").empty());
    // Removal with false as the first argument marks the child so that its state outlives the
    // detachment.
    EXPECT_TRUE(child->flags & element::KEEP_STATE);
}

TEST(element, clear_and_set_text) {
    fake_view v;
    eh div = el(tag::DIV, {el(tag::P), txt(u"a")});
    nh p = div->children[0];
    // Replaces both old children, the element as well as the text, with a single text node.
    div->set_node_text(u"new", nullptr);
    EXPECT_EQ(shape(div), "#");
    EXPECT_EQ(div->get_node_text(), u"new");
    EXPECT_EQ(p->parent.ptr(), nullptr);
    div->clear(&v);
    EXPECT_TRUE(div->children.is_empty());
    EXPECT_EQ(v.of("on_content_change").front(), (call{"on_content_change", div, html::MUTATION_REMOVED}));
}

TEST(element, nodes_by_uid_and_ancestry) {
    eh inner = el(tag::SPAN, {txt(u"x")});
    eh outer = el(tag::DIV, {el(tag::P, {inner})});
    nh t = inner->children[0];
    EXPECT_EQ(outer->get_node_by_uid(t->uid()), t.get());
    // The uid belongs to a text node, so the element lookup must answer null although the node
    // lookup finds it.
    EXPECT_EQ(outer->get_element_by_uid(t->uid()), nullptr);
    EXPECT_EQ(outer->get_element_by_uid(inner->uid()), inner.get());
    EXPECT_TRUE(outer->is_ancestor_of(t));
    EXPECT_FALSE(inner->is_ancestor_of(outer));
    EXPECT_TRUE(t->belongs_to(outer, false));
    EXPECT_EQ(outer->tag_selector_text(), "div");
    inner->atts.set(html::ATTR_ID, u"i");
    // The two spaces must not yield an empty class: the selector below reads .a.b.
    inner->atts.set(html::ATTR_CLASS, u"a  b");
    EXPECT_EQ(inner->tag_selector_text(), "span#i.a.b");
}

TEST(element, popups_answer_their_anchor_as_ui_parent) {
    fake_view v;
    eh doc(new html::document());
    eh button = el(tag::BUTTON);
    eh popup = el(tag::POPUP, {el(tag::P)});
    doc->append(button, nullptr);
    doc->append(popup, nullptr);
    element* item = popup->first_element();
    // Until STATE_POPUP is set, the popup's ui parent is its ordinary parent, even though it has
    // the POPUP tag.
    EXPECT_EQ(popup->ui_parent(v), doc.get());
    EXPECT_FALSE(item->belongs_to(v, button, false));
    popup->state |= element::STATE_POPUP;
    v.anchor = button;
    EXPECT_EQ(popup->ui_parent(v), button.get());
    // The path goes from item to popup, then over the anchor to button. The line after follows it
    // further, from button to doc.
    EXPECT_TRUE(item->belongs_to(v, button, false));
    EXPECT_TRUE(item->belongs_to(v, doc, false));
    // The last argument decides whether an element counts as belonging to itself.
    EXPECT_FALSE(button->belongs_to(v, button, false));
    EXPECT_TRUE(button->belongs_to(v, button, true));
    popup->remove(false, nullptr);
    // Once out of the tree the popup has no ui parent, although v.anchor still names the button.
    EXPECT_EQ(popup->ui_parent(v), nullptr);
}

TEST(element, commit_mutation_reports_a_batch) {
    fake_view v;
    eh div = el(tag::DIV, {el(tag::P)});
    // Inserted with a null view, so nothing is recorded until commit_mutation reports the change
    // afterwards.
    div->insert(0, el(tag::SPAN), nullptr);
    div->commit_mutation(&v, html::MUTATION_ADDED, true);
    // Unlike an append with a view, the commit does not ask mutator_rq first.
    EXPECT_EQ(v.calls, (std::vector<call>{{"add_to_update", div, html::CHANGE_CHILDREN},
                                          {"on_content_change", div, html::MUTATION_ADDED}}));
    EXPECT_TRUE(div->flags & element::INDEXES_VALID);
    EXPECT_EQ(div->child(1)->tag_id(), unsigned(tag::P));
}
