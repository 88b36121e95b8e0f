// The virtual list over a native item source: a listener on the list element
// answers "contentrequired" by appending, inserting or replacing rows of a
// list of `total` items and writes "morebefore" and "moreafter" back, as a
// script item source would. Headless view, manual clock.
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>
#include "controls_fixture.h"
#include "html/behaviors/vlist.h"
#include "html/css/properties.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/view/event.h"
#include "html/view/script_delivery.h"
#include "html/view/scroll_ctx.h"
#include "html/view/scrollbar.h"

using namespace html_test;
using html::element;
using html::pointi;
using html::behavior::optional_int;
using html::behavior::vlist_ctl;

namespace {

constexpr int ROW = 10; // px, the list is 100 px tall: ten rows visible

// Rows carry their item index as their id.
struct item_source : html::ctl {
    item_source() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    int total = 1000;
    bool answer_counts = true;
    tool::value after_answer;  // when set, written as "moreafter" instead
    bool skip_before = false;  // leave "morebefore" out
    std::vector<std::string> requests;

    static tool::handle<element> row(int i) {
        tool::handle<element> r(new element(html::tag::DIV));
        r->atts.set(html::ATTR_ID, tool::ustring(tool::string(std::to_string(i).c_str())));
        return r;
    }
    bool on(html::view& v, element* el, html::event_behavior& e) override {
        if (e.event_code() != vlist_ctl::CONTENT_REQUIRED || e.is_sinking()) return false;
        const int len = e.data.get_item("length").get_int(), where = e.data.get_item("where").get_int();
        const tool::value sv = e.data.get_item("start");
        // The data's text in key order, without layout; an undefined start does not show.
        std::string text;
        for (char c : std::string(tool::string(e.data.get()).c_str()))
            if (c != '\r' && c != '\n' && c != '\t' && c != '"') text += c;
        requests.push_back(text);
        std::vector<tool::handle<html::node>> rows;
        int s = 0, end = 0;
        if (where > 0) {
            s = sv.is_undefined() ? 0 : sv.get_int();
            end = std::min(total, s + len);
        } else if (where < 0) {
            end = sv.is_undefined() ? total : sv.get_int() + 1;
            s = std::max(0, end - len);
        } else {
            s = std::clamp(sv.get_int(), 0, total);
            end = std::min(total, s + len);
            el->clear(&v);
        }
        for (int i = s; i < end; ++i) rows.push_back(row(i));
        if (!rows.empty()) {
            tool::slice<tool::handle<html::node>> sl(rows.data(), rows.size());
            if (where < 0) el->insert_nodes(0, sl, &v);
            else el->append_nodes(sl, &v);
        }
        if (!answer_counts) return true;
        const int first = where > 0 ? end - el->n_children() : s;
        if (!skip_before) e.data.set_item("morebefore", tool::value(first));
        e.data.set_item("moreafter", after_answer.is_undefined() ? tool::value(total - first - el->n_children())
                                                                 : after_answer);
        return true;
    }
};

std::vector<std::pair<int, int>> scroll_events;
bool record_scroll(html::view&, tool::handle<element>, html::event& e) {
    scroll_events.push_back({e.event_code(), static_cast<html::event_scroll&>(e).position});
    return false;
}

struct vlist : controls {
    vlist_ctl* list = nullptr;
    item_source* source = nullptr;
    element* el = nullptr;

    static void SetUpTestSuite() { html::behavior::init_virtual_list(); }
    void SetUp() override {
        scroll_events.clear();
        html::script_element_event_hook = record_scroll;
    }
    void TearDown() override {
        html::script_element_event_hook = nullptr;
        controls::TearDown();
    }
    // A list of `total` items; `rows` rows in the markup to start with.
    void make(int total, const std::string& css = "", int rows = 0) {
        std::string body = "<div id=l>"; // rows: their item index as id
        for (int i = 0; i < rows; ++i) body += "<div id=" + std::to_string(i) + "></div>";
        load(body + "</div>", "#l { behavior: virtual-list; height: 100px; overflow-y: auto } #l > div { height: 10px } " + css);
        el = at(u"l");
        list = static_cast<vlist_ctl*>(el->get_named_behavior(tool::chars("virtual-list")));
        ASSERT_NE(list, nullptr);
        source = new item_source();
        source->total = total;
        el->attach_behavior(*w, source);
        events(); // the posted initial load
    }
    int y() { return el->scroll_pos().y; }
    // The item index of the row at the viewport's top.
    int top_item() {
        for (element* c = el->first_element(); c; c = el->next_child(c)) {
            const html::recti b = c->border_box(*w, element::TO_PARENT);
            if (b.e.y > y()) return std::stoi(tool::string(c->atts.get(html::ATTR_ID)).c_str());
        }
        return -1;
    }
    bool down(int d) {
        optional_int s, l;
        return list->scroll_down(*w, d, s, l);
    }
    bool up(int d) {
        optional_int s, l;
        return list->scroll_up(*w, d, s, l);
    }
    bool nav(const char16_t* k) { return list->navigate_to(tool::value(tool::ustring(k)), optional_int()); }
};

TEST_F(vlist, a_new_list_asks_for_a_window_from_its_top_or_its_end) {
    make(1000);
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0], "{length:160,where:1}");
    EXPECT_EQ(el->n_children(), 160);
    EXPECT_EQ(list->items_after, 840);
    EXPECT_EQ(y(), 0);

    make(1000, "#l { vertical-align: bottom }");
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0], "{length:160,where:-1}");
    EXPECT_EQ(list->items_before, 840);
    EXPECT_EQ(y(), 160 * ROW - 100);
    EXPECT_EQ(top_item(), 990);

    make(1000, "", 12); // already filled: nothing until scrolled down
    EXPECT_TRUE(source->requests.empty());
}

TEST_F(vlist, the_answers_counts_are_read_by_the_direction_of_the_request) {
    make(1000);
    list->items_before = 7;
    source->skip_before = true;
    source->after_answer = tool::value(12.7);
    down(2000);
    EXPECT_EQ(list->items_after, 12);
    EXPECT_EQ(list->items_before, 7 + 10); // trimmed ten, the missing answer kept the count
    source->after_answer = tool::value(-3);
    down(2000);
    EXPECT_EQ(list->items_after, 0);
    source->after_answer = tool::value(); // written as a number again
    source->answer_counts = false;        // handled, counts left out: moreafter missing is 0
    list->items_after = 5;
    down(2000);
    EXPECT_EQ(list->items_after, 0);
}

TEST_F(vlist, scrolling_past_the_window_loads_trims_and_keeps_rows_in_place) {
    make(1000);
    source->requests.clear();
    list->perform_scroll_to(*w, {0, 160 * ROW - 110}, false);
    EXPECT_TRUE(down(10)); // 10 px left below: no request
    EXPECT_TRUE(source->requests.empty());
    EXPECT_EQ(top_item(), 150);
    EXPECT_TRUE(down(10));
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0], "{length:10,start:160,where:1}");
    EXPECT_EQ(el->n_children(), 160);
    EXPECT_EQ(list->items_before, 10);
    EXPECT_EQ(top_item(), 151);
    EXPECT_EQ(y(), 1410);

    list->go_to_item(*w, 5, 0);
    ASSERT_EQ(list->items_before, 5);
    EXPECT_EQ(y(), 0);
    EXPECT_TRUE(up(10)); // five rows arrive above: the position moves down by them
    EXPECT_EQ(list->items_before, 0);
    EXPECT_EQ(y(), 5 * ROW - 10);
    EXPECT_EQ(top_item(), 4);
}

TEST_F(vlist, a_request_that_brings_nothing_marks_the_edge) {
    make(30);
    EXPECT_TRUE(down(50));
    EXPECT_EQ(y(), 50);
    EXPECT_TRUE(down(500)); // nothing more: the end of the content
    EXPECT_EQ(y(), 30 * ROW - 100);
    EXPECT_EQ(list->bottom_edge_item.ptr(), el->last_element());
    list->perform_scroll_to(*w, {0, 5}, false);
    EXPECT_TRUE(up(10));
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(list->top_edge_item.ptr(), el->first_element());
    EXPECT_FALSE(up(10)); // already there
}

TEST_F(vlist, a_resize_pulls_the_content_end_to_the_viewport_bottom) {
    make(30);
    list->perform_scroll_to(*w, {0, 200}, false);
    el->set_style_attribute(html::cssa::lookup("height"), tool::wchars(u"150px"));
    w->commit_update(false);
    w->doc()->measure(*w, w->client_size);
    list->on_size_changed(*w, el);
    events();
    EXPECT_EQ(y(), 30 * ROW - 150);
}

TEST_F(vlist, page_and_item_commands_move_the_window) {
    make(1000);
    ASSERT_EQ(list->page_size, 80);
    EXPECT_TRUE(nav(u"pagenext"));
    EXPECT_EQ(list->items_before, 9);
    EXPECT_EQ(top_item(), 9);

    struct {
        const char16_t* cmd;
        int item;
    } cases[] = {{u"pageprior", 111}, {u"pagenext", 129}};
    for (auto c : cases) {
        list->go_to_item(*w, 100, 0);
        list->perform_scroll_to(*w, {0, 20 * ROW}, false);
        EXPECT_TRUE(nav(c.cmd));
        EXPECT_EQ(top_item(), c.item);
    }
    list->go_to_item(*w, 0, 0);
    EXPECT_TRUE(nav(u"itemprior"));
    EXPECT_EQ(top_item(), 0);
    EXPECT_TRUE(nav(u"end"));
    EXPECT_EQ(list->items_after, 0);
    EXPECT_EQ(el->last_element()->atts.get(html::ATTR_ID), u"999");
    if (html::scrollbar* bar = el->layout->scroll.get_vscrollbar()) {
        EXPECT_EQ(bar->position(), bar->max - bar->page) << "the last rows fill the viewport";
        EXPECT_EQ(bar->slider_pos + bar->slider_size, bar->length() - bar->plus) << "the thumb at the end";
    } else
        ADD_FAILURE() << "no bar";
    EXPECT_TRUE(nav(u"start"));
    EXPECT_EQ(top_item(), 0);
    EXPECT_EQ(list->items_before, 0);
    EXPECT_FALSE(nav(u"sideways"));

    // The animation's own notifications are not commands.
    html::event_scroll e(el, 4, 0, true, 3, 0);
    EXPECT_FALSE(list->on(*w, el, e));
}

TEST_F(vlist, the_script_calls_check_their_arguments) {
    make(1000);
    EXPECT_FALSE(list->navigate_to(tool::value(tool::ustring(u"position")), optional_int()));
    EXPECT_TRUE(list->navigate_to(tool::value(tool::ustring(u"position")), optional_int(5)));
    EXPECT_EQ(top_item(), 5);
    EXPECT_TRUE(list->navigate_to(tool::value(42), optional_int()));
    EXPECT_EQ(top_item(), 42);
    EXPECT_FALSE(list->navigate_to(tool::value(42.5), optional_int()));

    source->requests.clear();
    EXPECT_EQ(list->advance_to(-1), nullptr);
    EXPECT_EQ(list->advance_to(list->get_items_total()), nullptr);
    EXPECT_TRUE(source->requests.empty());
    element* it = list->advance_to(500);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->atts.get(html::ATTR_ID), u"500");

    w->pixels_per_inch({96, 96});
    EXPECT_FALSE(list->scroll_by(0.5f));
    EXPECT_TRUE(list->scroll_by(20.f));
    EXPECT_TRUE(list->scroll_by(-1e30f)); // saturates, no overflow
    EXPECT_EQ(y(), 0);

    struct {
        int set, window, page;
    } sizes[] = {{31, 31, 15}, {0, 160, 80}, {-4, 160, 80}};
    for (auto s : sizes) {
        list->set_sliding_window_size(s.set);
        EXPECT_EQ(list->sliding_window_size, s.window);
        EXPECT_EQ(list->page_size, s.page);
    }
    EXPECT_TRUE(list->set_items_after(-5));
    EXPECT_EQ(list->items_after, 0);
}

// A row appended while the list shows its end, then advanced to: the list
// scrolls it into view, counting the row it has just been given; by smooth
// scrolling on slow frames (a loaded machine, a debug build) as well, whole
// in view by the time the scroll takes at full rate.
TEST_F(vlist, advancing_to_a_row_just_appended_shows_it) {
    // Bound to a pretend window, as animations run only for a shown one.
    struct bound {
        html_test::headless_window& w;
        explicit bound(html_test::headless_window& hw) : w(hw) { w.set_native_handle(&w); }
        ~bound() { w.set_native_handle(nullptr); }
    } binding(*w);
    for (bool smooth : {false, true}) {
        make(1000);
        w->smooth_scroll = smooth;
        ASSERT_TRUE(nav(u"end"));
        events();
        const int bottom = y();
        for (int added = 1; added <= 3; ++added) {
            source->total = 1000 + added;
            el->append(item_source::row(999 + added), w.get());
            element* it = list->advance_to(999 + added);
            ASSERT_NE(it, nullptr);
            EXPECT_EQ(it->atts.get(html::ATTR_ID), tool::ustring(tool::string(std::to_string(999 + added).c_str())));
            events();
            for (int frame = 0; smooth && frame < 3; ++frame) { // 150 ms: 10 px take 7 steps of 16 ms
                w->advance(50);
                w->on_animation_tick();
                w->run_idle();
            }
            EXPECT_EQ(y(), bottom + added * ROW) << added << " smooth " << smooth;
            const html::recti row = it->border_box(*w, element::TO_PARENT);
            EXPECT_LE(row.e.y, y() + 100) << "the new row's bottom is in view";
        }
    }
}

TEST_F(vlist, positions_report_the_whole_list_on_the_bar_and_to_scripts) {
    make(1000);
    list->go_to_item(*w, 200, 0);
    scroll_events.clear();
    list->perform_scroll_to(*w, {0, 30}, false);
    const html::behavior::scroll_details d = list->get_scroll_details(*w);
    EXPECT_EQ(d.item_height, ROW);
    ASSERT_EQ(scroll_events.size(), 1u);
    EXPECT_EQ(scroll_events[0], std::make_pair(13, 200 * ROW + 30));
    html::scrollbar* bar = el->layout->scroll.get_vscrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->max, 1000 * ROW);
    EXPECT_EQ(bar->position(), 200 * ROW + 30);

    EXPECT_TRUE(list->set_items_before(300)); // the bar in items
    EXPECT_EQ(bar->max, 300 + 80 + list->items_after);
    EXPECT_EQ(bar->position(), 300 + 3);
}

TEST_F(vlist, animated_scrolls_pump_rows_at_the_window_ends) {
    make(1000);
    list->start_scroll_animation(*w, el, {0, 48.f}, html::EVENT_SOURCE(1));
    EXPECT_FALSE(list->anim->touch);
    EXPECT_FLOAT_EQ(list->anim->speed.y, 2.f);
    EXPECT_FLOAT_EQ(list->anim->decay, 0.86f);
    list->start_scroll_animation(*w, el, {0, 48.f}, html::EVENT_SOURCE(3));
    EXPECT_TRUE(list->anim->touch);
    EXPECT_FLOAT_EQ(list->anim->speed.y, 48.f);
    EXPECT_FLOAT_EQ(list->anim->decay, 0.97f);

    list->perform_scroll_to(*w, {0, 160 * ROW - 100}, false);
    source->requests.clear();
    EXPECT_TRUE(list->scroll_by(*w, el, {0, 50})); // past the window's end: pumped, retried
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0], "{length:20,start:160,where:1}");
    EXPECT_EQ(el->n_children(), 160);
    EXPECT_EQ(list->items_before, 20);
    EXPECT_EQ(top_item(), 155);

    unsigned bits = 3;
    list->is_scroll_over(*w, el, bits);
    EXPECT_EQ(bits, 0u);
    list->items_before = 0;
    bits = 3;
    list->is_scroll_over(*w, el, bits);
    EXPECT_EQ(bits, 1u);
}

TEST_F(vlist, rows_of_no_height_never_divide_by_zero) {
    make(1000, "#l > div { height: 0 }");
    const html::behavior::scroll_details d = list->get_scroll_details(*w);
    EXPECT_EQ(d.item_height, 1);
    EXPECT_TRUE(list->go_to_scroll_pos(*w, 5000));
}

} // namespace

namespace {

// A million items: the window never holds more than its size while the list
// runs down through the edges of its window; the times go to the log.
TEST_F(vlist, a_million_rows_keep_the_window_bounded) {
    using clock = std::chrono::steady_clock;
    make(1000000);
    const auto t0 = clock::now();
    list->go_to_item(*w, 500000, 0); // one 80-row request with its re-measure
    const double request_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    int most = 0, edges = 0;
    double edge_ms = 0;
    for (int i = 0; i < 300; ++i) {
        const size_t asked = source->requests.size();
        const auto s = clock::now();
        list->scroll_by(*w, el, {0, 48}); // a wheel notch
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - s).count();
        if (source->requests.size() != asked) ++edges, edge_ms += ms;
        most = std::max(most, el->n_children());
    }
    EXPECT_LE(most, 160);
    EXPECT_GT(edges, 0);
    EXPECT_GT(list->items_before, 500000);
    printf("[ vlist    ] 80-row request %.2f ms, notch at the window's edge %.2f ms, children at most %d\n",
           request_ms, edges ? edge_ms / edges : 0.0, most);
}

} // namespace
