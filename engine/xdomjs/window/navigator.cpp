// The global "navigator": what web code asks of its host (language, user
// agent, platform, vendor). A plain object without a class; the user agent
// is the loading pump's, process-wide, and scripts may replace it.
#include <iterator>
#include <stdexcept>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/registration.h"
#include "html/view/pump.h"
#include "tool/environment.h"

namespace qjs {

namespace {

JSValue cookie_enabled(JSContext*, JSValueConst) { return JS_TRUE; }

JSValue no_value(JSContext*, JSValueConst) { return JS_NULL; }

JSValue language(JSContext* ctx, JSValueConst) {
    return guarded(ctx, [&] {
        tool::ustring lang, country;
        tool::environment::used_lang_country(lang, country, true);
        return conv<tool::ustring>::wrap(ctx, lang.chars());
    });
}

JSValue user_agent(JSContext* ctx, JSValueConst) {
    return guarded(ctx, [&] { return conv<tool::string>::wrap(ctx, html::pump::get_user_agent().chars()); });
}

// The user agent is every document's: only a script that may hold every
// document's objects replaces it.
JSValue set_user_agent(JSContext* ctx, JSValueConst, JSValueConst value) {
    if (!may_hold_every_node(ctx)) return JS_ThrowTypeError(ctx, "%s", refusal_runtime);
    return guarded(ctx, [&] {
        html::pump::set_user_agent(conv<tool::string>::unwrap(ctx, value).chars());
        return JS_UNDEFINED;
    });
}

// Built once per process: the platform's name is fixed then.
member_table Navigator_def() {
    static const JSCFunctionListEntry entries[] = {
        property("cookieEnabled", cookie_enabled),
        property("credentials", no_value),
        property("geolocation", no_value),
        property("language", language),
        property("userAgent", user_agent, set_user_agent),
        constant("platform", tool::environment::platform_name()),
        constant("vendor", "Ostrel.JS"),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

void init_Navigator_object(context& cx) {
    member_table def = Navigator_def();
    JSValue navigator = JS_NewObject(cx.ctx);
    if (JS_IsException(navigator)) {
        drop_exception(cx.ctx);
        throw std::runtime_error("cannot make the navigator object");
    }
    JS_SetPropertyFunctionList(cx.ctx, navigator, def.start, int(def.length));
    hvalue global(JS_GetGlobalObject(cx.ctx));
    if (JS_DefinePropertyValueStr(cx.ctx, global.get(), "navigator", navigator, JS_PROP_CONFIGURABLE) < 0) {
        drop_exception(cx.ctx);
        throw std::runtime_error("cannot define the navigator object");
    }
}

} // namespace qjs
