#pragma once
// html::view_callback: the host's notification function for one window and
// its parameter. Each operation fills a record of api/ostrel_notify.h, calls
// the host and reads its answer; without a host function every operation
// does nothing and answers false. The last release tells the host (code 5).
#include "html/view/iwindow.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

struct OSTREL_CALLBACK_NOTIFICATION;

namespace html {

class view;
class request;
class element;
class node;
class ctl;

// The host API's handle of the node (kind 1), made on first use and kept in
// the node; null for null.
void* host_handle_of(node* n);
void* host_handle_of(element* el);
// The node / element a value holds (an object value holding a node, as a
// script Node or Element converts to); null when it holds none.
node* node_of(const tool::value& v);
element* element_of(const tool::value& v);

class view_callback : public tool::resource {
public:
    using host_function = uint32_t (*)(OSTREL_CALLBACK_NOTIFICATION* record, void* param);
    view_callback(view* v, host_function f, void* param) : v(v), fn(f), param(param) {}

    // The host's data for the request; true when it has its data (or was
    // cancelled), false when the road goes on (or waits: host_delayed).
    virtual bool load_data(request* rq);
    // True when the host consumed the data.
    virtual bool data_loaded(request* rq);
    // A behavior the host makes for the name; none here (the host API's
    // callback asks the host with notification 4).
    virtual tool::handle<ctl> create_behavior(element* el, tool::chars name);
    virtual void post_notify(uint64_t wparam, uint64_t lparam);
    virtual bool request_keyboard(const tool::string& text);
    virtual void invalidate_rect(const recti& r);
    virtual void set_cursor(unsigned kind, const char* url);
    virtual void graphics_critical_failure(view* v);
    void final_release() override;

    // Requests whose data the host delivers later (load-data answers 2 and
    // 3) are held here, one reference each, by view: only an identifier found
    // here is a request the host may complete, and completing it takes it out.
    static void hold_for_host(view* v, request* rq);
    // The held request with that identifier, taken out of the registry with
    // its reference; null when the view holds none such.
    static tool::handle<request> take_from_host(view* v, const void* id);
    // Lets go of what the view's host never completed (the view stops).
    static void release_host_requests(view* v);

    view* v; // not counted
    host_function fn;
    void* param;

protected:
    // Fills the record's code and window handle and calls the host.
    uint32_t call(OSTREL_CALLBACK_NOTIFICATION* record, unsigned code);
};

} // namespace html
