// The global "CSS": feature conditions, computed styles and style sets made
// from tagged templates.
#include "engine/xdomjs/dom/css_namespace.h"
#include <cstring>
#include <iterator>
#include <stdexcept>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/global_object.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/css/style_bag.h"
#include "html/css/style_parser.h"
#include "sdk/eom_asset.h"

namespace qjs {

namespace {



JSValue supports(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return JS_NewBool(
            ctx, css_supports(c, wstring_arg(ctx, argc, argv, 0), wstring_arg(ctx, argc, argv, 1)));
    });
}

// Called as a template tag: the first argument is the array of literal pieces, the remaining ones
// are the substituted values.
JSValue set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        JSValueConst first = arg(argc, argv, 0);
        // The check comes before argc - 1 and argv + 1 are used below, so those always start from
        // a real first argument.
        if (!JS_IsArray(ctx, first)) throw om::type_error("Array expected");
        tool::array<hvalue> items = conv<tool::array<hvalue>>::unwrap(ctx, first);
        tool::array<tool::ustring> strings;
        strings.size(items.size());
        for (int i = 0; i < items.size(); ++i)
            strings[i] = to_wstring(ctx, items[i].get());
        xcontext c(ctx);
        return css_styleset(c, std::move(strings), args_to_string_array(ctx, argc - 1, argv + 1))
            .tearoff();
    });
}

// The array is static since the table returned refers to it after the function has ended.
member_table CSS_def() {
    static const JSCFunctionListEntry entries[] = {
        method("supports", 2, supports),
        method("getComputedStyle", 2, js_getComputedStyle),
        method("set", 2, set),
    };
    return member_table(entries, std::size(entries));
}

// The name of the script or module that called, empty when the engine
// knows none.
tool::string calling_script(JSContext* ctx) {
    // Level 1 is the caller of the running native function, level 0 being that function itself.
    // css_styleset therefore has to run directly under a function that script called, or the name
    // found belongs to another frame.
    JSAtom a = JS_GetScriptOrModuleName(ctx, 1);
    if (a == JS_ATOM_NULL) return tool::string();
    const char* s = JS_AtomToCString(ctx, a);
    tool::string name(s ? s : "");
    if (s) JS_FreeCString(ctx, s);
    // The atom and the C string are separate references from the engine, and both have to be given
    // back.
    JS_FreeAtom(ctx, a);
    return name;
}

} // namespace

bool css_supports(xcontext& c, tool::ustring a, tool::ustring b) {
    // With a "display" and b "grid" the condition becomes "(display:grid)". With b empty, a is
    // taken as written, so it can be a whole expression with its own parentheses.
    tool::ustring condition = a;
    if (!b.is_empty()) {
        condition = u"(";
        condition += a;
        condition += u":";
        condition += b;
        condition += u")";
    }
    html::style_parser parser(tool::string(), condition.chars(), c.pdoc());
    bool at_brace = false;
    try {
        // at_brace is only there because the parser wants somewhere to report it; the answer
        // ignores it.
        return parser.parse_supports_expr(at_brace);
    } catch (const std::exception&) {
        return false; // a malformed condition holds nothing
    }
}

hvalue css_styleset(xcontext& c, tool::array<tool::ustring> strings,
                    tool::array<tool::ustring> values) {
    tool::ustring text;
    // The strings drive the loop: "color:" and ";" with the value "red" give "color:red;". Values
    // beyond the last string are dropped, and a string without a value is followed directly by the
    // next.
    for (int i = 0; i < strings.size(); ++i) {
        text += strings[i];
        if (i < values.size()) text += values[i];
    }
    // Relative URLs in the declarations resolve against the calling script.
    html::style_parser parser(tool::string(" "), text.chars(), c.pdoc(), calling_script(c), 1);
    tool::handle<html::style_bag> bag = parser.parse_set_block(nullptr);
    if (!bag) return hvalue(JS_NULL);
    return hvalue(wrap_asset(c, bag->as_asset()));
}

void init_CSS_namespace(context& cx) {
    member_table def = CSS_def();
    JSValue css = JS_NewObject(cx.ctx);
    if (JS_IsException(css)) {
        // The engine's pending exception is cleared first, as the failure goes on as a C++
        // exception instead.
        drop_exception(cx.ctx);
        throw std::runtime_error("cannot make the CSS object");
    }
    JS_SetPropertyFunctionList(cx.ctx, css, def.start, int(def.length));
    hvalue global(JS_GetGlobalObject(cx.ctx));
    // The define call takes over css even when it fails, so no path here frees it. Configurable
    // alone means script can delete or redefine CSS but a plain assignment does not replace it.
    if (JS_DefinePropertyValueStr(cx.ctx, global.get(), "CSS", css, JS_PROP_CONFIGURABLE) < 0) {
        drop_exception(cx.ctx);
        throw std::runtime_error("cannot define the CSS object");
    }
}

} // namespace qjs
