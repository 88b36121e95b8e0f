// The editing samples under a real keyboard and mouse (XTest): table
// commands of the rich text editor's context menu, the question before
// changes are dropped, and a form whose send fails.
#include <gtest/gtest.h>
#include <algorithm>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include "engine/xdomjs/window/xview.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "sdk/ostrel.h"
#include "tests/platform/gtk/framing_window_manager.h"
#include "tests/platform/gtk/shown_window.h"
#include "tests/platform/gtk/xtest_input.h"

namespace real_input_editing_test {

// Answers the question box titled `title` when it comes up (a nested loop
// runs meanwhile) with a key, as a person would; gives up after a while by
// closing the box, so that a key that never arrives cannot hold the test.
// `look`, when given, sees the box first, each tick until it answers true
// (at most 5 s).
struct question_answerer {
    const char* title;
    unsigned long key;
    std::function<bool(GdkWindow*)> look = nullptr;
    // The windows shown before the question was asked: a box may have the
    // title of the window it asks for.
    std::vector<GdkWindow*> before;
    bool seen = false, gone = false, looked = false;
    int ticks = 0, looks = 0;

    static gboolean tick(gpointer p) {
        auto* a = static_cast<question_answerer*>(p);
        Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        GdkWindow* box = nullptr;
        GList* all = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
        for (GList* w = all; w; w = w->next) {
            GdkWindow* gw = GDK_WINDOW(w->data);
            if (!gdk_window_is_viewable(gw) || std::count(a->before.begin(), a->before.end(), gw)) continue;
            // _NET_WM_NAME: the title in UTF-8, as the window manager shows it.
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, left = 0;
            unsigned char* name = nullptr;
            if (XGetWindowProperty(d, gdk_x11_window_get_xid(gw), XInternAtom(d, "_NET_WM_NAME", False), 0, 1024,
                                   False, XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &left,
                                   &name) == Success &&
                name) {
                if (std::string(reinterpret_cast<char*>(name), n) == a->title) box = gw;
                XFree(name);
            }
        }
        g_list_free(all);
        if (!box && a->seen) a->gone = true;
        if (a->gone) a->source = 0;
        if (!box) return a->gone ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        a->seen = true;
        if (a->look && !a->looked) {
            a->looked = a->look(box) || ++a->looks > 50;
            return G_SOURCE_CONTINUE;
        }
        if (++a->ticks > 30) {
            GdkEvent* e = gdk_event_new(GDK_DELETE);
            e->any.window = GDK_WINDOW(g_object_ref(box));
            gdk_event_put(e);
            gdk_event_free(e);
            return G_SOURCE_CONTINUE;
        }
        // Once it has the keyboard; again each tick until it goes.
        if (a->ticks % 5 == 2) {
            const KeyCode code = XKeysymToKeycode(d, a->key);
            XTestFakeKeyEvent(d, code, True, 0);
            XTestFakeKeyEvent(d, code, False, 0);
            XFlush(d);
        }
        return G_SOURCE_CONTINUE;
    }
    // Starts watching; the source ends once the box came and went.
    void watch() {
        GList* all = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
        for (GList* w = all; w; w = w->next)
            if (gdk_window_is_viewable(GDK_WINDOW(w->data))) before.push_back(GDK_WINDOW(w->data));
        g_list_free(all);
        source = g_timeout_add(100, &question_answerer::tick, this);
    }
    ~question_answerer() {
        if (source) g_source_remove(source);
    }
    guint source = 0;
};

// A sample in a window with the XTest driver on its display.
class editing : public gtk_windows {
protected:
    void SetUp() override {
        gtk_windows::SetUp();
        saved_api = html::view::plugin_api;
        html::view::plugin_api = OstrelAPI();
        in.reset(new gtk_test::xtest_input(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), [this] { app->turn(); }));
        ASSERT_TRUE(*in) << "the X server has no XTest";
    }
    void TearDown() override {
        s.reset();
        in.reset();
        html::view::plugin_api = saved_api;
    }
    bool open(const char* sample) {
        s.reset(new sample_window(app, sample));
        return bool(*s);
    }
    // The sample's page loaded from another file of its folder.
    bool open(const char* sample, const char* page) {
        const std::string dir = std::string(OSTREL_SAMPLES_DIR "/") + sample + "/";
        std::ifstream f(dir + page, std::ios::binary);
        const std::string markup((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        s.reset(new shown_window());
        s->app = app;
        if (markup.empty() || !s->show(markup, ("file://" + dir + page).c_str(), html::recti(100, 50, 900, 750)))
            return false;
        for (int i = 0; i < 20; ++i) app->turn();
        return true;
    }
    html::pointi on_screen(html::element* el, double fx = 0.5, double fy = 0.5) {
        const html::recti b = el->border_box(*s->v, html::element::TO_VIEW);
        return s->v->client_screen_pos() +
               html::pointi(b.s.x + int((b.e.x - b.s.x) * fx), b.s.y + int((b.e.y - b.s.y) * fy));
    }
    void click(html::element* el, unsigned button = 1) {
        const html::pointi p = on_screen(el);
        in->click(p.x, p.y, button);
    }
    // A script expression's value as a string ("(failed)" when it throws).
    std::string js(const std::string& expr) {
        tool::value r;
        if (!qjs::eval(s->v.get(), tool::chars(expr.c_str()), &r)) return "(failed)";
        return std::string(tool::string(r.get(u"")).c_str());
    }
    bool js_becomes(const std::string& expr, const std::string& want) {
        return s->turn_until([&] { return js(expr) == want; });
    }
    // The first element the selector finds, in nested documents too.
    html::element* first(const char* selector) {
        return html::find_first(s->v.get(), s->v->doc(), tool::ustring(tool::chars(selector)).chars(), false, true);
    }
    // Right-click on the element, then in the context menu the last item
    // ("Table operations"), its submenu, the item `down` places below its
    // first, Enter.
    void table_command(html::element* at, int down) {
        click(at, 3);
        // The keys go to the menu once it is open, however long that takes.
        ASSERT_TRUE(s->turn_until([&] { return !s->v->popup_windows.is_empty(); })) << "no context menu";
        in->key(XK_Up);
        in->key(XK_Right);
        for (int i = 0; i < down; ++i) in->key(XK_Down);
        in->key(XK_Return);
    }
    // Turns the loop for longer than the desktop's double-click time, so
    // that the next press starts a new series.
    void pause_past_double_click() {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(gtk()->desktop_settings().double_click_ms + 100);
        while (std::chrono::steady_clock::now() < end) app->turn();
    }

    std::unique_ptr<gtk_test::xtest_input> in;
    std::unique_ptr<shown_window> s;
    const OSTREL_API* saved_api = nullptr;
};

// samples/richtext/, the tables page: with the caret in a cell, the context
// menu's "Table operations" works on it; a drag across cells selects them,
// shows them selected, and a right click on them keeps them for the menu.
TEST_F(editing, rich_text_table_commands_work_on_the_caret_cell_and_dragged_cells) {
    ASSERT_TRUE(open("richtext", "table.htm"));
    const std::string rows = "document.$('#editor').querySelectorAll('tr').length";
    const std::string cells = "document.$('#editor').querySelectorAll('td, th').length";
    ASSERT_EQ(js(rows), "4");
    ASSERT_EQ(js(cells), "11");
    html::element* size = first("#editor td:nth-child(2)"); // "2 KB"
    ASSERT_TRUE(size);
    click(size);
    table_command(size, 1); // "Insert row after"
    EXPECT_TRUE(js_becomes(rows, "5")) << js(rows);
    EXPECT_EQ(js(cells), "14");

    // From "notes.txt" to "310 KB", two rows apart now: a rectangle of six cells.
    pause_past_double_click();
    html::element* notes = first("#editor tbody tr:nth-child(1) > td:nth-child(1)");
    html::element* photo_size = first("#editor tbody tr:nth-child(3) > td:nth-child(2)");
    ASSERT_TRUE(notes && photo_size);
    const uint32_t unselected = s->pixel(on_screen(notes, 0.95, 0.5) - s->v->client_screen_pos());
    const html::pointi from = on_screen(notes, 0.3), to = on_screen(photo_size, 0.5);
    in->drag(from.x, from.y, to.x, to.y, 6);
    EXPECT_TRUE(s->turn_until([&] { return (notes->state & html::element::STATE_SELECTED) != 0; }));
    // The selection shows once the changes the drag queued are laid out.
    EXPECT_TRUE(s->turn_until([&] {
        return s->pixel(on_screen(notes, 0.95, 0.5) - s->v->client_screen_pos()) != unselected;
    })) << "the selected cell is drawn selected";
    table_command(photo_size, 4); // "Merge cells"
    EXPECT_TRUE(js_becomes(cells, "9")) << js(cells);
    EXPECT_EQ(js("(c => c.getAttribute('rowspan') + 'x' + c.getAttribute('colspan'))"
                 "(document.$('#editor tbody td'))"),
              "3x2");
}

// Every cell of the table as "x,y wxh" from the table's corner, in document order.
std::string cell_boxes(html::view& v, html::element* table) {
    const html::recti t = table->border_box(v, html::element::TO_VIEW);
    std::string out;
    for (html::element* g = table->first_element(); g; g = g->next_sibling_element())
        for (html::element* r = g->first_element(); r; r = r->next_sibling_element())
            for (html::element* c = r->first_element(); c; c = c->next_sibling_element()) {
                const html::recti b = c->border_box(v, html::element::TO_VIEW);
                out += std::to_string(b.s.x - t.s.x) + "," + std::to_string(b.s.y - t.s.y) + " " +
                       std::to_string(b.width()) + "x" + std::to_string(b.height()) + "; ";
            }
    return out;
}

// samples/richtext/, the tables page: cells merged through a drag and the
// context menu are laid out as the same table laid out afresh (its columns
// widened for the merged text, which stays on one line below the header),
// and Ctrl+Z, pressed right after, lays the table out as it was.
TEST_F(editing, merged_table_cells_are_laid_out_as_the_same_table_laid_out_afresh) {
    ASSERT_TRUE(open("richtext", "table.htm"));
    const std::string cells = "document.$('#editor').querySelectorAll('td, th').length";
    html::element* table = first("#editor table");
    html::element* notes = first("#editor tbody tr:nth-child(1) > td:nth-child(1)");
    html::element* photo_size = first("#editor tbody tr:nth-child(2) > td:nth-child(2)");
    ASSERT_TRUE(table && notes && photo_size);
    const std::string before = cell_boxes(*s->v, table);

    const html::pointi from = on_screen(notes, 0.3), to = on_screen(photo_size, 0.5);
    in->drag(from.x, from.y, to.x, to.y, 6);
    ASSERT_TRUE(s->turn_until([&] { return (photo_size->state & html::element::STATE_SELECTED) != 0; }));
    table_command(photo_size, 4); // "Merge cells"
    ASSERT_TRUE(js_becomes(cells, "8")) << js(cells);
    for (int i = 0; i < 10; ++i) app->turn();
    const std::string merged = cell_boxes(*s->v, table);

    // The same tree laid out from nothing.
    html::document* doc = s->v->doc();
    doc->drop_layout_tree(s->v.get(), false);
    s->v->add_to_update(doc, html::CHANGE_MODEL);
    s->v->commit_update(false);
    for (int i = 0; i < 10; ++i) app->turn();
    EXPECT_EQ(merged, cell_boxes(*s->v, table));

    in->key(XK_z, {XK_Control_L});
    ASSERT_TRUE(js_becomes(cells, "11")) << js(cells);
    for (int i = 0; i < 10; ++i) app->turn();
    EXPECT_EQ(cell_boxes(*s->v, table), before);
}

// samples/richtext/: changes are dropped only after the question "Discard
// changes?" was answered Yes, before the letter opens and before a link
// leaves the page; No keeps them.
TEST_F(editing, the_rich_text_sample_asks_before_dropping_changes) {
    ASSERT_TRUE(open("richtext"));
    html::element* letter = s->by_id(u"letter");
    ASSERT_TRUE(letter);
    in->type("Hello ");
    const std::string text = "(t => t.includes('Dear reader') ? 'the letter' : t.includes('Hello A small') ? 'kept' : t)"
                             "(document.$('#editor').textContent)";
    ASSERT_TRUE(js_becomes(text, "kept")) << js(text);
    struct step {
        unsigned long key;
        const char* after;
    };
    for (const step& st : {step{XK_Escape, "kept"}, step{XK_Return, "the letter"}}) {
        question_answerer q{"Discard changes?", st.key};
        q.watch();
        click(letter);
        EXPECT_TRUE(s->turn_until([&] { return q.gone && js(text) == st.after; })) << js(text);
        EXPECT_TRUE(q.seen) << "asked";
        EXPECT_LE(q.ticks, 30) << "answered by the key";
    }
    // Changed again, a link to another page asks as well; No stays.
    click(s->by_id(u"editor"));
    in->type("x");
    ASSERT_TRUE(js_becomes("document.$('#editor').richtext.isModified", "true"));
    // The file's name in the bar then gains " · modified", which may wrap
    // the bar onto a second line and move the links below it: the link is
    // clicked where the page, laid out with the name, shows it.
    ASSERT_TRUE(s->turn_until([&] {
        return js("document.$('#file').textContent").ends_with(" · modified") &&
               s->v->get_update_queue()->is_empty() && s->v->doc()->is_layout_valid();
    })) << js("document.$('#file').textContent");
    {
        question_answerer q{"Discard changes?", XK_Escape};
        q.watch();
        click(first("a[href='table.htm']"));
        EXPECT_TRUE(s->turn_until([&] { return q.gone; })) << "asked";
        for (int i = 0; i < 20; ++i) app->turn();
        EXPECT_TRUE(first("#letter")) << "the page stayed";
    }

}

// samples/plaintext/: closing the window with changes asks first, and No
// keeps the window.
TEST_F(editing, the_plain_text_sample_asks_before_closing_with_changes) {
    ASSERT_TRUE(open("plaintext"));
    click(s->by_id(u"editor"));
    in->type("More ");
    ASSERT_TRUE(js_becomes("document.$('#editor').plaintext.isModified", "true"));
    question_answerer q{"Discard changes?", XK_Escape};
    q.watch();
    // The window manager's close button asks the window to close.
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(s->top));
    gdk_event_put(e);
    gdk_event_free(e);
    EXPECT_TRUE(s->turn_until([&] { return q.gone; })) << "asked";
    for (int i = 0; i < 20; ++i) app->turn();
    GList* all = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
    const bool kept = g_list_find(all, s->top) && gdk_window_is_viewable(s->top);
    g_list_free(all);
    EXPECT_TRUE(kept) << "a declined close keeps the window";
}

// samples/files/: its message boxes, the question "Discard changes?" that New
// asks after typing and the information About shows, are as tall as what
// they show, the body's 16 px below their buttons (70 px more stayed empty),
// on a bare server and in the frame of a window manager. There each is a
// dialog of the sample's window when it asks to be mapped: a dialog's type,
// only moving and closing, a title, border and menu but no minimise or
// maximise, and one size, the box's.
TEST_F(editing, the_files_message_boxes_fit_what_they_show_and_are_dialogs) {
    using wm = gtk_test::framing_window_manager;
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    struct seen_box {
        Window xid = 0;
        html::recti on_server, frame;
        int bar_bottom = 0;
        html::recti decoration;
        XSizeHints size{};
    };
    // The box once its size on the server is its view's, twice running.
    auto looker = [&](seen_box& out, const wm* manager) {
        return [&out, d, manager, last = html::recti()](GdkWindow* box) mutable {
            osx::view* bv = nullptr;
            for (const auto& v : html::view::all.elements())
                if (auto* ov = dynamic_cast<osx::view*>(v.get()); ov && ov->native_window() &&
                                                                   ov->native_window()->native() == box)
                    bv = ov;
            html::element* bar =
                bv && bv->doc() ? bv->doc()->find_by_id(tool::wchars(u"button-bar"), true, false) : nullptr;
            if (!bar) return false;
            const Window xid = GDK_WINDOW_XID(box);
            Window root = 0, child = 0;
            int x = 0, y = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            XGetGeometry(d, xid, &root, &x, &y, &w, &h, &border, &depth);
            XTranslateCoordinates(d, xid, root, 0, 0, &x, &y, &child);
            const html::recti now(x, y, x + int(w), y + int(h));
            const bool settled = now == last && now.size() == bv->client_dim();
            last = now;
            if (!settled) return false;
            out.xid = xid;
            out.on_server = now;
            out.bar_bottom = bar->border_box(*bv, html::element::TO_VIEW).e.y;
            out.decoration = bv->window_decoration();
            long supplied = 0;
            XGetWMNormalHints(d, xid, &out.size, &supplied);
            if (manager && manager->frame_of(xid)) {
                XGetGeometry(d, manager->frame_of(xid), &root, &x, &y, &w, &h, &border, &depth);
                out.frame = html::recti(x, y, x + int(w), y + int(h));
            }
            return true;
        };
    };
    // Size hints that allow that size only.
    auto one_size = [](const XSizeHints& h, html::sizei size) {
        return (h.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) && h.min_width == size.x &&
               h.max_width == size.x && h.min_height == size.y && h.max_height == size.y;
    };
    for (bool framed : {false, true}) {
        const char* where = framed ? "framed" : "bare";
        std::unique_ptr<wm> manager;
        if (framed) {
            manager.reset(new wm(d));
            ASSERT_TRUE(*manager);
            ASSERT_TRUE(turn_loop_until(app, gtk_test::gdk_sees_a_framing_window_manager));
        }
        ASSERT_TRUE(open("files"));
        click(s->by_id(u"text"));
        in->type("x");
        ASSERT_TRUE(js_becomes("document.$('#status').textContent", "Changed.")) << where;
        struct ask {
            const char* title;
            const char16_t* button;
            unsigned long answer;
        };
        // The About box has no caption of its own: its content's type titles it.
        for (const ask& a : {ask{"Discard changes?", u"new", XK_Escape}, ask{"information", u"about", XK_Return}}) {
            seen_box box;
            question_answerer q{a.title, a.answer, looker(box, manager.get())};
            q.watch();
            click(s->by_id(a.button));
            EXPECT_TRUE(s->turn_until([&] { return q.gone; })) << where << ": " << a.title;
            ASSERT_TRUE(q.looked && box.xid) << where << ": " << a.title << " seen settled";
            const html::sizei size = box.on_server.size();
            EXPECT_NEAR(size.y - box.bar_bottom, 16, 2) << where << ": " << a.title << " is " << size.y << " tall";
            EXPECT_TRUE(one_size(box.size, size)) << where << ": " << a.title;
            if (!framed) {
                EXPECT_EQ(box.decoration, html::recti()) << a.title;
                continue;
            }
            EXPECT_EQ(box.frame, html::recti(box.on_server.s.x - wm::left, box.on_server.s.y - wm::top,
                                             box.on_server.e.x + wm::right, box.on_server.e.y + wm::bottom))
                << a.title;
            EXPECT_EQ(box.decoration, html::recti(wm::left, wm::top, wm::right, wm::bottom)) << a.title;
            const wm::hints* hints = manager->asked(box.xid);
            ASSERT_TRUE(hints) << a.title;
            EXPECT_EQ(hints->type, manager->atom("_NET_WM_WINDOW_TYPE_DIALOG")) << a.title;
            ASSERT_TRUE(hints->has_motif) << a.title;
            // Functions and decorations given; move and close; border, title and menu.
            EXPECT_EQ(hints->motif[0], 0x3) << a.title;
            EXPECT_EQ(hints->motif[1], 0x24) << a.title;
            EXPECT_EQ(hints->motif[2], 0x1a) << a.title;
            EXPECT_TRUE(one_size(hints->size, html::sizei(hints->size.min_width, hints->size.min_height)))
                << a.title << ": one size when mapped";
            EXPECT_EQ(hints->transient_for, GDK_WINDOW_XID(s->top)) << a.title;
        }
        s.reset();
        for (int i = 0; i < 10; ++i) app->turn();
    }
    // Later tests find no window manager again.
    EXPECT_TRUE(turn_loop_until(app, [] { return !gtk_test::gdk_sees_a_framing_window_manager(); }));
}

// A loopback port on which nothing listens: one the system gave and took back.
int closed_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    if (fd >= 0) close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

// samples/nested-documents/: Send with no server listening keeps the form
// with what was typed and shows, in red under it, that it was not sent and why.
TEST_F(editing, a_failed_send_keeps_the_form_and_says_so) {
    ASSERT_TRUE(open("nested-documents"));
    ASSERT_TRUE(s->turn_until([&] { return first("button[name=send]") != nullptr; }));
    const int port = closed_port();
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/signup";
    const std::string page = "document.$('#main').frame.document";
    ASSERT_EQ(js("(" + page + ".$('form').setAttribute('action', '" + url + "'), 'set')"), "set");
    html::element* name = first("input[name=name]");
    ASSERT_TRUE(name);
    click(name);
    in->key(XK_End);
    in->type("X");
    ASSERT_TRUE(js_becomes(page + ".$('form').value.name", "AdaX"));
    click(first("button[name=send]"));
    const std::string note = page + ".$('#send-failed').textContent";
    EXPECT_TRUE(s->turn_until([&] { return js(note).rfind("Not sent: " + url, 0) == 0; })) << js(note);
    EXPECT_NE(js(note).find("connect"), std::string::npos) << "the reason: " << js(note);
    EXPECT_EQ(js(page + ".$('form').value.name"), "AdaX") << "the form stays as typed";
    // Drawn: red text in the message's box.
    html::element* shown = first("#send-failed");
    ASSERT_TRUE(shown);
    s->turn_until([&] { return shown->border_box(*s->v, html::element::TO_VIEW).height() > 0; });
    const html::recti box = shown->border_box(*s->v, html::element::TO_VIEW);
    raster::image* fb = s->frame();
    int red = 0;
    for (int y = box.s.y; y < box.e.y; ++y)
        for (int x = box.s.x; x < box.e.x; ++x) {
            const uint32_t c = fb->pixel(x, y);
            red += ((c >> 16) & 0xFF) > 140 && ((c >> 8) & 0xFF) < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 50) << "the message is drawn in red";
}

} // namespace real_input_editing_test
