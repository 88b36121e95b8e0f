// Nested event loops, modal windows and the file and folder questions of the
// platform view on the headless desktop, whose scripted chooser answers.
#include <gtest/gtest.h>
#include <glib.h>
#include <functional>
#include <string>
#include <vector>
#include "gool/cursor.h"
#include "html/view/window_params.h"
#include "main_context.h"
#include "osx/application.h"
#include "osx/file_names.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "tool/async/dispatch.h"
#include "tool/value.h"
#include "xgl/application.h"
#include "xgl/window.h"
#include "headless_windows.h"

namespace nested_loop_test {

namespace {

using desktop::input;

// The returned std::string copies the characters before the temporary tool::string that owns them
// is destroyed.
std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// The view behind the fixture's windows. It writes down the input that reaches it and counts timer
// calls, so a test can tell after a nested loop what was delivered while the loop ran.
class loop_view : public xgl::window {
public:
    explicit loop_view(const html::window_params& p) : xgl::window(p) {}
    // A key is logged when cmd is 0, under the engine's code and not the native one: a fed press
    // of native key 38 shows up as "key 65".
    bool on_key(int cmd, int key, unsigned, int) override {
        if (cmd == 0) log.push_back("key " + std::to_string(key));
        return false;
    }
    bool on_mouse(int cmd, unsigned, unsigned, html::pointi, unsigned) override {
        log.push_back("mouse " + std::to_string(cmd));
        return false;
    }
    // Timers of any id add to the same count, so a test that reads ticks should run one timer per
    // view.
    bool on_timer(uint64_t uid) override {
        ++ticks;
        return true;
    }
    // show_modal's answer depends on this value: with 42 stored it is true, with the default value
    // left in place it is false.
    tool::value get_retval() override { return retval; }
    std::vector<std::string> log;
    int ticks = 0;
    tool::value retval;
};

using osx_test::later;

// The monotonic clock counts microseconds; dividing as double keeps the fraction, so 2500 elapsed
// units give 2.5 ms.
double ms_since(gint64 start) { return double(g_get_monotonic_time() - start) / 1000.0; }

// Takes a native key code. The keyval stays at its default, so a test that needs one sets it on
// the returned input.
input key_press(unsigned keycode) {
    input in;
    in.kind = input::key_press;
    in.keycode = keycode;
    return in;
}

input button(input::kind_t kind) {
    input in;
    in.kind = kind;
    in.button = 1;
    in.x = 10;
    in.y = 10;
    return in;
}

class nested_loops : public osx_test::headless_windows<loop_view> {
protected:
    // Tests close windows themselves, so `made` may hold pointers to views that are gone. The
    // lookup by pointer value has to come before nv->window(), which would otherwise read a dead
    // view. The base class then closes what was opened by other means, and its TearDown turns the
    // loop afterwards.
    void close_windows() override {
        for (osx::native_view* nv : made)
            if (osx::find_native_view(nv) && nv->window()) nv->window()->close(true);
        headless_windows::close_windows();
    }
    // The result is null when no window could be made; `made` takes just the real ones, so
    // close_windows needs no null check.
    osx::native_view* window() {
        osx::native_view* nv = osx::create_window(0x6, nullptr);
        if (nv) made.push_back(nv);
        return nv;
    }
    // The unchecked casts here and in hw hold because SetUp installs a maker that returns this
    // fixture's view type and puts the headless desktop in use.
    static loop_view* lv(osx::native_view* nv) { return static_cast<loop_view*>(nv->engine()); }
    static desktop::headless_window* hw(osx::native_view* nv) { return static_cast<desktop::headless_window*>(nv->window()); }

    // Plain pointers that own nothing and stay listed after their windows close; look them up with
    // find_native_view before use.
    std::vector<osx::native_view*> made;
};

// A null filter becomes a default-made wchars, which must give the same empty list as an empty
// string.
std::vector<std::string> extensions(const char16_t* filter) {
    std::vector<std::string> out;
    osx::each_extension(filter ? tool::wchars(filter) : tool::wchars(), [&](tool::wchars e) { out.push_back(utf8(e)); });
    return out;
}

TEST(file_names, extensions_of_filters) {
    using v = std::vector<std::string>;
    // Captions and patterns alternate between the bars, and a part may hold several patterns split
    // by semicolons. "*.*" names no single extension and adds nothing.
    EXPECT_EQ(extensions(u"Web pages|*.htm;*.html|All files|*.*"), (v{"htm", "html"}));
    // A pattern without a dot still adds an entry, an empty one, so such a filter differs from one
    // that yields no entries.
    EXPECT_EQ(extensions(u"X|readme"), (v{""}));
    // What follows the last dot counts, hence "gz" from "*.tar.gz"; the empty pattern between the
    // two semicolons is skipped, and "x.zip" needs no asterisk.
    EXPECT_EQ(extensions(u"Archives|*.tar.gz;;x.zip"), (v{"gz", "zip"}));
    EXPECT_EQ(extensions(u"Images"), v{});
    EXPECT_EQ(extensions(u""), v{});
    EXPECT_EQ(extensions(nullptr), v{});
}

// The chooser's type list: each caption with its patterns, as the filter
// string gives them ("*.*" is any file, so names without a dot show too).
TEST(file_names, type_lists_of_filters) {
    // The third row covers the gaps: an empty caption is replaced by its pattern text, and a
    // caption whose pattern is empty is dropped from the list.
    struct {
        const char16_t* filter;
        const char* list;
    } cases[] = {
        {u"Text files (*.txt)|*.txt|All files (*.*)|*.*", "Text files (*.txt)=*.txt / All files (*.*)=* / "},
        {u"Web pages|*.htm;*.html", "Web pages=*.htm,*.html, / "},
        {u"|*.png;;*.jpg|Nothing|", "*.png;*.jpg=*.png,*.jpg, / "},
        {u"Images", ""},
        {u"", ""},
    };
    for (const auto& c : cases) {
        std::string list;
        osx::each_filter(tool::wchars(c.filter), [&](tool::wchars caption, const tool::array<tool::ustring>& patterns) {
            list += utf8(caption) + "=";
            // A comma follows each pattern when there are several, so one pattern reads "*.txt"
            // and two read "*.htm,*.html,", which shows that they arrived as separate entries.
            for (size_t i = 0; i < patterns.size(); ++i)
                list += utf8(patterns[i]) + (patterns.size() > 1 ? "," : "");
            list += " / ";
        });
        EXPECT_EQ(list, c.list) << utf8(c.filter);
    }
}

TEST(file_names, initial_paths) {
    // The last slash divides folder from name and is dropped from the folder, except at the root,
    // where "/a.txt" must keep "/" as its folder. A path ending in a slash has an empty name.
    struct {
        const char16_t* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {u"docs/", "docs", ""},  {u"docs/a.txt", "docs", "a.txt"}, {u"a.txt", "", "a.txt"},
        {u"/a.txt", "/", "a.txt"}, {u"/", "/", ""},                 {u"", "", ""},
    };
    for (const auto& c : cases) {
        tool::ustring folder, name;
        osx::split_initial_path(c.path, folder, name);
        EXPECT_EQ(utf8(folder), c.folder) << utf8(c.path);
        EXPECT_EQ(utf8(name), c.name) << utf8(c.path);
    }
}

// A saved name without an extension takes the default one; an open
// dialog's answers and names with an extension come back as chosen.
TEST_F(nested_loops, a_saved_name_without_an_extension_takes_the_default_one) {
    osx::view* v = window()->engine();
    tool::array<tool::ustring> answer;
    // The chooser captures `answer` by reference, so each row below changes what the same chooser
    // replies.
    desk->chooser = [&](const desktop::file_question&) { return answer; };
    // The dot in "/tmp/x.d/notes" belongs to the folder and the leading dot of ".profile" starts
    // no extension, so both names still get ".txt". The default may come with or without its own
    // dot, and one dot is written either way.
    struct row {
        html::AFN_MODE mode;
        const char16_t* chosen;
        const char16_t* extension;
        const char* got;
    } rows[] = {
        {html::AFN_SAVE, u"/tmp/x/notes", u"txt", "/tmp/x/notes.txt"},
        {html::AFN_SAVE, u"/tmp/x.d/notes", u".txt", "/tmp/x.d/notes.txt"},
        {html::AFN_SAVE, u"/tmp/x/.profile", u"txt", "/tmp/x/.profile.txt"},
        {html::AFN_SAVE, u"/tmp/x/a.b", u"txt", "/tmp/x/a.b"},
        {html::AFN_SAVE, u"/tmp/x/notes", u"", "/tmp/x/notes"},
        {html::AFN_OPEN, u"/tmp/x/notes", u"txt", "/tmp/x/notes"},
    };
    for (const row& r : rows) {
        // Without a fresh array the push would append, and the earlier row's path would still
        // stand first.
        answer = tool::array<tool::ustring>();
        answer.push(r.chosen);
        tool::array<tool::ustring> got = v->ask_file_name(r.mode, u"", u"", r.extension, u"Text|*.txt");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(utf8(got[0]), r.got);
    }
}

TEST_F(nested_loops, file_questions_go_to_the_chooser_and_bring_back_its_answer) {
    osx::native_view* nv = window();
    osx::view* v = nv->engine();
    std::vector<desktop::file_question> shown;
    tool::array<tool::ustring> answer;
    // Each question is copied into `shown`, so its fields can be checked after the dialog call has
    // returned.
    desk->chooser = [&](const desktop::file_question& q) {
        shown.push_back(q);
        return answer;
    };

    answer.push(u"/tmp/x/a.txt");
    tool::array<tool::ustring> got = v->ask_file_name(html::AFN_SAVE, u"Save it", u"docs/", u"", u"Text|*.txt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, desktop::file_question::save);
    EXPECT_EQ(utf8(shown[0].title), "Save it");
    EXPECT_EQ(utf8(shown[0].folder), "docs");
    EXPECT_EQ(utf8(shown[0].name), "");
    ASSERT_EQ(shown[0].extensions.size(), 1u);
    EXPECT_EQ(utf8(shown[0].extensions[0]), "txt");
    ASSERT_EQ(shown[0].filters.size(), 1u);
    EXPECT_EQ(utf8(shown[0].filters[0].caption), "Text");
    EXPECT_EQ(shown[0].parent, nv->window());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(utf8(got[0]), "/tmp/x/a.txt");
    EXPECT_TRUE(hw(nv)->is_visible()); // the window comes back after the dialog

    v->ask_file_name(html::AFN_SAVE, u"", u"docs/a.txt", u"", u"");
    EXPECT_EQ(utf8(shown[1].folder), "docs");
    EXPECT_EQ(utf8(shown[1].name), "a.txt");
    EXPECT_EQ(shown[1].extensions.size(), 0u);
    EXPECT_EQ(shown[1].filters.size(), 0u);

    // Several answers: one in mode 0, all in the chooser's order in mode 1.
    answer.push(u"/tmp/x/b.txt");
    got = v->ask_file_name(html::AFN_OPEN, u"Open", u"", u"", u"");
    EXPECT_EQ(shown[2].kind, desktop::file_question::open);
    ASSERT_EQ(got.size(), 1u);
    got = v->ask_file_name(html::AFN_OPEN_MULTIPLE, u"Open", u"", u"", u"");
    EXPECT_EQ(shown[3].kind, desktop::file_question::open_several);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(utf8(got[0]), "/tmp/x/a.txt");
    EXPECT_EQ(utf8(got[1]), "/tmp/x/b.txt");

    // An empty answer is how the scripted chooser cancels.
    answer = tool::array<tool::ustring>(); // cancelled
    EXPECT_EQ(v->ask_file_name(html::AFN_OPEN, u"", u"", u"", u"").size(), 0u);

    // The path goes both ways: it names the starting folder, keeps its value when the question is
    // cancelled, and is overwritten when a folder is chosen.
    tool::ustring path(u"/start");
    EXPECT_FALSE(v->ask_folder_name(u"Pick", path));
    EXPECT_EQ(shown.back().kind, desktop::file_question::choose_folder);
    EXPECT_EQ(utf8(shown.back().folder), "/start");
    EXPECT_EQ(utf8(path), "/start");
    answer.push(u"/chosen");
    EXPECT_TRUE(v->ask_folder_name(u"Pick", path));
    EXPECT_EQ(utf8(path), "/chosen");
}

TEST_F(nested_loops, manners_end_as_they_should) {
    osx::native_view* nv = window();
    osx::view* v = nv->engine();
    bool result = false;

    gint64 t = g_get_monotonic_time();
    EXPECT_TRUE(v->do_event(html::DO_EVENT_ONE_TURN, result));
    EXPECT_TRUE(result);
    double one_turn = ms_since(t);
    EXPECT_LT(one_turn, 60);

    t = g_get_monotonic_time();
    EXPECT_TRUE(v->do_event(html::DO_EVENT_DRAIN, result));
    double drain = ms_since(t);
    // A drain with nothing to do still lasts a while before it gives up; the three-timer case
    // below depends on this quiet time.
    EXPECT_GE(drain, 15);
    EXPECT_LT(drain, 100);

    // Waiting: only a dispatched event ends it, however many empty turns pass.
    bool fired = false;
    later(70, [&] { fired = true; });
    t = g_get_monotonic_time();
    EXPECT_TRUE(v->do_event(html::DO_EVENT_WAIT, result));
    EXPECT_TRUE(fired);
    // The timer is set for 70 ms; the lower bound leaves 10 ms of slack.
    EXPECT_GE(ms_since(t), 60);

    // Draining keeps going while events come.
    int count = 0;
    // The timers are 10 ms apart, less than the 15 ms that a quiet drain lasts at least, so each
    // one comes before the drain gives up.
    for (unsigned ms : {5u, 15u, 25u}) later(ms, [&] { ++count; });
    EXPECT_TRUE(v->do_event(html::DO_EVENT_DRAIN, result));
    EXPECT_EQ(count, 3);

    // Other manners: one turn, false.
    later(1, [&] { ++count; });
    // The sleep makes the 1 ms timer due before the call, so a single turn is enough to take count
    // from 3 to 4.
    g_usleep(3000);
    EXPECT_FALSE(v->do_event(html::DO_EVENT_MANNER(9), result));
    EXPECT_EQ(count, 4);

    // The task queue's posted work, once.
    bool ran = false;
    v->dispatch->exec([&] { ran = true; });
    v->do_event(html::DO_EVENT_POSTED, result);
    EXPECT_TRUE(ran);

    // The cost of a turn that dispatches something: an idle source stays due.
    guint busy = g_idle_add([](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    t = g_get_monotonic_time();
    // The idle source is ready on every turn, so no turn waits and the average is the cost of
    // dispatching. It is printed, not checked, since it depends on the machine.
    for (int i = 0; i < 200; ++i) v->do_event(html::DO_EVENT_ONE_TURN, result);
    double per_turn = ms_since(t) / 200;
    g_source_remove(busy);

    printf("[ one turn without events %.1f ms, a drain %.1f ms, a busy turn %.3f ms ]\n", one_turn, drain, per_turn);
}

TEST_F(nested_loops, a_closing_window_ends_its_loop_with_false_and_a_stopped_view_answers_false) {
    osx::native_view* nv = window();
    // The handle keeps the view alive past the closing of its window, so that it can still be
    // asked afterwards.
    tool::handle<osx::view> v(nv->engine());
    desktop::headless_window* w = hw(nv);
    later(10, [w] { w->close(true); });
    bool result = false;
    EXPECT_FALSE(v->do_event(html::DO_EVENT_WAIT, result));
    for (int manner : {0, 1, 2, 3, 4}) {
        gint64 t = g_get_monotonic_time();
        EXPECT_FALSE(v->do_event(html::DO_EVENT_MANNER(manner), result)) << manner;
        EXPECT_LT(ms_since(t), 5) << manner;
    }
}

TEST_F(nested_loops, timers_of_other_views_keep_firing) {
    osx::native_view* a = window();
    osx::native_view* b = window();
    uint64_t unused = 0;
    lv(b)->set_timer(7, 5, unused);
    bool result;
    // Each wait on window a ends with some dispatched event, not necessarily b's timer, so the
    // loop allows up to 20 waits for two ticks.
    for (int i = 0; i < 20 && lv(b)->ticks < 2; ++i) a->engine()->do_event(html::DO_EVENT_WAIT, result);
    EXPECT_GE(lv(b)->ticks, 2);
    lv(b)->set_timer(7, 0, unused);
}

TEST_F(nested_loops, drag_loop_ends_on_release_or_escape) {
    osx::native_view* nv = window();
    osx::view* v = nv->engine();
    desktop::headless_window* w = hw(nv);
    // The value -1 also stands for a missing cursor, so the check fails if the callback did not
    // run or no cursor was set.
    int stock_during = -1;
    desktop::window* grabbed = nullptr;
    // This runs inside the drag's nested loop, where the cursor and the grab can be seen; the grab
    // is gone again once do_event returns.
    later(5, [&] {
        stock_during = gool::cursor::current() ? gool::cursor::current()->stock() : -1;
        grabbed = desk->grabbed;
        w->feed(key_press(38)); // a key other than Escape reaches the window
        w->feed(button(input::button_release));
    });
    bool result = false;
    // The return value is true for both endings. `result` tells them apart: true after the button
    // release, false after Escape.
    EXPECT_TRUE(v->do_event(html::DO_EVENT_DRAG, result));
    EXPECT_TRUE(result);
    EXPECT_EQ(stock_during, 15);
    EXPECT_EQ(grabbed, w);
    EXPECT_EQ(desk->grabbed, nullptr);
    ASSERT_GE(lv(nv)->log.size(), 2u);
    EXPECT_EQ(lv(nv)->log[0], "key 65");
    // rfind from position 0 tests whether the entry starts with "mouse", whatever command number
    // follows.
    EXPECT_EQ(lv(nv)->log.back().rfind("mouse", 0), 0u); // the release reached the view

    later(5, [&] {
        input esc = key_press(9);
        esc.keyval = 0xff1b;
        w->feed(esc);
    });
    EXPECT_TRUE(v->do_event(html::DO_EVENT_DRAG, result));
    EXPECT_FALSE(result);
}

TEST_F(nested_loops, modal_window_runs_until_closed) {
    osx::native_view* owner = window();
    osx::native_view* dialog = window();
    osx::view* d = dialog->engine();
    // The owner has to be set before show_modal, which disables it while the dialog runs and
    // enables it again at the end.
    d->set_owner(owner->engine());
    owner->engine()->set_window_state(2);
    int was = owner->engine()->get_window_state();
    ASSERT_TRUE(was == 2 || was == 4) << was;

    // The owner's timer keeps firing while the modal window runs.
    uint64_t unused = 0;
    lv(owner)->set_timer(3, 5, unused);
    // These start as the opposite of what is expected, so a callback that did not run makes the
    // checks fail.
    bool owner_enabled_during = true, modal_during = false;
    desktop::window* modal_for = nullptr;
    // A lambda cannot name itself, so it receives itself as an argument. It looks again every 5 ms
    // until the owner's timer has ticked three times, then notes the state of both windows and
    // closes the dialog.
    auto close_when_ticked = [&](auto& self) -> void {
        if (lv(owner)->ticks < 3) {
            later(5, [&self] { self(self); });
            return;
        }
        owner_enabled_during = owner->engine()->is_enabled();
        modal_during = hw(dialog)->modal;
        modal_for = hw(dialog)->modal_for;
        // The return value must be in place before the close that ends show_modal.
        lv(dialog)->retval = tool::value(42);
        hw(dialog)->close(true);
    };
    later(5, [&] { close_when_ticked(close_when_ticked); });
    EXPECT_TRUE(d->show_modal());
    EXPECT_EQ(owner->engine()->get_window_state(), 1); // shown first
    EXPECT_GE(lv(owner)->ticks, 3);
    EXPECT_FALSE(owner_enabled_during);
    EXPECT_TRUE(modal_during);
    EXPECT_EQ(modal_for, owner->window());
    EXPECT_TRUE(owner->engine()->is_enabled());
    lv(owner)->set_timer(3, 0, unused);

    // Without a return value: false.
    osx::native_view* plain = window();
    later(5, [&] { hw(plain)->close(true); });
    EXPECT_FALSE(plain->engine()->show_modal());

    // A view that takes no focus of its own answers at once.
    osx::native_view* bare = osx::create_bare_view(nullptr);
    EXPECT_FALSE(bare->engine()->show_modal());
    // The bare view did not come from window() and is not in `made`, so the test reports its
    // closing by hand.
    bare->on_closed();
}

} // namespace

} // namespace nested_loop_test
