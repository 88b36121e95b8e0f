// The data-loading road of the view: every resource a view needs is looked
// up in the first source that knows its URL (mounted archives, the bootstrap
// loader, the network, "data:", "home:", files) and the finished request goes
// to exactly one consumer.
//
// todo: the document's aliases,
// archives and pending counts, the busy and incomplete states of the
// requesting element and built-in "ostrel:" resources come with their owners.
#include <cerrno>
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "gool/image.h"
#include "tool/async/dispatch.h"
#include "tool/environment.h"
#include "tool/mm_file.h"
#include "tool/url.h"
#include "tool/utf8.h"
#include "tool/zip.h"

namespace html {

using tool::chars;
using tool::string;

std::function<bool(chars url, tool::array<unsigned char>& out)> view::bootstrap_loader;
unsigned view::fetch_wait_ms = 60000;

namespace {

bool has(chars s, const char* prefix) { return s.starts_with(chars(prefix)); }

// The document that asked: the requesting element's, else the view's.
document* requesting_document(view* v, request* rq) {
    if (html::element* el = rq->element.ptr()) return el->doc();
    return v->doc();
}

// A document that came over the network reads nothing from the local disk.
bool from_network(document* d) {
    if (!d) return false;
    tool::url u(d->url.chars());
    return !u.hostname.is_empty() && u.port > 0;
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

void view::mount_archive(string name, tool::cabinet* c) {
    if (!c) return;
    if (!name.chars().ends_with(chars("/"))) name = name + "/";
    for (int i = 0; i < archive_names.size(); ++i)
        if (archive_names[i] == name) {
            archives[i] = c;
            return;
        }
    archive_names.push(name);
    archives.push(tool::handle<tool::cabinet>(c));
}

bool view::load_mounted_data(chars url, tool::array<unsigned char>& out) {
    for (int i = 0; i < archives.size(); ++i) {
        chars name = archive_names[i].chars();
        if (!url.starts_with(name)) continue;
        string item = tool::utf8(tool::url::unescape(url.sub(name.length)).chars());
        tool::handle<tool::cabinet::item> it;
        if (archives[i]->items.find(item, it) && it && !it->is_dir) out = it->data;
        return true;
    }
    if (view* o = owner()) return o->load_mounted_data(url, out);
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
    if (load_mounted_data(rq->url.chars(), bytes)) return served_from_archive(bytes);
    rq->start(this);
    if (host_callback) {
        if (host_callback->load_data(rq)) {
            if (rq->is_done()) return true; // cancelled by the host
            rq->succeeded = true;
            on_data_loaded(rq);
            return true;
        }
        // todo: a delayed request marks its element busy and counts in its document.
    }
    if (rq->host_delayed == 1) return false;
    if (view* o = owner()) return o->do_load_data(rq);
    if (bootstrap_loader && bootstrap_loader(rq->url.chars(), bytes)) {
        rq->data.take(bytes);
        rq->succeeded = true;
        on_data_loaded(rq);
        return true;
    }

    tool::url u(rq->url.chars());
    if (!u.hostname.is_empty() && u.port > 0) {
        send(rq);
        return false;
    }
    rq->done.exchange(1);
    bool local_denied = from_network(requesting_document(this, rq));
    auto deny = [&] {
        rq->status = 404;
        rq->succeeded = false;
        debug_printf(0, 1, "access to \"%s\" from a network document denied\n", rq->url.c_str());
        on_data_loaded(rq);
        return true;
    };
    string path_url = rq->url;
    if (u.protocol == "res") {
        rq->status = 404;
        return true;
    }
    if (u.protocol == "data") {
        if (tool::crack_data_url(rq->url.chars(), rq->mime_type, rq->data)) {
            rq->succeeded = true;
            on_data_loaded(rq);
        }
        return true;
    }
    if (u.protocol == "ostrel") { // todo: the application's built-in resources
        rq->status = 404;
        on_data_loaded(rq);
        return true;
    }
    if (u.protocol == "home") {
        if (local_denied) return deny();
        tool::ustring rel = tool::url::unescape(rq->url.chars().sub(has(rq->url.chars(), "home://") ? 7 : 5));
        if (!home_path_allowed(rel)) {
            rq->status = 404;
            rq->succeeded = false;
            debug_printf(0, 1, "\"%s\" leaves the application's folder\n", rq->url.c_str());
            on_data_loaded(rq);
            return true;
        }
        rq->content_url = tool::url::path_to_file_url(tool::get_home_dir(rel).chars());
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

bool view::on_data_loaded(request* rq) {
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
    tool::handle<request> rq = new request(url.chars(), RT_DATA_IMAGE);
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
    if (!rq->is_done() && do_load_data(rq)) return true;
    if (!wait) return rq->is_done();
    // The HTTP clients report through this thread's task queue: run it while waiting.
    long long until = tool::get_ticks() + fetch_wait_ms;
    tool::async::dispatch* d = tool::async::dispatch::local();
    while (!rq->is_done() && tool::get_ticks() < until) {
        if (d) d->run_posted();
        std::this_thread::yield();
    }
    return rq->is_done();
}

bool view::request_data(request* rq) {
    tool::handle<request> hold(rq);
    if (!fetch_request_data(rq, false)) return false;
    dispatch_request(hold);
    return true;
}

void view::dispatch_request(tool::handle<request> rq) {
    rq->end();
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
    postprocess_loaded_data(rq);
    if (rq->run_callbacks()) return;
    if (on_data_loaded(rq)) return;
    if (rq->synchronous) return;
    if (html::element* el = rq->element.ptr()) {
        if (rq->add_recipient(el)) on_request_data_arrived(el, rq);
        return;
    }
    if (rq->data_type == RT_DATA_HTML) load_document_request(rq);
}

} // namespace html
