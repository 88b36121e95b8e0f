// zelto itself on a private X server: started on the built-in application and
// on the sample, its window appears and shows the application's colours, and
// closing it ends the process with 0. Prints the times until the window was
// mapped and painted, and the peak resident size.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/xvfb.h"
#include "shell/packed.h"
#include "shell/xvfb/doc_blocks.h"
#include "shell/xvfb/screen.h"

namespace {

using screen_test::open_display;
using screen_test::wait_until;

struct child_exit {
    bool exited = false;
    int code = -1;
    long peak_rss_kb = 0;
};

// The mapped top-level window of the shell (the only client of the server,
// and the first of its windows mapped), or 0.
Window find_shell_window(Display* d) {
    const std::vector<Window> all = screen_test::mapped_windows(d);
    return all.empty() ? 0 : all.front();
}

void ask_to_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

child_exit wait_for(pid_t pid, int seconds) {
    child_exit r;
    wait_until([&] {
        int status = 0;
        rusage use{};
        if (wait4(pid, &status, WNOHANG, &use) != pid) return false;
        r.exited = true;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.peak_rss_kb = use.ru_maxrss;
        return true;
    }, seconds);
    if (!r.exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return r;
}

// A colour the application paints at a point of its client area.
struct known_colour {
    int x, y;
    unsigned long rgb;
};

// Writes the window's pixels as a PPM file for a person to look at.
void write_ppm(XImage* img, int w, int h, const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long px = XGetPixel(img, x, y);
            unsigned char rgb[3] = {(unsigned char)(px >> 16), (unsigned char)(px >> 8), (unsigned char)px};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

// Whether every known colour stands at its point of the window's pixels;
// with `dump` the pixels are written there as well.
bool shows(Display* d, Window w, const std::vector<known_colour>& colours, std::string& seen,
           const std::string& dump = std::string()) {
    XWindowAttributes at{};
    if (!XGetWindowAttributes(d, w, &at)) return false;
    XImage* img = XGetImage(d, w, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
    if (!img) return false;
    bool all = true;
    seen.clear();
    for (const known_colour& k : colours) {
        unsigned long px = k.x < at.width && k.y < at.height ? XGetPixel(img, k.x, k.y) & 0xFFFFFF : 0;
        char b[48];
        std::snprintf(b, sizeof b, " (%d,%d)=%06lx", k.x, k.y, px);
        seen += b;
        all = all && px == k.rgb;
    }
    if (!dump.empty()) write_ppm(img, at.width, at.height, dump);
    XDestroyImage(img);
    return all;
}

// Waits for the shell's window: a sanitizer build on a loaded machine may
// take many seconds to start.
Window wait_for_shell_window(Display* d) {
    Window w = 0;
    wait_until([&] { return (w = find_shell_window(d)) != 0; }, 40);
    return w;
}

// Looks at the mapped window before it is closed.
using window_check = std::function<void(Display*, Window)>;

void open_and_close(const char* what, const char* program, const char* argument,
                    const std::vector<known_colour>& colours = {}, const window_check& check = {}) {
    Display* d = open_display();
    ASSERT_NE(d, nullptr);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const char* argv[] = {program, argument, nullptr};
        execv(program, const_cast<char* const*>(argv));
        _exit(127);
    }
    const Window w = wait_for_shell_window(d);
    auto shown = std::chrono::steady_clock::now();
    EXPECT_NE(w, 0u) << what << ": no window";
    // The first painted frame: every known colour where the application puts it.
    std::string seen;
    const bool painted = colours.empty() || (w && wait_until([&] { return shows(d, w, colours, seen); }));
    auto drawn = std::chrono::steady_clock::now();
    if (w && !painted) {
        std::string file = testing::TempDir() + "zelto-" + std::to_string(getpid()) + "-" + std::to_string(pid) + ".ppm";
        shows(d, w, colours, seen, file);
        ADD_FAILURE() << what << ": the window shows" << seen << "; see " << file;
    }
    if (w && check) check(d, w);
    if (w && find_shell_window(d) == w) ask_to_close(d, w); // the check may have closed it
    child_exit r = wait_for(pid, 30);
    EXPECT_TRUE(r.exited) << what << ": still running after its window was closed";
    EXPECT_EQ(r.code, 0) << what;
    auto ms = [&](auto t) { return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t - started).count(); };
    std::printf("zelto %s: window mapped after %lld ms, painted after %lld ms, peak RSS %ld KiB\n", what, ms(shown),
                ms(drawn), r.peak_rss_kb);
    XCloseDisplay(d);
}

// The pixel at a point of the window, 0xRRGGBB (0 outside it).
unsigned long pixel_at(Display* d, Window w, int x, int y) {
    XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    unsigned long px = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return px;
}

// The window's own pixels in a rectangle, 0xRRGGBB row by row; empty when
// they cannot be read.
std::vector<unsigned long> pixels_in(Display* d, Window w, int x, int y, int width, int height) {
    std::vector<unsigned long> out;
    XImage* img = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return out;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) out.push_back(XGetPixel(img, i, j) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
}

// The pixel the screen shows at a point of the window: a popup over it
// included, which the window's own pixels leave out.
unsigned long screen_pixel_at(Display* d, Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    return pixel_at(d, DefaultRootWindow(d), rx, ry);
}

// Waits for the pixel the screen shows at (x, y) to become `rgb`, or (with
// `changed`) to be anything else.
enum class until { equal, changed };
bool wait_for_pixel(Display* d, Window w, int x, int y, unsigned long rgb, until how = until::equal) {
    return wait_until([&] { return (screen_pixel_at(d, w, x, y) == rgb) == (how == until::equal); });
}

} // namespace

namespace {

// The mapped top-level windows with their places on the screen.
struct shown {
    Window w;
    int x, y, width, height;
};
std::vector<shown> mapped_windows(Display* d) {
    std::vector<shown> out;
    for (Window w : screen_test::mapped_windows(d)) {
        XWindowAttributes at{};
        if (!XGetWindowAttributes(d, w, &at)) continue;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        out.push_back({w, x, y, at.width, at.height});
    }
    return out;
}

// Waits for a window of the program other than those given (a menu, a
// submenu, a tooltip) to be mapped and to show `rgb` at its point (x, y) in
// its own pixels, so painted: a window mapped but not yet drawn, or a point
// of the page beneath, does not count. {0} when none came.
shown wait_for_popup(Display* d, const std::vector<Window>& others, int x, int y, unsigned long rgb) {
    shown found{};
    wait_until([&] {
        for (const shown& s : mapped_windows(d))
            if (std::find(others.begin(), others.end(), s.w) == others.end() && x < s.width && y < s.height &&
                pixel_at(d, s.w, x, y) == rgb)
                return found = s, true;
        return false;
    });
    return found;
}

// Waits for no window of the program but those given to be mapped.
bool wait_for_only(Display* d, const std::vector<Window>& windows) {
    return wait_until([&] { return mapped_windows(d).size() == windows.size(); });
}

// Waits for a point of the window's own pixels to become `rgb` (or, with
// `changed`, anything else): what a popup shows, read from the popup itself
// and not from whatever the screen has there.
bool wait_for_own_pixel(Display* d, Window w, int x, int y, unsigned long rgb, until how = until::equal) {
    return wait_until([&] { return (pixel_at(d, w, x, y) == rgb) == (how == until::equal); });
}

// A person's input through the server: a button clicked at a point of the
// window, a key pressed and released where the pointer is.
void move_to(Display* d, Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, 0);
    XFlush(d);
}

void click_at(Display* d, Window w, int x, int y, unsigned button = 1) {
    move_to(d, w, x, y);
    XTestFakeButtonEvent(d, button, True, 0);
    XTestFakeButtonEvent(d, button, False, 0);
    XFlush(d);
}

// The server makes the events before it answers: the program then reads
// them in the order they were made, after any made before (a click, a
// pointer move, another key), and a test waits for what they change.
void press_key(Display* d, KeySym key) {
    KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XSync(d, False);
}

// The blocks of a page of the guide, written into a folder of their own.
std::string guide_folder(const char* page) {
    std::string dir = testing::TempDir() + "zelto-guide-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    EXPECT_GT(docs_test::write_blocks(DOCS_DIR, page, dir), 0);
    return dir;
}

} // namespace

// The about page: the ends of the banner's gradient, the red of its logo
// (an image of the application's archive), and three of its demonstration
// boxes side by side in one row (text, borders, rows).
const std::vector<known_colour> about_colours = {{1, 50, 0x1d3557},  {798, 50, 0x457b9d},  {48, 30, 0xe63946},
                                                 {60, 466, 0xc0392b}, {240, 466, 0x27ae60}, {600, 466, 0xd4ac0d}};
// The sample's header and its row of three boxes.
const std::vector<known_colour> sample_colours = {
    {600, 40, 0x264653}, {60, 160, 0xf4a261}, {320, 160, 0x2a9d8f}, {580, 160, 0x7b2cbf}};

// Its window has no size of its own: the screen less 100 pixels a side, though
// the first window is made before anything else has asked about the screen.
TEST(zelto_window, built_in_application_opens_and_closes_with_0) {
    open_and_close("built-in", ZELTO_PATH, nullptr, about_colours, [](Display* d, Window w) {
        XWindowAttributes at{};
        ASSERT_TRUE(XGetWindowAttributes(d, w, &at));
        EXPECT_EQ(at.width, 1000 - 200);
        EXPECT_EQ(at.height, 960 - 200);
    });
}

TEST(zelto_window, sample_opens_and_closes_with_0) { open_and_close("sample", ZELTO_PATH, SAMPLE_PATH, sample_colours); }

// The canvas sample: the banner's background from its paint hook (its dark
// ground and a light stripe) and two bars of the chart drawn by canvasUpdate.
const std::vector<known_colour> canvas_colours = {
    {100, 10, 0x2b2d42}, {10, 95, 0x8d99ae}, {120, 360, 0xe76f51}, {205, 360, 0x2a9d8f}};

TEST(zelto_window, canvas_sample_shows_its_chart) {
    open_and_close("canvas sample", ZELTO_PATH, CANVAS_SAMPLE_PATH, canvas_colours);
}

// The window sample asks for a 480 × 320 client area centred on the screen
// (1000 × 960, no window manager, so no decoration) and names the window.
TEST(zelto_window, window_sample_is_sized_centred_and_titled_by_its_document) {
    open_and_close("window sample", ZELTO_PATH, WINDOW_SAMPLE_PATH, {{5, 5, 0x1d3557}}, [](Display* d, Window w) {
        XWindowAttributes at{};
        ASSERT_TRUE(XGetWindowAttributes(d, w, &at));
        EXPECT_EQ(at.width, 480);
        EXPECT_EQ(at.height, 320);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        EXPECT_EQ(x, (1000 - 480) / 2);
        EXPECT_EQ(y, (960 - 320) / 2);
        char* name = nullptr;
        std::string title;
        if (XFetchName(d, w, &name) && name) title = name;
        if (name) XFree(name);
        EXPECT_EQ(title, "Shaped by its document");
    });
}

// zelto with the sample appended by assembleExe runs as its own program.
TEST(zelto_window, packed_copy_runs) {
    std::string out = testing::TempDir() + "zelto-packed-" + std::to_string(getpid());
    ASSERT_EQ(shell::assembleExe(tool::ustring(tool::chars(ZELTO_PATH)), tool::ustring(tool::chars(SAMPLE_SAR)),
                                 tool::ustring(tool::chars(out.c_str()))),
              1);
    open_and_close("packed sample", out.c_str(), nullptr, sample_colours);
    std::remove(out.c_str());
}

// The guide's chart, drawn by its paint hook: three bars, the last in the
// other colour; the user adds a month (Tab to the button, Space) and the
// hook draws four, so the third bar turns back to the first colour.
TEST(guide_window, the_chart_is_drawn_by_its_hook_and_again_when_a_month_is_added) {
    const std::string dir = guide_folder("scripting.md");
    const std::string page = dir + "/drawing/index.htm";
    // Content box at (10, 10), 360 × 180; bars end 20 px above its bottom.
    open_and_close("guide chart", ZELTO_PATH, page.c_str(), {{70, 165, 0x2a9d8f}, {270, 165, 0xe76f51}},
                   [](Display* d, Window w) {
                       move_to(d, w, 500, 500); // the pointer over the window: its keys go there
                       press_key(d, XK_Tab);
                       press_key(d, XK_space);
                       EXPECT_TRUE(wait_for_pixel(d, w, 270, 165, 0x2a9d8f)) << std::hex << pixel_at(d, w, 270, 165);
                       EXPECT_EQ(pixel_at(d, w, 330, 165), 0xe76f51u);
                   });
    std::filesystem::remove_all(dir);
}

// The guide's menus with real input: a right click on a row and the first
// item of its context menu (under the pointer, Enter) marks that row paid; File, then its first item,
// adds a row. The menus are windows of their own: each is found, and read,
// where it is, once it shows its white.
TEST(guide_window, context_menu_and_menu_bar_items_run_their_commands) {
    const std::string dir = guide_folder("controls.md");
    const std::string page = dir + "/menus/index.htm";
    const unsigned long row = 0xf4f1ea, paid = 0xb7e4c7, menu_back = 0xffffff;
    open_and_close("guide menus", ZELTO_PATH, page.c_str(), {{300, 50, row}, {300, 75, row}},
                   [&](Display* d, Window w) {
                       click_at(d, w, 50, 50, 3);
                       const shown menu = wait_for_popup(d, {w}, 10, 12, menu_back);
                       ASSERT_NE(menu.w, 0u) << "no context menu";
                       // The first item, under the pointer and lit.
                       move_to(d, menu.w, 20, 12);
                       ASSERT_TRUE(wait_for_own_pixel(d, menu.w, 10, 12, menu_back, until::changed)) << "no highlight";
                       press_key(d, XK_Return);
                       EXPECT_TRUE(wait_for_pixel(d, w, 300, 50, paid)) << std::hex << pixel_at(d, w, 300, 50);
                       EXPECT_EQ(pixel_at(d, w, 300, 75), row);
                       ASSERT_TRUE(wait_for_only(d, {w})) << "the context menu stays";
                       const unsigned long before = pixel_at(d, w, 300, 101);
                       EXPECT_NE(before, row);
                       click_at(d, w, 24, 15);
                       const shown file = wait_for_popup(d, {w}, 10, 12, menu_back);
                       ASSERT_NE(file.w, 0u) << "no File menu";
                       press_key(d, XK_Down);
                       ASSERT_TRUE(wait_for_own_pixel(d, file.w, 10, 12, menu_back, until::changed)) << "no current item";
                       press_key(d, XK_Return);
                       EXPECT_TRUE(wait_for_pixel(d, w, 300, 101, row)) << std::hex << pixel_at(d, w, 300, 101);
                   });
    std::filesystem::remove_all(dir);
}

// The guide's feed with real input: the virtual list shows the rows it asked
// for, odd ones shaded; a click makes the second row current, and typing
// "0002" in the filter leaves that one item, still current, as the only row.
TEST(guide_window, the_feed_list_takes_a_click_and_the_filter_narrows_it) {
    const std::string dir = guide_folder("controls.md");
    const std::string page = dir + "/feed/index.htm";
    const unsigned long odd = 0xf4f4f8, current = 0xccddee;
    // Rows of 24 px below the tools: the first centred at y 53, the second at 77.
    open_and_close("guide feed", ZELTO_PATH, page.c_str(), {{150, 53, odd}, {150, 101, odd}},
                   [&](Display* d, Window w) {
                       EXPECT_NE(pixel_at(d, w, 150, 77), odd);
                       click_at(d, w, 150, 77);
                       EXPECT_TRUE(wait_for_pixel(d, w, 150, 77, current)) << std::hex << pixel_at(d, w, 150, 77);
                       click_at(d, w, 200, 18);
                       for (KeySym k : {XK_0, XK_0, XK_0, XK_2}) press_key(d, k);
                       EXPECT_TRUE(wait_for_pixel(d, w, 150, 53, current)) << std::hex << pixel_at(d, w, 150, 53);
                       // No second or third row: neither the current one nor a shaded one.
                       EXPECT_NE(pixel_at(d, w, 150, 77), current);
                       EXPECT_NE(pixel_at(d, w, 150, 101), odd);
                   });
    std::filesystem::remove_all(dir);
}

// A context menu shows one highlight, on the item Enter takes: the pointer
// rests on the first item, Down makes the second current, and the first,
// still under the pointer, is no longer painted as chosen. Enter deletes
// the row (the second item), not marks it paid. The menu's pixels are read
// from its own window: under it lies the page, whose gap between rows
// (0xf3f3f3) once passed for a highlight before the menu was there.
TEST(guide_window, a_context_menu_highlights_only_the_item_the_keys_moved_to) {
    const std::string dir = guide_folder("controls.md");
    const std::string page = dir + "/menus/index.htm";
    const unsigned long row = 0xf4f1ea, menu_back = 0xffffff;
    open_and_close("guide menu keys", ZELTO_PATH, page.c_str(), {{300, 50, row}, {300, 75, row}},
                   [&](Display* d, Window w) {
                       click_at(d, w, 50, 50, 3);
                       // Painted: both items on white, the second below a separator.
                       const shown menu = wait_for_popup(d, {w}, 10, 12, menu_back);
                       ASSERT_NE(menu.w, 0u) << "no context menu";
                       ASSERT_TRUE(wait_for_own_pixel(d, menu.w, 10, 50, menu_back));
                       // On the first item, as a hand moves onto it: it is highlighted.
                       move_to(d, menu.w, 20, 12);
                       ASSERT_TRUE(wait_for_own_pixel(d, menu.w, 10, 12, menu_back, until::changed)) << "no highlight";
                       const unsigned long highlight = pixel_at(d, menu.w, 10, 12);
                       press_key(d, XK_Down);
                       // One frame moves the highlight: once the second is lit, the first is not.
                       EXPECT_TRUE(wait_for_own_pixel(d, menu.w, 10, 50, highlight))
                           << std::hex << pixel_at(d, menu.w, 10, 50);
                       EXPECT_EQ(pixel_at(d, menu.w, 10, 12), menu_back) << "two items look chosen";
                       const unsigned long page_back = pixel_at(d, w, 300, 200);
                       press_key(d, XK_Return);
                       // The first row is gone: the second takes its place and none is below.
                       EXPECT_TRUE(wait_for_pixel(d, w, 300, 75, page_back)) << std::hex << pixel_at(d, w, 300, 75);
                       EXPECT_EQ(pixel_at(d, w, 300, 50), row) << "not marked paid";
                   });
    std::filesystem::remove_all(dir);
}

// The guide's notes with real input: a click pins the note with its top
// left corner at the pointer, F1 shows the help at (10, 10) of the window,
// and the window losing the keyboard to another one closes it.
TEST(guide_window, popups_at_a_point_of_the_window_and_closed_by_losing_the_focus) {
    const std::string dir = guide_folder("controls.md");
    const std::string page = dir + "/notes/index.htm";
    const unsigned long board = 0xf4f1ea, note = 0xffe9a8, help = 0xffffff;
    open_and_close("guide notes", ZELTO_PATH, page.c_str(), {{300, 300, board}}, [&](Display* d, Window w) {
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        int wx = 0, wy = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
        click_at(d, w, 150, 100);
        const shown pinned = wait_for_popup(d, {w}, 3, 3, note);
        ASSERT_NE(pinned.w, 0u) << "no note";
        EXPECT_EQ(pinned.x - wx, 150);
        EXPECT_EQ(pinned.y - wy, 100);
        move_to(d, w, 300, 300);
        press_key(d, XK_F1);
        const shown shown_help = wait_for_popup(d, {w, pinned.w}, 3, 3, help);
        ASSERT_NE(shown_help.w, 0u) << "no help";
        EXPECT_EQ(shown_help.x - wx, 10);
        EXPECT_EQ(shown_help.y - wy, 10);
        // Another window takes the keyboard.
        Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 900, 700, 50, 50, 0, 0, 0);
        XMapWindow(d, other);
        XSync(d, False);
        ASSERT_TRUE(wait_until([&] {
            XWindowAttributes at{};
            return XGetWindowAttributes(d, other, &at) && at.map_state == IsViewable;
        }));
        XSetInputFocus(d, other, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        EXPECT_TRUE(wait_until([&] {
            for (const shown& s : mapped_windows(d))
                if (s.w == shown_help.w) return false;
            return true;
        })) << "the help stays open";
        XDestroyWindow(d, other);
        XSync(d, False);
    });
    std::filesystem::remove_all(dir);
}

// A menu takes its submenus with it: in the document-menus sample, File,
// then the pointer resting on "Open recent" opens its submenu; an Escape
// closes the submenu, the next one File (one Escape closed both). A menu of
// the bar, and a submenu opened from it, close on a press on the page.
TEST(zelto_window, menus_close_with_their_submenus_on_escape_and_on_a_press_elsewhere) {
    const std::string page = std::string(SAMPLES_DIR) + "/document-menus/";
    const unsigned long menu_back = 0xffffff;
    open_and_close("document menus", ZELTO_PATH, page.c_str(), {{300, 250, 0xf3f3f3}}, [&](Display* d, Window w) {
        for (const char* closing : {"Escape", "a press on the page"}) {
            SCOPED_TRACE(closing);
            click_at(d, w, 20, 13);
            const shown file = wait_for_popup(d, {w}, 10, 12, menu_back);
            ASSERT_NE(file.w, 0u) << "no File menu";
            // "Open recent", the second item: resting there opens its submenu.
            move_to(d, file.w, 40, 44);
            const shown recent = wait_for_popup(d, {w, file.w}, 10, 12, menu_back);
            ASSERT_NE(recent.w, 0u) << "no submenu";
            EXPECT_GT(recent.x, file.x + file.width / 2) << "the submenu is not beside its item";
            if (closing[0] == 'E') {
                // One level an Escape, though the pointer opened the submenu.
                press_key(d, XK_Escape);
                EXPECT_TRUE(wait_for_only(d, {w, file.w})) << mapped_windows(d).size() << " windows after one Escape";
                press_key(d, XK_Escape);
            } else
                click_at(d, w, 300, 250);
            EXPECT_TRUE(wait_for_only(d, {w})) << mapped_windows(d).size() << " windows stay";
        }
    });
}

// A button whose popup a press elsewhere closed looks as it did before it
// was pressed: the document-menus sample's Actions menu button and its size
// drop-down kept the look of a button holding its popup open.
TEST(zelto_window, a_button_whose_popup_a_press_elsewhere_closed_looks_as_before) {
    const std::string page = std::string(SAMPLES_DIR) + "/document-menus/";
    open_and_close("document menus", ZELTO_PATH, page.c_str(), {{300, 250, 0xf3f3f3}}, [&](Display* d, Window w) {
        struct {
            const char* name;
            int x, y; // the button's middle
            int bx, by; // its face, clear of its text
        } buttons[] = {{"Actions", 50, 117, 22, 110}, {"the size drop-down", 180, 117, 122, 110}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.name);
            const unsigned long face = pixel_at(d, w, b.bx, b.by);
            click_at(d, w, b.x, b.y);
            ASSERT_TRUE(wait_until([&] { return mapped_windows(d).size() == 2; })) << "no popup";
            click_at(d, w, 500, 400);
            ASSERT_TRUE(wait_for_only(d, {w})) << "the popup stays";
            EXPECT_TRUE(wait_for_own_pixel(d, w, b.bx, b.by, face))
                << std::hex << pixel_at(d, w, b.bx, b.by) << " where it was " << face;
        }
    });
}

// A tooltip belongs to an element of the page: once a click has replaced
// the rows, the old row's tooltip does not come back (at the window's
// corner, with the old text); the new row under the pointer shows its own
// below the pointer.
TEST(zelto_window, a_tooltip_of_a_replaced_element_does_not_come_back) {
    const std::string page = testing::TempDir() + "zelto-tooltip-" + std::to_string(getpid()) + ".htm";
    {
        FILE* f = std::fopen(page.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("<html><head><style>body { margin: 40px 0 0 200px } .row { padding: 4px; width: 200px;"
                   " background: #eef; margin: 2px }</style></head><body><div id=list></div><script>"
                   "let n = 0; function render() { ++n; document.$('#list').content(...['alpha', 'beta'].map("
                   "name => <div class='row' title={name + ' ' + n}>{name}</div>)); }"
                   "render(); document.$('#list').on('click', '.row', () => { render(); return true; });"
                   "</script></body></html>\n",
                   f);
        std::fclose(f);
    }
    open_and_close("tooltip of a replaced row", ZELTO_PATH, page.c_str(), {{300, 55, 0xeeeeff}}, [&](Display* d, Window w) {
        int wx = 0, wy = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
        // Below the pointer, not at the window's corner.
        auto below_pointer = [&](const shown& tip) {
            return tip.x >= wx + 250 && tip.x <= wx + 350 && tip.y > wy + 55 && tip.y < wy + 120;
        };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            move_to(d, w, 300, 55);
            std::vector<shown> tips;
            wait_until([&] { return (tips = mapped_windows(d)).size() >= 2; });
            ASSERT_EQ(tips.size(), 2u) << "no tooltip";
            for (const shown& t : tips) {
                if (t.w == w) continue;
                EXPECT_TRUE(below_pointer(t)) << "a tooltip at " << t.x - wx << "," << t.y - wy;
            }
            // The rows are rendered again under the pointer; the old one's tooltip goes.
            click_at(d, w, 300, 55);
            if (!wait_for_only(d, {w})) {
                std::string where;
                for (const shown& t : mapped_windows(d))
                    if (t.w != w) where += " " + std::to_string(t.x - wx) + "," + std::to_string(t.y - wy);
                FAIL() << "the old row's tooltip stays:" << where;
            }
            // Off the rows and back: a new rest.
            move_to(d, w, 600, 300);
        }
    });
    std::remove(page.c_str());
}

namespace {

// The mapped top-level windows: the shell's and its message boxes.
int mapped_count(Display* d) { return int(screen_test::mapped_windows(d).size()); }

bool wait_for_window_count(Display* d, int count) {
    return wait_until([&] { return mapped_count(d) == count; });
}

// The title a window gives the window manager (_NET_WM_NAME, UTF-8).
std::string window_title(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &left, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return title;
}

// The mapped top-level window other than w, or 0.
Window other_window(Display* d, Window w) {
    for (Window o : screen_test::mapped_windows(d))
        if (o != w) return o;
    return 0;
}

} // namespace

// A tooltip shows at every rest on its element, not only the first: one that
// went as the pointer moved off kept its element marked as showing one, and
// no rest there showed it again. It goes when the pointer leaves the window
// (it stood over whatever was there), and a press takes it away: it stood
// over the message box the press opened, and after it.
TEST(zelto_window, a_tooltip_shows_at_every_rest_and_goes_with_a_press_or_the_pointer) {
    const std::string page = testing::TempDir() + "zelto-tooltips-" + std::to_string(getpid()) + ".htm";
    {
        FILE* f = std::fopen(page.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("<html><head><style>body { margin: 40px; background: #eef } button { margin: 20px; width: 100px;"
                   " height: 30px }</style></head><body><button id=a title='Tip of A'>A</button><button id=b"
                   " title='Tip of B'>B</button><script>document.$('#a').on('click', () =>"
                   " Window.this.modal(<info>Box</info>));</script></body></html>\n",
                   f);
        std::fclose(f);
    }
    open_and_close("tooltips", ZELTO_PATH, page.c_str(), {{500, 300, 0xeeeeff}}, [&](Display* d, Window w) {
        // The tooltip of a rest at the point, once it is painted: a window of
        // its own besides the page's.
        auto rest_on = [&](int x, int y) {
            move_to(d, w, x, y);
            return wait_until([&] { return mapped_windows(d).size() == 2; });
        };
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            EXPECT_TRUE(rest_on(110, 75)) << "no tooltip on A";
            move_to(d, w, 500, 300);
            EXPECT_TRUE(wait_for_only(d, {w})) << "A's tooltip stays off A";
            EXPECT_TRUE(rest_on(260, 75)) << "no tooltip on B";
            move_to(d, w, 500, 300);
            EXPECT_TRUE(wait_for_only(d, {w})) << "B's tooltip stays off B";
        }
        // Out of the window: the tooltip goes with the pointer.
        ASSERT_TRUE(rest_on(110, 75));
        XTestFakeMotionEvent(d, -1, 2, 2, 0);
        XFlush(d);
        EXPECT_TRUE(wait_for_only(d, {w})) << "the tooltip stays with the pointer out of the window";
        // A press: the message box it opens comes alone, and no tooltip
        // stays after it.
        ASSERT_TRUE(rest_on(110, 75));
        click_at(d, w, 110, 75);
        Window box = 0;
        ASSERT_TRUE(wait_until([&] { return (box = other_window(d, w)) && window_title(d, box) == "info"; }))
            << "no message box";
        EXPECT_EQ(mapped_windows(d).size(), 2u) << "a tooltip beside the message box";
        press_key(d, XK_Return);
        EXPECT_TRUE(wait_for_only(d, {w})) << "something stays after the message box";
    });
    std::remove(page.c_str());
}


// A message box without a caption of its own is titled by its content's
// type: the files sample's About box reads "information", not the sample's
// title.
TEST(zelto_window, a_message_box_is_titled_by_its_type) {
    const std::string page = std::string(SAMPLES_DIR) + "/files/";
    open_and_close("files about", ZELTO_PATH, page.c_str(), {{300, 200, 0xffffff}}, [](Display* d, Window w) {
        click_at(d, w, 428, 27);
        ASSERT_TRUE(wait_for_window_count(d, 2)) << "no About box";
        const Window box = other_window(d, w);
        // The box titles itself once its page is ready.
        std::string title;
        EXPECT_TRUE(wait_until([&] { return (title = window_title(d, box)) == "information"; })) << title;
        press_key(d, XK_Return); // OK
        EXPECT_TRUE(wait_for_window_count(d, 1));
    });
}

// The rich text sample's pages other than the first ask before typed changes
// are lost, as the first does: closing the window (what Alt+F4 asks of a
// window manager) shows the question; No keeps the window, Yes closes it.
// So they do when the page was reached by a link of the first: its Window
// object was then the first page's, whose realm had gone, and the question
// never came, nor did the window close.
TEST(zelto_window, richtext_tables_page_asks_before_changes_are_lost) {
    for (const bool by_link : {false, true}) {
        SCOPED_TRACE(by_link ? "reached by its link" : "opened as it is");
        const std::string page = std::string(SAMPLES_DIR) + (by_link ? "/richtext/index.htm" : "/richtext/table.htm");
        open_and_close("richtext tables", ZELTO_PATH, page.c_str(), {{700, 600, 0xf3f3f3}}, [&](Display* d, Window w) {
            if (by_link) {
                ASSERT_TRUE(wait_until([&] { return window_title(d, w) == "Rich text"; }));
                click_at(d, w, 60, 433); // "Editing tables"
            }
            ASSERT_TRUE(wait_until([&] { return window_title(d, w) == "Rich text: tables"; })) << "not on the table page";
            ASSERT_TRUE(wait_for_pixel(d, w, 200, 350, 0xffffff)) << "the table page is not drawn";
            // The typed "yz" shows after "icon.png" in the last row, where
            // the cell was blank: the keys were handled. A close request
            // sent sooner may reach the program before them (the page
            // still changes on its own then, so no other change tells).
            auto typed = [&] {
                const std::vector<unsigned long> px = pixels_in(d, w, 93, 249, 14, 8);
                return std::any_of(px.begin(), px.end(), [](unsigned long c) { return (c & 0x808080) == 0; });
            };
            click_at(d, w, 100, 270); // the table's last row
            press_key(d, XK_End);
            for (KeySym k : {XK_x, XK_y, XK_z}) press_key(d, k);
            ASSERT_TRUE(wait_until(typed)) << "the typed text does not show";
            ask_to_close(d, w);
            ASSERT_TRUE(wait_for_window_count(d, 2)) << "no question";
            press_key(d, XK_Escape);
            ASSERT_TRUE(wait_for_window_count(d, 1)) << "the question stays";
            // A window that went with the changes would not ask again below.
            EXPECT_EQ(find_shell_window(d), w) << "the window went with the changes";
            ask_to_close(d, w);
            ASSERT_TRUE(wait_for_window_count(d, 2)) << "no question the second time";
            press_key(d, XK_Return); // Yes: the changes go, and the window
        });
    }
}

// The process title a window-less script reads is the command that started it.
TEST(zelto_script, the_process_title_is_the_command) {
    std::string script = testing::TempDir() + "zelto-title-" + std::to_string(getpid()) + ".js";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("import * as p from '@process'; console.log('title:' + p.title);\n", f);
        std::fclose(f);
    }
    std::string out;
    if (FILE* p = popen((std::string(ZELTO_PATH) + " " + script + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        EXPECT_EQ(pclose(p), 0);
    }
    std::remove(script.c_str());
    EXPECT_NE(out.find(std::string("title:") + ZELTO_PATH), std::string::npos) << out;
}

// A document that waits in a message box while it loads and closes its window
// from a timer meanwhile: the shell goes on with a window that is gone and
// ends with 0.
TEST(zelto_window, closed_by_a_timer_under_a_message_box_while_loading) {
    std::string page = testing::TempDir() + "zelto-modal-" + std::to_string(getpid()) + ".htm";
    {
        FILE* f = std::fopen(page.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("<html><head><script>setTimeout(() => Window.this.close(), 300);"
                   "Window.this.modal(<info>Closing</info>);</script></head><body></body></html>\n",
                   f);
        std::fclose(f);
    }
    std::string out;
    int status = -1;
    if (FILE* p = popen(("timeout -s KILL 60 " + std::string(ZELTO_PATH) + " " + page + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        status = pclose(p);
    }
    std::remove(page.c_str());
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

namespace {

// Waits at most 10 s for `count` mapped windows.
std::vector<shown> wait_for_windows(Display* d, size_t count) {
    std::vector<shown> all;
    wait_until([&] { return (all = mapped_windows(d)).size() >= count; });
    return all;
}

void write_file(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(text, f);
    std::fclose(f);
}

} // namespace

// A drop-down in a modal dialog: a click opens its list and a click on an
// option chooses it, as in a main window, though the dialog's grab holds
// the window under it. The dialog closes with the chosen value.
TEST(zelto_window, an_option_of_a_drop_down_in_a_modal_dialog_takes_a_click) {
    const std::string dir = testing::TempDir() + "zelto-modal-select-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    write_file(dir + "main.htm",
               "<html window-width=400 window-height=300><body><script>"
               "setTimeout(() => { const r = Window.this.modal({ url: __DIR__ + 'dialog.htm', width: 300, height: 200 });"
               " console.log('answered: ' + r); Window.this.close(); }, 100);</script></body></html>\n");
    write_file(dir + "dialog.htm",
               "<html><head><style>body { margin: 0 } select { margin: 20px }</style></head><body>"
               "<select id=b><option value=1>One</option><option value=2>Two</option><option value=3>Three</option>"
               "</select><script>document.$('#b').on('change', e => Window.this.close(e.target.value));</script>"
               "</body></html>\n");
    const std::string out_file = dir + "out.txt";
    Display* d = open_display();
    ASSERT_NE(d, nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (FILE* f = std::freopen(out_file.c_str(), "w", stdout)) (void)f;
        const std::string page = dir + "main.htm";
        const char* argv[] = {ZELTO_PATH, page.c_str(), nullptr};
        execv(ZELTO_PATH, const_cast<char* const*>(argv));
        _exit(127);
    }
    std::vector<shown> windows = wait_for_windows(d, 2);
    ASSERT_EQ(windows.size(), 2u) << "no dialog";
    const shown dialog = windows[0].width == 300 ? windows[0] : windows[1];
    ASSERT_EQ(dialog.width, 300);
    // The drop-down, once painted (its box apart from the page around it),
    // then its list in a popup window of its own.
    ASSERT_TRUE(wait_until([&] { return pixel_at(d, dialog.w, 40, 30) != pixel_at(d, dialog.w, 290, 190); }))
        << "the dialog shows no drop-down";
    click_at(d, dialog.w, 40, 30);
    windows = wait_for_windows(d, 3);
    ASSERT_EQ(windows.size(), 3u) << "the list did not open";
    shown list{};
    for (const shown& s : windows)
        if (s.w != dialog.w && s.width != 400) list = s;
    ASSERT_NE(list.w, 0u);
    // Three rows: the middle of the second is "Two".
    click_at(d, list.w, list.width / 2, list.height / 2);
    child_exit r = wait_for(pid, 30);
    XCloseDisplay(d);
    std::string out;
    if (FILE* f = std::fopen(out_file.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) out += buf;
        std::fclose(f);
    }
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(r.exited) << "the dialog stayed open: " << out;
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(out.find("answered: 2"), std::string::npos) << out;
}

namespace {

// Presses a key with Ctrl held, as a person types a shortcut.
void press_ctrl_key(Display* d, KeySym key) {
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    XTestFakeKeyEvent(d, ctrl, True, 0);
    press_key(d, key);
    XTestFakeKeyEvent(d, ctrl, False, 0);
    XFlush(d);
}

// Waits at most 10 s for the file to hold the text; answers what it holds.
std::string wait_for_text(const std::string& file, const std::string& text) {
    std::string now;
    wait_until([&] { return (now = docs_test::read_file(file)).find(text) != std::string::npos; });
    return now;
}

// Added to the code editor's page: the file dialog answers the tree's
// current file, and each new state of the tree, the selection, the text and
// the status line is printed.
const char* const editor_driver = R"(<script type="module">
import { pathToFileURL } from "@url";
Window.this.selectFile = options => String(pathToFileURL(document.$("#folders").value));
const text = document.$("#editor").plaintext;
let last = "";
document.$("#status").timer(50, () => {
  const names = document.$$("#folders option").map(o => o.value.split("/").pop()).join(",");
  const line = `tree=${names} sel=${JSON.stringify(text.selectionText)} text=${JSON.stringify(text.content)} ` +
               `status=${document.$("#status").innerText}`;
  if (line != last) console.log(last = line);
  return true;
});
</script>
)";

} // namespace

// The guide's code editor with a person's keys: Down and Right open the
// folder "notes", whose file the tree reads then; Ctrl+O opens it (the test
// answers for the dialog), a typed "x" changes it, Ctrl+F and "two" with
// Enter find the first "two", Ctrl+S saves it with the file's CR LF line
// ends, and a change written by another program is loaded again.
TEST(guide_window, the_code_editor_opens_edits_finds_saves_and_reloads) {
    const std::string dir = guide_folder("code-editor.md");
    const std::string page = dir + "/editor/index.htm", work = dir + "/work", todo = work + "/notes/todo.txt";
    std::string html = docs_test::read_file(page);
    html.insert(html.rfind("</body>"), editor_driver);
    docs_test::write_file(page, html);
    docs_test::write_file(todo, "one\r\ntwo words\r\nthree two\r\n");
    const std::string out = dir + "/out.txt";
    Display* d = open_display();
    ASSERT_NE(d, nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(work.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout)) _exit(126);
        const char* argv[] = {ZELTO_PATH, page.c_str(), nullptr};
        execv(ZELTO_PATH, const_cast<char* const*>(argv));
        _exit(127);
    }
    const Window w = wait_for_shell_window(d);
    ASSERT_NE(w, 0u) << "no window";
    const std::string status = "status=" + todo;
    ASSERT_NE(wait_for_text(out, "tree=notes sel").find("tree=notes sel"), std::string::npos);
    move_to(d, w, 500, 300); // the pointer over the window: its keys go there
    press_key(d, XK_Down);
    press_key(d, XK_Right);
    EXPECT_NE(wait_for_text(out, "tree=notes,todo.txt").find("tree=notes,todo.txt"), std::string::npos)
        << docs_test::read_file(out);
    press_key(d, XK_Down);
    press_ctrl_key(d, XK_o);
    const std::string opened = R"(text="one\r\ntwo words\r\nthree two\r\n" )" + status + ": opened";
    ASSERT_NE(wait_for_text(out, opened).find(opened), std::string::npos) << docs_test::read_file(out);
    press_key(d, XK_x);
    const std::string typed = R"(text="xone\r\n)";
    EXPECT_NE(wait_for_text(out, typed).find(typed), std::string::npos) << docs_test::read_file(out);
    press_ctrl_key(d, XK_f);
    for (KeySym k : {XK_t, XK_w, XK_o, XK_Return}) press_key(d, k);
    const std::string found = "sel=\"two\" text=\"xone";
    EXPECT_NE(wait_for_text(out, "found on line 2").find(found), std::string::npos) << docs_test::read_file(out);
    press_ctrl_key(d, XK_s);
    EXPECT_NE(wait_for_text(out, status + ": saved").find(status + ": saved"), std::string::npos)
        << docs_test::read_file(out);
    EXPECT_EQ(docs_test::read_file(todo), "xone\r\ntwo words\r\nthree two\r\n");
    docs_test::write_file(todo, "new\nlf text\n");
    const std::string reloaded = R"(text="new\nlf text\n" )" + status + ": reloaded";
    EXPECT_NE(wait_for_text(out, reloaded).find(reloaded), std::string::npos) << docs_test::read_file(out);
    ask_to_close(d, w); // nothing unsaved: no question
    child_exit r = wait_for(pid, 30);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << docs_test::read_file(out);
    XCloseDisplay(d);
    std::filesystem::remove_all(dir);
}

// A menu of the bar closes on a press anywhere else, the desktop included
// (outside every window of the application), and its item in the bar goes
// back to the bar's own colour: neither lit as current nor as under the
// pointer, which is elsewhere.
TEST(zelto_window, a_menu_of_the_bar_closes_on_a_press_outside_it_and_its_item_goes_dark) {
    const std::string page = std::string(SAMPLES_DIR) + "/document-menus/";
    const unsigned long menu_back = 0xffffff, bar_back = 0xe8e8ec;
    open_and_close("document menus outside", ZELTO_PATH, page.c_str(), {{300, 250, 0xf3f3f3}}, [&](Display* d, Window w) {
        XWindowAttributes at{};
        ASSERT_TRUE(XGetWindowAttributes(d, w, &at));
        int wx = 0, wy = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
        const int screen_h = DisplayHeight(d, DefaultScreen(d));
        // A point of the desktop: below the window, else above it.
        const int desk_x = wx + at.width / 2, desk_y = wy + at.height + 10 < screen_h ? wy + at.height + 10 : wy - 10;
        ASSERT_TRUE(desk_y >= 0 && desk_y < screen_h) << "no desktop around the window";
        for (const char* where : {"the page", "the desktop"}) {
            SCOPED_TRACE(where);
            click_at(d, w, 20, 13);
            const shown file = wait_for_popup(d, {w}, 10, 12, menu_back);
            ASSERT_NE(file.w, 0u) << "no File menu";
            ASSERT_TRUE(wait_for_own_pixel(d, w, 8, 8, bar_back, until::changed)) << "File is not lit";
            if (where[4] == 'p') {
                click_at(d, w, 300, 250);
            } else {
                XTestFakeMotionEvent(d, -1, desk_x, desk_y, 0);
                XTestFakeButtonEvent(d, 1, True, 0);
                XTestFakeButtonEvent(d, 1, False, 0);
                XFlush(d);
            }
            EXPECT_TRUE(wait_for_only(d, {w})) << mapped_windows(d).size() << " windows stay";
            EXPECT_TRUE(wait_for_own_pixel(d, w, 8, 8, bar_back)) << "File stays lit: " << std::hex << pixel_at(d, w, 8, 8);
        }
    });
}

namespace {

XErrorHandler xlib_handler = nullptr;

// The windows looked at are another process's, which may destroy one between
// a listing and a query (a box closing, a toolkit's passing window): that
// query fails, its caller sees 0, and the tests go on. Any other error ends
// them as Xlib's own handler does.
int tolerate_vanished_windows(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
    return xlib_handler ? xlib_handler(d, e) : 0;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("NO_AT_BRIDGE", "1", 1);
    xlib_handler = XSetErrorHandler(tolerate_vanished_windows);
    // A window without a size of its own takes the screen less 100 pixels on
    // each side: 800 x 760 here; the colour points above are placed for it.
    return run_all_tests_on_xvfb("zelto_window_tests", "1000x960x24");
}
