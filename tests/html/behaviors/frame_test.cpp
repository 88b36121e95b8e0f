// The "frame" behavior on a headless view: documents come from "src" (data
// URLs answer at once), replace each other, unload, and links navigate.
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include "controls_fixture.h"
#include "html/behaviors/frame.h"
#include "html/behaviors/history.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/view/request.h"
#include "sdk/eom_passport.h"
#include "tool/environment.h"
#include "tool/allocated_bytes.h"

namespace frame_test {

namespace {

using html::behavior::frame_ctl;

// Documents reach a frame by two routes in these tests: through "src" or a navigation, where a
// request is answered while events() runs, and through load_bytes(), which hands the data to the
// behavior at once. A test using the first route has to run events() before it looks inside the
// frame.
struct frame_ctls : html_test::controls {
    static void SetUpTestSuite() {
        controls::SetUpTestSuite();
        html::behavior::init_frame();
    }
    // The fixed frame size gives nested documents a known area to lay out in. An element with the
    // id "h" becomes a history, so a page that leaves it out runs its frames without one.
    void page(const std::string& body) { load(body, "frame { behavior: frame; width: 200px; height: 100px } #h { behavior: history }"); }
    html::element* frame_el(const char16_t* id = u"f") { return at(id); }
    frame_ctl* ctl(const char16_t* id = u"f") { return static_cast<frame_ctl*>(frame_el(id)->get_named_behavior("frame")); }
    // Null as long as the frame holds no document, which several tests use as their check. The
    // pointer goes stale when the frame loads something else, so tests that need the old document
    // keep a handle to it.
    html::document* inner(const char16_t* id = u"f") { return frame_ctl::root(frame_el(id)); }
    std::string inner_text(const char16_t* id = u"f") {
        html::document* d = inner(id);
        return d ? tool::string(d->get_text(*w)).c_str() : "<none>";
    }
    // The length comes from the string's size, so data with zero bytes inside, such as UTF-16,
    // arrives whole. The URL is fixed whatever the content, and the result is that of the
    // behavior's load(), false for empty data.
    bool load_bytes(const std::string& s, const char* enc = "", const char16_t* id = u"f") {
        return ctl(id)->load(*w, frame_el(id), tool::string("file:///d/in.htm"),
                             tool::bytes((const unsigned char*)s.data(), s.size()), tool::string(enc));
    }
};

TEST_F(frame_ctls, src_loads_replaces_and_keeps_on_empty) {
    page("<frame id=f></frame>");
    events();
    EXPECT_EQ(inner(), nullptr); // no "src": nothing requested
    frame_el()->set_attr(html::ATTR_SRC, u"data:text/html,<p>one</p>", w.get());
    events();
    ASSERT_NE(inner(), nullptr);
    EXPECT_EQ(inner_text(), "one");
    EXPECT_EQ(inner()->tag, unsigned(html::tag::HTML));
    // The handle keeps the first document alive after the frame has let go of it. Without it the
    // pview() check below would read a destroyed object.
    tool::handle<html::document> first(inner());
    frame_el()->set_attr(html::ATTR_SRC, u"data:text/html,<p>two</p>", w.get());
    events();
    EXPECT_EQ(inner_text(), "two");
    EXPECT_EQ(frame_el()->n_children(), 1); // the old one left the frame
    EXPECT_EQ(first->pview(), nullptr);     // and was unloaded
    // An empty "src" is not a request for an empty page: the frame keeps what it shows.
    frame_el()->set_attr(html::ATTR_SRC, u"", w.get());
    events();
    EXPECT_EQ(inner_text(), "two");
}

TEST_F(frame_ctls, src_at_attach_loads_after_the_attachment) {
    page("<frame id=f src='data:text/html,<p>first</p>'></frame>");
    events();
    // Here the attribute is present before the behavior exists, so no attribute change announces
    // it and the load has to start from the attachment.
    EXPECT_EQ(inner_text(), "first");
}

// A file's URL with a query or a fragment loads the file: neither is part
// of its name, and a "?" in the name is written "%3F".
TEST_F(frame_ctls, a_file_url_with_a_query_loads_the_file) {
    // The process id keeps test runs side by side out of each other's directory. mkdir() fails if
    // the directory already exists, so the test starts with an empty one.
    const std::string dir = "/tmp/ostrel_frame_query_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // The second file really has a question mark in its name, which is legal on a POSIX file
    // system and can be reached through "%3F" in a URL.
    for (const char* name : {"/page.htm", "/a?b.htm"}) {
        FILE* f = std::fopen((dir + name).c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("<p>from the file</p>", f);
        std::fclose(f);
    }
    page("<frame id=f></frame>");
    // The last entry fixes the order of the two steps: the query is cut off first and the escapes
    // are decoded after that. Decoding "/a%3Fb.htm?0" first would give "/a?b.htm?0", and the cut
    // would then leave just "/a".
    for (const char* tail : {"/page.htm?0", "/page.htm?a=1&b=2#top", "/page.htm#top", "/a%3Fb.htm", "/a%3Fb.htm?0"}) {
        SCOPED_TRACE(tail);
        // Each round starts from a known text. Otherwise a failed load would leave the previous
        // round's page, which reads the same, and the check would pass.
        frame_el()->set_attr(html::ATTR_SRC, u"data:text/html,<p>before</p>", w.get());
        events();
        // The directory starts with a slash, so the joined URL has the three slashes of an
        // absolute file URL.
        const tool::ustring src(tool::string(("file://" + dir + tail).c_str()));
        frame_el()->set_attr(html::ATTR_SRC, src.chars(), w.get());
        events();
        EXPECT_EQ(inner_text(), "from the file");
    }
    // rmdir() removes empty directories and no others, so both files go first.
    std::remove((dir + "/page.htm").c_str());
    std::remove((dir + "/a?b.htm").c_str());
    rmdir(dir.c_str());
}

// A document of bare text lays it out in an anonymous paragraph that
// outlives the set-up (a data URL and a text file alike).
TEST_F(frame_ctls, a_document_of_bare_text_lays_out) {
    page("<frame id=f src='data:text/html,hello'></frame>");
    events();
    // Layout is not part of loading, so the height checked below exists once the outer document
    // has been measured.
    w->doc()->measure(*w, w->client_size);
    ASSERT_NE(inner(), nullptr);
    EXPECT_EQ(inner_text(), "hello");
    EXPECT_GT(inner()->layout->height, 0);
    // No type or encoding is passed along with this data. The length of 10 leaves out the
    // literal's terminating zero, which would otherwise count as a character of the document.
    EXPECT_TRUE(ctl()->load(*w, frame_el(), tool::string("file:///d/plain.txt"),
                            tool::bytes((const unsigned char*)"plain text", 10), tool::string()));
    w->doc()->measure(*w, w->client_size);
    EXPECT_EQ(inner_text(), "plain text");
    EXPECT_GT(inner()->layout->height, 0);
}

TEST_F(frame_ctls, only_the_latest_request_is_loaded) {
    page("<frame id=f></frame>");
    frame_ctl* c = ctl();
    tool::handle<html::request> a = new html::request(tool::chars("file:///d/a.htm"), html::RT_DATA_HTML);
    tool::handle<html::request> b = new html::request(tool::chars("file:///d/b.htm"), html::RT_DATA_HTML);
    // The requests are made by hand, so the test also fills in what a loader would: the element
    // they belong to, the data and the success flag.
    a->element = frame_el();
    b->element = frame_el();
    c->on_data_request(*w, frame_el(), a);
    // Announcing b makes it the frame's current request and a an outdated one, although a has not
    // been answered yet.
    c->on_data_request(*w, frame_el(), b);
    const std::string pa = "<p>a</p>", pb = "<p>b</p>";
    a->data.push((const unsigned char*)pa.data(), pa.size());
    b->data.push((const unsigned char*)pb.data(), pb.size());
    a->succeeded = b->succeeded = true;
    // The outdated answer comes first and carries good data, yet the frame must stay empty.
    // Loading it would flash the wrong page, or leave it there if the answers came in the other
    // order.
    c->on_data_arrived(*w, frame_el(), a);
    EXPECT_EQ(inner(), nullptr);
    c->on_data_arrived(*w, frame_el(), b);
    EXPECT_EQ(inner_text(), "b");
    EXPECT_EQ(b->consumed, 1);
}

TEST_F(frame_ctls, encodings_and_svg) {
    page("<frame id=f></frame>");
    // A UTF-16 byte-order mark wins over a named encoding.
    const std::string utf16("\xFF\xFE<\0p\0>\0x\0y\0", 12);
    EXPECT_TRUE(load_bytes(utf16, "utf-8"));
    EXPECT_EQ(inner_text(), "xy");
    // With neither a mark nor a named encoding, the two bytes are read as UTF-8 and come back as
    // the single character they encode, not as two.
    EXPECT_TRUE(load_bytes("<p>\xC3\xA9</p>"));
    EXPECT_EQ(inner_text(), "\xC3\xA9");
    // The root is chosen from the content: the URL passed by load_bytes() ends in ".htm" here as
    // well.
    EXPECT_TRUE(load_bytes("<svg xmlns='http://www.w3.org/2000/svg'><rect/></svg>"));
    EXPECT_EQ(inner()->tag, unsigned(html::tag::SVG));
    EXPECT_FALSE(load_bytes(""));
    EXPECT_EQ(inner()->tag, unsigned(html::tag::SVG)); // empty data changes nothing
}

TEST_F(frame_ctls, owner_unload_unloads_the_nested_document) {
    page("<frame id=f></frame>");
    ASSERT_TRUE(load_bytes("<p>x</p>"));
    // Held so that the document outlives its removal and can be asked for its view afterwards.
    tool::handle<html::document> d(inner());
    html::event_behavior e(frame_el(), frame_el(), html::behavior::OWNER_DOCUMENT_UNLOAD, 0);
    EXPECT_TRUE(ctl()->on(*w, frame_el(), e));
    EXPECT_EQ(inner(), nullptr);
    EXPECT_EQ(d->pview(), nullptr);
}

TEST_F(frame_ctls, navigation_targets) {
    // Target names are looked up under the nearest history element.
    page("<div id=h><frame id=f></frame><frame id=g></frame></div>");
    ASSERT_TRUE(load_bytes("<p>x</p>", "", u"f"));
    // Imitates what a followed link sends: an event that starts at the document inside f and
    // carries the URL and the target name. The result tells whether the frame took the navigation;
    // false leaves it to whoever is further out. The inner document is looked up on each call,
    // because a navigation replaces it.
    auto nav = [&](const char16_t* url, const char16_t* target) {
        tool::value data = tool::value::make_map();
        data.set_item("url", tool::value(tool::ustring(url)));
        data.set_item("target", tool::value(tool::ustring(target)));
        html::event_behavior e(inner(u"f"), inner(u"f"), 127, 0);
        e.set_data(data);
        return ctl(u"f")->on(*w, frame_el(u"f"), e);
    };
    // A bare "#" loads nothing, and "_top" is meant for the window, so the frame turns both down.
    EXPECT_FALSE(nav(u"#", u""));
    EXPECT_FALSE(nav(u"data:text/html,<p>top</p>", u"_top"));
    // Names are compared as text: selector syntax matches nothing.
    EXPECT_TRUE(nav(u"data:text/html,<p>g</p>", u"x'],body,[id='g"));
    events();
    EXPECT_EQ(inner_text(u"f"), "g"); // no such frame: this one
    EXPECT_TRUE(nav(u"data:text/html,<p>into g</p>", u"g"));
    events();
    EXPECT_EQ(inner_text(u"g"), "into g");
    // The frame that sent the navigation keeps its own page when another frame is the target.
    EXPECT_EQ(inner_text(u"f"), "g");
}

// A window that counts document requests and keeps what it is asked to load
// as its own document instead of loading it.
struct counting_window : html_test::headless_window {
    // Counts the request and passes it on, so pages still load while images and style sheets stay
    // out of the count.
    bool request_data(html::request* rq) override {
        if (rq->data_type == html::RT_DATA_HTML) ++document_requests;
        return html_test::headless_window::request_data(rq);
    }
    // Recording the URL and returning false leaves the outer page in place. A navigation that
    // slips past the frames thus shows up in the list instead of replacing the page under test.
    bool load_url(const tool::string& url, bool unused) override {
        window_loads.push_back(url.c_str());
        return false;
    }
    int document_requests = 0;
    std::vector<std::string> window_loads;
};

// A click on a link inside a frame, through the view: the frame carries the
// navigation out once, and the window around it stays.
TEST_F(frame_ctls, a_link_clicked_in_a_frame_loads_once_there) {
    tool::handle<counting_window> cw(new counting_window());
    // The window has to be swapped before page(), so that the document is loaded into the counting
    // one. The typed handle stays for access to the counters.
    w = cw.get();
    page("<div id=h><frame id=f></frame><frame id=g></frame></div>");
    // The outer document follows links as a window does.
    for (tool::handle<html::ctl> c(w->doc()->behavior); c; c = c->next)
        if (dynamic_cast<html_test::event_log*>(c.get())) {
            w->doc()->detach_behavior(*w, c.get());
            break;
        }
    auto* h = static_cast<html::behavior::history_ctl*>(at(u"h")->get_named_behavior("history"));
    // No margin and a fixed height of 20px give each link a block of its own, so a click 4px in
    // from its corner hits that link.
    const std::string links = "<style>body { margin: 0 } a { behavior: hyperlink; display: block; height: 20px }</style>"
                              "<a id=to href='data:text/html,<p>into g</p>' target=g>to g</a>"
                              "<a id=in href='data:text/html,<p>here</p>'>here</a>";
    ASSERT_TRUE(load_bytes(links, "", u"f"));
    ASSERT_TRUE(load_bytes("<p>G</p>", "", u"g"));
    // Taken after both frames have their pages, so that the difference below comes from the click
    // alone.
    const int history_before = h->length();
    // The link's box is valid once styles and layout are current, so both are refreshed before it
    // is read. The link is searched for in the inner document, as at() looks in the outer one. The
    // request counter is reset for each click, while the list of window loads runs on through the
    // whole test.
    auto click_link = [&](const char16_t* id) {
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        html::element* a = inner(u"f")->find_by_id(tool::wchars(id), true, false);
        ASSERT_NE(a, nullptr);
        const html::recti r = a->border_box(*w, html::element::TO_VIEW);
        cw->document_requests = 0;
        click({r.s.x + 4, r.s.y + 4});
        events();
    };
    click_link(u"to");
    EXPECT_EQ(inner_text(u"g"), "into g");
    EXPECT_EQ(cw->document_requests, 1) << "one click, one load";
    EXPECT_EQ(h->length(), history_before + 1) << "one click, one history entry";
    EXPECT_TRUE(cw->window_loads.empty());
    // This link has no target, so it replaces the page that contains it. It has to be the second
    // click, since f no longer holds the links afterwards.
    click_link(u"in");
    EXPECT_EQ(inner_text(u"f"), "here");
    EXPECT_EQ(cw->document_requests, 1);
    EXPECT_TRUE(cw->window_loads.empty()) << "the window keeps its document";
    EXPECT_NE(at(u"g"), nullptr);
}

TEST_F(frame_ctls, history_back_forward_and_a_new_branch) {
    page("<div id=h><frame id=f></frame></div>");
    auto* h = static_cast<html::behavior::history_ctl*>(at(u"h")->get_named_behavior("history"));
    ASSERT_NE(h, nullptr);
    for (const char* p : {"<p>A</p>", "<p>B</p>", "<p>C</p>"}) ASSERT_TRUE(load_bytes(p));
    // Three loads make two records: the first page replaces nothing, and each later load stores
    // the page it pushes out. C is being shown, so it is not counted.
    EXPECT_EQ(h->length(), 2);
    EXPECT_EQ(h->forward_length(), 0);
    tool::handle<html::document> c(inner());
    EXPECT_TRUE(h->back(*w));
    EXPECT_EQ(inner_text(), "B");
    // A step back moves one entry across: with B shown, A is behind and C is ahead.
    EXPECT_EQ(h->length(), 1);
    EXPECT_EQ(h->forward_length(), 1);
    EXPECT_TRUE(h->back(*w));
    EXPECT_EQ(inner_text(), "A");
    // Nothing lies before A, so the step is refused and the page stays.
    EXPECT_FALSE(h->back(*w));
    EXPECT_TRUE(h->forward(*w));
    EXPECT_EQ(inner_text(), "B");
    EXPECT_TRUE(h->forward(*w));
    EXPECT_EQ(inner(), c.get()); // the same document, not reloaded
    // Two steps in one call, from C past B to A.
    EXPECT_TRUE(h->go(*w, -2));
    EXPECT_EQ(inner_text(), "A");
    ASSERT_TRUE(load_bytes("<p>D</p>"));
    // Loading D while A is shown stores A and drops B and C, which were ahead. That leaves one
    // entry behind and none in front.
    EXPECT_EQ(h->length(), 1);
    EXPECT_EQ(h->forward_length(), 0);
    // Alt+Left goes back; Left alone does nothing.
    EXPECT_FALSE(key(263, 0));
    events();
    EXPECT_EQ(inner_text(), "D");
    html::event_key alt_left(at(u"h"), 0, 263);
    alt_left.alts = 4;
    EXPECT_TRUE(h->on(*w, at(u"h"), alt_left));
    events();
    EXPECT_EQ(inner_text(), "A");
}

} // namespace

namespace {

using html::behavior::frame_ctl;
using html::behavior::history_ctl;

// Setting the lowest bit keeps an atom from being zero. The values hold within one run, which is
// enough because both sides of each comparison come from this function.
UINT64 atom_of(const char* name) { return std::hash<std::string>()(name) | 1; }

// The class a behavior shows to scripts, read with a stand-in atom table.
struct script_class {
    eom_passport_t* p = nullptr;
    eom_asset_t* self = nullptr;
    // Building the class description turns names into atoms through the global function table, so
    // a table with just that entry is put in place for the one call. It lives on this stack frame,
    // so the old pointer has to be put back before returning; otherwise the global would point at
    // dead memory.
    explicit script_class(html::ctl* c) : self(c->as_asset()) {
        const OSTREL_API* saved = html::view::plugin_api;
        OSTREL_API table{};
        table.OstrelAtomValue_api = &atom_of;
        html::view::plugin_api = &table;
        p = c->asset_get_passport();
        html::view::plugin_api = saved;
    }
    // The arguments are reinterpreted as an array of VALUE, which relies on tool::value having the
    // same layout. An unknown name calls nothing and gives an undefined value, so a test that
    // expects false passes true as the default to get_bool() to notice a missing method.
    tool::value call(const char* name, std::vector<tool::value> args = {}) {
        tool::value out;
        for (UINT64 i = 0; i < p->method_count; ++i)
            if (p->methods[i].name == atom_of(name))
                p->methods[i].func(self, UINT(args.size()), reinterpret_cast<VALUE*>(args.data()),
                                   reinterpret_cast<VALUE*>(&out));
        return out;
    }
    // Null for an unknown name. get() and set() use the result without a check, so they may be
    // called just with names the class has.
    const eom_property_def_t* prop(const char* name) {
        for (UINT64 i = 0; i < p->property_count; ++i)
            if (p->properties[i].name == atom_of(name)) return &p->properties[i];
        return nullptr;
    }
    tool::value get(const char* name) {
        tool::value out;
        prop(name)->getter(self, reinterpret_cast<VALUE*>(&out));
        return out;
    }
    // The value is taken as a copy because the setter needs the address of an object it can read.
    // The result is the setter's own verdict, false for a refused value.
    bool set(const char* name, tool::value v) { return prop(name)->setter(self, reinterpret_cast<VALUE*>(&v)); }
};

std::string text(const tool::value& v) { return tool::string(v.get(u"<none>")).c_str(); }

using test_memory::allocated_bytes;


TEST_F(frame_ctls, the_frame_class_loads_saves_and_names) {
    page("<frame id=f></frame>");
    script_class fc(ctl());
    ASSERT_TRUE(fc.p);
    EXPECT_EQ(fc.p->name, atom_of("frame"));
    EXPECT_EQ(text(fc.get("url")), "");
    EXPECT_FALSE(fc.set("url", tool::value(u"file:///x.htm"))) << "no document to rename";
    tool::value v;
    ctl()->get_value(*w, frame_el(), v);
    EXPECT_TRUE(v.is_undefined());

    EXPECT_TRUE(fc.call("loadHtml", {tool::value(u"<p>x</p>"), tool::value(u"a.htm")}).get_bool());
    EXPECT_EQ(inner_text(), "x");
    EXPECT_EQ(text(fc.get("url")), "file:///d/a.htm");
    ctl()->get_value(*w, frame_el(), v);
    EXPECT_EQ(tool::string(v.get_chars()), tool::string("file:///d/a.htm"));
    EXPECT_EQ(v.units(), 3u);
    // A number is not markup, so the load is refused. The page and URL from the call before stay
    // for the checks that follow.
    EXPECT_FALSE(fc.call("loadHtml", {tool::value(5), tool::value(u"a.htm")}).get_bool(true));
    EXPECT_TRUE(fc.get("document").type() == tool::value::T_RESOURCE);

    tool::value saved = fc.call("saveBytes");
    tool::bytes b = saved.get_bytes();
    // This has to stop the test when it fails, since the next check reads three bytes from the
    // start.
    ASSERT_GE(b.length, 3u);
    EXPECT_EQ(std::string((const char*)b.start, 3), "\xEF\xBB\xBF");
    EXPECT_NE(std::string((const char*)b.start, b.length).find("<p>x</p>"), std::string::npos);
    tool::value same;
    // The older method name must give the same bytes, mark included, as the class method.
    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("saveDocument"), nullptr, 0, same));
    EXPECT_EQ(std::string((const char*)same.get_bytes().start, same.get_bytes().length),
              std::string((const char*)b.start, b.length));

    // Saving is file I/O: refused unless the host allows it.
    const int features = runtime_features;
    runtime_features = 0;
    tool::value refused = fc.call("saveFile", {tool::value(u"/tmp/x.htm")});
    EXPECT_EQ(text(refused), "file I/O is disabled");
    runtime_features = 1;
    // Saving is allowed now, but the directory is missing, so the file can't be opened. The
    // failure comes back as an error value and not as a false return.
    tool::value err = fc.call("saveFile", {tool::value(u"/nonexistent-dir/x.htm")});
    EXPECT_TRUE(err.is_error());
    EXPECT_EQ(text(err), "file I/O error");
    const std::string path = "/tmp/ostrel_frame_save_" + std::to_string(getpid()) + ".htm";
    tool::value file_url(tool::ustring(tool::string(("file://" + path).c_str())));
    tool::value ok;
    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("saveDocument"), &file_url, 1, ok));
    EXPECT_TRUE(ok.get_bool());
    // Removing the file under the plain path does two jobs: it succeeds if the save wrote there,
    // and it cleans up.
    EXPECT_EQ(std::remove(path.c_str()), 0) << "file:// is cut off to the absolute path";
    runtime_features = features;

    tool::value five(5), out;
    // Wrong arguments still count as a handled call, so the return is true and the complaint is in
    // "out". Only a name the behavior doesn't know, as in the last call of this group, returns
    // false.
    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("loadDocument"), &five, 1, out));
    EXPECT_EQ(text(out), "string or bytes expected");
    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("saveDocument"), &five, 1, out));
    EXPECT_EQ(text(out), "path is not a string");
    EXPECT_FALSE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("nothing"), nullptr, 0, out));

    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("clearDocument"), nullptr, 0, out));
    EXPECT_EQ(text(fc.get("url")), "about:blank");
    EXPECT_EQ(inner_text(), "");
    // A page with text goes in first, so that loadEmpty has something to replace.
    ASSERT_TRUE(load_bytes("<p>y</p>"));
    EXPECT_TRUE(fc.call("loadEmpty").get_bool());
    EXPECT_EQ(text(fc.get("url")), "about:blank");
    ASSERT_NE(inner(), nullptr);
    EXPECT_NE(html::find_first(w.get(), inner(), u"body", false, false), nullptr);

    // Bytes as the element value load; text requests that URL.
    const char page_bytes[] = "<p>by value</p>";
    // The length of 15 leaves out the terminating zero. Bytes are loaded within the call, so the
    // text can be checked right away, while a URL given as text needs events() before its page is
    // there.
    ctl()->set_value(*w, frame_el(), tool::value::make_bytes(tool::bytes((const unsigned char*)page_bytes, 15)));
    EXPECT_EQ(inner_text(), "by value");
    ctl()->set_value(*w, frame_el(), tool::value(u"data:text/html,<p>by url</p>"));
    events();
    EXPECT_EQ(inner_text(), "by url");
}

TEST_F(frame_ctls, media_variables_add_replace_and_reach_only_the_frame) {
    page("<frame id=f></frame>");
    ASSERT_TRUE(load_bytes("<style>@media wide { p { width: 77px } }</style><p id=p>x</p>"));
    script_class fc(ctl());
    EXPECT_TRUE(fc.set("mediaVars", tool::value::from_pairs({{"wide", tool::value(true)}, {"a", tool::value(1)}})));
    // Anything but a map is refused, and the variables set before stay.
    EXPECT_FALSE(fc.set("mediaVars", tool::value(3)));
    tool::value seen;
    EXPECT_TRUE(inner()->find_media_var(u"wide", seen));
    EXPECT_TRUE(seen.get_bool());
    // The second argument asks for the old entries to be cleared before the new ones go in. So "a"
    // and "wide" are gone afterwards and "b" is left; without it the maps would be merged.
    tool::value args[2] = {tool::value::from_pairs({{"b", tool::value(2)}}), tool::value(true)}, out;
    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("mediaVars"), args, 2, out));
    EXPECT_TRUE(ctl()->on_x_method_call(*w, frame_el(), tool::chars("mediaVars"), nullptr, 0, out));
    EXPECT_TRUE(out.get_item("a").is_undefined()) << "clearing first replaces every entry";
    EXPECT_EQ(out.get_item("b").get_int(), 2);
    // The name may still be found if another source defines it; what must not come back is the
    // frame's old value of 1.
    EXPECT_FALSE(inner()->find_media_var(u"a", seen) && seen.get_int() == 1);
    EXPECT_FALSE(w->doc()->find_media_var(u"b", seen)) << "the outer document does not see the frame's";
}

TEST_F(frame_ctls, parent_urls_of_the_nested_document_resolve_against_the_outer_one) {
    page("<frame id=f></frame>");
    ASSERT_TRUE(load_bytes("<p>x</p>"));
    tool::handle<html::request> rq = new html::request(tool::chars("parent:img/a.png"), html::RT_DATA_IMAGE);
    rq->element = inner();
    // Through the view, as the nested document's image asks: the frame
    // around the document is offered the request before it loads.
    w->fetch_request_data(rq, false);
    EXPECT_EQ(std::string(rq->url.c_str()), "file:///d/img/a.png");
    tool::handle<html::request> own = new html::request(tool::chars("file:///d/img/b.png"), html::RT_DATA_IMAGE);
    own->element = inner();
    // Handed to the behavior directly, as the point is that the URL stays as it is, not how the
    // request travels.
    ctl()->on_data_request(*w, frame_el(), own);
    EXPECT_EQ(std::string(own->url.c_str()), "file:///d/img/b.png") << "other URLs are left alone";
}

TEST_F(frame_ctls, the_history_class) {
    page("<div id=h><frame id=f></frame></div>");
    auto* h = static_cast<history_ctl*>(at(u"h")->get_named_behavior("history"));
    script_class hc(h);
    ASSERT_TRUE(hc.p);
    for (const char* p : {"<p>A</p>", "<p>B</p>", "<p>C</p>"}) ASSERT_TRUE(load_bytes(p));
    EXPECT_EQ(hc.get("length").get_int(), 2);
    EXPECT_EQ(hc.get("forwardLength").get_int(), 0);
    EXPECT_TRUE(hc.call("back").get_bool());
    EXPECT_EQ(inner_text(), "B");
    // A positive count steps forward, so from B this shows C.
    EXPECT_TRUE(hc.call("go", {tool::value(1)}).get_bool());
    EXPECT_EQ(inner_text(), "C");
    EXPECT_FALSE(hc.call("forward").get_bool(true));
    // Zero steps is not a move and reports false, like a step past the end.
    EXPECT_FALSE(hc.call("go", {tool::value(0)}).get_bool(true));
    // With two pages behind, five steps back are cut down to two: the call succeeds and stops at
    // A, leaving B and C ahead.
    EXPECT_TRUE(hc.call("go", {tool::value(-5)}).get_bool());
    EXPECT_EQ(inner_text(), "A");
    EXPECT_EQ(hc.get("forwardLength").get_int(), 2);
}

// Figures: loading 100 KB into a frame, stepping back and forward through
// three such pages (each step lays the shown document out), and what a record
// keeps: the record itself and the document it holds alive.
TEST_F(frame_ctls, timing_of_loads_and_history_steps) {
    page("<div id=h><frame id=f></frame></div>");
    auto* h = static_cast<history_ctl*>(at(u"h")->get_named_behavior("history"));
    ASSERT_NE(h, nullptr);
    // Repeats one paragraph until the text reaches 100 KB. The letter passed in is the sole
    // difference, so the pages have equal length and their figures can be compared.
    auto big = [](char tag) {
        std::string s = "<html><body>";
        while (s.size() < 100 * 1024) s += std::string("<p class=item>") + tag + " some <b>bold</b> and plain text here</p>\n";
        return s + "</body></html>";
    };
    // Neither a load nor a history step lays the page out, so the timings include this call to
    // cover the work up to a page ready to draw.
    auto lay_out = [&] {
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
    };
    const std::string a = big('a'), b = big('b'), c = big('c');
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    ASSERT_TRUE(load_bytes(a));
    lay_out();
    const double load_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    ASSERT_TRUE(load_bytes(b));
    // The growth from here on is that of one more page held in memory. As the pages are equally
    // long, it stands in for what a record keeps alive, which is why the printed figure says
    // "about".
    const size_t before = allocated_bytes();
    ASSERT_TRUE(load_bytes(c));
    lay_out();
    // Page b now lives only in its record.
    const size_t kept = allocated_bytes() - before;
    // The handle keeps page c's address from being reused, so an equal pointer at the end does
    // mean the same document.
    tool::handle<html::document> third(inner());
    ASSERT_EQ(h->length(), 2);
    constexpr int rounds = 3;
    t0 = clock::now();
    for (int i = 0; i < rounds; ++i) {
        ASSERT_TRUE(h->back(*w));
        lay_out();
        ASSERT_TRUE(h->forward(*w));
        lay_out();
    }
    // Each round is one step back and one forward, so three rounds make six steps.
    const double step_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count() / (2 * rounds);
    EXPECT_EQ(inner(), third.get()) << "forward shows the same document, not a reload";
    std::printf("[ figures  ] %.2f ms to load %zu bytes into a frame, %.2f ms per back or forward step, "
                "%zu bytes per record and about %zu bytes of the document it keeps\n",
                load_ms, a.size(), step_ms, sizeof(html::behavior::history_record), kept);
}

} // namespace

} // namespace frame_test
