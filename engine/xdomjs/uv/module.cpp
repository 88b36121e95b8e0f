// The "@sys" module: made with every script context, its exports following
// the runtime features the host allowed (1 files, 2 sockets, 8 system
// information and child processes).
#include "engine/xdomjs/registration.h"
#include "engine/xdomjs/uv/sys.h"
#include "tool/environment.h"

namespace {

constexpr int feature_files = 1, feature_sockets = 2, feature_system = 8;

int init_exports(JSContext* ctx, JSModuleDef* m) {
    if (tjs_mod_error_init(ctx, m)) return -1;
    if (can_use_feature(feature_sockets) &&
        (tjs_mod_dns_init(ctx, m) || tjs_mod_streams_init(ctx, m) || tjs_mod_udp_init(ctx, m)))
        return -1;
    if (can_use_feature(feature_files) && tjs_mod_fs_init(ctx, m)) return -1;
    if (can_use_feature(feature_system) && (tjs_mod_misc_init(ctx, m) || tjs_mod_process_init(ctx, m))) return -1;
    return 0;
}

} // namespace

JSModuleDef* init_uv_module(JSContext* ctx, const char* name) {
    JSModuleDef* m = JS_NewCModule(ctx, name, init_exports);
    if (!m) return nullptr;
    tjs_mod_error_export(ctx, m);
    if (can_use_feature(feature_sockets)) {
        tjs_mod_dns_export(ctx, m);
        tjs_mod_streams_export(ctx, m);
        tjs_mod_udp_export(ctx, m);
    }
    if (can_use_feature(feature_files)) tjs_mod_fs_export(ctx, m);
    if (can_use_feature(feature_system)) {
        tjs_mod_misc_export(ctx, m);
        tjs_mod_process_export(ctx, m);
    }
    return m;
}
