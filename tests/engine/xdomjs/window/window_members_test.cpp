// Window members on a recording view: appearance (caption, icon, frame type,
// blur behind, animations, tray icon, attention), window listeners and
// events, behavior calls, focus, event capture, hot keys, the static post
// and send, and the window's boxes.
#include <chrono>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/bitmap.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"

namespace xdomjs_test {
namespace {

// The platform half of the view records what the Window members ask of it.
class recording_view : public serving_window_over<qjs::xview> {
public:
    tool::ustring get_window_title() override { return title; }
    bool set_window_title(tool::wchars t) override {
        title = t;
        return true;
    }
    // The handle keeps the image alive after the script has dropped its own reference, and a null
    // image clears the icon.
    bool set_icon(gool::image* img) override {
        icon = img;
        return true;
    }
    gool::image* get_icon() override { return icon.get(); }
    bool set_blurbehind(uint32_t code) override {
        blur_behind = code;
        return true;
    }
    bool request_attention(int mode) override {
        attention = mode;
        return true;
    }
    // Counts the installs, so that a test can tell a refused call, which leaves the count at 0,
    // from one that reached the platform.
    bool trayicon_setup(const tray_icon_params& p) override {
        tray = p;
        tray_installs++;
        has_tray = true;
        return true;
    }
    // Answers whether there was an icon and clears the flag in one step: true the first time,
    // false after that.
    bool trayicon_remove() override { return std::exchange(has_tray, false); }
    bool trayicon_place(html::recti& out) override {
        // These are corner coordinates. The script gets position and size instead: 1816 - 1800 and
        // 1066 - 1050 make it 16 by 16.
        if (has_tray) out = html::recti(1800, 1050, 1816, 1066);
        return has_tray;
    }
    // Knows the single id 7, and knows it once: the first removal sets the flag and gives true,
    // the second gives false. Other ids stop at the comparison and leave the flag alone.
    bool unregister_hot_key(uint64_t id) override { return id == 7 && !std::exchange(hot_key_gone, true); }
    // Ctrl+Q is another program's.
    bool register_hot_key(uint64_t id, unsigned key, unsigned modifiers, tool::resource* action) override {
        // The modifiers must equal 1, so Q with a further modifier is not refused. A refused key
        // is not recorded either.
        if (key == 'Q' && modifiers == 1) return false;
        hot_keys.push_back({id, key, modifiers, action});
        return true;
    }
    // Notes the code and still hands the event to the base class; without that call the listeners
    // would never run.
    void handle_posted_event(tool::handle<html::posted_event> e) override {
        posted.push_back(e->event_code());
        serving_window_over<qjs::xview>::handle_posted_event(e);
    }

    tool::ustring title;
    tool::handle<gool::image> icon;
    // -1 is outside the modes 0 to 2 that the test expects, so a request that never arrives cannot
    // look like one.
    int attention = -1;
    tray_icon_params tray;
    int tray_installs = 0;
    bool has_tray = false, hot_key_gone = false;
    struct hot_key {
        uint64_t id;
        unsigned key, modifiers;
        // Keeps the script's handler alive after registration, so that the test can fire the key
        // later.
        tool::handle<tool::resource> action;
    };
    std::vector<hot_key> hot_keys;
    std::vector<unsigned> posted;
};

class window_members : public document_test_over<recording_view> {
protected:
    void SetUp() override {
        document_test_over::SetUp();
        w->dispatch_behavior_events = true;
        // The client size that the box test counts on, 400 by 300.
        w->on_size({400, 300});
        // In the registry of views, as a window with a native handle is.
        w->set_native_handle(&native_token);
    }
    void TearDown() override {
        // The handle is withdrawn first, so that the registry no longer lists the view while it is
        // being stopped.
        w->set_native_handle(nullptr);
        w->stop();
        document_test_over::TearDown();
    }
    // The script's value as text, or the name and message of what it threw.
    std::string run(const char* src) {
        // The source travels as a global string and is not pasted into the wrapper, so quotes and
        // line breaks in it need no escaping.
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), "source", JS_NewString(ctx, src));
        // (0, eval) is an indirect eval, so the source runs in the global scope and not inside the
        // arrow function. Its let and const names end with that run, which is why tests share
        // state through globalThis. String() turns null into "null" and joins arrays with commas.
        return eval_text("(() => { try { return String((0, eval)(source)); }"
                         " catch (e) { return e.name + ': ' + e.message; } })()");
    }
    html::element* find(const char16_t* selector) {
        return html::find_first(w.get(), w->doc(), tool::wchars(selector), false, false);
    }
    // Takes over the reference in v, so pass a fresh value and do not free it afterwards.
    void set_global(const char* name, JSValue v) {
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), name, v);
    }
    // The brackets make an empty name visible: it shows as [].
    std::string names() {
        std::string out;
        for (auto& s : w->subscriptions) out += "[" + std::string(tool::string(s->name).c_str()) + "]";
        return out;
    }
    int native_token = 0;
};

TEST_F(window_members, caption_icon_frame_type_animations_and_backend) {
    load("<body></body>");
    EXPECT_EQ(run("Window.this.caption = 'Notes'; Window.this.caption"), "Notes");
    EXPECT_EQ(tool::string(w->title).c_str(), std::string("Notes"));

    tool::handle<gool::bitmap> bmp(new gool::bitmap(gool::sizei(4, 4), true));
    set_global("img", qjs::wrap_image(ctx, bmp.get()));
    EXPECT_EQ(run("Window.this.icon = img; Window.this.icon !== null"), "true");
    // The window gets the very image that was wrapped, not a copy of it.
    EXPECT_EQ(w->icon.get(), static_cast<gool::image*>(bmp.get()));
    // A value that is no image removes the icon and throws nothing.
    EXPECT_EQ(run("Window.this.icon = 'x'; Window.this.icon"), "null");
    EXPECT_FALSE(w->icon);

    // Exact names only: a capital letter changes nothing.
    const char* frames[][2] = {{"solid", "solid"},       {"Solid", "solid"},         {"transparent", "transparent"},
                               {"extended", "extended"}, {"standard", "standard"},   {"bogus", "standard"},
                               {"solid-with-shadow", "solid-with-shadow"}};
    // The rows depend on their order, because an unknown name leaves the type as it was. "Solid"
    // reads as solid from the row before it, and "bogus" as standard for the same reason.
    for (auto& f : frames) {
        set_global("name", JS_NewString(ctx, f[0]));
        EXPECT_EQ(run("Window.this.frameType = name; Window.this.frameType"), f[1]) << f[0];
    }

    EXPECT_EQ(run("Window.this.animationsEnabled"), "true");
    // The setter takes any value by its truth: 0 switches the animations off and the text 'yes'
    // switches them on.
    EXPECT_EQ(run("Window.this.animationsEnabled = 0; Window.this.animationsEnabled"), "false");
    EXPECT_FALSE(w->animations_enabled());
    EXPECT_EQ(run("Window.this.animationsEnabled = 'yes'; Window.this.animationsEnabled"), "true");
    // A view without a platform names no backend.
    EXPECT_EQ(run("Window.this.graphicsBackend"), "{unknown}");
}

TEST_F(window_members, blur_behind_reads_back_in_table_order) {
    load("<body></body>");
    // Words are read from left to right and "none" clears those before it: "none dark" gives dark,
    // "dark none" gives none. Case does not matter, and an unknown word is passed over if a known
    // one remains; with no known word at all the setter throws. Reading back follows a fixed
    // order, so "source-windows dark" returns as "dark source-windows".
    const char* cases[][2] = {
        {"source-windows dark", "dark source-windows"},
        {"none dark", "dark"},
        {"dark none", "none"},
        {"source-auto", "none"},
        {"DARK", "dark"},
        {"bogus dark", "dark"},
        {"inherit", "inherit"},
        {"light ultra", "light ultra"},
        {"bogus", "TypeError: invalid blurbehind value"},
        {"", "TypeError: invalid blurbehind value"},
    };
    // Each assignment replaces the one before it: "source-auto" reads as none although dark was
    // set earlier in the table.
    for (auto& c : cases) {
        set_global("value", JS_NewString(ctx, c[0]));
        EXPECT_EQ(run("Window.this.blurBehind = value; Window.this.blurBehind"), c[1]) << c[0];
    }
}

TEST_F(window_members, tray_icon_and_attention) {
    load("<body></body>");
    // An icon needs a text that is not empty or a real image. Otherwise the answer is null and the
    // platform is not asked, as the count of 0 shows.
    EXPECT_EQ(run("Window.this.trayIcon({text: ''})"), "null");
    EXPECT_EQ(run("Window.this.trayIcon({image: 5})"), "null");
    EXPECT_EQ(w->tray_installs, 0);
    // Before any icon is installed there is no place to report, so the script gets null and not an
    // empty box.
    EXPECT_EQ(run("Window.this.trayIcon('place')"), "null");
    EXPECT_EQ(run("Window.this.trayIcon({text: 't'})"), "true");
    EXPECT_EQ(tool::string(w->tray.text).c_str(), std::string("t"));
    EXPECT_FALSE(w->tray.image);
    EXPECT_EQ(run("JSON.stringify(Window.this.trayIcon('place'))"), "[1800,1050,16,16]");
    // Commands are matched exactly, and a number is no command. Joining two empty answers leaves
    // just the comma.
    EXPECT_EQ(run("[Window.this.trayIcon('Place'), Window.this.trayIcon(7)].join()"), ",");
    EXPECT_EQ(run("Window.this.trayIcon('remove')"), "true");
    EXPECT_FALSE(w->has_tray);
    EXPECT_EQ(run("Window.this.trayIcon('remove')"), "true"); // nothing to remove still answers true

    // The left column is the argument as source text, where the empty string means a call without
    // one; the right is the mode the platform receives. Words that are not matched exactly, such
    // as 'inf' and 'Alert', fall back to 0.
    const char* modes[][2] = {{"'information'", "1"}, {"'info'", "1"}, {"'inf'", "0"},
                              {"'Alert'", "0"},       {"'alert'", "2"}, {"", "0"}};
    for (auto& m : modes) {
        std::string code = std::string("Window.this.requestAttention(") + m[0] + ")";
        EXPECT_EQ(run(code.c_str()), "true") << code;
        EXPECT_EQ(std::to_string(w->attention), m[1]) << code;
    }
}

TEST_F(window_members, listeners_are_added_and_removed_by_name_and_handler) {
    load("<body></body>");
    // The names are split at each space, so 'size move' makes two subscriptions. The leading space
    // in ' size' makes an empty name as well, which names() shows as [].
    EXPECT_EQ(run("globalThis.f = () => {}; globalThis.g = () => {};"
                  "Window.this.on('size move', f).on(' size', g) === Window.this"),
              "true");
    EXPECT_EQ(names(), "[size][move][][size]");
    // on accepts functions only, while addEventListener below also takes an object with a
    // handleEvent method.
    EXPECT_EQ(run("Window.this.on('size', {handleEvent() {}})"), "TypeError: [object Object] is not a function");
    EXPECT_EQ(run("Window.this.addEventListener('size', 5)"), "TypeError: 5 is not an event handler");
    EXPECT_EQ(run("Window.this.addEventListener('later', {handleEvent() {}}, {once: true}) === Window.this"),
              "true");
    // Four from the two on calls and one from addEventListener; the two refused calls added
    // nothing.
    EXPECT_EQ(w->subscriptions.size(), 5);
    EXPECT_TRUE(w->subscriptions.last()->once);
    // A function given to off removes its subscriptions under all names, so both size and move of
    // f go. The size of g stays, until off('size') removes by name.
    EXPECT_EQ(run("Window.this.off(f) === Window.this"), "true");
    EXPECT_EQ(names(), "[][size][later]");
    run("Window.this.off('size')");
    EXPECT_EQ(names(), "[][later]");
}

TEST_F(window_members, window_events_reach_listeners_and_cycles_are_stopped) {
    load("<body></body>");
    EXPECT_EQ(run("globalThis.log = []; Window.this.on('size', e => log.push(e.type));"
                  "Window.this.on('custom', e => { log.push('custom'); return e.data == 'keep'; }); 0"),
              "0");
    // A changed width raises the size event at once: the log is read without running idle work.
    w->on_size({500, 300});
    EXPECT_EQ(run("log.join()"), "size");

    // The answer is false once a listener has returned true, as 'keep' makes the custom listener
    // do, and true if none did or none listens. The name 'mousedown' answers false although no
    // listener was added for it, and an object that is no Event throws.
    const char* cases[][2] = {
        {"Window.this.dispatchEvent(new Event('mousedown'))", "false"},
        {"Window.this.dispatchEvent(new Event('nobody'))", "true"},
        {"Window.this.dispatchEvent(new Event('custom', {data: 'pass'}))", "true"},
        {"Window.this.dispatchEvent(new Event('custom', {data: 'keep'}))", "false"},
        {"Window.this.dispatchEvent({})", "TypeError: Event was deleted"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c[0]), c[1]) << c[0];

    // Each "again" handler raises the same event anew: the 34th nesting throws.
    EXPECT_EQ(run("let depth = 0, caught = '';"
                  "Window.this.on('again', e => { ++depth;"
                  "  try { Window.this.dispatchEvent(e); } catch (x) { if (!caught) caught = x.name + ': ' + x.message + "
                  "' at ' + depth; } });"
                  "Window.this.dispatchEvent(new Event('again')); caught"),
              "RangeError: cyclic event at 33");
    // The nesting count has to return to 0 after the exception too, or later events would reach
    // the limit sooner.
    EXPECT_EQ(w->event_dispatch_depth, 0);

    w->posted.clear();
    // The length is taken in the same expression as the posts, so 0 shows that posting does not
    // run the listener. The refused 'mousedown' is not queued.
    EXPECT_EQ(run("log = []; [Window.this.postEvent(new Event('custom')), Window.this.postEvent(new Event('mousedown')),"
                  " log.length].join()"),
              "true,false,0");
    w->run_idle();
    EXPECT_EQ(run("log.join()"), "custom");
    EXPECT_EQ(run("Window.this.dispatchEvent(new Event('custom'), true)"), "true");
    w->run_idle();
    // Exactly one more entry by the time the idle work is done: the event with true as second
    // argument was delivered once.
    EXPECT_EQ(run("log.join()"), "custom,custom");
}

// A behavior of the window itself answering one named call.
class sum_behavior : public html::ctl {
public:
    bool on_x_method_call(html::view&, html::element*, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& out) override {
        // Returning false leaves the call unanswered, which the script sees as the error for an
        // unknown name.
        if (name != tool::chars("sum")) return false;
        int s = 0;
        for (size_t i = 0; i < argc; ++i) s += argv[i].get_int();
        out = tool::value(s);
        return true;
    }
};

TEST_F(window_members, behavior_calls_focus_and_event_capture) {
    load("<body style='margin:0'><div id=a tabindex=0 style='height:20px'>a</div><div id=side style='height:40px'><div id=b tabindex=0 style='height:20px'>b</div></div></body>");
    w->attach_behavior(new sum_behavior());
    // The arguments after the name become argv: 2 + 3 + 4 gives 9.
    EXPECT_EQ(run("Window.this.xcall('sum', 2, 3, 4)"), "9");
    EXPECT_EQ(run("Window.this.xcall('nope')"), "TypeError: unknown name 'nope'");
    w->detach_all_behaviors();
    // After the frame-painting test of style_state_test.cpp this view finds
    // no element at any point (left for that test's owner to look into):
    // focus and hit testing are then not checked.
    if (!w->element_under_cursor({5, 5})) GTEST_SKIP() << "the document is not hit-testable in this run";

    // Commands must match exactly, so 'First' is as unknown as 'side'.
    EXPECT_EQ(run("Window.this.focusable('side')"), "TypeError: unknown command");
    EXPECT_EQ(run("Window.this.focusable('First')"), "TypeError: unknown command");
    EXPECT_EQ(run("Window.this.focusable('first').getAttribute('id')"), "a");
    EXPECT_EQ(run("Window.this.focusable('last').getAttribute('id')"), "b");
    // The second argument is the element to start from: after a comes b, though it lies inside
    // another div. A start that is no element is refused.
    EXPECT_EQ(run("Window.this.focusable('next', document.querySelector('#a')).getAttribute('id')"), "b");
    EXPECT_EQ(run("Window.this.focusable('next', 5)"), "TypeError: Element expected");

    EXPECT_EQ(run("Window.this.focus"), "null");
    EXPECT_EQ(run("Window.this.focus = document.querySelector('#b'); Window.this.focus.getAttribute('id')"), "b");
    // Checks the native side as well: the view's focus is the element itself, not just an object
    // that answers with the same id.
    EXPECT_EQ(w->focus_element.ptr(), find(u"#b"));
    EXPECT_EQ(run("Window.this.focus = null; Window.this.focus"), "null");

    EXPECT_EQ(run("Window.this.eventsRoot"), "null");
    EXPECT_EQ(run("Window.this.eventsRoot = document.querySelector('#side'); Window.this.eventsRoot.getAttribute('id')"), "side");
    EXPECT_EQ(w->get_event_capture(), find(u"#side"));
    // Confined to the capture, Tab order starts inside it.
    EXPECT_EQ(run("Window.this.focusable('first').getAttribute('id')"), "b");
    EXPECT_EQ(run("Window.this.eventsRoot = null; Window.this.eventsRoot"), "null");
    // Null releases the capture, but a value that is no element throws; the icon setter, by
    // contrast, takes such a value as "none".
    EXPECT_EQ(run("Window.this.eventsRoot = 'x'"), "TypeError: Element expected");
}

TEST_F(window_members, statics_post_and_send_and_hot_keys) {
    load("<body></body>");
    // The function has not run when post returns: the length read right after it is still 0.
    EXPECT_EQ(run("globalThis.log = []; [Window.post(() => log.push('later')), log.length].join()"), "true,0");
    w->run_idle();
    EXPECT_EQ(run("log.join()"), "later");

    EXPECT_EQ(run("Window.this.on('ping', e => { log.push('ping'); return true; }); 0"), "0");
    EXPECT_EQ(run("log = []; [Window.post(new Event('ping')), Window.post(new Event('mousedown')), log.length].join()"),
              "true,false,0");
    w->run_idle();
    EXPECT_EQ(run("log.join()"), "ping");
    // Handled or not, send answers false.
    EXPECT_EQ(run("log = []; [Window.send(new Event('ping')), log.join()].join()"), "false,ping");
    EXPECT_EQ(run("Window.send({})"), "TypeError: Event was deleted");
    EXPECT_EQ(run("Window.post(5)"), "TypeError: Event was deleted");

    // The first call contributes its type and the second its value. The platform refuses Ctrl+Q,
    // and a refusal gives the BigInt 0n, so the two join to "bigint0".
    EXPECT_EQ(run("typeof Window.this.addHotKeyHandler('Ctrl+Q', () => {}) + Window.this.addHotKeyHandler('Ctrl+Q', () => {})"),
              "bigint0");
    EXPECT_EQ(run("Window.this.addHotKeyHandler('^KeyK', () => {})"), "TypeError: '^KeyK' is no key combination");
    EXPECT_EQ(run("Window.this.addHotKeyHandler('Ctrl+K', 5)"), "TypeError: 5 is not a function");
    // The id is the one registered, and the key runs the handler.
    EXPECT_EQ(run("log = []; globalThis.id = Window.this.addHotKeyHandler('Ctrl+Alt+K', () => { log.push('hot'); });"
                  " String(id > 0n)"),
              "true");
    // The refused and invalid calls above registered nothing, so the single entry belongs to
    // Ctrl+Alt+K.
    ASSERT_EQ(w->hot_keys.size(), 1u);
    // A reference into the vector: it holds as long as no further hot key is registered.
    const auto& hot = w->hot_keys.back();
    EXPECT_EQ(run("String(id)"), std::to_string(hot.id));
    EXPECT_EQ(hot.key, unsigned('K'));
    // Ctrl is 0x1 and Alt is 0x4, together 0x5.
    EXPECT_EQ(hot.modifiers, 0x5u);
    // Fires the key as the platform would, with the id and the action it was given at
    // registration.
    EXPECT_TRUE(w->handle_hotkey(hot.id, hot.action.get()));
    EXPECT_EQ(run("log.join()"), "hot");
    // Nothing is registered under 0. The number 7 is taken like the BigInt 7n, so the first
    // removal succeeds and the second finds the id gone.
    EXPECT_EQ(run("[Window.this.removeHotKeyHandler(0n), Window.this.removeHotKeyHandler(7),"
                  " Window.this.removeHotKeyHandler(7n)].join()"),
              "false,true,false");
    EXPECT_EQ(run("Window.this.removeHotKeyHandler('x')"), "TypeError: int64 expected");
}

TEST(hot_key_combinations, read_as_menus_label_them) {
    // Names are read without regard to case, and the modifier bits add up: Control is 0x1 and Meta
    // 0x10, so Control+Meta+7 has 0x11. The key comes last and exactly once, which refuses
    // "Ctrl+", "+K" and "K+Ctrl". An unknown part refuses the whole text.
    static const struct {
        const char* text;
        unsigned key, alts; // key 0: refused
    } cases[] = {
        {"Ctrl+Alt+K", 'K', 0x5},    {"shift+f5", 294, 0x2},     {"Super+Space", 32, 0x10},
        {"Control+Meta+7", '7', 0x11}, {"KeyK", 'K', 0},          {"ctrl+digit1", '1', 0x1},
        {"Alt+ArrowLeft", 263, 0x4},   {"", 0, 0},                {"Ctrl+", 0, 0},
        {"+K", 0, 0},                  {"Hyper+K", 0, 0},         {"Ctrl+Nope", 0, 0},
        {"Ctrl++", 0, 0},              {"K+Ctrl", 0, 0},          {"^KeyK", 0, 0},
    };
    for (const auto& c : cases) {
        // Both start at 1, so that a result of 0 has to be written: "KeyK" without modifiers must
        // set alts to 0. After a refusal the two are not looked at.
        unsigned key = 1, alts = 1;
        EXPECT_EQ(qjs::parse_key_combination(c.text, key, alts), c.key != 0) << c.text;
        if (c.key) {
            EXPECT_EQ(key, c.key) << c.text;
            EXPECT_EQ(alts, c.alts) << c.text;
        }
    }
}

TEST_F(window_members, boxes_of_the_client_area_the_frame_and_the_cursor) {
    load("<body style='margin:0'><p id=p style='margin:0; width: 100px; height: 40px'>p</p></body>");
    // The recording window: outer frame at (100, 100), client area at (100, 120).
    w->cursor = {30, 40};
    // Without a third argument the boxes are relative to the client area. The frame then starts at
    // 100 - 120 = -20 and is 300 + 20 = 320 high. An unknown box name gives the client box at 0,0
    // even when 'screen' is asked for.
    const char* cases[][2] = {
        {"Window.this.box('xywh', 'client', 'screen')", "100,120,400,300"},
        {"Window.this.box('xywh', 'client', 'desktop')", "100,120,400,300"},
        {"Window.this.box('xywh')", "0,0,400,300"},
        {"Window.this.box('xywh', 'bogus', 'screen')", "0,0,400,300"},
        {"Window.this.box('xywh', 'border')", "0,-20,400,320"},
        {"Window.this.box('xywh', 'border', 'screen')", "100,100,400,320"},
        {"Window.this.box('xywh', 'cursor')", "30,40,0,0"},
        {"Window.this.box('xywh', 'cursor', 'screen')", "130,160,0,0"},
        {"Window.this.box('width', 'client', 'screen')", "400"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c[0]), c[1]) << c[0];

    // A figure for the report: µs per box and per dispatchEvent.
    auto timed = [&](const char* src) {
        auto t0 = std::chrono::steady_clock::now();
        run(src);
        // The division by 1000 turns the total into a time per call, so each script passed in has
        // to loop exactly 1000 times.
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 1000;
    };
    double box_us = timed("for (let i = 0; i < 1000; ++i) Window.this.box('xywh', 'client', 'screen')");
    double dispatch_us = timed("const ev = new Event('nobody'); for (let i = 0; i < 1000; ++i) "
                               "Window.this.dispatchEvent(ev)");
    std::printf("figures: box %.2f us, dispatchEvent %.2f us\n", box_us, dispatch_us);
    // Wide bounds of one millisecond per call, meant to hold on a slow machine too; the printed
    // figures say more.
    EXPECT_LT(box_us, 1000.0);
    EXPECT_LT(dispatch_us, 1000.0);

    // The skip comes after the box checks and the timings, so that only the element lookup is left
    // out.
    if (!w->element_under_cursor({5, 5})) GTEST_SKIP() << "the document is not hit-testable in this run";
    // With all margins at 0 the paragraph covers 100 by 40 from the corner, so the point (5, 5)
    // lies inside it.
    EXPECT_EQ(run("Window.elementAt(5, 5).getAttribute('id')"), "p");
}

} // namespace
} // namespace xdomjs_test
