// Fakes of the "@sys" areas that are not built yet (names, sockets, system
// information, child processes): each declares its export names and sets
// them to null, so that the feature gates can be seen.
#include <initializer_list>
#include "engine/xdomjs/uv/sys.h"

namespace {

// Each list serves two phases: the export function walks it to declare the names and the init
// function walks it again to set them, so both see the same names. The lists live as long as the
// program, and passing one by value copies no strings.
const std::initializer_list<const char*> dns_names = {"dns"};
const std::initializer_list<const char*> stream_names = {"TCP", "TTY", "Pipe"};
const std::initializer_list<const char*> udp_names = {"UDP"};
const std::initializer_list<const char*> misc_names = {
    "AF_INET", "AF_INET6", "AF_UNSPEC", "STDIN_FILENO", "STDOUT_FILENO", "STDERR_FILENO", "hrtime",
    "gettimeofday", "uname", "isatty", "environ", "getenv", "setenv", "unsetenv", "cwd", "homedir", "tmpdir",
    "exepath", "random"};
const std::initializer_list<const char*> process_names = {"spawn"};

// QuickJS wants a module's exports declared before its init function runs. The first failure ends
// the loop with -1; names added before it stay declared.
int declare(JSContext* ctx, JSModuleDef* m, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (JS_AddModuleExport(ctx, m, n)) return -1;
    return 0;
}

// JS_SetModuleExport fails for a name that was not declared, so this needs the list that declare
// had. JS_NULL carries no reference count, so one constant can serve all names.
int set(JSContext* ctx, JSModuleDef* m, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (JS_SetModuleExport(ctx, m, n, JS_NULL)) return -1;
    return 0;
}

} // namespace

int tjs_mod_dns_export(JSContext* ctx, JSModuleDef* m) { return declare(ctx, m, dns_names); }
int tjs_mod_dns_init(JSContext* ctx, JSModuleDef* m) { return set(ctx, m, dns_names); }
int tjs_mod_streams_export(JSContext* ctx, JSModuleDef* m) { return declare(ctx, m, stream_names); }
int tjs_mod_streams_init(JSContext* ctx, JSModuleDef* m) { return set(ctx, m, stream_names); }
int tjs_mod_udp_export(JSContext* ctx, JSModuleDef* m) { return declare(ctx, m, udp_names); }
int tjs_mod_udp_init(JSContext* ctx, JSModuleDef* m) { return set(ctx, m, udp_names); }
int tjs_mod_misc_export(JSContext* ctx, JSModuleDef* m) { return declare(ctx, m, misc_names); }
int tjs_mod_misc_init(JSContext* ctx, JSModuleDef* m) { return set(ctx, m, misc_names); }
int tjs_mod_process_export(JSContext* ctx, JSModuleDef* m) { return declare(ctx, m, process_names); }
int tjs_mod_process_init(JSContext* ctx, JSModuleDef* m) { return set(ctx, m, process_names); }
