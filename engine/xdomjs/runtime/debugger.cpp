// The debugger of a script context: the engine's breakpoint hook decides
// where execution stops and calls the script's breakpoint handler there, and
// the reference table keeps the objects a debugger was shown.
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"

namespace qjs {

namespace {

constexpr char default_peer_file[] = "ostrel:debug-peer.js";

bool listed(const tool::array<context::code_line>& list, JSAtom file, int line) {
    for (const context::code_line& b : list)
        if (b.line == line && b.file.get() == file) return true;
    return false;
}

} // namespace

void context::set_breakpoint_handler(hvalue handler, tool::string peer) {
    breakpoint_handler = std::move(handler);
    if (ctx && JS_IsFunction(ctx, breakpoint_handler.get())) {
        if (peer.is_empty()) peer = tool::string(default_peer_file);
        peer_file = hatom(ctx, peer.c_str(), size_t(peer.length()));
        JS_SetBreakpointHandler(ctx, &breakpoint_hook);
        return;
    }
    if (ctx) JS_SetBreakpointHandler(ctx, nullptr);
    breakpoints.clear();
    last_stop = code_line();
    saved_depth = 0;
    step = STEP_RUN;
}

void context::set_breakpoints(tool::array<code_line> list) { breakpoints = std::move(list); }

int context::breakpoint_hook(JSContext* ctx, JSAtom file, int line, const uint8_t* pc, int kind) {
    context* c = inst(ctx);
    // The handler's own code, and whatever it calls, runs freely.
    if (!c || c->in_breakpoint || file == c->peer_file.get()) return 0;
    if (!JS_IsFunction(ctx, c->breakpoint_handler.get())) return 0;
    // The stack is walked only when the step mode or a stop needs its depth.
    int depth = -1;
    bool stop = kind == 1 || listed(c->breakpoints, file, line);
    if (!stop) switch (c->step) {
        case STEP_INTO: stop = line != c->last_stop.line || file != c->last_stop.file.get(); break;
        case STEP_OUT: stop = (depth = js_debugger_stack_depth(ctx)) < c->saved_depth; break;
        case STEP_OVER: stop = (depth = js_debugger_stack_depth(ctx)) <= c->saved_depth; break;
        default: break;
        }
    if (!stop) return 0;
    if (depth < 0) depth = js_debugger_stack_depth(ctx);

    // The handler may close the document. The engine context and this
    // object still stay until the stop is over: the stopped function's code
    // holds its realm, and its caller holds the function. (A handle of our
    // own would cost a whole collection at its release.)
    xcontext xc(ctx);
    hvalue backtrace(js_debugger_build_backtrace(ctx, pc));
    if (JS_IsException(backtrace.raw())) {
        xc.report_exception();
        return 0;
    }
    hvalue name(JS_AtomToString(ctx, file));
    JSValueConst args[3] = {name.get(), JS_NewInt32(ctx, line), backtrace.get()};
    hvalue handler = c->breakpoint_handler;
    c->in_breakpoint = true;
    hvalue answer(JS_Call(ctx, handler.get(), JS_UNDEFINED, 3, args));
    c->in_breakpoint = false;
    int mode = STEP_RUN;
    if (JS_IsException(answer.raw()) || JS_ToInt32(ctx, &mode, answer.get()) < 0) {
        // The paused script goes on as the last stop said.
        xc.report_exception();
        xc.check_pending_job_status();
        return 0;
    }
    xc.check_pending_job_status();
    // A handler that removed itself (or the context going) ended stepping.
    if (!c->ctx || !JS_IsFunction(ctx, c->breakpoint_handler.get())) return 0;
    c->step = mode;
    if (mode == STEP_RUN) {
        c->last_stop = code_line();
        c->saved_depth = 0;
    } else {
        c->last_stop = code_line{hatom(JS_DupAtom(ctx, file)), line};
        c->saved_depth = depth;
    }
    return 0;
}

int64_t context::add_reference(JSValueConst v) {
    const auto id = int64_t(js_debugger_get_object_id(v));
    for (const reference& r : references)
        if (r.id == id) return id;
    if (references.size() >= max_references) references.remove(0);
    references.push(reference{id, hvalue(ctx, v)});
    return id;
}

hvalue context::find_reference(int64_t id) const {
    for (const reference& r : references)
        if (r.id == id) return r.value;
    return hvalue();
}

void context::drop_debug_state() {
    if (ctx) JS_SetBreakpointHandler(ctx, nullptr);
    breakpoint_handler.clear();
    peer_file = hatom();
    breakpoints.clear();
    last_stop = code_line();
    saved_depth = 0;
    step = STEP_RUN;
    references.clear();
}

} // namespace qjs
