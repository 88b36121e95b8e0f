#pragma once
// qjs::hruntime: the calling thread's script runtime. Every script context of
// a thread lives in its one engine runtime, so script objects move freely
// between the thread's windows. The runtime installs the engine's hooks
// (modules, promise rejections, unit literals, JSX entities), keeps the
// atoms the bindings use by index, interns the names the host API hands out
// as atoms and keeps the global variables that seed every new context.
//
// note: nothing here is locked; a runtime, its values and its atoms belong to
// one thread (qjs::exec carries work there from other threads).
#include <cstdint>
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {
class document;
}

struct uv_loop_s;

namespace qjs {

class hruntime {
public:
    // The known atoms, by index (qjs::xcontext::known_atoms); the last five
    // are unique symbols described by their whole name ("Symbol.states").
    static constexpr unsigned known_atom_count = 97;
    enum known_atom : unsigned {
        ATOM_CONSTRUCTOR = 0, ATOM_PROTOTYPE = 1, ATOM_STACK = 2, ATOM_MESSAGE = 3,
        ATOM_COMPONENT_DID_MOUNT = 4, ATOM_COMPONENT_WILL_UNMOUNT = 5,
        ATOM_HANDLE_EVENT = 15, ATOM_LENGTH = 27,
        ATOM_VALUE = 26, ATOM_CLASS_LIST = 28, ATOM_DONE = 29, ATOM_ACCEPT_NODE = 30,
        ATOM_PAINT_BACKGROUND = 33, ATOM_PAINT_FOREGROUND = 34, ATOM_PAINT_CONTENT = 35, ATOM_PAINT_OUTLINE = 36,
        ATOM_ON_SIZE_CHANGE = 37, ATOM_ON_SIZE_CHANGING = 38, ATOM_ON_VISIBILITY_CHANGE = 39,
        ATOM_ON_CONTENT_CHANGE = 40, ATOM_IS_POINT_INSIDE = 41,
        ATOM_FILL = 44, ATOM_STROKE = 45, ATOM_X = 46, ATOM_Y = 47, ATOM_WIDTH = 48, ATOM_HEIGHT = 49,
        ATOM_SRC_X = 51, ATOM_SRC_Y = 52, ATOM_SRC_WIDTH = 53, ATOM_SRC_HEIGHT = 54, ATOM_OPACITY = 55,
        ATOM_ALIGNMENT = 56,
        ATOM_SYMBOL_STATES = 92, ATOM_SYMBOL_PROPS = 93, ATOM_SYMBOL_KIDS = 94,
        ATOM_SYMBOL_FACTORY = 95, ATOM_SYMBOL_SIGNALS = 96,
    };
    static const char* const known_atom_names[known_atom_count];

    // The calling thread's runtime, made (with its engine runtime) on first
    // use and torn down at thread exit; throws std::runtime_error
    // "qjs: Cannot create runtime" when the engine cannot make one.
    static hruntime& current();
    // The hruntime that owns an engine runtime (its opaque pointer).
    static hruntime* get(JSRuntime* rt);
    // The calling thread's engine runtime without making one: null before the
    // first current() and after thread-exit teardown. Values release here.
    static JSRuntime* runtime_here();

    // Makes the engine runtime and installs the hooks; nothing when made.
    void init();
    // Users of the runtime (script-enabled views). The last release empties
    // the globals, drops the module resolver and cleans the engine runtime
    // up; the runtime, its atoms and the interned names stay for later views.
    void add_ref() { ++refcount; }
    void release();

    // The atom of the name, made when new; both forms of one text give one
    // atom. Interned atoms live until thread exit.
    uint32_t symbol_of(tool::chars name);
    uint32_t symbol_of(tool::wchars name);
    // The whole name of an atom; empty for an atom this runtime does not know.
    tool::string symbol_name_a(uint32_t atom);
    tool::ustring symbol_name_w(uint32_t atom);

    // A global variable that every context made later gets; replaces an
    // earlier value of the name. Always true.
    bool set_global_variable(tool::chars name, const tool::value& v);

    hruntime(const hruntime&) = delete;
    hruntime& operator=(const hruntime&) = delete;

    int32_t refcount = 0;
    JSRuntime* runtime = nullptr;
    uint32_t atoms[known_atom_count] = {};
    tool::dictionary<uint32_t, tool::value> globals;
    hvalue shared;          // the object every window of the thread shares
    // Documents with fewer features than the host gives share one object per
    // unit of trust and origin instead (html::reach_unit): none reaches one
    // that a document above or of another origin made.
    struct lower_share {
        tool::string unit;
        hvalue object;
    };
    tool::array<lower_share> lower_shares;
    // The shared object for scripts of the document with the features; made
    // on first use.
    hvalue& share_for(int features, const html::document* d);
    // Engine contexts whose document went while a script ran (a frame's
    // script replaced the window's document): let go once no script runs,
    // not under the running function.
    tool::array<JSContext*> dying_contexts;
    void free_dying_contexts();
    // Engine contexts holding rejections that had no handler yet
    // (context::held_rejections). At the end of a job turn those still
    // without one are reported, except in contexts whose modules are still
    // evaluating.
    tool::array<JSContext*> holding_rejections;
    void report_held_rejections();
    // A context going: nothing of it is reported any more.
    void stop_holding_rejections(JSContext* ctx) {
        int at = holding_rejections.index_of(ctx);
        if (at >= 0) holding_rejections.remove(at);
    }
    void clear_shares() {
        shared.clear();
        lower_shares.clear();
    }
    hvalue module_resolver; // installed by script; nothing when none
    int module_resolver_features = -1; // the features of the script that installed it (-1: the host)
    tool::hash_table<tool::string, uint32_t> symbols{32};

private:
    friend struct runtime_holder;
    hruntime() = default;
    ~hruntime();
    bool knows_atom(uint32_t atom) const;
    // Makes atoms of non-ASCII names, which the engine reads as UTF-8 only
    // through a context; made on first need.
    JSContext* text_context = nullptr;
};

// The allocation functions of every runtime: the C library's, so usable on
// any thread for blocks a runtime takes later (JS_PrepareStringLen).
const JSMallocFunctions& allocation_functions();

// Runtime hooks given to the engine.
JSModuleDef* module_loader(JSContext* ctx, const char* name, void* opaque);
char* module_url_resolver(JSContext* ctx, const char* base, const char* name, void* opaque);
void promise_rejection_tracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, int is_handled,
                               void* opaque);
void dump_ostrel_object(JSContext* ctx, JSValueConst obj);
// Number literals with units (10px, 250ms, 90deg); 0 declines the suffix.
int units_factory(JSContext* ctx, const char** cursor, JSValue* result, double n);
// The UTF-16 text of an entity in JSX text (standard, else the document's);
// null when unknown. Valid until the next translation in the context.
const uint16_t* entity_translator(JSContext* ctx, const char* name);

} // namespace qjs

// The libuv loop of the calling thread's task queue, started on first
// request; null when the thread has none. The "@sys" module runs on it.
uv_loop_s* tjs_get_loop();
