#pragma once
// qjs::xview: the script-enabled view, the layer between the document view and
// the platform view. Every new document gets its own script context, in
// which the init script, then the document's script elements run; events
// reach scripts before the elements' behaviors; script timers, posted
// functions, hotkeys and script jobs run here; window notifications become
// view-level events for the scripts' global listeners.
//
// Its event_target part holds the view's global (document-wide and
// window-level) script subscriptions.
//
// Files: xview.cpp (documents, idle work, window events, stop),
// xview_delivery.cpp (events, timers, hotkeys, posted functions),
// global_object.cpp (the document global's functions), window_class.cpp (the
// Window class and object), script_calls.cpp (calls into scripts, variables,
// element values), prototypes.cpp (classes and aspects from styles, size and
// visibility notifications).
#include <functional>
#include "engine/xdomjs/runtime/hvalue.h"
#include "html/view/event_table.h" // the global records are destroyed with the view
#include "html/view/event_target.h"
#include "html/view/view.h"
#include "tool/array.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

struct JSContext;
namespace html {
class handler_list_v;
}

namespace qjs {

// As an event target its list holds the document-wide subscriptions.
class xcontext;

class xview : public html::view, public html::event_target {
public:
    xview();
    explicit xview(const html::window_params& params);
    ~xview() override;

    // --- Documents (xview.cpp).
    // A new document gets its context, the debugger peer (debug mode), the
    // init script, then "newdocument".
    void on_load_start(html::document* d) override;
    // "ready" is posted, then the document's script elements run in
    // document order, then the document object's ready(). A document of
    // lower trust has its scripts' sources fetched while the loop turns:
    // they still run in order, then ready(), then "ready" is posted, and its
    // load waits for them.
    void on_load_end(html::document* d, bool replaced) override;
    // Goes on with the document's script elements from where they stopped
    // (a source on its way); nothing while the walk is on the stack.
    void walk_scripts(html::document* d);
    // What takes the document's walk on, for a callback: holds neither.
    std::function<void()> resumer(html::document* d);
    // A start content given as a script tree (`new Window({html: <div/>})`)
    // is rendered into a new document of the creator's URL; a URL or markup
    // loads as in any view.
    bool set_start_content_from(const html::window_params& params) override;
    // The global subscriptions made by the document's scripts go, the task
    // queue runs once and the runtime collects.
    bool on_unload(html::document* d) override;
    // The document that went strays: its elements and their script objects
    // keep each other alive until then.
    // The view's script state goes: parameters, global subscriptions, the
    // Window object (and on the main window the shared object), its use of
    // the runtime.
    void stop() override;
    // The return value in the document's context; empty without a document.
    tool::value get_retval() override;
    // The name "graphics" makes the script canvas; others the base's.
    tool::handle<html::ctl> create_behavior(html::element* el, tool::chars name) override;
    // An element's script painter of the layer draws it (canvas.cpp); true
    // when it answered true.
    bool on_element_draw_background(gool::graphics* g, html::element* el, gool::pointi origin) override;
    bool on_element_draw_content(gool::graphics* g, html::element* el, gool::pointi origin) override;
    bool on_element_draw_foreground(gool::graphics* g, html::element* el, gool::pointi origin) override;
    bool on_element_draw_outline(gool::graphics* g, html::element* el, gool::pointi origin) override;
    // The debug module's resource-arrival handler hears of every request.
    bool on_data_loaded(html::request* rq) override;
    void notify_resource_arrival(tool::handle<html::request> rq);
    // The request notifications (fetch.cpp): "onrequest" of the requesting
    // element (the Window object for the view's document) sees a request
    // before it is loaded and may answer it; "onrequestresponse" sees each
    // request delivered to an element or to the view.
    bool on_element_data_request(html::element* el, html::request* rq) override;
    void on_data_request_notify(html::element* el, html::request* rq) override;
    void on_request_data_arrived(html::element* el, html::request* rq) override;

    // --- Idle work: the task queue, then one script job per idle call.
    bool wants_idle() override;
    bool exec_idle() override;
    // The thread's runtime exists and has a job pending.
    static bool has_pending_script_jobs();

    // --- Window events, delivered to the view's global listeners.
    void on_size(html::sizei sz) override;               // "size", sent
    void on_move() override;                             // "move", sent
    void on_window_state_changed() override;             // "statechange", posted
    bool on_activate(int mode) override;                 // "activate" (reason: mode), posted
    void on_start_ui_replacement() override;             // "replacementstart", posted
    void on_end_ui_replacement() override;               // "replacementend", posted
    void on_resolution_changed(gool::sizei ppi) override; // "resolutionchange", posted
    void on_media_changed() override;                    // "mediachange", posted
    // The window moved to another desktop space: "spacechange", posted.
    virtual void on_space_changed();

    // The element leaves its document: its class is unmounted, and the
    // document-wide subscriptions it owns go (prototypes.cpp).
    void on_element_removing(html::element* el) override;

    // --- Classes and aspects from styles (prototypes.cpp). After an element's
    // style was resolved: a mount the reactor left pending, then the style's
    // "prototype" class, then its "aspect" functions.
    void on_style_resolved(html::element* el, html::style* previous) override;
    // The element's script object becomes an instance of the named class
    // (found as a global, else as an export of the style's module); a
    // previous class of another name is unmounted first.
    void process_prototype(tool::handle<html::element> el, tool::string name, tool::string previous);
    // Aspects new to the element are called once; applied ones the list no
    // longer holds get their "detached" call.
    void process_handlers(tool::handle<html::element> el, const html::handler_list_v& aspects);
    // Reads which optional methods the element's script object answers into
    // the element's flags.
    void on_element_prototype_change(xcontext& c, html::element* el);
    // Size and visibility reach the methods the element's class declares:
    // "onsizechange" hears "sizechange" (behaviors do not), "onsizechanging"
    // is called before a new width or height, "onvisibilitychange" hears
    // "visualstatechange".
    void on_element_client_size_changed(html::element* el) override;
    void on_element_client_size_changing(html::element* el, bool is_width, int size) override;
    bool may_have_on_size_handler(html::element* el) override;
    void on_element_visibility_changed(html::element* el, bool visible) override;

    // --- Element values (script_calls.cpp): with a script object, its
    // "value" property; without, the behaviors' value.
    bool get_element_value(html::element* el, tool::value& out, unsigned flag) override;
    bool set_element_value(html::element* el, const tool::value& v, unsigned flag) override;
    // A value holding a signal (a Signal object) binds the element to it:
    // the element shows the signal's value from then on, and the value
    // changes the element raises go into the signal (value_to_signal).
    bool set_element_native_value(tool::handle<html::element> el, const tool::value& val, unsigned flag) override;
    void value_to_signal(xcontext& xc, html::element* el);
    // Synchronous script dispatches running now (element and window
    // dispatchEvent share the count).
    int event_dispatch_depth = 0;

    // --- Delivery (xview_delivery.cpp): scripts see an element's events
    // before its behaviors; a script handler answering true keeps them
    // from the behaviors.
    bool on_element_event(html::element* el, html::event_mouse& e) override;
    bool on_element_event(html::element* el, html::event_key& e) override;
    bool on_element_event(html::element* el, html::event_focus& e) override;
    bool on_element_event(html::element* el, html::event_scroll& e) override;
    bool on_element_event(html::element* el, html::event_behavior& e) override;
    bool on_element_event(html::element* el, html::event_command& e) override;
    bool on_element_event(html::element* el, html::event_exchange& e) override;
    bool on_element_event(html::element* el, html::event_gesture& e) override;
    bool on_element_timer(html::element* el, html::timer_def& t) override;
    // The element's script side (its document's context); the view's
    // listeners for a null element.
    bool handle_element_event(tool::handle<html::element> el, html::event& ev);
    // An event with no target element: the global subscriptions newest
    // first, then the "on ..." methods of the Window object's classes.
    bool handle_view_event(html::event& ev);
    // Before the sinking and after the bubbling walk: every event reaches
    // the view's listeners (behavior events the base left unhandled).
    bool on(html::view& v, html::element* el, html::event_mouse& e) override;
    bool on(html::view& v, html::element* el, html::event_key& e) override;
    bool on(html::view& v, html::element* el, html::event_focus& e) override;
    bool on(html::view& v, html::element* el, html::event_command& e) override;
    bool on(html::view& v, html::element* el, html::event_scroll& e) override;
    bool on(html::view& v, html::element* el, html::event_behavior& e) override;
    bool on(html::view& v, html::element* el, html::event_exchange& e) override;
    bool on(html::view& v, html::element* el, html::event_gesture& e) override;
    // A script timer's, a posted function's or an element timer's callback;
    // answers whether the timer goes on.
    bool handle_element_timer(html::element* el, html::timer_def& t);
    // A registered system hot key was pressed: its script handler runs;
    // false (also when the handler answered exactly false) drops it from
    // the window's table.
    virtual bool handle_hotkey(uint64_t id, tool::resource* action);
    // A posted event carrying a script function runs the function.
    void dispatch_posted_event(tool::handle<html::posted_event> e) override;

    // --- What the Window class asks of the platform view beyond html::view;
    // these answer as a view without a platform would.
    // The name of what draws the window.
    virtual tool::ustring graphics_backend() { return u"{unknown}"; }
    // Asks the user to look at the window: WRA_MODE 0 plain, 1
    // informational, 2 critical. False where the platform cannot.
    enum WRA_MODE { WRA_PLAIN = 0, WRA_INFORMATIONAL = 1, WRA_CRITICAL = 2 };
    virtual bool request_attention(int mode) { return false; }
    // The window's icon in the system tray: an image, a tooltip, or both.
    // Without a tray all three answer false.
    struct tray_icon_params {
        tool::handle<gool::image> image;
        tool::ustring text;
    };
    virtual bool trayicon_setup(const tray_icon_params& p) { return false; }
    virtual bool trayicon_remove() { return false; }
    // The tray icon's rectangle on the screen; false when there is none.
    virtual bool trayicon_place(html::recti& out) { return false; }
    // System-wide hot keys: the action runs through handle_hotkey when the
    // key is pressed; unregister answers whether the id was known.
    virtual bool register_hot_key(uint64_t id, unsigned native_key, unsigned modifiers, tool::resource* action) {
        return false;
    }
    virtual bool unregister_hot_key(uint64_t id) { return false; }

    // Copies the Window object (possibly nothing) into out; true.
    virtual bool get_window_object(hvalue& out);
    // The element's script object comes (componentDidMount, told whether
    // its class came from the style) / goes (componentWillUnmount).
    virtual void on_element_unmount(xcontext& c, html::element* el);
    virtual void on_element_mount(xcontext& c, tool::handle<html::element> el, bool assigned_by_style);

    // Runs first in every new document of a script-enabled view (engine
    // option 13); empty for none.
    static tool::string init_script;
    static void set_init_script(const char* text) { init_script = text ? tool::string(text) : tool::string(); }

    // A global variable (one property name) of the document's context. Without
    // a document get_variable answers false and set_variable sets it for
    // every context made later (hruntime::set_global_variable).
    virtual bool set_variable(tool::chars name, const tool::value& v);
    virtual bool get_variable(tool::chars name, tool::value& out);
    // The host's call of an element method by name is not served here (the
    // host calls scripts through ostrel_call_scripting_function): false.
    virtual bool call_element_method(html::element* el, tool::chars name, tool::slice<tool::value> args,
                                     tool::value& out) {
        return false;
    }

    tool::string home_url; // the host's home-URL setting; nothing in the engine reads it

    // Registers the Window class in the engine context.
    static void init_class(JSContext* ctx);
    // Evaluates the source (as a module or a classic script) in the
    // document's context under the file name url, counting lines from
    // first_line (1 for a whole file); an exception is reported, the result dropped. Nothing
    // without a context.
    static void run(tool::handle<html::document> doc, tool::chars source, tool::chars url, bool module,
                    int first_line);

    hvalue retval;        // what a dialog or window returns; undefined at first
    int retval_features = 0; // those of the script that closed it with retval
    hvalue window_object; // the view's Window object; nothing until needed
    int window_object_features = 0; // those of the context that made it
    // The document whose script made it (null for a window-less script). Its
    // members run in that realm: once that document has left its view (the
    // window followed a link, an opener's page was replaced), the object is
    // let go and the next script to ask makes one of its own.
    tool::weak_handle<html::document> window_object_doc;
    bool window_object_of_doc = false;
    // The Window object, after letting go of one whose realm has gone.
    bool has_live_window_object();
    // What the window was made with: the maker's script value, carried (an
    // object proxy of the maker's realm); realms of another trust read
    // copies of it.
    tool::value parameters;
    // The most its documents' contexts get (html/dom/trust.h): all for the
    // host's windows, the creating script's features for a script's window.
    int features_cap = -1;
    // The script timer whose callback runs now; null otherwise.
    html::timer_def* current_timer = nullptr;

private:
    // Sends (or posts, replacing an equal pending one) a named view-level
    // behavior event.
    void send_view_event(tool::wchars name, uint32_t reason);
    void post_view_event(tool::wchars name, uint32_t reason);
    template <class E> bool deliver(html::element* el, E& e);
    bool holds_runtime = false;
};

// Calls into scripts (script_calls.cpp). True when something was called or
// evaluated (a document with a context, and for a call a function), also
// when the script threw: the result, or the error string of what it threw,
// goes to `retval`. Without `retval` what the script threw is reported.
// The view's and a document's form evaluate `name` (so "app.start" works,
// with the global object as this); the element's form calls the method of
// that name of the element's script object, the object as this.
bool call(xview* v, tool::chars name, unsigned argc, const tool::value* argv, tool::value* retval);
bool call(html::document* d, const tool::string& name, unsigned argc, const tool::value* argv,
          tool::value* retval);
bool call(html::element* el, const tool::string& name, unsigned argc, const tool::value* argv,
          tool::value* retval);
// Evaluates the text in the view's document.
bool eval(xview* v, tool::chars text, tool::value* retval);

// How a window-less run reads the bytes of a URL: false when it does not know
// the URL. The view's bootstrap loader has this form.
using url_loader = std::function<bool(tool::chars url, tool::array<unsigned char>& out)>;

// Runs a window-less script application from the URL, reading its bytes with
// the loader first; answers the application's exit code.
int run(const tool::string& url, url_loader loader);

// Runs the calling thread's pending script jobs, and the jobs they queue,
// until none is left or job_slice_ms have passed, so that a long promise
// chain still lets input and painting in; a failing job is reported and the
// next one runs. Answers whether jobs are left.
bool run_script_jobs();
constexpr int job_slice_ms = 8;

// One beat of the calling thread's script runtime, run once per turn of the
// application loop: the thread's posted tasks, at most 16 non-blocking
// passes of its libuv loop, then the pending script jobs (run_script_jobs).
// Answers whether work is pending.
bool heartbeat();

// Registers the "reactor" behavior.
void init_reactor();

// The script canvas behavior of the element (the behavior name "graphics").
tool::handle<html::ctl> create_canvas_for(html::element* el);

} // namespace qjs

// The host's call of an element's script: with `method`, the method `name`
// of the element's script object; otherwise the global function `name` of
// the element's document. A null name is the empty one.
bool ostrel_call_scripting_function(html::element* el, const char* name, const tool::value* argv, unsigned argc,
                                    tool::value& result, bool method);
// The host's query of an element's expando is not served by the script
// layer: false, nothing produced.
bool ostrel_get_expando(html::element* el, tool::value& out, bool create);
// Reports what a native module's script callback threw to the view's output.
void js_ostrel_dump_error(JSContext* ctx, JSValueConst exception);
