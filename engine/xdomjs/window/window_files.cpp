// Window members that ask the user for files and folders through the
// platform's dialogs. Paths travel as file URLs both ways: an initial path
// may be one, and the chosen paths come back as such.
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "tool/url.h"

namespace qjs {

namespace {

// The options argument; what is no object reads as one without properties.
hvalue options_of(JSContext* ctx, int argc, JSValueConst* argv) {
    if (argc > 0 && JS_IsObject(argv[0])) return hvalue(ctx, argv[0]);
    return hvalue(JS_NewObject(ctx));
}

// The initial place for a dialog: a file URL (or a "home:" one) as its path.
tool::ustring initial_path(const xcontext& c, JSValueConst options) {
    tool::ustring path = c.get_prop_wstring(options, "path");
    return path.length() ? tool::url::file_url_to_path(path.chars()) : path;
}

JSValue file_url(JSContext* ctx, const tool::ustring& path) {
    tool::string url = tool::url::path_to_file_url(path.chars());
    return JS_NewStringLen(ctx, url.c_str(), size_t(url.length()));
}

} // namespace

JSValue window_select_file(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        xcontext c(ctx);
        hvalue o = options_of(ctx, argc, argv);
        tool::ustring filter = c.get_prop_wstring(o.get(), "filter", u"All Files (*.*)|*.*");
        tool::ustring extension = c.get_prop_wstring(o.get(), "extension", u"html");
        tool::ustring path = initial_path(c, o.get());
        tool::string mode = c.get_prop_string(o.get(), "mode", "open");
        tool::ustring caption = c.get_prop_wstring(o.get(), "caption", u"Select file:");
        hvalue multiple(JS_GetPropertyStr(ctx, o.get(), "multiple"));
        if (JS_IsException(multiple.raw())) throw exec_exception();
        if (!filter.length()) return JS_NULL;
        html::AFN_MODE afn = html::AFN_OPEN;
        if (mode == tool::chars("open-multiple") || to_optional_bool(ctx, multiple.get()) == 1)
            afn = html::AFN_OPEN_MULTIPLE;
        else if (mode == tool::chars("save"))
            afn = html::AFN_SAVE;
        tool::handle<xview> hold(v);
        tool::array<tool::ustring> chosen = v->ask_file_name(afn, caption.chars(), path.chars(), extension.chars(),
                                                             filter.chars());
        if (chosen.size() == 0) return JS_NULL;
        if (chosen.size() == 1) return file_url(ctx, chosen[0]);
        hvalue list(JS_NewArray(ctx));
        for (size_t i = 0; i < chosen.size(); ++i) {
            JSValue url = file_url(ctx, chosen[i]);
            if (JS_IsException(url)) return JS_EXCEPTION;
            JS_SetPropertyUint32(ctx, list.get(), uint32_t(i), url);
        }
        return list.tearoff();
    });
}

JSValue window_select_folder(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        xcontext c(ctx);
        hvalue o = options_of(ctx, argc, argv);
        tool::ustring caption = c.get_prop_wstring(o.get(), "caption", u"Select folder:");
        tool::ustring path = initial_path(c, o.get());
        tool::handle<xview> hold(v);
        if (!v->ask_folder_name(caption.chars(), path)) return JS_NewString(ctx, "");
        return file_url(ctx, path);
    });
}

} // namespace qjs
