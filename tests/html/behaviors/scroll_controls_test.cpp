// Stand-alone scrollbars, swipe and drag scrolling, table column resizers,
// driven through the view's real mouse handling on a headless view.
#include <deque>
#include <functional>
#include "controls_fixture.h"
#include "gool/cursor.h"
#include "html/behaviors/column_resizer.h"
#include "html/behaviors/passport.h"
#include "html/behaviors/scrollbar_ctl.h"
#include "html/behaviors/swipe.h"
#include "html/css/style.h"
#include "html/layout/layout_data.h"
#include "html/paint/scroll_animator.h"
#include "html/view/event.h"
#include "sdk/eom_passport.h"

namespace scroll_controls_test {

using namespace html_test;
using html::element;
using html::pointi;

namespace {

// The view's nested loop, fed recorded steps: each call runs one, and the
// loop ends when none are left.
struct loop_window : headless_window {
    // Consumed from the front, one step per call of do_event(). Steps must be queued before the
    // mouse press that enters the nested loop, because that press returns only when the loop has
    // ended.
    std::deque<std::function<void()>> steps;
    int loop_calls = 0;
    // A false return ends the caller's loop, so a test can't hang: it comes as soon as the queue
    // is empty, or when the caller doesn't want to wait.
    bool do_event(html::DO_EVENT_MANNER manner, bool& result) override {
        ++loop_calls;
        result = true;
        if (manner != html::DO_EVENT_WAIT || steps.empty()) return false;
        // The step leaves the queue before it runs, so a step may queue others, and steps.size()
        // afterwards counts exactly those that were not run.
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
        return true;
    }
};

// Every behavior event the document hears, as "code/reason@id".
struct all_events : html::ctl {
    // Subscribes to behavior events alone, so mouse and scroll traffic doesn't reach this
    // listener.
    explicit all_events(strings& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // Lets four codes through and drops the rest, as well as the sinking pass that would log
        // an event twice. Codes are logged in decimal, so 0x17 appears as "23" and 0xB0 as "176";
        // 0xF0 is logged by its event name.
        if (e.is_sinking() || !(code == 0x17 || code == 0xB0 || code == 149 || code == 0xF0)) return false;
        tool::ustring id = e.target ? e.target->atts.get(html::ATTR_ID) : tool::ustring();
        std::string name = code == 0xF0 ? tool::string(e.name).c_str() : std::to_string(code);
        log.push_back(name + "/" + std::to_string(e.reason()) + "@" + tool::string(id).c_str());
        // Only named events can be answered with true, and only when a test asks for it. The
        // others are merely noted, so listening doesn't change what the controls do.
        return code == 0xF0 && answer_custom;
    }
    // Refers to the fixture's list, which must outlive the listener.
    strings& log;
    bool answer_custom = false;
};

// Takes every scroll request of its element.
struct scroll_taker : html::ctl {
    // Consumes the request on its way up. The bar then has to treat the scroll as done by someone
    // else.
    bool on(html::view&, element*, html::event_scroll& e) override { return !e.is_sinking(); }
};

struct scroll_controls : ::testing::Test {
    tool::handle<loop_window> w{new loop_window()};
    strings log;
    all_events* listener = nullptr;

    // Registers the behaviors by name, before a page's CSS can ask for them. GoogleTest calls this
    // once for each test suite derived from the fixture, so the init functions run several times
    // in one process.
    static void SetUpTestSuite() {
        html::behavior::init_scrollbar();
        html::behavior::init_gestures();
        html::behavior::init_table_ctl();
    }
    // Size, update and measuring come in this order because the tests click at fixed coordinates
    // and need a finished layout. The body margin is zero so that those coordinates count from the
    // window's corner.
    void load(const std::string& body, const std::string& css = "") {
        w->fake_mouse = false;
        w->dispatch_behavior_events = true;
        const std::string html = "<style>body { margin: 0 } " + css + "</style><body>" + body;
        w->load_html(tool::bytes((const unsigned char*)html.data(), html.size()), "file:///d/a.htm");
        w->on_size({600, 400});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        // A fresh listener for each page. The document holds it, so the pointer is good only until
        // the next load or stop.
        listener = new all_events(log);
        w->doc()->attach_behavior(*w, listener);
    }
    void TearDown() override { w->stop(); }

    element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    // The cast isn't checked: the class has to match the behavior name. If the element lacks the
    // behavior the result is null, which the loaders assert on; a missing id fails earlier, inside
    // the call.
    template <class C> C* ctl_of(const char16_t* id, const char* name) {
        return static_cast<C*>(at(id)->get_named_behavior(tool::chars(name)));
    }
    // Runs the idle work that delivers posted events, at most eight rounds, then hands over the
    // log and leaves it empty. An empty result therefore means nothing new since the last call.
    strings events() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        strings out;
        out.swap(log);
        return out;
    }
    // The button mask defaults to none, a plain hover. A drag has to pass 1 for the main button,
    // or the move looks as if the button were up.
    void move(pointi p, unsigned buttons = 0) { w->on_mouse(2, buttons, 0, p, 4); }
    void press(pointi p, unsigned button = 1) { w->on_mouse(4, button, 0, p, 4); }
    void release(pointi p, unsigned button = 1) { w->on_mouse(3, button, 0, p, 4); }
    // Moves first, so the pointer is already over the target when the button goes down.
    void click(pointi p) {
        move(p);
        press(p);
        release(p);
    }
};

// --- scroll-bar

struct scroll_bars : scroll_controls {
    html::behavior::scrollbar_ctl* bar = nullptr;
    // There is no "for" attribute, so the bar belongs to no element and keeps its own position and
    // range.
    void load_free() {
        load("<widget id=sb type=hscrollbar></widget>",
             "#sb { behavior: scroll-bar; display: block; width: 200px; height: 16px }");
        bar = ctl_of<html::behavior::scrollbar_ctl>(u"sb", "scroll-bar");
        ASSERT_TRUE(bar);
    }
    // The free bar is 200 px long with 16 px buttons: the track after the
    // slider starts at 58 px at position 0.
    void page_plus() { click({150, 8}); }
    // At position 0 the slider sits against the first button and leaves no track before it to
    // click, so the request is made directly. It asks for 0 - 25 = -25, which lies outside the
    // range on purpose.
    void page_minus() { bar->notify(*w, *at(u"sb"), html::scrollbar::SCROLL_PAGE_MINUS, bar->position() - bar->page, 4); }
};

TEST_F(scroll_bars, a_free_bar_reports_user_moves_once_and_script_moves_never) {
    load_free();
    EXPECT_EQ(bar->position(), 0);
    // The defaults when the markup sets no range: 0 to 100 with a page of 25. That gives a slider
    // of 168 * 25 / 100 = 42 px after the 16 px button, so the free track starts at 58.
    EXPECT_EQ((std::vector<int>{bar->min, bar->max, bar->page, bar->step}), (std::vector<int>{0, 100, 25, 10}));
    EXPECT_FALSE(bar->vertical);
    page_plus();
    EXPECT_EQ(bar->position(), 25);
    // Reason 4 is a page forward; the page back further down gives 5.
    EXPECT_EQ(events(), (strings{"23/4@sb"}));

    EXPECT_TRUE(bar->api_set_position(50));
    EXPECT_EQ(bar->position(), 50);
    // A move by script changes the position without an event. Otherwise a script that sets the
    // position from its change handler would call itself.
    EXPECT_EQ(events(), strings{});

    // Back at 0 by script: the same user move as before is news again.
    EXPECT_TRUE(bar->api_set_position(0));
    page_plus();
    EXPECT_EQ(bar->position(), 25);
    EXPECT_EQ(events(), (strings{"23/4@sb"}));

    // Requests, not positions, are compared: -25 twice reports once.
    bar->api_set_position(0);
    // A value no request here will equal, so that the next request counts as new whatever was
    // reported before.
    bar->last_notified = -12345;
    page_minus();
    // The request for -25 is clamped and the position stays 0, yet it is reported, because it
    // differs from the last request. The repeat asks for -25 again and stays silent.
    EXPECT_EQ(bar->position(), 0);
    EXPECT_EQ(events(), (strings{"23/5@sb"}));
    page_minus();
    EXPECT_EQ(events(), strings{});

    tool::value v;
    at(u"sb")->get_value(*w, v, 0);
    EXPECT_EQ(v.get_int(-1), 0);
}

TEST_F(scroll_bars, a_handler_on_the_bar_takes_the_request_and_nothing_is_posted) {
    load_free();
    // Sits on the bar's own element, so it sees the request before the bar applies it.
    at(u"sb")->attach_behavior(*w, new scroll_taker());
    page_plus();
    EXPECT_EQ(bar->position(), 0);
    EXPECT_EQ(events(), strings{});
    // The flag must be cleared on this path too, where the request is taken by another handler and
    // the bar does nothing itself.
    EXPECT_FALSE(bar->in_scroll);
}

TEST_F(scroll_bars, the_type_chooses_the_axis_and_a_vertical_bar_is_as_wide_as_the_system_bar) {
    // An unknown type is tried beside vscrollbar to show the fallback, which is a horizontal bar.
    load("<widget id=v type=vscrollbar></widget><widget id=o type=other></widget>",
         "widget { behavior: scroll-bar; display: inline-block; height: 100px }");
    auto* v = ctl_of<html::behavior::scrollbar_ctl>(u"v", "scroll-bar");
    auto* o = ctl_of<html::behavior::scrollbar_ctl>(u"o", "scroll-bar");
    EXPECT_TRUE(v->vertical);
    EXPECT_FALSE(o->vertical);
    int h = 0;
    // A bar answers only for its thickness: width when vertical, height when horizontal. For its
    // length it returns false and leaves the size to the layout.
    EXPECT_TRUE(v->get_auto_width(*w, at(u"v"), h));
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(o->get_auto_height(*w, at(u"o"), h));
    EXPECT_EQ(h, 16);
    EXPECT_FALSE(o->get_auto_width(*w, at(u"o"), h));
}

TEST_F(scroll_bars, a_bound_bar_drives_its_target_and_follows_it) {
    // The "for" attribute holds a selector that binds the bar to the scrolling box. The box takes
    // y from 0 to 100 and the bar 100 to 200, so a click at y = 190 hits the arrow between 184 and
    // 200.
    load("<div id=t><div style='height: 400px'></div></div><widget id=b type=vscrollbar for='#t'></widget>",
         "#t { overflow: auto; width: 100px; height: 100px } "
         "#b { behavior: scroll-bar; display: block; height: 100px; width: 16px }");
    auto* b = ctl_of<html::behavior::scrollbar_ctl>(u"b", "scroll-bar");
    element* t = at(u"t");
    html::scroll_ctx& sc = t->layout->scroll;
    // The bar is registered with the target as its external scrollbar, and the target then makes
    // no vertical one of its own.
    EXPECT_EQ(sc.external_vsb(), static_cast<html::scrollbar*>(b));
    EXPECT_EQ(sc.get_vscrollbar(), nullptr);
    b->on_size_changed(*w, at(u"b"));
    // The range comes from the target: 400 px of content in a view of 100 px, which is the page.
    EXPECT_EQ(b->max - b->min, 400);
    EXPECT_EQ(b->page, 100);

    // The next arrow is the bar's last 16 px; steps may scroll by animation.
    click({8, 190});
    // The long first step lets waiting timers fall due. The sixty ticks of 16 ms that follow add
    // up to 960 ms, enough for a smooth scroll to come to rest before the positions are compared.
    w->advance(1000);
    for (int i = 0; i < 60; ++i) {
        w->advance(16);
        w->on_animation_tick();
        w->run_idle();
    }
    EXPECT_GT(t->scroll_pos().y, 0);
    // The link works in both directions: the click on the bar scrolled the target, and the
    // target's new position came back to the bar.
    EXPECT_EQ(b->position(), t->scroll_pos().y);
    EXPECT_EQ(events(), strings{}) << "the target took it";

    at(u"b")->detach_named_behavior(*w, tool::chars("scroll-bar"));
    // Detaching has to clear the target's pointer, or the target would go on using a bar that no
    // longer exists.
    EXPECT_EQ(sc.external_vsb(), nullptr);
}

TEST_F(scroll_bars, a_bound_bar_keeps_its_range_when_the_target_does_not_scroll) {
    for (const char* overflow : {"visible", "hidden"}) {
        load("<div id=t><div style='height: 400px'></div></div><widget id=b type=vscrollbar for='#t'></widget>",
             std::string("#t { overflow: ") + overflow + "; width: 100px; height: 100px } "
             "#b { behavior: scroll-bar; display: block; height: 100px }");
        auto* b = ctl_of<html::behavior::scrollbar_ctl>(u"b", "scroll-bar");
        // Unlikely values, different from the defaults and from the target's sizes, so any
        // overwrite by on_size_changed() shows.
        b->set_ranges(*w, *at(u"b"), 5, 55, 7, 3);
        b->on_size_changed(*w, at(u"b"));
        EXPECT_EQ((std::vector<int>{b->min, b->max, b->page, b->step}), (std::vector<int>{5, 55, 7, 3})) << overflow;
        // The old window is stopped before it is replaced, so the second pass starts with nothing
        // left from the first.
        w->stop();
        w = new loop_window();
    }
}

// Stands in for the host's atom table: the same name gives the same number throughout the run. The
// lowest bit is forced on, so no name yields 0.
UINT64 atom_of(const char* name) { return std::hash<std::string>()(name) | 1; }

TEST_F(scroll_bars, the_script_class_sets_and_reads_the_model) {
    load_free();
    // The table pointer is static and shared by all views. It is swapped only while the passport
    // is built and put back before the first ASSERT, since a failed one would leave the test with
    // the pointer still aimed at a local variable.
    const OSTREL_API* saved = html::view::plugin_api;
    OSTREL_API table{};
    // Only the atom lookup is filled in; every other entry is null. Building the passport can
    // therefore use nothing else from the table.
    table.OstrelAtomValue_api = &atom_of;
    html::view::plugin_api = &table;
    eom_passport_t* p = bar->asset_get_passport();
    html::view::plugin_api = saved;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, atom_of("scrollbar"));
    // Finds a property by the atom of its name. An unknown name gives null, which the callers use
    // unchecked, so they must ask for names that exist.
    auto prop = [&](const char* n) {
        for (UINT64 i = 0; i < p->property_count; ++i)
            if (p->properties[i].name == atom_of(n)) return &p->properties[i];
        return static_cast<const eom_property_def_t*>(nullptr);
    };
    // Reads a property as a script would, through its getter. The cast relies on tool::value
    // having the layout of the plain VALUE. The -999 marks a result that isn't a number.
    auto get = [&](const char* n) {
        tool::value out;
        prop(n)->getter(bar->as_asset(), reinterpret_cast<VALUE*>(&out));
        return out.get_int(-999);
    };
    // The order is position, min, max, page, step. The numbers all differ, so two swapped
    // arguments would show in the check below.
    tool::value args[5] = {tool::value(30), tool::value(10), tool::value(210), tool::value(50), tool::value(5)};
    tool::value ok;
    ASSERT_EQ(p->method_count, 1u);
    EXPECT_EQ(p->methods[0].params, 5u);
    p->methods[0].func(bar->as_asset(), 5, reinterpret_cast<VALUE*>(args), reinterpret_cast<VALUE*>(&ok));
    EXPECT_TRUE(ok.get_bool(false));
    EXPECT_EQ((std::vector<int>{get("position"), get("min"), get("max"), get("page"), get("step")}),
              (std::vector<int>{30, 10, 210, 50, 5}));
    // Without a setter the property is read-only: a script changes the range only through the
    // method with five arguments.
    EXPECT_EQ(prop("min")->setter, nullptr);

    tool::value far(500), yes(true);
    prop("position")->setter(bar->as_asset(), reinterpret_cast<VALUE*>(&far));
    // The last position that still shows a full page: 210 - 50 = 160.
    EXPECT_EQ(get("position"), 160) << "clamped to max - page";
    // Lifts the clamp, so the same request for 500 is now kept as it is, even beyond max.
    prop("overscroll")->setter(bar->as_asset(), reinterpret_cast<VALUE*>(&yes));
    prop("position")->setter(bar->as_asset(), reinterpret_cast<VALUE*>(&far));
    EXPECT_EQ(get("position"), 500);
    EXPECT_EQ(events(), strings{});

    // Without a view the bar answers false.
    html::behavior::scrollbar_ctl loose;
    EXPECT_FALSE(loose.api_values(1, 0, 10, 1, 1));
}

// --- swipe

struct swipes : scroll_controls {
    html::behavior::swipe_ctl* sw = nullptr;
    // #s scrolls vertically only (or horizontally only).
    void load_swipe(bool vertical = true) {
        // The content is four times as long as the box, on one axis only, and the other axis is
        // hidden. Strokes along the scrolling axis drag the content; those across it can be
        // swipes.
        load(vertical ? "<div id=s><div style='height: 400px'></div></div>"
                      : "<div id=s><div style='width: 400px; height: 10px'></div></div>",
             std::string("#s { behavior: swipe; width: 100px; height: 100px; ") +
                 (vertical ? "overflow-y: auto; overflow-x: hidden }" : "overflow-x: auto; overflow-y: hidden }"));
        sw = ctl_of<html::behavior::swipe_ctl>(u"s", "swipe");
        ASSERT_TRUE(sw);
    }
    // Presses at `from`, then one move per step, `ms` apart, each by (dx, dy).
    void stroke(pointi from, int moves, pointi by, uint32_t ms, bool up = true) {
        // The clock is set forward before each move, so every move is `ms` after the one before,
        // and the release is `ms` after the last. With up = false the button stays down and the
        // caller goes on with the same drag.
        move(from);
        press(from);
        pointi p = from;
        for (int i = 0; i < moves; ++i) {
            w->now += ms;
            p = p + by;
            move(p, 1);
        }
        if (up) {
            w->now += ms;
            release(p);
        }
    }
    html::scroll_animator* flinging() {
        // Null when the element has no animations or none of them is a scroll animator, so null
        // means no fling is running.
        element* s = at(u"s");
        return s->animations ? html::find_animation<html::scroll_animator>(s->animations.get()) : nullptr;
    }
};

TEST_F(swipes, quick_straight_strokes_across_the_scrolling_axis_are_swipes) {
    // The reason tells the direction: 4 left, 6 right, 8 up, 2 down. Number and straightness of
    // the moves decide, not the distance: four moves of 1 px are a swipe, three of 10 px aren't,
    // and moves of 10 by 8 px are too diagonal. The slow rows stay just below the time limits, 790
    // ms sideways and 190 ms up or down.
    struct stroke_case {
        int moves;
        pointi by;
        uint32_t ms;
        bool vertical_element;
        const char* want;
    } cases[] = {
        {5, {-10, 0}, 10, true, "176/4@s"},  {5, {10, 0}, 10, true, "176/6@s"},
        {5, {-1, 0}, 790, true, "176/4@s"},  {3, {-10, 0}, 10, true, ""},
        {4, {-1, 0}, 10, true, "176/4@s"},   {5, {0, -10}, 10, false, "176/8@s"},
        {5, {0, 10}, 190, false, "176/2@s"}, {5, {-10, 8}, 10, true, ""},
    };
    for (const stroke_case& c : cases) {
        load_swipe(c.vertical_element);
        stroke({50, 50}, c.moves, c.by, c.ms);
        const strings got = events();
        EXPECT_EQ(got, c.want[0] ? strings{c.want} : strings{}) << c.moves << " moves by " << c.by.x << "," << c.by.y;
        EXPECT_EQ(flinging(), nullptr) << "a swipe does not fling";
        // Each case gets a new window, so no samples, animation or clock time carry over from the
        // stroke before.
        w->stop();
        w = new loop_window();
    }
}

TEST_F(swipes, one_long_pause_spoils_the_stroke) {
    // Horizontal strokes allow 800 ms between moves, vertical ones 200 ms.
    for (auto [vertical_el, by, pause] : {std::tuple{true, pointi(-10, 0), 801u}, {false, pointi(0, -10), 201u}}) {
        load_swipe(vertical_el);
        move({50, 50});
        press({50, 50});
        pointi p(50, 50);
        for (int i = 0; i < 5; ++i) {
            // Only the third move is late, by 1 ms more than allowed, while the others take 10 ms.
            // One pause is enough, even though the stroke as a whole is quick.
            w->now += i == 2 ? pause : 10;
            p = p + by;
            move(p, 1);
        }
        release(p);
        EXPECT_EQ(events(), strings{});
        w->stop();
        w = new loop_window();
    }
}

TEST_F(swipes, dragging_scrolls_along_the_scrolling_axis_and_a_fast_release_flings) {
    load_swipe();
    element* s = at(u"s");
    stroke({50, 80}, 3, {0, -10}, 20, false);
    // Three moves of 10 px upward scroll the content down by 30: it follows the pointer.
    EXPECT_EQ(s->scroll_pos().y, 30);
    w->now += 10;
    move({60, 70}, 1); // diagonal
    // The move from (50,50) to (60,70) goes 10 px sideways and 20 px down. It is too diagonal to
    // count as a drag, so the content stays at 30.
    EXPECT_EQ(s->scroll_pos(), pointi(0, 30));
    release({60, 70});
    EXPECT_EQ(flinging(), nullptr) << "the last moves were slow or diagonal";

    // 10 px per 2 ms is 5 px/ms, taken as 3; the release adds a still sample.
    stroke({50, 80}, 3, {0, -10}, 2, false);
    // The release comes 2 ms after the last move at the same place, and that still sample brings
    // the speed down from 3 to 2.
    w->now += 2;
    release({50, 50});
    html::scroll_animator* a = flinging();
    ASSERT_TRUE(a);
    // Only the scrolling axis is thrown; the other stays idle.
    EXPECT_EQ(a->mode_y, html::scroll_animator::SPEED);
    EXPECT_EQ(a->mode_x, html::scroll_animator::IDLE);
    EXPECT_FLOAT_EQ(a->speed.y, -2.f) << "the animator's sense: negative scrolls on down";
    // The throw goes on the way the drag went.
    const int dragged_to = s->scroll_pos().y;
    // Steps the animator by hand with times 16 ms apart, like display frames, so the result
    // doesn't depend on the view's own ticks.
    for (int i = 1; i <= 5; ++i) a->step(*w, s, w->now + 16 * i);
    EXPECT_GT(s->scroll_pos().y, dragged_to);
    EXPECT_EQ(events(), strings{});
}

TEST_F(swipes, other_buttons_are_ignored_and_no_mouse_event_is_consumed) {
    load_swipe();
    element* s = at(u"s");
    move({50, 80});
    press({50, 80}, 2);
    for (int i = 1; i <= 5; ++i) {
        w->now += 10;
        move({50 - 10 * i, 80 - 10 * i}, 2);
    }
    release({0, 30}, 2);
    EXPECT_EQ(s->scroll_pos(), pointi());
    // The stroke isn't even recorded: no samples were taken, so nothing is left that a later press
    // could mistake for its own.
    EXPECT_EQ(sw->sample_count(), 0);
    EXPECT_EQ(events(), strings{});

    html::event_mouse down(s, 4, {50, 50}, 1);
    // Handed to the behavior directly to see its answer. It starts tracking but returns false, so
    // the press still reaches whatever lies inside the element, such as a link.
    EXPECT_FALSE(sw->on(*w, s, down));
    EXPECT_TRUE(sw->tracking);
    html::event_mouse up(s, 3, {50, 50}, 1);
    EXPECT_FALSE(sw->on(*w, s, up));
    // Checked after the release: the stroke must not leave the mouse captured.
    EXPECT_EQ(w->get_capture(), nullptr);
}

TEST_F(swipes, the_touch_scroll_handler_follows_the_scrollbars) {
    load("<div id=s><div style='height: 400px'></div></div><div id=n>x</div>",
         "#s { overflow: auto; width: 100px; height: 100px }");
    // No CSS asks for the behavior here. The call attaches it because the box can scroll, and a
    // second call finds the same one and doesn't add another.
    html::ctl* c = html::setup_touch_scroll_handler(*w, at(u"s"));
    ASSERT_TRUE(c);
    EXPECT_STREQ(c->behavior_name(), "swipe");
    EXPECT_EQ(html::setup_touch_scroll_handler(*w, at(u"s")), c);
    // The behavior is put on an element that doesn't scroll, so the setup call has something to
    // remove. It returns null and takes the behavior off.
    at(u"n")->attach_behavior(*w, tool::chars("swipe"));
    EXPECT_EQ(html::setup_touch_scroll_handler(*w, at(u"n")), nullptr);
    EXPECT_EQ(at(u"n")->get_named_behavior(tool::chars("swipe")), nullptr);
}

// --- column-resizer

struct resizers : scroll_controls {
    html::behavior::column_resizer_ctl* rs = nullptr;
    // The resizer sits on the div around the table. Spacing, padding and borders are zero, so with
    // columns of 100 px the cell edges fall on round numbers: the first ends at 100.
    void load_table(const std::string& cells, const std::string& css = "") {
        load("<div id=r><table id=tb><thead><tr>" + cells +
                 "</tr></thead><tbody><tr><td id=d1>1</td><td>2</td><td>3</td></tr></tbody></table></div>",
             "#r { behavior: column-resizer } table { border-spacing: 0 } th, td { padding: 0; border: 0; height: 20px } " + css);
        rs = ctl_of<html::behavior::column_resizer_ctl>(u"r", "column-resizer");
        ASSERT_TRUE(rs);
    }
    html::recti box(const char16_t* id) { return at(id)->border_box(*w, element::TO_VIEW); }
    int width(const char16_t* id) { return at(id)->content_box(*w).width(); }
    // What the resizer answers for a move over the cell at x (view), and its cursor.
    bool grip_at(const char16_t* id, int x, int cmd = 0x8002) {
        element* c = at(id);
        html::event_mouse e(c, cmd, {x, box(id).s.y + 2}, 0);
        // The position is given relative to the resizer's element, as for an event delivered
        // there, while the target is the cell itself.
        e.pos_local = e.pos_in_view - box(u"r").s;
        const bool r = rs->on(*w, at(u"r"), e);
        // A grip must show in the cursor exactly when it is answered with true. The mask strips
        // the flag bits from the command, so 0x8002 counts as 2. The double click, 5, is left out
        // because its answer comes from the event's listener.
        if ((cmd & 0xFFF) != 5) EXPECT_EQ(r, e.cursor.get() == gool::cursor::system(7));
        return r;
    }
    // Empty when the cell has no style or no defined width. The unit ppx stands for physical
    // pixels.
    std::string runtime_width(const char16_t* id) {
        const html::style* s = at(id)->style.get();
        return s && s->width.is_defined() ? tool::string(s->width.to_string()).c_str() : "";
    }
    // Presses on the grip at x; the loop then moves to each of xs and releases.
    void drag(const char16_t* id, int x, std::vector<int> xs) {
        // Everything is queued first, since the press at the end enters the nested loop and
        // returns only after the release. The list must not be empty, because the release takes
        // its last entry.
        const int y = box(id).s.y + 2;
        for (int to : xs) w->steps.push_back([this, to, y] { move({to, y}, 1); });
        w->steps.push_back([this, y, xs] { release({xs.back(), y}); });
        move({x, y});
        press({x, y});
    }
};

TEST_F(resizers, a_grip_is_the_trailing_edge_of_a_head_cell) {
    load_table("<th id=a>A</th><th id=b>B</th><th id=c>C</th>", "th { width: 100px }");
    const int edge = box(u"a").e.x;
    // The grip is 3 px wide: edge - 3 is still inside it, edge - 4 isn't.
    EXPECT_TRUE(grip_at(u"a", edge - 3));
    EXPECT_TRUE(grip_at(u"a", edge - 1, 0x8FFF));
    EXPECT_FALSE(grip_at(u"a", edge - 4));
    EXPECT_FALSE(grip_at(u"a", 50));
    EXPECT_TRUE(grip_at(u"c", box(u"c").e.x - 1)) << "fixed widths: the last cell has one";
    EXPECT_FALSE(grip_at(u"d1", box(u"d1").e.x - 1)) << "body cells have none";

    load_table("<th id=a>A</th><th id=b>B</th><th id=c>C</th>", "table { direction: rtl } th { width: 100px }");
    // In a right-to-left table the trailing edge is the left one, so the grip moves to the start
    // of the box and the right edge has none.
    EXPECT_TRUE(grip_at(u"a", box(u"a").s.x + 2));
    EXPECT_FALSE(grip_at(u"a", box(u"a").e.x - 2));
}

TEST_F(resizers, fixed_and_flexible_cells_limit_the_grips) {
    load_table("<th id=a>A</th><th id=b>B</th><th id=c>C</th>",
               "#a { width: 1* } #b { min-width: 100px; max-width: 100px } #c { width: 100px }");
    EXPECT_FALSE(grip_at(u"b", box(u"b").e.x - 1)) << "min-width = max-width";
    EXPECT_FALSE(grip_at(u"c", box(u"c").e.x - 1)) << "a flexible cell before the last";
    // The flexible cell itself can be dragged; being 1* takes the grip away only from the last
    // cell.
    EXPECT_TRUE(grip_at(u"a", box(u"a").e.x - 1));
}

TEST_F(resizers, dragging_a_grip_sets_the_width_and_reports_once) {
    load_table("<th id=a>A</th><th id=b>B</th><th id=c>C</th>", "th { width: 100px } #b { max-width: 200px }");
    drag(u"a", box(u"a").e.x - 1, {105, 110, 121});
    // The new width is written into the cell's style, not just into the layout, so it survives the
    // next layout pass.
    EXPECT_EQ(runtime_width(u"a"), "120ppx");
    EXPECT_FALSE(rs->tracking);
    EXPECT_EQ(w->get_capture(), nullptr);
    // Three moves changed the width three times. The release changes nothing and adds no event.
    EXPECT_EQ(events(), (strings{"149/0@a", "149/0@a", "149/0@a"})) << "one per change";
    EXPECT_EQ(width(u"a"), 120);
}

TEST_F(resizers, a_drag_ends_when_the_capture_is_taken_away) {
    load_table("<th id=a>A</th><th id=b>B</th><th id=c>C</th>", "th { width: 100px }");
    element* b = at(u"b");
    // The first step lets another element grab the mouse in mid-drag; the second is a move that
    // must never be handled.
    w->steps.push_back([this, b] { w->set_capture(b); });
    w->steps.push_back([this] { move({130, 10}, 1); });
    move({box(u"a").e.x - 1, 10});
    press({box(u"a").e.x - 1, 10});
    EXPECT_FALSE(rs->tracking);
    EXPECT_EQ(w->get_capture(), b) << "the new holder keeps it";
    // The remaining step is the move to 130. It was not taken from the queue, so the loop ended
    // because of the lost capture and not for want of steps, and the width stays 100.
    EXPECT_EQ(w->steps.size(), 1u) << "the loop stopped at once";
    EXPECT_EQ(width(u"a"), 100);
}

TEST_F(resizers, a_double_click_on_a_grip_asks_the_cell) {
    load_table("<th id=a>A</th><th id=b>B</th><th id=c>C</th>", "th { width: 100px }");
    for (bool answer : {false, true}) {
        listener->answer_custom = answer;
        // Position 99 is the last pixel of the first cell. The resizer returns what the listener
        // answered, so an application can take over the double click, for example to fit the
        // column to its content.
        EXPECT_EQ(grip_at(u"a", 99, 5), answer);
        EXPECT_EQ(events(), (strings{"doubleclick-gap/0@a"}));
    }
    // Away from the grip the double click isn't the resizer's business: it returns false and sends
    // no event.
    EXPECT_FALSE(grip_at(u"a", 50, 5));
    EXPECT_EQ(events(), strings{});
}

} // namespace

} // namespace scroll_controls_test
