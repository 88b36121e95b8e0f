// The view's update queue, its size entry and its paint entry.
#include <gtest/gtest.h>
#include <string>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/update_queue.h"
#include "tool/environment.h"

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
