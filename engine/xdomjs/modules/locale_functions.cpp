// The locale methods of numbers and dates: the engine's own toLocaleString,
// toLocaleDateString and toLocaleTimeString give way to ones that follow the
// document's language through the utility library's formatters.
#include <cmath>
#include "engine/xdomjs/modules/intl.h"
#include "engine/xdomjs/runtime/context.h"
#include "tool/date_time.h"
#include "tool/text.h"

namespace qjs {

const char16_t invalid_date_text[] = u"Invalid Date";

bool utc_date_time_of(double ms, tool::date_time& out) {
    // Ticks count 100 ns from 1601: beyond about ±29,000 years they no
    // longer fit, though script dates reach ±275,000 years.
    constexpr double epoch_ms = double(tool::date_time::UNIX_EPOCH_TICKS / 10000);
    constexpr double limit_ms = 9.2e14;
    double since_1601 = std::trunc(ms) + epoch_ms;
    if (!(std::fabs(since_1601) <= limit_ms)) return false; // NaN too
    out = tool::date_time(static_cast<long long>(since_1601) * 10000, 0);
    return true;
}

namespace {

// A present, defined and non-null first argument names the language: an
// undefined one is no language called "undefined".
bool names_language(int argc, JSValueConst* argv) {
    return argc > 0 && !JS_IsUndefined(argv[0]) && !JS_IsNull(argv[0]);
}

// An absent option reads as empty text.
tool::ustring option_or_empty(JSContext* ctx, JSValueConst options, const char* name) {
    tool::ustring out;
    option_text(ctx, options, name, out);
    return out;
}

JSValue number_to_locale_string(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        double x = conv<double>::unwrap(ctx, self);
        tool::number_format_def def;
        tool::ustring lang;
        bool currency = false;
        if (names_language(argc, argv)) lang = to_wstring(ctx, argv[0]);
        if (argc > 1 && JS_IsObject(argv[1])) {
            currency = option_or_empty(ctx, argv[1], "style") == u"currency";
            def.precision =
                to_int_or_none(ctx, option(ctx, argv[1], "maximumFractionDigits").get());
            def.currency = option_or_empty(ctx, argv[1], "currency");
        }
        if (lang.is_empty()) lang = document_language(xcontext(ctx));
        tool::ustring out = currency ? tool::format_currency(lang, x, &def)
                                     : tool::format_number(lang, x, &def);
        return conv<tool::ustring>::wrap(ctx, out.chars());
    });
}

// magic: the parts shown (tool::date_time::PARTS: 1 date, 2 time, 3 both)
JSValue date_to_locale_string(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv,
                              int magic) {
    return locale_entry(ctx, [&] {
        auto parts = tool::date_time::PARTS(magic);
        double ms = conv<double>::unwrap(ctx, self);
        tool::date_time dt;
        if (!utc_date_time_of(ms, dt))
            return conv<tool::ustring>::wrap(ctx, tool::wchars(invalid_date_text));

        tool::ustring lang, format;
        bool long_form = true, local_zone = true;
        JSValueConst options = JS_UNDEFINED;
        // (language, options), or (options) alone; an undefined or null
        // language still leaves the options in the second place.
        if (argc > 0 && (JS_IsString(argv[0]) || !names_language(argc, argv))) {
            if (JS_IsString(argv[0])) lang = to_wstring(ctx, argv[0]);
            if (argc > 1) options = argv[1];
        } else if (argc > 0) {
            options = argv[0];
        }
        if (JS_IsObject(options)) {
            if (option_or_empty(ctx, options, "timeZone") == u"UTC") local_zone = false;
            format = option_or_empty(ctx, options, "format");
            if (format.is_empty()) {
                auto shortens = [](const tool::ustring& s) {
                    return s == u"short" || s == u"medium";
                };
                if ((parts & tool::date_time::DT_HAS_DATE) &&
                    shortens(option_or_empty(ctx, options, "dateStyle")))
                    long_form = false;
                if ((parts & tool::date_time::DT_HAS_TIME) &&
                    shortens(option_or_empty(ctx, options, "timeStyle")))
                    long_form = false;
            }
        }
        if (lang.is_empty()) lang = document_language(xcontext(ctx));
        if (local_zone) dt.to_local();

        tool::ustring out;
        if (format.is_empty()) {
            out = dt.default_format(long_form, parts, lang);
        } else if (parts == tool::date_time::DT_HAS_TIME) {
            out = dt.locale_format_time(format.c_str(), lang);
        } else {
            // The pattern formats the wall time it is given, so a local
            // date-time goes as its wall clock, not as the UTC instant.
            out = tool::date_time(dt.ticks, 0).locale_format(format.c_str(), lang);
        }
        return conv<tool::ustring>::wrap(ctx, out.chars());
    });
}

void set_function(JSContext* ctx, JSValueConst target, const char* name, JSValue fn) {
    JS_SetPropertyStr(ctx, target, name, fn);
}

} // namespace

void context::init_locale_functions() {
    hvalue number_proto(JS_GetPrototype(ctx, JS_NewInt32(ctx, 0)));
    set_function(ctx, number_proto.get(), "toLocaleString",
                 JS_NewCFunction(ctx, number_to_locale_string, "toLocaleString", 0));

    hvalue date_proto(JS_GetPrototypeOfDate(ctx));
    static const struct {
        const char* name;
        tool::date_time::PARTS parts;
    } date_methods[] = {
        {"toLocaleString",
         tool::date_time::PARTS(tool::date_time::DT_HAS_DATE | tool::date_time::DT_HAS_TIME)},
        {"toLocaleDateString", tool::date_time::DT_HAS_DATE},
        {"toLocaleTimeString", tool::date_time::DT_HAS_TIME},
    };
    for (const auto& m : date_methods)
        set_function(ctx, date_proto.get(), m.name,
                     JS_NewCFunctionMagic(ctx, date_to_locale_string, m.name, 0,
                                          JS_CFUNC_generic_magic, int(m.parts)));
    init_Intl_ns(*this);
}

} // namespace qjs
