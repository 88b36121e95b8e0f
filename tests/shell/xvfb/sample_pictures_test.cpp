// Pictures of what the samples show: zelto on each windowed sample, on a
// private X server, and the window's pixels (with the popups over it)
// compared with a reference picture kept in tests/shell/xvfb/pictures. States
// a user reaches are pictured too: a tooltip, a bar menu, a context menu, a
// drop-down and the gallery after Tab went through its fields.
//
// With OSTREL_UPDATE_PICTURES=1 the test writes the references instead of
// comparing; a reference is looked at before it is committed.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/xvfb/screen.h"

namespace sample_pictures_test {

using screen_test::mapped_windows;
using screen_test::wait_until;

struct picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px; // 0xRRGGBB
    bool operator==(const picture&) const = default;
};

// The screen's pixels in the rectangle: the window and what lies over it.
picture grab(Display* d, int x, int y, int w, int h) {
    picture p;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return p;
    p.width = w;
    p.height = h;
    p.px.resize(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) p.px[size_t(j) * size_t(w) + size_t(i)] = uint32_t(XGetPixel(img, i, j) & 0xFFFFFF);
    XDestroyImage(img);
    return p;
}

bool save_png(const picture& p, const std::string& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int j = 0; j < p.height; ++j)
        std::copy_n(p.px.data() + size_t(j) * size_t(p.width), p.width, reinterpret_cast<uint32_t*>(data + j * stride));
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool load_png(const std::string& file, picture& p) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        p.px.resize(size_t(p.width) * size_t(p.height));
        for (int j = 0; j < p.height; ++j)
            for (int i = 0; i < p.width; ++i)
                p.px[size_t(j) * size_t(p.width) + size_t(i)] =
                    reinterpret_cast<const uint32_t*>(data + j * stride)[i] & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return ok;
}

// Rendering here is deterministic: the same build on the same fonts paints
// the same pixels, run after run, so a reference allows no differing pixel
// outside its masks. A pixel differs when a channel is off by more than
// `channel_tolerance`: another processor's pixel routines may round a blend
// a level or two another way, never this far, while a faint fault (a light
// grey selection on white) is farther. A picture differs when any two
// differing pixels touch (a glyph, a border, a box: every real fault covers
// neighbours) or when more than `isolated_allowed` lone ones do.
constexpr int channel_tolerance = 16;
constexpr size_t isolated_allowed = 4;

struct difference {
    size_t count = 0;   // differing pixels
    size_t touching = 0; // of them, those with a differing neighbour
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1; // bounding box of the differing pixels

    bool fails() const { return touching > 0 || count > isolated_allowed; }
};

bool differs(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > channel_tolerance) return true;
    return false;
}

difference compare(const picture& want, const picture& got, picture* diff) {
    difference r;
    if (diff) *diff = got;
    r.x0 = got.width;
    r.y0 = got.height;
    std::vector<bool> off(got.px.size());
    for (int j = 0; j < got.height; ++j)
        for (int i = 0; i < got.width; ++i) {
            const size_t k = size_t(j) * size_t(got.width) + size_t(i);
            off[k] = j >= want.height || i >= want.width ||
                     differs(want.px[size_t(j) * size_t(want.width) + size_t(i)], got.px[k]);
            if (diff) diff->px[k] = off[k] ? 0xFF0000 : (got.px[k] >> 2 & 0x3F3F3F) + 0x808080; // faded, red where off
            if (!off[k]) continue;
            ++r.count;
            r.x0 = std::min(r.x0, i);
            r.y0 = std::min(r.y0, j);
            r.x1 = std::max(r.x1, i);
            r.y1 = std::max(r.y1, j);
        }
    for (int j = r.y0; j <= r.y1; ++j)
        for (int i = r.x0; i <= r.x1; ++i) {
            if (!off[size_t(j) * size_t(got.width) + size_t(i)]) continue;
            bool touches = false;
            for (int y = std::max(j - 1, 0); y <= std::min(j + 1, got.height - 1) && !touches; ++y)
                for (int x = std::max(i - 1, 0); x <= std::min(i + 1, got.width - 1) && !touches; ++x)
                    touches = (x != i || y != j) && off[size_t(y) * size_t(got.width) + size_t(x)];
            r.touching += touches;
        }
    return r;
}

// Whether a picture passes for the reference.
bool matches(const picture& want, const picture& got) {
    return got.width == want.width && got.height == want.height && !compare(want, got, nullptr).fails();
}

// A part of the window that shows the time or an animation: filled with one
// colour before pictures are compared (or kept).
struct box {
    int x0, y0, x1, y1;
};
using masks = std::vector<box>;

void mask(picture& p, const masks& m) {
    for (const box& b : m)
        for (int j = std::max(b.y0, 0); j < std::min(b.y1, p.height); ++j)
            for (int i = std::max(b.x0, 0); i < std::min(b.x1, p.width); ++i)
                p.px[size_t(j) * size_t(p.width) + size_t(i)] = 0xFF00FF;
}

// The rule on made pictures: what a missing box, border or glyph leaves
// fails; a few lone pixels rounded another way pass.
TEST(picture_rule, fails_on_a_small_fault) {
    const picture want{200, 100, std::vector<uint32_t>(200 * 100, 0xF2F2F2)};
    auto paint = [&](std::initializer_list<box> boxes, uint32_t colour) {
        picture p = want;
        for (const box& b : boxes)
            for (int j = b.y0; j < b.y1; ++j)
                std::fill_n(p.px.begin() + j * p.width + b.x0, b.x1 - b.x0, colour);
        return p;
    };
    const uint32_t shade = 0xF2F2F2 - 0x010101 * channel_tolerance;
    const struct {
        const char* what;
        picture got;
        bool passes;
    } cases[] = {
        {"a 12 x 12 box", paint({{90, 40, 102, 52}}, 0x000000), false},
        {"a line one pixel thin", paint({{20, 70, 32, 71}}, 0x808080), false},
        {"two pixels side by side", paint({{5, 5, 7, 6}}, 0x000000), false},
        {"two pixels corner to corner", paint({{5, 5, 6, 6}, {6, 6, 7, 7}}, 0x000000), false},
        {"four lone pixels", paint({{0, 0, 1, 1}, {50, 50, 51, 51}, {52, 50, 53, 51}, {199, 99, 200, 100}}, 0x000000), true},
        {"five lone pixels", paint({{0, 0, 1, 1}, {50, 50, 51, 51}, {52, 50, 53, 51}, {54, 50, 55, 51}, {199, 99, 200, 100}}, 0x000000), false},
        {"a box a shade off", paint({{90, 40, 102, 52}}, shade), true},
        {"a box a shade and one more off", paint({{90, 40, 102, 52}}, shade - 0x000001), false},
        {"another size", picture{200, 101, std::vector<uint32_t>(200 * 101, 0xF2F2F2)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(want, c.got), c.passes) << c.what;
}

// Whether a picture is one colour: a window not yet painted.
bool flat(const picture& p) {
    return std::all_of(p.px.begin(), p.px.end(), [&](uint32_t c) { return c == p.px[0]; });
}

// The screen where the window is now, with what lies over it: the place
// is asked each time, so that a window placed again after it was mapped is
// read where it went; empty when the window is gone.
picture grab_window(Display* d, Window w) {
    XWindowAttributes at{};
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(d, w, &at) || !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return {};
    return grab(d, x, y, at.width, at.height);
}

// The window once the sample has settled. With a reference `want`, the
// first grab that matches it, within 30 s: the sample
// has reached what it must show (a caret that blinks every half second is
// caught in the phase the reference shows; a busy machine may leave a
// sample seconds before its focus ring, a spell checker's marks or the end
// of an animation that plays once come), and waiting longer only costs the
// suite seconds a sample; when none matches, the last. Without one (a
// reference being made), the first grab after 4 s that is the same as the
// one 200 ms before and not one colour (a window not yet painted): on a
// machine busy with other tests the keyboard's focus may reach the document
// seconds after its first frame, with the program idle all the while.
picture settled(Display* d, Window w, const masks& m, const picture* want = nullptr) {
    picture last = grab_window(d, w);
    mask(last, m);
    if (want && matches(*want, last)) return last;
    for (int i = 0; i < 150; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        picture now = grab_window(d, w);
        const bool blank = flat(now);
        mask(now, m);
        if (!blank && (want ? matches(*want, now) : i >= 20 && now == last)) return now;
        last = std::move(now);
    }
    return last;
}

// A person's input, at a point of the window. The server makes each event
// before it answers, so the program reads them in the order they were made.
struct at_window {
    Display* d;
    Window w;

    void move(int px, int py) const {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), px, py, &x, &y, &child);
        XTestFakeMotionEvent(d, -1, x, y, 0);
        XSync(d, False);
    }
    void click(int px, int py, unsigned button = 1) const {
        move(px, py);
        XTestFakeButtonEvent(d, button, True, 0);
        XTestFakeButtonEvent(d, button, False, 0);
        XSync(d, False);
    }
    void key(KeySym k) const {
        const KeyCode code = XKeysymToKeycode(d, k);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XSync(d, False);
    }
    // Waits for another window (a popup) to be mapped.
    bool popup_shown(size_t before) const {
        return wait_until([&] { return mapped_windows(d).size() > before; });
    }
};

// What a user does before the picture is taken; false when the state did
// not come.
using action = std::function<bool(const at_window&)>;

struct shot {
    const char* name;   // the reference's name
    const char* sample; // the folder under samples/
    action act;
    masks hidden;
};

// Starts zelto on the sample, takes the settled picture of its window after
// the action and compares it with the reference (or writes it).
void check_picture(const shot& s) {
    Display* d = screen_test::open_display();
    ASSERT_NE(d, nullptr);
    const std::string sample = std::string(SAMPLES_DIR) + "/" + s.sample + "/";
    XTestFakeMotionEvent(d, -1, 0, 0, 0); // the pointer starts away from every window
    XFlush(d);
    // zelto's output goes to a file, shown when no window comes.
    const std::string log = testing::TempDir() + "picture-" + s.name + ".log";
    auto start = [&] {
        pid_t pid = fork();
        if (pid == 0) {
            if (FILE* f = std::freopen(log.c_str(), "w", stderr)) dup2(fileno(f), 1);
            const char* argv[] = {ZELTO_PATH, sample.c_str(), nullptr};
            execv(ZELTO_PATH, const_cast<char* const*>(argv));
            _exit(127);
        }
        return pid;
    };
    auto wait_for_window = [&] {
        std::vector<Window> all;
        wait_until([&] { return !(all = mapped_windows(d)).empty(); }, 40);
        return all.empty() ? Window(0) : all.front();
    };
    pid_t pid = start();
    ASSERT_GE(pid, 0);
    Window w = wait_for_window();
    if (!w) { // once more: a machine busy with other tests
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = start();
        ASSERT_GE(pid, 0);
        w = wait_for_window();
    }
    XWindowAttributes at{};
    if (w && XGetWindowAttributes(d, w, &at)) {
        at_window user{d, w};
        // The window has the keyboard once it shows its document, as a
        // window manager would give it when mapped, not in the midst of an
        // action (a window given the keyboard before its document has loaded
        // on a busy machine focuses nothing in it); the pointer rests at its
        // bottom left corner, where no sample has anything (a scroll bar at
        // the right shows itself under it).
        wait_until([&] { return !flat(grab_window(d, w)); }, 30);
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        user.move(2, at.height - 2);
        XSync(d, False);
        const std::string ref = std::string(PICTURES_DIR) + "/" + s.name + ".png";
        const bool update = std::getenv("OSTREL_UPDATE_PICTURES");
        picture want;
        const bool have = !update && load_png(ref, want);
        const picture* goal = have ? &want : nullptr;
        picture got = settled(d, w, s.hidden, s.act ? nullptr : goal);
        bool reached = true;
        if (s.act) {
            reached = s.act(user);
            got = settled(d, w, s.hidden, goal);
        }
        EXPECT_TRUE(reached) << s.name << ": the state did not come";
        if (update) {
            EXPECT_TRUE(save_png(got, ref)) << ref;
        } else {
            EXPECT_TRUE(have) << "no reference " << ref << " (OSTREL_UPDATE_PICTURES=1 makes it)";
            EXPECT_EQ(got.width, want.width) << s.name;
            EXPECT_EQ(got.height, want.height) << s.name;
            picture diff;
            const difference r = compare(want, got, &diff);
            if (r.fails()) {
                const std::string base = testing::TempDir() + "picture-" + s.name;
                save_png(got, base + ".actual.png");
                save_png(diff, base + ".diff.png");
                ADD_FAILURE() << s.name << ": " << r.count << " pixels differ, " << r.touching
                              << " of them beside another (at most " << isolated_allowed
                              << " lone ones pass), within x " << r.x0 << "-" << r.x1 << ", y " << r.y0 << "-" << r.y1
                              << "; see " << base << ".actual.png and " << base << ".diff.png";
            }
        }
    } else {
        std::string out;
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, f) && out.size() < 4000) out += buf;
            std::fclose(f);
        }
        ADD_FAILURE() << s.name << ": no window; zelto said:\n" << out;
    }
    std::remove(log.c_str());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Its windows are gone before the next sample starts.
    EXPECT_TRUE(wait_until([&] { return mapped_windows(d).empty(); })) << s.name << ": its windows stay";
    XCloseDisplay(d);
}

// Rests the pointer on a point until a tooltip comes.
action rest_on(int x, int y) {
    return [=](const at_window& u) {
        const size_t before = mapped_windows(u.d).size();
        u.move(x, y);
        return u.popup_shown(before);
    };
}

action click_for_popup(int x, int y, unsigned button = 1) {
    return [=](const at_window& u) {
        const size_t before = mapped_windows(u.d).size();
        u.click(x, y, button);
        return u.popup_shown(before);
    };
}

// Waits for a point of the window to show a colour (what a timer of the
// sample's brings).
action shows(int x, int y, uint32_t rgb) {
    return [=](const at_window& u) {
        return wait_until([&] {
            const picture p = grab_window(u.d, u.w);
            return x < p.width && y < p.height && p.px[size_t(y) * size_t(p.width) + size_t(x)] == rgb;
        });
    };
}

// What moves in the gallery: its calendar's link to today (the widest date,
// centred) and the stripes of the progress bar without a value.
const masks gallery_moving = {{454, 703, 521, 719}, {276, 311, 419, 321}};

// Every windowed sample's first frame. Only what shows the time or moves by
// itself is masked, each mask no larger than the thing: the calendar's links
// to today (room for the widest date of each format), the times of
// date-time's Japanese fields, which start at the present, the ball's path in
// frames, the lottie elements of lottie and media, the values, bars and
// marquees of outputs that change every half second, and reactor's clocks,
// turning list and the parts its one-second timer changes. Carets blink
// unmasked: the picture is taken in the phase the reference shows. scripts
// is pictured once its timer has scrolled the window.
const shot first_frames[] = {
    {"archive", "archive", {}, {}},
    {"calendar",
     "calendar",
     {},
     {{98, 302, 165, 318}, {354, 302, 420, 318}, {601, 302, 685, 318}, {94, 589, 168, 605}, {345, 493, 429, 509},
      {610, 589, 676, 605}}},
    {"canvas", "canvas", {}, {}},
    {"code", "code", {}, {}},
    {"controls", "controls", {}, {}},
    {"date-time", "date-time", {}, {{529, 197, 615, 213}, {529, 227, 598, 241}, {554, 254, 640, 270}}},
    {"debugger", "debugger", {}, {}},
    {"document-menus", "document-menus", {}, {}},
    {"dom-script", "dom-script", {}, {}},
    {"dropdowns", "dropdowns", {}, {}},
    {"events", "events", {}, {}},
    {"files", "files", {}, {}},
    {"frame", "frame", {}, {}},
    {"frames", "frames", {}, {{29, 29, 499, 79}}},
    {"gallery", "gallery", {}, gallery_moving},
    {"hello", "hello", {}, {}},
    {"inputs", "inputs", {}, {}},
    {"intl", "intl", {}, {}},
    {"keyboard", "keyboard", {}, {}},
    {"lists", "lists", {}, {}},
    {"lottie", "lottie", {}, {{29, 100, 209, 280}, {243, 100, 423, 280}, {457, 100, 637, 280}, {29, 362, 209, 542}}},
    {"media", "media", {}, {{20, 112, 260, 352}, {280, 112, 520, 352}}},
    {"nested-documents", "nested-documents", {}, {}},
    {"network", "network", {}, {}},
    {"numbers", "numbers", {}, {}},
    {"outputs",
     "outputs",
     {},
     {{85, 73, 165, 229}, {248, 67, 450, 79}, {248, 83, 320, 98}, {248, 145, 450, 157}, {13, 286, 333, 308},
      {13, 316, 333, 338}, {13, 346, 333, 368}}},
    {"plaintext", "plaintext", {}, {}},
    {"pointer", "pointer", {}, {}},
    {"popups", "popups", {}, {}},
    {"reactor",
     "reactor",
     {},
     {{97, 267, 170, 282}, {57, 351, 130, 366}, {17, 424, 217, 568}, {106, 629, 195, 645}, {20, 647, 42, 669},
      {121, 686, 250, 702}}},
    {"richtext", "richtext", {}, {}},
    {"scripts", "scripts", shows(400, 300, 0xFFD166), {}},
    {"scroll-controls", "scroll-controls", {}, {}},
    {"scrolling", "scrolling", {}, {}},
    {"selectable", "selectable", {}, {}},
    {"sys-menu", "sys-menu", {}, {}},
    {"terminal", "terminal", {}, {}},
    {"textarea", "textarea", {}, {}},
    {"todo", "todo", {}, {}},
    {"virtual-list", "virtual-list", {}, {}},
    {"window", "window", {}, {}},
    {"windows", "windows", {}, {}},
};

void PrintTo(const shot& s, std::ostream* out) { *out << s.name; }

class first_frame : public testing::TestWithParam<shot> {};

TEST_P(first_frame, matches_its_reference) { check_picture(GetParam()); }

INSTANTIATE_TEST_SUITE_P(samples, first_frame, testing::ValuesIn(first_frames), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

// States a user reaches, by real input through the server.
TEST(sample_states, tooltip_of_a_button) { check_picture({"popups-tooltip", "popups", rest_on(42, 117), {}}); }

TEST(sample_states, bar_menu_open) { check_picture({"document-menus-file", "document-menus", click_for_popup(20, 13), {}}); }

TEST(sample_states, context_menu_open) {
    check_picture({"popups-context-menu", "popups", click_for_popup(100, 333, 3), {}});
}

TEST(sample_states, drop_downs_open) {
    check_picture({"dropdowns-plain", "dropdowns", click_for_popup(60, 81), {}});
    check_picture({"document-menus-selector", "document-menus", click_for_popup(200, 117), {}});
}

// The rich text editor's menu before any edit: Undo, Redo, Cut, Copy and
// Paste disabled as the editor answers, Table operations (no table here)
// disabled with its submenu arrow.
TEST(sample_states, richtext_context_menu_open) {
    check_picture({"richtext-context-menu", "richtext", click_for_popup(300, 320, 3), {}});
}

// The vertical slider at its maximum: the knob stays inside the slider,
// off the label above it.
TEST(sample_states, vertical_slider_at_its_maximum) {
    check_picture({"numbers-vslider-max", "numbers", [](const at_window& u) {
                       u.click(305, 200);
                       u.key(XK_Home);
                       return true;
                   },
                   {}});
}

TEST(sample_states, gallery_after_tab_through_its_fields) {
    check_picture({"gallery-tabbed", "gallery", [](const at_window& u) {
                       // Past the buttons, check boxes, radios, toggles, text
                       // and number fields, to the sliders.
                       for (int i = 0; i < 16; ++i) u.key(XK_Tab);
                       return true;
                   },
                   gallery_moving});
}

} // namespace sample_pictures_test
