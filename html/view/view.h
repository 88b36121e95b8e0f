#pragma once
// html::view: the host of one document in one window. It owns the root
// document, the timers, the queues of posted work, the media variables and the
// debug output of the window, and it is the object through which the engine
// reaches its window. The platform half (timers, idle requests, geometry,
// invalidation) stays abstract; the platform view implements it.
//
// Threads: everything runs on the view's thread except `post`,
// `post_behavior_event`, `exec_in_view_thread`, `post_function` and the
// registry, which lock. Lock order: a task queue's lock, the registry's
// `all_guard`, then a view's `guard`; never the reverse, and none is held while
// handlers or functors run.
//
// Files: view.cpp (life, registry, ownership, cross-thread calls),
// view_idle.cpp (posted work and idle passes), view_timers.cpp (timers),
// view_debug.cpp (debug output), view_layout.cpp (fonts, floats, ellipsis),
// media_vars.cpp (media variables and queries).
//
// The view is also the resolution provider of its documents' lengths.
#include <memory>
#include <functional>
#include <thread>
#include "gool/color.h"
#include "gool/resolution_provider.h"
#include "html/css/size_v.h"
#include "html/behaviors/event_handler.h"
#include "html/dom/mounted_archives.h"
#include "html/dom/types.h"
#include "html/view/iwindow.h"
#include "html/view/pump.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/mutex.h"
#include "tool/string.h"
#include "tool/value.h"
#include "tool/weak.h"

struct OSTREL_API;

namespace tool {
class functor;
class cabinet;
}
namespace gool {
class bitmap;
class cursor;
class font;
class path;
class graphics;
class path_image;
class image;
class text_layout;
} // namespace gool
namespace tool::async {
class dispatch;
}
namespace tool::eval {
class conduit;
}

namespace html::tflow {
class text_flow;
struct glyph_run;
}

namespace html {

namespace behavior {
class highlighted_ctl;
}
class request;
class update_queue;
class istream;
enum SCROLL_MANNER : int;
class view_callback;
class posted_event;
class ctl;
class floats_ctx;
class selection_ctx;
class shadow_cache;
class animation;
struct window_params;
class event_exchange;
namespace clipboard {
class data;
}

// Commands of drag and drop ("exchange") events.
enum exchange_cmd : int {
    X_DRAG_ENTER = 0,  // "dragenter"
    X_DRAG_LEAVE = 1,  // "dragleave": the drag left, or the drop target changes
    X_DRAG = 2,        // "drag": a move over the window
    X_DROP = 3,        // "drop"
    X_DRAG_CANCEL = 6, // "dragcancel"
    X_WILL_ACCEPT_DROP = 7, // "dragaccept": who under the pointer takes the data
};

// Who owns a timer.
// How a nested event loop run from inside a call goes on: 0 until it has
// dispatched one event, 1 one short turn, 2 until no event is pending, 3 the
// drag of the window's content, 4 one run of the view's posted work.
enum DO_EVENT_MANNER : int {
    DO_EVENT_WAIT = 0,
    DO_EVENT_ONE_TURN = 1,
    DO_EVENT_DRAIN = 2,
    DO_EVENT_DRAG = 3,
    DO_EVENT_POSTED = 4,
};

// What a file-name question asks for.
enum AFN_MODE : int {
    AFN_OPEN = 0,
    AFN_OPEN_MULTIPLE = 1,
    AFN_SAVE = 2,
};

enum TIMER_KIND : uint32_t {
    TIMER_INTERNAL = 1,        // behaviors, element internals, the view itself
    TIMER_HOST = 2,            // the host API
    TIMER_SCRIPT_TIMEOUT = 4,  // setTimeout and script posts
    TIMER_SCRIPT_INTERVAL = 5, // setInterval
    TIMER_SCRIPT_ELEMENT = 6,  // a script timer bound to an element
};

// One running timer of a view. Element timers are re-armed on each expiry.
struct timer_def {
    tool::weak_handle<element> el; // null for the view's own timers
    bool had_element = false;      // once its element is gone the timer ends
    uint64_t uid = 0;              // process-unique, 1001 and up
    uint64_t id = 0;               // the starter's id
    uint32_t interval = 0;         // ms
    uint32_t due = 0;              // tick of the next expiry
    TIMER_KIND kind = TIMER_INTERNAL;
    uint64_t platform_handle = 0;  // kept by the platform timer
    tool::handle<tool::resource> callback; // the starter's payload
};

// The next timer uid: 1001 first, never below 1000.
uint64_t get_timer_uid();

// Where a view's console and host messages go.
class view_debug_output : public virtual tool::resource {
public:
    virtual void output(unsigned subsystem, unsigned severity, tool::wchars text) = 0;
};

// Kept in debug mode until a console output is installed: the last 200 messages.
struct debug_ring {
    static constexpr unsigned capacity = 200;
    struct entry {
        unsigned subsystem = 0, severity = 0;
        tool::ustring text;
    };
    entry entries[capacity];
    unsigned read = 0, write = 0, count = 0;
    bool full = false;
    void push(unsigned subsystem, unsigned severity, tool::wchars text);
};

using media_variables = tool::dictionary<tool::string, tool::value>;

// A gesture as the platform reports it: kind 0 start, 1 end, 3 pan, 4 swipe,
// 5 pinch; pan deltas, swipe velocities (the view fills them), pinch scale and
// rotation (radians).
struct gesture {
    int32_t kind = 0;
    uint8_t flag = 1;
    float dx = 0, dy = 0;
    float vx = 0, vy = 0;
    float scale = 0;
    float rotation = 0;
};

// The window-frame attributes of a document's root element; what is not
// set stays undefined (0x80000000, 255 for the booleans, unset lengths).
struct frame_attributes {
    int32_t frame_type = int_undefined; // 0 standard, 1 transparent, 2 solid, 3 solid with shadow, 4 extended
    int32_t resizable = 255;
    int32_t minimizable = 255;
    int32_t maximizable = 255;
    int32_t blur_behind = int_undefined;
    size_v width, height;
    int32_t alignment = int_undefined;
    int32_t corners = int_undefined;
    size_v min_width, min_height, max_width, max_height;
};

// Whether the element, moved out of the flow, needs a native window to be
// seen: it leaves its windowed container's box (else the document's) or
// overlaps the element of another popup window.
bool need_window_for(view& v, element* el);

// The frame type that "window-frame" names, else the older "custom-frame";
// int_undefined when neither is given.
int32_t frame_type_of(const element* root);

class view : public iwindow, public pump, public gool::resolution_provider, public event_handler {
public:
    view();
    explicit view(const window_params& params);
    ~view() override;

    // --- The document model's reports (the update queue completes them).
    // Queues the element for an update of the given kind when it is connected;
    // for a disconnected element it only drops the element's layout and style.
    virtual void add_to_update(element* el, STYLE_CHANGE_TYPE kind);
    // True: report the change now. False: a batch mutation of the view covers
    // the element; the view has collected the kinds and dropped what it needs.
    virtual bool mutator_rq(element* el, unsigned kinds);
    // Opens a batch on the element; false (nothing pushed) when the innermost
    // batch is on it already.
    bool mutator_push(element* el);
    // Closes the innermost batch; collected kinds are committed on its element.
    void mutator_pop();
    // Records the low four bits of the kinds as the element's pending content
    // changes; the next idle pass sends "contentchange" for them.
    virtual void on_content_change(element* el, unsigned kinds);
    // Drops the computed styles of the element's subtree now; the next idle
    // pass resolves them again (from the outermost element dropped since).
    virtual void drop_styles(element* el);
    // The recursive drop; false when the element had no styles.
    bool _drop_styles(element* el);
    // The element leaves the view for good; scripts forget it.
    virtual void on_element_removing(element* el) {}
    // Closes the popups anchored inside the element, then the element's own
    // popup when it is shown as a menu or tooltip.
    virtual void close_popup_tree(element* el);
    // The anchor of the menu or tooltip whose root is the element, or null.
    virtual element* popup_anchor(element* popup);
    // The element the popup whose root is `el` gives the focus back to.
    element* popup_saved_focus(element* el);
    // Closes every menu or tooltip whose root does not contain the element:
    // a popup opened from inside another keeps the chain leading to it.
    virtual void kill_sibling_popups(element* el);
    // Sends (posts for 8 "popupready" and 9 "popupdismissed") the popup event
    // of the code from the popup to the anchor (the popup when none).
    void notify_popup_show(element* anchor, element* popup, int code, uint32_t reason);
    // True while a batch mutation (mutation scope) is open.
    virtual bool has_mutation_scope() const { return !mutator_stack.is_empty(); }
    // A batch for the length of a block; pops only what it pushed.
    struct mutator_scope {
        view& v;
        bool pushed;
        mutator_scope(view& v, element* el) : v(v), pushed(v.mutator_push(el)) {}
        ~mutator_scope() {
            if (pushed) v.mutator_pop();
        }
        mutator_scope(const mutator_scope&) = delete;
        mutator_scope& operator=(const mutator_scope&) = delete;
    };
    struct mutation {
        tool::handle<element> el;
        unsigned kinds = 0;
    };
    tool::array<mutation> mutator_stack;

    // --- Focus (view_focus.cpp). Causes (FOCUS_CAUSE): 0 by code, 1 by
    // mouse, 2 forward and 3 backward navigation, 4 by an access key.
    // Moves the focus to the element later through the posted queue (the
    // change runs do_set_focus then); true.
    virtual void post_set_focus(element* el, int cause, bool force);
    // Moves the focus to the element (null clears it), marking
    // focus_in_progress meanwhile; see do_set_focus.
    virtual bool set_focus(element* el, int cause, bool force);
    // The change itself: the request (event 4, which may cancel or
    // redirect), the "for"/"at" redirection, the focusable element at or
    // above el (an anchored popup hands over to its anchor), then "focusout"
    // and "focusin" below the common ancestor, "blur" and "focus" along the
    // whole chains. False only when the view is disabled (el is kept in
    // saved_focus); a detached element or one of another view changes nothing.
    virtual bool do_set_focus(element* el, int cause, bool force);
    // Tab-order navigation (FOCUS_CMD_TYPE): 0 next, 1 previous, 2 first,
    // 3 last, 8 and 9 first and last asked by code. A handler of the advance
    // request (event 5) keeps the navigation: false.
    virtual bool set_focus_on(int cmd);
    // A field the user has just completed hands the focus on to the next
    // element in Tab order. The Tab that the user presses there before any
    // other key or a press leaves the focus where it is, as it would have
    // brought it there: no field is passed over that the user was never in.
    bool hand_focus_on();
    // The element the command reaches from `from` (the focus, else
    // saved_focus, when null) among the focusable elements of the event
    // capture or the document; wrapped tells a wrap-around.
    element* get_next_focus_element(int cmd, element* from, bool& wrapped);
    // Losing the focus closes the open popups.
    virtual void on_focus_changed(element* el, bool gained);
    // The window was activated (the saved focus comes back, else
    // "[autofocus]", a dialog's default button, the first in Tab order) or
    // deactivated (the focus is cleared, saved_focus stays).
    virtual bool on_focus(bool activated);
    // Delivers a focus event: view hook and behaviors, sinking and bubbling
    // strictly below `stop`, view behaviors and hook; answers handled.
    bool send_focus_event(element* target, event_focus& e, element* stop = nullptr);
    // Platform: text input through the input method on or off.
    virtual void enable_ime(bool on) {}
    tool::weak_handle<element> saved_focus; // the last focus element; survives clearing
    tool::weak_handle<element> focus_handed_to; // see hand_focus_on
    int32_t focus_in_progress = 255;        // 1 while set_focus runs
    // A new anonymous element of the tag (flag ANONYMOUS, element index -2).
    virtual tool::handle<element> get_anonymous_para(unsigned tag);

    // --- What style change handling asks of the view.
    // The element's style was determined (script views bind classes here).
    virtual void on_style_resolved(element* el, style* before) {}
    // The element whose animations are being checked: a change of the same
    // element inside the check starts none.
    tool::weak_handle<element> animations_checking;
    // The cursor over the view must be looked up again.
    bool cursor_update = false;
    // Animations run unless scripts turned them off (animations_disabled 1).
    bool animations_enabled() const { return animations_disabled != 1; }
    tool::weak_handle<element> focus_element;
    tool::weak_handle<element> capture_element; // the mouse capture
    bool capture_strict = false;

    // --- Debug output. Subsystem 0 is HTML and loading, 2 CSS, 3 script;
    // severity 0, 1 or 2 in rising gravity.
    // Formats a diagnostic (the printf language of tool/printf.h) and hands it
    // to debug_output.
    void debug_printf(unsigned subsystem, unsigned severity, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    // The view's output path: the console output when installed (never
    // re-entered by what the console prints itself), else do_debug_print,
    // keeping a copy in debug mode.
    virtual void debug_output(unsigned subsystem, unsigned severity, tool::wchars text);
    void debug_print(unsigned subsystem, unsigned severity, tool::wchars text) {
        debug_output(subsystem, severity, text);
    }
    void debug_print(unsigned subsystem, unsigned severity, tool::chars text);
    // To the host's output, else the process-wide debug sink.
    virtual void do_debug_print(unsigned subsystem, unsigned severity, tool::wchars text);
    // Installs the console output and hands it the kept messages, oldest first.
    void set_debug_output(view_debug_output* out);
    void set_host_output(view_debug_output* out) { host_output = out; }
    virtual void set_debug_mode(bool on) { debug_mode = on ? 1 : 0; }
    // 255 follows default_debug_mode.
    virtual bool get_debug_mode() const;
    // The message, then the element and its ancestors up to a document:
    // "m\n", "\t<div", "#a", ".b", ">", "\tin <body", ">".
    void error_report(const char* message, element* el);

    // --- The document.
    // The parser built the whole tree of the document: its theme and style
    // are computed again, then "parsed" is sent.
    virtual void on_document_parsed(document* d);
    // The view's root document; null until it has one.
    virtual document* doc() const;
    element* root() const override;
    // Loads the request's data, first offering it to the requesting element.
    // Waiting: returns once the request completed (or timed out) and answers
    // whether it has data. Not waiting: whether the data is complete already.
    virtual bool fetch_request_data(request* rq, bool wait);
    void dispatch_request(tool::handle<request> rq) override;
    // Evaluates a compiled media condition against the view's media variables
    // (once per evaluation generation of the document) and answers the
    // outcome stored in the conduit.
    virtual bool eval_media_query(document* d, tool::eval::conduit* c);
    // Parses the bytes as UTF-8 HTML against the base URL (the document's
    // base_url when empty) and places the result relative to the element as the insertion
    // mode (SE_TYPE) says; answers the insertion's result. `el` is updated as
    // insert_html updates it.
    virtual bool set_element_html(tool::handle<element>& el, tool::bytes html, unsigned mode,
                                  const tool::string& base_url);
    // The element's client area changed size (after the layout settled):
    // its size-subscribed behaviors hear of it (view_behaviors.cpp).
    virtual void on_element_client_size_changed(element* el);
    // The newest of the view's windows (popups, element windows) whose root
    // is the element, or null; under the view's lock.
    virtual iwindow* get_iwindow_of(element* el);
    // Adds a window to the list / removes its first entry, under the lock.
    void add_window(iwindow* w);
    void remove_window(iwindow* w);

    // --- Loading resources (view_load.cpp).
    // Asks for the data without waiting; data found at once is dispatched now.
    virtual bool request_data(request* rq);
    // A request completed: the host's and the completion callbacks' turn;
    // true when one of them consumed it.
    virtual bool on_data_loaded(request* rq);
    // Zip payloads of documents and style sheets are mounted and replaced by
    // their start page.
    virtual bool postprocess_loaded_data(request* rq);
    // Tries the sources in order; true when the request was served here.
    virtual bool do_load_data(request* rq);
    // Sends a network request of a page of lower trust (of `origin`) under
    // the origin rule, whatever road it came by: without the headers a page
    // may not set, and to another origin, unless a browser would send it
    // plainly, only once the server's answer to a preflight allows it; else
    // it fails saying why.
    void send_as_page(request* rq, const tool::string& origin);
    // The element's behaviors subscribed to data arrival (0x80) may answer a
    // request before it is loaded / take its data; true when one did.
    virtual bool on_element_data_request(element* el, request* rq);
    virtual bool on_element_data_arrived(element* el, request* rq);
    // A consumer received the request's data (el null: the view itself).
    virtual void on_request_data_arrived(element* el, request* rq) {}
    // Registers the element once as a requester of the request, then tells
    // the view (on_data_request_notify): elements that host content answer
    // for what that content asks.
    void bind_request_element(element* el, request* rq);
    // An element became a requester of the request.
    virtual void on_data_request_notify(element* el, request* rq) {}
    // A finished document request without element becomes the view's
    // document: its bytes are parsed into a new document for the request's
    // effective URL, which replaces the old one. Answers true.
    virtual bool load_document_request(request* rq);
    // Makes a document request for the URL and asks for its data without
    // waiting; true when the data came at once and was loaded (`load`).
    virtual bool load_url(const tool::string& url, bool unused);
    // The finished request's data becomes the view's document.
    virtual bool load(tool::handle<request> rq);
    // Mounts the archive under the name ("/" appended when missing); the same
    // name again replaces it in place. The features are the mounter's
    // (mounted_archives).
    void mount_archive(tool::string name, tool::cabinet* c, int features = -1);
    // True when the URL lies under an archive mounted for a reader of the
    // features (also the owner view's); `out` then holds the item's bytes,
    // empty when there is no such item.
    bool load_mounted_data(tool::chars url, tool::array<unsigned char>& out, int reader);
    // Given a URL, its bytes; false when it does not know the URL. Installed by the host.
    static std::function<bool(tool::chars url, tool::array<unsigned char>& out)> bootstrap_loader;
    // How long a waiting fetch polls before it gives up.
    static unsigned fetch_wait_ms;

    // --- The host's notification callback (view_load.cpp).
    // Installs the host's callback (null: none), releasing the previous one.
    void set_host_callback(view_callback* cb);
    view_callback* get_host_callback() const { return host_callback; }
    // Asks the host for an on-screen keyboard; false without a host callback.
    virtual bool request_keyboard(const tool::string& text);
    // The graphics device was lost: the host hears of it, else the owner window.
    virtual void graphics_critical_failure();
    // Loads the image at the URL (relative to the document's base URL) and
    // makes it the window's icon.
    void set_icon_url(const tool::string& url);
    request* host_load_request = nullptr; // the request the host is asked for, during the call

    // --- Start and stop.
    // Applies the parameters (owner, flags, debug mode, layering, media
    // variables) and loads the start content.
    virtual void start(const window_params& params);
    // True when a start document was loaded: HTML bytes of the parameters
    // are pushed in as the document's data, else its URL is fetched (waiting).
    virtual bool set_start_content_from(const window_params& params);
    // The native side is closing: owned windows close, queues, timers and
    // state are dropped, `stopped` is set.
    virtual void stop();
    // Runs what is queued, asks the document (unless forced), sends the
    // unload events, stops the timers and lets the document go; false when
    // the document refused and stays.
    virtual bool unload_doc(bool forced);

    // --- Loading a document (view_load_document.cpp).
    // Parses the bytes as the document of the URL; true.
    virtual bool load_html(tool::bytes data, const tool::string& url, unsigned unused = 0);
    // Replaces the document by one parsed from the stream, with the
    // lifecycle events; a refused unload or a stopped view loads nothing,
    // nor does a load that arrives while the document unloads for another.
    virtual void parse_html(istream& in);
    // The same load for content that `fill` builds into the new document of
    // that URL and kind (a script's tree instead of markup); false when
    // nothing was loaded.
    bool replace_document(const tool::string& url, unsigned kind, const std::function<void(document*)>& fill);
    // Lifecycle steps of a new document: "newdocument"; the ready bit and a
    // posted "ready"; a posted "complete" and "load".
    virtual void on_load_start(document* d);
    virtual void on_load_end(document* d, bool replaced);
    virtual void on_document_complete(document* d);
    // "beforeunload" / "unload" to the document (and to its parent element
    // when it has one); true.
    virtual bool on_before_unload(document* d);
    virtual bool on_unload(document* d);
    // The root element's "window-state" attribute becomes the window's
    // state; an absent or empty one changes nothing.
    virtual void apply_window_state_attribute(document* d);
    // The root's window-* attributes shape the window of a popup, tool, frame
    // or dialog view (others ignore them): frame type, abilities, blur-behind,
    // size limits in dips (a limit only with both of its lengths), the size in
    // pixels (only with both lengths), the keypad alignment on the work area
    // (1..9) or the owner (-1..-9), the icon, the head's title, the corners.
    virtual void apply_frame_attributes(document* d);
    // 255 when made, 1 after the platform's move_window, 0 after the
    // document's attributes moved the window; frame creation places the
    // window itself unless it is 1.
    int32_t placement_mark = 255;
    // Open frame updaters; the outermost one closing lets the window
    // recompute its frame-dependent state once (update_window_frame).
    int32_t frame_updaters = 0;
    // Parses the bytes into a detached div of the element's (else the view's)
    // document; `el` gets the single element parsed, detached, or the div
    // holding them all. False without a document.
    virtual bool construct_element_from_html(tool::bytes html, tool::handle<element>& el);
    // The request whose data is being parsed into the new document.
    request* loading_request = nullptr; // held by the load while it parses
    // The document being laid out or measured and the element being
    // measured, for the duration of that call (the caller holds both).
    document* layout_document = nullptr;
    element* measuring_element = nullptr;
    // Flushes the update queue; with redraw the window draws at once.
    virtual void commit_update(bool redraw);
    virtual bool close_window() { return false; }
    // Asks the document whether it may go, then closes the window (platform).
    virtual bool ask_close_window() { return false; }
    // Repaints the whole client area.
    virtual void refresh() { refresh_rect(recti()); }
    // A gool::WINDOW_STATE: 1 shown, 2 minimised, 3 maximised, 4 hidden, 5 full
    // screen; 0 not available (platform).
    virtual int get_window_state() { return 0; }
    virtual bool set_window_state(int state) { return false; }
    // The platform window changed state: the root element's "window-state"
    // follows it, and a window going out of sight loses the pointer.
    virtual void on_window_state_changed();
    bool set_enabled(bool on) override;
    bool is_enabled() const override { return !is_set(disabled); }

    // --- Registry and ownership.
    // Registers the view under the native handle / removes the entry.
    void attached(void* native) override;
    void detached(void* native) override;
    // The thread's current view (no reference), or null.
    static view* get_current();
    // The view registered last, counted; null when none.
    static tool::handle<view> start_timer_target();
    view* owner() const { return owner_view.ptr(); }
    void set_owner(view* v) { owner_view = v; }
    bool is_main_window() const { return main_window; }
    void set_main_window(bool on) { main_window = on; }
    bool is_implicitly_owned() const { return implicitly_owned; }
    void set_implicitly_owned(bool on) { implicitly_owned = on; }
    virtual int window_kind() const { return 1; }
    // Registered views owned by this one and not implicitly owned / all of
    // them; newest first.
    tool::array<tool::handle<view>> owned_windows();
    tool::array<tool::handle<view>> child_windows();

    // --- Posted work, idle passes (view_idle.cpp).
    // Queues a callable for the view's thread; any thread. With only_once and
    // the same functor already queued: false, nothing queued.
    virtual bool post(tool::handle<tool::functor> f, bool only_once);
    // Queues a copy of the event; with only_once an equal queued event goes
    // first. Input notifications send "change" first; its refusal stops the
    // post. Off the view's thread the whole operation runs on it.
    virtual void post_behavior_event(const event_behavior& e, bool only_once);
    // Full sinking and bubbling delivery; answers the handled flag.
    virtual bool send_behavior_event(event_behavior& e);
    // A command for the target: the command-target element has it first when
    // it lies inside the target, then the target's walk runs (from the
    // nearest enabled element with check_enabled); answers the handled flag.
    virtual bool send_command_event(element* target, event_command& e, bool check_enabled);
    // The element that commands sent to one of its containers reach first;
    // null (the default): commands take the target's walk alone.
    tool::weak_handle<element> command_target;
    // On the view's thread: runs f at once and answers its result. Elsewhere:
    // true once an idle pass ran f; false when cross_thread_wait_ms passed
    // first, and then f never runs. f owns its captures (copies).
    bool exec_in_view_thread(std::function<bool()> f);
    // Queues f; with waiting::yes returns once f ran or the wait timed out (f
    // then never runs). Waiting on the view's own thread runs f at once.
    void post_function(std::function<void()> f, tool::async::waiting w) override;
    void request_idle();
    virtual void do_request_idle() = 0; // platform: arm the 1/60 s idle timer
    uint64_t items_in_idle_queue() const;
    bool idle_pileup_detected() const { return items_in_idle_queue() >= 100; }
    // True: nothing left, the idle timer may stop.
    bool on_idle();
    virtual bool handle_on_idle();
    // Delivers content changes, then at most 32 batches of posted events and
    // functors. With idle, a functor answering false is queued again.
    void process_posted_things(bool idle);
    virtual bool wants_idle();
    virtual bool exec_idle();
    virtual void dispatch_posted_event(tool::handle<posted_event> e);
    virtual void handle_posted_event(tool::handle<posted_event> e);
    // Becoming visible ticks at once (frames start again); becoming hidden
    // ends the finite animations.
    void on_visibility_changed(bool visible) override;

    // --- Animations (view_animation.cpp). The view lists its animated
    // elements (once per animation) and steps their chains on frames.
    // Starts the animation for the element changing from old_style to
    // new_style: it heads the element's chain; true when its start asked for
    // steps (start event posted, frame requested), else it is removed at
    // once (end event posted).
    virtual bool add_animation(element* el, animation* a, const style* new_style, const style* old_style);
    // The same from the element's last computed style to its used style.
    virtual bool add_animation(element* el, animation* a);
    // Stops the animation (all of the element's for null), posting end
    // events, last in the chain first; the element's style is resolved again.
    virtual void remove_animation(tool::handle<element> el, animation* a);
    // Stops every animation of the element the predicate selects; an empty
    // predicate removes nothing.
    virtual void remove_animations(tool::handle<element> el,
                                   const std::function<bool(tool::handle<animation>)>& which);
    virtual void remove_all_animations();
    // Ends the finite animations; image and keyframe animations stay.
    virtual void remove_finite_animations();
    // Steps every animation due by now + 8 ms; 16 on a window bound to a
    // native window, else 0.
    virtual uint32_t do_animation(uint32_t now);
    // One frame's work: at most one do_animation per 8 ms slot, nothing
    // while the window is hidden.
    void on_animation_tick() override;
    bool has_animations() const override { return animated_elements.size() > 0; }
    // Sets animation_frame_requested; true when it was clear.
    virtual bool request_animation_frame();
    // Clears the flag, steps the animations, answers whether a new frame was asked.
    virtual bool on_animation_frame();
    // Asks the window whether it is visible; a change is stored and told
    // through on_visibility_changed.
    void update_visibility();

    // --- Timers (view_timers.cpp).
    virtual uint32_t get_ticks();
    // Restarts the (element, id, kind) timer; answers the stored record.
    virtual timer_def* start_timer(element* el, uint32_t ms, uint64_t id, TIMER_KIND kind);
    virtual void stop_timer(element* el, uint64_t id, TIMER_KIND kind);
    // platform: a repeating timer calling on_timer(uid) every ms; 0 ms destroys it.
    virtual void set_timer(uint64_t uid, uint32_t ms, uint64_t& platform_handle) = 0;
    virtual void stop_all_timers();
    // True when the expiry was consumed and the timer goes on.
    virtual bool on_timer(uint64_t uid);
    void stop_timer_if(element* el, const std::function<bool(uint64_t id, TIMER_KIND kind)>& pred);
    // The live script timers (timeouts, intervals, element timers) of the
    // document's elements and the document itself / their stop.
    int script_timers_of(const document* d) const;
    void stop_script_timers(const document* d);
    // The view's own mouse and gesture timers, ids 11 to 15.
    bool handle_view_timer(uint64_t& id, TIMER_KIND kind);
    void check_timers_overdue();
    static void check_timers_overdue_in_all_views();
    // The passes over due timers of one turn of the loop, of every view,
    // run timers for this long at most; the rest wait for the next turn, so
    // that input and painting come between however many timers are due.
    static constexpr uint32_t timer_slice_ms = 20;
    // The loop turns: a new slice / whether the turn's slice is spent (the
    // first call of a turn opens it; without turns a spent slice opens
    // again after as long).
    static void timers_next_turn();
    static bool timer_slice_spent();
    // An element timer (not one of the element's internal ones) expired:
    // the first timer-subscribed behavior that consumes it answers true.
    virtual bool on_element_timer(element* el, timer_def& t);

    // --- Mouse input (view_mouse.cpp). Commands: 0 "mouseenter", 1
    // "mouseleave", 2 "mousemove", 3 "mouseup", 4 "mousedown", 5 "dblclick",
    // 6 "wheel" (buttons packs the deltas, horizontal high), 7 "mousetick",
    // 8 "mouseidle", 15 "tripleclick"; synthesised 0xFC "mouseout", 0xFD
    // "mouseover", 0xFE "mousedragrequest", 0xFF "click"; 0xFFF is the view's
    // own re-check. Buttons 1 main, 2 right, 4 middle; source 4 pointer.
    // The platform's entry: tracks the pointer entering and leaving the
    // window and runs the mouse timers; answers "handled".
    virtual bool on_mouse(int cmd, unsigned buttons, unsigned alts, pointi pt, unsigned source);
    // Finds the target (honouring the captures), sends the enter and leave
    // notifications, delivers the event and what it implies (clicks, drag
    // requests, focus on press, tooltips, the cursor).
    virtual bool handle_mouse(int cmd, unsigned buttons, unsigned alts, pointi pos, unsigned source);
    // An element leaving the document: a move of it ends, and hovered, it
    // hears its mouse-leave (sinking from the root, then bubbling) while the
    // hover passes to its parent.
    void release_detached(element* el);
    // Runs the hit test again at the last position, now / posted. Without
    // force nothing happens right after a move or a re-check.
    virtual bool check_mouse(bool force);
    virtual void request_check_mouse(bool force);
    // Mouse capture: the captor gets the events (a normal captor lets its
    // content under the pointer have them). Null releases and re-checks. A
    // captor in a document of lower trust than the window's holds the mouse
    // only while the pointer is over its frame (mouse_captor).
    virtual void set_capture(element* el);
    virtual element* get_capture();
    virtual void set_capture_strict(element* el);
    // Releases the capture when `el` holds it; answers the capture then.
    virtual element* release_capture(element* el);
    // The element under the point of the client area: open popups first,
    // then element windows, then the capture's content, then the document.
    virtual element* find_element(pointi pt, FIND_MODE mode);
    // The mouse capture that holds at the view point: null where a captor of
    // lower trust than the window's document is outside its frame.
    element* mouse_captor(pointi pt);
    // What a document of lower trust than the window's may reach of the
    // window (a network frame of a local page): the box in view coordinates
    // that bounds what the element's document captures and shows (its
    // frame's box); false when the element's document is of the window's
    // trust.
    bool lower_trust_bounds(const element* el, recti& box);
    // The outermost document of the element's trust when that is lower than
    // the window document's (null else): what such a document scrolls and
    // shows stays within it.
    document* lower_trust_root(const element* el);
    // Whether the focus is on the document or an element inside it (nested
    // frames included).
    bool focus_within(const document* d);
    // With a mouse (else event) capture: the captor, or for a normal captor
    // that is not inline its content hit at the point; `captor_is_target`
    // tells the strict (or inline) case. Null without a captor.
    element* captured_target(pointi pt, bool& captor_is_target);
    // Shows the cursor over the window (platform); null is ignored.
    virtual void set_cursor(gool::cursor* c) {}
    // --- Gestures (view_gestures.cpp). The platform's entry; the view adds
    // the press (timer 15, 100 ms after a start that did not pan) and swipe
    // velocities. A start answers whether the document asked for gestures.
    virtual bool handle_gesture(gesture& g, unsigned source);
    void on_gesture_timer();
    // Delivery to the nearest enabled element, sinking then bubbling.
    virtual bool send_gesture_event(element* target, event_gesture& e);
    // The accepted gestures: 1 horizontal pan, 2 vertical pan, 4 zoom, 8 rotate.
    uint8_t gesture_request_flags = 0;
    int32_t gesture_active = 255;
    uint32_t gesture_start_tick = 0;
    gool::geom::point_t<float> gesture_pan_total;

    tool::weak_handle<element> pressed_element; // hovered at the last main-button press
    pointi press_pos;
    uint32_t last_mouse_cmd = 0;
    int32_t drag_request_state = 255;           // 1 once the press asked for a drag
    tool::weak_handle<element> tooltip_owner;
    int32_t focus_redirected = 255;             // the focus went elsewhere, or a press handler decided it
    bool cursor_locked = false;                 // a drag-and-drop loop owns the cursor

    // --- Drag and drop (view_exchange.cpp). Modes: 1 copy, 2 move, 4 link.
    // The platform's entry points: a drag from anywhere entered, moved over,
    // dropped on, left the window, or was cancelled; `pt` in the client
    // area, `source` the dragged element when the drag started in this
    // process. Enter and over answer whether an element accepts, drop
    // whether the data was taken (false over no element).
    virtual bool on_drag_enter(unsigned long& mode, clipboard::data* data, pointi pt, element* source);
    virtual bool on_drag_over(unsigned long& mode, clipboard::data* data, pointi pt, element* source);
    virtual bool on_drop(unsigned long& mode, clipboard::data* data, pointi pt, element* source);
    virtual bool on_drag_leave(element* source);
    virtual bool on_drag_cancel(element* source);
    // Finds the element that accepts the data ("dragaccept" through the
    // chain under the pointer), moves the drop target to it with "dragleave"
    // and "dragenter", then delivers the command to the drop target. The
    // mode goes into every event; handlers do not change it here.
    virtual bool handle_exchange_event(exchange_cmd cmd, unsigned long& mode, clipboard::data* data, element* under,
                                       pointi pt, element* source);
    // One exchange event to the nearest enabled element: the view's hook
    // and behaviors, sinking, bubbling, behaviors and hook again.
    virtual bool send_exchange_event(element* target, event_exchange& e);
    // Drags the element out of the view, its image drawn with alpha and held
    // at the press position; false when it has no area or nothing dropped.
    bool drag_element(element* el, clipboard::data* data, unsigned& mode);
    // Drags the data with the image (may be null) held at `hot_spot`.
    bool drag_data(gool::bitmap* image, pointi hot_spot, clipboard::data* data, unsigned& mode);
    // The platform's drag loop (the cursor is locked meanwhile): true when
    // the data was dropped, with the action done in `mode`. None here.
    virtual bool do_drag(clipboard::data* data, unsigned& mode, element* source, gool::bitmap* image, pointi hot_spot) {
        return false;
    }
    // The element that accepts the drag now; it shows the drag-over state.
    tool::weak_handle<element> drop_target;

    // --- Popups (view_popups.cpp; placement in popup_placement.h).
    // The tooltip of the point: walking up from the element there, "title"
    // (plain text), "tooltip" (HTML), "titleid" (an element), else the text
    // an ellipsis cuts; a "tooltiprequest" handler may answer first with an
    // element or a string. False at an element that is or owns a popup.
    virtual bool request_tooltip_at(pointi pt, tool::handle<element>& tooltip, tool::handle<element>& anchor,
                                    uint32_t& placement);
    // The same as text: "title", else the HTML of "tooltip".
    virtual bool request_tooltip_at(pointi pt, tool::ustring& text, bool& is_html);
    // Shows the element as a popup of the window type (low byte) beside the
    // anchor, placed by the placement value (popup_placement.h) or at `pos`
    // (view coordinates, placement 32). False when the anchor refuses, no
    // windowed container holds it or the platform makes no window.
    virtual bool show_popup(element* popup, element* anchor, int window_type, uint32_t placement, pointi pos,
                            int mode);
    // The placement function of a popup: sends "popuprequest" before
    // measuring and posts "popupready" after placing when the popup had no
    // window, sets "popup-attachment" or "hpos"/"vpos", puts the root where
    // the window shows it and answers the window's screen rectangle (the
    // outline included). A retried placement is written back.
    recti place_popup_window(element* popup, element* anchor, bool had_window, int mode, uint32_t& placement,
                             int window_type, pointi pos);
    // Closes the element's popup: its own popups first, the focus given back
    // (posted) with restore, else dropped; a hover inside moves to the
    // anchor; "popupdismissing" is sent, then the window goes and
    // "popupdismissed" is posted. True.
    virtual bool close_popup(element* el, bool restore_focus);
    // The element of a window of its own that holds el: a popup root, a
    // window root, else the document when el is in this view's document.
    element* windowed_container(element* el);
    // The element leaves the popup state and its window the view.
    void finish_popup(element* el, iwindow* w);
    // The element whose default handling supplied the last context menu.
    tool::weak_handle<element> menu_supplier;
    // Takes the element out of the flow (element_windows.cpp) to the view
    // point `pos` (window mode 1 in the view, 2 and 5 attached, 3 and 4
    // detached: kept in screen coordinates), its keypad point `alignment`
    // (1..9) put there, sized when `size` is given (a negative side extends
    // the other way from the point, 0 is 300 by 150). The element gets a
    // native window (a tool window) when a mode above 1 asks for one or when
    // it no longer fits its container or overlaps another popup; it loses
    // it when it fits again. stop_move_element puts it back into the flow.
    virtual bool move_element(element* el, pointi pos, const sizei* size, int mode, int alignment);
    virtual void stop_move_element(element* el);
    // The element became windowed or stopped being so: the popup windows of
    // the elements inside it take the window that now holds them as parent.
    virtual void on_element_windowed_status_change(element* el);
    // Shows the element in a native window of its own (a WINDOW_TYPE; mode 5:
    // the element's window over its box), placed where `placement` answers in
    // screen coordinates. Null when the platform makes none; the base, which
    // has no windowing, makes none.
    enum : int { ELEMENT_WINDOW_MODE = 5 };
    virtual tool::handle<iwindow> create_window(element* el, element* anchor, int window_type, int mode,
                                                std::function<recti()> placement) {
        return nullptr;
    }
    // Closes the popups anchored inside the element, each one's own first.
    virtual void close_owned_popups(element* el);
    // The root of the open popup anchored at the element, or null.
    virtual element* popup_of_anchor(element* anchor);
    // The context menu at the view point (both coordinates negative: asked
    // from the keyboard, under the focus element's current item); true when
    // one was shown.
    virtual bool on_context_menu(pointi pt);
    // Clears the current state of the element's layout children.
    virtual bool reset_current_in(element* el);
    // The element is shown as a menu or tooltip.
    virtual bool is_anchored_popup(element* el);
    // Whether the window is the active one (platform).
    virtual bool is_active() const { return false; }
    // --- Keys (view_keys.cpp). Commands: 0 "keydown", 1 "keyup", 2
    // "keypress" (key holds the character), 3 "compositionstart", 4
    // "compositionend". Modifiers: 1 Control, 2 Shift, 4 Alt, 0x10 Super.
    // The platform's entry: the focus element's enabled current item, else
    // the focus element, else the document gets the key; unhandled, the
    // view's defaults run. `platform_code` is the native key code
    // (int_undefined for characters).
    virtual bool on_key(int cmd, int key, unsigned alts, int platform_code);
    // Escape and Enter click the cancel and default buttons, Tab navigates,
    // other keys look for their access key.
    virtual bool on_key_nothandled(int cmd, int key, unsigned alts);
    // Input-method text reaches the focus element as "compositionstart"
    // while composing and "compositionend" when `finished`.
    virtual bool on_ime_chars(bool finished, tool::wchars text, int range_start, int range_end, int caret);
    bool alt_keydown_handled = false; // the last key down with Alt held was handled
    // The window became active (1) or inactive (0): the document shows it
    // as its owns-focus state (":owns-focus" on the root), which the root
    // keeps while the window is active even when no element has the focus.
    virtual bool on_activate(int mode);
    // The window moved: element windows follow it.
    virtual void on_move() { replace_windowed(); }
    // A user move or live resize begins / ends.
    virtual void on_start_ui_replacement() { ui_replacement = 1; }
    virtual void on_end_ui_replacement() { ui_replacement = 0; }
    int32_t ui_replacement = 255;
    // The screen's resolution changed: every document shown, nested ones in
    // frames too, drops what drawing cached for its images; media are
    // evaluated again.
    virtual void on_resolution_changed(gool::sizei ppi);
    // Whether the document may go (reason 0 the window closes, 2 another
    // document replaces it): "closerequest" is sent, a receiver may decline.
    virtual bool ask_unload(document* d, int reason);
    // The data of the close and unload events.
    virtual tool::value get_retval() { return tool::value(); }
    // Paints the document, or one element, into the window's surface: the
    // window becomes visible, its dirty area clean, the update queue flushed.
    virtual void paint(element* el, bool with_windows);
    // The client area took the size: behaviors hear of it; with a document
    // and no zero side the media size follows and the document is re-laid.
    void on_size(sizei sz) override;
    // The user drags a window edge (keypad layout: 7 8 9 top, 4 6 sides,
    // 1 2 3 bottom): the window rectangle keeps the aspect ratio, else stays
    // within the document's declared size limits (a document declaring
    // both width and min-width); true when it was adjusted.
    virtual bool on_size_request(int edge, recti& window_rect);
    bool size_within_declared_limits(int edge, recti& window_rect);
    // Width over height the window keeps while resized; +infinity: none.
    virtual float aspect_ratio() { return __builtin_inff(); }
    // Keeps the window at that width over height; +infinity: none (platform).
    virtual void aspect_ratio(float ratio) {}
    // The window's size limits (platform); the getters answer whether one
    // is set, and 0 by 0 removes one.
    virtual bool get_min_size(sizei& out) { return false; }
    virtual bool get_max_size(sizei& out) { return false; }
    virtual void set_min_size(sizei sz) {}
    virtual void set_max_size(sizei sz) {}
    // Whether the window is on the desktop space in view: 1, 0, or 255 when
    // the platform cannot tell.
    virtual int is_on_active_space() { return 255; }
    // The frame attributes of the document's root element; fields whose
    // attribute is absent keep what the caller put there.
    virtual void required_frame_attributes(frame_attributes& fa);
    // The rectangle of a new window's frame in screen pixels, from the
    // parameters' x, y, width, height (int_undefined: not given), alignment
    // and screen, and the document's frame attributes. Sets the frame type.
    virtual recti default_place(const window_params& params);
    // The frame type the view was given (0 standard); the platform
    // overrides both and calls the setter here first. Any type but 0 lets
    // the document draw the frame: the view's "window-frame" behavior
    // (html::behavior::window_frame_ctl) is attached anew, 0 detaches it.
    bool set_frame_type(int type) override;
    int get_frame_type() const override { return stored_frame_type; }
    int32_t stored_frame_type = 0;
    // Starts the window manager's move of the window from the press being
    // handled; false when the platform cannot (the frame behavior then
    // moves the window itself).
    virtual bool perform_window_move() { return false; }
    // The longest time between the two clicks of a double click, in ms.
    virtual int dblclick_timeout() { return 400; }
    // The hit-test code of the frame at the view point, as the document
    // answers "mousehittest" (the frame behavior answers for a drawn frame);
    // 1 (client) without an answer.
    int frame_hit_test(pointi p);
    // The tray icon was clicked (command 0xFF) or double-clicked (5) at the
    // screen point with the buttons: "trayiconclick" or
    // "trayicondoubleclick" is posted with "screenX", "screenY" and
    // "buttons". False for other commands.
    bool trayicon_notify(pointi screen_point, unsigned buttons, int cmd);
    // The work area of screen `index`, the first screen's for a bad index
    // (platform); this window's own without screens.
    virtual recti screen_workarea_at(int index) { return screen_workarea(); }
    // Re-places the element windows after a layout change (platform).
    virtual void replace_windowed() {}
    // The window frame's thickness around the client area {left, top, right, bottom}.
    virtual recti window_decoration() { return recti(); }
    // Moves and sizes the window; with `client` the rectangle is the client area.
    virtual bool move_window(const recti& r, bool client) { return false; }
    virtual tool::ustring get_window_title() { return tool::ustring(); }
    virtual bool set_window_title(tool::wchars text) { return false; }
    // Runs the nested event loop in the manner given (platform); `result`
    // starts true and turns false only when a drag loop was cancelled. A
    // view without a loop, or a stopped one, answers false at once.
    virtual bool do_event(DO_EVENT_MANNER manner, bool& result) { return false; }
    // Asks the user for file names (platform): `filter` pairs descriptions
    // with ";"-separated patterns, all separated by "|"; the chosen paths,
    // empty when cancelled.
    virtual tool::array<tool::ustring> ask_file_name(AFN_MODE mode, tool::wchars caption, tool::wchars initial_path,
                                                     tool::wchars default_ext, tool::wchars filter) {
        return {};
    }
    // Asks for a folder (platform); `path` is the initial folder and takes
    // the choice. False when cancelled, with `path` untouched.
    virtual bool ask_folder_name(tool::wchars caption, tool::ustring& path) { return false; }
    // Shows the window modal for its owner until it closes (platform); true
    // when the window left a return value.
    virtual bool show_modal() { return false; }
    // The element at the point of the client area as input finds it
    // (find_element mode 1); null without a document.
    virtual element* element_under_cursor(pointi p);
    // Whether this window is the topmost at the screen point (platform).
    virtual bool is_at_position(pointi screen_point) { return true; }

    // --- Media variables (media_vars.cpp). Media conditions of style sheets
    // are expressions over these names; see media_vars.h.
    virtual media_variables& get_media_vars() { return media_vars; }
    // Sets the view's own variables: "print" or "screen" by window type,
    // "desktop", "device", and for windows other than types 4 and 7
    // "blur-behind" and "on-glass". The platform view adds its own after.
    virtual void init_media_vars();
    // Comma-separated names, each trimmed and set true: " a , b " sets "a"
    // and "b". With reset the earlier variables go first.
    void set_media_vars(tool::wchars names, bool reset, bool force);
    // Every key of the map gets its value.
    void set_media_vars(const tool::value& map, bool reset, bool force);
    // Changes the defaults that views made later copy; existing views keep
    // theirs. "lang" and "country", both non-empty, become the process's language.
    static void set_default_media_vars(const tool::value& map, bool reset);
    // Re-evaluates the document's media conditions and restyles it when one
    // answers otherwise, or always when forced.
    void update_media_vars(bool force);
    // Something the variables derive from changed: they are set again, the
    // document restyled and told with "mediachange".
    virtual void on_media_changed();
    // True when one of the comma-separated variables is true.
    bool match_media_type(tool::wchars names);

    // --- Painting.
    // Whether painting leaves the element out: an element shown in a popup
    // window of its own is painted by that window, not with the view's document.
    virtual bool skips_element(gool::graphics* g, element* el, pointi origin, bool flag);
    // The script painters of an element's layers; true when the script
    // painted the layer (the element's own painter is skipped). None here.
    virtual bool on_element_draw_background(gool::graphics* g, element* el, pointi origin) { return false; }
    virtual bool on_element_draw_content(gool::graphics* g, element* el, pointi origin) { return false; }
    virtual bool on_element_draw_foreground(gool::graphics* g, element* el, pointi origin) { return false; }
    virtual bool on_element_draw_outline(gool::graphics* g, element* el, pointi origin) { return false; }

    // --- Event delivery and behaviors (event_dispatch.cpp, view_behaviors.cpp).
    // Hands the event to the element's behaviors subscribed to its group, in
    // attachment order; a disabled element misses mouse, key, focus, scroll
    // and command events. True when one handled it.
    virtual bool on_element_event(element* el, event_mouse& e);
    virtual bool on_element_event(element* el, event_key& e);
    virtual bool on_element_event(element* el, event_focus& e);
    virtual bool on_element_event(element* el, event_scroll& e);
    virtual bool on_element_event(element* el, event_behavior& e);
    virtual bool on_element_event(element* el, event_command& e);
    virtual bool on_element_event(element* el, event_exchange& e);
    virtual bool on_element_event(element* el, event_gesture& e);
    // Window-level hooks (the event_handler entry points, with the event's
    // target), before the sinking and after the bubbling walk; the script
    // layer runs window listeners here.
    using event_handler::on;
    // The mouse form of the generic delivery: the nearest enabled element
    // takes the target's place (none: false); the whole path gets the event.
    bool send_mouse_event(element* target, event_mouse& e);
    // Called at every step of the mouse walkers; nothing here.
    virtual void check_internal_dd_event(event_mouse& e) {}
    // Called with the source of a "currentstatechange"; nothing here.
    virtual void on_current_state_changed(element* source, event_behavior& e) {}
    // An element that gets bubbling events before their own targets do.
    // Releases the mouse capture first; the document counts as none. The
    // focus moves into a new event capture that does not hold it.
    virtual void set_event_capture(element* el);
    virtual element* get_event_capture() const;
    // Behaviors: the factory registry, then create_behavior, then the owner view's.
    tool::handle<ctl> create_behavior_for(element* el, tool::chars name);
    // A name without ":" goes to the host; "name:lib" to the plug-in lib.so
    // beside the executable (bare file names only), loaded once per process.
    virtual tool::handle<ctl> create_behavior(element* el, tool::chars name);
    // Installed by the host API: the table handed to plug-ins, and the
    // behavior that forwards an element's events to a procedure and its tag
    // (null while not installed: plug-ins then make no behavior).
    static const OSTREL_API* plugin_api;
    static tool::handle<ctl> (*make_external_behavior)(tool::chars name, void* proc, void* tag);
    void attach_behavior(ctl* c);
    void detach_behavior(ctl* c);
    void detach_behavior(tool::chars name);
    void detach_all_behaviors();
    // The element's behaviors (the view's own for a null element) in order;
    // the first that handles the call wins. "_applied_style_rules_" and
    // "_used_style_properties_" answer the element's style reports.
    bool call_behavior_method(element* el, tool::chars name, const tool::value* argv, size_t argc,
                              tool::value& retval);
    // Asks the behaviors first, then the element's own value handling. The
    // script layer binds an element to a signal given as its value.
    bool get_element_native_value(tool::handle<element> el, tool::value& out, unsigned flag);
    virtual bool set_element_native_value(tool::handle<element> el, const tool::value& val, unsigned flag);
    // The value as the host sees it: the script layer answers for elements
    // that have a script object; here the native value.
    virtual bool get_element_value(element* el, tool::value& out, unsigned flag);
    virtual bool set_element_value(element* el, const tool::value& val, unsigned flag);
    virtual bool may_have_on_size_handler(element* el);
    virtual void on_element_visibility_changed(element* el, bool visible);
    void on_element_behavior_changed(element* el, tool::chars old_name, tool::chars new_name);

    tool::handle<ctl> view_behaviors;
    tool::weak_handle<element> event_capture_element;

    // Process-wide state.
    static tool::hash_table<unsigned long long, tool::handle<view>> all; // by native handle
    static tool::mutex all_guard;
    static int default_debug_mode;
    static bool use_smooth_scroll_default;
    static uint32_t last_alts_keys_state;
    // How long a cross-thread call waits, and the clock it reads (ms); tests
    // lower the one and replace the other.
    static uint32_t cross_thread_wait_ms;
    static long long (*wait_clock)();

    // Fields.
    tool::weak_handle<element> pending_style_root;
    bool animation_frame_requested = false;
    tool::handle<document> root_doc; // null before the first load and after stop
    tool::array<tool::handle<posted_event>> posted_events;
    tool::array<tool::handle<tool::functor>> posted_functors;
    mutable tool::mutex guard; // posted queues and the idle request
    tool::array<timer_def> timers; // in start order
    bool smooth_scroll;
    tool::array<tool::handle<element>> animated_elements; // once per running animation
    int32_t animating = 255;                            // 1 while do_animation runs
    uint32_t animation_tick_slot = 0;                   // tick / 8 of the last do_animation
    int32_t animations_disabled = 255;
    pointi last_mouse_pos;
    uint32_t last_mouse_buttons = 0;
    tool::weak_handle<element> hover_element;
    tool::weak_handle<element> content_change_root;
    int32_t pointer_inside = 255;
    int32_t stopped = 255;
    int32_t in_resize = 255;
    int32_t unloading = 0; // depth of unload_doc calls under way
    bool asking_close = false; // the document is asked whether it may close (ask_unload)
    int32_t disabled = 255;
    media_variables media_vars;
    tool::weak_handle<view> owner_view;
    tool::handle<view_callback> host_callback;
    mounted_archives archives;
    bool implicitly_owned = false;
    bool main_window = false;
    int32_t debug_mode = 255;
    debug_ring kept_messages;
    tool::handle<view_debug_output> console_output;
    tool::handle<view_debug_output> host_output;
    tool::handle<tool::async::dispatch> dispatch; // the task queue of the view's thread
    std::thread::id thread;

    // --- Layout services (view_layout.cpp). One layout pass of a window
    // shares the floats context found here and every style keeps its font.
    // The font of a style, made once and kept in the style: an empty family
    // and an unset size take the default style's; 12pt at 96 ppi is 16px,
    // and rendering mode 2 draws at 96 ppi on any screen. When the platform
    // cannot make it, the application's system font. Null without an
    // application.
    virtual gool::font* get_font(style* s);
    // A new empty path of the application's back end; null without one.
    virtual tool::handle<gool::path> create_path();
    // The style of a root element without parent, which also fills what a
    // style leaves unset for fonts: a block in the generic "sans-serif"
    // family at 10pt; made on first use.
    virtual style* get_default_style();
    // The element holding the floats of the current layout pass: on first
    // call the element's floats parent. The layout driver resets `bfc`
    // around a pass.
    element* get_bfc(element* el);
    // The floats context of the current root, or null; never makes one.
    floats_ctx* get_fctx() const;
    // The horizontal span free of floats at line y, in the element's
    // coordinates; without floats the element's own content span.
    gool::geom::range_t<int> get_x_space_at(int y, element* el);
    // The first y at or below y where `width` fits beside the floats, in the
    // element's coordinates; y itself without floats.
    int find_free_space(element* el, int y, int width);
    // Registers a left (right) float at y, making the floats context when
    // missing, and answers the span then free at y in the container's coordinates.
    gool::geom::range_t<int> push_left(element* fl, int y, element* container);
    gool::geom::range_t<int> push_right(element* fl, int y, element* container);
    // A text layout over the text hosted by the view's document
    // (html/layout/text/text_layout.cpp).
    tool::handle<gool::text_layout> create_text_layout(tool::wchars text);
    // The three-dot image drawn for clipped text, made once.
    gool::path_image* get_ellipsis();

    tool::handle<element> bfc;                  // null outside a layout pass
    tool::handle<gool::path_image> ellipsis;    // made by get_ellipsis
    tool::handle<style> default_style;          // made by get_default_style
    // The rendered box shadows and glows of the view, shared by equal
    // parameters (html/paint/shadow_cache.h); made on first use.
    shadow_cache& shadows();
    tool::handle<shadow_cache> shadow_bitmaps;

    // --- What element geometry asks of the view: the update queue, the
    // scroll requests and the list of moved elements, which the update
    // processing (update_queue.cpp) and scrolling (view_scroll.cpp) serve.
    // The update queue, made on first use; the view owns it and drops it
    // with itself.
    virtual update_queue* get_update_queue();
    std::unique_ptr<update_queue> updates;
    // --- Refresh and scrolling (view_scroll.cpp).
    // Moves the element's scroll position to pos, at once or animated
    // (manner 0 asks the element's "scroll-manner"), with a "scroll"
    // notification to the element per axis that moved; always true.
    virtual bool scroll_window(pointi pos, element* el, SCROLL_MANNER manner, bool close_popups, bool flag);
    // The same with the notifications' event source (2 scrollbars and
    // requests, 4 the wheel).
    bool scroll_window_from(pointi pos, element* el, SCROLL_MANNER manner, bool close_popups, bool flag,
                            uint32_t source);
    // Scrolls `scroller` so that `target` (view coordinates) shows, then its
    // scrollable ancestors unless no_chain; from a document of lower trust
    // than the window's, only those inside it (its frame and the window's
    // document stay where they are).
    virtual bool scroll_to_view(element* scroller, recti target, bool to_top, SCROLL_MANNER manner, bool no_chain);
    // Queues a request to show the element, served when the update queue is
    // flushed; always true.
    virtual bool ensure_visible(element* el, bool to_top, SCROLL_MANNER manner);
    // Serves it: false when the element has no visible scrollable container.
    virtual bool _ensure_visible(element* el, bool to_top, SCROLL_MANNER manner);
    // Flushes the update queue, then repaints the element's window now.
    virtual void update_element(element* el);
    // A window that cannot repaint part of its surface answers true: every
    // refresh then repaints all.
    virtual bool needs_full_refresh() { return false; }
    // The ":current" element inside the nearest focusable container of el
    // (the focus element when null); the container itself when none is.
    virtual element* get_current(element* el);
    // Moves the view's highlighter to el (null: takes it away); true when
    // it marks el now.
    virtual bool set_highlighted(element* el);
    virtual element* get_highlighted();
    // Closes the popup tree of the document; true.
    virtual bool close_all_popups();
    // The same later, once, from the posted queue.
    virtual void post_close_all_popups();
    tool::handle<behavior::highlighted_ctl> highlighter; // made on first use
    // The element's client area is about to take the size (width or height).
    virtual void on_element_client_size_changing(element* el, bool is_width, int size) {}
    // Invalidates the element's area (element coordinates; empty: its whole
    // rendering and hit area), clipped by overflow-clipping ancestors. The
    // content layers cached by the element and its ancestors go first.
    // Nothing while stopped or for a hidden element.
    virtual void refresh(element* el, const recti& area);
    // The elements move_element took out of the flow (each carries its
    // airborn_ctx), searched by identity.
    tool::array<tool::weak_handle<element>> airborn_elements;
    // Paints them over the document at their positions (paint's last step).
    void paint_moving_elements(gool::graphics* g);
    bool is_airborne(const element* el) const;

    // --- Lengths.
    // Shapes the element's inline content into the flow through the
    // installed shaper; answers true when it did (false with none installed).
    virtual bool setup_text_flow(element* el, tflow::text_flow& flow, tool::slice<tool::handle<node>> nodes);
    // Draws one glyph run of the flow from the pen in the colour, with the
    // style's text shadows, through the installed painter (nothing without one).
    virtual void draw_glyph_run(gool::graphics* g, const tflow::text_flow& flow, const tflow::glyph_run& run,
                                gool::geom::point_t<float> pen, gool::argb color, const style* st);
    // Fills the background of a glyph run (an inline element's
    // "background-color"); the rectangle is truncated to whole pixels.
    virtual void draw_text_background(gool::graphics* g, const tflow::text_flow& flow, const tflow::glyph_run& run,
                                      const gool::geom::rect_t<float>& r, gool::argb color);
    // 255 (also 0 and 0xFFFFFFFF) paints normally; 1 while a text area paints
    // the image of its selection for a drag: unselected glyphs are skipped.
    uint32_t paint_mode = 255;
    // The selection of the text behavior that is painting or handling input
    // at the moment (it sets its own and puts the old one back; text
    // painting clears it while it draws an inline block inside a text
    // block). Handed out only while the view has a focus element.
    virtual selection_ctx* get_selection_ctx();
    tool::handle<selection_ctx> current_selection;
    // While set, text painting records the first text block it paints
    // within the clip (counted); stop clears both.
    bool want_first_painted_text_block = false;
    tool::handle<element> first_painted_text_block;
    // The element the view's highlighter marks, and the image laid over its
    // text (the highlighter's, decoded on first use; null without one).
    virtual element* highlighted_element() { return get_highlighted(); }
    virtual gool::image* highlighter_image();
    // The platform's text library installs these at start-up, so that every
    // view, a headless one too, shapes and draws text.
    static bool (*text_shaper)(view& v, element* el, tflow::text_flow& flow, tool::slice<tool::handle<node>> nodes);
    static void (*glyph_run_painter)(view& v, gool::graphics* g, const tflow::text_flow& flow,
                                     const tflow::glyph_run& run, gool::geom::point_t<float> pen, gool::argb color,
                                     const style* st);
    // Resolution: the view's own figures once set, else the desktop's.
    gool::sizei pixels_per_inch() const override;
    void pixels_per_inch(gool::sizei ppi) override { resolution = ppi; }
    // Back to the desktop's figures; the document is laid anew.
    void reset_resolution() override;
    // CSS px as device-independent pixels: the view's own setting once a
    // host gave one, else the process-wide one.
    bool px_as_dip() const override { return own_px_as_dip == 255 ? resolution_provider::px_as_dip() : own_px_as_dip != 0; }
    uint8_t own_px_as_dip = 255;
    // The process's language as "language-country", lower-cased; empty
    // while unknown.
    virtual tool::ustring get_lang();
    // The owner window's theme; empty without owner.
    virtual tool::ustring get_theme();
    // The keyboard's language when one was reported, else get_lang.
    virtual tool::ustring get_input_lang();
    // The keyboard's language changed: stored, and "inputlangchange" posted
    // (once) to the focused element, else the document.
    virtual void on_input_lang_change(tool::wchars lang);
    tool::ustring input_lang;
    // Forgets a popup window of the view that went away; false for a window
    // that is none of its popups.
    virtual bool forget_window(iwindow* w);
    // Dismisses every tooltip window among the popups, the newest first, and
    // forgets it.
    virtual void remove_tooltips();
    // The tooltip shown for where the pointer rested goes: the pointer left
    // the window or pressed, a modal window came over it. The next rest
    // shows one again.
    void drop_tooltip();
    // The view's popup windows (menus, lists, tooltips), oldest first.
    tool::array<tool::handle<iwindow>> popup_windows;
    // Viewport units resolve against the window's client area.
    using iwindow::client_dim;
    gool::sizei client_dim() const override { return const_cast<view*>(this)->client_dim(); }

    // Engine option 19: the view's touchpad handling goes beyond plain wheels.
    static bool extended_touchpad_support;
    // Set when a length in vw, vh, vmin or vmax was resolved: a resize then
    // has to drop the document's layout. Cleared when a new document is parsed.
    bool uses_viewport_units = false;

private:
    enum class float_side { left, right };
    gool::geom::range_t<int> push_float(element* fl, int y, element* container, float_side side);
    gool::sizei resolution; // 0 × 0: follow the desktop
    void init();
    // A batch of process_posted_things; false when both queues were empty.
    bool process_batch(bool idle);
};

// Formats a diagnostic and sends it to the view's output; without a view, to
// the thread's current view, else to the process-wide debug sink.
void debug_printf(view* v, unsigned subsystem, unsigned severity, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Unzips a document or style sheet payload into a cabinet: the item after the
// URL's last "#", else index.htm, index.html, main.htm, main.html becomes the
// data and content URL; `name` gets the archive's mount name. Null when no
// item fits (the request keeps the zip bytes).
tool::handle<tool::cabinet> make_cabinet_and_fetch_root(request* rq, tool::string& name);

// The view's root document, or null.
inline document* root_document(view& v) { return v.doc(); }

// Makes a view the thread's current view for a scope. The previous view comes
// back only when someone else still holds it; otherwise none is current.
class current_view_state {
public:
    explicit current_view_state(view* v);
    ~current_view_state();
    current_view_state(const current_view_state&) = delete;
    current_view_state& operator=(const current_view_state&) = delete;

private:
    tool::handle<view> v;
    tool::handle<view> previous;
};

// A stretch of document work: the view is current, and when the outermost
// scope (or a forced one) closes, the update queue is flushed and, when a
// restyle asked for it, the mouse is checked again. Timer dispatch and idle
// passes force; posted batches and input do not.
class view_update_scope {
public:
    enum class forced { no, yes };
    enum class flush { yes, no };
    explicit view_update_scope(view& v, forced f = forced::no, flush fl = flush::yes);
    ~view_update_scope();
    view_update_scope(const view_update_scope&) = delete;
    view_update_scope& operator=(const view_update_scope&) = delete;

private:
    current_view_state current;
    view& v;
    tool::handle<element> hover; // held for the scope's length
    int32_t saved_depth;
    bool suppress_update;
    bool force;
};

// Delivers the pending content-change flags of the subtree, children before
// parents, as "contentchange" to each element's own handler; `flags`
// accumulates them.
void notify_dom_change(view& v, tool::handle<element> el, uint32_t& flags);

// Brackets a run of frame changes of a window: when the outermost updater
// closes, the window recomputes its frame-dependent state once.
class window_frame_updater {
public:
    explicit window_frame_updater(view* v) : pv(v) { ++pv->frame_updaters; }
    ~window_frame_updater() {
        if (--pv->frame_updaters == 0) pv->update_window_frame();
    }
    window_frame_updater(const window_frame_updater&) = delete;
    window_frame_updater& operator=(const window_frame_updater&) = delete;

private:
    view* pv;
};

} // namespace html
