#pragma once
// qjs::context: the script context of one document: one engine context of
// the thread's runtime (whose opaque pointer it is), weak links to its
// document and view, and the per-document state of the bindings: timer ids,
// the holder of script-made nodes, the scripts and modules loaded by URL,
// the handlers a script installs for its console and its errors, the engine
// objects that must let go of their script values when it goes, and the
// scratch text of JSX entities.
//
// Split: context.cpp (life cycle, services), context_classes.cpp (the
// classes, modules and globals every context gets), script_loading.cpp
// (script elements, scripts and modules by URL), module_loader.cpp (import
// resolution and loading), report.cpp (console lines and reports),
// debugger.cpp (breakpoints, stepping and the debugger's references).
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/frame_animator.h"
#include "html/dom/document.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/hash_table.h"
#include "tool/l2elem.h"
#include "tool/object_proxy.h"
#include "tool/weak.h"

namespace html {
class node;
class request;
}

namespace tool {
class object_proxy;
}

namespace qjs {

class object_proxy;

class context : public xcontext, public html::view_debug_output {
public:
    // The document's context, made on first call: the document's
    // script_context slot then holds it, and letting go of the slot (another
    // context or none assigned, the document strays) tears it down. Throws
    // what construction throws; the document then keeps no context.
    static context* create(html::view* v, html::document* d);

    // Makes an engine context in the calling thread's runtime for the view
    // and document (either may be null) and registers every class, module
    // and global in it; throws std::runtime_error "cannot create context"
    // when the engine cannot, and passes on what a registration throws. The
    // engine context's last release deletes this object.
    context(html::view* v, html::document* d);
    ~context() override;

    // The context behind an engine context (its opaque pointer); null for an
    // engine context that has none.
    static context* inst(JSContext* ctx);
    // The context the document's slot holds; null when none.
    static context* inst(html::document* d);

    html::document* pdoc() const override { return doc.ptr(); }
    html::view* pview() const override { return view_link.ptr(); }
    // What the context's scripts may reach (html/dom/trust.h): fixed when it
    // is made, from the document's origin, the document holding it and the
    // window's cap; the host's features for a window-less context.
    int features = 0;
    // A document not of this machine (a network page or frame, what they
    // load): its realm is built from the list of what a web page may have
    // (powers.h), and what is not on it is not installed. Fixed with
    // `features`.
    bool web = false;
    // Window objects of this context for views whose own Window object
    // was made by a document of another trust.
    tool::array<hvalue> own_windows;
    // The copies this context made of values of realms of another trust (a
    // window's parameters), by what they copy: the same copy answers each
    // time.
    struct held_copy {
        tool::handle<tool::object_proxy> of;
        hvalue copy;
    };
    tool::array<held_copy> copies;
    // The view with a count, or null once it is gone or going.
    tool::handle<html::view> view_handle() const;

    // A document of lower trust past a budget (html/dom/trust.h): its
    // scripts stop for good, the running one unwinding with the uncatchable
    // "interrupted" error; no later call or job of it runs, and its timers
    // and animation frames go once the loop turns. `why` is told in its
    // console. Safe under a running script (the interrupt handler's).
    void stop_scripts(tool::string why);
    bool stopped() const;
    // Whether a document of lower trust may start one more script timer
    // (the live timer budget); the first refusal is told in its console.
    bool may_start_timer();
    bool timer_budget_told = false;

    // Ids of script timers: 1, 2, 3... per context.
    int64_t next_timer_id() { return ++timer_ids; }
    // A node a script made that is in no document gets a parent that keeps it
    // alive: a fragment of the context's document, made on first use.
    void add_detached_node(html::node* n);
    // A new typed array over a new buffer holding a copy of the bytes; the
    // exception marker when the engine fails.
    JSValue make_Uint8ClampedArray(tool::bytes data);
    JSValue make_Uint8Array(tool::bytes data);
    // Animation frames (frame_animator.cpp): fn joins the pending callbacks
    // once (the same key while pending; 0 without a document on a view) /
    // the pending function of the key goes.
    int64_t request_animation_frame(const hvalue& fn);
    bool cancel_animation_frame(int64_t key);
    // The animator leaves the view with every callback it holds.
    void drop_animation_frames();
    element_ctx_in_make* get_element_ctx_in_make() const { return in_make; }
    // Answers the previous one.
    element_ctx_in_make* set_element_ctx_in_make(element_ctx_in_make* p);
    // Signals: the observer reads record now, the effects kept alive.
    signal* signal_in_make = nullptr;
    tool::array<tool::handle<tool::resource>> effects;

    // Script loading (script_loading.cpp); every URL loads at most once per
    // context, whichever way it was loaded first.
    // Runs a script element (processed: SCRIPT_PROCESSED): external by
    // "src", inline by its text; "media" not matching the view skips it,
    // "type" exactly "module" runs it as a module.
    virtual void load_script_element(tool::handle<html::element> el);
    // The same without holding the thread on the network (a document of
    // lower trust), for an element whose source was fetched ahead and came:
    // a script whose imports are not here yet runs once they arrived, and
    // then `resume` is called; answers false then (resume may have been
    // called already). True when the element is done with (run, skipped or
    // failed) now.
    bool start_script_element(tool::handle<html::element> el, std::function<void()> resume);
    // For the walk of a document of lower trust: the sources of the external
    // script elements go on their way at once (`arrived` is called as each
    // comes), and whether the element's source is here (or it needs none).
    void fetch_script_sources(const tool::array<tool::handle<html::element>>& list, std::function<void()> arrived);
    bool script_source_here(html::element* el);
    // A document of lower trust has its script elements walked in order
    // while sources arrive and the loop turns (xview::run_document_scripts).
    struct script_walk {
        tool::array<tool::handle<html::element>> list;
        int next = 0;
        bool replaced = false; // the document replaced another (its "ready")
        bool parks = false;    // sources arrive while the loop turns
        bool running = false;  // the walk is on the stack
        bool waiting = false;  // a script's sources are on their way
        bool finished = false; // every script ran, ready() was called
    };
    script_walk walk;
    // Module sources fetched ahead for the module loader of a document of
    // lower trust (its loader waits for nothing), by absolute URL; each is
    // taken once, by the loader.
    tool::hash_table<tool::string, tool::array<unsigned char>> module_sources{16};
    // Fetches and runs the classic script: true when it ran now, false when
    // the URL was loaded before. Throws om::type_error "script file not
    // found" when the fetch fails (once: the URL stays known).
    virtual bool load_script(tool::string url);
    // The namespace of the module at url, imported on first request; the
    // exception marker with the import's error pending when it failed (the
    // same error on every later request). Empty for a URL loaded before as
    // a classic script.
    virtual hvalue load_script_module(tool::string url);
    // The bytes at url for the module loader: empty when the view cannot
    // serve them (a ReferenceError "could not load module filename '%s'" is
    // then pending) or when the request failed; empty without a view.
    virtual tool::array<unsigned char> load_data(tool::string url);

    // As the view's debug output (the context's print): a script's console
    // output handler sees the line first; unless it answers true, the line
    // goes on to the view's own output (else the current view's, else the
    // process-wide one).
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override;
    // A context is deleted with its engine context, never by a count.
    void finalize() override {}

    // Lets go of everything script-side: every proxy frees its value, the
    // loaded scripts, handlers and caches go, then the engine context is
    // released. Nothing after the first call.
    void destroy();
    // The document's slot letting go: the node holder strays, the view's
    // debug output is reset when it is this context, then destroy().
    void teardown();

    // The proxies of engine values that hold script values of this context.
    // note: on the context's thread only.
    void link(object_proxy* p);
    void unlink(object_proxy* p);

    // Registers the locale functions (toLocaleString and friends, Intl).
    void init_locale_functions();

    // The element flag of a script element that ran (a bit html/ leaves free).
    static constexpr uint64_t SCRIPT_PROCESSED = html::element::SCRIPT_PROCESSED;

    // A script or module loaded by URL.
    class script_def : public tool::resource {
    public:
        hvalue value; // the module's namespace; nothing for a classic script
        hvalue error; // what the module's import threw
        tool::handle<html::request> rq; // while it is fetched
        bool ahead = false;             // a script element's, fetched ahead, not run yet
    };

    tool::weak_handle<html::document> doc;
    tool::weak_handle<html::view> view_link;
    // The task queue of the context's thread: work for the context from
    // other threads when no view carries it (a proxy's last release).
    tool::handle<tool::async::dispatch> home_queue;
    tool::ustring entity_text; // what the JSX entity translator answered last
    // Installed by the debug module: a script's own handling of uncaught
    // exceptions and rejections, of console lines, of arrived resources.
    hvalue unhandled_exception_handler;
    hvalue console_output_handler;
    hvalue resource_arrival_handler;
    // Uncaught exceptions and unhandled rejections reported so far, past any
    // handler: a window-less script that met one has failed.
    int uncaught_reports = 0;

    // The debugger (debugger.cpp). Execution stops at a breakpoint, at a
    // `debugger` statement and where the last stop asked to step to; each
    // stop calls the breakpoint handler, whose answer is the step mode.
    // Line stops need code compiled in debugger mode (JS_SetDebuggerMode).
    enum step_mode : int { STEP_RUN = 0, STEP_INTO = 1, STEP_OUT = 2, STEP_OVER = 3 };
    struct code_line {
        hatom file;
        int line = 0;
    };
    // A function installs the engine hook and makes `peer` (empty: the
    // built-in peer script) the file whose code never stops; anything else
    // removes the hook, the breakpoints and the stepping.
    void set_breakpoint_handler(hvalue handler, tool::string peer);
    void set_breakpoints(tool::array<code_line> list);
    // The engine's hook: kind 0 a new line, 1 a `debugger` statement.
    static int breakpoint_hook(JSContext* ctx, JSAtom file, int line, const uint8_t* pc, int kind);
    // Objects handed to the debugger by reference: the newest
    // max_references, kept alive. Answers the value's engine id, entering it
    // when new (the oldest entry goes when the table is full).
    int64_t add_reference(JSValueConst v);
    // The value entered under the id; nothing when it is not there (any
    // more).
    hvalue find_reference(int64_t id) const;
    static constexpr int max_references = 200;

    hvalue breakpoint_handler;
    hatom peer_file;
    tool::array<code_line> breakpoints;
    code_line last_stop; // no file: not stepping
    int saved_depth = 0;
    int step = STEP_RUN;
    // Rejections that had no handler when they happened wait for the end of
    // the job turn (hruntime::report_held_rejections): an `await` or a
    // `catch` attaches its handler a moment later, and such a rejection is
    // not reported. While modules evaluate they wait for the outermost one
    // to end: a module's own failure is reported as its exception, not as a
    // rejection too (module_evaluation in script_loading.cpp).
    struct held_rejection {
        hvalue promise;
        hvalue reason;
    };
    int module_evaluations = 0;
    tool::array<held_rejection> held_rejections;
    // The error the module loader failed with last (module_loader.cpp): an
    // import failing with it fails for no fault of the importer's own, and
    // when the loader reported it (a syntax error) it is not reported again.
    hvalue loader_error;
    bool loader_error_reported = false;
    // The Audio records playing, each held until its play settles; the
    // context going stops them (audio_class.cpp).
    tool::array<tool::handle<tool::resource>> players;
    void stop_players();
    // Steps the frame callbacks while any are pending; null otherwise.
    tool::handle<script_frame_animator> frame_animator;
    // Absolute URL -> what was loaded from it (exact bytes).
    tool::hash_table<tool::string, tool::handle<script_def>> scripts{32};

protected:
    // A window-less context (bootstrap_context.h) without document and view,
    // with the window-less set of classes and globals.
    struct window_less_tag {};
    explicit context(window_less_tag);

private:
    void make_engine_context(void (context::*registrar)());
    void register_classes();     // context_classes.cpp
    void register_window_less(); // context_classes.cpp
    void free_proxies();
    JSValue make_typed_array(hvalue& ctor_cache, const char* name, tool::bytes data);
    void drop_script_state();
    void drop_debug_state(); // debugger.cpp
    bool in_breakpoint = false; // the handler runs: its own code never stops
    struct reference {
        int64_t id;
        hvalue value;
    };
    tool::array<reference> references; // oldest first

    int64_t timer_ids = 0;
    int64_t frame_keys = 0; // the keys of frame requests: 1, 2, 3...
    tool::handle<html::element> detached_nodes; // the fragment holding script-made nodes
    hvalue uint8_clamped_array_ctor, uint8_array_ctor;
    element_ctx_in_make* in_make = nullptr;
    tool::l2elem<tool::object_proxy> proxies; // the list's sentinel
};

// The context's document, view (also as the script-enabled view) and next
// timer id, from any engine context of it; null or 0 without.
html::document* document_of(JSContext* ctx);
html::view* view_of(JSContext* ctx);
xview* xview_of(JSContext* ctx);
int64_t next_timer_id_of(JSContext* ctx);
// The features of the engine context's context; the host's for an engine
// context that has none.
int features_of(JSContext* ctx);
// When a bit of the mask is missing from the context's features: raises the
// feature's refusal ("file I/O is disabled") as a TypeError and answers true
// (the binding answers JS_EXCEPTION).
bool refuse_without(JSContext* ctx, int mask);
// The same for code under guarded(): throws om::type_error.
void require_features(JSContext* ctx, int mask);
// A load that waits holds the window's thread for as long as the server
// likes: for a document of lower trust `what` (loadScript, compileFile...)
// throws om::type_error.
void require_waiting_load(JSContext* ctx, const char* what);
// Script objects never cross from a document to one of lower trust: whether
// scripts of ctx may hold objects of a context (or of a document) with the
// given features, that is whether ctx has every one of them.
bool may_hold(JSContext* ctx, int features);
// Documents of one trust hand each other the very objects (a window's
// parameters, a dialog's result, event data, the Window object); across
// trust, either way, only copies of plain data cross: whether scripts of ctx
// have exactly the features given, or those of the context of `other`.
bool same_trust(JSContext* ctx, int features);
bool same_trust(JSContext* ctx, JSContext* other);
// The engine context a handler runs in: a function's realm (through bound
// functions and proxies), else the script's that passes it now; ctx when
// that one's document context is gone or there is none.
JSContext* realm_of(JSContext* ctx, JSValueConst handler);
// The same for the node's script object: whether ctx's document may reach
// the node's document (the one that owns it, attached or not), by trust and,
// below this machine's, by origin (html::may_reach); a node of no document
// is reachable.
bool may_hold(JSContext* ctx, const html::node* n);
// The same for objects a script already holds: throws om::type_error "the
// node belongs to a document of higher trust" when ctx may not hold it (a
// local page took the node over from a network frame), or "... of another
// origin" when only the origin keeps it apart, else answers it.
void require_hold(JSContext* ctx, const html::node* n);
template <typename N> N* held_node(JSContext* ctx, N* n) {
    require_hold(ctx, n);
    return n;
}
// Whether ctx may hold the script object of any node: it has every feature
// a document can start with.
bool may_hold_every_node(JSContext* ctx);
// The engine context a new script object of the node is made in: the node's
// document's own when that one has fewer features than ctx (so that its
// scripts never meet an object of a realm above them), else ctx.
JSContext* realm_for(JSContext* ctx, const html::node* n);

// What a document's script_context slot holds: the document's engine
// context. Letting go of it tears the context down.
class context_slot : public tool::resource {
public:
    explicit context_slot(JSContext* taken) { cx = taken; }
    ~context_slot() override { cx = nullptr; }
    hcontext cx;
};

} // namespace qjs
