// The system clipboard on the headless desktop (its in-memory clipboard),
// and drops into a window reaching the element under the pointer.
#include <gtest/gtest.h>
#include <glib.h>
#include <cstring>
#include <string>
#include <vector>
#include "gool/bitmap.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/richtext.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/window_params.h"
#include "osx/clipboard.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "xgl/application.h"
#include "xgl/window.h"

namespace clipboard_test {

using namespace html::clipboard;

namespace {

std::string str(tool::bytes b) { return std::string(reinterpret_cast<const char*>(b.start), b.length); }
std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// Gives each test a fresh in-memory desktop with the system clipboard installed on it. The
// html::clipboard functions then work on desk->clipboard, which tests fill through offer() to play
// another application and read through targets() to see what was written. Only fixtures that call
// open_window() have a window, and they call close_window() before the base TearDown takes the
// desktop away.
class clipboard_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        desk = new desktop::headless();
        desktop::use(desk.get());
        osx::install_clipboard();
    }
    void TearDown() override { desktop::use(nullptr); }
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const desktop::transfer& t : desk->clipboard) out.push_back(t.target.c_str());
        return out;
    }
    // Appends without clearing, so several calls build one clipboard with several targets.
    void offer(const char* target, const std::string& bytes) {
        desktop::transfer t;
        t.target = target;
        t.bytes.push(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        desk->clipboard.push(std::move(t));
    }
    // A window showing the markup, shown and settled.
    void open_window(const char* markup) {
        app = new xgl::application();
        html::window_params p(html::FRAME_WINDOW);
        p.url = "file:///app/index.htm";
        p.html = tool::bytes(reinterpret_cast<const unsigned char*>(markup), strlen(markup));
        v = osx::create_frame(p);
        ASSERT_TRUE(v);
        win = static_cast<desktop::headless_window*>(v->native_window());
        ASSERT_TRUE(win);
        win->show();
        for (int i = 0; i < 5; ++i) app->turn();
    }
    void close_window() {
        if (v && v->native_window()) v->native_window()->close(true);
        v = nullptr;
    }
    tool::handle<desktop::headless> desk;
    tool::handle<xgl::application> app;
    tool::handle<osx::view> v;
    desktop::headless_window* win = nullptr;
};

using system_clipboard = clipboard_fixture;

} // namespace

TEST_F(system_clipboard, text_html_files_images_and_links_round_trip) {
    tool::handle<data> d = new data();
    d->add(new text_item(u"h\u00e9llo"));
    tool::handle<html_item> h = new html_item();
    h->html.push(reinterpret_cast<const unsigned char*>("<b>x</b>"), 8);
    d->add(h);
    tool::handle<file_item> f = new file_item();
    f->files.push(tool::ustring(u"/tmp/a b.txt"));
    d->add(f);
    tool::handle<gool::bitmap> bmp = new gool::bitmap(gool::sizei(3, 2), true);
    bmp->fill_color(0xFF102030);
    d->add(new image_item(bmp.get()));
    ASSERT_TRUE(set(d));
    // HTML goes out as plain HTML, files two ways.
    EXPECT_EQ(targets(), (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8", "text/html", "text/uri-list",
                                                   "x-special/gnome-copied-files", "image/png"}));
    EXPECT_EQ(str(desk->clipboard[2].bytes.items()), "<b>x</b>");

    std::vector<int> walked;
    // The walk reports a kind for each target, not each kind once: two text targets and two file
    // targets give six calls for four kinds. Returning true asks for the next one. The form
    // without a callback answers the kinds as a bit mask.
    available_formats([&](clipboard_format c) {
        walked.push_back(c);
        return true;
    });
    EXPECT_EQ(walked, (std::vector<int>{cf_text, cf_text, cf_html, cf_file, cf_file, cf_image}));
    EXPECT_EQ(available_formats(), uint32_t(cf_text | cf_html | cf_file | cf_image));

    tool::handle<data> back = get(0xFF);
    ASSERT_TRUE(back->find(cf_text) && back->find(cf_html) && back->find(cf_file) && back->find(cf_image));
    EXPECT_EQ(utf8(static_cast<text_item*>(back->find(cf_text))->text.chars()), "h\xc3\xa9llo");
    EXPECT_EQ(str(static_cast<html_item*>(back->find(cf_html))->html.items()), "<b>x</b>");
    auto* files = static_cast<file_item*>(back->find(cf_file));
    ASSERT_EQ(files->files.size(), 1);
    EXPECT_EQ(utf8(files->files[0].chars()), "/tmp/a b.txt"); // pasted files are plain paths
    auto* img = static_cast<image_item*>(back->find(cf_image));
    ASSERT_TRUE(img->image);
    EXPECT_EQ(img->image->dim(), gool::sizei(3, 2));

    // A link: its URL as a one-line uri-list, its caption as the text when the data has none.
    tool::handle<data> l = new data();
    l->add(new link_item(u"http://example.invalid/p", u"Page"));
    ASSERT_TRUE(set(l));
    tool::ustring url, caption;
    ASSERT_TRUE(get_link(url, caption));
    EXPECT_EQ(utf8(url.chars()), "http://example.invalid/p");
    EXPECT_EQ(utf8(caption.chars()), "Page");
    // The URI list of an http address counts as a link, not as a file, so cf_file is absent;
    // cf_text comes from the caption.
    EXPECT_EQ(available_formats(), uint32_t(cf_text | cf_link));

    // Data that offers nothing writes nothing.
    tool::handle<data> none = new data();
    none->add(new file_item());
    // A file item without files has nothing to offer, so set() answers false. The clipboard has
    // still been cleared: the link written before is gone.
    EXPECT_FALSE(set(none));
    EXPECT_TRUE(desk->clipboard.is_empty());
}

TEST_F(system_clipboard, readers_of_foreign_data) {
    // Older text targets, a UTF-16 page, the file managers' list, a link without caption.
    offer("STRING", std::string("caf\xe9", 4));
    // Little-endian UTF-16 behind the byte order mark FF FE: four characters in eight bytes, ten
    // in all. The length is given because the string holds zeros. get_html() hands the page back
    // as UTF-8, 3C 70 3E C3 A9.
    offer("text/html", std::string("\xff\xfe<\0p\0>\0\xe9\0", 10));
    tool::ustring text;
    ASSERT_TRUE(get(text));
    EXPECT_EQ(utf8(text.chars()), "caf\xc3\xa9");
    tool::array<unsigned char> html;
    tool::string url;
    ASSERT_TRUE(get_html(html, url));
    EXPECT_EQ(str(html.items()), "<p>\xc3\xa9");

    desk->clipboard.clear();
    offer("x-special/gnome-copied-files", "copy\nfile:///home/u/a%20b\nfile:///home/u/c");
    offer("text/uri-list", "file:///home/u/a%20b\r\nfile:///home/u/c\r\n");
    tool::array<tool::ustring> files;
    EXPECT_TRUE(get_files(files));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(utf8(files[0].chars()), "/home/u/a b");
    std::vector<int> walked;
    available_formats([&](clipboard_format c) {
        walked.push_back(c);
        return false; // the walk stops at once
    });
    EXPECT_EQ(walked, std::vector<int>{cf_file});
    EXPECT_EQ(available_formats(), uint32_t(cf_file));

    desk->clipboard.clear();
    offer("text/uri-list", "# comment\r\nhttp://example.invalid/\r\n");
    offer("UTF8_STRING", "a<b\"&'>");
    tool::ustring u, caption;
    ASSERT_TRUE(get_link(u, caption));
    EXPECT_EQ(utf8(caption.chars()), "a<b\"&'>"); // no caption of its own: the text
    tool::array<unsigned char> escaped;
    // This reader answers text ready to be put into markup: the angle brackets, the ampersand and
    // both quotes come back as entities, while the caption above kept them as they were.
    ASSERT_TRUE(get_text(escaped));
    EXPECT_EQ(str(escaped.items()), "a&lt;b&quot;&amp;&apos;&gt;");

    // Only the JSON bit over text: one text item.
    tool::handle<data> j = get(cf_json);
    ASSERT_EQ(j->items.size(), 1);
    EXPECT_EQ(j->items[0]->type, uint32_t(cf_text));

    // set_text("") clears and puts an empty text.
    ASSERT_TRUE(set_text(tool::wchars()));
    EXPECT_EQ(targets(), (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8"}));
    // Text that is present but empty differs from no text: get() answers true and overwrites the
    // x.
    text = u"x";
    ASSERT_TRUE(get(text));
    EXPECT_TRUE(text.is_empty());
    uint32_t n = get_sequence_num();
    EXPECT_EQ(get_sequence_num(), n + 1);

    // Nothing on the clipboard: the readers answer false and leave their outputs.
    empty();
    text = u"kept";
    EXPECT_FALSE(get(text));
    EXPECT_EQ(utf8(text.chars()), "kept");
    EXPECT_FALSE(get_text(escaped));
    EXPECT_EQ(get(0xFF)->items.size(), 0);
}

TEST_F(system_clipboard, a_drag_offer_becomes_text_and_a_file_list) {
    desktop::transfer_list offer;
    desktop::transfer t;
    t.target = "UTF8_STRING";
    t.bytes.push(reinterpret_cast<const unsigned char*>("hi"), 2);
    offer.push(t);
    tool::handle<data> d = osx::get_clipboard_data(offer);
    ASSERT_EQ(d->items.size(), 2);
    EXPECT_EQ(d->items[0]->type, uint32_t(cf_text));
    EXPECT_EQ(d->items[1]->type, uint32_t(cf_file));
    // The file item is there even when the offer has no URI list, with no files in it, so finding
    // cf_file does not by itself show that files came.
    EXPECT_EQ(static_cast<file_item*>(d->items[1].get())->files.size(), 0);

    t.target = "text/uri-list";
    t.bytes.clear();
    t.bytes.push(reinterpret_cast<const unsigned char*>("file:///tmp/x%20y\r\n"), 19);
    offer.push(t);
    d = osx::get_clipboard_data(offer);
    auto* files = static_cast<file_item*>(d->find(cf_file));
    ASSERT_EQ(files->files.size(), 1);
    EXPECT_EQ(utf8(files->files[0].chars()), "file:///tmp/x y"); // dropped files are "file://" strings
}

namespace {

// Records the exchange events an element sees; accepts "dragaccept" when
// told to, and handles the others.
class exchange_probe : public html::ctl {
public:
    exchange_probe(std::string who, std::vector<std::string>* log) : who(std::move(who)), log(log) {
        subscription = html::HANDLE_EXCHANGE;
    }
    const char* behavior_name() const override { return who.c_str(); }
    // An event can pass twice, sinking towards the target and bubbling back up; the sinking pass
    // is ignored, so the log does not show it double. The question whether a drop would be
    // accepted is answered before the log and leaves no trace in it. Drops and moves are reported
    // as handled, enter and leave are not.
    bool on(html::view&, html::element*, html::event_exchange& e) override {
        static const char* names[] = {"dragenter", "dragleave", "drag", "drop", "4", "5", "dragcancel", "dragaccept"};
        int code = e.event_code();
        if (code == html::X_WILL_ACCEPT_DROP) {
            if (e.is_sinking()) return false;
            // A veto travels in the event's result, while the return value still says what accepts
            // holds. That lets a test have an accepting element whose result is false.
            if (veto) e.set_result(tool::value(false));
            return accepts;
        }
        if (e.is_sinking()) return false;
        std::string what = who + ":" + names[code & 7];
        // For a drop the entry also shows the data: the text hi on #b gives b:drop, then (hi) from
        // the data object, then text=hi from the script value.
        if (code == html::X_DROP && e.exchange_data) {
            auto* d = static_cast<data*>(e.exchange_data.get());
            if (auto* t = static_cast<text_item*>(d->find(cf_text))) what += "(" + utf8(t->text.chars()) + ")";
            // Scripts see the first item by its kind.
            what += utf8(e.data.get_item("dataType").get().chars()) + "=" + utf8(e.data.get_item("data").get().chars());
        }
        log->push_back(what);
        if (narrow) e.set_drag_mode(narrow);
        return code == html::X_DROP || code == html::X_DRAG;
    }
    std::string who;
    std::vector<std::string>* log;
    bool accepts = false, veto = false;
    unsigned narrow = 0;
};

// Stacked boxes of 100 by 50 with a probe on each: #a from y 0, #b from 50, #c from 100; #z
// follows with no height and no probe. Since drag() keeps x at 10, y alone picks the box: 20 hits
// #inner within #a, 70 #b, 120 #c and 400 nothing. #inner has no probe either, so a drop over it
// is accepted only through its parent.
class drops : public clipboard_fixture {
protected:
    void SetUp() override {
        clipboard_fixture::SetUp();
        open_window("<html><style>body { margin: 0 } div { height: 50px; width: 100px }</style>"
                    "<body><div id=a><div id=inner></div></div><div id=b></div><div id=c></div><div id=z "
                    "style=\"height: 0\"></div></body></html>");
        for (const char* id : {"a", "b", "c"}) {
            html::element* el = v->doc()->find_by_id(tool::ustring(tool::chars(id)).chars(), true, false);
            ASSERT_TRUE(el);
            probes.push_back(new exchange_probe(id, &log));
            el->behavior = probes.back().get();
        }
        probes[0]->accepts = probes[1]->accepts = true;
    }
    void TearDown() override {
        // Looking an element up needs v, which close_window() resets, so the probes come off
        // first.
        for (const char* id : {"a", "b", "c"})
            if (html::element* el = v->doc()->find_by_id(tool::ustring(tool::chars(id)).chars(), true, false))
                el->behavior = nullptr;
        close_window();
        clipboard_fixture::TearDown();
    }
    // Sends one phase of a drag carrying the text hi and answers whether it is accepted. actions
    // goes in as what the source allows and comes back as what the target takes. A leave carries
    // no data.
    bool drag(desktop::drag_phase phase, int y, unsigned& actions) {
        desktop::transfer_list offer;
        desktop::transfer t;
        t.target = "UTF8_STRING";
        t.bytes.push(reinterpret_cast<const unsigned char*>("hi"), 2);
        offer.push(t);
        return win->drag_over(phase, phase == desktop::drag_phase::leave ? nullptr : &offer, html::pointi(10, y), actions);
    }
    // Empties the log as it reads it, so each comparison covers only what came since the last
    // call. A bare call throws away entries the test does not compare.
    std::string joined() {
        std::string s;
        for (auto& x : log) s += (s.empty() ? "" : " ") + x;
        log.clear();
        return s;
    }
    html::element* el(const char* id) { return v->doc()->find_by_id(tool::ustring(tool::chars(id)).chars(), true, false); }

    std::vector<tool::handle<exchange_probe>> probes;
    std::vector<std::string> log;
};

} // namespace

TEST_F(drops, the_accepting_ancestor_becomes_the_drop_target) {
    unsigned actions = desktop::drag_copy | desktop::drag_move;
    EXPECT_TRUE(drag(desktop::drag_phase::enter, 20, actions)); // over #inner, accepted by #a
    EXPECT_EQ(actions, unsigned(desktop::drag_copy | desktop::drag_move));
    EXPECT_EQ(joined(), "a:dragenter");
    EXPECT_EQ(v->drop_target.get(), el("a"));
    EXPECT_TRUE(el("a")->state & html::element::STATE_DRAG_OVER);

    // Into #b: leave, then enter, before the move itself.
    EXPECT_TRUE(drag(desktop::drag_phase::over, 70, actions));
    EXPECT_EQ(joined(), "a:dragleave b:dragenter b:drag");
    EXPECT_FALSE(el("a")->state & html::element::STATE_DRAG_OVER);
    EXPECT_TRUE(el("b")->state & html::element::STATE_DRAG_OVER);

    // The mode a handler leaves is the answer.
    probes[1]->narrow = desktop::drag_copy;
    EXPECT_TRUE(drag(desktop::drag_phase::over, 70, actions));
    EXPECT_EQ(actions, unsigned(desktop::drag_copy));
    probes[1]->narrow = 0;
    joined();

    // The drop reaches #b with the data; the target stays until the leave.
    actions = desktop::drag_copy;
    EXPECT_TRUE(drag(desktop::drag_phase::drop, 70, actions));
    EXPECT_EQ(joined(), "b:drop(hi)text=hi");
    EXPECT_EQ(v->drop_target.get(), el("b"));
    drag(desktop::drag_phase::leave, 0, actions);
    EXPECT_EQ(joined(), "b:dragleave");
    EXPECT_EQ(v->drop_target.get(), nullptr);
    EXPECT_FALSE(el("b")->state & html::element::STATE_DRAG_OVER);
}

TEST_F(drops, nobody_accepting_or_a_veto_refuses_the_drop) {
    unsigned actions = desktop::drag_copy;
    EXPECT_FALSE(drag(desktop::drag_phase::enter, 120, actions)); // #c does not accept
    // A refusal zeroes actions, so it is set again before each call below.
    EXPECT_EQ(actions, 0u);
    actions = desktop::drag_copy;
    EXPECT_FALSE(drag(desktop::drag_phase::drop, 120, actions));
    actions = desktop::drag_copy;
    EXPECT_FALSE(drag(desktop::drag_phase::drop, 400, actions)); // below every element
    EXPECT_EQ(joined(), "");

    // #b still accepts here, so the refusal shows that a false result outweighs the handler's
    // answer.
    probes[1]->veto = true;
    actions = desktop::drag_copy;
    EXPECT_FALSE(drag(desktop::drag_phase::over, 70, actions));
    EXPECT_EQ(v->drop_target.get(), nullptr);
    EXPECT_EQ(joined(), "");
}

TEST_F(drops, dragging_out_draws_the_element_and_offers_its_data) {
    tool::handle<data> d = new data();
    d->add(new text_item(u"out"));
    std::string seen;
    html::pointi hot;
    gool::sizei icon;
    bool locked = false;
    // Plays whatever the drag is dropped on: it is called while drag_element() runs, and its
    // answer is the action carried out, which comes back in mode. It notes cursor_locked because
    // the lock is off again by the time drag_element() returns.
    desk->drop_site = [&](const desktop::transfer_list& offer, unsigned actions, const desktop::pixel_buffer* image, html::pointi h) {
        for (const desktop::transfer& t : offer) seen += std::string(t.target.c_str()) + " ";
        icon = image ? gool::sizei(image->width, image->height) : gool::sizei();
        hot = h;
        locked = v->cursor_locked;
        return int(desktop::drag_move);
    };
    // #b starts at (0, 50), so a press at (30, 60) gives the hot spot (30, 10) within an image of
    // the whole box, 100 by 50.
    v->press_pos = html::pointi(30, 60);
    unsigned mode = desktop::drag_copy | desktop::drag_move;
    EXPECT_TRUE(v->drag_element(el("b"), d, mode));
    EXPECT_EQ(mode, unsigned(desktop::drag_move));
    EXPECT_EQ(seen, "UTF8_STRING text/plain;charset=utf-8 ");
    EXPECT_EQ(icon, gool::sizei(100, 50));
    EXPECT_EQ(hot, html::pointi(30, 10));
    EXPECT_TRUE(locked);
    EXPECT_FALSE(v->cursor_locked);
    EXPECT_FALSE(el("b")->state & html::element::STATE_DRAG_SOURCE);

    // Nothing to offer, or nothing taking it: false.
    tool::handle<data> empty_data = new data();
    // drop_site still accepts here, so the missing data alone causes the refusal; the next case
    // turns it round, with data and no site.
    EXPECT_FALSE(v->drag_element(el("b"), empty_data, mode));
    desk->drop_site = nullptr;
    EXPECT_FALSE(v->drag_element(el("b"), d, mode));
    // A zero-size element starts no drag.
    desk->drop_site = [&](const desktop::transfer_list&, unsigned, const desktop::pixel_buffer*, html::pointi) { return 1; };
    // The site set above would take the drop, so the refusal comes from the size of #z.
    EXPECT_FALSE(v->drag_element(el("z"), d, mode));
    EXPECT_FALSE(el("z")->state & html::element::STATE_DRAG_SOURCE);
}

namespace {

// A rich text editor on #e of a window, and drags onto it through the window.
class editor_drops : public clipboard_fixture {
protected:
    void SetUp() override {
        clipboard_fixture::SetUp();
        open_window("<html><style>body { margin: 0 } p { margin: 0 }</style>"
                    "<body><div id=e><p id=t>abcdefgh</p></div></body></html>");
        e = v->doc()->find_by_id(tool::wchars(u"e"), true, false);
        ed = new html::behavior::richtext_ctl();
        ASSERT_TRUE(e->attach_behavior(*v, ed));
        v->commit_update(false);
    }
    void TearDown() override {
        if (e && ed) e->detach_behavior(*v, ed);
        close_window();
        clipboard_fixture::TearDown();
    }
    // Looked up on each call, as edits and set_value() can replace the text node, and one kept
    // across them may no longer be in the document. It takes the first child of #t, so offsets are
    // right only while the paragraph is one piece of text.
    html::node* text() { return v->doc()->find_by_id(tool::wchars(u"t"), true, false)->children[0].get(); }
    html::bookmark at(int offset) { return html::bookmark(text(), offset, false); }
    // The middle of the character at the offset, in the window.
    html::pointi point_at(int offset) {
        v->commit_update(false);
        // The caret rectangle gives the character's left edge. Two pixels to its right is still
        // nearer to that edge than to the next one, so a drop there lands at the offset asked for.
        const gool::recti r = at(offset).get_caret_rect(*v);
        return html::pointi(r.s.x + 2, (r.s.y + r.e.y) / 2);
    }
    std::string value() {
        tool::value out;
        ed->get_value(*v, e, out);
        return utf8(out.get().chars());
    }
    // Enter, a move over and the drop at the point, as the platform reports
    // them, the drop with the one action it is to carry out.
    bool drop(const desktop::transfer_list& offer, html::pointi p, unsigned action) {
        // The window writes its answer into the variable, so it is filled again before the move.
        // The replies to enter and move are ignored; the drop decides.
        unsigned all = desktop::drag_copy | desktop::drag_move;
        win->drag_over(desktop::drag_phase::enter, &offer, p, all);
        all = desktop::drag_copy | desktop::drag_move;
        win->drag_over(desktop::drag_phase::over, &offer, p, all);
        return win->drag_over(desktop::drag_phase::drop, &offer, p, action);
    }

    html::element* e = nullptr;
    html::behavior::richtext_ctl* ed = nullptr;
};

void add(desktop::transfer_list& l, const char* target, const std::string& bytes) {
    desktop::transfer t;
    t.target = target;
    t.bytes.push(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    l.push(std::move(t));
}

} // namespace

TEST_F(editor_drops, html_from_another_application_goes_in_as_html_and_cleaned) {
    desktop::transfer_list offer;
    add(offer, "UTF8_STRING", "H");
    add(offer, "text/html", "<b onclick='x()'>H</b><script>x()</script>");
    // Both forms are on offer and the HTML wins, or the H would arrive without its b element.
    // Dropped at offset 1 it lands between a and b, with the onclick attribute and the script
    // element gone.
    EXPECT_TRUE(drop(offer, point_at(1), desktop::drag_copy));
    EXPECT_EQ(value(), "<p id=\"t\">a<b>H</b>bcdefgh</p>");
}

TEST_F(editor_drops, the_editors_own_selection_moves_where_it_is_dropped) {
    tool::handle<data> d = new data();
    d->add(new text_item(u"cd"));
    tool::handle<html_item> h = new html_item();
    // Only what stands between the fragment markers goes in; the html and body around it are left
    // out.
    const std::string cd = "<html><body><!--StartFragment-->cd<!--EndFragment--></body></html>";
    h->html.push(reinterpret_cast<const unsigned char*>(cd.data()), cd.size());
    d->add(h);
    // A copy (Ctrl held) leaves the selection where it was.
    ed->select(*v, at(4), at(2));
    const html::pointi before = point_at(1);
    // Runs inside do_drag() and feeds the offer back to the same window, so the editor is source
    // and target of one drag.
    desk->drop_site = [&](const desktop::transfer_list& offer, unsigned, const desktop::pixel_buffer*, html::pointi) {
        return drop(offer, before, desktop::drag_copy) ? int(desktop::drag_copy) : 0;
    };
    unsigned mode = desktop::drag_copy | desktop::drag_move;
    EXPECT_TRUE(v->do_drag(d, mode, e, nullptr, html::pointi()));
    EXPECT_EQ(value(), "<p id=\"t\">acdbcdefgh</p>");
    ASSERT_TRUE(ed->undo(*v));
    // The platform's drag loop: the drag comes back over the same window.
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "after" : "before");
        // (An undo may leave the paragraph's text in pieces: set afresh.)
        ed->set_value(*v, e, tool::value(tool::ustring(u"<p id=t>abcdefgh</p>")));
        v->commit_update(false);
        ed->select(*v, at(4), at(2));
        // Offsets count the text with cd still in place. Dropped at 1, cd goes between a and b:
        // acdbefgh. Dropped at 6, it goes between f and g, which is offset 4 once cd is taken out:
        // abefcdgh. Inserting at 6 after the removal would give abefghcd.
        const html::pointi p = point_at(after ? 6 : 1);
        desk->drop_site = [&](const desktop::transfer_list& offer, unsigned actions, const desktop::pixel_buffer*, html::pointi) {
            EXPECT_TRUE(actions & desktop::drag_move);
            return drop(offer, p, desktop::drag_move) ? int(desktop::drag_move) : 0;
        };
        unsigned mode = desktop::drag_copy | desktop::drag_move;
        EXPECT_TRUE(v->do_drag(d, mode, e, nullptr, html::pointi()));
        EXPECT_EQ(value(), after ? "<p id=\"t\">abefcdgh</p>" : "<p id=\"t\">acdbefgh</p>");
        // One undo takes back both halves of the move, the removal and the insertion.
        ASSERT_TRUE(ed->undo(*v));
        EXPECT_EQ(value(), "<p id=\"t\">abcdefgh</p>");
    }
    // The callback refers to p, which ended with the loop, so it is taken off before anything can
    // call it.
    desk->drop_site = nullptr;
}

} // namespace clipboard_test
