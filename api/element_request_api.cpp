// Data a host asks the engine to fetch for an element: a URL loaded as a
// resource of a kind, or a GET or POST with name/value parameters. The data
// reaches the element later through the view's completion path.
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "html/view/request.h"
#include "html/view/view.h"

using namespace ostrel::api;

namespace {

// The checks both share, in their order: the handle (2), the URL (4), the view (3).
INT check(HELEMENT he, const OSTREL_CHAR* url, tool::handle<html::element>& el, tool::handle<html::view>& v) {
    el = element_of_handle(he);
    if (!el) return 2;
    if (!url) return 4;
    v = el->pview();
    return v ? 0 : 3;
}

} // namespace

INT OstrelRequestElementData_api(HELEMENT he, const OSTREL_CHAR* url, UINT data_type, HELEMENT initiator) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = check(he, url, el, v)) return code;
    const tool::string u{tool::wchars(url)};
    return on_view_thread(v.get(), std::move(el), [u, data_type, initiator](html::view* view, html::element* e) -> INT {
        tool::handle<html::request> rq = new html::request(u.chars(), int(data_type));
        rq->element = e;
        rq->second_element = element_of_handle(initiator); // a stale one: none
        (void)view->request_data(rq.get());
        return 0;
    });
}

INT OstrelHttpRequest_api(HELEMENT he, const OSTREL_CHAR* url, UINT data_type, UINT request_type, REQUEST_PARAM* params,
                          UINT n_params) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT code = check(he, url, el, v)) return code;
    const tool::string u{tool::wchars(url)};
    // Copied now: the caller's array may go once the call returns.
    tool::array<html::request_param> pairs;
    if (params)
        for (UINT i = 0; i < n_params; ++i)
            pairs.push({tool::ustring(tool::wchars(params[i].name ? params[i].name : u"")),
                        tool::ustring(tool::wchars(params[i].value ? params[i].value : u""))});
    return on_view_thread(v.get(), std::move(el),
                          [u, data_type, request_type, pairs](html::view* view, html::element* e) -> INT {
                              if (request_type > 3) return 4;
                              tool::handle<html::request> rq = new html::request(u.chars(), int(data_type));
                              if (request_type & 1) rq->method = "POST";
                              rq->element = e;
                              rq->parameters = pairs;
                              // Types 2 and 3 ask for the data during the call; when it
                              // comes later, it still reaches the element.
                              bool at_once = view->request_data(rq.get());
                              return request_type >= 2 && !at_once ? 5 : 0;
                          });
}
