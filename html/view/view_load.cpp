// The data-loading road of the view: every resource a view needs is looked
// up in the first source that knows its URL (mounted archives, the bootstrap
// loader, the network, "data:", "home:", files) and the finished request goes
// to exactly one consumer.
//
// Requests that go on their way (network, host later) mark their element
// busy and incomplete and count in their document until dispatched.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/behaviors/ctl.h"
#include "html/view/event.h"
#include "html/view/user_exit.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "gool/image.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"
#include "tool/environment.h"
#include "tool/mm_file.h"
#include "tool/resources.h"
#include "tool/url.h"
#include "tool/utf8.h"
#include "tool/zip.h"

namespace html {

using tool::chars;
using tool::string;

std::function<bool(chars url, tool::array<unsigned char>& out)> view::bootstrap_loader;
unsigned view::fetch_wait_ms = 60000;
bool (*user_wants_out)(view* v) = nullptr;

namespace {

// What long_work_cut asked last, on this thread.
struct long_work_asking {
    static constexpr unsigned clock_steps = 256;
    unsigned done = clock_steps; // the first call reads the clock
    long long ask_at = 0;
    // The last answer for the view holds until the next asking: long work
    // nested in long work (a million blocks, each shaping its text) ends at
    // every level, not only at the one that happened to ask.
    bool out = false;
    view* asked_for = nullptr;
};
thread_local long_work_asking asking;

} // namespace

void long_work_resumes() { asking = long_work_asking(); }

bool long_work_cut(view* v, unsigned steps) {
    // A close is seen well within a second, and the asking costs next to nothing.
    constexpr long long every_ms = 40;
    constexpr unsigned clock_steps = long_work_asking::clock_steps;
    auto& [done, ask_at, out, asked_for] = asking;
    if (!user_wants_out) return false;
    done += steps;
    if (v == asked_for && done < clock_steps) return out;
    done = 0;
    long long now = tool::get_ticks();
    if (v == asked_for && now < ask_at) return out;
    ask_at = now + every_ms;
    asked_for = v;
    return out = user_wants_out(v);
}

namespace {

bool has(chars s, const char* prefix) { return s.starts_with(chars(prefix)); }

// The document that asked: the requesting element's, else the view's.
document* requesting_document(view* v, request* rq) {
    if (html::element* el = rq->element.ptr()) return el->doc();
    return v->doc();
}

// Sets and clears UI state bits as one change; styles that look at a changed
// bit are dropped.
void change_state(view& v, element* el, uint64_t on, uint64_t off) {
    uint64_t before = el->state;
    el->state = (before | on) & ~off;
    if ((before ^ el->state) & el->state_dependencies) el->drop_styles(&v);
}

// The request goes on its way: its element becomes busy and incomplete, and
// the document (the element's, else the view's) counts it.
void mark_pending(view& v, request* rq) {
    element* el = rq->element.ptr();
    if (el) change_state(v, el, element::STATE_BUSY | element::STATE_INCOMPLETE, 0);
    document* d = el ? el->doc() : v.doc();
    if (!d || rq->counted_in.ptr()) return;
    d->request_started(rq->data_type);
    rq->counted_in = d;
}

// A document that came over the network, or is held by one, reads nothing
// from the local disk.
bool from_network(document* d) { return d && !(document_features(d) & LOCAL_ORIGIN); }

// An address of the application's own files: the packed application's
// "this://app/", a file or a file beside the executable.
bool application_file(chars url) {
    tool::url u(url);
    return u.protocol == "this" || u.protocol == "file" || u.protocol == "home" ||
           (u.protocol.is_empty() && u.hostname.is_empty());
}

// "home:" paths stay inside the executable's folder: no absolute path, no
// ".." segment.
bool home_path_allowed(const tool::ustring& rel) {
    if (rel.is_empty() || rel[0] == u'/') return false;
    tool::wchars rest = rel.chars();
    while (rest.length) {
        int slash = rest.index_of(u'/');
        tool::wchars seg = slash < 0 ? rest : rest.sub(0, size_t(slash));
        if (seg == tool::wchars(u"..")) return false;
        rest = slash < 0 ? tool::wchars() : rest.sub(size_t(slash) + 1);
    }
    return true;
}

// A "home:" file reached through a symbolic link must still lie inside the
// executable's folder once every link is resolved. A path that does not
// resolve (a missing file) passes: opening it fails anyway.
bool home_file_inside(const tool::ustring& full) {
    tool::string file = tool::utf8(full.chars());
    char* real = realpath(file.c_str(), nullptr);
    if (!real) return true;
    tool::string home = tool::utf8(tool::get_home_dir(tool::ustring()).chars());
    char* real_home = realpath(home.c_str(), nullptr);
    bool inside = false;
    if (real_home) {
        size_t n = strlen(real_home);
        inside = strncmp(real, real_home, n) == 0 && (real[n] == '/' || (n && real_home[n - 1] == '/'));
    }
    free(real);
    free(real_home);
    return inside;
}

} // namespace

// Which item of a zip payload becomes the document; null when none does
// (the request then keeps the zip bytes).
tool::handle<tool::cabinet> make_cabinet_and_fetch_root(request* rq, string& name) {
    chars u = rq->url.chars();
    int hash = u.last_index_of('#');
    string root;
    if (hash > 0) {
        root = string(u.sub(size_t(hash) + 1));
        name = string(u.sub(0, size_t(hash))) + "/";
    } else {
        name = rq->url;
        if (!name.chars().ends_with(chars("/"))) name = name + "/";
    }
    tool::handle<tool::cabinet> cab = new tool::cabinet(32);
    tool::array<unsigned char> zip = rq->data;
    if (!cab->unzip(zip, string())) return nullptr;
    auto item_of = [&](const string& n) -> tool::cabinet::item* {
        tool::handle<tool::cabinet::item> it;
        if (!cab->items.find(n, it) || !it || it->is_dir) return nullptr;
        return it;
    };
    tool::cabinet::item* found = root.is_empty() ? nullptr : item_of(root);
    string found_name = root;
    for (const char* n : {"index.htm", "index.html", "main.htm", "main.html"}) {
        if (found) break;
        found = item_of(n);
        found_name = n;
    }
    if (!found) return nullptr;
    rq->data = found->data;
    rq->content_url = name + found_name;
    return cab;
}

void view::mount_archive(string name, tool::cabinet* c, int features) {
    archives.mount(std::move(name), c, features);
}

bool view::load_mounted_data(chars url, tool::array<unsigned char>& out, int reader) {
    if (archives.fetch(url, out, reader)) return true;
    if (view* o = owner()) return o->load_mounted_data(url, out, reader);
    return false;
}

bool view::postprocess_loaded_data(request* rq) {
    if (rq->data_type != RT_DATA_HTML && rq->data_type != RT_DATA_STYLE) return false;
    if (!tool::cabinet::is_zip_data(rq->data.items())) return true;
    string name;
    tool::handle<tool::cabinet> cab = make_cabinet_and_fetch_root(rq, name);
    if (!cab) return false;
    mount_archive(name, cab);
    return true;
}

bool view::do_load_data(request* rq) {
    // A missing item of a mounted archive completes as failed with 404, like
    // every other local answer, so its requester hears of it.
    auto served_from_archive = [&](tool::array<unsigned char>& bytes) {
        if (bytes.is_empty()) {
            rq->succeeded = false;
            rq->status = 404;
        } else {
            rq->data.take(bytes);
            rq->succeeded = true;
            rq->status = 200;
        }
        on_data_loaded(rq);
        return true;
    };
    tool::array<unsigned char> bytes;
    // Archives answer only what their mounter could have read itself: the
    // requester's features, capped by what the request carries.
    const int reader = document_features(requesting_document(this, rq)) & rq->features_cap;
    if (load_mounted_data(rq->url.chars(), bytes, reader)) return served_from_archive(bytes);
    // The application's own files ("this://app/", "file:", "home:") are no
    // network document's: refused before the host, which serves them, is
    // asked.
    if (application_file(rq->url.chars()) &&
        (from_network(requesting_document(this, rq)) || !(rq->features_cap & LOCAL_ORIGIN))) {
        rq->start(this);
        rq->done.exchange(1);
        rq->status = 404;
        rq->succeeded = false;
        rq->failure = feature_refusal(LOCAL_ORIGIN);
        debug_printf(0, 1, "access to \"%s\" from a network document denied\n", rq->url.c_str());
        on_data_loaded(rq);
        return true;
    }
    rq->start(this);
    if (host_callback) {
        if (host_callback->load_data(rq)) {
            if (rq->is_done()) return true; // cancelled by the host
            rq->succeeded = true;
            on_data_loaded(rq);
            return true;
        }
        if (rq->host_delayed == 1) {
            mark_pending(*this, rq);
            return false;
        }
    }
    if (rq->host_delayed == 1) return false;
    // The document's aliases rewrite the URL for the rest of the road; its
    // archives come next.
    string url = rq->url;
    if (document* d = requesting_document(this, rq)) {
        d->apply_url_alias(url);
        if (d->load_mounted_data(url.chars(), bytes, reader)) return served_from_archive(bytes);
    }
    if (view* o = owner()) return o->do_load_data(rq);
    if (bootstrap_loader && bootstrap_loader(url.chars(), bytes)) {
        rq->data.take(bytes);
        rq->succeeded = true;
        on_data_loaded(rq);
        return true;
    }

    tool::url u(url.chars());
    if (!u.hostname.is_empty() && u.port > 0) {
        mark_pending(*this, rq);
        rq->url = url; // the client fetches what the alias names
        document* asker = requesting_document(this, rq);
        if (from_network(asker) || !(rq->features_cap & LOCAL_ORIGIN)) send_as_page(rq, document_origin(asker));
        else send(rq);
        return false;
    }
    rq->done.exchange(1);
    bool local_denied = from_network(requesting_document(this, rq)) || !(rq->features_cap & LOCAL_ORIGIN);
    auto deny = [&] {
        rq->status = 404;
        rq->succeeded = false;
        rq->failure = feature_refusal(LOCAL_ORIGIN);
        debug_printf(0, 1, "access to \"%s\" from a network document denied\n", url.c_str());
        on_data_loaded(rq);
        return true;
    };
    string path_url = url;
    if (u.protocol == "res") {
        rq->status = 404;
        return true;
    }
    if (u.protocol == "data") {
        if (tool::crack_data_url(url.chars(), rq->mime_type, rq->data)) {
            rq->succeeded = true;
            on_data_loaded(rq);
        }
        return true;
    }
    if (u.protocol == "ostrel") { // the built-in resources: "ostrel:name" or "ostrel://name"
        tool::chars name = url.chars().sub(has(url.chars(), "ostrel://") ? 9 : 7);
        tool::ustring item = tool::url::unescape(name);
        tool::bytes b = get_resource(item.c_str());
        if (b.length) {
            rq->data.push(b.start, int(b.length));
            rq->succeeded = true;
        } else
            rq->status = 404;
        on_data_loaded(rq);
        return true;
    }
    if (u.protocol == "home") {
        if (local_denied) return deny();
        tool::chars named = url.chars().sub(has(url.chars(), "home://") ? 7 : 5);
        if (int q = named.index_of('?'); q >= 0) named = named.sub(0, size_t(q)); // the query names no file
        tool::ustring rel = tool::url::unescape(named);
        tool::ustring full = tool::get_home_dir(rel);
        if (!home_path_allowed(rel) || !home_file_inside(full)) {
            rq->status = 404;
            rq->succeeded = false;
            debug_printf(0, 1, "\"%s\" leaves the application's folder\n", url.c_str());
            on_data_loaded(rq);
            return true;
        }
        rq->content_url = tool::url::path_to_file_url(full.chars());
        path_url = rq->content_url;
    } else if (!(u.protocol.is_empty() || u.protocol == "file") || u.path.is_empty()) {
        rq->status = 404;
        return true;
    }
    if (local_denied) return deny();

    tool::url file(path_url.chars());
    tool::ustring path = tool::url::unescape(file.path.chars());
    tool::mm_file f;
    errno = 0;
    if (!f.open(path.c_str())) {
        rq->status = errno ? unsigned(errno) : 404u;
        rq->succeeded = false;
        string p = tool::utf8(path.chars());
        debug_printf(0, 1, "failed to load \"%s\" file, error=%d\n", p.c_str(), int(rq->status));
        on_data_loaded(rq);
        return true;
    }
    rq->data = tool::array<unsigned char>(tool::bytes(f.data, f.length));
    f.close();
    postprocess_loaded_data(rq);
    rq->succeeded = true;
    on_data_loaded(rq);
    return true;
}

void view::send_as_page(request* rq, const string& origin) {
    // Whatever road it came by: a request kept to its origin (fetch and the
    // loads that read) carries the engine's own "Origin" already.
    if (rq->reader_origin.is_empty()) drop_forbidden_headers(rq);
    auto refuse = [&](const string& why) {
        rq->start(this);
        rq->failure = why;
        debug_printf(0, 1, "HTTP: %s: %s\n", rq->url.c_str(), why.c_str());
        rq->done_with_failure(0);
    };
    if (forbidden_method(rq->method.chars())) return refuse(string().format("method '%s' is forbidden", rq->method.c_str()));
    if (url_origin(rq->url.chars()) == origin || sent_plainly(rq)) {
        send(rq);
        return;
    }
    // Another origin's server is asked first whether it takes such a request
    // from this page; refused unless it answers so.
    tool::handle<request> pre = preflight_for(rq, origin);
    tool::handle<request> held(rq);
    tool::weak_handle<pump> self(this);
    pre->set_callback([held, self, origin](request* answer) {
        pump* p = self.ptr();
        string why;
        if (p && preflight_allows(answer, held, origin, why)) {
            p->send(held);
            return true;
        }
        if (why.is_empty()) why = "the page went";
        // The page learns that it may not send it; why (which tells what
        // the server answered) goes to the debug output.
        held->failure = preflight_refusal(held, origin);
        tool::debug_printf(0, 1, "HTTP: %s: %s: %s\n", held->url.c_str(), held->failure.c_str(), why.c_str());
        if (p) held->start(p);
        held->done_with_failure(0);
        return true;
    });
    send(pre);
}

bool view::on_data_loaded(request* rq) {
    origin_rule(rq); // before anybody sees it
    rq->end();
    rq->done.exchange(1);
    if (rq->add_recipient(nullptr)) on_request_data_arrived(nullptr, rq);
    // The host hears of each request once, not again when it is dispatched.
    if (host_callback && !rq->host_told) {
        rq->host_told = true;
        if (host_callback->data_loaded(rq)) {
            rq->consumed = 1;
            return true;
        }
    }
    if (rq->run_callbacks()) return true;
    return false;
}

void view::set_host_callback(view_callback* cb) { host_callback = cb; }

bool view::request_keyboard(const string& text) { return host_callback && host_callback->request_keyboard(text); }

void view::graphics_critical_failure() {
    if (host_callback && host_callback->fn) host_callback->graphics_critical_failure(this);
    else if (view* o = owner()) o->graphics_critical_failure();
}

void view::set_icon_url(const string& url) {
    document* d = doc();
    tool::string resolved = d ? tool::combine_url(d->base_url(), url) : url;
    tool::handle<request> rq = new request(resolved.chars(), RT_DATA_IMAGE);
    rq->set_callback([this](request* r) {
        if (r->data.is_empty()) return false;
        tool::handle<gool::image> img = gool::image::create(r->data, r->url.chars());
        if (img) set_icon(img);
        return true;
    });
    request_data(rq);
}

bool view::fetch_request_data(request* rq, bool wait) {
    rq->synchronous = wait;
    rq->destination_view = this;
    // The requesting element (else the document) may answer first.
    tool::handle<element> asker(rq->element.ptr());
    if (!asker) asker = doc();
    if (asker) asker->on_data_request(*this, rq);
    if (!rq->is_done() && do_load_data(rq)) return true;
    if (!wait) return rq->is_done();
    // Whatever road asks, a document of lower trust never holds the window's
    // thread (the application's own pages with it) for as long as a server
    // likes: its request goes on without a waiter, and the caller has nothing.
    if (!rq->is_done() && !may_wait_for_loads(requesting_document(this, rq))) {
        debug_printf(0, 1, "%s: a network page loads nothing synchronously\n", rq->url.c_str());
        return false;
    }
    // The HTTP clients report through this thread's task queue: run it while
    // waiting. The window's loop does not turn meanwhile, so the wait itself
    // asks whether the user wants out (a close, a termination signal).
    long long until = tool::get_ticks() + fetch_wait_ms;
    tool::async::dispatch* d = tool::async::dispatch::local();
    tool::handle<view> self(this);
    while (!rq->is_done() && tool::get_ticks() < until && !long_work_cut(this)) {
        if (d) d->run_posted();
        std::this_thread::yield();
    }
    if (!rq->is_done()) return false;
    // The waiting caller reads the data at once, before its dispatch: the
    // origin rule goes first.
    origin_rule(rq);
    return true;
}

bool view::request_data(request* rq) {
    tool::handle<request> hold(rq);
    if (!fetch_request_data(rq, false)) return false;
    dispatch_request(hold);
    return true;
}

void view::dispatch_request(tool::handle<request> rq) {
    origin_rule(rq);
    rq->end();
    if (element* counted_in = rq->counted_in.ptr()) {
        rq->counted_in = nullptr;
        document* d = static_cast<document*>(counted_in);
        bool counted = d->request_arrived(rq->data_type);
        // The last request of a parsed document completes it; requests that
        // arrive while it is parsed leave that to the parse's end.
        if (counted && d->pending_requests == 0 && d->load_state == 1 && d->pview() == this) on_document_complete(d);
    }
    struct recipient_at_end {
        view* v;
        request* rq;
        ~recipient_at_end() {
            if (rq->add_recipient(nullptr)) v->on_request_data_arrived(nullptr, rq);
        }
    } at_end{this, rq};
    if (rq->consumed == 1) return;
    pump* dest = rq->destination_view.ptr();
    if (dest && dest != static_cast<pump*>(this)) {
        dest->dispatch_request(rq);
        return;
    }
    tool::handle<element> el(rq->element.ptr());
    if (el && (rq->data_type == RT_DATA_HTML || rq->data_type == RT_DATA_RAW))
        change_state(*this, el, 0, element::STATE_BUSY | (rq->data.is_empty() ? 0 : uint64_t(element::STATE_INCOMPLETE)));
    postprocess_loaded_data(rq);
    if (rq->run_callbacks()) return;
    if (on_data_loaded(rq)) return;
    if (rq->synchronous) return;
    // An element that asked and is gone since gets nothing, and nobody takes
    // it in its place: the page a removed frame asked for is no document of
    // the window's.
    if (!el && rq->element.proxy()) return;
    if (el) {
        if (rq->add_recipient(el)) on_request_data_arrived(el, rq);
        if (el->pview()) el->on_data_arrived(*this, rq);
        return;
    }
    if (rq->data_type == RT_DATA_HTML) load_document_request(rq);
    else if (tool::handle<document> d = doc()) d->on_data_arrived(*this, rq);
}

// The element's behaviors subscribed to data arrival, in attachment order;
// the first that answers ends the walk.
template <typename F> static bool offer_data(view& v, element* el, F call) {
    if (!el) return false;
    tool::handle<element> hold(el);
    for (tool::handle<ctl> c(el->behavior); c; c = c->next)
        if ((c->subscription & HANDLE_DATA_ARRIVED) && call(c)) return true;
    return false;
}

bool view::on_element_data_request(element* el, request* rq) {
    return offer_data(*this, el, [&](ctl* c) { return c->on_data_request(*this, el, rq); });
}

bool view::on_element_data_arrived(element* el, request* rq) {
    return offer_data(*this, el, [&](ctl* c) { return c->on_data_arrived(*this, el, rq); });
}

void view::bind_request_element(element* el, request* rq) {
    if (el && rq && rq->add_requester(el)) on_data_request_notify(el, rq);
}

bool element::on_data_request(view& v, request* rq) {
    // The ancestors see the request first (a frame resolves what its nested
    // document asks of the page around it); their answer does not count.
    if (element* p = parent_element()) p->on_data_request(v, rq);
    return v.on_element_data_request(this, rq);
}

} // namespace html
