/*
 * Checks how an element's style is determined, shared and dropped: the order of the cascade's
 * sources, when another element's style may stand in for a cascade, and what a removal, an append
 * or a reset invalidates. Tests load markup and sheets through the fixture, resolve styles with
 * get_style and often compare pointers, because equal results are interned as one record in the
 * document's style bag. get_similar_style asks only for a style to share, and get_style_no_cache
 * goes without that sharing. The view just records requests to drop styles, so tests clear those
 * styles themselves before asking again.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include "gool/fake_application.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/css/properties.h"
#include "html/css/stock_styles.h"
#include "html/css/char_mark.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/layout/text/text_flow.h"
#include "html/dom/generated_content.h"
#include "html/dom/side_data.h"
#include "html/paint/animation.h"
#include "tool/pool.h"
#include "element_style_fixture.h"

using namespace html_test;
using html::size_v;
using html::style;

namespace {

// A declaration list that records the passes applied to it.
class recording_list : public html::style_prop_list {
public:
    // Notes the pass and leaves the work to the base class, so the resulting style is the same as
    // with a plain list.
    bool apply_to(const html::element_context& ctx, style& target, unsigned parts, bool important) override {
        passes.push_back(important);
        return style_prop_list::apply_to(ctx, target, parts, important);
    }
    // One entry for each pass in the order of the calls; true stands for the pass over important
    // declarations.
    std::vector<bool> passes;
};

class style_changing_animation : public html::animation {
public:
    bool animates_style() const override { return true; }
    // No rule in the test sets this opacity, so finding 7 in a style shows that the animation
    // wrote to that very record.
    void update_style(html::view& v, html::element* el, style& st) override { st.opacity = 7; }
};

TEST_F(element_style, similar_siblings_share_one_style_until_something_sets_them_apart) {
    load("<ul id=u><li id=a class=k>1</li><li id=b class=k>2</li></ul>", "li { color: #102030 } #a { width: 5px }");
    // Same tag, kind, state and attributes but the id: not shared, yet the
    // pool gives equal results one object.
    html::element* ul = by_id(u"u");
    // These two carry the class and no id, so their attributes are equal, unlike those of the
    // parsed items.
    tool::handle<html::element> c(new html::element(tag::LI)), d(new html::element(tag::LI));
    c->atts.set(html::ATTR_CLASS, u"k");
    d->atts.set(html::ATTR_CLASS, u"k");
    ul->append(c.get(), nullptr);
    ul->append(d.get(), nullptr);
    style* sc = c->get_style(v, doc.get());
    EXPECT_EQ(d->get_style(v, doc.get()), sc) << "the very same object";
    EXPECT_EQ(style_of(u"b"), sc) << "equal cascade results are interned";
    EXPECT_NE(style_of(u"a"), sc);

    // Each variant starts as the same class k item that could share a style and then gets one
    // difference, which alone must be enough for get_similar_style to answer null.
    struct variant {
        const char* what;
        void (*make)(html::element&);
    } const variants[] = {
        {"inline style", [](html::element& e) { e.atts.set(html::ATTR_STYLE, u"color: red"); }},
        {"behavior", [](html::element& e) { e.behavior = new html::ctl(); }},
        {"animation", [](html::element& e) { e.animations = new html::animation(); }},
        {"another attribute", [](html::element& e) { e.atts.set(html::ATTR_NAME, u"x"); }},
        {"another state", [](html::element& e) { e.state |= html::element::STATE_CURRENT; }},
    };
    for (const variant& vt : variants) {
        tool::handle<html::element> e(new html::element(tag::LI));
        e->atts.set(html::ATTR_CLASS, u"k");
        vt.make(*e);
        ul->append(e.get(), nullptr);
        EXPECT_EQ(e->get_similar_style(v), nullptr) << vt.what;
        // Taken out again so that the next variant meets the same earlier siblings and is not
        // compared with this odd one.
        e->remove(true, nullptr);
    }
    // Sharing is skipped on request.
    tool::handle<html::element> f(new html::element(tag::LI));
    f->atts.set(html::ATTR_CLASS, u"k");
    ul->append(f.get(), nullptr);
    // A style to share does exist here. The equal pointer below therefore comes from the pool
    // after a cascade of its own, not from a lack of candidates.
    EXPECT_NE(f->get_similar_style(v), nullptr);
    f->get_style_no_cache(v, doc.get());
    EXPECT_EQ(f->style.get(), sc) << "resolved, then interned to the same record";
}

// A change of the child list restyles the children matched by place. After
// appends only, of the earlier children only those whose match looked at
// what follows them may change, and only those lose their style: a long
// list that grows at its end is not restyled whole. Every change ends with
// the styles a fresh document with the same items gets.
TEST_F(element_style, appending_restyles_only_earlier_children_that_looked_after_them) {
    // Digits in dropped are item indexes. An append can only raise an item's place from the end.
    // For nth-last-child(2) items 0 and 1, at places 4 and 3, can never match again, while items 2
    // and 3, at places 2 and 1, still may change their answer: hence "23". With 2n or n+5 the
    // answer of all four may change, and nth-child counts from the front, so nothing is dropped.
    static const struct {
        const char* rule;
        const char* dropped; // of the four first items, once two are appended
    } cases[] = {
        {"li:last-child { color: #010101 }", "3"},
        {"li:nth-last-child(2) { color: #010101 }", "23"},
        {"li:nth-last-child(2n) { color: #010101 }", "0123"},
        {"li:last-of-type { color: #010101 }", "3"},
        {"li:only-of-type { color: #010101 }", "3"},
        {"li:nth-child(2n) { color: #010101 } li + li { color: #020202 }", ""},
        {"li:first-child { color: #010101 } li:nth-last-child(n+5) { color: #020202 }", "0123"},
    };
    // Resolves the style of each item as a side effect. The low byte of the colour is enough to
    // tell the rules apart: #0a0a0a gives "10 " and #010101 gives "1 ".
    auto colours = [&] {
        std::string out;
        html::element* ul = by_id(u"u");
        for (int i = 0; i < ul->n_children(); ++i) out += std::to_string(ul->child(i)->get_style(v, doc.get())->color.to_argb() & 0xFF) + " ";
        return out;
    };
    // The children whose styles the view was asked to drop since the last
    // time (a removal asks at once), dropped.
    auto drop_positioned = [&] {
        // The view only records what it is asked to drop, so the styles are cleared here by hand.
        // An item that was wrongly left out keeps its old style and shows up in the later
        // comparison of colours.
        by_id(u"u")->drop_positioned_styles(&v);
        std::string dropped;
        for (const auto& c : v.calls)
            if (c.op == "drop_styles" && c.el->parent.ptr() == by_id(u"u")) {
                // One character for an index works because the lists here stay below ten items.
                dropped += char('0' + c.el->node_index());
                c.el->clear_style();
            }
        v.calls.clear();
        return dropped;
    };
    auto items = [](int n) {
        std::string s = "<ul id=u>";
        for (int i = 0; i < n; ++i) s += "<li>" + std::to_string(i) + "</li>";
        return s + "</ul>";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string rule = std::string("li { color: #0a0a0a } ") + c.rule;
        // The expected colours come from documents parsed with six and with three items from the
        // start, which never went through an append or a removal.
        load(items(6), rule);
        const std::string six = colours();
        load(items(3), rule);
        const std::string three = colours();

        load(items(4), rule);
        v.calls.clear();
        html::element* ul = by_id(u"u");
        // Resolving, dropping and resolving again settles whatever the load left pending, so the
        // drops collected after the append are due to the append.
        colours();
        drop_positioned();
        colours();
        tool::array<tool::handle<html::node>> more;
        for (int i = 4; i < 6; ++i) more.push(tool::handle<html::node>(new html::element(tag::LI)));
        // Both items go in with one call, so the children are told of one append and not of two.
        ASSERT_TRUE(ul->append_nodes(more.items(), &v));
        std::string dropped = drop_positioned();
        // The new items 4 and 5 may be reported as well; the table speaks of the first four, so
        // higher digits are removed.
        dropped.erase(std::remove_if(dropped.begin(), dropped.end(), [](char d) { return d > '3'; }), dropped.end());
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(colours(), six);

        // Any other change restyles every child matched by place.
        const tool::handle<html::element> gone[] = {ul->child(5), ul->child(4), ul->child(3)};
        // All three handles were taken before the first removal, so their indexes are those of the
        // six-item list and items 0 to 2 remain.
        for (const auto& g : gone) g->remove(true, &v);
        drop_positioned();
        EXPECT_EQ(colours(), three);
    }
}

TEST_F(element_style, list_items_share_the_style_of_an_earlier_alike_sibling) {
    // The kinds cycle, so the item before is seldom alike but an earlier one
    // is. A sibling that a rule matched by its place is never taken, nor is
    // any for an element whose id a selector names. Ids no selector names
    // keep nothing apart (rows made with ids).
    const char* items = "<ul id=u><li class=a>0</li><li class=b>1</li><li class=c>2</li><li class=a>3</li><li class=b>4</li>"
                        "<li class=a>5</li><li class=c>6</li><li class=d>7</li><li class=d>8</li><li class=a id=i>9</li>"
                        "<li class=a id=j>10</li><li class=a id=t>11</li><li class=a id=k>12</li></ul>";
    // Indexes in the table count from 0, while :nth-child counts from 1: the ninth child is item
    // 8. Item 2 follows a .b and item 6 an .a, so the two .c items end with different colours.
    const char* rules = ".a { color: #0a0a0a } .b { color: #0b0b0b } .c { color: #0c0c0c } .d { color: #0d0d0d }"
                        ".b + .c { color: #0f0f0f } .d:nth-child(9) { color: #0e0e0e }";
    // The check compares style pointers. The from column therefore names an item that holds the
    // expected record, which several alike items may hold, and not necessarily the place where the
    // search stopped.
    static const struct {
        const char* more_rules;
        int item;
        int from; // the item whose style it shares; -1 none
    } cases[] = {
        {"", 3, 0}, {"", 5, 3},
        {"", 4, -1}, // item 1 was tested as the .b before a .c
        {"", 6, -1}, // item 2 follows a .b
        {"", 8, -1}, // item 7 was tested for its place
        {"#t { color: #010101 }", 9, -1}, // the items before it have no id
        {"#t { color: #010101 }", 10, 9},
        {"#t { color: #010101 }", 11, -1}, // its id is named
        {"#t { color: #010101 }", 12, 10}, // item 11, named, is passed over
        {"#t > b { color: #010101 }", 11, -1}, // named further left, for its children
        {"li:not(#t) { color: #010101 }", 11, -1},
        {"li:not(#t) { color: #010101 }", 12, 10},
        {"[id=\"k\"] { color: #010101 }", 10, -1}, // a test of the attribute tests every id
    };
    auto ul_child_color = [&](int i) { return by_id(u"u")->child(i)->get_style(v, doc.get())->color; };
    for (const auto& c : cases) {
        load(items, (std::string(rules) + c.more_rules).c_str());
        html::element* ul = by_id(u"u");
        // A style can be taken only from a sibling that has one, so all items are resolved in
        // order before any is asked about.
        for (int i = 0; i < ul->n_children(); ++i) ul->child(i)->get_style(v, doc.get());
        html::element* e = ul->child(c.item);
        EXPECT_EQ(e->get_similar_style(v), c.from < 0 ? nullptr : ul->child(c.from)->style.get())
            << c.item << " under " << c.more_rules;
    }
    // The colours confirm that refusing to share was right: item 6 is #0c0c0c against #0f0f0f for
    // item 2, and item 8 is #0e0e0e against #0d0d0d for item 7.
    load(items, rules);
    EXPECT_NE(ul_child_color(6), ul_child_color(2)) << "no .b before it";
    EXPECT_NE(ul_child_color(8), ul_child_color(7)) << "the ninth child";
    load(items, (std::string(rules) + "#t { color: #010101 }").c_str());
    EXPECT_NE(ul_child_color(11), ul_child_color(10)) << "the named id keeps its colour";
    EXPECT_EQ(ul_child_color(12), ul_child_color(10));
}

// Items that differ only by their place take the style of an earlier item
// that answers the same tests of place: a long list runs a cascade per kind
// of item, not per item, and every item ends with the style its own cascade
// gives it.
TEST_F(element_style, items_alike_but_for_their_place_share_by_the_answers_to_its_tests) {
    static const struct {
        const char* rules;
        bool shared; // a few cascades for the whole list
    } cases[] = {
        {"li:nth-child(3n) { color: #010101 } li:last-child { color: #020202 }", true},
        {"li:nth-last-child(4n+1) { color: #010101 } li:first-child { color: #020202 }", true},
        {"li:only-of-type { color: #010101 } li:last-of-type { color: #020202 } li:first-of-type { color: #030303 }",
         true},
        {"li:has-child-of-type(b) { color: #010101 } li:nth-child(2n) { color: #020202 }", true},
        {"li:nth-child(odd):not(:last-child) { color: #010101 }", true},
        // Tests of content set items apart as tests of place do.
        {"li:empty { color: #010101 } li:nth-child(3n) { color: #020202 }", true},
        {"li:not(:empty):nth-child(2n) { color: #010101 } li:empty + li { background-color: #020202 }", false},
        {"li:first-of-type:not(:empty) { color: #010101 } li:empty:nth-last-of-type(2n) { color: #020202 }", true},
        {"li:only-child, li:empty:last-child { color: #010101 } li:nth-last-child(-n+3):empty { color: #020202 }",
         true},
        // Through a sibling the answers are not enough: each item is cascaded.
        {"li:nth-child(4n) + li { color: #010101 } li:nth-child(5n) ~ li { background-color: #020202 }", false},
        // Through a sibling whose place from the end an append changes.
        {"li:nth-last-child(2n+1) + li { color: #010101 } li:nth-last-child(9) ~ li { background-color: #020202 }",
         false},
    };
    constexpr int N = 40;
    // The content varies on two cycles so that :empty and :has-child-of-type cut across the tests
    // of place. Items 3, 10, 17 and so on hold a b element, items 1, 6, 11 and so on are empty,
    // and item 31, which fits both cycles, gets the b because that test comes first.
    std::string items = "<ul id=u>";
    for (int i = 0; i < N; ++i)
        items += i % 7 == 3 ? "<li><b>b</b></li>" : i % 5 == 1 ? "<li></li>" : "<li>" + std::to_string(i) + "</li>";
    // The paragraph at the end makes the last li the last of its type but not the last child, so
    // the two kinds of test give different answers.
    items += "<p>p</p></ul>";
    // Builds one "text/background" pair for each child. The background is included because some
    // rule sets colour it separately, and a mistake there would not show in the text colour.
    auto look = [&](bool shared) {
        std::string out;
        html::element* ul = by_id(u"u");
        for (int i = 0; i < ul->n_children(); ++i) {
            html::element* c = ul->child(i);
            const style* st = shared ? c->get_style(v, doc.get()) : c->get_style_no_cache(v, doc.get());
            out += std::to_string(st->color.to_argb() & 0xFF) + "/" +
                   std::to_string(st->background_color.to_argb() & 0xFF) + " ";
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        load(items, std::string("li { color: #0a0a0a }") + c.rules);
        const std::string own = look(false);
        // Loaded anew so that the styles resolved for the reference do not serve the second look.
        load(items, std::string("li { color: #0a0a0a }") + c.rules);
        // The counter is not reset by a load, so only the difference counts. It is read after the
        // load and before the look that is being measured.
        const uint64_t before = html::element::cascades_run();
        EXPECT_EQ(look(true), own);
        const uint64_t cascades = html::element::cascades_run() - before;
        // The list has 40 items and a paragraph. Sharing has to stay below 16 cascades for all of
        // them, and without sharing at least one for each item is expected.
        if (c.shared) EXPECT_LT(cascades, 16u);
        else EXPECT_GE(cascades, uint64_t(N));

        // Items appended, then one moved: the items whose answers may have
        // changed are asked again, not taken as they were.
        html::element* ul = by_id(u"u");
        // Clears just the styles the view was asked to drop, so a stale style that nobody reported
        // stays in place and makes the two looks differ.
        auto changed = [&] {
            ul->drop_positioned_styles(&v);
            for (const auto& call : v.calls)
                if (call.op == "drop_styles") call.el->clear_style();
            v.calls.clear();
            // This look comes first and is kept as text, before look(false) resolves the same
            // elements without sharing.
            const std::string shared = look(true);
            EXPECT_EQ(shared, look(false));
        };
        tool::array<tool::handle<html::node>> more;
        for (int i = 0; i < 5; ++i) more.push(tool::handle<html::node>(new html::element(tag::LI)));
        ASSERT_TRUE(ul->append_nodes(more.items(), &v));
        changed();
        // Moves an item forward within the list: those that stood at 2 to 19 go one place further,
        // and those after 20 keep their place. This reaches the middle of the list, which an
        // append leaves alone.
        ul->insert(2, ul->child(20), &v);
        changed();
    }
}

TEST_F(element_style, table_cells_share_the_style_of_the_cell_above) {
    load("<table id=t><tbody id=g><tr><td class=p>1</td><td class=q>2</td></tr>"
         "<tr><td class=p>3</td><td class=q>4</td></tr>"
         "<tr class=odd><td class=p>5</td></tr></tbody></table>",
         "table { display: table } tbody { display: table-row-group } tr { display: table-row }"
         "td { display: table-cell } .p { color: #102030 } .q { color: #405060 }");
    html::element* g = by_id(u"g");
    auto cell = [&](int r, int c) { return g->child(r)->child(c); };
    // The cells are resolved row by row, so a cell above has its style before the one below is
    // asked about. The last row has a single cell, hence the count taken for each row.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < g->child(r)->n_children(); ++c) cell(r, c)->get_style(v, doc.get());
    // Layout runs before the questions, and the tbody is then confirmed as a table body. Without
    // that a null answer could have another cause than the one the row of the table names.
    by_id(u"t")->check_layout(v);
    ASSERT_TRUE(g->is_table_body());
    static const struct {
        int row, col;
        int above; // 1: shares the style of the cell above; 0: none
    } cases[] = {
        {0, 1, 0}, // the first row has none above it, though the cell before is alike
        {1, 0, 1}, // the first cell of a row has one above, none before
        {1, 1, 1}, // the cell above, not the unlike one before
        {2, 0, 0}, // its row differs from the row above
    };
    for (const auto& c : cases) {
        html::style* st = cell(c.row, c.col)->get_similar_style(v);
        EXPECT_EQ(st, c.above ? cell(c.row - 1, c.col)->style.get() : nullptr) << c.row << "," << c.col;
    }
}

TEST_F(element_style, equal_style_attributes_share_one_declaration_map_and_one_computed_style) {
    // The third element differs, so the fourth has an unlike neighbour: its equal style has to
    // come from the pool and not from the element just before it.
    load("<div id=p><b style='color: #112233'>1</b><b style='color: #112233'>2</b><b style='color: #445566'>3</b>"
         "<b style='color: #112233'>4</b></div>");
    html::element* p = by_id(u"p");
    auto kid = [&](int i) { return static_cast<html::element*>(p->children[i].get()); };
    style* first = kid(0)->get_style(v, doc.get());
    EXPECT_EQ(kid(1)->get_similar_style(v), first) << "the sibling with the same text shares the style";
    // This compares the maps' identity and not their content. No style of its own has been
    // resolved for the second element yet, and its map is already in place.
    EXPECT_EQ(kid(1)->inline_rules, kid(0)->inline_rules) << "one parsed map for one text";
    EXPECT_EQ(kid(1)->get_style(v, doc.get()), first);
    EXPECT_NE(kid(2)->get_style(v, doc.get()), first);
    EXPECT_EQ(kid(3)->get_style(v, doc.get()), first) << "apart, the pool still gives one record";
    EXPECT_EQ(kid(3)->inline_rules, kid(0)->inline_rules);

    // A change copies the shared map first: the others keep their declarations.
    tool::ustring before = kid(0)->inline_rules->to_string();
    // The map belongs to several elements at this point. Writing into it directly would recolour
    // the first and the fourth too, which is why their text and style are compared again below.
    kid(1)->set_style_attribute(html::cssa::lookup("color"), tool::wchars(u"#778899"));
    EXPECT_NE(kid(1)->inline_rules, kid(0)->inline_rules);
    EXPECT_TRUE(kid(0)->inline_rules->to_string() == before);
    EXPECT_FALSE(kid(1)->inline_rules->to_string() == before);
    kid(1)->clear_style(); // the view restyles it later; the test asks at once
    EXPECT_NE(kid(1)->get_style(v, doc.get()), first);
    EXPECT_EQ(kid(0)->get_style(v, doc.get()), first);
    EXPECT_EQ(kid(3)->get_style(v, doc.get()), first);
}

TEST_F(element_style, cascade_list_order) {
    load("<div id=p><div id=x></div></div>",
         "div { width: 1px } @set S { div { height: 2px } }",
         "div { width: 3px }");
    html::element* p = by_id(u"p");
    tool::handle<watched> w = add_watched(p, tag::DIV);
    // These declarations stand for presentational attributes: the watched element hands them out
    // from apply_attributes, so they enter the list as a source of their own.
    w->attrs = new html::style_prop_list();
    w->attrs->set(html::cssa::lookup("color"), tool::value(tool::ustring(u"red")), false);
    w->atts.set(html::ATTR_STYLE, u"opacity: 0.5");
    html::style_bag* stock = html::application::stock_styles();
    html::style_bag* docbag = doc->get_style_bag();

    // Writes the list as "label:parts" words, so a single string comparison covers the order, the
    // origin and the part mask of all sources.
    auto kinds = [&](html::style_list& l) {
        std::string out;
        for (const html::style_list::item& it : l.items) {
            html::style_prop_bag* b = it.bag.get();
            std::string k = b->is_style() ? "base" : b->is_style_prop_map() ? "inline" : b->is_style_def() ? "rule" : "list";
            if (b->is_style_def()) {
                auto* r = static_cast<html::style_def*>(b);
                // A rule's origin is read from the owner of its declarations: the stock bag, the
                // document's own bag, or else a named set.
                html::style_bag* owner = r->declarations->owner.ptr();
                k = owner == stock ? "stock" : owner == docbag ? "doc" : "set";
            } else if (b == w->attrs.get()) {
                k = "attrs";
            } else if (b == html::tag::intrinsic_style(tag::DIV, false)) {
                k = "tag";
            }
            out += k + ":" + std::to_string(it.parts) + " ";
        }
        return out;
    };
    {
        html::style_list l;
        w->get_style_list(v, doc.get(), l);
        // The base style takes part with mask 3, while all other sources here have 127. Rules of
        // set S are absent because nothing has named that set yet.
        EXPECT_EQ(kinds(l), "base:3 tag:127 attrs:127 stock:127 doc:127 inline:127 ");
        EXPECT_TRUE(w->atts.exists(html::ATTR_STYLE)) << "the style attribute stays in the bag";
    }
    // The last argument chooses the side: with false the set's rules come before the document's,
    // so the document can override them; with true, as further down, they come after.
    w->forced_style_set(tool::string("t.css"), tool::string("S"), false);
    {
        html::style_list l;
        w->get_style_list(v, doc.get(), l);
        EXPECT_EQ(kinds(l), "base:3 tag:127 attrs:127 stock:127 set:127 doc:127 inline:127 ");
    }
    w->forced_style_set(tool::string("t.css"), tool::string("S"), true);
    {
        html::style_list l;
        w->get_style_list(v, doc.get(), l);
        EXPECT_EQ(kinds(l), "base:3 tag:127 attrs:127 stock:127 doc:127 set:127 inline:127 ");
    }
    // A parent that isolates its content keeps the document's rules out.
    sheet("#p { content-isolate: isolate }");
    // Adding a sheet does not touch a style that is already resolved. The parent has to be
    // determined again before its isolation can be seen in the child's list.
    p->reset_styles(v);
    {
        html::style_list l;
        w->get_style_list(v, doc.get(), l);
        // Just the "doc" entry is gone. The forced set stays, as do the stock rule and the
        // element's own sources.
        EXPECT_EQ(kinds(l), "base:3 tag:127 attrs:127 stock:127 set:127 inline:127 ");
    }
}

// Reports the kinds of the sources of an element's style.
struct source_kinds : html::style_def_callback {
    std::string out;
    void on_rule(html::style_def*) override { out += "rule "; }
    void on_list(html::style_prop_list*) override { out += "list "; }
    void on_map(html::style_prop_map*) override { out += "map "; }
};

TEST_F(element_style, named_sets_constants_and_applied_sources) {
    load("<div id=p><span id=s style='color: red'>x</span></div>",
         "@const K: 1px; span { height: 2px } #p { style-set: S } @set S { @const K: 3px; span { width: 4px } }");
    html::element* s = by_id(u"s");
    style* st = s->get_style(v, doc.get());
    // Lengths are held in thousandths, so 4px reads as 4000 and 2px as 2000.
    EXPECT_EQ(st->width.number(), 4000) << "the named set's rules apply";
    EXPECT_EQ(st->height.number(), 2000);
    // K is 1px in the document and 3px in set S. Both the span and the element that names the set
    // see the set's value.
    EXPECT_EQ(utf8(tool::ustring(s->get_style_const(v, "K").get(u""))), "3px");
    EXPECT_EQ(utf8(tool::ustring(by_id(u"p")->get_style_const(v, "K").get(u""))), "3px");
    EXPECT_FALSE(doc->get_style_const(v, "K").is_undefined());
    EXPECT_TRUE(doc->get_style_const(v, "none").is_undefined());
    source_kinds k;
    s->get_applied_styles(v, k);
    EXPECT_EQ(k.out, "list rule rule map ") << "tag defaults, document rule, set rule, own map";
}

TEST_F(element_style, marked_text_takes_the_rules_of_its_marks) {
    load("<p id=p>text</p>", "p { color: #010203 } p::mark(hl) { color: #0a0b0c }");
    html::element* p = by_id(u"p");
    style* own = p->get_style(v, doc.get());
    const tool::chars hl[] = {tool::chars("hl")};
    // Starts from 0, the value of unmarked text, and returns the mark that stands for it with the
    // class hl added.
    html::char_mark_t marked = html::apply_span_class(0, tool::slice<tool::chars>(hl, 1));
    tool::handle<style> m = p->resolve_style_for_mark(v, marked);
    EXPECT_NE(m->color, own->color);
    // The channels are #0a0b0c from the ::mark rule written in decimal.
    EXPECT_EQ(m->color, gool::color_v::literal(10, 11, 12));
    tool::handle<style> none = p->resolve_style_for_mark(v, 0);
    EXPECT_EQ(none->color, own->color) << "unmarked text keeps the element's colour";
    EXPECT_EQ(p->resolve_style_for_mark(v, marked).get(), m.get()) << "interned";

    // A marked run of a text flow is drawn and measured in that style.
    html::tflow::text_run run;
    // A node and a mark are all the run needs here: the node leads to the element, and the mark
    // selects the rules on top of its style. No flow has to be laid out.
    run.node = p->children[0];
    run.mark = marked;
    EXPECT_EQ(run.get_style(v)->color, gool::color_v::literal(10, 11, 12));
}

TEST_F(element_style, important_pass_only_when_needed_and_private_or_interned_results) {
    load("<div id=p></div>", "div { width: 1px }");
    html::element* p = by_id(u"p");
    tool::handle<watched> w = add_watched(p, tag::SPAN);
    tool::handle<recording_list> rec(new recording_list());
    rec->set(html::cssa::lookup("width"), tool::value(tool::ustring(u"3px")), false);
    w->attrs = rec.get();
    w->get_style(v, doc.get());
    // No declaration is important yet, so the list is asked once and the second pass is left out.
    EXPECT_EQ(rec->passes, std::vector<bool>{false});
    EXPECT_FALSE(w->cascaded_style->private_flag);
    html::style_bag* bag = doc->get_style_bag();
    bool pooled = false;
    for (int i = 0; i < bag->style_pool().size(); ++i) pooled = pooled || bag->style_pool()[i].get() == w->cascaded_style.get();
    EXPECT_TRUE(pooled);

    rec->passes.clear();
    rec->set(html::cssa::lookup("height"), tool::value(tool::ustring(u"3px")), true);
    // Determines the style at once: both passes are on record without a get_style in between. The
    // list was cleared first, so the earlier pass is not counted again.
    w->reset_styles(v);
    EXPECT_EQ(rec->passes, (std::vector<bool>{false, true}));

    // Variables and inline rules leave the result shareable: it is pooled.
    auto in_pool = [&] {
        for (int i = 0; i < bag->style_pool().size(); ++i)
            if (bag->style_pool()[i].get() == w->cascaded_style.get()) return true;
        return false;
    };
    w->set_style_variable(nullptr, "x", tool::value(1), false);
    w->get_style(v, doc.get());
    EXPECT_TRUE(in_pool());
    EXPECT_FALSE(w->cascaded_style->private_flag);
    tool::value x;
    EXPECT_TRUE(w->cascaded_style->variables.get(gool::name::symbol("x"), x));
    w->atts.set(html::ATTR_STYLE, u"color: red");
    w->reset_styles(v);
    EXPECT_FALSE(w->cascaded_style->private_flag);
    EXPECT_TRUE(in_pool());
    EXPECT_EQ(w->changes, 3) << "each determination told of its change";
}

TEST_F(element_style, an_animation_that_changes_the_style_gets_a_private_copy) {
    load("<div id=p></div>");
    html::element* p = by_id(u"p");
    tool::handle<html::element> e(new html::element(tag::SPAN));
    e->animations = new style_changing_animation();
    p->append(e.get(), nullptr);
    style* st = e->get_style(v, doc.get());
    // The element holds two records: cascaded_style is the result of the cascade, and style is the
    // copy the animation wrote to. Writing into an interned record would change the opacity of all
    // elements that share it.
    EXPECT_NE(st, e->cascaded_style.get());
    EXPECT_TRUE(st->private_flag);
    EXPECT_EQ(st->opacity.raw(), 7u);
    EXPECT_NE(e->cascaded_style->opacity.raw(), 7u);
}

TEST_F(element_style, tag_fixups) {
    load("<table id=t><tbody id=tb><tr id=tr><td id=td>1</td><th id=th>2</th></tr></tbody></table>"
         "<p id=p>x</p><ul id=ul>x</ul>",
         "table, tbody, tr, td, th { display: block } ul { direction: rtl; padding-left: 40px }");
    // The sheet gives all of these table parts display block, so each value other than that of TH
    // comes from the fix-up for the tag.
    EXPECT_EQ(style_of(u"t")->display.raw(), 6);
    EXPECT_EQ(style_of(u"tb")->display.raw(), 8);
    EXPECT_EQ(style_of(u"tb")->overflow_x.raw(), -1);
    EXPECT_EQ(style_of(u"tr")->display.raw(), 9);
    EXPECT_EQ(style_of(u"td")->display.raw(), 10);
    EXPECT_EQ(style_of(u"th")->display.raw(), 3) << "TH keeps block";
    EXPECT_EQ(style_of(u"p")->flow.code.raw(), 10);
    style* ul = style_of(u"ul");
    // The sheet sets padding-left, but in a right-to-left list the 40px ends up on side 2 and side
    // 0 is left undefined.
    EXPECT_EQ(ul->padding[2].unit, size_v::PX);
    EXPECT_EQ(ul->padding[2].number(), 40000);
    EXPECT_TRUE(ul->padding[0].is_undefined());
    style* root = doc->get_style(v, doc.get());
    EXPECT_EQ(root->overflow_x.raw(), 3);
    EXPECT_EQ(root->overflow_y.raw(), 3);
}

TEST_F(element_style, every_tag_fixups_on_records) {
    load("<div id=d></div>");
    html::element* d = by_id(u"d");
    auto px = [](int n) { return size_v(n * 1000, size_v::PX); };
    // The mapping word holds separate codes: margins in the lowest bits, paddings from bit 3 and
    // borders from bit 6. Code 3 swaps margin sides 0 and 2, so 1,2,3,4 becomes 3,2,1,4; code 4
    // moves each value to the next side, giving 4,1,2,3. Radii move in pairs: mirrored, the first
    // pair trades with the second and the third with the fourth. Codes 2 and 5, as used here, move
    // nothing.
    struct row {
        const char* what;
        uint32_t mapping;
        int margin[4];       // expected margins after the fix-up, from 1,2,3,4
        int radius_after[8]; // expected radius payloads / 1000, from 1..8
    } const rows[] = {
        {"no mapping", 0, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"margins mirrored", 3, {3, 2, 1, 4}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"margins rotated", 4, {4, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"borders mirrored", 3 << 6, {1, 2, 3, 4}, {3, 4, 1, 2, 7, 8, 5, 6}},
        {"borders rotated", 4 << 6, {1, 2, 3, 4}, {7, 8, 1, 2, 3, 4, 5, 6}},
        {"other codes", 2 | (5 << 6), {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const row& r : rows) {
        // The fix-up changes the record in place, so each row needs a fresh one or the mappings
        // would add up.
        tool::handle<style> st(style::create());
        for (int i = 0; i < 4; ++i) st->margin[i] = px(i + 1);
        for (int i = 0; i < 8; ++i) st->border_radius[i] = px(i + 1);
        st->mapping.word = r.mapping;
        d->fixup_style(v, doc.get(), *st);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(st->margin[i].number(), r.margin[i] * 1000) << r.what << " side " << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(st->border_radius[i].number(), r.radius_after[i] * 1000) << r.what << " radius " << i;
    }
    // Two fix-ups are checked on one record. Collapsed borders turn both spacings into 0 PPX,
    // whatever was set before, and auto margins on sides 0 and 2 become SP sizes of 10.
    tool::handle<style> st(style::create());
    st->border_collapse = 1;
    st->border_spacing_x = px(5);
    st->margin[0] = size_v(tool::value::AUTO, size_v::KEYWORD);
    st->margin[2] = size_v(tool::value::AUTO, size_v::KEYWORD);
    d->fixup_style(v, doc.get(), *st);
    EXPECT_EQ(st->border_spacing_x.unit, size_v::PPX);
    EXPECT_EQ(st->border_spacing_x.number(), 0);
    EXPECT_EQ(st->border_spacing_y.unit, size_v::PPX);
    for (int side : {0, 2}) {
        EXPECT_EQ(st->margin[side].unit, size_v::SP);
        EXPECT_EQ(st->margin[side].payload, 10);
    }
    // An UL mapped on paddings keeps them; TBODY overflow-x is none always.
    tool::handle<html::element> ul(new html::element(tag::UL)), tb(new html::element(tag::TBODY));
    tool::handle<style> u(style::create());
    u->direction = 1;
    u->padding[0] = px(9);
    // In the right-to-left list of tag_fixups the padding moved from side 0 to side 2. Here a code
    // in the paddings' bits of the mapping word prevents that move, and side 0 keeps its 9px.
    u->mapping.word = 1 << 3;
    ul->fixup_style(v, doc.get(), *u);
    EXPECT_EQ(u->padding[0].number(), 9000);
    tool::handle<style> t(style::create());
    // A value is set beforehand to show that the fix-up overwrites it and does not merely fill in
    // a default.
    t->overflow_x = 2;
    tb->fixup_style(v, doc.get(), *t);
    EXPECT_EQ(t->overflow_x.raw(), -1);
    // A list marker always lays out as text.
    tool::handle<html::element> marker(new html::element(tag::MARKER));
    tool::handle<style> m(style::create());
    m->flow.code = html::LAYOUT_BLOCK;
    marker->fixup_style(v, doc.get(), *m);
    EXPECT_EQ(m->flow.code.raw(), int(html::LAYOUT_TEXT_BLOCK));
}

TEST_F(element_style, cache_rules) {
    load("<div id=p><span id=c>x</span><b id=h>y</b></div>", "#p { display: block } b { display: inline }");
    html::element* c = by_id(u"c");
    html::element* p = by_id(u"p");
    c->get_style(v, doc.get());
    EXPECT_NE(p->style.get(), html::element::null_style()) << "parents resolve first";

    // A clear during determination keeps the handles.
    c->flags |= html::element::DETERMINING_STYLE;
    c->clear_style();
    EXPECT_NE(c->style.get(), html::element::null_style());
    c->flags &= ~html::element::DETERMINING_STYLE;
    c->clear_style();
    EXPECT_EQ(c->style.get(), html::element::null_style());

    // Hover moves to the parent, focus is posted to it, capture is cleared.
    html::element* h = by_id(u"h");
    h->get_style(v, doc.get());
    // The element's bits and the view's pointers are set together, because dropping the state has
    // to undo both sides.
    h->state |= html::element::STATE_HOVER | html::element::STATE_FOCUS;
    v.hover_element = h;
    v.focus_element = h;
    v.capture_element = h;
    v.capture_strict = true;
    h->drop_style_and_state(&v);
    EXPECT_EQ(v.hover_element.ptr(), p);
    EXPECT_EQ(v.focus_element.ptr(), p);
    EXPECT_EQ(v.capture_element.ptr(), nullptr);
    EXPECT_FALSE(v.capture_strict);
    EXPECT_EQ(h->state & (html::element::STATE_HOVER | html::element::STATE_FOCUS), 0u);

    // A stray element answers the null style.
    tool::handle<html::element> gone(h);
    // The handle taken just before keeps the element alive past its removal, so it can still be
    // questioned below.
    h->remove(true, &v);
    EXPECT_EQ(gone->style.get(), html::element::null_style());
    EXPECT_EQ(gone->get_style(v), html::element::null_style()) << "no document to resolve in";
    // Here a document is given, so a null style can no longer be put down to a missing one: the
    // flag alone has to lead to it.
    gone->flags |= html::element::STRAYING;
    EXPECT_EQ(gone->determine_style(v, doc.get(), true, false), html::element::null_style());
    gone->flags &= ~html::element::STRAYING;

    // reset_styles to display none restyles no child.
    c->get_style(v, doc.get());
    // The child has just been given a style again, so there is something that a needless restyling
    // would drop.
    sheet("#p { display: none }");
    v.calls.clear();
    p->reset_styles(v);
    EXPECT_TRUE(v.of("drop_styles").empty());
    sheet("#p { display: block }");
    // Going from none back to block does ask for a drop, once. The other child has been removed by
    // now, so the span is the one child element left.
    p->reset_styles(v);
    EXPECT_EQ(v.of("drop_styles").size(), 1u);
}

// A document that stands for a detached tree.
class detached_doc : public html::document {
public:
    bool is_detached_element() const override { return true; }
};

TEST_F(element_style, a_detached_document_gets_the_cascade_result_without_notification) {
    load("<p>x</p>");
    tool::handle<html::document> d(new detached_doc());
    tool::handle<watched> w = add_watched(d.get(), tag::DIV);
    style* st = w->get_style(v, d.get());
    // Without a notification or an animation there is no reason for a second record: both handles
    // hold the cascade's result itself.
    EXPECT_EQ(st, w->cascaded_style.get());
    EXPECT_EQ(w->style.get(), st);
    EXPECT_EQ(w->changes, 0);
}

TEST_F(element_style, styles_drop_through_ui_children_only_where_set) {
    load("<div id=p></div>");
    html::element* p = by_id(u"p");
    tool::handle<watched> a = add_watched(p, tag::DIV);
    tool::handle<watched> b = add_watched(a.get(), tag::DIV);
    // Neither element has been resolved yet. With false the walk stops at an element that has the
    // null style and never reaches its children; with true it goes through them regardless.
    a->drop_styles_and_states(&v, false);
    EXPECT_EQ(a->state_drops + b->state_drops, 0) << "null style: neither it nor its subtree";
    a->drop_styles_and_states(&v, true);
    EXPECT_EQ(a->state_drops, 1);
    EXPECT_EQ(b->state_drops, 1);
    // Resolving the inner element resolves its parent first, so now both have a style and the call
    // with false reaches both.
    b->get_style(v, doc.get());
    a->drop_styles_and_states(&v, false);
    EXPECT_EQ(a->state_drops, 2);
    EXPECT_EQ(b->state_drops, 2);
}

TEST_F(element_style, removing_a_child_drops_the_styles_of_positioned_siblings_only) {
    // The list items were matched against :first-child and '+': removing
    // any child may move them. The spans and the paragraphs never were.
    load("<ul id=u><li id=a>1</li><span id=s1>x</span><li id=b>2</li><span id=s2>y</span><li id=c>3</li></ul>"
         "<div id=o><p id=p>1</p><p id=q>2</p><p id=r>3</p></div>",
         "li:first-child { width: 1px } li + span { width: 2px } span + li { width: 3px } p { width: 4px }");
    // Matching is what marks an element as tested for its place. Without resolving these styles
    // first no sibling would be known as positioned, and the removal would drop nothing.
    for (const char16_t* id : {u"a", u"s1", u"b", u"s2", u"c", u"p", u"q", u"r"}) style_of(id);
    auto drops = [&](const char16_t* id) {
        int n = 0;
        for (const call& c : v.of("drop_styles")) n += c.el == by_id(id);
        return n;
    };
    v.calls.clear();
    tool::handle<html::element> a(by_id(u"a"));
    // Passing the view makes the drops show up at once, with no call to drop_positioned_styles.
    a->remove(true, &v);
    EXPECT_EQ(drops(u"b"), 1) << ":first-child now matches the second item";
    EXPECT_EQ(drops(u"c"), 1);
    EXPECT_EQ(drops(u"s1"), 1) << "'li + span' no longer matches the first span";
    EXPECT_EQ(drops(u"s2"), 1);
    // Cleared so that drops caused by the first removal are not counted for the paragraphs.
    v.calls.clear();
    tool::handle<html::element> q(by_id(u"q"));
    q->remove(true, &v);
    EXPECT_EQ(drops(u"p") + drops(u"r"), 0) << "no selector looked at the paragraphs' places";
    // The indexes of the later children follow at once.
    html::element* o = by_id(u"o");
    EXPECT_EQ(o->first_element()->element_index_in_parent(), 0);
    // There is no text between the paragraphs, so the index among elements and the index among
    // nodes agree: 1 for the last one after the middle one has gone.
    EXPECT_EQ(by_id(u"r")->element_index_in_parent(), 1);
    EXPECT_EQ(by_id(u"r")->node_index(), 1);
    EXPECT_EQ(o->next_child(by_id(u"p")), by_id(u"r"));
}

TEST_F(element_style, forced_style_set_is_inherited_and_shared_none_answers_null) {
    load("<div id=p><div id=c></div></div>");
    html::element* p = by_id(u"p");
    html::element* c = by_id(u"c");
    EXPECT_EQ(c->forced_style_set(), nullptr);
    tool::handle<html::element> k(new html::element(tag::DIV));
    p->append(k.get(), nullptr);
    EXPECT_TRUE(p->forced_style_set(tool::string("u"), tool::string("S"), true));
    // The new child was given no set itself and was appended before its parent got one, so the
    // equal pointer has to come from the parent.
    EXPECT_EQ(k->forced_style_set(), p->forced_style_set());
    EXPECT_EQ(k->forced_style_set()->name, tool::string("S"));
}

} // namespace
