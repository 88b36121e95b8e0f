// The per-thread script runtime: creation and teardown, known atoms,
// interned names, globals, and the hooks it gives the engine (units,
// entities, promise rejections, the interrupt check).
#include "engine/xdomjs/runtime/hruntime.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <stdexcept>
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/graphics/units.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/interrupt.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/node.h"
#include "html/dom/trust.h"
#include "html/view/node_budget.h"
#include "tool/async/dispatch.h"
#include "tool/environment.h"
#include "tool/encodings.h"
#include "tool/hash.h"
#include "tool/heap_pages.h"

namespace qjs {

namespace {

// The engine's allocation functions: the library's defaults (the same
// accounting and limit), with a large block marked for huge pages before it
// is first touched, so that a body's copy into an ArrayBuffer or a long
// string faults 2 MiB at a time rather than 4 KiB.
constexpr size_t allocation_overhead = 8; // what the library counts for each block

thread_local JSRuntime* tls_runtime = nullptr;

// Past the script heap's budget (html/view/node_budget.h) a script of a
// document of lower trust gets no more: its context is stopped (the
// refusal unwinds it as a failed allocation does) and its document dropped
// once it returned. The application's own scripts are not refused. Only the
// flags of the engine are touched here: the rest is posted.
bool refused_past_budget(JSMallocState* s, size_t more) {
    if (s->malloc_size + more <= html::budget::script_heap) return false; // the common case: one compare
    if (!tls_runtime) return false;
    context* c = context::inst(JS_GetCallerContextRT(tls_runtime));
    if (!c || !c->web || !c->ctx) return false;
    if (!c->stopped()) {
        html::document* d = c->pdoc();
        tool::string why;
        why.format("%s asked for script memory past %u MB, the budget of the script heap: its scripts are stopped and "
                   "its content dropped",
                   d ? d->url.c_str() : "a network page", unsigned(html::budget::script_heap >> 20));
        c->stop_scripts(why);
        html::drop_when_idle(d, why);
    }
    return true;
}

void* allocate(JSMallocState* s, size_t size) {
    if (s->malloc_size + size > s->malloc_limit || refused_past_budget(s, size)) return nullptr;
    void* p = std::malloc(size);
    if (!p) return nullptr;
    tool::advise_huge_pages(p, size);
    s->malloc_count++;
    s->malloc_size += malloc_usable_size(p) + allocation_overhead;
    return p;
}

void release(JSMallocState* s, void* p) {
    if (!p) return;
    s->malloc_count--;
    s->malloc_size -= malloc_usable_size(p) + allocation_overhead;
    std::free(p);
}

void* reallocate(JSMallocState* s, void* p, size_t size) {
    if (!p) return size ? allocate(s, size) : nullptr;
    size_t old = malloc_usable_size(p);
    if (size == 0) {
        release(s, p);
        return nullptr;
    }
    if (s->malloc_size + size - old > s->malloc_limit || (size > old && refused_past_budget(s, size - old)))
        return nullptr;
    p = std::realloc(p, size);
    if (!p) return nullptr;
    s->malloc_size += malloc_usable_size(p) - old;
    return p;
}

size_t usable_size(const void* p) { return malloc_usable_size(const_cast<void*>(p)); }

const JSMallocFunctions engine_allocation = {allocate, release, reallocate, usable_size};

// The engine's own atoms count from 1 in the order of its atom table.
enum : uint32_t {
    engine_atom_first = 0, // the null atom
#define DEF(name, str) engine_atom_##name,
#include "quickjs-atom.h"
#undef DEF
    engine_atom_end
};

// A node's script object goes through the runtime of the thread that drops it.
void release_node_object(void* object) {
    if (JSRuntime* rt = tls_runtime) JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_OBJECT, object));
}

} // namespace

const char* const hruntime::known_atom_names[known_atom_count] = {
    "constructor", "prototype", "stack", "message", "componentDidMount", "componentWillUnmount",
    "componentDidCatch", "componentDidUpdate", "once", "capture", "passive", "style", "states",
    "maximumFractionDigits", "currency", "handleEvent", "render", "name", "type", "init", "document",
    "window", "console", "id", "key", "tag", "value", "length", "classList", "done", "acceptNode", "class",
    "detached", "paintBackground", "paintForeground", "paintContent", "paintOutline", "onsizechange",
    "onsizechanging", "onvisibilitychange", "oncontentchange", "isPointInside", "onrequest",
    "onrequestresponse", "fill", "stroke", "x", "y", "width", "height", "data", "srcX", "srcY", "srcWidth",
    "srcHeight", "opacity", "alignment", "inner", "border", "padding", "margin", "client", "clip", "caret",
    "selection", "icon", "parent", "screen", "content", "container", "scroll", "error", "tag-start",
    "tag-end", "tag-head-end", "tag-empty-end", "tag-attr", "text", "comment", "cdata", "pi", "entity",
    "doc-type", "number", "number-unit", "color", "string", "operator", "opening-paren", "closing-paren",
    "island-end", "unknown", "Symbol.states", "Symbol.props", "Symbol.kids", "Symbol.factory",
    "Symbol.signals",
};

// Owns the thread's runtime; its destruction at thread exit tears it down.
struct runtime_holder {
    hruntime* rt = nullptr;
    ~runtime_holder() { delete rt; }
};

hruntime& hruntime::current() {
    thread_local runtime_holder holder;
    if (!holder.rt) {
        auto* rt = new hruntime();
        try {
            rt->init();
        } catch (...) {
            delete rt;
            throw;
        }
        holder.rt = rt;
    }
    return *holder.rt;
}

hruntime* hruntime::get(JSRuntime* rt) { return rt ? static_cast<hruntime*>(JS_GetRuntimeOpaque(rt)) : nullptr; }

JSRuntime* hruntime::runtime_here() { return tls_runtime; }

const JSMallocFunctions& allocation_functions() { return engine_allocation; }

void hruntime::init() {
    if (runtime) return;
    JSRuntime* rt = JS_NewRuntime2(&engine_allocation, nullptr);
    if (!rt) throw std::runtime_error("qjs: Cannot create runtime");
    JS_SetModuleLoaderFunc(rt, module_url_resolver, module_loader, nullptr);
    JS_SetRuntimeOpaque(rt, this);
    JS_SetHostPromiseRejectionTracker(rt, promise_rejection_tracker, this);
    JS_SetDumpCustomObject(rt, dump_ostrel_object);
    JS_SetUnitsFactory(rt, units_factory);
    JS_SetEntityTranslator(rt, entity_translator);
    JS_SetInterruptHandler(rt, interrupt_handler, nullptr);
    for (unsigned i = 0; i < known_atom_count; ++i) {
        tool::chars name(known_atom_names[i]);
        atoms[i] = name.starts_with(tool::chars("Symbol.")) ? JS_NewAtomSymbolLenRT(rt, name.start, name.length)
                                                          : JS_NewAtomLenRT(rt, name.start, name.length);
    }
    runtime = rt;
    tls_runtime = rt;
    html::node::release_expando = release_node_object;
    html::element::set_script_property = [](html::context& ctx, html::element* el, tool::chars name,
                                            const tool::value& v) {
        return html::set_element_property(ctx, el, name, v);
    };
}

void hruntime::release() {
    if (!runtime) return;
    if (refcount > 1) {
        --refcount;
        JS_RunGC(runtime);
        return;
    }
    refcount = 0;
    globals.clear();
    module_resolver.clear();
    JS_CleanupRuntime(runtime);
}

void hruntime::free_dying_contexts() {
    if (!runtime || JS_GetCallerContextRT(runtime)) return;
    while (int n = dying_contexts.size()) JS_FreeContext(dying_contexts.remove(n - 1));
}

hvalue& hruntime::share_for(int features, const html::document* d) {
    if (((runtime_features | html::LOCAL_ORIGIN) & ~features) == 0) return shared;
    tool::string unit = html::reach_unit(features, d);
    for (lower_share& s : lower_shares)
        if (s.unit == unit) return s.object;
    lower_shares.push(lower_share{unit, hvalue()});
    return lower_shares.last().object;
}

hruntime::~hruntime() {
    if (!runtime) return;
    free_dying_contexts();
    clear_shares();
    module_resolver.clear();
    globals.clear();
    for (uint32_t atom : symbols.elements()) JS_FreeAtomRT(runtime, atom);
    symbols.clear();
    for (uint32_t& atom : atoms) {
        JS_FreeAtomRT(runtime, atom);
        atom = 0;
    }
    if (text_context) JS_FreeContext(text_context);
    text_context = nullptr;
    JS_CleanupRuntime(runtime);
    // Objects still held by engine objects at thread exit would be freed
    // under their holders' feet: the runtime is then left to the process.
    JSMemoryUsage usage;
    JS_ComputeMemoryUsage(runtime, &usage);
    if (usage.obj_count == 0) JS_FreeRuntime(runtime);
    runtime = nullptr;
    tls_runtime = nullptr;
}

uint32_t hruntime::symbol_of(tool::chars name) {
    unsigned h = tool::elf_hash(name.start, name.length);
    int i = symbols.find_index(name, h);
    if (i >= 0) return symbols[i];
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    uint32_t atom;
    if (ascii) {
        atom = JS_NewAtomLenRT(runtime, name.start ? name.start : "", name.length);
    } else {
        if (!text_context) text_context = JS_NewContextRaw(runtime);
        atom = text_context ? JS_NewAtomLen(text_context, name.start, name.length) : 0;
        if (!atom) return 0;
    }
    symbols(tool::string(name)) = atom;
    return atom;
}

uint32_t hruntime::symbol_of(tool::wchars name) { return symbol_of(tool::string(name).chars()); }

bool hruntime::knows_atom(uint32_t atom) const {
    if (atom & 0x80000000u) return true; // an array index
    if (atom < engine_atom_end) return atom != 0;
    for (uint32_t a : atoms)
        if (a == atom) return true;
    for (uint32_t a : symbols.elements())
        if (a == atom) return true;
    return false;
}

tool::string hruntime::symbol_name_a(uint32_t atom) {
    if (!runtime || !knows_atom(atom)) return {};
    // The engine cuts names that need more than its buffer: ask again with
    // a larger one until the whole name fits.
    for (size_t size = 256;; size *= 4) {
        tool::array<char> buf;
        buf.size(int(size));
        const char* s = JS_AtomGetStrRT(runtime, buf.head(), int(size), atom);
        if (!s) return {};
        tool::chars text(s);
        if (s != buf.head() || text.length + 8 < size) return tool::string(text);
    }
}

tool::ustring hruntime::symbol_name_w(uint32_t atom) { return tool::ustring(symbol_name_a(atom)); }

bool hruntime::set_global_variable(tool::chars name, const tool::value& v) {
    globals[symbol_of(name)] = v;
    return true;
}

// --- stopping busy scripts -------------------------------------------------

stop_request (*busy_poll)(html::view*) = nullptr;

namespace {

std::atomic<int> requested{0};

// The handler's view of the thread's loop. The engine calls the handler about
// every 10,000 steps (tens of microseconds): the clock is read on every 16th
// call only.
struct busy_watch {
    unsigned turns = 0;      // loop_turned's count
    unsigned seen_turns = ~0u;
    unsigned calls = 0;
    int64_t next_poll_us = 0;
    // The context whose script holds the thread, since when in this turn.
    // A clock read long after the last one is a script that ran again
    // after a pause (a test's steps turn no loop): it holds afresh.
    const context* holder = nullptr;
    int64_t held_since_us = 0;
    int64_t read_us = 0;
};
constexpr int64_t pause_us = 100 * 1000;
thread_local busy_watch watch;

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Consumes a close request; a quit stays. True when the script must stop.
bool take_request() {
    int r = requested.load(std::memory_order_relaxed);
    if (r == int(stop_request::none)) return false;
    if (r == int(stop_request::close)) requested.compare_exchange_strong(r, int(stop_request::none));
    return true;
}

} // namespace

void request_stop(stop_request r) {
    int want = int(r), have = requested.load();
    // A quit is never weakened into a close.
    while (want > have && !requested.compare_exchange_weak(have, want)) {}
}

void clear_quit() {
    int q = int(stop_request::quit);
    requested.compare_exchange_strong(q, int(stop_request::none));
}

void loop_turned() { ++watch.turns; }

int interrupt_handler(JSRuntime* rt, void*) {
    if (take_request()) return 1;
    // A script whose document is gone stops.
    context* c = context::inst(JS_GetCallerContextRT(rt));
    if (c && !c->ctx) return 1;
    if (++watch.calls & 15) return 0;
    int64_t now = now_us();
    const bool paused = now - watch.read_us > pause_us;
    watch.read_us = now;
    if (watch.turns != watch.seen_turns) { // a script of this turn: not busy yet
        watch.seen_turns = watch.turns;
        watch.next_poll_us = now + busy_ms * 1000;
        watch.holder = c;
        watch.held_since_us = now;
        return 0;
    }
    if (c != watch.holder || paused) {
        watch.holder = c;
        watch.held_since_us = now;
    } else if (c && c->web && now - watch.held_since_us >= html::budget::turn_ms * 1000) {
        tool::string why;
        why.format("%s held the window past %d ms: its scripts are stopped",
                   c->pdoc() ? c->pdoc()->url.c_str() : "a network page", html::budget::turn_ms);
        c->stop_scripts(why);
        return 1;
    }
    if (now < watch.next_poll_us || !busy_poll) return 0;
    watch.next_poll_us = now + poll_ms * 1000;
    stop_request r = busy_poll(c ? c->pview() : nullptr);
    if (r != stop_request::none) request_stop(r);
    return take_request() ? 1 : 0;
}

void throw_interrupted(JSContext* ctx) {
    JS_ThrowInternalError(ctx, "interrupted");
    JSValue e = JS_GetException(ctx);
    JS_SetUncatchableError(ctx, e, true);
    JS_Throw(ctx, e);
}

// --- hooks -----------------------------------------------------------------

// The engine tells of a rejection without a handler at once, and of the
// handler when it comes: `await` attaches one a moment after the awaited
// function has thrown.
void promise_rejection_tracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, int is_handled, void*) {
    if (is_handled) xcontext(ctx).forget_promise_rejection(promise);
    else xcontext(ctx).hold_promise_rejection(promise, reason);
}

void hruntime::report_held_rejections() {
    if (holding_rejections.is_empty()) return;
    // Held for the walk: a report runs the script's handler, which may let a
    // context go or hold new rejections (they wait for the next turn).
    tool::array<hcontext> list;
    for (JSContext* cx : holding_rejections.items()) list.push(hcontext(cx));
    holding_rejections.clear();
    for (const hcontext& cx : list) {
        context* c = context::inst(cx.get());
        if (!c || !c->ctx) continue;
        if (c->module_evaluations > 0) {
            if (holding_rejections.index_of(cx.get()) < 0) holding_rejections.push(cx.get());
            continue;
        }
        tool::array<context::held_rejection> held;
        held.take(c->held_rejections);
        for (const context::held_rejection& r : held.items()) xcontext(cx.get()).report_promise_rejection(r.reason.get());
    }
}

void dump_ostrel_object(JSContext*, JSValueConst) {}

namespace {

struct length_suffix {
    const char* text;
    uint32_t unit;
};
// Tried as prefixes in this order: "pct" before "pc", "fx" and "fr" alike.
const length_suffix length_suffixes[] = {
    {"px", 7},  {"ppx", 23}, {"dip", 13}, {"pt", 11}, {"em", 1},  {"ch", 24}, {"rem", 22},
    {"ex", 2},  {"in", 8},   {"cm", 9},   {"mm", 10}, {"pct", 3}, {"pc", 12}, {"vw", 18},
    {"vh", 19}, {"vmin", 20}, {"vmax", 21}, {"fx", 4}, {"fr", 4},
};

// The suffix's length when the text starts with it (looking at no more than
// five characters), else 0.
size_t prefix(const char* text, const char* suffix) {
    size_t n = 0;
    while (suffix[n]) {
        if (n >= 5 || text[n] != suffix[n]) return 0;
        ++n;
    }
    return n;
}

} // namespace

int units_factory(JSContext* ctx, const char** cursor, JSValue* result, double n) {
    const char* text = *cursor;
    for (const length_suffix& s : length_suffixes) {
        if (size_t len = prefix(text, s.text)) {
            html::size_v length(length_thousandths(n), html::size_v::unit_type(s.unit));
            *result = new_length(ctx, length);
            *cursor = text + len;
            return 1;
        }
    }
    size_t len;
    if ((len = prefix(text, "ms"))) {
        *result = conv<duration>::wrap(ctx, duration{1, duration_milliseconds(n)});
    } else if ((len = prefix(text, "s"))) {
        *result = conv<duration>::wrap(ctx, duration{0, duration_milliseconds(n * 1000)});
    } else if ((len = prefix(text, "rad"))) {
        *result = conv<angle>::wrap(ctx, angle{0, angle_radians(0, float(n))});
    } else if ((len = prefix(text, "deg"))) {
        *result = conv<angle>::wrap(ctx, angle{1, angle_radians(1, float(n))});
    } else if ((len = prefix(text, "turn"))) {
        *result = conv<angle>::wrap(ctx, angle{3, angle_radians(3, float(n))});
    } else if ((len = prefix(text, "grad"))) {
        *result = conv<angle>::wrap(ctx, angle{2, angle_radians(2, float(n))});
    } else {
        return 0;
    }
    *cursor = text + len;
    return 1;
}

const uint16_t* entity_translator(JSContext* ctx, const char* name) {
    context* c = context::inst(ctx);
    if (!c || !name) return nullptr;
    tool::chars entity(name);
    tool::ustring& out = c->entity_text;
    unsigned cp = tool::html_unescape(entity);
    if (cp >= 0x10000) {
        cp -= 0x10000;
        char16_t pair[2] = {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
        out = tool::wchars(pair, 2);
    } else if (cp) {
        char16_t unit = char16_t(cp);
        out = tool::wchars(&unit, 1);
    } else {
        html::document* d = c->pdoc();
        if (!d || !d->resolve_entity(entity, out)) return nullptr;
    }
    return reinterpret_cast<const uint16_t*>(out.c_str());
}

} // namespace qjs

uv_loop_s* tjs_get_loop() {
    tool::async::dispatch* d = tool::async::dispatch::local();
    if (!d) return nullptr;
    d->start();
    return d->get_loop();
}
