// Requests and their consumers, the pump's services and the view's data road.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "headless_window.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/event.h"
#include "sdk/ostrel_notify.h"
#include "html/view/request.h"
#include "html/view/view_callback.h"
#include "sh/handle_table.h"
#include "tool/environment.h"
#include "tool/url.h"
#include "tool/zip.h"

namespace load_test {

using namespace html_test;
using html::request;
using tool::handle;

namespace {

// Test view that can stop a finished request just before it is handled. While record_dispatch is
// true, requests pile up in dispatched and the view's own handling does not run, so a test can
// inspect them untouched. Debug output goes to printed, where tests look for load errors.
struct recording_window : headless_window {
    std::vector<handle<request>> dispatched;
    std::vector<std::string> printed;
    bool record_dispatch = true;
    // Tests that need callbacks, host notifications or a new document to happen must clear
    // record_dispatch first, because those come from the base call.
    void dispatch_request(handle<request> rq) override {
        if (record_dispatch) dispatched.push_back(rq);
        else html::view::dispatch_request(rq);
    }
    void do_debug_print(unsigned, unsigned, tool::wchars text) override {
        printed.push_back(tool::string(text).c_str());
    }
};

using rw = handle<recording_window>;

// Runs idle passes until one reports nothing left to do. The limit of 100 keeps a view that always
// reports more work from hanging the test run.
void drain(headless_window* w) {
    for (int i = 0; i < 100 && w->run_idle(); ++i) {}
}

// Uses the stored size rather than a terminator, so zip bytes containing zeros come through whole.
std::string text_of(const tool::array<unsigned char>& d) {
    return std::string(reinterpret_cast<const char*>(d.head()), size_t(d.size()));
}

// Built from the string's own pointer and length. Given a literal, the temporary string dies at
// the end of the full expression, so callers use the result inside that same expression.
tool::bytes bytes_of(const std::string& s) { return tool::bytes((const unsigned char*)s.data(), s.size()); }

// mkdtemp overwrites the X characters in place, hence a writable array and not a literal. The
// directory is left on disk until the calling test removes it.
std::string temp_dir() {
    char t[] = "/tmp/ostrel_load_XXXXXX";
    return mkdtemp(t);
}

// Parent folders are made first because ofstream creates a file but not the folders leading to it.
// An existing file is overwritten.
void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Builds a zip in memory. The lambda is asked for one item at a time, fills in name, data and
// attributes, and returns false once i has passed the last item, which ends the archive.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& items) {
    size_t i = 0;
    auto z = tool::cabinet::zip([&](tool::string& name, tool::array<unsigned char>& data, unsigned& attrs) {
        if (i == items.size()) return false;
        name = tool::string(items[i].first.c_str());
        data = tool::array<unsigned char>(bytes_of(items[i].second));
        attrs = 0;
        ++i;
        return true;
    });
    return text_of(z);
}

} // namespace

// start() puts the request in the view's list, done_with_success() queues its completion, and the
// idle pass hands it to dispatch_request. The check before drain proves that completion does not
// dispatch from inside the call, even on the view's own thread.
TEST(request, completion_reaches_the_owner_in_its_next_idle_pass) {
    rw w(new recording_window());
    handle<request> rq = new request("http://x/", html::RT_DATA_RAW);
    rq->start(w);
    EXPECT_EQ(w->requests.size(), 1);
    rq->done_with_success(200); // on the view's own thread: still queued
    EXPECT_TRUE(w->dispatched.empty());
    drain(w);
    ASSERT_EQ(w->dispatched.size(), 1u);
    EXPECT_EQ(w->dispatched[0].get(), rq.get());
}

// No drain is needed here: cancel() dispatches before it returns. It resets status from 200 to 0
// and lets go of the owner, but keeps bytes that had already arrived.
TEST(request, cancel_dispatches_at_once_unless_consumed) {
    rw w(new recording_window());
    handle<request> rq = new request("http://x/", html::RT_DATA_RAW);
    rq->data.push(bytes_of("abc"));
    rq->status = 200;
    rq->start(w);
    rq->cancel();
    ASSERT_EQ(w->dispatched.size(), 1u);
    EXPECT_EQ(rq->status, 0u);
    EXPECT_EQ(text_of(rq->data), "abc");
    EXPECT_TRUE(rq->owner.is_null());

    handle<request> taken = new request("http://y/", html::RT_DATA_RAW);
    taken->start(w);
    // Marked as taken by hand, as a consumer would leave it. cancel() must then neither dispatch
    // it, so the count stays 1, nor touch its status.
    taken->consumed = 1;
    taken->status = 200;
    taken->cancel();
    EXPECT_EQ(w->dispatched.size(), 1u);
    EXPECT_EQ(taken->status, 200u);
}

// Callbacks are stacked. The second one set runs first, and its true return ends the walk and
// marks the request consumed, so 1 is never pushed and order is just {2}.
TEST(request, newest_callback_runs_first_and_can_consume) {
    handle<request> rq = new request("x", html::RT_DATA_RAW);
    std::vector<int> order;
    rq->set_callback([&](request*) { order.push_back(1); return false; });
    rq->set_callback([&](request*) { order.push_back(2); return true; });
    EXPECT_TRUE(rq->run_callbacks());
    EXPECT_EQ(order, (std::vector<int>{2}));
    EXPECT_EQ(rq->consumed, 1);
    EXPECT_FALSE(rq->run_callbacks()); // the chain went with the walk
}

// Progress calls are merged until the view is idle: five chunks of 2 bytes give a single call with
// 10. One more byte after that gives a second call with 11, so the callback stays registered
// between passes.
TEST(request, many_chunks_give_one_progress_call_with_the_latest_length) {
    rw w(new recording_window());
    handle<request> rq = new request("http://x/", html::RT_DATA_RAW);
    rq->start(w);
    std::vector<unsigned> seen;
    rq->set_progress_callback([&](request*, unsigned got, unsigned) { seen.push_back(got); return false; });
    for (int i = 0; i < 5; ++i) rq->data_chunk_arrived(bytes_of("12"));
    drain(w);
    EXPECT_EQ(seen, (std::vector<unsigned>{10}));
    rq->data_chunk_arrived(bytes_of("3"));
    drain(w);
    EXPECT_EQ(seen, (std::vector<unsigned>{10, 11}));
}

// Both requests reach dispatched without an idle pass, since stopping cancels them on the spot.
// The list must also be empty afterwards.
TEST(pump, stop_cancels_live_requests) {
    rw w(new recording_window());
    handle<request> a = new request("http://a/", html::RT_DATA_RAW);
    handle<request> b = new request("http://b/", html::RT_DATA_RAW);
    a->start(w);
    b->start(w);
    // The qualified name calls the pump's own stop() even if a derived class overrides it.
    w->html::pump::stop();
    EXPECT_EQ(w->dispatched.size(), 2u);
    EXPECT_TRUE(w->requests.is_empty());
    EXPECT_FALSE(w->active);

}

// The agent string is set without an object, so it is shared by the whole process. The test
// therefore ends by going back to the built-in text; otherwise "X" would still be in force for
// later tests.
TEST(pump, user_agent_reports_linux_until_replaced) {
    std::string ua = html::pump::get_user_agent().c_str();
    // rfind with position 0 can match at the start alone, which makes this a prefix test. The rest
    // of the string depends on the machine, apart from the closing bracket checked next.
    EXPECT_EQ(ua.rfind("Ostrel.JS/5.0.2.25 (Linux;", 0), 0u) << ua;
    EXPECT_EQ(ua.back(), ')');
    html::pump::set_user_agent("X");
    EXPECT_EQ(std::string(html::pump::get_user_agent().c_str()), "X");
    html::pump::set_user_agent("");
    EXPECT_EQ(std::string(html::pump::get_user_agent().c_str()), ua);
}

// The composer writes the closing boundary when it is destroyed, so each one lives in its own
// block and the body is read after that block ends.
TEST(pump, multipart_bodies) {
    handle<request> rq = new request("http://x/", html::RT_DATA_RAW);
    std::string b;
    {
        html::pump::multipart_composer m(rq);
        b = m.boundary.c_str();
    }
    // The prefix "----------ostrel-" is 10 dashes plus 7 characters, 17 in all; 36 generated
    // characters follow it.
    ASSERT_EQ(b.size(), 17u + 36u);
    EXPECT_EQ(b.rfind("----------ostrel-", 0), 0u);
    EXPECT_EQ(text_of(rq->data), "--" + b + "--\r\n\r\n");
    EXPECT_EQ(std::string(rq->mime_type.c_str()), "multipart/form-data; boundary=" + b);

    {
        // A second composer on the same request starts the body afresh: the expected text below
        // begins with the new boundary and holds nothing of the first body.
        html::pump::multipart_composer m(rq);
        b = m.boundary.c_str();
        // Text fields are sent as UTF-8, so U+00E9 becomes the two bytes C3 A9.
        m.add("t", tool::wchars(u"h\u00e9"));
        // A quote or line break in a name would end the quoted value or the header line early.
        // They are written as %22, %0D and %0A, while the content "BIN" is passed through as it
        // is.
        m.add("a\"b\r\nc", bytes_of("BIN"), "f\".txt", "");
    }
    EXPECT_EQ(text_of(rq->data), "--" + b + "\r\nContent-Disposition: form-data; name=\"t\"\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\n\r\nh\xc3\xa9\r\n"
                                 "--" + b + "\r\nContent-Disposition: form-data; name=\"a%22b%0D%0Ac\"; "
                                 "filename=\"f%22.txt\"\r\nContent-Type: application/octet-stream\r\n\r\nBIN\r\n"
                                 "--" + b + "--\r\n\r\n");
}

// A true result from fetch_request_data means the request has been settled, not that it worked.
// Missing files and unknown names also return true, so success has to be read from succeeded,
// status and data.
TEST(view_load, files_data_urls_and_missing_files) {
    rw w(new recording_window());
    std::string dir = temp_dir();
    write_file(dir + "/a.txt", "hello");
    handle<request> rq = new request(tool::url::path_to_file_url(tool::chars((dir + "/a.txt").c_str())).chars(),
                                     html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(rq, false));
    EXPECT_TRUE(rq->succeeded);
    EXPECT_EQ(text_of(rq->data), "hello");

    // The media type is taken from the URL itself, and the percent escape %21 is decoded to "!".
    handle<request> d = new request("data:text/plain,hi%21", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(d, false));
    EXPECT_EQ(text_of(d->data), "hi!");
    EXPECT_EQ(std::string(d->mime_type.c_str()), "text/plain");

    std::string missing = dir + "/none.txt";
    handle<request> m = new request(("file://" + missing).c_str(), html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(m, false));
    // For files the status carries the system error number, here 2 (ENOENT), and not an HTTP code.
    // The same number appears in the printed message.
    EXPECT_EQ(m->status, 2u);
    EXPECT_FALSE(m->succeeded);
    // Has to be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(w->printed.empty());
    EXPECT_EQ(w->printed.back(), "failed to load \"" + missing + "\" file, error=2\n");

    handle<request> r = new request("res:x", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(r, false));
    EXPECT_EQ(r->status, 404u);

    // Built-in resources, in any letter case; an unknown name is not found.
    handle<request> icons = new request("ostrel:Microns-Icons.txt", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(icons, false));
    EXPECT_TRUE(icons->succeeded);
    EXPECT_GT(icons->data.size(), 100);
    // The resource scheme is accepted with or without the two slashes; the request above uses the
    // short form.
    handle<request> none = new request("ostrel://no-such-resource.css", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(none, false));
    EXPECT_FALSE(none->succeeded);
    EXPECT_EQ(none->status, 404u);
    std::filesystem::remove_all(dir);
}

TEST(view_load, home_urls_stay_in_the_executable_folder) {
    rw w(new recording_window());
    std::string docs = tool::string(tool::get_home_dir(u"ostrel_home_docs")).c_str();
    std::filesystem::remove_all(docs); // left by an earlier run that stopped midway
    write_file(docs + "/a.txt", "home text");
    handle<request> rq = new request("home://ostrel_home_docs/a.txt", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(rq, false));
    EXPECT_EQ(text_of(rq->data), "home text");
    EXPECT_EQ(std::string(rq->content_url.c_str()),
              std::string(tool::url::path_to_file_url(tool::chars((docs + "/a.txt").c_str())).c_str()));
    // Three ways out of the folder: an absolute path, climbing up from inside a valid folder, and
    // climbing up straight from the root. Each must end as 404 with no bytes.
    for (const char* bad : {"home:///etc/passwd", "home://ostrel_home_docs/../../a.txt", "home://../x"}) {
        handle<request> b = new request(bad, html::RT_DATA_RAW);
        EXPECT_TRUE(w->fetch_request_data(b, false)) << bad;
        EXPECT_EQ(b->status, 404u) << bad;
        EXPECT_TRUE(b->data.is_empty()) << bad;
    }
    // Links are followed to their end: one leading out of the folder is refused,
    // one staying inside is served.
    std::string outside = temp_dir();
    write_file(outside + "/s.txt", "secret");
    // The address used below, ostrel_home_docs/out/s.txt, contains no "..", so checking the text
    // of the path would let it pass. Refusing it requires resolving the link first.
    std::filesystem::create_directory_symlink(outside, docs + "/out");
    std::filesystem::create_symlink(docs + "/a.txt", docs + "/in.txt");
    handle<request> out = new request("home://ostrel_home_docs/out/s.txt", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(out, false));
    EXPECT_EQ(out->status, 404u);
    EXPECT_TRUE(out->data.is_empty());
    handle<request> in = new request("home://ostrel_home_docs/in.txt", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(in, false));
    EXPECT_EQ(text_of(in->data), "home text");
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(docs);
}

TEST(view_load, a_network_document_cannot_read_local_files) {
    rw w(new recording_window());
    std::string dir = temp_dir();
    write_file(dir + "/s.txt", "secret");
    handle<html::document> doc = new html::document("http://example.test/page.htm");
    for (std::string u : {"file://" + dir + "/s.txt", std::string("home://s.txt")}) {
        handle<request> rq = new request(u.c_str(), html::RT_DATA_RAW);
        rq->element = doc.get();
        EXPECT_TRUE(w->fetch_request_data(rq, false));
        EXPECT_EQ(rq->status, 404u) << u;
        EXPECT_TRUE(rq->data.is_empty()) << u;
        ASSERT_FALSE(w->printed.empty());
        EXPECT_NE(w->printed.back().find("denied"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

// The order of the requests matters: the first one loads app.zip as a document and mounts it, and
// later addresses below app.zip/ are answered from that mounted archive.
TEST(view_load, zip_documents_are_mounted_and_serve_their_items) {
    rw w(new recording_window());
    std::string dir = temp_dir();
    write_file(dir + "/app.zip", make_zip({{"start.htm", "<p>start"}, {"img/a.png", "PNG"}}));
    std::string base = "file://" + dir + "/app.zip";
    handle<request> rq = new request((base + "#start.htm").c_str(), html::RT_DATA_HTML);
    EXPECT_TRUE(w->fetch_request_data(rq, false));
    EXPECT_EQ(text_of(rq->data), "<p>start");
    // The fragment that picked the item turns into a path: app.zip#start.htm is recorded as
    // app.zip/start.htm, so relative links resolve inside the archive.
    EXPECT_EQ(std::string(rq->content_url.c_str()), base + "/start.htm");

    // No such path exists on disk, because app.zip is a file and not a folder. The bytes can come
    // from the mounted archive alone.
    handle<request> img = new request((base + "/img/a.png").c_str(), html::RT_DATA_IMAGE);
    EXPECT_TRUE(w->fetch_request_data(img, false));
    EXPECT_EQ(img->status, 200u);
    EXPECT_EQ(text_of(img->data), "PNG");

    // A missing item completes as failed.
    handle<request> none = new request((base + "/img/b.png").c_str(), html::RT_DATA_IMAGE);
    EXPECT_TRUE(w->fetch_request_data(none, false));
    EXPECT_EQ(none->status, 404u);
    EXPECT_TRUE(none->is_done());
    EXPECT_FALSE(none->succeeded);

    // Without a fragment index.html wins over main.htm; a zip image is not mounted.
    write_file(dir + "/b.zip", make_zip({{"main.htm", "main"}, {"index.html", "index"}}));
    // The archive lists main.htm first, so getting "index" shows that the choice follows the name
    // and not the position in the zip.
    handle<request> b = new request(("file://" + dir + "/b.zip").c_str(), html::RT_DATA_STYLE);
    EXPECT_TRUE(w->fetch_request_data(b, false));
    EXPECT_EQ(text_of(b->data), "index");
    // The request type decides: the address that was just opened as an archive for a style now
    // yields the raw zip bytes for an image.
    handle<request> pic = new request(("file://" + dir + "/b.zip").c_str(), html::RT_DATA_IMAGE);
    EXPECT_TRUE(w->fetch_request_data(pic, false));
    EXPECT_TRUE(tool::cabinet::is_zip_data(pic->data.items()));
    std::filesystem::remove_all(dir);
}

// The root name is the URL up to "#" plus a slash, and the part after "#" names the item. For
// "a.zip#missing" no such item exists, so index.htm is used. In "#x.htm" the mark stands at
// position 0 and does not split the URL, so the name is "#x.htm/" and the data is again "i".
TEST(view_load, make_cabinet_root_names) {
    std::string z = make_zip({{"index.htm", "i"}, {"x.htm", "x"}});
    struct { const char* url; const char* name; const char* data; } cases[] = {
        {"a.zip#x.htm", "a.zip/", "x"},
        {"#x.htm", "#x.htm/", "i"}, // "#" first: no root name
        {"a.zip#missing", "a.zip/", "i"},
    };
    for (auto c : cases) {
        handle<request> rq = new request(c.url, html::RT_DATA_HTML);
        // The function reads the archive from the request's data and then replaces it with the
        // chosen item, so the zip bytes are loaded afresh for each case.
        rq->data = tool::array<unsigned char>(bytes_of(z));
        tool::string name;
        auto cab = html::make_cabinet_and_fetch_root(rq, name);
        ASSERT_TRUE(cab) << c.url;
        EXPECT_EQ(std::string(name.c_str()), c.name) << c.url;
        EXPECT_EQ(text_of(rq->data), c.data) << c.url;
    }
}

// request_data goes further than fetch_request_data: it also dispatches the finished request, so
// the callback has already run when the call returns.
TEST(view_load, a_consuming_callback_ends_the_road) {
    rw w(new recording_window());
    w->record_dispatch = false;
    int arrived = 0;
    handle<request> rq = new request("data:,x", html::RT_DATA_RAW);
    rq->set_callback([&](request*) { ++arrived; return true; });
    EXPECT_TRUE(w->request_data(rq));
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(rq->consumed, 1);
    rq->cancel(); // taken: nothing changes
    EXPECT_TRUE(rq->succeeded);
}

namespace {

// What the C host function saw and what it answers.
struct host_state {
    std::vector<unsigned> codes;
    // Returned for each notification, whatever its code, so a test sets it just before the call it
    // is meant for.
    uint32_t answer = 0;
    // The record points straight into this string, so it must not change until the fetch has
    // returned.
    std::string fill;                // bytes the host points the record at
    bool consume = false;            // clear the data-loaded record
    const unsigned char* loaded_data = nullptr;
    // Starts at 99 so that a reported size of 0 can be told from never having been called.
    unsigned loaded_size = 99;
    bool cursor_url_null = false;
    void* principal = nullptr;
    void* initiator = nullptr;
};

// Each notification starts with the common header, and code tells which larger record it really
// is, so the cast is made after the code is checked. param is the host_state given to
// view_callback.
extern "C" uint32_t host_fn(OSTREL_CALLBACK_NOTIFICATION* r, void* param) {
    auto* h = static_cast<host_state*>(param);
    h->codes.push_back(r->code);
    if (r->code == OSTREL_SC_LOAD_DATA) {
        auto* ld = reinterpret_cast<OSTREL_LOAD_DATA*>(r);
        h->principal = ld->principal;
        h->initiator = ld->initiator;
        // With nothing to fill in, the record is left alone and the answer by itself decides what
        // happens.
        if (!h->fill.empty()) {
            ld->outData = reinterpret_cast<const unsigned char*>(h->fill.data());
            ld->outDataSize = unsigned(h->fill.size());
        }
    } else if (r->code == OSTREL_SC_DATA_LOADED) {
        auto* dl = reinterpret_cast<OSTREL_DATA_LOADED*>(r);
        h->loaded_data = dl->data;
        h->loaded_size = dl->dataSize;
        // Setting the pointer to null tells the view that the host has taken the data.
        if (h->consume) dl->data = nullptr, dl->dataSize = 0;
    } else if (r->code == OSTREL_SC_SET_CURSOR) {
        h->cursor_url_null = reinterpret_cast<OSTREL_SET_CURSOR*>(r)->cursorUrl == nullptr;
    }
    return h->answer;
}

} // namespace

// Covers three kinds of host reply: data filled in, delayed and discarded. h is declared before w
// so that it outlives the view, whose callback keeps a pointer to it.
TEST(view_host, load_data_answers) {
    host_state h;
    rw w(new recording_window());
    w->set_host_callback(new html::view_callback(w, host_fn, &h));

    // Filled record: the bytes are copied, the host's buffer is not kept.
    h.fill = "from host";
    handle<request> a = new request("data:,ignored", html::RT_DATA_RAW);
    EXPECT_TRUE(w->fetch_request_data(a, false));
    // Overwrites the host's buffer with the same number of characters. If the request still
    // pointed into it, the next check would read "#########".
    h.fill.assign(h.fill.size(), '#');
    EXPECT_EQ(text_of(a->data), "from host");
    EXPECT_TRUE(a->succeeded);

    // 2: delayed, no other source tried.
    h.fill.clear();
    h.answer = OSTREL_LOAD_DELAYED;
    handle<request> b = new request("data:,x", html::RT_DATA_RAW);
    // False means the request is still open, unlike the other replies. The URL carries "x", so
    // empty data also proves that the view did not go on to decode it.
    EXPECT_FALSE(w->fetch_request_data(b, false));
    EXPECT_EQ(b->host_delayed, 1);
    EXPECT_TRUE(b->data.is_empty());
    EXPECT_FALSE(b->is_done());
    EXPECT_EQ(h.principal, nullptr); // no element asked
    // The view holds one reference for the host until it completes the request.
    EXPECT_EQ(html::view_callback::take_from_host(w, b.get()).get(), b.get());
    EXPECT_FALSE(html::view_callback::take_from_host(w, b.get())); // taken once

    // The record carries the host handles of the requesting elements, and a
    // delayed request leaves its element busy and incomplete.
    ASSERT_TRUE(sh::initialize());
    handle<html::element> el = new html::element(0), second = new html::element(0);
    handle<request> d = new request("data:,x", html::RT_DATA_RAW);
    d->element = el.get();
    d->second_element = second.get();
    EXPECT_FALSE(w->fetch_request_data(d, false));
    EXPECT_EQ(h.principal, html::host_handle_of(el));
    EXPECT_EQ(h.initiator, html::host_handle_of(second));
    EXPECT_NE(h.principal, nullptr);
    // Masking with both flags and comparing with both requires the two to be set together; a plain
    // truth test would pass with either one.
    EXPECT_EQ(el->state & (html::element::STATE_BUSY | html::element::STATE_INCOMPLETE),
              html::element::STATE_BUSY | html::element::STATE_INCOMPLETE);
    html::view_callback::release_host_requests(w); // what no host completed

    // 1: cancelled and handled.
    h.answer = OSTREL_LOAD_DISCARD;
    handle<request> c = new request("data:,x", html::RT_DATA_RAW);
    // Discarding settles the request, so the result is true although nothing was loaded. Status 0
    // matches what cancel() leaves behind.
    EXPECT_TRUE(w->fetch_request_data(c, false));
    EXPECT_TRUE(c->is_done());
    EXPECT_EQ(c->status, 0u);
    EXPECT_TRUE(c->data.is_empty());
}

// The host is told about loaded data before the request's own callbacks run. If it clears the
// record, the request counts as consumed and the callbacks are skipped.
TEST(view_host, data_loaded_runs_once_and_can_consume) {
    host_state h;
    rw w(new recording_window());
    w->record_dispatch = false;
    w->set_host_callback(new html::view_callback(w, host_fn, &h));
    handle<request> rq = new request("data:,", html::RT_DATA_RAW);
    EXPECT_TRUE(w->request_data(rq)); // served at once, then dispatched
    int loaded = 0;
    // Each comparison adds 0 or 1, giving the number of data-loaded notifications among all codes.
    // Fetching and dispatching in one call must not report the same data twice.
    for (unsigned c : h.codes) loaded += c == OSTREL_SC_DATA_LOADED;
    EXPECT_EQ(loaded, 1);
    EXPECT_NE(h.loaded_data, nullptr); // empty data still gets a valid pointer
    EXPECT_EQ(h.loaded_size, 0u);

    h.consume = true;
    bool called = false;
    handle<request> c = new request("data:,abc", html::RT_DATA_RAW);
    // The assignment both notes the call and returns true. Had it run, it would have consumed the
    // request too, so called is what shows who took it.
    c->set_callback([&](request*) { return called = true; });
    EXPECT_TRUE(w->request_data(c));
    EXPECT_EQ(c->consumed, 1);
    EXPECT_FALSE(called);
}

// Without a host callback request_keyboard reports false; with one attached it reports true, even
// though host_fn answers 0.
TEST(view_host, keyboard_failure_and_release_notify_the_host) {
    host_state h;
    {
        rw w(new recording_window());
        EXPECT_FALSE(w->request_keyboard("x"));
        w->set_host_callback(new html::view_callback(w, host_fn, &h));
        EXPECT_TRUE(w->request_keyboard("x"));
        w->graphics_critical_failure();
        w->get_host_callback()->set_cursor(2, nullptr);
        // Detaching the callback is what sends the final notification. The codes are compared
        // after w has gone out of scope, so the list also shows that it is not sent again then.
        w->set_host_callback(nullptr);
    }
    EXPECT_TRUE(h.cursor_url_null);
    EXPECT_EQ(h.codes, (std::vector<unsigned>{OSTREL_SC_KEYBOARD_REQUEST, OSTREL_SC_GRAPHICS_CRITICAL_FAILURE,
                                              OSTREL_SC_SET_CURSOR, OSTREL_SC_ENGINE_DESTROYED}));
}

// The requests have no element, so the aliases and the archive are taken from the view's root
// document. An alias replaces the start of a URL: "old/b.txt" is looked up as "lib/b.txt".
TEST(view_load, document_aliases_and_archives) {
    rw w(new recording_window());
    handle<html::document> doc = new html::document("file:///app/index.htm");
    w->root_doc = doc;
    tool::array<unsigned char> zip(bytes_of(make_zip({{"a.txt", "in doc zip"}})));
    handle<tool::cabinet> cab = new tool::cabinet(32);
    cab->unzip(zip, tool::string());
    doc->mount_archive("lib", cab);
    doc->url_aliases["old/"] = "lib/";
    doc->url_aliases["x:"] = "data:text/plain,";
    // Turns "old/a.txt" into "lib/missing.txt", hence 404. Had the shorter "old/" been applied,
    // the result would be lib/a.txt and status 200.
    doc->url_aliases["old/a"] = "lib/missing"; // newer: wins for what it covers

    // "x:hello" becomes "data:text/plain,hello". Such a request succeeds with status 0, as no
    // server or archive lookup gives it a code.
    struct { const char* url; unsigned status; const char* text; } cases[] = {
        {"lib/a.txt", 200, "in doc zip"},
        {"old/b.txt", 404, ""},      // under the archive, no such item
        {"old/a.txt", 404, ""},      // the newest alias applies
        {"x:hello", 0, "hello"},     // rewritten into a "data:" URL
    };
    for (const auto& c : cases) {
        handle<request> rq = new request(c.url, html::RT_DATA_RAW);
        EXPECT_TRUE(w->fetch_request_data(rq, false)) << c.url;
        EXPECT_EQ(rq->status, c.status) << c.url;
        EXPECT_EQ(text_of(rq->data), c.text) << c.url;
        EXPECT_EQ(std::string(rq->url.c_str()), c.url); // the request keeps its own URL
    }
}

namespace {

// A window that dispatches for real, showing a document with one element.
struct shown_element {
    rw w{new recording_window()};
    handle<html::document> doc{new html::document("file:///app/index.htm")};
    handle<html::element> el{new html::element(0)};
    shown_element() {
        w->record_dispatch = false;
        doc->pview(w);
        w->root_doc = doc;
        // Being in the tree ties the element to the document, so a request made for the element
        // can be counted there.
        doc->append(el.get(), nullptr);
    }
};

} // namespace

// Both counters begin at not_counted and end at 0, so a document whose requests have all finished
// differs from one that never had any.
TEST(view_load, pending_requests_are_counted_and_states_cleared_on_dispatch) {
    shown_element t;
    auto& w = t.w;
    auto& doc = t.doc;
    auto& el = t.el;
    EXPECT_EQ(doc->pending_requests, html::document::not_counted);

    // Without an HTTP client (none in these tests) the network send fails at
    // once; its completion is still queued to the view, so the request stays
    // pending until the view runs it.
    struct { int type; int32_t pending, styles; } kinds[] = {
        {html::RT_DATA_IMAGE, 1, html::document::not_counted},
        {html::RT_DATA_STYLE, 2, 1},
        {html::RT_DATA_RAW, 2, 1}, // not counted
    };
    std::vector<handle<request>> sent;
    for (const auto& k : kinds) {
        handle<request> rq = new request("http://127.0.0.1:9/x", k.type);
        rq->element = el.get();
        w->fetch_request_data(rq, false);
        EXPECT_EQ(doc->pending_requests, k.pending);
        EXPECT_EQ(doc->pending_style_requests, k.styles);
        sent.push_back(rq);
    }
    EXPECT_TRUE(el->state & html::element::STATE_BUSY);
    EXPECT_TRUE(el->state & html::element::STATE_INCOMPLETE);
    drain(w);
    EXPECT_EQ(doc->pending_requests, 0);
    EXPECT_EQ(doc->pending_style_requests, 0);
    // The raw request cleared busy; no data came, so it stays incomplete.
    EXPECT_FALSE(el->state & html::element::STATE_BUSY);
    EXPECT_TRUE(el->state & html::element::STATE_INCOMPLETE);
}

namespace {

// A behavior that answers requests itself and takes arriving data.
struct data_taker : html::ctl {
    // Arriving data has to be subscribed to. on_data_request is reached without a flag of its own,
    // as the test below shows.
    data_taker() { subscription = html::HANDLE_DATA_ARRIVED; }
    bool on_data_request(html::view&, html::element*, request* rq) override {
        // Returning false leaves other addresses to the normal sources; the second request of the
        // test relies on this.
        if (std::string(rq->url.c_str()) != "mine:") return false;
        rq->data.push(bytes_of("answered"));
        // The behavior marks the request as done itself, since it filled in the data without any
        // loader that would complete it.
        rq->done.exchange(1);
        return true;
    }
    bool on_data_arrived(html::view&, html::element*, request* rq) override {
        arrived.push_back(text_of(rq->data));
        return true;
    }
    std::vector<std::string> arrived;
};

} // namespace

TEST(view_load, element_behaviors_answer_and_take_data) {
    shown_element t;
    auto& w = t.w;
    auto& el = t.el;
    handle<data_taker> taker = new data_taker();
    el->behavior = taker.get();

    handle<request> mine = new request("mine:", html::RT_DATA_RAW);
    mine->element = el.get();
    EXPECT_TRUE(w->fetch_request_data(mine, false));
    EXPECT_EQ(text_of(mine->data), "answered");

    // An ordinary load that the behavior declines to answer. Its bytes still reach the element's
    // behavior on dispatch.
    handle<request> rq = new request("data:,abc", html::RT_DATA_IMAGE);
    rq->element = el.get();
    EXPECT_TRUE(w->request_data(rq));
    EXPECT_EQ(taker->arrived, std::vector<std::string>{"abc"});
    // taker is declared after t and so destroyed first. Clearing the link keeps the element from
    // still referring to it at that point.
    el->behavior = nullptr;
}

TEST(view_load, a_document_request_without_element_becomes_the_document) {
    rw w(new recording_window());
    w->record_dispatch = false;
    std::string dir = temp_dir();
    // Both items could serve as the start page. Finding the id "s" later proves that the fragment
    // was followed and index.html was not used.
    write_file(dir + "/app.zip", make_zip({{"start.htm", "<p id=s>from zip</p>"}, {"index.html", "<p>index</p>"}}));
    std::string url = std::string(tool::url::path_to_file_url(tool::chars(dir.c_str())).c_str()) + "/app.zip#start.htm";
    handle<request> rq = new request(url.c_str(), html::RT_DATA_HTML);
    EXPECT_TRUE(w->request_data(rq));
    ASSERT_TRUE(w->doc());
    EXPECT_EQ(w->doc()->pview(), w.get());
    EXPECT_TRUE(w->doc()->find_by_id(tool::wchars(u"s"), true, false));
    // The document's URL is where its bytes came from, fragment kept.
    EXPECT_EQ(std::string(w->doc()->url.c_str()), std::string(rq->effective_url().c_str()));
    EXPECT_NE(std::string(w->doc()->url.c_str()).find("app.zip/start.htm"), std::string::npos);

    // A request without bytes leaves the document in place.
    handle<html::document> before = w->doc();
    handle<request> empty = new request("data:text/html,", html::RT_DATA_HTML);
    EXPECT_TRUE(w->request_data(empty));
    EXPECT_EQ(w->doc(), before.get());
    std::filesystem::remove_all(dir);
}

} // namespace load_test
