// The GTK back end on a real X server. main() starts Xvfb (one 1920 × 1080
// screen) on a display number of its choosing, waits at most 10 s for it to
// answer, runs the tests against it and stops it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include "engine/xdomjs/window/xview.h"
#include "gool/bitmap.h"
#include "gool/cursor.h"
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/behaviors/htmlarea.h"
#include "html/behaviors/richtext.h"
#include "html/behaviors/scrollbar_ctl.h"
#include "html/behaviors/textarea.h"
#include "html/behaviors/vlist.h"
#include "html/behaviors/windowed.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/document_commands.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/text_marks.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/window_params.h"
#include "osx/desktop_pixels.h"
#include "osx/file_icons.h"
#include "osx/screens.h"
#include "osx/system_colors.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/cairo/image.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include "platform/gtk/gtk_cursors.h"
#include "platform/xvfb.h"
#include "tool/scope_exit.h"
#include "tool/async/dispatch.h"
#include "xgl/application.h"
#include "xgl/backend_device.h"
#include "xgl/popup.h"
#include "xgl/small_document.h"
#include "xgl/window.h"
#include "tests/platform/gtk/framing_window_manager.h"
#include "tests/platform/gtk/shown_window.h"
// Last: it brings the terminal macros (VMIN...) that other headers use as names.
#include <uv.h>

TEST(gtk_backend, opens_on_the_x_display) {
    ASSERT_NE(gtk(), nullptr);
    EXPECT_STREQ(gtk()->name(), "gtk");
    desktop::settings s = gtk()->desktop_settings();
    EXPECT_GT(s.double_click_ms, 0u);
    EXPECT_GT(s.ui_font_size, 0);
    EXPECT_FALSE(s.ui_font.is_empty());
}

TEST(gtk_backend, screens_are_the_monitors) {
    ASSERT_NE(gtk(), nullptr);
    desktop::use(gtk());
    ASSERT_EQ(html::number_of_screens(), 1);
    html::screen_info info;
    ASSERT_TRUE(html::get_screen_info(0, info));
    EXPECT_EQ(info.monitor, html::recti(0, 0, 1920, 1080));
    EXPECT_TRUE(info.is_primary);
    EXPECT_EQ(info.ppi, gool::sizei(96, 96));
    EXPECT_FALSE(html::get_screen_info(1, info));
    EXPECT_EQ(osx_screen_dim(), gool::sizei(1920, 1080));
}

TEST(gtk_backend, the_loop_serves_gdk_events_and_view_timers) {
    ASSERT_NE(gtk(), nullptr);
    desktop::use(gtk());
    tool::handle<xgl::application> app(new xgl::application());
    EXPECT_STREQ(app->backend()->name(), "gtk");

    // A key press that GDK delivers updates the key state.
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(w);
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
    e->key.hardware_keycode = 38;
    e->key.keyval = GDK_KEY_a;
    e->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gdk_event_put(e);
    gdk_event_free(e);
    for (int i = 0; i < 50 && !html::event::get_key_state(38); ++i) app->turn();
    EXPECT_TRUE(html::event::get_key_state(38));
    gtk_widget_destroy(w);

    // A view timer fires inside the loop; post_quit from it ends run.
    class quitting_view : public osx::view {
    public:
        bool on_timer(uint64_t) override {
            gool::app()->post_quit(5);
            return true;
        }
    };
    int native = 0;
    tool::handle<quitting_view> v(new quitting_view());
    v->set_native_handle(&native);
    uint64_t unused = 0;
    v->set_timer(1001, 5, unused);
    EXPECT_EQ(app->run(), 5);
    v->stop();
    v->set_native_handle(nullptr);
}

TEST(gtk_backend, cursors_show_on_their_window) {
    ASSERT_NE(gtk(), nullptr);
    desktop::use(gtk());
    GdkDisplay* d = gdk_display_get_default();
    GdkWindowAttr attr = {};
    attr.width = 40;
    attr.height = 30;
    attr.wclass = GDK_INPUT_OUTPUT;
    attr.window_type = GDK_WINDOW_TOPLEVEL;
    GdkWindow* w = gdk_window_new(nullptr, &attr, 0);
    ASSERT_TRUE(w);
    int native = 0;
    tool::handle<osx::view> v(new osx::view());
    v->set_native_handle(&native);
    v->gdk_window = w;

    v->set_cursor(gool::cursor::system(1));
    GdkCursor* text = gdk_window_get_cursor(w);
    ASSERT_TRUE(text);
    EXPECT_EQ(text, gool::cursor::system(1)->native);
    EXPECT_EQ(gool::cursor::current(), gool::cursor::system(1));
    v->set_cursor(gool::cursor::system(2));
    EXPECT_EQ(gdk_window_get_cursor(w), gool::cursor::system(2)->native);
    EXPECT_NE(gdk_window_get_cursor(w), text);
    v->set_cursor(gool::cursor::system(16)); // shows nothing: the blank cursor
    ASSERT_TRUE(gdk_window_get_cursor(w));
    EXPECT_EQ(gdk_cursor_get_cursor_type(gdk_window_get_cursor(w)), GDK_BLANK_CURSOR);

    // A name the cursor theme lacks falls back to the arrow.
    GdkCursor* arrow = desktop::gdk_cursor_named(d, "default");
    GdkCursor* missing = desktop::gdk_cursor_named(d, "no-such-resize");
    ASSERT_TRUE(missing);
    EXPECT_EQ(gdk_x11_cursor_get_xcursor(missing), gdk_x11_cursor_get_xcursor(arrow));
    g_object_unref(missing);
    g_object_unref(arrow);

    // An image cursor shows its own pixels.
    tool::handle<gool::bitmap> bm = new gool::bitmap(gool::sizei(8, 8), true);
    tool::handle<gool::cursor> own = gool::cursor::from_bitmap(bm.get(), tool::string(), {3, 4});
    v->set_cursor(own.get());
    EXPECT_EQ(gdk_window_get_cursor(w), own->native);
    EXPECT_EQ(gdk_cursor_get_cursor_type(gdk_window_get_cursor(w)), GDK_CURSOR_IS_PIXMAP);

    gdk_window_set_cursor(w, nullptr);
    gool::cursor::system(2)->set(); // lets go of the image cursor
    own = nullptr;
    v->stop();
    v->set_native_handle(nullptr);
    gdk_window_destroy(w);
}

TEST(gtk_backend, system_colours_come_from_the_theme) {
    ASSERT_NE(gtk(), nullptr);
    desktop::use(gtk());
    uint32_t selection = 0;
    ASSERT_TRUE(gtk()->theme_color("theme_selected_bg_color", selection));
    EXPECT_EQ(gool::osx_sys_color(0xFF00000D), 0xFF000000 | selection);
    EXPECT_EQ(gool::osx_sys_color(0xFF000026), gool::accent_of(selection));
    EXPECT_EQ(gool::osx_sys_color(0xFF000018), 0xFFFAF9C7u);
    EXPECT_EQ(gool::osx_sys_color(0xFF000017), 0xFF000000u);
    EXPECT_EQ(gool::osx_sys_color(0xFF000027), 0x00FFFFFFu);
    uint32_t unused;
    EXPECT_FALSE(gtk()->theme_color("no_such_colour_name", unused));
    for (unsigned id : {0xFF000005u, 0xFF000008u, 0xFF000011u, 0xFF000024u})
        EXPECT_EQ(gool::osx_sys_color(id) >> 24, 0xFFu) << std::hex << id;
}

TEST(gtk_backend, file_icons_from_the_icon_theme) {
    ASSERT_NE(gtk(), nullptr);
    desktop::use(gtk());
    char dir[] = "/tmp/gtk_icons_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string file = std::string(dir) + "/note.txt";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    fputs("text\n", f);
    fclose(f);

    tool::handle<gool::bitmap> by_file = osx::osx_get_icon_for_path(tool::ustring(tool::chars(file.c_str())), gool::sizei(32, 32), true);
    ASSERT_TRUE(by_file);
    EXPECT_EQ(by_file->dim(), gool::sizei(32, 32));
    bool drawn = false;
    for (int y = 0; y < 32; ++y)
        for (gool::argb p : by_file->row(y)) drawn |= (p >> 24) != 0;
    EXPECT_TRUE(drawn);

    tool::handle<gool::bitmap> by_type = osx::osx_get_icon_for_path(u"archive.tar.gz", gool::sizei(24, 20), false);
    ASSERT_TRUE(by_type);
    EXPECT_EQ(by_type->dim(), gool::sizei(24, 20));
    EXPECT_TRUE(osx::osx_get_icon_for_path(u"README", gool::sizei(16, 16), false));
    EXPECT_FALSE(osx::osx_get_icon_for_path(tool::ustring(tool::chars((std::string(dir) + "/gone.txt").c_str())), gool::sizei(16, 16), true));
    unlink(file.c_str());
    rmdir(dir);
}


namespace {

// "R" for a red pixel, "B" for a blue one, else the pixel in hex.
std::string red_or_blue(uint32_t p) {
    if (p == 0xFFFF0000u) return "R";
    if (p == 0xFF0000FFu) return "B";
    char hex[16];
    snprintf(hex, sizeof hex, "%08X", p);
    return hex;
}

// Records what a native window hands to its view.
class gtk_recording_view : public xgl::window {
public:
    explicit gtk_recording_view(const html::window_params& p) : xgl::window(p) {}
    // Frames paint only a view that has a document.
    void give_document() {
        static const char markup[] = "<html><body></body></html>";
        root_doc = html::load_html(this, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1),
                                   tool::string("test:gtk"));
    }
    bool on_mouse(int cmd, unsigned buttons, unsigned alts, html::pointi pt, unsigned source) override {
        if (cmd == 2) return false; // moves depend on where the pointer happens to be
        log.push_back("mouse " + std::to_string(cmd) + " " + std::to_string(buttons) + " " + std::to_string(pt.x) +
                      "," + std::to_string(pt.y) + " " + std::to_string(source));
        return false;
    }
    bool on_key(int cmd, int key, unsigned alts, int code) override {
        log.push_back("key " + std::to_string(cmd) + " " + std::to_string(key) + " " + std::to_string(code));
        return false;
    }
    // Blue with a red square at (20, 30), half-transparent green beside it.
    void paint(html::element*, bool) override {
        ++paints;
        if (gool::graphics* g = surface()) {
            g->fill(gool::argb(0xFF2040C0), html::recti(html::pointi(0, 0), client_dim()));
            g->fill(gool::argb(0xFFE01010), html::recti(20, 30, 60, 70));
            g->fill(gool::argb(0x8000FF00), html::recti(60, 30, 100, 70));
        }
    }
    std::vector<std::string> log;
    int paints = 0;
};

bool logged(const gtk_recording_view* v, const std::string& line) {
    return std::find(v->log.begin(), v->log.end(), line) != v->log.end();
}

} // namespace

// A window manager that moves the window to another desktop sets its
// _NET_WM_DESKTOP: the window's scripts hear "spacechange".
TEST_F(gtk_windows, moving_to_another_desktop_is_a_spacechange) {
    ASSERT_TRUE(show("<html><body><script>globalThis.moves = 0;"
                     "Window.this.on('spacechange', () => ++moves)</script></body></html>",
                     "test:space"));
    Display* d = GDK_WINDOW_XDISPLAY(top);
    const long desk = 1;
    XChangeProperty(d, GDK_WINDOW_XID(top), XInternAtom(d, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&desk), 1);
    XFlush(d);
    tool::value moves;
    turn_until([&] { return qjs::eval(v.get(), "moves", &moves) && moves.get_int() > 0; });
    EXPECT_EQ(moves.get_int(), 1);
}

TEST_F(gtk_windows, a_window_maps_and_hands_clicks_and_keys_to_its_view) {
    auto saved = osx::create_window_processor;
    osx::create_window_processor = [](const html::window_params& p) -> osx::view* { return new gtk_recording_view(p); };
    html::recti r(50, 60, 450, 360);
    osx::native_view* nv = osx::create_window(0x6, &r);
    osx::create_window_processor = saved;
    ASSERT_NE(nv, nullptr);
    ASSERT_NE(nv->window(), nullptr);
    tool::handle<gtk_recording_view> v(static_cast<gtk_recording_view*>(nv->engine()));
    v->give_document();
    EXPECT_FALSE(nv->window()->is_visible());
    EXPECT_TRUE(v->set_window_title(u"Grüße"));
    EXPECT_TRUE(v->set_window_state(1));
    GdkWindow* top = static_cast<GdkWindow*>(nv->window()->native());
    ASSERT_TRUE(top);
    EXPECT_EQ(v->gdk_window, top);
    EXPECT_TRUE(turn_until([&] { return gdk_window_is_viewable(top) && v->paints > 0; }));
    EXPECT_EQ(v->client_dim(), html::sizei(400, 300));
    EXPECT_EQ(v->client_screen_pos(), html::pointi(50, 60));
    EXPECT_EQ(tool::string(v->get_window_title()), tool::string("Grüße"));
    EXPECT_EQ(v->get_window_state(), 1);

    // What the X server shows of the client area is the device's frame.
    for (int i = 0; i < 10; ++i) app->turn();
    tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0);
    ASSERT_NE(shot, nullptr);
    raster::image* frame = v->device() ? v->device()->buffer() : nullptr;
    ASSERT_NE(frame, nullptr);
    frame->flush();
    html::pointi c = v->client_screen_pos();
    int differing = 0;
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 400; x += 3)
            if (shot->row(c.y + y)[c.x + x] != frame->pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shot->row(c.y + 40)[c.x + 30], 0xFFE01010u);

    gdk_test_simulate_button(top, 30, 40, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(top, 30, 40, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    EXPECT_TRUE(turn_until([&] { return logged(v.get(), "mouse 3 1 30,40 4"); }));
    EXPECT_TRUE(logged(v.get(), "mouse 4 1 30,40 4"));

    gdk_test_simulate_key(top, -1, -1, GDK_KEY_a, GdkModifierType(0), GDK_KEY_PRESS);
    EXPECT_TRUE(turn_until([&] { return logged(v.get(), "key 2 97 " + std::to_string(html::int_undefined)); }));
    EXPECT_TRUE(logged(v.get(), "key 0 65 38"));

    // The view asks for a size: the window follows.
    EXPECT_TRUE(v->move_window(html::recti(80, 90, 380, 290), true));
    EXPECT_TRUE(turn_until([&] { return v->client_dim() == html::sizei(300, 200); }));

    nv->window()->close(true);
    EXPECT_EQ(osx::find_native_view(nv), nullptr);
    EXPECT_EQ(v->native_handle(), nullptr);
    for (int i = 0; i < 5; ++i) app->turn();
}

// A document shown in a real window: the X server's pixels of the client
// area are the frame a window without a native one renders headless.
TEST_F(gtk_windows, a_document_on_screen_equals_its_headless_frame) {
    const tool::bytes markup(reinterpret_cast<const unsigned char*>(test::small_document), sizeof test::small_document - 1);
    html::recti r(200, 150, 600, 450);
    osx::native_view* nv = osx::create_window(0x6, &r);
    ASSERT_NE(nv, nullptr);
    tool::handle<osx::view> v(nv->engine());
    ASSERT_TRUE(v->load_html(markup, tool::string("test:small")));
    v->set_window_state(1);
    auto* xw = dynamic_cast<xgl::window*>(v.get());
    ASSERT_NE(xw, nullptr);
    GdkWindow* top = static_cast<GdkWindow*>(nv->window()->native());
    ASSERT_TRUE(turn_until([&] { return gdk_window_is_viewable(top) && xw->device() && xw->device()->buffer(); }));
    for (int i = 0; i < 10; ++i) app->turn();

    tool::handle<xgl::window> offscreen = new xgl::window(html::window_params(html::FRAME_WINDOW));
    // A window that is never shown is stopped by its owner: its document and
    // the document's script objects hold one another until then.
    tool::scope_exit stop_offscreen([&] { offscreen->stop(); });
    offscreen->frame = html::recti(html::pointi(0, 0), v->client_dim());
    offscreen->client_size = v->client_dim();
    ASSERT_TRUE(offscreen->load_html(markup, tool::string("test:small")));
    ASSERT_TRUE(offscreen->render(nullptr, html::recti(html::pointi(0, 0), v->client_dim())));
    raster::image* want = offscreen->device()->buffer();
    ASSERT_NE(want, nullptr);
    want->flush();

    tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0);
    ASSERT_NE(shot, nullptr);
    html::pointi c = v->client_screen_pos();
    html::sizei size = v->client_dim();
    EXPECT_EQ(size, html::sizei(400, 300));
    int differing = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (shot->row(c.y + y)[c.x + x] != want->pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    for (const auto& p : test::small_document_pixels) EXPECT_EQ(shot->row(c.y + p.y)[c.x + p.x], p.argb);

    // After a resize the next frame has the new size.
    v->move_window(html::recti(200, 150, 700, 500), true);
    EXPECT_TRUE(turn_until([&] { return xw->device() && xw->device()->buffer() && xw->device()->buffer()->width() == 500; }));
    EXPECT_EQ(xw->device()->buffer()->height(), 350);

    nv->window()->close(true);
    for (int i = 0; i < 5; ++i) app->turn();
}

// A large window's first frame shows whole at the size the window has then:
// one resized before its first frame paints at its new size, and one closed
// before it shows leaves nothing behind. The frames after the first come
// from another buffer, which takes over the first one's pixels: a change
// shows there, and the rest of the frame with it.
TEST_F(gtk_windows, a_large_window_shows_its_first_frame_at_the_size_it_has_then) {
    static const char markup[] = "<html><head><style>#b { position:absolute; left:200px; top:0; width:100px; "
                                 "height:100px; background:#FF0000 } #b.off { background:#0000FF }</style></head>"
                                 "<body style='margin:0; background:#0000FF'>"
                                 "<div style='width:100px; height:100px; background:#FF0000'></div>"
                                 "<div id=b></div></body></html>";
    {
        html::recti r(40, 30, 840, 630);
        osx::native_view* never = osx::create_window(0x6, &r);
        ASSERT_NE(never, nullptr);
        never->window()->close(true);
        for (int i = 0; i < 3; ++i) app->turn();
    }
    struct row {
        html::recti asked, then; // then: the frame before the first one shows; empty: as asked
        html::sizei want;
    };
    for (const row& c : {row{html::recti(40, 30, 840, 630), html::recti(), html::sizei(800, 600)},
                         row{html::recti(40, 30, 840, 630), html::recti(40, 30, 740, 530), html::sizei(700, 500)}}) {
        SCOPED_TRACE(c.want.x);
        ASSERT_TRUE(show(markup, "test:large", c.asked, c.then));
        for (int i = 0; i < 10; ++i) app->turn();
        raster::image* fb = xw->device()->buffer();
        EXPECT_EQ(html::sizei(fb->width(), fb->height()), c.want);
        tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0);
        ASSERT_NE(shot, nullptr);
        const html::pointi at = v->client_screen_pos();
        std::string seen;
        for (html::pointi p : {html::pointi(50, 50), html::pointi(150, 50), html::pointi(c.want.x - 2, c.want.y - 2)})
            seen += red_or_blue(shot->row(at.y + p.y)[at.x + p.x]);
        EXPECT_EQ(seen, "RBB");
        if (c.then.is_empty()) {
            for (int i = 0; i < 10; ++i) app->turn(); // the loop idles: the later buffer is made
            tool::value done;
            ASSERT_TRUE(qjs::eval(v.get(), "document.$('#b').classList.add('off'); true", &done));
            for (int i = 0; i < 10; ++i) app->turn();
            tool::handle<gool::bitmap> later = osx::screen_shot(*gtk(), 0);
            ASSERT_NE(later, nullptr);
            std::string now;
            for (html::pointi p : {html::pointi(50, 50), html::pointi(250, 50), html::pointi(150, 50)})
                now += red_or_blue(later->row(at.y + p.y)[at.x + p.x]);
            EXPECT_EQ(now, "RBB");
        }
        close();
    }
}

// The toolkit starts under a blank theme and takes the desktop's once a
// window's first frame is out, unasked: what GTK draws itself later (a
// dialog, a menu) has the theme's look.
TEST_F(gtk_windows, the_desktop_theme_is_in_place_after_a_first_frame) {
    ASSERT_TRUE(show("<body>themed</body>", "test:theme"));
    auto themed = [] {
        GtkStyleContext* c = gtk_style_context_new();
        GtkWidgetPath* path = gtk_widget_path_new();
        gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
        gtk_style_context_set_path(c, path);
        gtk_widget_path_free(path);
        gtk_style_context_set_screen(c, gdk_screen_get_default());
        GdkRGBA colour;
        const bool found = gtk_style_context_lookup_color(c, "theme_bg_color", &colour);
        g_object_unref(c);
        return found;
    };
    EXPECT_TRUE(turn_until(themed));
    close();
}

// A real file chooser opens modal for the window; a timer plays the user (a
// chosen file, then a cancel) and the question returns.
TEST_F(gtk_windows, file_dialogs_open_for_the_window_and_answer) {
    static const char markup[] = "<body>files</body>";
    ASSERT_TRUE(show(markup, "test:files"));
    char dir_template[] = "/tmp/ostrel-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, file = dir + "/one.txt";
    std::ofstream(file) << "one";
    GtkWindow* owner = nullptr;
    gdk_window_get_user_data(static_cast<GdkWindow*>(nv->window()->native()), reinterpret_cast<gpointer*>(&owner));

    // Every 20 ms: `play` with the chooser on screen, until it answers true.
    struct player {
        std::function<bool(GtkFileChooserDialog*)> play;
        GtkWindow* owner;
        bool modal_for_owner = false;
        std::string title;
        int calls = 0;
    };
    auto run_player = [](gpointer p) -> gboolean {
        auto* pl = static_cast<player*>(p);
        GList* tops = gtk_window_list_toplevels();
        GtkFileChooserDialog* dialog = nullptr;
        for (GList* t = tops; t; t = t->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(t->data) && gtk_widget_get_visible(GTK_WIDGET(t->data)))
                dialog = GTK_FILE_CHOOSER_DIALOG(t->data);
        g_list_free(tops);
        if (!dialog) return G_SOURCE_CONTINUE;
        if (++pl->calls > 250) { // 5 s: give up rather than hang
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        }
        pl->modal_for_owner = gtk_window_get_modal(GTK_WINDOW(dialog)) &&
                              gtk_window_get_transient_for(GTK_WINDOW(dialog)) == pl->owner;
        const char* t = gtk_window_get_title(GTK_WINDOW(dialog));
        pl->title = t ? t : "";
        return pl->play(dialog) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    };

    bool selected = false;
    player open{[&](GtkFileChooserDialog* d) {
                    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
                    if (!selected) selected = gtk_file_chooser_select_filename(fc, file.c_str());
                    gchar* now = gtk_file_chooser_get_filename(fc);
                    bool there = now && file == now;
                    g_free(now);
                    if (there) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
                    return there;
                },
                owner};
    guint source = g_timeout_add(20, run_player, &open);
    auto t0 = std::chrono::steady_clock::now();
    tool::array<tool::ustring> got =
        v->ask_file_name(html::AFN_OPEN, u"Open a text", tool::ustring(tool::chars(dir.c_str())), u"", u"Text|*.txt");
    auto open_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    if (!got.size()) g_source_remove(source);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(tool::string(got[0]).c_str()), file);
    EXPECT_TRUE(open.modal_for_owner);
    EXPECT_EQ(open.title, "Open a text");

    // The type list shows the filter's captions, in its order, the first chosen.
    std::string proposed, types, chosen_type;
    player save{[&](GtkFileChooserDialog* d) {
                    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(d));
                    proposed = name ? name : "";
                    g_free(name);
                    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(d));
                    for (GSList* f = filters; f; f = f->next)
                        types += std::string(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data))) + ";";
                    g_slist_free(filters);
                    if (GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(d)))
                        chosen_type = gtk_file_filter_get_name(f);
                    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
                    return true;
                },
                owner};
    g_timeout_add(20, run_player, &save);
    got = v->ask_file_name(html::AFN_SAVE, u"Save", tool::ustring(tool::chars((dir + "/new.txt").c_str())), u"",
                           u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(got.size(), 0u);
    EXPECT_EQ(proposed, "new.txt");
    EXPECT_EQ(types, "Text files (*.txt);All files (*.*);");
    EXPECT_EQ(chosen_type, "Text files (*.txt)");
    printf("[ an open dialog came up, chose and returned in %lld ms ]\n", (long long)open_ms);

    std::remove(file.c_str());
    rmdir(dir.c_str());
}

// A folder dialog opened from the loop while a socket's bytes wait for it
// (a transfer under way): the dialog's own loop does not serve them, so it
// must neither spin on them nor starve its drawing. The dialog shows more
// than one colour on the screen and the process stays mostly idle.
TEST_F(gtk_windows, a_dialog_over_waiting_io_paints_and_sleeps) {
    ASSERT_TRUE(show("<body>waiting</body>", "test:waiting"));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "x", 1), 1); // never read: the descriptor stays readable
    uv_poll_t poll{};
    uv_loop_t* loop = tool::async::dispatch::local()->get_loop();
    ASSERT_EQ(uv_poll_init(loop, &poll, pair[0]), 0);
    uv_poll_start(&poll, UV_READABLE, [](uv_poll_t*, int, int) {});

    struct watch {
        double cpu_s = -1, wall_s = 0;
        int colours = 0;
        std::chrono::steady_clock::time_point first{}, seen{};
        double cpu_at_seen = 0;
    } w;
    auto cpu_now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    struct context {
        watch* w;
        std::function<double()> cpu;
    } cx{&w, cpu_now};
    // Every 50 ms while the dialog is up; over the second after one to
    // settle: the CPU time it took, the colours it shows; then it is cancelled.
    guint player = g_timeout_add(50, [](gpointer p) -> gboolean {
        auto* c = static_cast<context*>(p);
        GtkWidget* dialog = nullptr;
        GList* tops = gtk_window_list_toplevels();
        for (GList* t = tops; t; t = t->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(t->data) && gtk_widget_get_mapped(GTK_WIDGET(t->data)))
                dialog = GTK_WIDGET(t->data);
        g_list_free(tops);
        if (!dialog) return G_SOURCE_CONTINUE;
        // The chooser settles first (it reads the folder, loads its icons).
        auto now = std::chrono::steady_clock::now();
        if (c->w->first == std::chrono::steady_clock::time_point{}) c->w->first = now;
        if (std::chrono::duration<double>(now - c->w->first).count() < 1.0) return G_SOURCE_CONTINUE;
        if (c->w->seen == std::chrono::steady_clock::time_point{}) {
            c->w->seen = now;
            c->w->cpu_at_seen = c->cpu();
            return G_SOURCE_CONTINUE;
        }
        double wall = std::chrono::duration<double>(now - c->w->seen).count();
        if (wall < 1.0) return G_SOURCE_CONTINUE;
        c->w->cpu_s = c->cpu() - c->w->cpu_at_seen;
        c->w->wall_s = wall;
        int x = 0, y = 0;
        GdkWindow* gw = gtk_widget_get_window(dialog);
        gdk_window_get_origin(gw, &x, &y);
        const int width = gdk_window_get_width(gw), height = gdk_window_get_height(gw);
        std::set<uint32_t> seen;
        if (tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0))
            for (int r = std::max(y, 0); r < std::min(y + height, shot->dim().y); r += 2)
                for (int col = std::max(x, 0); col < std::min(x + width, shot->dim().x); col += 2)
                    seen.insert(uint32_t(shot->row(r)[col]));
        c->w->colours = int(seen.size());
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }, &cx);
    // Opened on a folder of its own (nothing changes there while it shows)
    // from a turn of the loop, as a click's handler opens it.
    char dir_template[] = "/tmp/ostrel-quiet-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string quiet_dir = dir_template;
    bool answered = false;
    auto open = [&] {
        tool::ustring path(tool::chars(quiet_dir.c_str()));
        v->ask_folder_name(u"Folder", path);
        answered = true;
    };
    std::function<void()> opener = open;
    g_timeout_add(0, [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
    }, &opener);
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         !answered && std::chrono::steady_clock::now() < end;)
        app->turn();
    EXPECT_TRUE(answered);
    if (w.cpu_s < 0) g_source_remove(player);
    ASSERT_GE(w.cpu_s, 0) << "the dialog never came up";
    printf("[ a dialog over waiting I/O: %.0f%% CPU for %.1f s, %d colours ]\n", 100 * w.cpu_s / w.wall_s, w.wall_s,
           w.colours);
    EXPECT_LT(w.cpu_s, 0.5 * w.wall_s);
    EXPECT_GT(w.colours, 200) << "the dialog is painted"; // unpainted: its frame's few colours
    uv_poll_stop(&poll);
    uv_close(reinterpret_cast<uv_handle_t*>(&poll), nullptr);
    for (int i = 0; i < 5; ++i) app->turn();
    ::close(pair[0]);
    ::close(pair[1]);
    rmdir(quiet_dir.c_str());
    close();
}

// The pointer over a document on a real X server: moving onto a box turns
// its :hover rule on and shows its cursor, pressing turns :active on.
TEST_F(gtk_windows, the_pointer_hovers_presses_and_shows_the_cursor) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#t { position: absolute; left: 50px; top: 50px; width: 100px; height: 100px; background: blue; cursor: pointer }"
        "#t:hover { background: #00ff00 } #t:active { background: red }</style><body><div id=t></div>";
    ASSERT_TRUE(show(markup, "test:pointer"));
    html::pointi c = v->client_screen_pos();
    auto screen_pixel = [&] {
        tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0);
        return shot ? shot->row(c.y + 100)[c.x + 100] : 0u;
    };
    ASSERT_TRUE(turn_until([&] { return screen_pixel() == 0xFF0000FFu; }));
    // What the X server shows: a restyle has to reach the native window. A
    // shot of the screen every turn would keep GTK from drawing; look after
    // a few turns.
    auto pixel = [&] {
        for (int i = 0; i < 10; ++i) app->turn();
        return screen_pixel();
    };
    html::element* t = by_id(u"t");
    ASSERT_TRUE(t);

    // The pointer moves onto the box: the server's pointer goes there, and
    // GDK reports the move (the server's own motion reports may be merged).
    GdkDisplay* d = gdk_display_get_default();
    GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(d));
    auto move_to = [&](int x, int y) {
        gdk_device_warp(mouse, gdk_display_get_default_screen(d), c.x + x, c.y + y);
        for (int i = 0; i < 3; ++i) app->turn();
        GdkWindow* under = gdk_device_get_window_at_position(mouse, nullptr, nullptr);
        if (!under) return;
        GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
        e->motion.window = GDK_WINDOW(g_object_ref(under));
        e->motion.x = x;
        e->motion.y = y;
        e->motion.x_root = c.x + x;
        e->motion.y_root = c.y + y;
        e->motion.time = GDK_CURRENT_TIME;
        gdk_event_set_device(e, mouse);
        gdk_event_put(e);
        gdk_event_free(e);
    };
    move_to(10, 10);
    move_to(100, 100);
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFF00FF00u; }));
    EXPECT_TRUE(t->state & html::element::STATE_HOVER);
    gool::cursor* hand = t->get_style(*v)->cursor.get();
    ASSERT_TRUE(hand);
    EXPECT_TRUE(turn_until([&] { return hand->native && gdk_window_get_cursor(top) == hand->native; }));

    gdk_test_simulate_button(top, 100, 100, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFFFF0000u; }));
    gdk_test_simulate_button(top, 100, 100, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFF00FF00u; }));

    // Off the box: the arrow again and the plain colour.
    move_to(300, 250);
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFF0000FFu; }));
    EXPECT_TRUE(turn_until([&] { return gdk_window_get_cursor(top) != hand->native; }));

    // While the pointer rests over the window nothing polls it: the view's
    // pointer watch runs without a timer, and X reports the pointer leaving.
    move_to(100, 100);
    EXPECT_TRUE(turn_until([&] { return (t->state & html::element::STATE_HOVER) != 0; }));
    auto watch = [&]() -> const html::timer_def* {
        for (const html::timer_def& d : v->timers)
            if (!d.had_element && d.kind == html::TIMER_INTERNAL && d.id == osx::view::pointer_watch_id) return &d;
        return nullptr;
    };
    ASSERT_TRUE(watch());
    EXPECT_LT(v->timer_ids().index_of(watch()->uid), 0);
    ASSERT_TRUE(c.x > 0 || c.y > 0);
    gdk_device_warp(mouse, gdk_display_get_default_screen(d), 0, 0);
    EXPECT_TRUE(turn_until([&] { return !(t->state & html::element::STATE_HOVER); }));
    EXPECT_FALSE(html::is_set(v->pointer_inside));
    EXPECT_FALSE(watch());
    // Without a window manager the keyboard focus follows the pointer: the
    // windows of later tests open where it was.
    gdk_device_warp(mouse, gdk_display_get_default_screen(d), c.x + 300, c.y + 250);
}

namespace {

// Records the key downs its element hears.
struct key_log : html::ctl {
    key_log() { subscription = html::HANDLE_KEY; }
    bool on(html::view&, html::element*, html::event_key& e) override {
        if (!e.is_sinking() && e.event_code() == 0) keys.push_back(e.code);
        return false;
    }
    std::vector<uint32_t> keys;
};

} // namespace

// The keyboard on a real X server: Tab and Shift+Tab move the focus ring
// (:focus) through the page, and a typed key reaches the focused element.
// A wheel notch over a scrollable box on a real X server moves its pixels:
// the red strip at its top scrolls away and the green below comes up.
TEST_F(gtk_windows, a_wheel_notch_scrolls_a_box) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#list { width: 200px; height: 100px; overflow: auto }"
        "#top { height: 20px; background: red } #rest { height: 2000px; background: #00ff00 }</style>"
        "<body><div id=list><div id=top></div><div id=rest></div></div>";
    ASSERT_TRUE(show(markup, "test:wheel"));
    html::pointi c = v->client_screen_pos();
    // A shot after a few turns: one every turn would keep GTK from drawing.
    auto pixel = [&] {
        for (int i = 0; i < 10; ++i) app->turn();
        tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0);
        return shot ? shot->row(c.y + 5)[c.x + 50] : 0u;
    };
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFFFF0000u; }));
    // Button 5 of the core protocol is a notch down.
    gdk_test_simulate_button(top, 50, 50, 5, GdkModifierType(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(top, 50, 50, 5, GdkModifierType(0), GDK_BUTTON_RELEASE);
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFF00FF00u; }));
    html::element* list = by_id(u"list");
    ASSERT_TRUE(list);
    EXPECT_GT(list->scroll_pos().y, 5);
}

TEST_F(gtk_windows, tab_moves_the_focus_and_keys_reach_it) {
    static const char markup[] =
        "<style>body { margin: 0; background: white } div { position: absolute; top: 50px; width: 50px; height: 50px;"
        " background: blue } div:focus { background: red }</style><body><div id=a tabindex=1 style='left: 50px'></div>"
        "<div id=b tabindex=2 style='left: 150px'></div><div id=c tabindex=3 style='left: 250px'></div>";
    ASSERT_TRUE(show(markup, "test:keys"));
    // The colours of the three boxes, from a freshly rendered frame.
    auto colours = [&] {
        raster::image* fb = frame();
        std::string out;
        for (int x : {75, 175, 275}) out += red_or_blue(fb->pixel(x, 75));
        return out;
    };
    auto ring = [](int i) {
        std::string s = "BBB";
        s[size_t(i)] = 'R';
        return s;
    };
    // Activating the window may focus the first box, and the first window of
    // a process is activated late: the run starts with the focus put there.
    v->set_focus(by_id(u"a"), 0, false);
    ASSERT_TRUE(turn_until([&] { return colours() == ring(0); })) << colours();
    key(GDK_KEY_Tab);
    EXPECT_TRUE(turn_until([&] { return colours() == ring(1); }));
    key(GDK_KEY_Tab);
    EXPECT_TRUE(turn_until([&] { return colours() == ring(2); }));
    key(GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_TRUE(turn_until([&] { return colours() == ring(1); }));

    html::element* focused = v->focus_element.ptr();
    ASSERT_TRUE(focused);
    tool::handle<key_log> rec(new key_log());
    focused->attach_behavior(*v, rec.get());
    key(GDK_KEY_q, GdkModifierType(0));
    EXPECT_TRUE(turn_until([&] { return !rec->keys.empty(); }));
    // An unhandled key comes once, not again from the focused drawing area.
    for (int i = 0; i < 10; ++i) app->turn();
    EXPECT_EQ(std::count(rec->keys.begin(), rec->keys.end(), 81u), 1);
}

// Controls on a real X server: a click checks a check box, Tab brings the
// focus to a button and a held Space presses it, each changing its pixels.
TEST_F(gtk_windows, a_click_checks_a_box_and_space_presses_a_button) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#c, #b { position: absolute; top: 50px; width: 40px; height: 40px; padding: 0; border: none;"
        " background: blue; background-image: none }"
        "#c { left: 50px } #c:checked { background: red }"
        "#b { left: 150px } #b:focus { background: yellow } #b:active { background: #00ff00 }</style>"
        "<body><input type=checkbox id=c><button id=b></button>";
    ASSERT_TRUE(show(markup, "test:controls"));
    // Near a corner: a checked box may draw its mark in the middle.
    auto pixel = [&](int x) {
        raster::image* fb = frame();
        return fb->pixel(x, 53);
    };
    for (int i = 0; i < 20; ++i) app->turn();
    // The stock look of a checked box or a pressed button may override the
    // page's colours: what counts is that the pixels change.
    const uint32_t box = pixel(53);
    html::element* c = by_id(u"c");
    ASSERT_TRUE(c);
    click(70, 70);
    EXPECT_TRUE(turn_until([&] { return (c->state & html::element::STATE_CHECKED) != 0; }));
    EXPECT_NE(pixel(53), box);

    const uint32_t button = pixel(153);
    key(GDK_KEY_Tab);
    EXPECT_TRUE(turn_until([&] { return pixel(153) != button; })) << std::hex << button;
    const uint32_t focused = pixel(153);
    gdk_test_simulate_key(top, -1, -1, GDK_KEY_space, GdkModifierType(0), GDK_KEY_PRESS);
    EXPECT_TRUE(turn_until([&] { return pixel(153) != focused; })) << std::hex << focused;
    gdk_test_simulate_key(top, -1, -1, GDK_KEY_space, GdkModifierType(0), GDK_KEY_RELEASE);
    EXPECT_TRUE(turn_until([&] { return pixel(153) == focused; })) << std::hex << pixel(153);
}

// Masked fields as the date-time sample has them: Tab out of a half-typed
// phone number takes the focus ring to the next field, by keys GTK delivers.
TEST_F(gtk_windows, tab_out_of_a_masked_field_shows_the_focus_on_the_next) {
    static const char markup[] =
        "<style>body { margin: 12px; background: white } .box { width: 240px; flow: vertical }</style>"
        "<body><div class=box><input type=masked id=phone mask='(###) ###-####' placeholder='_'></div>"
        "<div class=box><input type=masked id=part mask='@@-0000-__'></div>";
    ASSERT_TRUE(show(markup, "test:masked"));
    for (int i = 0; i < 20; ++i) app->turn();
    html::element* phone = by_id(u"phone");
    html::element* part = by_id(u"part");
    ASSERT_TRUE(phone && part);
    // Inside each field, halfway down, from its box: the pointer's search
    // answers the nearest element, so the last field also owns every row below it.
    auto left_middle = [&](html::element* el) {
        return el->view_pos(*v) + html::pointi(8, el->border_box(*v).height() / 2);
    };
    const html::pointi in_phone = left_middle(phone), in_part = left_middle(part);
    click(in_phone);
    ASSERT_TRUE(turn_until([&] { return v->focus_element.ptr() == phone; }));
    const uint64_t part_idle = print_at(in_part, 8, 60);
    for (guint k : {GDK_KEY_5, GDK_KEY_5, GDK_KEY_5, GDK_KEY_1}) key(k);
    for (int i = 0; i < 10; ++i) app->turn();
    const uint64_t phone_focused = print_at(in_phone, 8, 60);
    key(GDK_KEY_Tab);
    EXPECT_TRUE(turn_until([&] { return v->focus_element.ptr() == part; }));
    EXPECT_TRUE(turn_until([&] { return print_at(in_part, 8, 60) != part_idle; }));
    EXPECT_NE(print_at(in_phone, 8, 60), phone_focused);
}

// A list box on a real X server: a click selects the option under the
// pointer and ArrowDown moves the selection, each moving the highlight.
TEST_F(gtk_windows, a_click_and_arrow_down_move_a_lists_highlight) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#l { behavior: select; position: absolute; left: 50px; top: 50px; width: 100px; margin: 0; padding: 0;"
        " border: none; background: white }"
        "option { display: block; height: 30px; margin: 0; padding: 0; background: blue; color: blue }"
        "option:checked { background: red; color: red }</style>"
        "<body><div id=l><option>a</option><option>b</option><option>c</option></div>";
    ASSERT_TRUE(show(markup, "test:list"));
    // "R" for a highlighted option, "B" for a plain one, top to bottom.
    auto rows = [&] {
        raster::image* fb = frame();
        std::string out;
        for (int y : {53, 83, 113}) out += red_or_blue(fb->pixel(140, y));
        return out;
    };
    for (int i = 0; i < 20; ++i) app->turn();
    EXPECT_EQ(rows(), "BBB");
    click(100, 95);
    EXPECT_TRUE(turn_until([&] { return rows() == "BRB"; })) << rows();
    key(GDK_KEY_Down);
    EXPECT_TRUE(turn_until([&] { return rows() == "BBR"; })) << rows();
}

// An <input type="calendar"> shows its month, and the arrow keys move the
// current day: the current cell is red, the others blue.
TEST_F(gtk_windows, a_calendar_renders_its_month_and_arrow_keys_move_the_current_day) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#c { position: absolute; left: 20px; top: 20px }"
        "#c td { background: blue !important; color: blue !important; outline: none !important;"
        " width: 30px; height: 20px }"
        "#c td:current { background: red !important; color: red !important }</style>"
        "<body><input id=c type=calendar value=2021-02-10 firstdayofweek=1 lang=en-US>";
    ASSERT_TRUE(show(markup, "test:calendar"));
    for (int i = 0; i < 20; ++i) app->turn();
    html::element* cal = by_id(u"c");
    ASSERT_NE(cal, nullptr);
    // "R" for the current day, "B" for another, over the days 9 to 12 of February.
    auto cells = [&] {
        raster::image* fb = frame();
        std::string out;
        for (const char16_t* day : {u"td[value='2021-02-09']", u"td[value='2021-02-10']", u"td[value='2021-02-11']",
                                    u"td[value='2021-02-12']"}) {
            html::element* td = html::find_first(v.get(), cal, tool::wchars(day), false, false);
            if (!td) return std::string("no cell");
            html::recti r = td->border_box(*v, html::element::TO_VIEW);
            out += red_or_blue(fb->pixel(r.s.x + 3, r.s.y + 3));
        }
        return out;
    };
    EXPECT_TRUE(turn_until([&] { return cells() == "BRBB"; })) << cells();
    v->set_focus(cal, 0, false);
    key(GDK_KEY_Right);
    EXPECT_TRUE(turn_until([&] { return cells() == "BBRB"; })) << cells();
    // Every later step repaints both cells too.
    for (guint k : {GDK_KEY_Right, GDK_KEY_Left, GDK_KEY_Left}) {
        key(k);
    }
    EXPECT_TRUE(turn_until([&] { return cells() == "BRBB"; })) << cells();
}

// Digits typed into an <input type="date"> fill its groups: the current
// group is red, the others blue. Enter opens its calendar in a popup window
// of its own, whose day cells paint blue.
TEST_F(gtk_windows, a_date_input_takes_digits_and_opens_its_calendar_in_a_window) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#d { position: absolute; left: 20px; top: 20px }"
        "#d > caption > span { background: blue !important; color: blue !important }"
        "#d > caption > span:current { background: red !important; color: red !important }"
        "#d > popup td { background: blue !important; color: blue !important; outline: none !important }</style>"
        "<body><input id=d type=date lang=en-US timezone=utc>";
    ASSERT_TRUE(show(markup, "test:date"));
    for (int i = 0; i < 20; ++i) app->turn();
    html::element* d = by_id(u"d");
    ASSERT_NE(d, nullptr);
    html::element* caption = html::find_first(v.get(), d, tool::wchars(u"caption"), false, false);
    ASSERT_NE(caption, nullptr);
    // "R" for the current group, "B" for another, month, day and year.
    auto groups = [&] {
        raster::image* fb = frame();
        std::string out;
        for (html::element* s = caption->first_element(); s; s = caption->next_child(s)) {
            html::recti r = s->border_box(*v, html::element::TO_VIEW);
            out += red_or_blue(fb->pixel(r.s.x + 2, r.s.y + 2));
        }
        return out;
    };
    v->set_focus(d, 0, false);
    EXPECT_TRUE(turn_until([&] { return groups() == "RBB"; })) << groups();
    for (guint k : {GDK_KEY_0, GDK_KEY_6}) {
        key(k);
    }
    EXPECT_TRUE(turn_until([&] { return groups() == "BRB"; })) << groups();
    EXPECT_EQ(tool::string(caption->get_text(*v)), tool::string("06/  /    "));

    v->on_key(0, 257, 0, 0); // Enter, as the window hands it over
    v->on_key(1, 257, 0, 0);
    auto popup_blue = [&]() -> bool {
        if (v->popup_windows.is_empty()) return false;
        auto* pw = dynamic_cast<xgl::popup*>(v->popup_windows[0].get());
        if (!pw || !pw->native_window() || !pw->native_window()->is_visible()) return false;
        pw->render(nullptr, html::recti(html::pointi(0, 0), pw->client_dim()));
        raster::image* fb = pw->device() ? pw->device()->buffer() : nullptr;
        if (!fb) return false;
        fb->flush();
        html::element* pop = html::find_first(v.get(), d, tool::wchars(u"popup"), false, false);
        html::element* td = pop ? html::find_first(v.get(), pop, tool::wchars(u"td"), false, false) : nullptr;
        if (!td) return false;
        const html::recti r = td->border_box(*v, html::element::TO_VIEW);
        const html::recti root = pop->border_box(*v, html::element::TO_VIEW);
        return fb->pixel(r.s.x + 3 - root.s.x, r.s.y + 3 - root.s.y) == 0xFF0000FFu;
    };
    EXPECT_TRUE(turn_until(popup_blue));
    EXPECT_EQ(v->popup_windows.size(), 1);
}

// samples/lists/ as a user tries it: a click, ArrowDown and a letter move
// the highlight of its select list; a click on a tree node's arrow opens it.
TEST_F(gtk_windows, the_lists_sample_selects_by_mouse_keys_and_letters) {
    sample_window w(app, "lists");
    ASSERT_TRUE(w);
    html::element* fruit = w.by_id(u"fruit");
    ASSERT_TRUE(fruit);
    std::vector<html::element*> opts;
    for (html::element* o = fruit->first_element(); o; o = fruit->next_child(o)) opts.push_back(o);
    ASSERT_GE(opts.size(), 4u);
    // Left of the scroll bar: the list shows 6 of its 8 options.
    const int right = fruit->border_box(*w.v, html::element::TO_VIEW).e.x - 24;
    auto colour = [&](html::element* o) { return w.pixel(w.point_on(o, right)); };
    const uint32_t plain = colour(opts[0]);
    const uint32_t selected = colour(opts[1]); // Banana starts selected
    ASSERT_NE(plain, selected) << std::hex << plain;
    // The pointer stays over Apple, which may show its hover colour once
    // it is no longer selected.
    w.click(w.point_on(opts[0], right - 40));
    EXPECT_TRUE(w.turn_until([&] { return colour(opts[0]) == selected && colour(opts[1]) != selected; }))
        << std::hex << colour(opts[0]) << " " << colour(opts[1]);
    w.key(GDK_KEY_Down);
    EXPECT_TRUE(w.turn_until([&] { return colour(opts[1]) == selected && colour(opts[0]) != selected; }));
    w.key(GDK_KEY_c);
    EXPECT_TRUE(w.turn_until([&] { return colour(opts[3]) == selected && colour(opts[1]) != selected; })) << "C: Cherry";

    // The tree view's first node starts open: a click on its arrow, drawn
    // left of the caption, closes it.
    html::element* tree = w.by_id(u"view-tree");
    ASSERT_TRUE(tree);
    html::element* node = tree->first_element();
    ASSERT_TRUE(node && (node->state & html::element::STATE_EXPANDED));
    const html::recti caption = node->first_element()->border_box(*w.v, html::element::TO_VIEW);
    const html::pointi on = w.point_on(node->first_element(), caption.s.x + 2);
    ASSERT_GE(on.y, 0);
    w.click(html::pointi(caption.s.x - 8, on.y));
    EXPECT_TRUE(w.turn_until([&] { return (node->state & html::element::STATE_COLLAPSED) != 0; }));
}

// samples/debugger/ as a user tries it: Run stops at the breakpoint and
// prints the stop; the long line it prints stays inside the log, so Step is
// where the pointer left it and its click runs again.
TEST_F(gtk_windows, the_debugger_sample_takes_run_then_step) {
    sample_window w(app, "debugger");
    ASSERT_TRUE(w);
    html::element* run = w.by_id(u"run");
    html::element* step = w.by_id(u"step");
    html::element* log = w.by_id(u"log");
    ASSERT_TRUE(run && step && log);
    // The buttons' middles, as a person aims.
    auto middle = [&](html::element* el) {
        const html::recti b = el->border_box(*w.v, html::element::TO_VIEW);
        return html::pointi((b.s.x + b.e.x) / 2, (b.s.y + b.e.y) / 2);
    };
    const html::pointi at_run = middle(run), at_step = middle(step);
    auto log_has = [&](const char* text) {
        return tool::string(log->get_text(*w.v)).chars().index_of(tool::chars(text)) >= 0;
    };
    w.click(at_run);
    EXPECT_TRUE(w.turn_until([&] { return log_has("run 1") && log_has("debugger.js:8"); }));
    for (int i = 0; i < 10; ++i) app->turn();
    w.click(at_step);
    EXPECT_TRUE(w.turn_until([&] { return log_has("step 2") && log_has("-> total"); }));
}

// samples/numbers/ as a user tries it: ArrowUp in a focused spin box and a
// drag on a slider's track change their pixels.
TEST_F(gtk_windows, the_numbers_sample_steps_a_spin_box_and_drags_a_slider) {
    sample_window w(app, "numbers");
    ASSERT_TRUE(w);
    html::element* box = w.by_id(u"int");
    html::element* slider = w.by_id(u"h");
    ASSERT_TRUE(box && slider);
    // A click on the caption focuses the window and the box.
    html::element* cap = box->first_element();
    const html::pointi p = w.point_in(cap ? cap : box);
    ASSERT_GE(p.x, 0);
    w.click(html::pointi(p.x - 10, p.y));
    EXPECT_TRUE(w.turn_until([&] { return w.v->focus_element.ptr() == box; }));
    for (int i = 0; i < 10; ++i) app->turn();
    html::element* caption = box->first_element();
    const html::recti cb = caption->border_box(*w.v, html::element::TO_VIEW);
    const html::pointi mid((cb.s.x + cb.e.x) / 2, (cb.s.y + cb.e.y) / 2);
    const uint64_t shown = w.print_at(mid, cb.width() / 2, cb.width() / 2);
    w.key(GDK_KEY_Up);
    tool::value val;
    EXPECT_TRUE(w.turn_until([&] {
        box->get_value(*w.v, val, 0);
        return val == tool::value(25);
    }));
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(mid, cb.width() / 2, cb.width() / 2) != shown; }));

    const html::pointi on_slider = w.point_in(slider);
    ASSERT_GE(on_slider.x, 0);
    const uint64_t slider_before = w.print_at(on_slider, 300, 10);
    w.click(on_slider);
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(on_slider, 300, 10) != slider_before; }));
    slider->get_value(*w.v, val, 0);
    EXPECT_GT(val.get_int(0), 60);
}

// samples/scroll-controls/ as a user tries it: dragging the free bar's thumb
// moves it and its position, and dragging the border after a header cell
// widens the column, each changing the pixels there.
TEST_F(gtk_windows, the_scroll_controls_sample_drags_a_thumb_and_a_column_grip) {
    sample_window w(app, "scroll-controls");
    ASSERT_TRUE(w);
    html::element* bar = w.by_id(u"free");
    html::element* name = w.by_id(u"name");
    ASSERT_TRUE(bar && name);
    auto* sb = static_cast<html::behavior::scrollbar_ctl*>(bar->get_named_behavior(tool::chars("scroll-bar")));
    ASSERT_TRUE(sb);
    const html::recti bb = bar->border_box(*w.v, html::element::TO_VIEW);
    const html::pointi thumb(bb.s.x + sb->box.s.x + sb->slider_pos + sb->slider_size / 2, (bb.s.y + bb.e.y) / 2);
    const uint64_t bar_before = w.print_at(thumb, thumb.x - bb.s.x, bb.e.x - thumb.x);
    w.drag(thumb, thumb + html::pointi(60, 0));
    EXPECT_TRUE(w.turn_until([&] { return sb->position() > 20; })) << sb->position();
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(thumb, thumb.x - bb.s.x, bb.e.x - thumb.x) != bar_before; }));

    const html::recti cell = name->border_box(*w.v, html::element::TO_VIEW);
    const int width = name->content_box(*w.v).width();
    const html::pointi grip(cell.e.x - 1, (cell.s.y + cell.e.y) / 2);
    const uint64_t head_before = w.print_at(grip, grip.x - cell.s.x, 60);
    w.drag(grip, grip + html::pointi(50, 0));
    EXPECT_TRUE(w.turn_until([&] { return name->content_box(*w.v).width() >= width + 40; }))
        << name->content_box(*w.v).width() << " from " << width;
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(grip, grip.x - cell.s.x, 60) != head_before; }));
    // The sample names the column and its new width.
    html::element* said = w.by_id(u"grid-out");
    ASSERT_TRUE(said);
    const std::string expected = "Name is " + std::to_string(name->content_box(*w.v).width()) + "px wide";
    EXPECT_TRUE(w.turn_until([&] { return tool::string(said->get_node_text()) == tool::string(expected.c_str()); }))
        << tool::string(said->get_node_text()).c_str();
    // The widened table stays inside its frame: right of it is the page.
    html::element* grid = w.by_id(u"grid");
    ASSERT_TRUE(grid);
    const html::recti frame = grid->border_box(*w.v, html::element::TO_VIEW);
    EXPECT_EQ(w.pixel(html::pointi(frame.e.x + 4, grip.y)), w.pixel(html::pointi(frame.e.x + 4, frame.e.y + 40)));

    // Dragging the panel up scrolls its cards up, and the throw at the
    // release goes on that way.
    html::element* panel = w.by_id(u"panel");
    ASSERT_TRUE(panel);
    const html::recti pb = panel->border_box(*w.v, html::element::TO_VIEW);
    const html::pointi on_panel((pb.s.x + pb.e.x) / 2, pb.e.y - 30);
    w.drag(on_panel, on_panel - html::pointi(0, 100), 10);
    EXPECT_TRUE(w.turn_until([&] { return panel->scroll_pos().y >= 80; })) << panel->scroll_pos().y;
    for (int i = 0; i < 30; ++i) app->turn();
    EXPECT_GE(panel->scroll_pos().y, 80);
}

// samples/controls/ as a user tries it: clicks check a box, move a radio
// group's choice within its form, turn a switch on, open a list item and the
// details, each changing the pixels around it.
TEST_F(gtk_windows, the_controls_sample_answers_clicks) {
    sample_window w(app, "controls");
    ASSERT_TRUE(w);
    using E = html::element;
    auto checked = [](html::element* e) { return (e->state & E::STATE_CHECKED) != 0; };
    auto middle = [&](html::element* el) {
        const html::recti box = el->border_box(*w.v, E::TO_VIEW);
        return html::pointi((box.s.x + box.e.x) / 2, (box.s.y + box.e.y) / 2);
    };
    for (const char16_t* id : {u"two", u"a2", u"wifi"}) {
        html::element* el = w.by_id(id);
        ASSERT_TRUE(el);
        const html::pointi p = middle(el);
        const uint64_t before = w.print_at(p, 8, 8);
        w.click(p);
        EXPECT_TRUE(w.turn_until([&] { return checked(el) && w.print_at(p, 8, 8) != before; }))
            << tool::string(tool::wchars(id)).c_str();
    }
    EXPECT_FALSE(checked(w.by_id(u"a1"))) << "a radio of the same group in the same form";
    EXPECT_TRUE(checked(w.by_id(u"b2"))) << "the group of the other form";

    // Captions and summaries open what they head: its text shows below them.
    html::element* list = w.by_id(u"list");
    html::element* details = w.by_id(u"more");
    ASSERT_TRUE(list && details);
    for (html::element* item : {list->first_element(), details}) {
        html::element* head = item->first_element();
        ASSERT_FALSE(item->state & E::STATE_EXPANDED);
        const html::pointi p = middle(head);
        const html::pointi below(p.x, head->border_box(*w.v, E::TO_VIEW).e.y + 20);
        const uint64_t before = w.print_at(below, 40, 40);
        w.click(p);
        EXPECT_TRUE(w.turn_until([&] { return (item->state & E::STATE_EXPANDED) && w.print_at(below, 40, 40) != before; }))
            << (item == details ? "details" : "list item");
    }
}

TEST_F(gtk_windows, a_script_window_maps_at_its_size_and_unmaps_when_closed) {
    static const char markup[] = "<html><body></body></html>";
    osx::native_view* opener = show_document(
        app, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1), "test:opener");
    ASSERT_NE(opener, nullptr);
    tool::handle<osx::view> ov(opener->engine());
    tool::value made;
    ASSERT_TRUE(qjs::eval(ov.get(), "globalThis.W = new Window({html: '<p>second</p>'});"
                                    "W.move(120, 90, 320, 240, true); Window.all.length",
                          &made));
    EXPECT_EQ(made, tool::value(2));
    tool::handle<osx::view> second(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
    ASSERT_TRUE(second && second != ov);
    GdkWindow* top = static_cast<GdkWindow*>(second->native_window()->native());
    ASSERT_TRUE(top);
    EXPECT_TRUE(turn_until([&] { return gdk_window_is_viewable(top) != 0; }));
    EXPECT_TRUE(turn_until([&] {
        return gdk_window_get_width(top) == 320 && gdk_window_get_height(top) == 240;
    })) << gdk_window_get_width(top) << "x" << gdk_window_get_height(top);

    tool::weak_handle<osx::view> gone(second.get());
    second = nullptr;
    tool::value closed;
    ASSERT_TRUE(qjs::eval(ov.get(), "W.close()", &closed));
    EXPECT_EQ(closed, tool::value(true));
    EXPECT_TRUE(turn_until([&] { return !gone.ptr(); }));
    tool::value alive;
    qjs::eval(ov.get(), "W.isAlive", &alive);
    EXPECT_EQ(alive, tool::value(false));
    opener->window()->close(true);
    for (int i = 0; i < 5; ++i) app->turn();
}

// A dialog is a dialog to the window manager, and it and a window given an
// owner stay above the owner (a click on the owner hid an owned window); a
// window its creator owns only by default does not. On a desktop without a
// tray a tray icon has no place.
TEST_F(gtk_windows, dialogs_and_owned_windows_stay_above_their_owner_and_no_tray_gives_no_place) {
    static const char markup[] = "<html><body></body></html>";
    osx::native_view* opener = show_document(
        app, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1), "test:opener");
    ASSERT_NE(opener, nullptr);
    tool::handle<osx::view> ov(opener->engine());
    GdkWindow* owner = static_cast<GdkWindow*>(opener->window()->native());
    auto made = [&](const char* script) -> GdkWindow* {
        tool::value r;
        if (!qjs::eval(ov.get(), script, &r)) return nullptr;
        tool::handle<osx::view> v(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
        return v && v != ov ? static_cast<GdkWindow*>(v->native_window()->native()) : nullptr;
    };
    GdkWindow* dialog = made("globalThis.D = new Window({html: '<p>d</p>', type: Window.DIALOG_WINDOW}); 1");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(gdk_window_get_type_hint(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    GdkWindow* owned = made("globalThis.O = new Window({html: '<p>o</p>', parent: Window.this}); 1");
    GdkWindow* free = made("globalThis.F = new Window({html: '<p>f</p>'}); 1");
    ASSERT_TRUE(owned && free);
    // The transient relation as the window manager reads it.
    auto transient_for = [&](GdkWindow* w) -> Window {
        Window to = 0;
        XGetTransientForHint(GDK_WINDOW_XDISPLAY(w), GDK_WINDOW_XID(w), &to);
        return to;
    };
    EXPECT_EQ(transient_for(dialog), GDK_WINDOW_XID(owner));
    EXPECT_EQ(transient_for(owned), GDK_WINDOW_XID(owner));
    EXPECT_EQ(transient_for(free), Window(0));

    // The tests' server has no tray: an icon asked for has no place (it
    // answered GTK's unshown 1 x 1 window at 0, 0).
    tool::value place;
    ASSERT_TRUE(qjs::eval(ov.get(), "Window.this.trayIcon({text: 't'}); String(Window.this.trayIcon('place'))", &place));
    EXPECT_EQ(place, tool::value(tool::ustring(u"null")));
    tool::value closed;
    qjs::eval(ov.get(), "D.close(); O.close(); F.close()", &closed);
    opener->window()->close(true);
    for (int i = 0; i < 5; ++i) app->turn();
}

namespace {

// A window's rectangle on the screen, as the server has it.
html::recti rect_on_server(Display* d, Window w) {
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!w || !XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) return html::recti();
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    return html::recti(x, y, x + int(width), y + int(height));
}

} // namespace

// A dialog moved to a client size just as it shows takes that size, on a
// bare server and in the frame of a window manager, which adds its extents
// round it. The frame was taken for the toplevel's size less the drawing
// area's, whose allocation still had the size the dialog was made at: asked
// for 200 x 100, it came out 350 x 228.
TEST_F(gtk_windows, a_dialog_moved_as_it_shows_takes_the_client_size_asked_for) {
    static const char markup[] = "<html><body></body></html>";
    osx::native_view* opener = show_document(
        app, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1), "test:opener");
    ASSERT_NE(opener, nullptr);
    tool::handle<osx::view> ov(opener->engine());
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    auto on_server = [&](Window w) { return rect_on_server(d, w); };
    using wm = gtk_test::framing_window_manager;
    for (bool framed : {false, true}) {
        std::unique_ptr<wm> manager;
        if (framed) {
            manager.reset(new wm(d));
            ASSERT_TRUE(*manager);
            ASSERT_TRUE(turn_until(gtk_test::gdk_sees_a_framing_window_manager));
        }
        tool::value r;
        ASSERT_TRUE(qjs::eval(ov.get(),
                              "globalThis.D = new Window({html: '<html window-resizable=false><body>d</body></html>',"
                              " type: Window.DIALOG_WINDOW, parent: Window.this});"
                              "D.move(150, 120, 200, 100, true); 1",
                              &r));
        tool::handle<osx::view> dv(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
        ASSERT_TRUE(dv && dv != ov);
        const Window xid = GDK_WINDOW_XID(static_cast<GdkWindow*>(dv->native_window()->native()));
        const html::recti client = framed ? html::recti(153, 142, 353, 242) : html::recti(150, 120, 350, 220);
        EXPECT_TRUE(turn_until([&] { return on_server(xid) == client && dv->client_dim() == client.size(); }))
            << (framed ? "framed: " : "bare: ") << on_server(xid).width() << "x" << on_server(xid).height() << " at "
            << on_server(xid).s.x << "," << on_server(xid).s.y;
        if (framed) {
            EXPECT_EQ(on_server(manager->frame_of(xid)), html::recti(150, 120, 356, 245));
            EXPECT_EQ(dv->window_decoration(), html::recti(wm::left, wm::top, wm::right, wm::bottom));
        }
        qjs::eval(ov.get(), "D.close()", &r);
        dv = nullptr;
        for (int i = 0; i < 5; ++i) app->turn();
    }
    // Later tests find no window manager again.
    EXPECT_TRUE(turn_until([] { return !gtk_test::gdk_sees_a_framing_window_manager(); }));
    opener->window()->close(true);
    for (int i = 0; i < 5; ++i) app->turn();
}

// move() without the client flag sizes the frame, whether the window has
// shown yet or not: a page that restores its saved frame at start no longer
// grows by the window manager's frame on every start.
TEST_F(gtk_windows, move_sizes_the_frame_before_and_after_the_window_shows) {
    static const char markup[] = "<html><body></body></html>";
    osx::native_view* opener = show_document(
        app, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1), "test:opener");
    ASSERT_NE(opener, nullptr);
    tool::handle<osx::view> ov(opener->engine());
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    using wm = gtk_test::framing_window_manager;
    wm manager(d);
    ASSERT_TRUE(manager);
    ASSERT_TRUE(turn_until(gtk_test::gdk_sees_a_framing_window_manager));
    auto frame_on_server = [&](Window w) { return rect_on_server(d, w); };
    tool::value r;
    ASSERT_TRUE(qjs::eval(ov.get(), "globalThis.W = new Window({html: '<p>w</p>'}); W.move(150, 120, 300, 200); 1", &r));
    tool::handle<osx::view> wv(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
    ASSERT_TRUE(wv && wv != ov);
    const Window xid = GDK_WINDOW_XID(static_cast<GdkWindow*>(wv->native_window()->native()));
    const html::recti asked(150, 120, 450, 320);
    EXPECT_TRUE(turn_until([&] { return frame_on_server(manager.frame_of(xid)) == asked; }))
        << "before showing: " << frame_on_server(manager.frame_of(xid)).width() << "x"
        << frame_on_server(manager.frame_of(xid)).height();
    ASSERT_TRUE(qjs::eval(ov.get(), "W.move(150, 120, 300, 200); 1", &r));
    EXPECT_TRUE(turn_until([&] { return frame_on_server(manager.frame_of(xid)) == asked; }))
        << "once shown: " << frame_on_server(manager.frame_of(xid)).width() << "x"
        << frame_on_server(manager.frame_of(xid)).height();
    qjs::eval(ov.get(), "W.close()", &r);
    wv = nullptr;
    for (int i = 0; i < 5; ++i) app->turn();
}

// A frame that takes long to paint leaves the last one on the screen until
// it is presented: the window is never cleared to the toolkit's background
// meanwhile. Without a double buffer the toplevel painted its background
// straight to the screen before the view painted, and a slow frame (the
// sanitizer build's) left the window blank for as long as it took.
TEST_F(gtk_windows, a_slow_frame_leaves_the_last_one_on_the_screen_until_it_shows) {
    shown_window s;
    s.app = app;
    ASSERT_TRUE(s.show("<html><body style='margin: 0; background: rgb(200, 0, 0)'>"
                       "<div id=d style='width: 50px; height: 50px'></div><script>"
                       "globalThis.slow = false; globalThis.paints = 0;"
                       "document.$('#d').paintContent = function (g) {"
                       "  if (slow) { ++paints; const end = Date.now() + 300; while (Date.now() < end) {} }"
                       "  return false; };</script></body></html>",
                       "test:slow-frame"));
    const Window xid = GDK_WINDOW_XID(s.top);
    // The watcher's own connection, used by one thread at a time.
    Display* own = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())));
    ASSERT_TRUE(own);
    auto shown = [&] {
        XImage* i = XGetImage(own, xid, 200, 150, 1, 1, AllPlanes, ZPixmap);
        if (!i) return 0ul;
        const unsigned long p = XGetPixel(i, 0, 0) & 0xFFFFFF;
        XDestroyImage(i);
        return p;
    };
    ASSERT_TRUE(s.turn_until([&] { return shown() == 0xC80000ul; })) << std::hex << shown();
    // A frame first that the view paints at its usual pace: after the first
    // frame the view moves to a buffer the X server reads where it lies.
    tool::value r;
    qjs::eval(s.v.get(), "globalThis.fast = 0; document.$('#d').paintContent = function (g) {"
                         "  if (slow) { ++paints; const end = Date.now() + 300; while (Date.now() < end) {} }"
                         "  else ++fast; return false; }; document.$('#d').style.height = '55px'; 1", &r);
    ASSERT_TRUE(s.turn_until([&] { return qjs::eval(s.v.get(), "fast", &r) && r.get_int(0) > 0; }));
    for (int i = 0; i < 10; ++i) app->turn();
    std::atomic<bool> watching{true};
    std::atomic<int> samples{0}, other{0};
    std::atomic<unsigned long> seen{0xC80000ul};
    std::thread watcher([&] {
        while (watching) {
            if (const unsigned long p = shown(); p != 0xC80000ul) {
                ++other;
                seen = p;
            }
            ++samples;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    qjs::eval(s.v.get(), "slow = true; document.$('#d').style.width = '60px'; 1", &r);
    auto paints = [&] {
        tool::value n;
        return qjs::eval(s.v.get(), "paints", &n) ? n.get_int(-1) : -1;
    };
    EXPECT_TRUE(s.turn_until([&] { return paints() >= 1; }));
    watching = false;
    watcher.join();
    XCloseDisplay(own);
    EXPECT_GT(samples.load(), 10);
    EXPECT_EQ(other.load(), 0) << "of " << samples.load() << " looks at the screen while the frame was painted, "
                               << std::hex << seen.load() << " instead of the last frame's c80000";
    s.close();
}

// A window test under the tests' framing window manager, with a plain
// window shown in its frame to open others from.
class gtk_framed_windows : public gtk_windows {
protected:
    using wm = gtk_test::framing_window_manager;
    void SetUp() override {
        gtk_windows::SetUp();
        if (HasFatalFailure()) return;
        d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        manager = std::make_unique<wm>(d);
        ASSERT_TRUE(*manager);
        ASSERT_TRUE(turn_until(gtk_test::gdk_sees_a_framing_window_manager));
        opener.app = app;
        ASSERT_TRUE(opener.show("<html><body></body></html>", "test:opener"));
    }
    void TearDown() override {
        opener.close();
        for (int i = 0; i < 5; ++i) app->turn();
        manager.reset();
        gtk_windows::TearDown();
    }

    Display* d = nullptr;
    std::unique_ptr<wm> manager;
    shown_window opener;
};

// A window's boxes on the screen say where it is from the start: before a
// window manager has framed it (GTK calls it mapped at once, while the X
// server still holds it where it was made, unframed), the client lies inside
// the frame's corner by the extents the manager frames with and the outer
// box is the frame's. The client area answered the frame's corner (100,100
// for a client at 101,120), and then 0,0 with a border box of 1 x 1.
TEST_F(gtk_framed_windows, a_windows_screen_boxes_count_the_frame_before_and_after_it_is_framed) {
    auto boxes = [&] {
        tool::value r;
        if (!qjs::eval(opener.v.get(), "JSON.stringify([W.box('xywh', 'client', 'screen'), W.box('xywh', 'border', 'screen')])", &r))
            return std::string("(failed)");
        return std::string(tool::string(r.get(u"")).c_str());
    };
    // The first window tells the process the manager's extents; the second
    // reads right before it is framed, and after.
    for (int round = 0; round < 2; ++round) {
        tool::value r;
        ASSERT_TRUE(qjs::eval(opener.v.get(), "globalThis.W = new Window({html: '<p>w</p>'}); W.move(150, 120, 300, 200); 1", &r));
        tool::handle<osx::view> wv(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
        ASSERT_TRUE(wv && wv != opener.v);
        const std::string before = boxes();
        const Window xid = GDK_WINDOW_XID(static_cast<GdkWindow*>(wv->native_window()->native()));
        ASSERT_TRUE(turn_until([&] { return rect_on_server(d, manager->frame_of(xid)) == html::recti(150, 120, 450, 320); }));
        const html::recti c = rect_on_server(d, xid);
        EXPECT_EQ(c, html::recti(150 + wm::left, 120 + wm::top, 450 - wm::right, 320 - wm::bottom));
        const std::string framed = "[[" + std::to_string(c.s.x) + "," + std::to_string(c.s.y) + "," +
                                   std::to_string(c.width()) + "," + std::to_string(c.height()) + "],[150,120,300,200]]";
        // The drawing area takes the toplevel's size a turn or more later.
        EXPECT_TRUE(turn_until([&] { return boxes() == framed; })) << boxes();
        if (round == 1) {
            EXPECT_EQ(before, framed) << "before the window manager framed it";
        }
        qjs::eval(opener.v.get(), "W.close()", &r);
        wv = nullptr;
        for (int i = 0; i < 5; ++i) app->turn();
    }
}

// A dialog placed before the window manager has framed it lands where it
// was placed once framed: centred on its owner (alignment -5, as a message
// box opened after another is) and moved by its client area as it shows (as
// the box fits its text). The toplevel went where the client was meant to be
// and the manager put the frame's corner there: the client lay the frame's
// extents off, 1 px right and 20 px lower under openbox.
TEST_F(gtk_framed_windows, a_dialog_placed_before_it_is_framed_lands_where_it_was_placed) {
    // The opener framed tells the process the manager's extents.
    const Window oid = GDK_WINDOW_XID(opener.top);
    auto framed = [&](Window w) {
        const html::recti c = rect_on_server(d, w), f = rect_on_server(d, manager->frame_of(w));
        return f == html::recti(c.s.x - wm::left, c.s.y - wm::top, c.e.x + wm::right, c.e.y + wm::bottom);
    };
    ASSERT_TRUE(turn_until([&] { return gdk_window_is_viewable(opener.top) && framed(oid); }));
    const html::recti of = rect_on_server(d, manager->frame_of(oid));
    const int fw = 300 + wm::left + wm::right, fh = 200 + wm::top + wm::bottom;
    const html::pointi centred(of.s.x + (of.width() - fw) / 2 + wm::left, of.s.y + (of.height() - fh) / 2 + wm::top);
    const struct {
        const char* script;
        html::pointi at; // the client's corner asked for
    } cases[] = {
        {"globalThis.D = new Window({html: '<html window-width=300px window-height=200px><body>d</body></html>',"
         " type: Window.DIALOG_WINDOW, parent: Window.this, alignment: -5}); 1",
         centred},
        {"globalThis.D = new Window({html: '<html window-resizable=false><body>d</body></html>',"
         " type: Window.DIALOG_WINDOW, parent: Window.this}); D.move(420, 330, 300, 200, true); 1",
         html::pointi(420, 330)},
    };
    for (const auto& c : cases) {
        tool::value r;
        ASSERT_TRUE(qjs::eval(opener.v.get(), c.script, &r));
        tool::handle<osx::view> dv(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
        ASSERT_TRUE(dv && dv != opener.v);
        const Window xid = GDK_WINDOW_XID(static_cast<GdkWindow*>(dv->native_window()->native()));
        html::recti got;
        // Centring may round either way by a pixel.
        EXPECT_TRUE(turn_until([&] {
            got = rect_on_server(d, xid);
            return framed(xid) && got.size() == html::sizei(300, 200) && std::abs(got.s.x - c.at.x) <= 1 &&
                   std::abs(got.s.y - c.at.y) <= 1;
        })) << c.script << "\nthe client " << got.width() << "x" << got.height() << " at " << got.s.x << "," << got.s.y
            << ", asked at " << c.at.x << "," << c.at.y;
        qjs::eval(opener.v.get(), "D.close()", &r);
        dv = nullptr;
        for (int i = 0; i < 5; ++i) app->turn();
    }
}

// A window's place stays readable in the unload its closing runs, once GTK
// has taken the window off the screen: a window that was never moved or
// sized after it showed read 0,0,800,600 there.
TEST_F(gtk_windows, a_windows_place_is_read_in_its_unload) {
    static const char markup[] = "<html><body></body></html>";
    shown_window keeper; // reads what the closed window's unload saw
    keeper.app = app;
    ASSERT_TRUE(keeper.show(markup, "test:keeper", html::recti(50, 50, 250, 150)));
    ASSERT_TRUE(show(markup, "test:closed"));
    tool::value r;
    auto text = [&](osx::view* in, const char* script) {
        return qjs::eval(in, script, &r) ? std::string(tool::string(r.get(u"")).c_str()) : std::string("(failed)");
    };
    static const char boxes[] =
        "JSON.stringify([Window.this.box('xywh', 'client', 'screen'), Window.this.box('xywh', 'border', 'screen')])";
    const std::string shown = "[[300,200,400,300],[300,200,400,300]]";
    EXPECT_TRUE(turn_until([&] { return gdk_window_is_viewable(top) && text(v.get(), boxes) == shown; }))
        << text(v.get(), boxes);
    ASSERT_TRUE(qjs::eval(v.get(), (std::string("document.on('unload', () => { Window.share.seen = ") + boxes + "; }); 1").c_str(), &r));
    close();
    std::string seen;
    EXPECT_TRUE(turn_until([&] { return (seen = text(keeper.v.get(), "String(Window.share.seen)")) != "undefined"; }));
    EXPECT_EQ(seen, shown);
    keeper.close();
}

// A size a document asks of its window is the client area's, in a window
// manager's frame as on a bare server: the frame goes round it. The window
// was placed as a frame before the manager had framed it, and the frame
// then took its band and borders out of the client: the window sample's
// 480 x 320 came out 474 x 295.
TEST_F(gtk_windows, a_window_gets_the_client_size_its_document_asks_for_in_a_frame) {
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    using wm = gtk_test::framing_window_manager;
    wm manager(d);
    ASSERT_TRUE(manager);
    ASSERT_TRUE(turn_until(gtk_test::gdk_sees_a_framing_window_manager));
    {
        // The document's own attributes, as its window shows.
        sample_window s(app, "window");
        ASSERT_TRUE(s);
        EXPECT_TRUE(s.turn_until([&] { return s.v->client_dim() == html::sizei(480, 320); }))
            << "the window sample: " << s.v->client_dim().x << "x" << s.v->client_dim().y;
    }
    {
        // A window a script makes, placed by the document it is made with.
        static const char markup[] = "<html><body></body></html>";
        shown_window opener;
        opener.app = app;
        ASSERT_TRUE(opener.show(markup, "test:opener"));
        tool::value r;
        ASSERT_TRUE(qjs::eval(opener.v.get(),
                              "globalThis.W = new Window({html: '<html window-width=300px window-height=200px"
                              " window-alignment=5><body>w</body></html>'}); 1",
                              &r));
        tool::handle<osx::view> wv(dynamic_cast<osx::view*>(html::view::all.elements().last().get()));
        ASSERT_TRUE(wv && wv != opener.v);
        EXPECT_TRUE(turn_until([&] { return wv->is_window_visible() && wv->client_dim() == html::sizei(300, 200); }))
            << "a script's window: " << wv->client_dim().x << "x" << wv->client_dim().y;
        qjs::eval(opener.v.get(), "W.close()", &r);
        wv = nullptr;
        opener.close();
    }
    for (int i = 0; i < 5; ++i) app->turn();
}

// The frame sample draws its own frame: the window maps without the window
// manager's decoration, under its head's title, its caption and band answer
// the hit test, and its close button closes it.
TEST_F(gtk_windows, the_frame_sample_maps_undecorated_and_its_close_button_closes_it) {
    sample_window s(app, "frame");
    ASSERT_TRUE(s);
    EXPECT_EQ(s.v->get_frame_type(), 2);
    gpointer widget = nullptr;
    gdk_window_get_user_data(s.top, &widget);
    ASSERT_TRUE(widget && GTK_IS_WINDOW(widget));
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(widget)));
    EXPECT_EQ(tool::string(s.v->get_window_title()), tool::string("A frame drawn by its document"));
    EXPECT_TRUE(s.turn_until([&] { return s.v->client_dim() == html::sizei(560, 360); }))
        << s.v->client_dim().x << "x" << s.v->client_dim().y;
    html::element* title = s.by_id(u"title");
    ASSERT_TRUE(title);
    const html::recti t = title->border_box(*s.v, html::element::TO_VIEW);
    EXPECT_EQ(s.v->frame_hit_test(html::pointi((t.s.x + t.e.x) / 2, (t.s.y + t.e.y) / 2)), 2);
    EXPECT_EQ(s.v->frame_hit_test(html::pointi(1, 180)), 10);
    EXPECT_EQ(s.v->frame_hit_test(html::pointi(280, 200)), 1);

    html::element* close = html::find_first(s.v.get(), s.v->doc(), u"[role=window-close]", false, false);
    ASSERT_TRUE(close);
    const html::recti c = close->border_box(*s.v, html::element::TO_VIEW);
    EXPECT_EQ(s.v->frame_hit_test(html::pointi((c.s.x + c.e.x) / 2, (c.s.y + c.e.y) / 2)), 1);
    tool::weak_handle<osx::view> gone(s.v.get());
    osx::native_view* nv = s.nv;
    s.v = nullptr;
    s.click(html::pointi((c.s.x + c.e.x) / 2, (c.s.y + c.e.y) / 2));
    EXPECT_TRUE(s.turn_until([&] { return !osx::find_native_view(nv); }));
    if (!osx::find_native_view(nv)) s.nv = nullptr;
}

// Under a window manager, a window it frames and places has not moved: the
// frame sample counts no moves until its window is moved.
TEST_F(gtk_windows, a_window_placed_by_the_window_manager_reports_no_move) {
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    gtk_test::framing_window_manager manager(d);
    ASSERT_TRUE(manager);
    ASSERT_TRUE(turn_until(gtk_test::gdk_sees_a_framing_window_manager));
    {
        sample_window s(app, "frame");
        ASSERT_TRUE(s);
        auto state = [&] {
            html::element* p = s.by_id(u"state");
            return p ? std::string(tool::string(p->get_text(*s.v)).c_str()) : std::string();
        };
        for (int i = 0; i < 30; ++i) app->turn();
        EXPECT_EQ(state(), "moves: 0");
        tool::value r;
        ASSERT_TRUE(qjs::eval(s.v.get(), "const [x, y] = Window.this.box('position', 'border', 'screen');"
                                         "Window.this.move(x + 40, y + 30); 1",
                              &r));
        EXPECT_TRUE(s.turn_until([&] { return state() != "moves: 0"; })) << state();
    }
    for (int i = 0; i < 5; ++i) app->turn();
}

// A fast drag of the frame sample's caption, its press, moves and release
// all waiting before the loop turns, moves the window by the drag.
TEST_F(gtk_windows, a_fast_caption_drag_moves_the_frame_sample) {
    sample_window s(app, "frame");
    ASSERT_TRUE(s);
    html::element* title = s.by_id(u"title");
    ASSERT_TRUE(title);
    const html::recti t = title->border_box(*s.v, html::element::TO_VIEW);
    const html::pointi from((t.s.x + t.e.x) / 2, (t.s.y + t.e.y) / 2);
    const html::pointi before = s.v->client_screen_pos();
    s.drag(from, from + html::pointi(80, 50), 1);
    EXPECT_TRUE(s.turn_until([&] { return s.v->client_screen_pos() == before + html::pointi(80, 50); }))
        << s.v->client_screen_pos().x - before.x << "," << s.v->client_screen_pos().y - before.y;
}

// Coloured output a script writes into a terminal shows in its colours:
// a red background on the first row, a green one on the second.
TEST_F(gtk_windows, a_terminal_shows_coloured_output) {
    static const char markup[] =
        "<style>body { margin: 0 } #t { position: absolute; left: 0; top: 0; width: 300px; height: 150px;"
        " padding: 0; border: none; font-size: 20px }</style><body><terminal id=t rows=4 columns=10></terminal>";
    ASSERT_TRUE(show(markup, "test:terminal"));
    for (int i = 0; i < 10; ++i) app->turn();
    tool::value wrote;
    ASSERT_TRUE(qjs::eval(v.get(), "document.$('#t').xcall('write', '\\x1b[41m      \\x1b[0m\\r\\n\\x1b[42m      ')",
                          &wrote));
    EXPECT_EQ(wrote, tool::value(true));
    html::element* t = by_id(u"t");
    ASSERT_TRUE(t);
    auto pixel_in_row = [&](int row) -> uint32_t {
        html::element* r = t->child(row);
        if (!r) return 0;
        const html::recti box = r->border_box(*v, html::element::TO_VIEW);
        raster::image* fb = frame();
        return fb->pixel(box.s.x + 3, (box.s.y + box.e.y) / 2);
    };
    EXPECT_TRUE(turn_until([&] { return pixel_in_row(0) == 0xFFFF0000u; })) << std::hex << pixel_in_row(0);
    EXPECT_TRUE(turn_until([&] { return pixel_in_row(1) == 0xFF008000u; })) << std::hex << pixel_in_row(1);
}

// samples/outputs/ as a user opens it: the file icons show the icon theme's
// pictures, a determinate bar shows its marker and a busy one none, the
// marquee moves and the outputs change with the sample's timer.
TEST_F(gtk_windows, the_outputs_sample_shows_icons_bars_and_moving_marquees) {
    const std::string dir = OSTREL_SAMPLES_DIR "/outputs/";
    std::ifstream in(dir + "index.htm", std::ios::binary);
    const std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(markup.empty());
    ASSERT_TRUE(show(markup, ("file://" + dir + "index.htm").c_str(), html::recti(100, 50, 900, 650)));
    for (int i = 0; i < 20; ++i) app->turn();
    html::document* d = v->doc();

    // Every file icon got a picture from the theme, drawn in its box.
    std::vector<html::element*> found;
    std::function<void(html::element*)> walk = [&](html::element* e) {
        if (e->behavior && (std::string(e->behavior->behavior_name()) == "file-icon" ||
                            std::string(e->behavior->behavior_name()) == "shell-icon"))
            found.push_back(e);
        for (html::element* c = e->first_element(); c; c = e->next_child(c)) walk(c);
    };
    walk(d);
    int icons = 0;
    for (html::element* el : found) {
        tool::handle<gool::image> img = el->provide_fore_image(*v);
        ASSERT_TRUE(img) << tool::string(el->atts.get(gool::name::symbol(tool::chars("filename")))).c_str();
        ++icons;
        raster::image* fb = frame();
        const html::recti box = el->border_box(*v, html::element::TO_VIEW);
        const uint32_t bg = fb->pixel(box.s.x - 2, box.s.y);
        int drawn = 0;
        for (int y = box.s.y; y < box.e.y; ++y)
            for (int x = box.s.x; x < box.e.x; ++x) drawn += fb->pixel(x, y) != bg;
        EXPECT_GT(drawn, 20) << "icon " << icons;
    }
    EXPECT_EQ(icons, 5);

    // Half done: the marker's colour covers the left half only; busy shows none.
    html::element* half = d->find_by_id(tool::wchars(u"half"), true, false);
    html::element* busy = d->find_by_id(tool::wchars(u"busy"), true, false);
    ASSERT_TRUE(half && busy);
    raster::image* fb = frame();
    const html::recti hb = half->content_box(*v, html::element::TO_VIEW);
    const int mid_y = (hb.s.y + hb.e.y) / 2;
    EXPECT_EQ(fb->pixel(hb.s.x + hb.width() / 4, mid_y), 0xFF22AA77u);
    const html::recti bb = busy->content_box(*v, html::element::TO_VIEW);
    EXPECT_NE(fb->pixel(bb.s.x + 4, (bb.s.y + bb.e.y) / 2), 0xFF22AA77u);

    // The marquee moves and the outputs follow the timer.
    html::element* news = d->find_by_id(tool::wchars(u"news"), true, false);
    html::element* text = d->find_by_id(tool::wchars(u"text"), true, false);
    ASSERT_TRUE(news && text);
    tool::array<char16_t> before;
    text->emit_text(before, false);
    const int x0 = news->scroll_pos().x;
    EXPECT_TRUE(turn_until([&] { return news->scroll_pos().x > x0 + 3; }));
    EXPECT_TRUE(turn_until([&] {
        tool::array<char16_t> now;
        text->emit_text(now, false);
        return !(now.items() == before.items());
    }));
}

// clipboard_gtk_test.cpp: a second process reading the clipboard.
int clipboard_child(const char* target);

// The leak check at exit stops and reads every thread. GLib's idle pool
// threads leave on a timer of their own, and a thread caught leaving can
// crash the checker itself: send them away first and wait until the
// process's thread count holds still (at most 3 s).
static void settle_threads_for_the_leak_check() {
    g_thread_pool_set_max_unused_threads(0);
    g_thread_pool_stop_unused_threads();
    auto count = [] {
        int n = 0;
        if (DIR* d = opendir("/proc/self/task")) {
            while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    };
    int last = count(), steady = 0;
    for (int i = 0; i < 60 && steady < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int now = count();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
}

int main(int argc, char** argv) {
    // The child leaves at once: what the toolkit keeps is no leak of its own.
    if (argc == 3 && std::string(argv[1]) == "--clipboard-child") _exit(clipboard_child(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    // GDK's simulated clicks and keys are core X events, which GDK reads only
    // without XInput 2.
    setenv("GDK_CORE_DEVICE_EVENTS", "1", 1);
    // Settings the toolkit saves (a file chooser's size) stay in the process:
    // no desktop settings written, no settings daemon or bus started for them.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    int result = run_all_tests_on_xvfb("gtk_tests");
    settle_threads_for_the_leak_check();
    return result;
}

// A "windowed" element gets a native window of its own, mapped on the X
// server over the element's box.
TEST_F(gtk_windows, a_windowed_element_maps_a_window_over_its_box) {
    static const char markup[] =
        "<style>body { margin: 0 } #w { behavior: windowed; margin: 30px 40px; width: 120px; height: 60px;"
        " background: red }</style><body><div id=w></div>";
    ASSERT_TRUE(show(markup, "test:windowed"));
    html::element* el = by_id(u"w");
    ASSERT_TRUE(el);
    auto native = [&]() -> GdkWindow* {
        html::iwindow* w = v->get_iwindow_of(el);
        auto* dw = w ? static_cast<desktop::window*>(w->native_handle()) : nullptr;
        return dw ? static_cast<GdkWindow*>(dw->native()) : nullptr;
    };
    ASSERT_TRUE(turn_until([&] {
        GdkWindow* g = native();
        return g && gdk_window_is_viewable(g);
    }));
    GdkWindow* g = native();
    EXPECT_NE(g, static_cast<GdkWindow*>(nv->window()->native()));
    const html::recti box = el->border_box(*v, html::element::TO_SCREEN);
    EXPECT_TRUE(turn_until([&] {
        int x = 0, y = 0;
        gdk_window_get_origin(g, &x, &y);
        return html::pointi(x, y) == box.s && gdk_window_get_width(g) == box.width() &&
               gdk_window_get_height(g) == box.height();
    })) << box.s.x << "," << box.s.y << " " << box.width() << "x" << box.height();
}

// A host's widget attached to an element lies over the element's content
// box in the window and hides with the element.
TEST_F(gtk_windows, a_host_widget_lies_over_its_element_and_hides_with_it) {
    static const char markup[] = "<style>body { margin: 0 } #h { margin: 30px 40px; padding: 5px; width: 120px;"
                                 " height: 60px }</style><body><div id=h></div>";
    ASSERT_TRUE(show(markup, "test:host"));
    GtkWidget* button = gtk_button_new_with_label("host");
    g_object_ref_sink(button);
    // The window goes before its host's widget.
    tool::scope_exit unref([&] {
        close();
        g_object_unref(button);
    });
    html::element* el = by_id(u"h");
    ASSERT_TRUE(el);
    html::behavior::attach_host_view(*v, el, button);
    v->commit_update(false);
    v->replace_windowed();
    const html::recti box = el->content_box(*v, html::element::TO_VIEW);
    EXPECT_EQ(box, html::recti(45, 35, 165, 95));
    EXPECT_TRUE(turn_until([&] {
        GtkAllocation a;
        gtk_widget_get_allocation(button, &a);
        return gtk_widget_get_mapped(button) && html::recti(a.x, a.y, a.x + a.width, a.y + a.height) == box;
    }));
    el->set_attr(gool::name::symbol("style"), u"display:none", v.get());
    v->commit_update(false);
    v->replace_windowed();
    EXPECT_TRUE(turn_until([&] { return !gtk_widget_get_visible(button); }));
    html::behavior::attach_host_view(*v, el, nullptr);
    EXPECT_EQ(v->get_iwindow_of(el), nullptr);
}

// A context menu opens in a popup window of its own; the pointer over one
// of its elements reaches that element through the owning view.
TEST_F(gtk_windows, the_pointer_over_a_popup_reaches_its_items) {
    static const char markup[] =
        "<style>body { margin: 0 } #t { width: 200px; height: 100px; context-menu: selector(#m) }"
        "#m { display: none; background: white } #m:popup { display: block }"
        "#m > p { height: 20px; margin: 0 } #m > p:hover { background: red }</style>"
        "<body><div id=t></div><div id=m><p id=a>A</p><p id=b>B</p></div>";
    ASSERT_TRUE(show(markup, "test:popup"));
    html::element* menu = by_id(u"m");
    html::element* b = by_id(u"b");
    ASSERT_TRUE(menu && b);
    for (int i = 0; i < 10; ++i) app->turn();
    gdk_test_simulate_button(top, 50, 50, 3, GdkModifierType(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(top, 50, 50, 3, GdkModifierType(0), GDK_BUTTON_RELEASE);
    auto native = [&]() -> GdkWindow* {
        html::iwindow* w = v->get_iwindow_of(menu);
        auto* dw = w ? static_cast<desktop::window*>(w->native_handle()) : nullptr;
        return dw ? static_cast<GdkWindow*>(dw->native()) : nullptr;
    };
    ASSERT_TRUE(turn_until([&] {
        GdkWindow* g = native();
        return g && gdk_window_is_viewable(g);
    }));
    GdkWindow* pw = native();
    // A white square-cornered root paints an opaque rectangle: no alpha visual.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gdk_window_get_screen(pw))) {
        EXPECT_NE(gdk_window_get_visual(pw), rgba);
    }
    // B's middle in the popup's client coordinates.
    const html::recti root = menu->border_box(*v, html::element::TO_VIEW);
    const html::recti box = b->border_box(*v, html::element::TO_VIEW);
    const int x = (box.s.x + box.e.x) / 2 - root.s.x, y = (box.s.y + box.e.y) / 2 - root.s.y;
    gdk_test_simulate_button(pw, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    EXPECT_TRUE(turn_until([&] { return v->hover_element.ptr() == b; }))
        << "hover " << static_cast<void*>(v->hover_element.ptr());
    EXPECT_TRUE(b->state & html::element::STATE_HOVER);
    if (native() == pw) gdk_test_simulate_button(pw, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    for (int i = 0; i < 5; ++i) app->turn();
}

// A popup shown by the view gets a window that the toolkit paints on its
// own: its first frame reaches the window's buffer without anyone asking
// the popup to render.
TEST_F(gtk_windows, a_shown_popup_paints_its_first_frame) {
    static const char markup[] =
        "<style>body { margin: 0 } #a { width: 80px; height: 20px }"
        "#p { display: none; width: 120px; height: 60px; background: blue } #p:popup { display: block }</style>"
        "<body><div id=a></div><div id=p></div>";
    ASSERT_TRUE(show(markup, "test:first-frame"));
    for (int i = 0; i < 10; ++i) app->turn();
    html::element* a = by_id(u"a");
    html::element* p = by_id(u"p");
    ASSERT_TRUE(a && p);
    auto painted = [&] {
        auto* pw = v->popup_windows.is_empty() ? nullptr : dynamic_cast<xgl::popup*>(v->popup_windows[0].get());
        raster::image* fb = pw && pw->device() ? pw->device()->buffer() : nullptr;
        if (!fb || fb->width() < 60 || fb->height() < 30) return false;
        fb->flush();
        return fb->pixel(60, 30) == 0xFF0000FFu;
    };
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(v->show_popup(p, a, 2, 2, html::pointi(), 1));
    ASSERT_TRUE(turn_until(painted));
    std::printf("gtk_windows.first_frame: %.1f ms from show_popup to the popup's first painted frame\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shown).count());
    v->close_popup(p, false);
    for (int i = 0; i < 5; ++i) app->turn();
}

// On a screen without a compositor (the tests' server) a popup's window
// holds its border box alone: its shadow and outline, which would show as
// black around it there, are left out, and the window's first pixel is the
// popup's own.
TEST_F(gtk_windows, a_popup_without_a_compositor_holds_its_border_box) {
    static const char markup[] =
        "<style>body { margin: 0 } #a { width: 80px; height: 20px }"
        "#p { display: none; width: 120px; height: 60px; background: blue;"
        " box-shadow: 0 4px 16px rgba(0,0,0,0.35); outline: 3px solid red } #p:popup { display: block }</style>"
        "<body><div id=a></div><div id=p></div>";
    ASSERT_TRUE(show(markup, "test:popup-border-box"));
    ASSERT_FALSE(desktop::current()->composited()) << "the tests' server has a compositor";
    for (int i = 0; i < 10; ++i) app->turn();
    html::element* a = by_id(u"a");
    html::element* p = by_id(u"p");
    ASSERT_TRUE(a && p);
    auto* pw = static_cast<xgl::popup*>(nullptr);
    auto fitted = [&] {
        pw = v->popup_windows.is_empty() ? nullptr : dynamic_cast<xgl::popup*>(v->popup_windows[0].get());
        if (!pw || !pw->native_window() || !pw->native_window()->is_visible()) return false;
        raster::image* fb = pw->device() ? pw->device()->buffer() : nullptr;
        if (!fb || fb->width() != 120 || fb->height() != 60) return false;
        fb->flush();
        return fb->pixel(0, 0) == 0xFF0000FFu && fb->pixel(119, 59) == 0xFF0000FFu;
    };
    ASSERT_TRUE(v->show_popup(p, a, 2, 2, html::pointi(), 1));
    EXPECT_TRUE(turn_until(fitted));
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->client_dim(), html::sizei(120, 60));
    v->close_popup(p, false);
    for (int i = 0; i < 5; ++i) app->turn();
}

// A menu bar on a real X server: a press on a bar item shows its submenu
// in a popup window of its own; Down highlights the first item, Enter
// chooses it and the submenu goes.
TEST_F(gtk_windows, a_menu_bar_press_shows_its_submenu_and_keys_choose) {
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#bar { behavior: menu-bar; flow: horizontal; margin: 0; padding: 0; height: 30px; background: white }"
        "#bar > li { display: block; width: 80px; height: 30px; background: white }"
        "menu { behavior: menu; display: none; margin: 0; padding: 0; width: 100px; background: blue }"
        "menu:popup { display: block } menu li { display: block; height: 30px; background: blue; color: blue }"
        "menu li:current { background: red; color: red }</style>"
        "<body><ul id=bar><li id=file>File<menu id=fm><li id=a>a</li><li id=b>b</li></menu></li>"
        "<li id=edit>Edit</li></ul>";
    ASSERT_TRUE(show(markup, "test:menubar"));
    for (int i = 0; i < 20; ++i) app->turn();
    html::element* fm = by_id(u"fm");
    html::element* a = by_id(u"a");
    ASSERT_TRUE(fm && a);
    // The screen's pixel at the middle of the element's row, near its right end.
    // The popup window's frame at the element's row, near its right end:
    // the window shows the root at its origin.
    auto on_popup = [&](html::element* el) -> uint32_t {
        if (v->popup_windows.is_empty()) return 0;
        auto* pw = dynamic_cast<xgl::popup*>(v->popup_windows[0].get());
        if (!pw || !pw->native_window() || !pw->native_window()->is_visible()) return 0;
        pw->render(nullptr, html::recti(html::pointi(0, 0), pw->client_dim()));
        raster::image* fb = pw->device() ? pw->device()->buffer() : nullptr;
        if (!fb) return 0;
        fb->flush();
        const html::recti r = el->border_box(*v, html::element::TO_VIEW);
        const html::recti root = fm->border_box(*v, html::element::TO_VIEW);
        return fb->pixel(r.e.x - 6 - root.s.x, (r.s.y + r.e.y) / 2 - root.s.y);
    };
    const auto pressed = std::chrono::steady_clock::now();
    click(40, 15);
    ASSERT_TRUE(turn_until([&] { return (fm->state & html::element::STATE_POPUP) && on_popup(a) == 0xFF0000FFu; }))
        << std::hex << on_popup(a);
    std::printf("gtk_windows.menu_bar: %.1f ms from the press to the painted submenu\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count());
    ASSERT_EQ(v->popup_windows.size(), 1);
    for (int i = 0; i < 20; ++i) app->turn();
    ASSERT_TRUE(fm->state & html::element::STATE_POPUP) << "the submenu stays open while nothing happens";

    // The keys go to the view as the window hands them over: simulated X
    // keys here move the X focus away and back, which closes every popup.
    v->on_key(0, 264, 0, 0); // Down
    v->on_key(1, 264, 0, 0);
    EXPECT_TRUE(turn_until([&] { return on_popup(a) == 0xFFFF0000u; }))
        << std::hex << on_popup(a) << " open " << bool(fm->state & html::element::STATE_POPUP) << " a current "
        << bool(a->state & html::element::STATE_CURRENT) << " focus "
        << (v->focus_element.ptr() ? int(v->focus_element.ptr()->tag_id()) : -1);
    v->on_key(0, 257, 0, 0); // Enter
    v->on_key(1, 257, 0, 0);
    EXPECT_TRUE(turn_until([&] { return !(fm->state & html::element::STATE_POPUP) && v->popup_windows.is_empty(); }));
}

// samples/document-menus/ as a user tries it: a press on "File" opens its
// submenu, Down highlights "New" (its pixels change), Enter chooses it and
// the script shows the choice; the menu button opens its own popup.
TEST_F(gtk_windows, the_document_menus_sample_opens_and_chooses) {
    const std::string dir = OSTREL_SAMPLES_DIR "/document-menus/";
    std::ifstream in(dir + "index.htm", std::ios::binary);
    const std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(markup.empty());
    ASSERT_TRUE(show(markup, ("file://" + dir + "index.htm").c_str(), html::recti(100, 50, 800, 550)));
    for (int i = 0; i < 20; ++i) app->turn();
    html::element *file = by_id(u"file"), *item = by_id(u"new"), *status = by_id(u"status");
    ASSERT_TRUE(file && item && status);
    html::element* fm = item->parent_element();
    auto pixel = [&](html::element* el) -> uint32_t {
        if (v->popup_windows.is_empty()) return 0;
        auto* pw = dynamic_cast<xgl::popup*>(v->popup_windows[0].get());
        if (!pw || !pw->native_window() || !pw->native_window()->is_visible()) return 0;
        pw->render(nullptr, html::recti(html::pointi(0, 0), pw->client_dim()));
        raster::image* fb = pw->device() ? pw->device()->buffer() : nullptr;
        if (!fb) return 0;
        fb->flush();
        const html::recti r = el->border_box(*v, html::element::TO_VIEW);
        const html::recti root = fm->border_box(*v, html::element::TO_VIEW);
        const html::recti od = fm->outline_distance(*v);
        return fb->pixel((r.s.x + r.e.x) / 2 - root.s.x + od.s.x, (r.s.y + r.e.y) / 2 - root.s.y + od.s.y);
    };
    const html::recti fb = file->border_box(*v, html::element::TO_VIEW);
    const html::pointi at((fb.s.x + fb.e.x) / 2, (fb.s.y + fb.e.y) / 2);
    click(at.x, at.y);
    ASSERT_TRUE(turn_until([&] { return (fm->state & html::element::STATE_POPUP) && pixel(item) != 0; }));
    const uint32_t plain = pixel(item);
    v->on_key(0, 264, 0, 0); // Down, as the window hands it over
    v->on_key(1, 264, 0, 0);
    EXPECT_TRUE(turn_until([&] { return pixel(item) != plain && pixel(item) != 0; }))
        << std::hex << plain << " current " << bool(item->state & html::element::STATE_CURRENT) << " open "
        << bool(fm->state & html::element::STATE_POPUP);
    v->on_key(0, 257, 0, 0); // Enter
    v->on_key(1, 257, 0, 0);
    EXPECT_TRUE(turn_until([&] { return !(fm->state & html::element::STATE_POPUP); }));
    EXPECT_TRUE(turn_until([&] { return tool::string(status->get_node_text()) == tool::string("Chosen: New"); }))
        << tool::string(status->get_node_text()).c_str();

    html::element* actions = by_id(u"actions");
    ASSERT_TRUE(actions);
    const html::recti ab = actions->border_box(*v, html::element::TO_VIEW);
    click((ab.s.x + ab.e.x) / 2, (ab.s.y + ab.e.y) / 2);
    EXPECT_TRUE(turn_until([&] { return by_id(u"a-sort")->parent_element()->state & html::element::STATE_POPUP; }));
}

// samples/dropdowns/ as a user tries it: a click opens the list in a popup
// window, and a click on an option there chooses it. Without a window
// manager the pointer takes the X focus into the popup, which must not
// count as leaving the window.
TEST_F(gtk_windows, a_click_on_an_option_of_an_open_drop_down_chooses_it) {
    sample_window w(app, "dropdowns");
    ASSERT_TRUE(w);
    html::element* fruit = w.by_id(u"fruit");
    ASSERT_TRUE(fruit);
    const html::recti box = fruit->border_box(*w.v, html::element::TO_VIEW);
    w.click(html::pointi((box.s.x + box.e.x) / 2, (box.s.y + box.e.y) / 2));
    html::element* list = nullptr;
    ASSERT_TRUE(w.turn_until([&] {
        for (html::element* c = fruit->first_element(); c; c = fruit->next_child(c))
            if (c->state & html::element::STATE_POPUP) list = c;
        return list != nullptr;
    }));
    auto native = [&]() -> GdkWindow* {
        html::iwindow* pw = w.v->get_iwindow_of(list);
        auto* dw = pw ? static_cast<desktop::window*>(pw->native_handle()) : nullptr;
        return dw ? static_cast<GdkWindow*>(dw->native()) : nullptr;
    };
    ASSERT_TRUE(w.turn_until([&] { return native() && gdk_window_is_viewable(native()); }));
    GdkWindow* pw = native();
    html::element* grape = list->first_element();
    for (int i = 0; i < 3 && grape; ++i) grape = list->next_child(grape);
    ASSERT_TRUE(grape);
    const html::recti root = list->border_box(*w.v, html::element::TO_VIEW);
    const html::recti at = grape->border_box(*w.v, html::element::TO_VIEW);
    const int x = (at.s.x + at.e.x) / 2 - root.s.x, y = (at.s.y + at.e.y) / 2 - root.s.y;
    gdk_test_simulate_button(pw, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    for (int i = 0; i < 5; ++i) app->turn();
    if (native() == pw) gdk_test_simulate_button(pw, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    tool::value val;
    EXPECT_TRUE(w.turn_until([&] {
        fruit->get_value(*w.v, val, 0);
        return val == tool::value(tool::ustring(u"grape"));
    })) << tool::string(val.get(u"")).c_str();
    EXPECT_TRUE(w.turn_until([&] { return !(list->state & html::element::STATE_POPUP); }));
}

// Wheel notches over a virtual list of 1,000,000 rows on a real X server: the
// rows move on screen (red and green rows alternate under a fixed point) and
// the list loads more rows at its window's end.
// A native item source stands in for the sample's script one.
namespace {

struct million_rows : html::ctl {
    million_rows() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    int requests = 0;
    bool on(html::view& v, html::element* el, html::event_behavior& e) override {
        if (e.event_code() != 0xFE || e.is_sinking()) return false;
        ++requests;
        const int total = 1000000, len = e.data.get_item("length").get_int(), where = e.data.get_item("where").get_int();
        const tool::value sv = e.data.get_item("start");
        int s, end;
        if (where > 0) s = sv.is_undefined() ? 0 : sv.get_int(), end = std::min(total, s + len);
        else if (where < 0) end = sv.is_undefined() ? total : sv.get_int() + 1, s = std::max(0, end - len);
        else s = std::clamp(sv.get_int(), 0, total), end = std::min(total, s + len), el->clear(&v);
        std::vector<tool::handle<html::node>> rows;
        for (int i = s; i < end; ++i) {
            tool::handle<html::element> r(new html::element(html::tag::DIV));
            r->atts.set(html::ATTR_CLASS, i % 2 ? u"o" : u"e");
            rows.push_back(r);
        }
        tool::slice<tool::handle<html::node>> sl(rows.data(), rows.size());
        if (where < 0) el->insert_nodes(0, sl, &v);
        else el->append_nodes(sl, &v);
        const int first = where > 0 ? end - el->n_children() : s;
        e.data.set_item("morebefore", tool::value(first));
        e.data.set_item("moreafter", tool::value(total - first - el->n_children()));
        return true;
    }
};

} // namespace

TEST_F(gtk_windows, wheel_notches_move_a_virtual_list_of_a_million_rows_and_load_more) {
    if (!html::ctl_factory::produce(nullptr, "virtual-list")) html::behavior::init_virtual_list();
    static const char markup[] =
        "<style>body { margin: 0; background: white }"
        "#list { behavior: virtual-list; display: block; width: 200px; height: 100px; overflow-y: auto }"
        "#list > div { height: 10px } .e { background: red } .o { background: #00ff00 }</style>"
        "<body><div id=list></div>";
    ASSERT_TRUE(show(markup, "test:vlist"));
    html::element* list = by_id(u"list");
    ASSERT_TRUE(list);
    auto* vl = static_cast<html::behavior::vlist_ctl*>(list->get_named_behavior(tool::chars("virtual-list")));
    ASSERT_NE(vl, nullptr);
    auto* source = new million_rows();
    list->attach_behavior(*v, source);
    vl->go_to_item(*v, 0, 0);
    ASSERT_GT(list->n_children(), 0);
    html::pointi c = v->client_screen_pos();
    auto pixel = [&] {
        for (int i = 0; i < 10; ++i) app->turn();
        tool::handle<gool::bitmap> shot = osx::screen_shot(*gtk(), 0);
        return shot ? shot->row(c.y + 5)[c.x + 50] : 0u;
    };
    EXPECT_TRUE(turn_until([&] { return pixel() == 0xFFFF0000u; }));
    const int requests = source->requests;
    int most = 0;
    bool saw_green = false;
    for (int notch = 0; notch < 60 && vl->items_before == 0; ++notch) {
        gdk_test_simulate_button(top, 50, 50, 5, GdkModifierType(0), GDK_BUTTON_PRESS);
        gdk_test_simulate_button(top, 50, 50, 5, GdkModifierType(0), GDK_BUTTON_RELEASE);
        if (pixel() == 0xFF00FF00u) saw_green = true; // an odd row came under the point
        most = std::max(most, list->n_children());
    }
    EXPECT_GT(list->scroll_pos().y + vl->items_before, 0);
    EXPECT_GT(source->requests, requests);
    EXPECT_LE(most, 160);
    EXPECT_TRUE(saw_green);
}

// The notes area of samples/textarea/, clicked before its first letter; null
// when it does not take the focus.
html::behavior::textarea_ctl* click_into_notes(sample_window& w, html::element*& notes, html::recti& box) {
    notes = w.by_id(u"notes");
    auto* area = notes ? dynamic_cast<html::behavior::textarea_ctl*>(notes->behavior.get()) : nullptr;
    if (!area) return nullptr;
    box = notes->border_box(*w.v, html::element::TO_VIEW);
    w.click(html::pointi(box.s.x + 6, box.s.y + 8));
    return w.turn_until([&] { return w.v->focus_element.ptr() == notes; }) ? area : nullptr;
}

// samples/textarea/ as a user tries it: keys typed into the notes area go into
// its text and change its pixels, and its caret blinks while nothing is typed.
TEST_F(gtk_windows, the_textarea_sample_takes_typed_keys_and_blinks_its_caret) {
    if (!html::ctl_factory::produce(nullptr, "textarea")) html::behavior::init_edits();
    sample_window w(app, "textarea");
    ASSERT_TRUE(w);
    html::element* notes = nullptr;
    html::recti box;
    auto* area = click_into_notes(w, notes, box);
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < 10; ++i) app->turn();
    const html::pointi mid((box.s.x + box.e.x) / 2, box.s.y + 12);
    const uint64_t before = w.print_at(mid, box.width() / 2 - 2, box.width() / 2 - 2);
    const size_t length = area->chars().length;
    for (guint k : {GDK_KEY_x, GDK_KEY_y, GDK_KEY_z}) w.key(k);
    EXPECT_TRUE(w.turn_until([&] { return area->chars().length == length + 3; }));
    const std::u16string text(area->chars().start, area->chars().length);
    EXPECT_EQ(text.substr(0, 3), u"xyz");
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(mid, box.width() / 2 - 2, box.width() / 2 - 2) != before; }));
    // Blinking: the caret's pixels change with no input.
    html::recti caret;
    ASSERT_TRUE(area->get_caret_place(*w.v, notes, caret));
    const html::pointi at((caret.s.x + caret.e.x) / 2, (caret.s.y + caret.e.y) / 2);
    const uint64_t phase = w.print_at(at, 3, 3);
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(at, 3, 3) != phase; }));
}

// The text area as a user reaches it through the desktop: an input method's
// composition and committed text, pasting from the system clipboard and
// copying back onto it.
TEST_F(gtk_windows, a_text_area_takes_input_method_text_and_the_system_clipboard) {
    if (!html::ctl_factory::produce(nullptr, "textarea")) html::behavior::init_edits();
    sample_window w(app, "textarea");
    ASSERT_TRUE(w);
    html::element* notes = nullptr;
    html::recti box;
    auto* area = click_into_notes(w, notes, box);
    ASSERT_NE(area, nullptr);
    area->select(*w.v, 0, 0);
    auto text = [&] { return std::u16string(area->chars().start, area->chars().length); };

    w.nv->on_preedit(tool::wchars(u"ni"));
    EXPECT_EQ(text().substr(0, 2), u"ni"); // shown while composing
    w.nv->on_commit(tool::wchars(u"\u4F60"));
    EXPECT_EQ(text().substr(0, 2), u"\u4F60P"); // the composed text gave way to the result

    // The edit commands that Ctrl+V and Ctrl+C run, through the system clipboard.
    ASSERT_TRUE(html::clipboard::set_text(tool::wchars(u"pasted ")));
    EXPECT_TRUE(html::exec_command(*w.v, notes, notes, tool::wchars(u"edit:paste"), tool::value()));
    EXPECT_EQ(text().substr(0, 8), u"\u4F60pasted ");
    area->select(*w.v, 1, 7);
    EXPECT_TRUE(html::exec_command(*w.v, notes, notes, tool::wchars(u"edit:copy"), tool::value()));
    tool::ustring copied;
    EXPECT_TRUE(w.turn_until([&] { return html::clipboard::get(copied) && copied.chars() == tool::wchars(u"pasted"); }));
}

// samples/nested-documents/ as a user opens it: both frames show their documents.
TEST_F(gtk_windows, the_nested_documents_sample_shows_both_frames) {
    sample_window w(app, "nested-documents");
    ASSERT_TRUE(w);
    html::element* nav = w.by_id(u"nav");
    html::element* main = w.by_id(u"main");
    ASSERT_TRUE(nav && main);
    auto loaded = [](html::element* frame) {
        html::element* first = frame->first_element();
        return first && first->is_document() && first->has_children();
    };
    EXPECT_TRUE(w.turn_until([&] { return loaded(nav) && loaded(main); }));
    for (int i = 0; i < 20; ++i) app->turn();
    // Each frame shows more than its white background.
    for (html::element* frame : {nav, main}) {
        const html::recti b = frame->border_box(*w.v, html::element::TO_VIEW);
        bool drawn = false;
        raster::image* fb = w.frame();
        for (int y = b.s.y + 2; y < b.e.y - 2 && !drawn; y += 2)
            for (int x = b.s.x + 2; x < b.e.x - 2 && !drawn; x += 2) drawn = (fb->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_TRUE(drawn);
    }
}

// Keeps the menu that a context menu's set-up names.
struct menu_catcher : html::ctl {
    menu_catcher() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        if (!e.is_sinking() && e.event_code() == 0xF && e.source()) menu = e.source();
        return false;
    }
    tool::handle<html::element> menu;
};

// samples/textarea/ as a user mends a misspelled word: a right click on it
// opens the context menu with suggestions, and a click on one replaces the word.
TEST_F(gtk_windows, a_suggestion_chosen_from_the_context_menu_replaces_the_word) {
    if (!html::ctl_factory::produce(nullptr, "textarea")) html::behavior::init_edits();
    if (!html::ctl_factory::produce(nullptr, "menu")) html::behavior::init_menu();
    sample_window w(app, "textarea");
    ASSERT_TRUE(w);
    html::element* notes = nullptr;
    html::recti box;
    auto* area = click_into_notes(w, notes, box);
    ASSERT_NE(area, nullptr);
    w.v->input_lang = u"en-US";
    area->select(*w.v, 0, 0);
    for (char16_t c : std::u16string(u"wrold ")) w.v->on_key(2, c, 0, 0);
    auto text = [&] { return std::u16string(area->chars().start, area->chars().length); };
    ASSERT_EQ(text().substr(0, 6), u"wrold ");
    auto marked = [&] {
        html::bookmark a(area->text_node(), 2, false), b = a;
        tool::ustring word;
        return html::get_marks_span(a, b, word, tool::chars("misspell"));
    };
    ASSERT_TRUE(w.turn_until(marked)) << "the word is marked a while after the edit";
    tool::handle<menu_catcher> catcher(new menu_catcher());
    w.v->doc()->attach_behavior(*w.v, catcher.get());
    const html::pointi on_word(box.s.x + 16, box.s.y + 12); // the word starts the text
    gdk_test_simulate_button(w.top, on_word.x, on_word.y, 3, GdkModifierType(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(w.top, on_word.x, on_word.y, 3, GdkModifierType(0), GDK_BUTTON_RELEASE);
    html::element* menu = nullptr;
    auto native = [&]() -> GdkWindow* {
        menu = catcher->menu.get();
        html::iwindow* iw = menu ? w.v->get_iwindow_of(menu) : nullptr;
        auto* dw = iw ? static_cast<desktop::window*>(iw->native_handle()) : nullptr;
        return dw ? static_cast<GdkWindow*>(dw->native()) : nullptr;
    };
    ASSERT_TRUE(w.turn_until([&] {
        GdkWindow* g = native();
        return g && gdk_window_is_viewable(g);
    }));
    // The suggestions may join the menu a turn after it shows.
    html::element* world = nullptr;
    ASSERT_TRUE(w.turn_until([&] {
        for (const auto& n : menu->children) {
            if (!n->is_element()) continue;
            tool::array<char16_t> s;
            static_cast<html::element*>(n.get())->emit_text(s, false);
            if (s.items() == tool::wchars(u"world")) world = static_cast<html::element*>(n.get());
        }
        return world != nullptr;
    })) << "no suggestion \"world\"";
    for (int i = 0; i < 5; ++i) app->turn();
    GdkWindow* pw = native();
    const html::recti root = menu->border_box(*w.v, html::element::TO_VIEW);
    const html::recti item = world->border_box(*w.v, html::element::TO_VIEW);
    const int x = (item.s.x + item.e.x) / 2 - root.s.x, y = (item.s.y + item.e.y) / 2 - root.s.y;
    gdk_test_simulate_button(pw, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    for (int i = 0; i < 3; ++i) app->turn();
    gdk_test_simulate_button(pw, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    EXPECT_TRUE(w.turn_until([&] { return text().substr(0, 6) == u"world "; }));
    for (int i = 0; i < 10; ++i) app->turn();
    EXPECT_EQ(text().substr(0, 7), u"world P") << "replaced once";
    w.v->doc()->detach_behavior(*w.v, catcher.get());
}

// samples/nested-documents/ as a user types into the form's Mail field: a
// click puts the caret where it was, End moves it to the end.
TEST_F(gtk_windows, the_nested_documents_sample_takes_a_click_and_end_in_its_mail_field) {
    if (!html::ctl_factory::produce(nullptr, "edit")) html::behavior::init_edits();
    sample_window w(app, "nested-documents");
    ASSERT_TRUE(w);
    html::element* main = w.by_id(u"main");
    ASSERT_TRUE(main);
    html::element* mail = nullptr;
    auto find_mail = [&] {
        html::element* d = main->first_element();
        if (!d || !d->is_document()) return false;
        mail = html::find_first(w.v.get(), d, u"input[name=mail]", false, false);
        return mail && mail->behavior && !mail->border_box(*w.v, html::element::TO_VIEW).is_empty();
    };
    ASSERT_TRUE(w.turn_until(find_mail));
    for (int i = 0; i < 20; ++i) app->turn();
    auto* area = dynamic_cast<html::behavior::textarea_ctl*>(mail->behavior.get());
    ASSERT_TRUE(area);
    const html::recti box = mail->border_box(*w.v, html::element::TO_VIEW);
    // A third into the text: the caret lands inside it, not at 0.
    w.click(html::pointi(box.s.x + box.width() / 3, (box.s.y + box.e.y) / 2));
    ASSERT_TRUE(w.turn_until([&] { return w.v->focus_element.ptr() == mail; }));
    for (int i = 0; i < 5; ++i) app->turn();
    EXPECT_GT(area->selection_start(), 0) << "the caret goes where the click was";
    area->select(*w.v, 3, 3);
    w.key(GDK_KEY_X);
    w.key(GDK_KEY_End);
    w.key(GDK_KEY_Y);
    auto text = [&] { return std::u16string(area->chars().start, area->chars().length); };
    EXPECT_TRUE(w.turn_until([&] { return text().size() == 17; }));
    EXPECT_EQ(text(), u"adaX@example.comY");
}

// A call by name on a text area from script does not turn the desktop's
// loop: only pasting asks the system clipboard, which waits for its owner.
TEST_F(gtk_windows, a_text_areas_calls_by_name_do_not_turn_the_loop) {
    if (!html::ctl_factory::produce(nullptr, "textarea")) html::behavior::init_edits();
    sample_window w(app, "textarea");
    ASSERT_TRUE(w);
    html::element* notes = w.by_id(u"notes");
    ASSERT_TRUE(notes && notes->behavior);
    int turns = 0;
    // Ready at every turn of the loop, beside the desktop's own events.
    const guint idle = g_timeout_add_full(
        G_PRIORITY_DEFAULT, 0,
        [](gpointer p) -> gboolean {
            ++*static_cast<int*>(p);
            return G_SOURCE_CONTINUE;
        },
        &turns, nullptr);
    tool::value out;
    tool::value arg(tool::ustring(u"!"));
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(w.v->call_behavior_method(notes, tool::chars("appendText"), &arg, 1, out));
        EXPECT_TRUE(w.v->call_behavior_method(notes, tool::chars("canUndo"), nullptr, 0, out));
        EXPECT_TRUE(w.v->call_behavior_method(notes, tool::chars("selectionStart"), nullptr, 0, out));
    }
    EXPECT_EQ(turns, 0) << "no loop turned inside the calls";
    EXPECT_TRUE(w.v->call_behavior_method(notes, tool::chars("canPaste"), nullptr, 0, out));
    g_source_remove(idle);
}

// samples/selectable/ as a user tries it: a click and a Shift+click over the
// article select and paint the selection, and Ctrl+C puts its text and HTML on the system
// clipboard.
TEST_F(gtk_windows, the_selectable_sample_selects_by_shift_click_and_copies) {
    if (!html::ctl_factory::produce(nullptr, "selectable")) html::behavior::init_htmlarea();
    sample_window w(app, "selectable");
    ASSERT_TRUE(w);
    html::element* article = w.by_id(u"article");
    ASSERT_TRUE(article);
    auto* area = dynamic_cast<html::behavior::htmlarea_ctl*>(article->behavior.get());
    ASSERT_NE(area, nullptr);
    html::element* heading = article->first_element();
    const html::recti hb = heading->border_box(*w.v, html::element::TO_VIEW);
    const html::pointi from(hb.s.x + 2, (hb.s.y + hb.e.y) / 2), to(hb.s.x + 120, (hb.s.y + hb.e.y) / 2);
    const uint64_t before = w.print_at(html::pointi(hb.s.x + 60, from.y), 50, 50);
    w.shift_click(from, to);
    EXPECT_TRUE(w.turn_until([&] { return area->get_selection_type(*w.v) == 2; }));
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(html::pointi(hb.s.x + 60, from.y), 50, 50) != before; }));
    const tool::ustring selected = area->get_selection_text(*w.v);
    ASSERT_GT(selected.length(), 3u);
    w.key(GDK_KEY_c, GDK_CONTROL_MASK);
    tool::ustring copied;
    EXPECT_TRUE(w.turn_until([&] { return html::clipboard::get(copied) && copied == selected; }));
    tool::array<unsigned char> html;
    tool::string url;
    EXPECT_TRUE(w.turn_until([&] { return html::clipboard::get_html(html, url) && html.size() > 0; }));
}

// samples/nested-documents/ as a user tries it: the pointer over the gap
// between the two frames shows the resize cursor, and dragging the gap moves
// the boundary: the left frame widens and the gap's pixels move with it.
TEST_F(gtk_windows, the_nested_documents_sample_drags_the_gap_between_its_frames) {
    sample_window w(app, "nested-documents");
    ASSERT_TRUE(w);
    html::element* nav = w.by_id(u"nav");
    html::element* main = w.by_id(u"main");
    ASSERT_TRUE(nav && main);
    auto loaded = [](html::element* frame) {
        html::element* first = frame->first_element();
        return first && first->is_document() && first->has_children();
    };
    EXPECT_TRUE(w.turn_until([&] { return loaded(nav) && loaded(main); }));
    for (int i = 0; i < 20; ++i) app->turn();
    const html::recti nb = nav->border_box(*w.v, html::element::TO_VIEW);
    const int width = nb.width();
    const html::pointi gap(nb.e.x + 1, (nb.s.y + nb.e.y) / 2);
    const html::pointi later = gap + html::pointi(60, 0);
    const uint32_t gap_pixel = w.pixel(gap);
    ASSERT_NE(w.pixel(later), gap_pixel) << "the right frame lies there before the drag";

    GdkDisplay* d = gdk_display_get_default();
    GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(d));
    const html::pointi c = w.v->client_screen_pos();
    gdk_device_warp(mouse, gdk_display_get_default_screen(d), c.x + gap.x - 20, c.y + gap.y);
    for (int i = 0; i < 5; ++i) app->turn();
    gdk_device_warp(mouse, gdk_display_get_default_screen(d), c.x + gap.x, c.y + gap.y);
    EXPECT_TRUE(w.turn_until([&] { return gool::cursor::current() == gool::cursor::system(7); }))
        << "the resize cursor over the gap";

    w.drag(gap, later);
    EXPECT_TRUE(w.turn_until([&] { return nav->border_box(*w.v, html::element::TO_VIEW).width() >= width + 55; }))
        << nav->border_box(*w.v, html::element::TO_VIEW).width() << " from " << width;
    EXPECT_TRUE(w.turn_until([&] { return w.pixel(later) == gap_pixel && w.pixel(gap) != gap_pixel; }))
        << "the gap is drawn where the drag ended";
    EXPECT_TRUE(w.turn_until([&] { return w.v->get_capture() == nullptr; })) << "the release ends the capture";
}

// samples/selectable/ as a user tries it: the pointer dragged with the button
// held from the first letter of the article's first paragraph to its last
// line paints the selection, and Ctrl+C puts its text and HTML on the system
// clipboard.
TEST_F(gtk_windows, a_drag_over_the_selectable_sample_selects_and_ctrl_c_copies_it) {
    if (!html::ctl_factory::produce(nullptr, "selectable")) html::behavior::init_htmlarea();
    sample_window w(app, "selectable");
    ASSERT_TRUE(w);
    html::element* article = w.by_id(u"article");
    ASSERT_TRUE(article);
    auto* area = dynamic_cast<html::behavior::htmlarea_ctl*>(article->behavior.get());
    ASSERT_NE(area, nullptr);
    html::element* para = article->child(1);
    ASSERT_TRUE(para && para->tag_id() == html::tag::P);
    html::node* first = para->first_node();
    html::node* last = para->last_node();
    ASSERT_TRUE(first && first->is_text() && last && last->is_text());
    auto middle = [&](html::node* n, int at) {
        const html::recti r = html::bookmark(n, at, false).get_caret_rect(*w.v);
        return html::pointi(r.s.x + 1, (r.s.y + r.e.y) / 2);
    };
    const html::pointi from = middle(first, 0), to = middle(last, 4);
    ASSERT_GT(to.y, from.y); // the paragraph wraps
    const html::recti pb = para->border_box(*w.v, html::element::TO_VIEW);
    const html::pointi on_line((pb.s.x + pb.e.x) / 2, from.y);
    const uint64_t before = w.print_at(on_line, 100, 100);

    w.drag(from, to, 12);
    EXPECT_TRUE(w.turn_until([&] { return area->get_selection_type(*w.v) == 2 && area->press_state == 255; }));
    EXPECT_TRUE(w.turn_until([&] { return w.print_at(on_line, 100, 100) != before; }));
    const std::string selected = tool::string(area->get_selection_text(*w.v)).c_str();
    EXPECT_EQ(selected.rfind("A lighthouse marks", 0), 0u) << selected;
    EXPECT_NE(selected.find("character"), std::string::npos) << selected;

    w.key(GDK_KEY_c, GDK_CONTROL_MASK);
    // The copied text is the selection with its source white space collapsed.
    std::string text;
    EXPECT_TRUE(w.turn_until([&] {
        tool::ustring copied;
        if (html::clipboard::get(copied)) text = tool::string(copied).c_str();
        return text.rfind("A lighthouse marks", 0) == 0;
    })) << text;
    EXPECT_NE(text.find("harbour. Its light turns"), std::string::npos) << text;
    EXPECT_NE(text.find("a character of"), std::string::npos) << text;
    tool::array<unsigned char> markup;
    tool::string url;
    EXPECT_TRUE(w.turn_until([&] { return html::clipboard::get_html(markup, url) && markup.size() > 0; }));
    const std::string fragment(reinterpret_cast<const char*>(markup.head()), markup.size());
    EXPECT_NE(fragment.find("<b>lighthouse</b>"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("<i>character</i>"), std::string::npos) << fragment;
}

namespace {

// The ids of the elements that hear "click" (11).
struct click_log : html::ctl {
    click_log() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        if (!e.is_sinking() && e.event_code() == 11 && e.target)
            ids.push_back(tool::string(e.target->atts.get(html::ATTR_ID)).c_str());
        return false;
    }
    bool heard(const char* id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    std::vector<std::string> ids;
};

std::vector<GtkWidget*> children_of(GtkWidget* w) {
    std::vector<GtkWidget*> out;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kids; k; k = k->next) out.push_back(GTK_WIDGET(k->data));
    g_list_free(kids);
    return out;
}

std::string label_of(GtkWidget* item) {
    const char* l = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item)) : nullptr;
    return l ? l : "";
}

} // namespace

// samples/sys-menu/ as a user tries it: the page's "sys-menu-bar" is a GTK
// menu bar above the page; choosing an item and pressing its Ctrl key post
// "click" to its li.
TEST_F(gtk_windows, the_sys_menu_sample_shows_a_menu_bar_whose_items_and_keys_click) {
    if (!html::ctl_factory::produce(nullptr, "sys-menu-bar")) html::behavior::init_sys_menu();
    sample_window w(app, "sys-menu");
    ASSERT_TRUE(w);
    tool::handle<click_log> log(new click_log());
    w.v->doc()->attach_behavior(*w.v, log.get());

    GtkWidget* toplevel = nullptr;
    gdk_window_get_user_data(w.top, reinterpret_cast<gpointer*>(&toplevel));
    ASSERT_TRUE(toplevel && GTK_IS_BIN(toplevel));
    std::vector<GtkWidget*> rows = children_of(gtk_bin_get_child(GTK_BIN(toplevel)));
    ASSERT_EQ(rows.size(), 2u);
    if (!GTK_IS_MENU_BAR(rows[0])) std::swap(rows[0], rows[1]);
    GtkWidget* bar = rows[0];
    ASSERT_TRUE(GTK_IS_MENU_BAR(bar));
    EXPECT_GT(gtk_widget_get_allocated_height(bar), 10);
    std::vector<GtkWidget*> top_items = children_of(bar);
    ASSERT_EQ(top_items.size(), 3u);
    EXPECT_EQ(label_of(top_items[0]), "File");
    EXPECT_EQ(label_of(top_items[2]), "Help");
    // The page starts below the bar.
    GtkAllocation bar_box, page_box;
    gtk_widget_get_allocation(bar, &bar_box);
    gtk_widget_get_allocation(rows[1], &page_box);
    EXPECT_GE(page_box.y, bar_box.y + bar_box.height);

    GtkWidget* file = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top_items[0]));
    ASSERT_TRUE(file && GTK_IS_MENU(file));
    std::vector<GtkWidget*> file_items = children_of(file);
    ASSERT_EQ(file_items.size(), 5u);
    EXPECT_EQ(label_of(file_items[1]), "Open…");
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(file_items[3]));
    gtk_menu_item_activate(GTK_MENU_ITEM(file_items[1]));
    EXPECT_TRUE(w.turn_until([&] { return log->heard("open"); }));

    // Ctrl+N through the X server reaches the window's accelerators.
    w.key(GDK_KEY_n, GDK_CONTROL_MASK);
    EXPECT_TRUE(w.turn_until([&] { return log->heard("new"); }));

    // A check item shows the element's checked state.
    GtkWidget* view_menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top_items[1]));
    ASSERT_TRUE(view_menu);
    std::vector<GtkWidget*> view_items = children_of(view_menu);
    ASSERT_GE(view_items.size(), 2u);
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(view_items[0]) && GTK_IS_CHECK_MENU_ITEM(view_items[1]));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(view_items[0])));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(view_items[1])));

    // Moved by its page's size, the page gets that size below the bar; moved
    // by its frame, the frame gets it. Each move lost the bar's height.
    w.v->move_window(html::recti(200, 150, 700, 450), true);
    EXPECT_TRUE(w.turn_until([&] { return w.v->client_dim() == html::sizei(500, 300); }))
        << w.v->client_dim().x << "x" << w.v->client_dim().y;
    EXPECT_EQ(w.v->client_screen_pos(), html::pointi(200, 150));
    w.v->move_window(html::recti(200, 150, 700, 450), false);
    EXPECT_TRUE(w.turn_until([&] {
        return w.v->window_dim() == html::sizei(500, 300) && w.v->client_dim().y == 300 - bar_box.height;
    })) << w.v->window_dim().x << "x" << w.v->window_dim().y;
}

namespace {

// The sample's editor, focused and holding a caret; null when it does not.
html::behavior::richtext_ctl* focused_richtext(sample_window& w) {
    html::element* editor = w.by_id(u"editor");
    // The rich editor, or the plain one that derives from it.
    auto* ed = editor ? dynamic_cast<html::behavior::richtext_ctl*>(editor->get_behavior(20, 40)) : nullptr;
    if (!ed) return nullptr;
    w.v->set_focus(editor, 0, false);
    return w.turn_until([&] { return ed->caret.valid(); }) ? ed : nullptr;
}

} // namespace

// clipboard_gtk_test.cpp: the bytes another process reads from the clipboard's target.
std::string read_in_other_process(const char* target);

// Copy and paste between the richtext sample and another process: the
// copied words come out as HTML and as text, and text on the clipboard
// pastes in at the caret.
TEST_F(gtk_windows, the_richtext_sample_copies_to_another_process_and_pastes_text) {
    sample_window w(app, "richtext");
    ASSERT_TRUE(w);
    html::behavior::richtext_ctl* ed = focused_richtext(w);
    ASSERT_TRUE(ed);
    html::element* editor = w.by_id(u"editor");
    tool::handle<html::node> t = ed->caret.node;
    ASSERT_TRUE(t && t->is_text());
    const tool::ustring words(t->chars());
    ed->select(*w.v, html::bookmark(t, int(words.length()) - 1, true), html::bookmark(t, 0, false));
    ASSERT_TRUE(html::exec_command(*w.v, editor, editor, tool::wchars(u"edit:copy"), tool::value()));
    const std::string expected = tool::string(words.chars()).c_str();
    EXPECT_EQ(read_in_other_process("UTF8_STRING"), expected);
    const std::string html = read_in_other_process("text/html");
    EXPECT_NE(html.find(expected), std::string::npos) << html;

    ASSERT_TRUE(html::clipboard::set_text(tool::wchars(u"Pasted")));
    ed->select(*w.v, html::bookmark(t, 0, false), html::bookmark());
    ASSERT_TRUE(html::exec_command(*w.v, editor, editor, tool::wchars(u"edit:paste"), tool::value()));
    EXPECT_EQ(std::string(tool::string(t->chars()).c_str()), "Pasted" + expected);
    EXPECT_EQ(ed->undo_stack.size(), 1);
}

// samples/richtext/ as a user tries it: the focused editor's caret blinks
// (its pixels dark, then the background's for half a second, then dark
// again) and the arrow keys move it.
TEST_F(gtk_windows, the_richtext_sample_blinks_its_caret_and_arrows_move_it) {
    sample_window w(app, "richtext");
    ASSERT_TRUE(w);
    html::behavior::richtext_ctl* ed = focused_richtext(w);
    ASSERT_TRUE(ed);
    const html::bookmark start = ed->caret;
    const html::recti bar = start.get_caret_rect(*w.v);
    ASSERT_FALSE(bar.is_empty());
    const html::pointi at(bar.s.x, (bar.s.y + bar.e.y) / 2);
    auto dark = [&] { return (w.pixel(at) & 0xFF) < 0x80; };
    ASSERT_TRUE(w.turn_until(dark));
    // The caret hid between the last look that saw it and the first that did
    // not; a busy machine may look late, so each bound takes the side of
    // that span that cannot make it fail by itself.
    auto last_seen = std::chrono::steady_clock::now();
    ASSERT_TRUE(w.turn_until([&] {
        if (!dark()) return true;
        last_seen = std::chrono::steady_clock::now();
        return false;
    }));
    const auto hidden = std::chrono::steady_clock::now();
    ASSERT_TRUE(w.turn_until(dark));
    const auto back = std::chrono::steady_clock::now();
    using std::chrono::duration_cast, std::chrono::milliseconds;
    EXPECT_GE(duration_cast<milliseconds>(back - last_seen).count(), 350);
    EXPECT_LE(duration_cast<milliseconds>(back - hidden).count(), 1500);

    w.key(GDK_KEY_Right);
    EXPECT_TRUE(w.turn_until([&] { return ed->caret.valid() && !(ed->caret == start); }));
    EXPECT_TRUE(ed->is_collapsed());
}

// Typing into the richtext sample as a user does: letters typed at the caret
// and Backspace each change the editor's pixels, and Backspace takes back
// exactly what was typed.
TEST_F(gtk_windows, typing_and_backspace_change_the_richtext_samples_pixels) {
    sample_window w(app, "richtext");
    ASSERT_TRUE(w);
    html::behavior::richtext_ctl* ed = focused_richtext(w);
    ASSERT_TRUE(ed);
    const html::bookmark start = ed->caret;
    ASSERT_TRUE(start.node->is_text());
    const tool::ustring before(start.node->chars());
    const html::recti bar = start.get_caret_rect(*w.v);
    const html::pointi at(bar.s.x, (bar.s.y + bar.e.y) / 2);
    // Painted with the caret hidden, so that only the text makes a difference.
    auto print = [&] {
        ed->show_caret(*w.v, false);
        return w.print_at(at, 4, 60);
    };
    const uint64_t clean = print();
    for (guint k : {GDK_KEY_W, GDK_KEY_o, GDK_KEY_w}) w.key(k);
    ASSERT_TRUE(w.turn_until([&] { return start.node->chars().length == before.length() + 3; }));
    EXPECT_EQ(ed->undo_stack.size(), 1);
    const uint64_t typed = print();
    EXPECT_NE(typed, clean);
    for (int i = 0; i < 3; ++i) w.key(GDK_KEY_BackSpace);
    ASSERT_TRUE(w.turn_until([&] { return start.node->chars().length == before.length(); }));
    EXPECT_TRUE(tool::ustring(start.node->chars()) == before);
    EXPECT_EQ(print(), clean);
}

// samples/plaintext/ as a user tries it: letters typed into the editor with
// line numbers change its pixels and make one undo step.
TEST_F(gtk_windows, typing_changes_the_plaintext_samples_pixels) {
    sample_window w(app, "plaintext");
    ASSERT_TRUE(w);
    html::behavior::richtext_ctl* ed = focused_richtext(w);
    ASSERT_TRUE(ed);
    ASSERT_EQ(ed->get_type(), html::behavior::richtext_ctl::PLAINTEXT_TYPE);
    const html::bookmark start = ed->caret;
    ASSERT_TRUE(start.node && start.node->is_text());
    const size_t before = start.node->chars().length;
    // The first line, right of its number.
    const html::recti box = w.by_id(u"editor")->border_box(*w.v, html::element::TO_VIEW);
    ASSERT_FALSE(box.is_empty());
    const html::pointi at(box.s.x + box.width() / 8, box.s.y + 10);
    auto print = [&] {
        ed->show_caret(*w.v, false);
        return w.print_at(at, 4, 300);
    };
    const uint64_t clean = print();
    for (guint k : {GDK_KEY_W, GDK_KEY_o, GDK_KEY_w}) w.key(k);
    ASSERT_TRUE(w.turn_until([&] { return start.node->chars().length == before + 3; }));
    EXPECT_EQ(ed->undo_stack.size(), 1);
    EXPECT_NE(print(), clean);
}
