#pragma once
// The script global Intl (NumberFormat, DateTimeFormat, Collator) and the
// locale methods of numbers and dates (toLocaleString and friends), which
// format through the utility library's locale services.
//
// Split: intl_classes.cpp (Intl and its classes), locale_functions.cpp
// (the locale methods and their registration).
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "tool/locale_formats.h"
#include "tool/resource.h"

namespace qjs {

extern JSClassID NumberFormat_class_id, DateTimeFormat_class_id, Collator_class_id;

// The native records behind the instances; the script object holds one count.
class x_number_format : public tool::resource {
public:
    tool::ustring language;
    int currency = 0; // 1 when the style is "currency"
};
class x_datetime_format : public tool::resource {
public:
    x_datetime_format(const tool::ustring& lang, const tool::ustring& date,
                      const tool::ustring& time)
        : language(lang), date_style(date), time_style(time), formatter(lang, date, time) {}
    tool::ustring language;
    tool::ustring date_style, time_style; // empty when not given
    tool::date_time_formatter formatter;  // kept open: formatting is the frequent part
};
class x_collator : public tool::resource {
public:
    x_collator(const tool::ustring& lang, tool::STRING_COMPARE kind)
        : language(lang), sensitivity(kind), coll(lang, kind) {}
    tool::ustring language;
    tool::STRING_COMPARE sensitivity;
    tool::collator coll; // kept open: sorting compares many times
};

// Makes the Intl object with its three classes and stores it as the global
// "Intl".
void init_Intl_ns(xcontext& cx);
void init_NumberFormat_class(xcontext& cx, JSValueConst intl);
void init_DateTimeFormat_class(xcontext& cx, JSValueConst intl);
void init_Collator_class(xcontext& cx, JSValueConst intl);

JSValue DateTimeFormat_monthView(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Collator_compare(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// The language formats follow when a script names none: the view's; in a
// window-less context the environment's ("en-us"); empty while unknown.
tool::ustring view_language(const xcontext& cx);
// The document's language ("lang" of its root, else the view's); without a
// document the view's.
tool::ustring document_language(const xcontext& cx);

// The text of a Date, "Invalid Date" for one whose time value is not a
// number or lies beyond what a date-time holds.
extern const char16_t invalid_date_text[];
// The instant of a time value (milliseconds since 1970 UTC) as a UTC date-time;
// false when the value is not a number or out of the date-time's range.
bool utc_date_time_of(double ms, tool::date_time& out);

// Runs an entry's body as guarded() does; a script exception met on the way
// (a throwing getter or callback) stays pending and ends the call.
template <typename F> JSValue locale_entry(JSContext* ctx, F&& body) noexcept {
    return guarded(ctx, [&]() -> JSValue {
        try {
            return body();
        } catch (const exec_exception&) {
            return JS_EXCEPTION;
        }
    });
}
// A property of an options object; throws exec_exception when reading it throws.
hvalue option(JSContext* ctx, JSValueConst options, const char* name);
// A present (not undefined) option as text; false, and out untouched, when absent.
bool option_text(JSContext* ctx, JSValueConst options, const char* name, tool::ustring& out);

} // namespace qjs
