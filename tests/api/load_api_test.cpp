// Documents into windows, the host's data for the engine's requests (now and
// later), resource archives, the host callback, debug output and the script
// bridge, all through the table against a fake view.
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>
#include "api_fixture.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/view/request.h"
#include "html/view/view_callback.h"
#include "sdk/ostrel_notify.h"
#include "sh/handle_table.h"
#include "tool/debug.h"
#include "tool/sar.h"
#include "tool/weak.h"

namespace load_api_test {

namespace {

using namespace api_test;

// Drives the loading, callback, archive, debug and value functions of the API table against a view
// that records instead of loading. A test scripts the host through host_script: `host` receives it
// as callback parameter, notes what each notification carried and answers as told. Requests enter
// by do_load_data, and data comes back inside the notification, in the host's own buffer, or later
// through OstrelDataReadyAsync_api. Late data and posted callbacks wait in the view's `posted`
// queue until run_posted plays the part of the view's thread. The fixture swaps its own view in
// before a window handle is taken.
const OSTREL_API* api() { return OstrelAPI(); }

std::string narrow(const uint16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += char(*s);
    return out;
}

std::string bytes_of(const tool::array<unsigned char>& a) { return std::string(a.head() ? (const char*)a.head() : "", a.size()); }

// A view whose document loading (not built yet) only records what it was given.
class loading_view : public api_view {
public:
    // Accepts whatever it is given, so a false from the load functions means the request did not
    // get this far. `loaded` grows with each call while `method` keeps the latest one.
    bool load(tool::handle<html::request> rq) override {
        loaded.push_back(rq->url.c_str());
        method = rq->method.c_str();
        return true;
    }
    bool on_data_loaded(html::request* rq) override {
        // The bytes are copied and the current thread noted before the base class handles the
        // request, so an arrival is on record whatever the base returns.
        arrived.push_back({rq->url.c_str(), rq->data_type, bytes_of(rq->data), std::this_thread::get_id()});
        return api_view::on_data_loaded(rq);
    }
    struct arrival {
        std::string url;
        int type;
        std::string data;
        std::thread::id thread;
    };
    std::vector<std::string> loaded;
    std::string method;
    std::vector<arrival> arrived;
};

// A host scripted per test: what it answers and does inside load-data.
struct host_script {
    uint32_t answer = 0;
    std::vector<std::string> ready; // OstrelDataReady_api bytes, in order
    // Measured with strlen when handed over, so it has to be zero-terminated text; null means the
    // host offers no buffer.
    const char* own_buffer = nullptr;
    // What the host saw.
    std::vector<uint32_t> codes;
    std::string uri;
    void* request_id = nullptr;
    void* principal = nullptr;
    void* initiator = nullptr;
    uint32_t data_type = 99;
    // Starts as a word no test expects, because the empty URL is a valid result: "" then proves
    // that the data-loaded notification came.
    std::string loaded_uri = "unset";
    std::string loaded_data;
    std::thread::id posted_on;
    uint64_t wparam = 0, lparam = 0;
    HWINDOW window = nullptr;
};

uint32_t host(OSTREL_CALLBACK_NOTIFICATION* record, void* param) {
    auto* s = static_cast<host_script*>(param);
    s->codes.push_back(record->code);
    switch (record->code) {
    case OSTREL_SC_LOAD_DATA: {
        // The notification is the head of a larger record, and its code tells which one; each cast
        // in this switch is valid just for its own case.
        auto* r = reinterpret_cast<OSTREL_LOAD_DATA*>(record);
        s->uri = narrow(r->uri);
        s->request_id = r->requestId;
        s->principal = r->principal;
        s->initiator = r->initiator;
        s->data_type = r->dataType;
        // Runs while the load-data notification is still open, which is what lets a null URL refer
        // to the request being asked about. Outside a notification the same call is refused, as
        // the end of the load-data test checks.
        for (const std::string& b : s->ready)
            (void)api()->OstrelDataReady_api(s->window, nullptr, (const BYTE*)b.data(), UINT(b.size()));
        if (s->own_buffer) {
            r->outData = (const unsigned char*)s->own_buffer;
            r->outDataSize = UINT(strlen(s->own_buffer));
        }
        return s->answer;
    }
    case OSTREL_SC_DATA_LOADED: {
        auto* r = reinterpret_cast<OSTREL_DATA_LOADED*>(record);
        s->loaded_uri = narrow(r->uri);
        s->loaded_data.assign((const char*)r->data, r->dataSize);
        return 0;
    }
    case OSTREL_SC_POSTED_NOTIFICATION: {
        auto* r = reinterpret_cast<OSTREL_POSTED_NOTIFICATION*>(record);
        s->posted_on = std::this_thread::get_id();
        s->wparam = r->wparam;
        s->lparam = r->lparam;
        return 0;
    }
    default: return 0;
    }
}

class load_api : public api_fixture {
protected:
    void SetUp() override {
        api_fixture::SetUp();
        ASSERT_TRUE(sh::initialize());
        loading = new loading_view();
        view = loading.get();
        // Taken after `view` was replaced, so that the handle names the recording view and not the
        // one the base fixture made.
        script.window = window();
    }
    void TearDown() override {
        // `loading` and `view` refer to the same object, so both have to be released before it can
        // go.
        loading = nullptr;
        view = nullptr; // the callback's last notification reaches `script` while it lives
        api_fixture::TearDown();
    }
    void install_host() { api()->OstrelSetCallback_api(window(), &host, &script); }
    // A request of the view's data road for the URL.
    tool::handle<html::request> request(const char* url, int type = html::RT_DATA_STYLE) {
        tool::handle<html::request> rq = new html::request(tool::chars(url), type);
        rq->destination_view = view.get();
        return rq;
    }
    // Runs what was posted to the view, as its thread's idle pass would.
    void run_posted() {
        // The queue is moved out before anything runs, so work that posts more work does not
        // disturb the loop; what it adds waits for the next call.
        auto posted = std::move(view->posted);
        view->posted.clear();
        for (auto& f : posted) (*f)();
    }
    tool::handle<loading_view> loading;
    host_script script, other;
};

TEST_F(load_api, file_names_become_urls) {
    char cwd[1024];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    const std::string here = std::string("file://") + cwd;
    // The keys are the URLs expected after conversion. A name starting with "./" or "../" is
    // joined to the current directory, and "../a.htm" keeps its dots: here + "/../a.htm". The
    // "data:" URL and "sub/a.htm" stay as given.
    loading->files = {{here + "/a.htm", "<p>a"}, {here + "/../a.htm", "<p>b"}, {"data:text/html,x", "<p>c"},
                      {"sub/a.htm", "<p>d"}};
    static const struct {
        const char16_t* name;
        bool loads;
    } cases[] = {{u"./a.htm", true}, {u"../a.htm", true}, {u"data:text/html,x", true}, {u"sub/a.htm", true},
                 {u"missing.htm", false}};
    for (const auto& c : cases) EXPECT_EQ(api()->OstrelLoadFile_api(window(), c.name), c.loads);
    const std::vector<std::string> loaded = {here + "/a.htm", here + "/../a.htm", "data:text/html,x", "sub/a.htm"};
    EXPECT_EQ(loading->loaded, loaded); // the missing file left the window alone
    EXPECT_FALSE(api()->OstrelLoadFile_api(nullptr, u"./a.htm"));
}

TEST_F(load_api, html_bytes_load_with_an_empty_url_and_the_host_sees_them) {
    install_host();
    const char html[] = "<p>x</p>";
    // 8 is the length of the markup without its terminating zero; the host gets the same 8 bytes
    // back in its data-loaded notification.
    EXPECT_TRUE(api()->OstrelLoadHtml_api(window(), (const BYTE*)html, 8, nullptr));
    EXPECT_EQ(loading->loaded, std::vector<std::string>{""});
    EXPECT_EQ(loading->method, "-push-");
    EXPECT_EQ(script.loaded_uri, "");
    EXPECT_EQ(script.loaded_data, "<p>x</p>");

    mode = view_thread::times_out; // never loaded: false, not the preset true
    EXPECT_FALSE(api()->OstrelLoadHtml_api(window(), (const BYTE*)html, 8, u"file:///a.htm"));
    EXPECT_FALSE(api()->OstrelLoadHtml_api(nullptr, (const BYTE*)html, 8, nullptr));
}

// The blocks share one script, and what one sets stays for the next. The first three rely on
// `answer` still being 0, so a block moved or added has to set or reset the fields it depends on.
TEST_F(load_api, the_hosts_answers_to_load_data) {
    install_host();
    tool::handle<html::element> principal = new html::element(0);
    {
        SCOPED_TRACE("data-ready then 0: loaded, the record as the host saw it");
        tool::handle<html::request> rq = request("file:///a%20b.css");
        rq->element = principal;
        script.ready = {"p{}"};
        EXPECT_TRUE(view->do_load_data(rq));
        EXPECT_EQ(bytes_of(rq->data), "p{}");
        // The host sees the URL with its escape decoded, %20 as a space. The identifier it gets is
        // the address of the request, while the element is passed as a host handle.
        EXPECT_EQ(script.uri, "file:///a b.css");
        EXPECT_EQ(script.request_id, rq.get());
        EXPECT_EQ(script.principal, html::host_handle_of(principal.get()));
        EXPECT_EQ(script.initiator, nullptr);
        EXPECT_EQ(script.data_type, 2u);
    }
    {
        SCOPED_TRACE("two data-ready calls: the second bytes");
        tool::handle<html::request> rq = request("a.css");
        script.ready = {"first", "second"};
        EXPECT_TRUE(view->do_load_data(rq));
        EXPECT_EQ(bytes_of(rq->data), "second");
    }
    {
        SCOPED_TRACE("the host's own buffer with 0: copied");
        tool::handle<html::request> rq = request("a.css");
        script.ready = {};
        script.own_buffer = "own";
        EXPECT_TRUE(view->do_load_data(rq));
        EXPECT_EQ(bytes_of(rq->data), "own");
        script.own_buffer = nullptr;
    }
    {
        SCOPED_TRACE("1 for a style sheet: cancelled");
        tool::handle<html::request> rq = request("a.css");
        script.answer = OSTREL_LOAD_DISCARD;
        // True means that the request needs no more waiting, not that it has data: a discarded
        // request is done but did not succeed.
        EXPECT_TRUE(view->do_load_data(rq));
        EXPECT_TRUE(rq->is_done());
        EXPECT_FALSE(rq->succeeded);
    }
    {
        SCOPED_TRACE("data-ready then 3: not loaded, waits for the async delivery");
        tool::handle<html::request> rq = request("b.css");
        script.answer = OSTREL_LOAD_MYSELF;
        script.ready = {"early"};
        // Emptied so that the count further down covers this delivery alone. The "early" bytes
        // given inside the notification do not show up in it; what arrives is "late{}".
        loading->arrived.clear();
        EXPECT_FALSE(view->do_load_data(rq));
        EXPECT_EQ(rq->host_delayed, 1);
        const std::string later = "late{}";
        // True says that the data was accepted and queued. Nothing has arrived until run_posted
        // executes the queue.
        EXPECT_TRUE(api()->OstrelDataReadyAsync_api(window(), u"b.css", (const BYTE*)later.data(), UINT(later.size()),
                                                    rq.get()));
        EXPECT_TRUE(loading->arrived.empty()); // delivered later, on the view's thread
        run_posted();
        ASSERT_EQ(loading->arrived.size(), 1u);
        EXPECT_EQ(loading->arrived[0].data, "late{}");
        // The identifier was consumed: a second call finds nothing and releases nothing.
        EXPECT_FALSE(api()->OstrelDataReadyAsync_api(window(), u"b.css", (const BYTE*)"x", 1, rq.get()));
    }
    const BYTE b = 'x';
    EXPECT_FALSE(api()->OstrelDataReady_api(window(), nullptr, &b, 1)); // outside a notification
}

TEST_F(load_api, deferred_requests_are_held_until_completed_or_the_view_stops) {
    install_host();
    script.answer = OSTREL_LOAD_DELAYED;
    tool::weak_handle<html::request> watched;
    void* id = nullptr;
    {
        tool::handle<html::request> rq = request("c.css");
        EXPECT_FALSE(view->do_load_data(rq));
        // The weak handle does not keep the request alive, and the local strong one ends with this
        // block. If `watched` still finds the request afterwards, the view must be holding it.
        // `id` keeps the bare address for the last call, made when the request is gone.
        watched = rq.get();
        id = rq.get();
    }
    EXPECT_TRUE(watched.ptr()); // the view holds it for the host
    // Identifiers are looked up, never read: made-up ones are refused.
    EXPECT_FALSE(api()->OstrelDataReadyAsync_api(window(), u"c.css", (const BYTE*)"x", 1, (void*)0x123456));
    view->stop();
    EXPECT_FALSE(watched.ptr()); // let go when the view stopped
    EXPECT_FALSE(api()->OstrelDataReadyAsync_api(window(), u"c.css", (const BYTE*)"x", 1, id));
}

// Without an identifier the kind is chosen from the extension: png gives 1, css 2, js and doz 4,
// and txt 0.
TEST_F(load_api, async_data_without_identifier_makes_a_request_of_its_kind) {
    static const struct {
        const char16_t* uri;
        const char* url;
        int type;
    } kinds[] = {{u"x.png", "x.png", 1}, {u"x.css", "x.css", 2}, {u"x.doz", "x.doz", 4}, {u"x.js", "x.js", 4},
                 {u"x.txt", "x.txt", 0}};
    for (const auto& k : kinds) EXPECT_TRUE(api()->OstrelDataReadyAsync_api(window(), k.uri, (const BYTE*)"d", 1, nullptr));
    // Empty data is refused and not queued, which is why the total below is 6: five kinds and one
    // call from the thread.
    EXPECT_FALSE(api()->OstrelDataReadyAsync_api(window(), u"y.css", (const BYTE*)"d", 0, nullptr));
    EXPECT_TRUE(loading->arrived.empty()); // queued also when called on the view's thread
    // From another thread it is queued in the same way.
    std::thread t([&] { (void)api()->OstrelDataReadyAsync_api(window(), u"z.css", (const BYTE*)"z", 1, nullptr); });
    // Joined before the queue is run, so the thread no longer touches it and "z.css" is certain to
    // be the last entry, index 5.
    t.join();
    run_posted();
    ASSERT_EQ(loading->arrived.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(loading->arrived[i].url, kinds[i].url);
        EXPECT_EQ(loading->arrived[i].type, kinds[i].type);
        EXPECT_EQ(loading->arrived[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(loading->arrived[5].url, "z.css");
}

TEST_F(load_api, archives_of_the_host) {
    tool::array<unsigned char> packed;
    tool::sar packer;
    int n = 0;
    ASSERT_TRUE(packer.pack(
        [&](tool::ustring& name, tool::array<unsigned char>& data) {
            // The first call supplies the single item and the second returns false, which ends the
            // list of items.
            if (n++) return false;
            name = u"index.htm";
            data.push((const unsigned char*)"<p>hi", 5);
            return true;
        },
        [&](tool::bytes b) {
            packed.push(b.start, int(b.length));
            return unsigned(b.length);
        }));
    EXPECT_EQ(api()->OstrelOpenArchive_api((const BYTE*)"not an archive", 14), nullptr);
    HSARCHIVE a = api()->OstrelOpenArchive_api(packed.head(), UINT(packed.size()));
    ASSERT_NE(a, nullptr);
    // Both outputs start with values that cannot be real results, so the checks can tell a written
    // field from an untouched one.
    const BYTE* data = (const BYTE*)1;
    UINT length = 7;
    EXPECT_TRUE(api()->OstrelGetArchiveItem_api(a, u"index.htm", &data, &length));
    EXPECT_EQ(std::string((const char*)data, length), "<p>hi");
    EXPECT_FALSE(api()->OstrelGetArchiveItem_api(a, u"missing.htm", &data, &length));
    EXPECT_EQ(length, 0u);
    // Set back to 7 because the lookup of a missing item has just written 0. With a null output
    // pointer or a null archive the length is left as it was.
    length = 7;
    EXPECT_FALSE(api()->OstrelGetArchiveItem_api(a, u"index.htm", nullptr, &length));
    EXPECT_FALSE(api()->OstrelGetArchiveItem_api(nullptr, u"index.htm", &data, &length));
    EXPECT_EQ(length, 7u); // nothing written
    EXPECT_TRUE(api()->OstrelCloseArchive_api(a));
    EXPECT_FALSE(api()->OstrelCloseArchive_api(nullptr));
}

TEST_F(load_api, callbacks_are_replaced_never_removed_and_posts_arrive_on_the_views_thread) {
    EXPECT_EQ(api()->OstrelPostCallback_api(window(), 1, 2, 0), 0u); // no callback: nothing queued
    run_posted();
    EXPECT_TRUE(script.codes.empty());

    install_host();
    EXPECT_EQ(api()->OstrelGetCallbackParam_api(window()), &script);
    // Neither the procedure nor its parameter changes: the call with a null procedure is ignored
    // as a whole, so `other` is not taken over.
    api()->OstrelSetCallback_api(window(), nullptr, &other); // keeps the old one
    EXPECT_EQ(api()->OstrelGetCallbackParam_api(window()), &script);
    EXPECT_EQ(api()->OstrelGetCallbackParam_api(nullptr), nullptr);

    std::thread t([&] { EXPECT_EQ(api()->OstrelPostCallback_api(window(), 7, 9, 0), 0u); });
    t.join();
    EXPECT_TRUE(script.codes.empty());
    run_posted();
    EXPECT_EQ(script.codes, std::vector<uint32_t>{OSTREL_SC_POSTED_NOTIFICATION});
    EXPECT_EQ(script.posted_on, std::this_thread::get_id());
    EXPECT_EQ(script.wparam, 7u);
    EXPECT_EQ(script.lparam, 9u);

    // The same procedure with a new parameter counts as a replacement. The closing notification
    // goes to the old parameter, and the new one starts with no calls.
    api()->OstrelSetCallback_api(window(), &host, &other); // the old one hears of its end
    EXPECT_EQ(script.codes.back(), uint32_t(OSTREL_SC_ENGINE_DESTROYED));
    EXPECT_EQ(api()->OstrelGetCallbackParam_api(window()), &other);
    EXPECT_TRUE(other.codes.empty());
}

struct debug_lines {
    std::vector<std::string> lines;
    std::vector<unsigned> codes;
};

void debug_sink(void* param, UINT subsystem, UINT severity, const OSTREL_CHAR* text, UINT length) {
    auto* d = static_cast<debug_lines*>(param);
    d->lines.push_back(tool::string(tool::wchars(text, length)).c_str());
    // Packs both numbers into one for comparison: subsystem 2 with severity 1 gives 21, and 3 with
    // 2 gives 32. It stays unambiguous while the severity is below 10.
    d->codes.push_back(subsystem * 10 + severity);
}

// The fake view records its messages itself: this one takes the view's path.
class printing_view : public loading_view {
public:
    void debug_output(unsigned subsystem, unsigned severity, tool::wchars text) override {
        // Names html::view explicitly to step over the recording override in between and reach the
        // code that calls the window's debug procedure.
        html::view::debug_output(subsystem, severity, text);
    }
};

TEST_F(load_api, debug_output_process_wide_and_per_window) {
    debug_lines process, window_lines;
    api()->OstrelSetupDebugOutput_api(nullptr, &process, &debug_sink);
    tool::debug_print(0, 1, tool::wchars(u"one"));
    api()->OstrelSetupDebugOutput_api(nullptr, &process, nullptr); // stops reaching the host
    tool::debug_print(0, 1, tool::wchars(u"two"));
    EXPECT_EQ(process.lines, std::vector<std::string>{"one"});

    tool::handle<printing_view> pv = new printing_view();
    // From here window() stands for the printing view. Its debug procedure is cleared again at the
    // end, since the view can outlive the local `window_lines` it writes to.
    view = pv.get();
    api()->OstrelSetupDebugOutput_api(window(), &window_lines, &debug_sink);
    pv->debug_printf(2, 1, "a line\n");
    pv->debug_print(3, 2, tool::wchars(u"another"));
    EXPECT_EQ(window_lines.lines, (std::vector<std::string>{"a line\n", "another"}));
    EXPECT_EQ(window_lines.codes, (std::vector<unsigned>{21, 32}));
    api()->OstrelSetupDebugOutput_api(window(), &window_lines, nullptr);
    pv->debug_print(3, 2, tool::wchars(u"gone"));
    EXPECT_EQ(window_lines.lines.size(), 2u);
}

TEST_F(load_api, handles_in_values_and_the_script_bridge) {
    VALUE v;
    api()->ValueInit_api(&v);
    api()->ValueIntDataSet_api(&v, 5, 3, 0);
    // A non-null start value shows that the failed unwrap below writes null and does not just
    // leave the output alone.
    HELEMENT he = (HELEMENT)1;
    EXPECT_EQ(api()->OstrelElementUnwrap_api(&v, &he), 5u);
    EXPECT_EQ(he, nullptr);
    EXPECT_EQ(api()->OstrelElementUnwrap_api(nullptr, &he), 4u);

    tool::handle<html::element> el = new html::element(0);
    tool::handle<html::text> text = new html::text(tool::wchars(u"t"));
    HNODE hn = html::host_handle_of(text.get());
    EXPECT_EQ(api()->OstrelNodeWrap_api(&v, hn), 0u);
    HNODE back = nullptr;
    EXPECT_EQ(api()->OstrelNodeUnwrap_api(&v, &back), 0u);
    EXPECT_EQ(back, hn);
    EXPECT_EQ(api()->OstrelElementUnwrap_api(&v, &he), 5u); // a text node is no element
    HELEMENT eh = html::host_handle_of(el.get());
    EXPECT_EQ(api()->OstrelElementWrap_api(&v, eh), 0u);
    EXPECT_EQ(api()->OstrelElementUnwrap_api(&v, &he), 0u);
    EXPECT_EQ(he, eh);
    text = nullptr; // the handle goes stale
    // Wrapping a stale handle is no error: it returns 0 but empties the value, so the element
    // stored before is gone and the type reads 0. A null handle is refused with 4 instead.
    EXPECT_EQ(api()->OstrelNodeWrap_api(&v, hn), 0u);
    UINT type = 99, units = 0;
    api()->ValueType_api(&v, &type, &units);
    EXPECT_EQ(type, 0u); // cleared
    EXPECT_EQ(api()->OstrelNodeWrap_api(&v, nullptr), 4u);
    api()->ValueClear_api(&v);

    EXPECT_EQ(api()->OstrelSetVariable_api(window(), nullptr, &v), 4u);
    EXPECT_EQ(api()->OstrelGetVariable_api(nullptr, "a", &v), 1u);
    // A handle that belongs to no window gets the same code as a null one, 1, while a missing
    // variable name gives 4.
    EXPECT_EQ(api()->OstrelSetVariable_api((HWINDOW)0x2000, "a", &v), 1u);
    EXPECT_FALSE(api()->OstrelCall_api(window(), "f", 0, nullptr, &v)); // no document
    EXPECT_FALSE(api()->OstrelEval_api(window(), u"1", 1, &v));
    EXPECT_FALSE(api()->OstrelSetHomeURL_api(nullptr, u"home:"));
}

} // namespace

} // namespace load_api_test
