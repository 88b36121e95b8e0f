// Stand-ins until the script runtime lands: no atoms, no globals, variables
// or calls, a window-less run
// reports that it cannot run scripts, and the heartbeat runs only the
// thread's task queue.
#include "engine/xdomjs/hruntime.h"
#include "engine/xdomjs/xview.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"

namespace qjs {

tool::string xview::init_script;

hruntime& hruntime::current() {
    thread_local hruntime runtime;
    return runtime;
}

uint32_t hruntime::symbol_of(tool::chars) { return 0; }

tool::string hruntime::symbol_name_a(uint32_t) { return {}; }

bool hruntime::set_global_variable(tool::chars, const tool::value&) { return false; }

bool hruntime::remove_global_variable(tool::chars) { return false; }

bool xview::set_variable(tool::chars, const tool::value&) { return false; }

bool xview::get_variable(tool::chars, tool::value&) { return false; }

bool call(xview*, tool::chars, unsigned, const tool::value*, tool::value&) { return false; }

bool eval(xview*, tool::chars, tool::value&) { return false; }

int run(const tool::string& url, url_loader) {
    tool::debug_printf(3, 2, "cannot run \"%s\": this build has no script runtime\n", url.c_str());
    return 1;
}

bool heartbeat() { return tool::async::dispatch::local()->run_posted(); }

void init_reactor() {}

} // namespace qjs
