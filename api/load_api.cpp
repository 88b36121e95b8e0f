// Putting documents into windows and answering the engine's data requests:
// files and URLs, HTML bytes, the host's data now or later, and the host's own
// resource archives.
#include <unistd.h>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "engine/xdomjs/window/xview.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "tool/async/dispatch.h"
#include "tool/match.h"
#include "tool/sar.h"
#include "tool/url.h"
#include "tool/utf8.h"

namespace ostrel::api {

// Tries the patterns in table order and answers the type of the first that matches, so "a.css"
// gives RT_DATA_STYLE; a URL that matches none counts as HTML.
int data_type_of(tool::chars url) {
    static const struct {
        const char* pattern;
        int type;
    } kinds[] = {
        {"*.png", html::RT_DATA_IMAGE},  {"*.gif", html::RT_DATA_IMAGE}, {"*.jpg", html::RT_DATA_IMAGE},
        {"*.jpeg", html::RT_DATA_IMAGE}, {"*.css", html::RT_DATA_STYLE}, {"*.doz", html::RT_DATA_SCRIPT},
        {"*.js", html::RT_DATA_SCRIPT},
    };
    for (const auto& k : kinds)
        if (tool::match(url, tool::chars(k.pattern))) return k.type;
    return html::RT_DATA_HTML;
}

// Gives relative names a base, keeps names that carry a scheme, and takes the rest as file paths.
// With the current directory "/home/u", "../a.htm" first becomes "./../a.htm", then the file URL
// of "/home/u/" followed by "../a.htm"; the ".." is not resolved here.
tool::string file_name_to_url(tool::wchars name) {
    tool::string n = tool::utf8(name);
    // "./a.htm" and "../a.htm" are relative to the process's current directory.
    if (n.chars().starts_with(tool::chars("../"))) n = tool::string("./") + n;
    if (n.chars().starts_with(tool::chars("./"))) {
        char cwd[1024];
        // When the directory can't be read or doesn't fit the buffer, the name falls through to
        // the checks below, still with its "./".
        if (getcwd(cwd, sizeof cwd)) {
            tool::string dir(cwd);
            if (!dir.chars().ends_with(tool::chars("/"))) dir = dir + "/";
            return tool::url::path_to_file_url(dir.chars()) + tool::string(n.chars().sub(2));
        }
    }
    // A colon anywhere is enough to count as a URL, which is escaped rather than turned into a
    // file path.
    if (tool::match(n.chars(), tool::chars("*://*")) || tool::match(n.chars(), tool::chars("*:*")))
        return tool::url::escape(n.chars(), false, true);
    return tool::url::path_to_file_url(n.chars());
}

} // namespace ostrel::api

using namespace ostrel::api;

namespace {
// A null host string becomes an empty range, so callers can convert optional arguments unchecked.
tool::wchars wide(const OSTREL_CHAR* s) { return s ? tool::wchars(s) : tool::wchars(); }
} // namespace

BOOL OstrelLoadFile_api(HWINDOW hwnd, const OSTREL_CHAR* filename) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return false;
    // Resolved before the call is carried over, so a relative name uses the current directory as
    // it is on entry.
    tool::string url = file_name_to_url(wide(filename));
    return marshal<BOOL>(v.get(), false, false,
                         [url](html::view* view) -> BOOL { return view->load_url(url, false); });
}

BOOL OstrelLoadHtml_api(HWINDOW hwnd, const BYTE* html, UINT length, const OSTREL_CHAR* base_url) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return false;
    tool::string url = tool::utf8(wide(base_url));
    tool::array<unsigned char> bytes;
    // Null or zero-length HTML leaves the array empty, and the load still goes ahead with an empty
    // document.
    if (html && length) bytes.push(html, int(length));
    // A call that timed out never loaded anything: it answers false.
    return marshal<BOOL>(v.get(), true, false, [url, bytes](html::view* view) -> BOOL {
        // The request is built as already finished: data, success flag and status are in place
        // before the view sees it, so nothing is fetched for the document itself.
        tool::handle<html::request> rq = new html::request(url.chars(), html::RT_DATA_HTML);
        rq->method = "-push-";
        rq->destination_view = view;
        rq->data = bytes;
        rq->succeeded = true;
        rq->status = 200;
        view->on_data_loaded(rq);
        return view->load(rq);
    });
}

BOOL OstrelSetHomeURL_api(HWINDOW hwnd, const OSTREL_CHAR* url) {
    tool::handle<html::view> v = view_of_window(hwnd);
    // The cast also yields null for a null view, so one check covers both an unknown window and
    // another kind of view.
    auto* xv = dynamic_cast<qjs::xview*>(v.get());
    if (!xv) return false;
    xv->home_url = tool::utf8(wide(url));
    return true;
}

// Works only while the view has a host_load_request set: it fills in that request's data and
// leaves its status and dispatching alone. The URL argument is ignored.
BOOL OstrelDataReady_api(HWINDOW hwnd, const OSTREL_CHAR*, const BYTE* data, UINT length) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v || !data || !length || !v->host_load_request) return false;
    v->host_load_request->data = tool::array<unsigned char>(tool::bytes(data, length));
    return true;
}

// Completes a request in one of two ways. A request_id above 1000 names a pending request;
// anything lower, null included, makes a new one whose type comes from the uri.
BOOL OstrelDataReadyAsync_api(HWINDOW hwnd, const OSTREL_CHAR* uri, const BYTE* data, UINT length,
                              void* request_id) {
    tool::handle<html::view> v = view_of_window(hwnd);
    if (!v) return false;
    tool::handle<html::request> rq;
    if (reinterpret_cast<uintptr_t>(request_id) > 1000) {
        // Only a request the view handed to the host and still holds for it
        // is completed; taking it out consumes the reference held for the
        // host, so a second call for it finds nothing.
        rq = html::view_callback::take_from_host(v.get(), request_id);
        if (!rq) return false;
        // Empty data is accepted here and completes the pending request with no bytes, while the
        // branch without a request refuses it.
        rq->data = data && length ? tool::array<unsigned char>(tool::bytes(data, length)) : tool::array<unsigned char>();
        rq->host_delayed = 0;
    } else {
        if (!data || !length) return false;
        tool::string url = tool::utf8(wide(uri));
        rq = new html::request(url.chars(), data_type_of(url.chars()));
        rq->data = tool::array<unsigned char>(tool::bytes(data, length));
    }
    rq->succeeded = true;
    // A status already set is kept: 0 becomes 200, but 404 stays 404.
    if (!rq->status) rq->status = 200;
    rq->done.exchange(1);
    // The posted function holds counted handles to view and request, so both outlive this call.
    // True means the dispatch was queued, not that it has run.
    v->post_function([v, rq] { v->dispatch_request(rq); }, tool::async::waiting::no);
    return true;
}

HSARCHIVE OstrelOpenArchive_api(const BYTE* data, UINT length) {
    if (!data || !length) return nullptr;
    tool::handle<tool::sar> archive = new tool::sar();
    if (!archive->unpack(tool::bytes(data, length)) || archive->items.is_empty()) return nullptr;
    // Hands the reference to the host, which gives it back through OstrelCloseArchive_api; on the
    // failure return above, the handle drops it instead.
    return archive.detach();
}

BOOL OstrelGetArchiveItem_api(HSARCHIVE archive, const OSTREL_CHAR* name, const BYTE** data, UINT* length) {
    if (!archive || !data || !length) return false;
    // A null name gives an empty item, so the host gets null, 0 and false, just as for an item of
    // zero length.
    tool::bytes item = name ? static_cast<tool::sar*>(archive)->get(name) : tool::bytes();
    *data = item.length ? item.start : nullptr;
    *length = UINT(item.length);
    return item.length != 0;
}

BOOL OstrelCloseArchive_api(HSARCHIVE archive) {
    if (!archive) return false;
    // Drops the reference handed out on opening, so each opened archive is closed once and its
    // handle not used afterwards.
    static_cast<tool::sar*>(archive)->release();
    return true;
}
