// The view's update queue, its size entry and its paint entry.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/css/properties.h"
#include "html/dom/context.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/text_block.h"
#include "html/view/update_queue.h"
#include "tool/environment.h"

namespace update_queue_test {

using namespace html_test;
using tool::handle;

namespace {

tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }

struct loaded : ::testing::Test {
    hw w{new headless_window()};
    handle<html::element> a, b;
    void SetUp() override {
        w->load_html(bytes_of("<div id=a><p id=b>x</p></div>"), "x.htm");
        a = w->doc()->find_by_id(tool::wchars(u"a"), true, false);
        b = w->doc()->find_by_id(tool::wchars(u"b"), true, false);
        ASSERT_TRUE(a && b);
        w->commit_update(false);
    }
    html::update_queue& q() { return *w->get_update_queue(); }
};

// Boxes without text in a 400 × 300 view; `relay` flushes the queue and
// measures the document as the paint entry does.
struct relayout : ::testing::Test {
    hw w{new headless_window()};
    void load(const std::string& body, const std::string& styles = "") {
        w->load_html(bytes_of("<style>body { margin: 0 } div { display: block }" + styles + "</style><body>" + body),
                     "x.htm");
        w->on_size({400, 300});
        relay();
    }
    void relay() {
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    }
    html::element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    void set(const char16_t* id, const char* property, const char16_t* value) {
        at(id)->set_style_attribute(html::cssa::lookup(property), tool::wchars(value));
    }
    // The elements whose layout is set up and measured.
    int measured() {
        int n = 0;
        std::function<void(html::element*)> walk = [&](html::element* e) {
            if ((e->flags & html::element::LAYOUT_SET) && e->layout->min_content_height != html::UNDEFINED_INT) ++n;
            for (auto& c : e->children)
                if (c->is_element()) walk(static_cast<html::element*>(c.get()));
        };
        walk(w->doc());
        return n;
    }
};

struct size_listener : html::ctl {
    int calls = 0;
    size_listener() { subscription = html::HANDLE_SIZE; }
    void on_size_changed(html::view&, html::element* el) override { ++calls; }
};

} // namespace

TEST_F(loaded, changes_of_one_element_keep_the_largest_kind) {
    w->add_to_update(b, html::CHANGE_REDRAW);  // "color"
    w->add_to_update(b, html::CHANGE_MODEL);   // "width"
    w->add_to_update(b, html::CHANGE_REDRAW);
    EXPECT_EQ(q().changes.size(), 1);
    EXPECT_EQ(q().queued_kind(b), html::CHANGE_MODEL);

    // A style reset is not queued; a disconnected element is not recorded.
    w->add_to_update(a, html::CHANGE_STYLE_RESET);
    handle<html::element> loose = new html::element(html::tag::DIV);
    w->add_to_update(loose, html::CHANGE_MODEL);
    EXPECT_EQ(q().changes.size(), 1);

    int checks = w->mouse_checks;
    w->commit_update(false);
    EXPECT_TRUE(q().is_empty());
    EXPECT_EQ(w->mouse_checks, checks + 1); // applied changes re-check the mouse
    w->commit_update(false);
    EXPECT_EQ(w->mouse_checks, checks + 1); // nothing applied, no re-check
}

// A document of the view that the view does not show (as an SVG image's)
// holds nothing in the queue; a change of size drops its layout at once.
// Style code reaches the queue through its evaluation context: the view's
// own queue, none without a view.
TEST_F(loaded, a_context_answers_its_views_queue) {
    EXPECT_EQ(html::document_context(w->doc(), w.get()).queue(), &q());
    EXPECT_EQ(html::document_context(w->doc(), nullptr).queue(), nullptr);
}

TEST_F(loaded, documents_outside_the_views_tree_are_not_queued) {
    handle<html::document> other = html::load_html(w.get(), bytes_of("<div id=c style='height: 4px'></div>"), "y.htm");
    handle<html::element> c = other->find_by_id(tool::wchars(u"c"), true, false);
    ASSERT_TRUE(c);
    other->measure(*w, {100, 100});
    w->commit_update(false);
    ASSERT_TRUE(q().is_empty());
    ASSERT_TRUE(c->flags & html::element::LAYOUT_SET);
    w->add_to_update(c, html::CHANGE_REDRAW);
    w->add_to_update(c, html::CHANGE_DIMENSION);
    EXPECT_TRUE(q().is_empty());
    EXPECT_FALSE(c->flags & html::element::LAYOUT_SET);
    EXPECT_FALSE(other->flags & html::element::LAYOUT_SET);
    other->measure(*w, {100, 100});
    EXPECT_EQ(c->dim().y, 4);
    // The view's own document is queued as ever.
    w->add_to_update(b, html::CHANGE_DIMENSION);
    EXPECT_EQ(q().queued_kind(b), html::CHANGE_DIMENSION);
}

TEST_F(loaded, a_later_scroll_request_replaces_the_earlier) {
    q().request_scroll_pos(b, {1, 2}, html::SCROLL_MANNER(0), false);
    q().request_scroll_pos(b, {3, 4}, html::SCROLL_MANNER(0), true);
    ASSERT_EQ(q().scroll_requests.size(), 1);
    EXPECT_EQ(q().scroll_requests[0].pos, html::pointi(3, 4));
    EXPECT_EQ(q().scroll_requests[0].mode, 255);
    q().request_ensure_visible(b, true, html::SCROLL_MANNER(0));
    ASSERT_EQ(q().scroll_requests.size(), 1);
    EXPECT_EQ(q().scroll_requests[0].mode, 1);
    q().request_scroll_pos(a, {0, 0}, html::SCROLL_MANNER(0), false);
    EXPECT_EQ(q().scroll_requests.size(), 2);
    w->commit_update(false);
    EXPECT_TRUE(q().scroll_requests.is_empty());
}

TEST_F(loaded, the_first_change_asks_for_idle_and_the_flush_does_not_nest) {
    int before = w->idle_requests;
    w->add_to_update(b, html::CHANGE_DIMENSION);
    w->add_to_update(a, html::CHANGE_DIMENSION);
    EXPECT_EQ(w->idle_requests, before + 1);
    q().updating = true; // a flush is running
    q().update(*w);
    EXPECT_EQ(q().changes.size(), 2);
    q().updating = false;
    q().update(*w);
    EXPECT_TRUE(q().is_empty());
}

TEST_F(loaded, size_changes_reach_behaviors_and_media) {
    handle<size_listener> l = new size_listener();
    w->attach_behavior(l);
    w->media_vars.clear();
    w->invalidated.clear();
    w->on_size({0, 200});
    EXPECT_EQ(w->client_size, html::sizei(0, 200));
    EXPECT_EQ(l->calls, 1);
    tool::value v;
    EXPECT_FALSE(w->media_vars.find(tool::string("width"), v));
    EXPECT_TRUE(w->invalidated.empty());

    w->on_size({320, 200});
    EXPECT_EQ(l->calls, 2);
    ASSERT_TRUE(w->media_vars.find(tool::string("width"), v));
    EXPECT_EQ(v, tool::value::make_length(320000, tool::value::PX));
    ASSERT_TRUE(w->media_vars.find(tool::string("height"), v));
    EXPECT_EQ(v, tool::value::make_length(200000, tool::value::PX));
    EXPECT_FALSE(w->invalidated.empty());
    w->detach_behavior(l);
}

TEST_F(loaded, paint_makes_the_window_visible_once) {
    struct counting : headless_window {
        int shown = 0;
        void on_visibility_changed(bool v) override { shown += v; }
    };
    handle<counting> c = new counting();
    c->dirty_area = html::recti(0, 0, 10, 10);
    c->paint(nullptr, true);
    c->paint(nullptr, true);
    EXPECT_EQ(c->shown, 1);
    EXPECT_EQ(c->visible, 1);
    EXPECT_TRUE(c->dirty_area.is_empty());
}

TEST_F(loaded, language_theme_and_resolution) {
    tool::ustring lang, country;
    if (tool::environment::used_lang_country(lang, country, true)) {
        tool::ustring l = w->get_lang();
        EXPECT_FALSE(l.is_empty());
        tool::ustring lower = l;
        lower.to_lower();
        EXPECT_EQ(l, lower);
    }
    EXPECT_EQ(w->get_input_lang(), w->get_lang());
    w->input_lang = u"fr-fr";
    EXPECT_EQ(w->get_input_lang(), tool::ustring(u"fr-fr"));
    EXPECT_TRUE(w->get_theme().is_empty()); // no owner

    w->reset_resolution();
    EXPECT_EQ(q().queued_kind(w->doc()), html::CHANGE_MODEL);
}

TEST_F(loaded, size_requests_keep_the_aspect_ratio) {
    struct framed : headless_window {
        float ratio = __builtin_nanf("");
        float aspect_ratio() override { return ratio; }
        html::recti window_decoration() override { return {2, 20, 2, 2}; }
    };
    handle<framed> f = new framed();
    html::recti rc(98, 80, 502, 402); // a 400 × 300 client area inside the frame
    EXPECT_FALSE(f->on_size_request(3, rc)); // no document
    f->load_html(bytes_of("<p>x</p>"), "x.htm");
    struct { int edge; float ratio; bool ok; html::recti client; } cases[] = {
        {3, 1.0f, true, {100, 100, 500, 500}},  // the height follows the width
        {7, 1.0f, true, {100, 0, 500, 400}},
        {6, 2.0f, true, {100, 150, 500, 350}},  // height 200: top +50, bottom -50
        {8, 1.0f, true, {150, 100, 450, 400}},  // width 300, both sides in by 50
        {5, 1.0f, true, {100, 100, 500, 400}},  // no edge: unchanged
        {3, 0.1f, false, {100, 100, 500, 400}}, // no usable ratio
    };
    for (auto& c : cases) {
        f->ratio = c.ratio;
        html::recti r = rc;
        EXPECT_EQ(f->on_size_request(c.edge, r), c.ok) << c.edge;
        EXPECT_EQ(r, html::recti(c.client.s.x - 2, c.client.s.y - 20, c.client.e.x + 2, c.client.e.y + 2)) << c.edge;
    }
}

TEST_F(loaded, an_input_language_change_reaches_the_document_once) {
    w->sent.clear();
    w->on_input_lang_change(u"de-de");
    w->on_input_lang_change(u"de-de");
    EXPECT_EQ(w->get_input_lang(), tool::ustring(u"de-de"));
    for (int i = 0; i < 10 && w->run_idle(); ++i) {}
    int seen = 0;
    for (const auto& e : w->sent)
        if (e.code == 0x19 && e.target == w->doc()) ++seen;
    EXPECT_EQ(seen, 1);
    handle<headless_window> other = new headless_window();
    EXPECT_FALSE(w->forget_window(other)); // not a popup of this view
}

TEST(size_request, without_a_ratio_the_declared_limits_bound_the_window) {
    struct framed : headless_window {
        html::recti window_decoration() override { return {2, 20, 2, 2}; }
    };
    handle<framed> f = new framed();
    f->set_resizeable(true);
    f->load_html(bytes_of("<style>html { margin: 0; width: 300px; min-width: 200px; max-width: 600px;"
                          " min-height: 100px; max-height: 400px }</style><p>x</p>"),
                 "x.htm");
    // Limits with the frame: widths 204 to 604, heights 122 to 422.
    struct { int edge; html::recti in, out; } cases[] = {
        {6, {0, 0, 104, 500}, {0, 0, 204, 500}},      // a side edge changes no height
        {3, {0, 0, 1000, 50}, {0, 0, 604, 122}},      // bottom = top + limit, as for widths
        {7, {0, 0, 100, 1000}, {-104, 578, 100, 1000}},
        {2, {0, 0, 300, 300}, {0, 0, 300, 300}},      // within the limits
    };
    for (auto& c : cases) {
        html::recti r = c.in;
        EXPECT_TRUE(f->on_size_request(c.edge, r)) << c.edge;
        EXPECT_EQ(r, c.out) << c.edge;
    }
    f->set_resizeable(false);
    html::recti r(0, 0, 10, 10);
    EXPECT_FALSE(f->on_size_request(3, r));
    f->set_resizeable(true);
    f->load_html(bytes_of("<style>html { width: 300px }</style><p>x</p>"), "y.htm"); // no min-width
    EXPECT_FALSE(f->on_size_request(3, r));
    EXPECT_EQ(r, html::recti(0, 0, 10, 10));
}

// A panel that clips its content at a fixed height keeps its size whatever
// happens inside: only its content is laid out again, in the flush, and its
// parents keep their layout. Otherwise the boxes after it move.
TEST_F(relayout, a_change_inside_reaches_the_parents_only_when_it_can_move_them) {
    static const struct {
        const char* panel;
        bool stays_inside;
        int shift; // of the box after the panel
    } cases[] = {
        {"overflow: hidden; height: 100px", true, 0},
        {"overflow: auto; height: 100px", true, 0},
        {"overflow: hidden", false, 30},
        {"height: 100px", false, 0}, // may overflow: not a stop
        {"overflow: hidden; height: 100px; position: absolute; left: 0; top: 0", false, 0},
    };
    for (const auto& c : cases) {
        load(std::string("<div id=top style='height: 10px'></div><div id=mid><div id=panel style='") + c.panel +
             "'><div id=x style='height: 20px'></div><div id=y style='height: 5px'></div></div></div>"
             "<div id=after style='height: 10px'></div>");
        html::element *panel = at(u"panel"), *x = at(u"x"), *y = at(u"y"), *after = at(u"after");
        html::sizei panel_size = panel->dim();
        int after_y = after->view_pos(*w).y;
        EXPECT_EQ(y->pos(*w).y, 20) << c.panel;

        set(u"x", "height", u"50px");
        w->commit_update(false);
        EXPECT_EQ(w->doc()->is_layout_valid() && at(u"mid")->is_layout_valid(), c.stays_inside) << c.panel;
        if (c.stays_inside) {
            // Laid out again in place by the flush.
            EXPECT_EQ(x->dim().y, 50) << c.panel;
            EXPECT_EQ(y->pos(*w).y, 50) << c.panel;
            EXPECT_EQ(panel->dim(), panel_size) << c.panel;
        }
        w->doc()->measure(*w, w->client_size);
        EXPECT_EQ(y->pos(*w).y, 50) << c.panel;
        EXPECT_EQ(after->view_pos(*w).y, after_y + c.shift) << c.panel;
    }
}

// Boxes nested three deep: a height or a display change deep inside moves
// the boxes after each ancestor, and a box that leaves the flow closes the gap.
TEST_F(relayout, changes_deep_inside_move_what_follows_each_ancestor) {
    load("<div id=a><div id=b><div id=c style='height: 20px'></div><div id=c2 style='height: 5px'></div></div>"
         "<div id=b2 style='height: 5px'></div></div><div id=a2 style='height: 5px'></div>");
    auto tops = [&] {
        return std::vector<int>{at(u"c2")->view_pos(*w).y, at(u"b2")->view_pos(*w).y, at(u"a2")->view_pos(*w).y};
    };
    EXPECT_EQ(tops(), (std::vector<int>{20, 25, 30}));
    set(u"c", "height", u"50px");
    relay();
    EXPECT_EQ(tops(), (std::vector<int>{50, 55, 60}));
    EXPECT_EQ(at(u"a")->dim().y, 60);
    set(u"c", "display", u"none");
    relay();
    EXPECT_EQ(tops(), (std::vector<int>{0, 5, 10}));
    set(u"c", "display", u"block");
    relay();
    EXPECT_EQ(tops(), (std::vector<int>{50, 55, 60}));
}

// Inside a float that takes the width of its content, a wider box in a
// clipped panel widens the float: the panel's intrinsic widths changed, so
// its parents follow.
TEST_F(relayout, a_fixed_height_panel_whose_content_widens_lets_a_float_follow) {
    load("<div id=f style='float: left'><div id=panel style='overflow: hidden; height: 40px'>"
         "<div id=x style='width: 50px; height: 10px'></div></div></div>");
    EXPECT_EQ(at(u"f")->dim().x, 50);
    set(u"x", "width", u"120px");
    relay();
    EXPECT_EQ(at(u"f")->dim().x, 120);
    EXPECT_EQ(at(u"panel")->dim().x, 120);
}

// A colour change repaints: the flush drops no layout anywhere.
TEST_F(relayout, a_colour_change_drops_no_layout) {
    // No style attribute: its map would keep the largest kind it ever held.
    load("<div id=a><div id=b></div></div><div id=c></div>", "#b { height: 20px } #c { height: 5px }");
    int before = measured();
    ASSERT_GT(before, 4);
    set(u"b", "background-color", u"red");
    EXPECT_EQ(w->get_update_queue()->queued_kind(at(u"b")), html::CHANGE_REDRAW);
    w->commit_update(false);
    EXPECT_EQ(measured(), before);
    EXPECT_TRUE(w->get_update_queue()->roots.is_empty());
}

// Children that come or go restyle their parent when its rules test its
// children: whether it has any, or any of a kind.
TEST_F(relayout, children_that_come_or_go_restyle_a_parent_that_tests_them) {
    static const struct {
        const char* rule;
        const char* child; // appended, then removed
    } cases[] = {
        {"#p:empty { height: 7px }", "i"},
        {"#p:has-child-of-type(b) { height: 7px }", "b"},
        {"#p:has-children-of-type(b) { height: 7px }", "b"},
        {"#p:not(:has-child-of-type(b)) { height: 7px }", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        load("<div id=p></div>", std::string("#p > * { display: block; height: 2px } ") + c.rule);
        const int first = at(u"p")->dim().y;
        tool::array<handle<html::node>> one;
        one.push(handle<html::node>(new html::element(html::tag::symbol(tool::chars(c.child), true))));
        at(u"p")->append_nodes(one.items(), w.get());
        relay();
        EXPECT_NE(at(u"p")->dim().y, first) << "appended";
        one[0]->remove(true, w.get());
        relay();
        EXPECT_EQ(at(u"p")->dim().y, first) << "removed";
    }
}

// A class change restyles the element and what its class reaches below;
// only a style that changes a box lays anything out again, and the boxes
// are current once the flush is done.
TEST_F(relayout, a_class_change_lays_out_only_the_boxes_its_rules_change) {
    static const struct {
        const char* to;
        bool lays_out;
        int inner_height, next_top;
    } cases[] = {
        {"row red", false, 10, 10},   // a colour
        {"row pad", true, 10, 16},    // its own padding
        {"row tall", true, 30, 30},   // a rule for its child
        {"row", false, 10, 10},       // back to the first class
    };
    load("<div id=list><div id=r class=row><div id=in></div></div><div id=next class=row></div></div>",
         ".row { color: black } .row div { height: 10px } .red { color: red } .pad { padding: 3px }"
         " .tall div { height: 30px }");
    for (const auto& c : cases) {
        at(u"r")->set_attr(html::ATTR_CLASS, tool::wchars(u"row"), w.get());
        relay();
        int before = measured();
        at(u"r")->set_attr(html::ATTR_CLASS, tool::ustring(c.to).chars(), w.get());
        w->commit_update(false);
        EXPECT_EQ(measured() != before || !w->get_update_queue()->roots.is_empty(), c.lays_out) << c.to;
        w->doc()->measure(*w, w->client_size);
        EXPECT_EQ(at(u"in")->dim().y, c.inner_height) << c.to;
        EXPECT_EQ(at(u"next")->view_pos(*w).y, c.next_top) << c.to;
        EXPECT_EQ(w->get_update_queue()->changes.size(), 0) << c.to;
    }
}

// A class that pads rows changes their boxes alone: a padded row flows its
// text again as it was shaped, and the rows around it are only moved, so
// padding one row lays out one flow however long the list. Padding them
// all flows each once and shapes none; a class that spaces the letters
// shapes its row again.
TEST_F(relayout, a_class_that_pads_rows_lays_out_only_those_rows) {
    struct counts {
        uint64_t set_up, laid_out;
    };
    auto now = [] {
        return counts{html::text_block::flows_set_up.load(), html::text_block::flows_laid_out.load()};
    };
    auto since = [&](counts before) {
        counts c = now();
        return counts{c.set_up - before.set_up, c.laid_out - before.laid_out};
    };
    auto run = [&](int rows) {
        std::string body = "<div id=list>";
        for (int i = 0; i < rows; ++i)
            body += "<div id=e" + std::to_string(i) + " class='item c" + std::to_string(i % 3) + "'>item " +
                    std::to_string(i) + "</div>";
        load(body + "</div>", ".item { height: 2px; overflow: hidden } .item.on { padding: 3px 6px; color: #900 }"
                              " .c1 { color: #200 } .wide { letter-spacing: 2px }");
        html::element* list = at(u"list");
        std::u16string mid = u"e";
        for (char d : std::to_string(rows / 2)) mid += char16_t(d);
        html::element* row = at(mid.c_str());
        html::element* next = list->next_child(row);
        const int next_y = next->view_pos(*w).y;
        counts before = now();
        row->set_attr(html::ATTR_CLASS, tool::wchars(u"item on c0"), w.get());
        relay();
        counts one = since(before);
        EXPECT_EQ(list->dim().y, 2 * rows + 6) << rows;
        EXPECT_EQ(next->view_pos(*w).y, next_y + 6) << rows;
        EXPECT_EQ(one.set_up, 0u) << rows;
        EXPECT_LE(one.laid_out, 2u) << rows;

        before = now();
        int i = 0;
        for (html::element* e = list->first_element(); e; e = list->next_child(e), ++i)
            e->set_attr(html::ATTR_CLASS, tool::wchars(i % 3 ? u"item on c1" : u"item on c0"), w.get());
        relay();
        counts all = since(before);
        EXPECT_EQ(list->dim().y, 8 * rows) << rows;
        EXPECT_EQ(all.set_up, 0u) << rows;
        EXPECT_LE(all.laid_out, uint64_t(rows)) << rows;

        // Letter spacing is shaped in: with it the row is shaped anew.
        before = now();
        row->set_attr(html::ATTR_CLASS, tool::wchars(u"item c0 wide"), w.get());
        relay();
        EXPECT_EQ(since(before).set_up, 1u) << rows;
        return one.laid_out;
    };
    EXPECT_EQ(run(300), run(600));
}

// Rows made with ids and with kinds in a cycle: after a class change on
// every row only the first row of each kind runs a cascade, and the others
// take an earlier sibling's style whatever their ids, however long the list.
// A row whose id a rule names runs its own and keeps its colour.
TEST_F(relayout, a_class_change_on_rows_with_ids_cascades_once_a_kind) {
    auto run = [&](int rows, const std::string& more) {
        std::string body = "<div id=list>";
        for (int i = 0; i < rows; ++i)
            body += "<div id=e" + std::to_string(i) + " class='item c" + std::to_string(i % 5) + "'>item</div>";
        load(body + "</div>", ".item { height: 2px } .c0 { color: #100 } .c1 { color: #200 } .c2 { color: #300 }"
                              " .c3 { color: #400 } .c4 { color: #500 }" + more);
        html::element* list = at(u"list");
        const uint64_t before = html::element::cascades_run();
        int i = 0;
        for (html::element* e = list->first_element(); e; e = list->next_child(e), ++i) {
            const std::u16string cls = u"item c" + std::u16string(1, char16_t(u'0' + (i + 3) % 5));
            e->set_attr(html::ATTR_CLASS, tool::wchars(cls.data(), cls.size()), w.get());
        }
        relay();
        return html::element::cascades_run() - before;
    };
    const uint64_t plain = run(300, "");
    EXPECT_LE(plain, 5u);
    EXPECT_EQ(run(600, ""), plain);
    EXPECT_EQ(run(600, " #e7 { color: #900 }"), plain + 1);
    EXPECT_NE(at(u"e7")->style->color, at(u"e2")->style->color);
    EXPECT_EQ(at(u"e12")->style.get(), at(u"e2")->style.get());
}

// Rows whose class changed to one that pads them, then removed one by one
// from the front: each removal is queued beside what the queue still holds,
// so the entries the restyle leaves there are counted at every removal. The
// count grows with the rows, not with their square.
TEST_F(relayout, removing_rows_after_their_class_changed_stays_linear) {
    auto removal_work = [&](int rows) {
        std::string body = "<div id=list>";
        for (int i = 0; i < rows; ++i)
            body += "<div id=e" + std::to_string(i) + " class='item c" + std::to_string(i % 3) + "'>item</div>";
        load(body + "</div>", ".item { height: 2px; overflow: hidden } .item.on { padding: 3px 6px; color: #900 }"
                              " .c1 { color: #200 }");
        html::element* list = at(u"list");
        int i = 0;
        for (html::element* e = list->first_element(); e; e = list->next_child(e), ++i)
            e->set_attr(html::ATTR_CLASS, tool::wchars(i % 3 ? u"item on c1" : u"item on c0"), w.get());
        relay();
        EXPECT_EQ(at(u"e1")->view_pos(*w).y - at(u"e0")->view_pos(*w).y, 8); // padded
        long long held = 0;
        while (html::element* e = list->first_element()) {
            held += w->get_update_queue()->changes.size();
            e->remove(true, w.get());
        }
        relay();
        EXPECT_EQ(list->dim().y, 0);
        return held;
    };
    const long long small = removal_work(300), large = removal_work(600);
    EXPECT_LE(large, 2 * small + 10) << small << " then " << large;
}

} // namespace update_queue_test
