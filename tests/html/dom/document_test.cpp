// The document as a whole: head and body, id lookups, entities, archives.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/dom/trust.h"
#include "tool/zip.h"

using tool::handle;
using html::element;

namespace {

handle<html::document> parsed(const std::string& markup) {
    return html::load_html(nullptr, tool::bytes((const unsigned char*)markup.data(), markup.size()),
                           tool::string("file:///t/doc.htm"));
}

element* nth_with_id(html::document* d, const char16_t* id, int n) {
    element* found = nullptr;
    std::function<void(element*)> walk = [&](element* e) {
        for (auto& c : e->children) {
            if (found || !c->is_element()) continue;
            auto* ce = static_cast<element*>(c.get());
            if (ce->atts.get(html::ATTR_ID) == tool::wchars(id) && n-- == 0) found = ce;
            if (!ce->is_document()) walk(ce);
        }
    };
    walk(d);
    return found;
}

} // namespace

TEST(document, head_and_body_are_found_or_appended_once) {
    handle<html::document> d = parsed("<html><head><title>t</title></head><body><p>x</p></body></html>");
    element* body = d->get_body();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->tag_id(), unsigned(html::tag::BODY));
    EXPECT_EQ(body->parent.ptr(), d.get());
    EXPECT_EQ(d->get_head()->tag_id(), unsigned(html::tag::HEAD));

    handle<html::document> empty = new html::document(tool::string("file:///t/e.htm"));
    empty->append(new element(html::tag::DIV), nullptr);
    element* made = empty->get_body();
    EXPECT_EQ(empty->children.size(), 2);
    EXPECT_EQ(empty->children.last().get(), made); // appended last
    EXPECT_EQ(empty->get_body(), made);            // and answered again
    element* head = empty->get_head();
    EXPECT_EQ(empty->children.size(), 3);
    EXPECT_EQ(empty->get_head(), head);
}

TEST(document, a_body_of_more_than_64_children_is_large) {
    for (int n : {64, 65}) {
        std::string markup = "<html><body>";
        for (int i = 0; i < n; ++i) markup += "<p>x</p>";
        markup += "</body></html>";
        EXPECT_EQ(parsed(markup)->is_large(), n > 64) << n;
    }
}

TEST(document, duplicate_ids_answer_the_first_bearer_in_document_order) {
    handle<html::document> d = parsed("<div id=x>1</div><div id=x>2</div><p id=y>y</p>");
    element* first = nth_with_id(d, u"x", 0);
    element* second = nth_with_id(d, u"x", 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(d->get_element_by_id(u"x"), first);
    ASSERT_TRUE(d->get_element_by_id(u"y"));
    EXPECT_EQ(d->get_element_by_id(u"x"), first) << "a lookup of another id changes nothing";
    EXPECT_EQ(d->get_element_by_id(u"z"), nullptr);
    EXPECT_EQ(d->get_element_by_id(u"X"), nullptr); // ids compare exactly
    // The first leaves: the second answers; back after the second, it no
    // longer comes first; a new bearer put before both does.
    element* box = second->parent_element();
    handle<element> hold(first);
    first->remove(false, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"x"), second);
    box->append(first, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"x"), second);
    handle<element> made(new element(html::tag::SPAN));
    made->atts.set(html::ATTR_ID, u"x");
    box->insert(0, made.get(), nullptr);
    EXPECT_EQ(d->get_element_by_id(u"x"), made.get());
}

TEST(document, ids_follow_the_attribute_and_the_tree) {
    handle<html::document> d = parsed("<div id=a>1</div><div id=a>2</div><p id=b>b</p>");
    element* one = nth_with_id(d, u"a", 0);
    element* two = nth_with_id(d, u"a", 1);
    EXPECT_EQ(d->get_element_by_id(u"a"), one);
    // The id given up, even by a direct write: the other bearer answers.
    one->atts.remove(html::ATTR_ID);
    EXPECT_EQ(d->get_element_by_id(u"a"), two);
    // A detached element is not answered, nor one in a detached subtree.
    handle<element> hold(two);
    two->remove(false, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"a"), nullptr);
    handle<element> box(new element(html::tag::DIV));
    box->append(two, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"a"), nullptr);
    // The subtree joins the tree: its bearers are answered.
    nth_with_id(d, u"b", 0)->parent_element()->append(box.get(), nullptr);
    EXPECT_EQ(d->get_element_by_id(u"a"), two);
    // Taken by a direct write and told: answered from now on.
    element* p = nth_with_id(d, u"b", 0);
    p->atts.set(html::ATTR_ID, u"c");
    p->note_id();
    EXPECT_EQ(d->get_element_by_id(u"c"), p);
    EXPECT_EQ(d->get_element_by_id(u"b"), nullptr);
}

TEST(document, ids_inside_a_frame_document_are_not_found) {
    handle<html::document> d = parsed("<div id=outer>x</div>");
    handle<html::document> inner = parsed("<p id=inside>x</p>");
    d->get_body()->append(inner.get(), nullptr);
    EXPECT_EQ(d->get_element_by_id(u"inside"), nullptr);
    EXPECT_TRUE(inner->get_element_by_id(u"inside"));
    element* outer = d->get_element_by_id(u"outer");
    ASSERT_TRUE(outer);
    // Cached, then moved into the frame's document: no longer this one's.
    handle<element> hold(outer);
    outer->remove(false, nullptr);
    inner->get_body()->append(outer, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"outer"), nullptr);
    EXPECT_EQ(inner->get_element_by_id(u"outer"), outer);
}

TEST(document, the_first_entity_holds_and_frames_ask_their_parent) {
    handle<html::document> d = parsed("<p>x</p>");
    d->register_entity("me", u"first");
    d->register_entity("me", u"second");
    tool::ustring out;
    ASSERT_TRUE(d->resolve_entity("me", out));
    EXPECT_EQ(out, tool::ustring(u"first"));
    handle<html::document> inner = parsed("<p>y</p>");
    d->get_body()->append(inner.get(), nullptr);
    ASSERT_TRUE(inner->resolve_entity("me", out));
    EXPECT_EQ(out, tool::ustring(u"first"));
    EXPECT_TRUE(inner->resolve_entity("platform-cmd-mod", out));
    EXPECT_FALSE(inner->resolve_entity("Me", out));
}

TEST(document, archives_serve_under_their_prefix_and_frames_ask_their_parent) {
    handle<html::document> d = parsed("<p>x</p>");
    handle<tool::cabinet> cab = new tool::cabinet(8);
    handle<tool::cabinet::item> it = new tool::cabinet::item();
    const char text[] = "bytes";
    it->data.push((const unsigned char*)text, 5);
    cab->items(tool::string("a.txt")) = it;
    d->mount_archive("lib", cab); // mounted as "lib/"
    handle<html::document> inner = parsed("<p>y</p>");
    d->get_body()->append(inner.get(), nullptr);
    struct { const char* url; bool claimed; int size; } cases[] = {
        {"lib/a.txt", true, 5}, {"lib/none.txt", true, 0}, {"libx/a.txt", false, 0}, {"li", false, 0}};
    for (const auto& c : cases)
        for (html::document* asker : {d.get(), inner.get()}) {
            tool::array<unsigned char> out;
            EXPECT_EQ(asker->load_mounted_data(tool::chars(c.url), out, -1), c.claimed) << c.url;
            EXPECT_EQ(out.size(), c.size) << c.url;
        }
}

// An archive answers no reader with a feature its mounter lacked: one a
// network document mounted never stands in for a local page's files.
TEST(document, archives_serve_no_reader_above_their_mounter) {
    handle<html::document> d = parsed("<p>x</p>");
    handle<tool::cabinet> cab = new tool::cabinet(8);
    handle<tool::cabinet::item> it = new tool::cabinet::item();
    it->data.push((const unsigned char*)"mounted", 7);
    cab->items(tool::string("a.js")) = it;
    const int local = html::FEATURE_FILES | html::LOCAL_ORIGIN;
    d->mount_archive("file:///app/", cab, 0);        // by a network document
    d->mount_archive("file:///lib/", cab, local);    // by a local one
    struct { const char* url; int reader; bool claimed; } cases[] = {
        {"file:///app/a.js", local, false}, {"file:///app/a.js", 0, true},
        {"file:///lib/a.js", local, true},  {"file:///lib/a.js", -1, false}};
    for (const auto& c : cases) {
        tool::array<unsigned char> out;
        EXPECT_EQ(d->load_mounted_data(tool::chars(c.url), out, c.reader), c.claimed) << c.url << " " << c.reader;
    }
}


namespace {

// What a fresh document answers: a plain walk in document order, not
// entering nested documents.
void walk_elements(element* e, const std::function<void(element*)>& f) {
    for (auto& c : e->children) {
        if (!c->is_element()) continue;
        auto* ce = static_cast<element*>(c.get());
        f(ce);
        if (!ce->is_document()) walk_elements(ce, f);
    }
}

tool::ustring text(const std::string& s) { return tool::ustring(tool::chars(s.data(), s.size())); }

bool has_class(element* e, const std::u16string& word) {
    for (tool::wchars w : e->atts.class_words)
        if (std::u16string(w.start, w.length) == word) return true;
    return false;
}

} // namespace

// Ids and classes given, renamed and taken back, elements made, moved and
// removed from both ends and the middle, subtrees with them, many times over
// with a fixed seed: every id lookup and id or class query answers what a
// walk of the tree answers.
TEST(document, id_and_class_queries_answer_as_a_walk_after_many_changes) {
    handle<html::document> d = parsed("<div id=list></div><div id=side></div>");
    element* list = d->get_element_by_id(u"list");
    element* side = d->get_element_by_id(u"side");
    ASSERT_TRUE(list && side);
    uint32_t seed = 198;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto id_of = [](uint32_t k) { return text("i" + std::to_string(k)); };
    auto classes = [&] { return text("item c" + std::to_string(rnd(5))); };
    auto any_element = [&]() -> element* {
        tool::array<element*> all;
        walk_elements(d, [&](element* e) { all.push(e); });
        return all.is_empty() ? nullptr : all[int(rnd(uint32_t(all.size())))];
    };
    auto movable = [&](element* e) {
        return e && e != list && e != side && !e->is_ancestor_of(list) && !e->is_ancestor_of(side);
    };
    tool::array<handle<element>> detached;
    int parts_listed = 0; // answers given as a part of a list
    auto make = [&] {
        handle<element> e(new element(rnd(3) ? html::tag::DIV : html::tag::SPAN));
        if (rnd(4)) e->atts.set(html::ATTR_ID, id_of(rnd(24)).chars());
        e->atts.set(html::ATTR_CLASS, classes().chars());
        return e;
    };
    for (int step = 0; step < 4000; ++step) {
        element* target = rnd(5) ? list : side;
        switch (rnd(11)) {
        case 0:
        case 1: target->append(make().get(), nullptr); break;
        case 2: target->insert(int(rnd(uint32_t(target->children.size() + 1))), make().get(), nullptr); break;
        case 3:
            if (element* e = target->first_element()) e->remove(rnd(2), nullptr);
            break;
        case 4:
            if (element* e = target->last_element()) e->remove(rnd(2), nullptr);
            break;
        case 5: // a subtree: an element gets a child, or goes off for later
            if (element* e = any_element(); movable(e)) {
                if (rnd(2)) {
                    e->append(make().get(), nullptr);
                } else {
                    detached.push(handle<element>(e));
                    e->remove(false, nullptr);
                }
            }
            break;
        case 6: // a subtree comes back, or one made detached joins
            if (!detached.is_empty() && rnd(2)) {
                handle<element> e = detached.remove(int(rnd(uint32_t(detached.size()))));
                if (!e->parent_element() || e->node_index() < 0) target->insert(int(rnd(3)), e.get(), nullptr);
            } else {
                handle<element> box = make();
                box->append(make().get(), nullptr);
                box->append(make().get(), nullptr);
                target->insert(0, box.get(), nullptr);
            }
            break;
        case 7: // an id renamed or taken back
            if (element* e = any_element(); movable(e)) {
                if (rnd(3)) e->set_attr(html::ATTR_ID, id_of(rnd(24)).chars(), nullptr);
                else e->remove_attr(html::ATTR_ID, nullptr);
            }
            break;
        case 8: // classes changed
            if (element* e = any_element(); movable(e))
                e->set_attr(html::ATTR_CLASS, classes().chars(), nullptr);
            break;
        case 9: // a move within the tree
            if (element* e = any_element(); movable(e) && !e->is_ancestor_of(target))
                target->insert(int(rnd(uint32_t(target->children.size() + 1))), e, nullptr);
            break;
        default:
            if (rnd(8) == 0) list->clear(nullptr);
            break;
        }
        if (step % 10) continue;
        for (uint32_t k = 0; k < 24; ++k) {
            const tool::ustring id = id_of(k);
            tool::array<element*> bearers;
            walk_elements(d, [&](element* e) {
                if (e->atts.get(html::ATTR_ID) == id.chars()) bearers.push(e);
            });
            element* first = bearers.is_empty() ? nullptr : bearers[0];
            ASSERT_EQ(d->get_element_by_id(id.chars()), first) << "step " << step << " id " << k;
            const tool::ustring sel = text("#") + id;
            ASSERT_EQ(html::find_first(nullptr, d, sel.chars(), false, false), first) << "step " << step;
            tool::array<handle<element>> found;
            html::find_all(nullptr, found, d, sel.chars(), false);
            ASSERT_EQ(found.size(), bearers.size()) << "step " << step << " id " << k;
            for (int i = 0; i < found.size(); ++i) ASSERT_EQ(found[i].get(), bearers[i]);
            // Scoped to the side list.
            element* in_side = nullptr;
            for (element* e : bearers)
                if (e->belongs_to(side, false)) {
                    in_side = e;
                    break;
                }
            ASSERT_EQ(html::find_first(nullptr, side, sel.chars(), false, false), in_side) << "step " << step;
        }
        // Queries by class and by tag, from the document and from the side
        // list, plain and with more to match than names: each checked
        // against a walk under its root.
        for (int c = 0; c < 5; ++c) {
            // One change alone (a class, an element added, one removed) after
            // the lists were taken: the queries after it must not be answered
            // from those lists.
            if (element* e = any_element(); movable(e)) {
                handle<element> made = make();
                for (int twice = 0; twice < 2; ++twice) {
                    tool::array<handle<element>> taken;
                    html::find_all(nullptr, taken, d, u".item", false);
                }
                if (c % 3 == 0) e->set_attr(html::ATTR_CLASS, classes().chars(), nullptr);
                else if (c % 3 == 1) e->append(made.get(), nullptr);
                else e->remove(false, nullptr);
            }
            const std::u16string word = u"c" + std::u16string(1, char16_t(u'0' + c));
            const struct {
                std::u16string selector;
                element* root;
                std::function<bool(element*)> wanted;
            } queries[] = {
                {u"div.item." + word, d, [&](element* e) {
                     return e->tag_id() == html::tag::DIV && has_class(e, u"item") && has_class(e, word);
                 }},
                {u"." + word, side, [&](element* e) { return has_class(e, word); }},
                {u"span", d, [&](element* e) { return e->tag_id() == html::tag::SPAN; }},
                {u"div", side, [&](element* e) { return e->tag_id() == html::tag::DIV; }},
                {u"span." + word + u".item", side,
                 [&](element* e) {
                     return e->tag_id() == html::tag::SPAN && has_class(e, word) && has_class(e, u"item");
                 }},
                {u"div > ." + word, d,
                 [&](element* e) {
                     element* p = e->parent_element();
                     return has_class(e, word) && p && p->tag_id() == html::tag::DIV;
                 }},
            };
            for (const auto& q : queries) {
                tool::array<element*> expected;
                walk_elements(q.root, [&](element* e) {
                    if (q.wanted(e)) expected.push(e);
                });
                const tool::wchars sel(q.selector.data(), q.selector.size());
                tool::array<handle<element>> found;
                html::find_all(nullptr, found, q.root, sel, false);
                const std::string what = "step " + std::to_string(step) + " " + tool::string(sel).c_str();
                ASSERT_EQ(found.size(), expected.size()) << what;
                for (int i = 0; i < found.size(); ++i) ASSERT_EQ(found[i].get(), expected[i]) << what;
                // Asked again as plain pointers: answered from the lists,
                // which the first query of this generation took.
                tool::array<element*> plain;
                html::find_all(nullptr, plain, q.root, sel, false);
                ASSERT_EQ(plain.size(), expected.size()) << what;
                for (int i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i], expected[i]) << what;
                // And once more with the part of a list taken as it stands
                // where the lists give one (a plain tag).
                tool::array<element*> rest;
                tool::slice<html::query_index::entry> listed;
                html::find_all(nullptr, rest, listed, q.root, sel);
                ASSERT_TRUE(listed.is_empty() || rest.is_empty()) << what;
                parts_listed += !listed.is_empty();
                ASSERT_EQ(listed.length + size_t(rest.size()), size_t(expected.size())) << what;
                for (int i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(listed.is_empty() ? rest[i] : listed[size_t(i)].el, expected[i]) << what;
                ASSERT_EQ(html::find_first(nullptr, q.root, sel, false, false),
                          expected.is_empty() ? nullptr : expected[0])
                    << what;
            }
        }
    }
    EXPECT_GT(parts_listed, 0);
}

namespace {

// The ids of every match, asked twice: the first query after a change walks
// the tree, the second is answered from the document's lists.
std::string ids_found_twice(element* root, const char16_t* selector) {
    std::string out[2];
    for (std::string& ids : out) {
        tool::array<handle<element>> found;
        html::find_all(nullptr, found, root, selector, false);
        for (const handle<element>& e : found)
            ids += (ids.empty() ? "" : " ") + std::string(tool::string(e->atts.get(html::ATTR_ID).chars()).c_str());
    }
    EXPECT_EQ(out[0], out[1]) << tool::string(tool::wchars(selector)).c_str();
    return out[1];
}

} // namespace

// A class written twice lists its element once, class names keep their
// case, a query keeps to its root, a removed subtree and a nested document
// are out of the document's lists, and a class set on the attributes
// directly counts at once.
TEST(document, class_and_tag_queries_keep_to_the_tree_and_the_root) {
    handle<html::document> d = parsed("<div id=a class='x y x'><p id=p1 class=x></p></div>"
                                      "<div id=b class=X><p id=p2 class=x></p><span id=s></span></div>");
    element* b = d->get_element_by_id(u"b");
    handle<html::document> sub = parsed("<p id=inner class=x></p>");
    d->get_element_by_id(u"s")->append(sub.get(), nullptr);
    static const struct {
        const char16_t* root;
        const char16_t* selector;
        const char* ids;
    } cases[] = {
        {nullptr, u".x", "a p1 p2"},
        {nullptr, u".x.y", "a"},
        {nullptr, u".X", "b"},
        {nullptr, u"p", "p1 p2"},
        {nullptr, u"P.x", "p1 p2"},
        {nullptr, u".z", ""},
        {u"b", u".x", "p2"},
        {u"b", u"p", "p2"},
        {u"a", u".y", ""},
        {u"a", u"#b .x", ""},
        {nullptr, u"div .x", "p1 p2"},
    };
    for (const auto& c : cases) {
        element* root = c.root ? d->get_element_by_id(c.root) : d.get();
        EXPECT_EQ(ids_found_twice(root, c.selector), c.ids) << tool::string(tool::wchars(c.selector)).c_str();
    }

    handle<element> held(b);
    b->remove(false, nullptr);
    EXPECT_EQ(ids_found_twice(d, u".x"), "a p1");
    EXPECT_EQ(ids_found_twice(b, u".x"), "p2") << "a query of the removed subtree itself";

    d->get_element_by_id(u"p1")->atts.set(html::ATTR_CLASS, u"y");
    EXPECT_EQ(ids_found_twice(d, u".y"), "a p1");
    d->get_element_by_id(u"a")->atts.remove(html::ATTR_CLASS);
    EXPECT_EQ(ids_found_twice(d, u".y"), "p1");
    EXPECT_EQ(html::find_first(nullptr, d, u".y", false, false), d->get_element_by_id(u"p1"));
}

// Children's places: after appends, inserts, moves and removals at both
// ends and in the middle, every child's node index and element index (and
// the walks by first and next element) agree with a plain list.

namespace {

void expect_child_places(const element* list, const std::vector<html::node*>& model, int step) {
    ASSERT_EQ(list->children.size(), int(model.size())) << "step " << step;
    int k = 0;
    for (int i = 0; i < int(model.size()); ++i) {
        html::node* n = model[i];
        ASSERT_EQ(list->children[i].get(), n) << "step " << step;
        ASSERT_EQ(n->node_index(), i) << "step " << step << " child " << i;
        if (n->is_element()) {
            ASSERT_EQ(static_cast<element*>(n)->element_index_in_parent(), k) << "step " << step << " child " << i;
            ++k;
        }
    }
    ASSERT_EQ(list->n_children(), k) << "step " << step;
    int walked = 0;
    for (element* e = list->first_element(); e; e = e->next_sibling_element()) ++walked;
    ASSERT_EQ(walked, k) << "step " << step;
    walked = 0;
    for (element* e = list->last_element(); e; e = e->prev_sibling_element()) ++walked;
    ASSERT_EQ(walked, k) << "step " << step;
}

} // namespace

TEST(child_indexes, places_agree_with_a_plain_list_after_a_seeded_mix_of_changes) {
    handle<element> list(new element(html::tag::DIV));
    std::vector<handle<html::node>> held; // keeps removed nodes alive for the run
    std::vector<html::node*> model;
    uint32_t seed = 198;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto make = [&]() -> html::node* {
        handle<html::node> n;
        if (rnd(4)) n = new element(html::tag::DIV);
        else n = new html::text(tool::wchars(u"t"));
        held.push_back(n);
        return n.get();
    };
    auto drop_at = [&](int i) {
        html::node* n = model[i];
        model.erase(model.begin() + i);
        n->remove(rnd(2), nullptr);
    };
    for (int step = 0; step < 6000; ++step) {
        const int size = int(model.size());
        // Runs of removals from one end, as a list being emptied does.
        switch (rnd(12)) {
        case 0:
        case 1:
        case 2: {
            html::node* n = make();
            list->append(n, nullptr);
            model.push_back(n);
            break;
        }
        case 3: {
            const int at = int(rnd(uint32_t(size + 1)));
            html::node* n = make();
            list->insert(at, n, nullptr);
            model.insert(model.begin() + at, n);
            break;
        }
        case 4:
        case 5:
            for (int r = int(rnd(4)); r >= 0 && !model.empty(); --r) drop_at(0);
            break;
        case 6:
            for (int r = int(rnd(4)); r >= 0 && !model.empty(); --r) drop_at(int(model.size()) - 1);
            break;
        case 7:
            if (size) drop_at(int(rnd(uint32_t(size))));
            break;
        case 8: // the first element child through its element, as scripts remove it
            if (element* e = list->first_element()) {
                for (int i = 0; i < size; ++i)
                    if (model[i] == e) {
                        drop_at(i);
                        break;
                    }
            }
            break;
        case 9: // a child moved within the list
            if (size > 1) {
                const int from = int(rnd(uint32_t(size)));
                html::node* n = model[from];
                model.erase(model.begin() + from);
                const int to = int(rnd(uint32_t(size)));
                list->insert(to, n, nullptr);
                model.insert(model.begin() + to, n);
            }
            break;
        case 10: // a look at one child's place only, between removals
            if (size) {
                const int i = int(rnd(uint32_t(size)));
                ASSERT_EQ(model[i]->node_index(), i) << "step " << step;
            }
            break;
        default:
            if (rnd(30) == 0) {
                list->clear(nullptr);
                model.clear();
            }
            break;
        }
        if (step % 7 == 0) expect_child_places(list, model, step);
    }
}
