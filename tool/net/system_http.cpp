#include "tool/net/system_http.h"
#include <curl/curl.h>
#include <dlfcn.h>
#include <uv.h>
#include <chrono>
#include <cstdlib>
#include <type_traits>
#include "tool/async/dispatch.h"
#include "tool/debug.h"
#include "tool/net/http_client.h"
#include "tool/url.h"

namespace html {

using tool::bytes;
using tool::chars;
using tool::string;
using tool::net::find_header;
using tool::net::header_list;
using request = tool::net::http_request;

unsigned osx_inet_client::idle_timeout_ms = 5000;
// A few milliseconds: a 100 ms timer keeps its pace while tens of MB arrive.
unsigned osx_inet_client::receive_slice_us = 8000;

namespace {

constexpr size_t chunk_size = 4096;       // the most one data_chunk_arrived carries
constexpr long connect_timeout_ms = 30000; // name lookup, connect and TLS handshake
constexpr long silence_limit_s = 60;       // a transfer that moves no byte this long fails
constexpr long max_redirects = 30;

// libcurl, opened on the first transfer rather than linked: it brings two
// dozen libraries (TLS, Kerberos, LDAP, SSH...) whose loading is a good part
// of the start, and most runs never load a document over the network.
struct curl_library {
    CURLcode (*global_init)(long flags);
    CURLM* (*multi_init)();
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_socket_action)(CURLM*, curl_socket_t, int, int*);
    CURLMcode (*multi_assign)(CURLM*, curl_socket_t, void*);
    CURLMcode (*multi_cleanup)(CURLM*);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_pause)(CURL*, int);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Set once the library has been opened, or found missing.
std::atomic<bool> curl_tried{false};

// The library, opened and initialised once; null when it cannot be.
const curl_library* open_curl() {
    static const curl_library* opened = []() -> const curl_library* {
        struct tried {
            ~tried() { curl_tried.store(true, std::memory_order_release); }
        } at_the_end;
        void* so = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!so) {
            tool::debug_printf(0, 1, "HTTP: cannot load libcurl: %s\n", dlerror());
            return nullptr;
        }
        static curl_library lib;
        bool all = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(so, name));
            all = all && fn;
        };
        find(lib.global_init, "curl_global_init");
        find(lib.multi_init, "curl_multi_init");
        find(lib.multi_setopt, "curl_multi_setopt");
        find(lib.multi_add_handle, "curl_multi_add_handle");
        find(lib.multi_remove_handle, "curl_multi_remove_handle");
        find(lib.multi_info_read, "curl_multi_info_read");
        find(lib.multi_socket_action, "curl_multi_socket_action");
        find(lib.multi_assign, "curl_multi_assign");
        find(lib.multi_cleanup, "curl_multi_cleanup");
        find(lib.easy_init, "curl_easy_init");
        find(lib.easy_setopt, "curl_easy_setopt");
        find(lib.easy_getinfo, "curl_easy_getinfo");
        find(lib.easy_pause, "curl_easy_pause");
        find(lib.easy_strerror, "curl_easy_strerror");
        find(lib.easy_cleanup, "curl_easy_cleanup");
        find(lib.slist_append, "curl_slist_append");
        find(lib.slist_free_all, "curl_slist_free_all");
        if (!all || lib.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            tool::debug_printf(0, 1, "HTTP: libcurl is unusable\n");
            return nullptr;
        }
        return &lib;
    }();
    return opened;
}

// Once a transfer or an engine exists the library is open.
const curl_library& curl() { return *open_curl(); }

// The URL a request loads: its effective URL, with a GET's parameters
// form-encoded into the query (after "&" when it has one already).
tool::url parsed_url(const request& rq) {
    tool::url u(rq.effective_url().chars());
    http::add_query_parameters(u, rq);
    return u;
}

// When the thread's engine began its current piece of work (libcurl's
// action, or a paused transfer going on): a transfer's slice of the turn
// counts from it.
thread_local std::chrono::steady_clock::time_point slice_began;

void begin_slice() { slice_began = std::chrono::steady_clock::now(); }

bool slice_spent() {
    return std::chrono::steady_clock::now() - slice_began > std::chrono::microseconds(osx_inet_client::receive_slice_us);
}

chars trim(chars s) {
    while (s.length && (s[0] == ' ' || s[0] == '\t')) s.prune(1);
    while (s.length && (s.last() == ' ' || s.last() == '\t' || s.last() == '\r' || s.last() == '\n'))
        s = s.sub(0, s.length - 1);
    return s;
}

} // namespace

// One request on its way through libcurl. It holds the request and its client
// until the transfer completes.
struct curl_transfer {
    tool::handle<osx_inet_client> client;
    tool::handle<request> rq;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    string url;
    header_list received; // the headers of the latest response (a redirect's are dropped)
    string last_name;     // for a value continued on the next line
    bool head_read = false;
    bool completed = false; // the request has been completed or failed
    bool paused = false;    // its slice of the turn is spent: it goes on in the next
    bool resumed = false;   // going on from a pause: the next piece is read whatever the time
    char error[CURL_ERROR_SIZE] = {};

    ~curl_transfer() {
        if (easy) curl().easy_cleanup(easy);
        curl().slist_free_all(headers);
    }

    void fail(unsigned code) {
        if (completed || rq->abandoned()) return;
        completed = true;
        rq->done_with_failure(code);
    }
    bool read_head();
    void header_line(chars line);
    size_t body(const char* data, size_t n);
    void finish(CURLcode result);
};

// What the response's first bytes (or its end, for a response without a body)
// tell: the final URL, the status, the content type, the length and the
// headers. False when the request has failed here.
bool curl_transfer::read_head() {
    if (head_read) return !completed;
    head_read = true;
    long code = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (code <= 0) {
        fail(1); // no response message
        return false;
    }
    long redirects = 0;
    curl().easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    char* final_url = nullptr;
    if (redirects > 0 && curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url) {
        rq->content_url = final_url;
        rq->redirect_count += int(redirects);
    }
    rq->status = unsigned(code);
    rq->data.clear(); // the upload, sent by now
    if (!rq->accept_content_type(find_header(received, "Content-Type").c_str())) {
        fail(2);
        return false;
    }
    string length = find_header(received, "Content-Length");
    if (!length.is_empty()) rq->expected_length = std::atoll(length.c_str());
    for (const auto& it : received) rq->response_headers[it.key] = it.value;
    return true;
}

// One line of a response head: a status line starts a new response (after a
// redirect or an interim 1xx), a line that starts with white space continues
// the previous value.
void curl_transfer::header_line(chars line) {
    if (line.starts_with(chars("HTTP/"))) {
        received.clear();
        last_name.clear();
        return;
    }
    if (line.length && (line[0] == ' ' || line[0] == '\t')) {
        chars more = trim(line);
        if (!last_name.is_empty() && more.length) {
            string& v = received[last_name];
            v += ' ';
            v += more;
        }
        return;
    }
    int colon = line.index_of(':');
    if (colon <= 0) return;
    last_name = trim(line.sub(0, size_t(colon)));
    received[last_name] = trim(line.sub(size_t(colon) + 1));
}

size_t curl_transfer::body(const char* data, size_t n) {
    if (!read_head()) return CURL_WRITEFUNC_ERROR;
    // libcurl keeps the piece of a paused transfer and hands it over again
    // when the transfer goes on.
    if (!std::exchange(resumed, false) && slice_spent() && !rq->abandoned()) {
        paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    for (size_t at = 0; at < n && !rq->abandoned(); at += chunk_size) {
        size_t len = n - at < chunk_size ? n - at : chunk_size;
        rq->data_chunk_arrived(bytes(reinterpret_cast<const unsigned char*>(data) + at, len));
    }
    // A request given up while its body arrives ends the transfer, and
    // libcurl closes a connection whose response was not read to its end.
    return rq->abandoned() ? CURL_WRITEFUNC_ERROR : n;
}

void curl_transfer::finish(CURLcode result) {
    if (completed || rq->abandoned()) return;
    if (result != CURLE_OK) {
        rq->failure = error[0] ? error : curl().easy_strerror(result);
        tool::debug_printf(0, 1, "HTTP: %s: %s\n", url.c_str(), rq->failure.c_str());
        // libcurl's error number; "failed to start" reads as the system stream that did not open.
        fail(result == CURLE_FAILED_INIT ? 1u : unsigned(result));
        return;
    }
    if (!read_head()) return; // a response without a body has its head read here
    rq->data_chunk_arrived(bytes());
    completed = true;
    rq->done_with_success(rq->status);
}

// The transfer engine of one thread: a libcurl multi handle whose sockets and
// time-outs are watched on the thread's task queue. It is live until it shuts
// down (idle for a while, or stopped), and dead once its libuv handles have
// closed; its task queue then reaps it.
class curl_engine : public tool::async::entity {
public:
    explicit curl_engine(tool::async::dispatch* d);
    ~curl_engine() override;

    // The calling thread's live engine, made on first need; null when the
    // thread's task queue has shut down.
    static curl_engine* local();
    // The calling thread's live engine, or null.
    static curl_engine* live();

    void start(osx_inet_client* c, tool::handle<request> rq, const tool::url& u);
    // Cancels the transfers of `c`; null cancels all. Their requests fail with 0.
    void cancel(osx_inet_client* c);
    // Ends the transfer of a request given up, closing its connection; false
    // when this engine has none for it, or is inside libcurl now (the
    // transfer then ends on its next callback).
    bool abort(const request* rq);

    void stop() override { shut_down(); }
    bool is_live() const override { return multi != nullptr; }
    bool is_dead() const override { return !multi && open_handles == 0; }

    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker(); }
    tool::chars class_name() const override { return tool::chars("curl_engine"); }

private:
    struct watch { // one socket libcurl wants watched
        uv_poll_t poll;
        curl_engine* engine;
        curl_socket_t fd;
    };

    static int on_socket(CURL* easy, curl_socket_t fd, int what, void* self, void* socket_data);
    static int on_timer(CURLM* m, long ms, void* self);
    static void polled(uv_poll_t* p, int status, int events);
    static void timed_out(uv_timer_t* t);
    static void idle_expired(uv_timer_t* t);
    static void handle_closed(uv_handle_t* h);

    void act(curl_socket_t fd, int flags);
    // Transfers paused in this action go on in the next turn of the loop.
    void resume_paused_later();
    void resume(const request* rq);
    void collect_done();
    void remove(curl_transfer* t);
    void close_handle(uv_handle_t* h);
    void close_watch(watch* w);
    void shut_down();

    CURLM* multi = nullptr;
    uv_timer_t* timeout = nullptr; // libcurl's own time-outs
    uv_timer_t* idle = nullptr;    // the wait after the last transfer
    int open_handles = 0;          // libuv handles not yet closed
    int acting = 0;                // inside libcurl's socket action
    tool::array<curl_transfer*> transfers;
    tool::array<watch*> watches;
};

curl_engine::curl_engine(tool::async::dispatch* d) : entity(d) {
    uv_loop_t* l = loop();
    if (!l) return; // the queue has shut down: born dead
    if (!open_curl()) return; // no library: born dead, and requests fail
    multi = curl().multi_init();
    if (!multi) return;
    curl().multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, on_socket);
    curl().multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl().multi_setopt(multi, CURLMOPT_TIMERFUNCTION, on_timer);
    curl().multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    for (uv_timer_t** t : {&timeout, &idle}) {
        *t = new uv_timer_t;
        uv_timer_init(l, *t);
        (*t)->data = this;
        ++open_handles;
    }
}

curl_engine::~curl_engine() { shut_down(); }

curl_engine* curl_engine::live() {
    tool::async::dispatch* d = tool::async::dispatch::local();
    tool::async::entity* e = d->find([](tool::async::entity* x) { return x->is_of_type(marker()) && x->is_live(); });
    return static_cast<curl_engine*>(e);
}

curl_engine* curl_engine::local() {
    if (curl_engine* e = live()) return e;
    auto* made = new curl_engine(tool::async::dispatch::local());
    return made->is_live() ? made : nullptr; // a dead one is reaped by the queue
}

void curl_engine::start(osx_inet_client* c, tool::handle<request> rq, const tool::url& u) {
    auto* t = new curl_transfer;
    t->client = c;
    t->rq = rq;
    t->url = u.compose(false, true);
    t->easy = curl().easy_init();
    if (!t->easy) {
        t->fail(1);
        delete t;
        return;
    }
    CURL* e = t->easy;
    curl().easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl().easy_setopt(e, CURLOPT_PRIVATE, t);
    curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(e, CURLOPT_MAXREDIRS, max_redirects);
    curl().easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME, silence_limit_s);
    curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, +[](char* p, size_t, size_t n, void* x) -> size_t {
        static_cast<curl_transfer*>(x)->header_line(chars(p, n));
        return n;
    });
    curl().easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char* p, size_t, size_t n, void* x) -> size_t {
        return static_cast<curl_transfer*>(x)->body(p, n);
    });
    curl().easy_setopt(e, CURLOPT_WRITEDATA, t);
    // Checked about once a second even while nothing arrives: a request given
    // up then ends its transfer.
    curl().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(e, CURLOPT_XFERINFOFUNCTION,
                       +[](void* x, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                           return static_cast<curl_transfer*>(x)->rq->abandoned() ? 1 : 0;
                       });
    curl().easy_setopt(e, CURLOPT_XFERINFODATA, t);

    // The method, and the body when there is one; libcurl keeps its own copy,
    // which a 307 or 308 redirect sends again.
    const string& method = rq->method;
    bool has_body = !rq->data.is_empty();
    if (method == "HEAD")
        curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
    else if (method == "POST")
        curl().easy_setopt(e, CURLOPT_POST, 1L);
    else if (method != "GET")
        curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (has_body && method != "GET" && method != "HEAD") {
        curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(rq->data.size()));
        curl().easy_setopt(e, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(rq->data.head()));
    } else if (method == "POST") {
        curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl().easy_setopt(e, CURLOPT_COPYPOSTFIELDS, "");
    }

    // The request's headers in order. libcurl writes the body's length itself
    // (and none on a redirect that drops the body), and adds no "Expect: 100-continue".
    bool expect = false;
    for (const auto& it : rq->request_headers) {
        if (tool::equal_ignore_case(it.key.chars(), "Content-Length")) continue;
        string line = it.key;
        line += it.value.is_empty() ? ";" : ": ";
        line += it.value;
        t->headers = curl().slist_append(t->headers, line.c_str());
        expect = expect || tool::equal_ignore_case(it.key.chars(), "Expect");
    }
    if (!expect) t->headers = curl().slist_append(t->headers, "Expect:");
    curl().easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    // A proxy named by the request; else libcurl takes the system's settings.
    if (!rq->proxy_host.is_empty() && rq->proxy_port != request::no_proxy_port) {
        curl().easy_setopt(e, CURLOPT_PROXY, rq->proxy_host.c_str());
        curl().easy_setopt(e, CURLOPT_PROXYPORT, long(rq->proxy_port));
    }

    if (curl().multi_add_handle(multi, e) != CURLM_OK) {
        t->fail(1);
        delete t;
        return;
    }
    uv_timer_stop(idle);
    transfers.push(t);
    c->transfers.fetch_add(1, std::memory_order_acq_rel);
}

void curl_engine::remove(curl_transfer* t) {
    curl().multi_remove_handle(multi, t->easy);
    int i = transfers.index_of(t);
    if (i >= 0) transfers.remove(i);
}

// Completed transfers leave the engine: their requests complete, then the
// count of their client drops.
void curl_engine::collect_done() {
    int left = 0;
    while (CURLMsg* m = curl().multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURLcode result = m->data.result; // m is gone once the handle is removed
        curl_transfer* t = nullptr;
        curl().easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
        remove(t);
        t->finish(result);
        t->client->transfers.fetch_sub(1, std::memory_order_acq_rel);
        delete t;
    }
    if (transfers.is_empty() && multi) uv_timer_start(idle, idle_expired, osx_inet_client::idle_timeout_ms, 0);
}

void curl_engine::cancel(osx_inet_client* c) {
    if (!multi) return;
    tool::array<curl_transfer*> all = transfers;
    for (curl_transfer* t : all) {
        if (c && t->client != c) continue;
        remove(t);
        t->fail(0);
        t->client->transfers.fetch_sub(1, std::memory_order_acq_rel);
        delete t;
    }
    if (transfers.is_empty()) uv_timer_start(idle, idle_expired, osx_inet_client::idle_timeout_ms, 0);
}

bool curl_engine::abort(const request* rq) {
    if (!multi || acting) return false;
    for (curl_transfer* t : transfers) {
        if (t->rq.get() != rq) continue;
        remove(t);
        t->client->transfers.fetch_sub(1, std::memory_order_acq_rel);
        delete t;
        if (transfers.is_empty()) uv_timer_start(idle, idle_expired, osx_inet_client::idle_timeout_ms, 0);
        return true;
    }
    return false;
}

void curl_engine::act(curl_socket_t fd, int flags) {
    if (!multi) return;
    int running = 0;
    if (!acting) begin_slice();
    ++acting;
    curl().multi_socket_action(multi, fd, flags, &running);
    --acting;
    if (!multi) return;
    resume_paused_later();
    collect_done();
}

void curl_engine::resume_paused_later() {
    for (curl_transfer* t : transfers) {
        if (!t->paused || t->resumed) continue;
        t->resumed = true; // a going-on is posted once
        // The engine is found again then: a handle to it would stop it on its release.
        tool::handle<request> rq = t->rq;
        get_dispatch()->exec(
            [rq] {
                if (curl_engine* e = live()) e->resume(rq);
            },
            tool::async::waiting::no);
    }
}

void curl_engine::resume(const request* rq) {
    if (!multi) return;
    for (curl_transfer* t : transfers) {
        if (t->rq.get() != rq || !t->paused) continue;
        t->paused = false;
        begin_slice();
        ++acting;
        // Hands over the piece it kept, then asks for the transfer's next action.
        curl().easy_pause(t->easy, CURLPAUSE_CONT);
        --acting;
        if (!multi) return;
        resume_paused_later();
        collect_done();
        return;
    }
}

int curl_engine::on_socket(CURL*, curl_socket_t fd, int what, void* self, void* socket_data) {
    auto* en = static_cast<curl_engine*>(self);
    auto* w = static_cast<watch*>(socket_data);
    if (what == CURL_POLL_REMOVE) {
        if (w) en->close_watch(w);
        curl().multi_assign(en->multi, fd, nullptr);
        return 0;
    }
    if (!w) {
        uv_loop_t* l = en->loop();
        if (!l) return -1;
        w = new watch{{}, en, fd};
        if (uv_poll_init_socket(l, &w->poll, fd) != 0) {
            delete w;
            return -1;
        }
        w->poll.data = w;
        ++en->open_handles;
        en->watches.push(w);
        curl().multi_assign(en->multi, fd, w);
    }
    int events = (what & CURL_POLL_IN ? UV_READABLE : 0) | (what & CURL_POLL_OUT ? UV_WRITABLE : 0);
    return uv_poll_start(&w->poll, events, polled) == 0 ? 0 : -1;
}

void curl_engine::polled(uv_poll_t* p, int status, int events) {
    auto* w = static_cast<watch*>(p->data);
    int flags = status < 0 ? CURL_CSELECT_ERR
                           : (events & UV_READABLE ? CURL_CSELECT_IN : 0) | (events & UV_WRITABLE ? CURL_CSELECT_OUT : 0);
    w->engine->act(w->fd, flags);
}

// libcurl asks for a call after `ms` (0: as soon as possible), or for none (-1).
// It must not be called back from inside this callback, so even 0 waits for
// the loop.
int curl_engine::on_timer(CURLM*, long ms, void* self) {
    auto* en = static_cast<curl_engine*>(self);
    if (ms < 0)
        uv_timer_stop(en->timeout);
    else
        uv_timer_start(en->timeout, timed_out, uint64_t(ms), 0);
    return 0;
}

void curl_engine::timed_out(uv_timer_t* t) { static_cast<curl_engine*>(t->data)->act(CURL_SOCKET_TIMEOUT, 0); }

void curl_engine::idle_expired(uv_timer_t* t) {
    auto* en = static_cast<curl_engine*>(t->data);
    if (en->transfers.is_empty()) en->shut_down();
}

void curl_engine::handle_closed(uv_handle_t* h) {
    auto* en = static_cast<curl_engine*>(h->data);
    --en->open_handles;
    delete reinterpret_cast<uv_timer_t*>(h);
}

void curl_engine::close_handle(uv_handle_t* h) {
    if (!h || uv_is_closing(h)) return;
    uv_close(h, handle_closed);
}

void curl_engine::close_watch(watch* w) {
    int i = watches.index_of(w);
    if (i >= 0) watches.remove(i);
    uv_poll_stop(&w->poll);
    uv_close(reinterpret_cast<uv_handle_t*>(&w->poll), [](uv_handle_t* h) {
        auto* w = static_cast<watch*>(h->data);
        --w->engine->open_handles;
        delete w;
    });
}

void curl_engine::shut_down() {
    if (!multi) return;
    cancel(nullptr);
    curl().multi_cleanup(multi); // may still drop sockets through on_socket
    multi = nullptr;
    while (!watches.is_empty()) close_watch(watches.last());
    close_handle(reinterpret_cast<uv_handle_t*>(timeout));
    close_handle(reinterpret_cast<uv_handle_t*>(idle));
    timeout = idle = nullptr;
}

// ---- the client -----------------------------------------------------------------

osx_inet_client::~osx_inet_client() = default; // every transfer holds its client: none is left here

void osx_inet_client::exec(request* r) {
    tool::handle<request> rq(r);
    http::prepare_request_headers(*rq);
    tool::url u = parsed_url(*rq);
    if (u.hostname.is_empty()) {
        rq->done_with_failure(0);
        return;
    }
    // libcurl is first opened on the worker pool: mapping and relocating
    // its libraries takes tens of ms, which would stop the thread's timers
    // and input. Requests made meanwhile start once it is in.
    if (!curl_tried.load(std::memory_order_acquire)) {
        transfers.fetch_add(1, std::memory_order_acq_rel);
        tool::handle<osx_inet_client> self(this);
        const unsigned stops_then = stops.load(std::memory_order_acquire);
        auto go_on = [self, rq, u, stops_then] {
            self->transfers.fetch_sub(1, std::memory_order_acq_rel);
            if (rq->abandoned()) return;
            if (self->stops.load(std::memory_order_acquire) != stops_then) rq->done_with_failure(0);
            else self->start(rq, u);
        };
        if (tool::async::dispatch::local()->queue_work([] { open_curl(); }, go_on)) return;
        transfers.fetch_sub(1, std::memory_order_acq_rel);
    }
    start(rq, u);
}

void osx_inet_client::start(const tool::handle<request>& rq, const tool::url& u) {
    curl_engine* e = curl_engine::local();
    if (!e) {
        rq->done_with_failure(1);
        return;
    }
    e->start(this, rq, u);
}

void osx_inet_client::abort(request* rq) {
    tool::async::dispatch* d = tool::async::dispatch::local();
    if (!d) return;
    d->each([rq](tool::async::entity* e) {
        if (e->is_of_type(curl_engine::marker())) static_cast<curl_engine*>(e)->abort(rq);
    });
}

void osx_inet_client::stop() {
    stops.fetch_add(1, std::memory_order_acq_rel);
    tool::async::dispatch* d = tool::async::dispatch::local();
    d->each([this](tool::async::entity* e) {
        if (e->is_of_type(curl_engine::marker())) static_cast<curl_engine*>(e)->cancel(this);
    });
}

} // namespace html
