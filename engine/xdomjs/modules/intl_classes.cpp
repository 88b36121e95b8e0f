// Intl: NumberFormat and DateTimeFormat turn numbers and dates into text for
// a language, Collator orders strings for one; DateTimeFormat also renders a
// month as calendar markup.
#include <iterator>
#include "engine/xdomjs/modules/intl.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "html/behaviors/month_view.h"
#include "html/dom/document.h"
#include "html/view/view.h"
#include "tool/date_time.h"
#include "tool/environment.h"
#include "tool/value.h"

namespace qjs {

// These ids tie a script object to its native record. JS_GetOpaque gives a record only to a caller
// that names the object's own class id, so record_of yields null when a method runs on a foreign
// `this`, and each method decides what that means.
JSClassID NumberFormat_class_id, DateTimeFormat_class_id, Collator_class_id;

// The view's language is returned as it stands. Without a view, language and country are joined
// with a hyphen and lowered together, so "en" and "US" give "en-us", and a missing country leaves
// plain "en".
tool::ustring view_language(const xcontext& cx) {
    if (html::view* v = cx.pview()) return v->get_lang();
    tool::ustring lang, country;
    if (!tool::environment::used_lang_country(lang, country, true)) return tool::ustring();
    if (!country.is_empty()) {
        lang += u"-";
        lang += country;
    }
    lang.to_lower();
    return lang;
}

tool::ustring document_language(const xcontext& cx) {
    if (html::document* d = cx.pdoc()) {
        tool::ustring lang = d->get_lang();
        if (!lang.is_empty()) return lang;
    }
    return view_language(cx);
}

// Throws exec_exception rather than returning a marker, so a caller needs locale_entry around it,
// which turns the throw into JS_EXCEPTION while the script's own exception stays pending.
hvalue option(JSContext* ctx, JSValueConst options, const char* name) {
    hvalue v(JS_GetPropertyStr(ctx, options, name));
    if (JS_IsException(v.raw())) throw exec_exception();
    return v;
}

// Only undefined counts as absent; null is a present value and goes through the text conversion.
bool option_text(JSContext* ctx, JSValueConst options, const char* name, tool::ustring& out) {
    hvalue v = option(ctx, options, name);
    if (JS_IsUndefined(v.raw())) return false;
    out = to_wstring(ctx, v.get());
    return true;
}

namespace {

// Only a string names a language; anything else leaves the default.
tool::ustring language_of(const xcontext& cx, JSValueConst locales) {
    return JS_IsString(locales) ? to_wstring(cx, locales) : view_language(cx);
}

// Attaches the record (its one count goes to the object); the exception
// marker passes through and the record goes.
template <typename R> JSValue attach(JSValue obj, R* rec) {
    tool::handle<R> hold(rec);
    if (JS_IsException(obj)) return obj;
    // This count belongs to the script object and is the one finalize releases. The local handle
    // gives up its own on return, on the exception path too.
    rec->add_ref();
    JS_SetOpaque(obj, rec);
    return obj;
}

// The opaque is still null when a constructor failed before attach, for example in a throwing
// "style" getter, so the check is needed. The pointer was stored as the record's type and is read
// here as tool::resource, which therefore has to stay the first base of each record.
template <JSClassID* Id> void finalize(JSRuntime*, JSValue v) {
    if (auto* rec = static_cast<tool::resource*>(JS_GetOpaque(v, *Id))) rec->release();
}

// The cast is unchecked: R must be the record type that is attached under this id.
template <typename R> R* record_of(JSValueConst v, JSClassID id) {
    return static_cast<R*>(JS_GetOpaque(v, id));
}


// --- NumberFormat -------------------------------------------------------------

JSValue new_number_format(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        xcontext cx(ctx);
        JSValue obj = new_empty_object(ctx, new_target, NumberFormat_class_id);
        if (JS_IsException(obj)) return obj;
        // From here on a throw frees the half-made object; tearoff() gives it up once nothing more
        // can fail on the script's side.
        hvalue held(obj);
        auto* rec = new x_number_format();
        // Reading the options can run script getters that throw, so the record needs an owner
        // before attach takes it over.
        tool::handle<x_number_format> hold(rec);
        rec->language = language_of(cx, arg(argc, argv, 0));
        JSValueConst options = arg(argc, argv, 1);
        tool::ustring style;
        // Only the exact word "currency" switches the mode; another style, or none, formats a
        // plain number.
        if (JS_IsObject(options) && option_text(ctx, options, "style", style))
            rec->currency = style == u"currency";
        return attach(held.tearoff(), rec);
    });
}

JSValue number_format_format(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        JSValueConst value = arg(argc, argv, 0);
        // A string is handed back unchanged, with no parsing or grouping: "1234.5" stays "1234.5".
        if (JS_IsString(value)) return JS_DupValue(ctx, value);
        xcontext cx(ctx);
        tool::ustring text = to_wstring(ctx, value);
        auto* rec = record_of<x_number_format>(self, NumberFormat_class_id);
        // A foreign `this` is no error here: it formats a plain number in the view's language.
        tool::ustring lang = rec ? rec->language : view_language(cx);
        tool::ustring out = rec && rec->currency ? tool::format_currency_str(lang, text, nullptr)
                                                 : tool::format_number_str(lang, text, nullptr);
        return conv<tool::ustring>::wrap(ctx, out.chars());
    });
}

// --- DateTimeFormat -----------------------------------------------------------

JSValue new_datetime_format(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        xcontext cx(ctx);
        JSValue obj = new_empty_object(ctx, new_target, DateTimeFormat_class_id);
        if (JS_IsException(obj)) return obj;
        hvalue held(obj);
        tool::ustring lang = language_of(cx, arg(argc, argv, 0)), date_style, time_style;
        JSValueConst options = arg(argc, argv, 1);
        if (JS_IsObject(options)) {
            // The results can be ignored: an absent option leaves its text empty, which the record
            // takes as "not given".
            option_text(ctx, options, "dateStyle", date_style);
            option_text(ctx, options, "timeStyle", time_style);
        }
        // The record is made last, after the option reads that can throw, so it needs no handle of
        // its own here.
        return attach(held.tearoff(), new x_datetime_format(lang, date_style, time_style));
    });
}

JSValue datetime_format_format(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        auto* rec = record_of<x_datetime_format>(self, DateTimeFormat_class_id);
        // The open formatter lives in the record, so unlike NumberFormat there is nothing to fall
        // back on.
        if (!rec) throw om::type_error("DateTimeFormat instance required");
        double ms = 0;
        if (!JS_IsDate(ctx, arg(argc, argv, 0), &ms)) throw om::type_error("Date expected");
        tool::date_time dt;
        // A Date out of range, or one holding NaN, gives the fixed text instead of an exception.
        if (!utc_date_time_of(ms, dt))
            return conv<tool::ustring>::wrap(ctx, tool::wchars(invalid_date_text));
        tool::ustring text;
        // Each part appears only if its style was given, and the space goes in only when date text
        // precedes the time.
        if (!rec->date_style.is_empty()) text = rec->formatter.date(dt);
        if (!rec->time_style.is_empty()) {
            if (!text.is_empty()) text += u" ";
            text += rec->formatter.time(dt);
        }
        return conv<tool::ustring>::wrap(ctx, text.chars());
    });
}


// A script function called for each day cell: (day, month from 0, year) ->
// its text. After the first exception it calls nothing more, and the
// exception stays pending for monthView to end with.
class day_function {
public:
    // The flag belongs to the monthView call and is shared by its two callbacks, so an exception
    // in dayClass silences dayContent as well. The object must not be called once that call has
    // ended.
    day_function(JSContext* ctx, JSValueConst fn, bool& failed)
        : ctx(ctx), fn(ctx, fn), failed(failed) {}
    tool::string operator()(int day, int month, int year) const {
        if (failed) return tool::string();
        // The renderer counts months from 1 and scripts count from 0, so March arrives as 3 and is
        // passed on as 2.
        JSValue args[3] = {JS_NewInt32(ctx, day), JS_NewInt32(ctx, month - 1),
                           JS_NewInt32(ctx, year)};
        hvalue r(JS_Call(ctx, fn.get(), JS_NULL, 3, args));
        if (JS_IsException(r.raw())) {
            // The renderer cannot be stopped from here, so the flag is raised and the remaining
            // cells get empty text.
            failed = true;
            return tool::string();
        }
        return conv<tool::string>::unwrap(ctx, r.get());
    }

private:
    JSContext* ctx;
    hvalue fn;
    bool& failed;
};

} // namespace

JSValue DateTimeFormat_monthView(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        xcontext cx(ctx);
        html::month_html_view_params p;
        p.year = int_arg(ctx, argc, argv, 0);
        // Scripts pass the month from 0, so January's 0 becomes 1.
        p.month = int_arg(ctx, argc, argv, 1) + 1;
        auto* rec = record_of<x_datetime_format>(self, DateTimeFormat_class_id);
        p.lang = rec ? rec->language : view_language(cx);
        bool failed = false;
        JSValueConst options = arg(argc, argv, 2);
        if (JS_IsObject(options)) {
            double ms = 0;
            tool::date_time today;
            hvalue t = option(ctx, options, "today");
            // Anything but a Date within range leaves the today fields at their defaults.
            if (JS_IsDate(ctx, t.get(), &ms) && utc_date_time_of(ms, today)) {
                tool::date_time::datetime_s f = today.fields();
                p.today_year = f.year;
                p.today_month = f.month;
                p.today_day = f.day;
            }
            hvalue day_class = option(ctx, options, "dayClass");
            // A value that is not a function is ignored, not reported; the same holds for
            // dayContent.
            if (JS_IsFunction(ctx, day_class.get()))
                p.day_class = day_function(ctx, day_class.get(), failed);
            hvalue day_content = option(ctx, options, "dayContent");
            if (JS_IsFunction(ctx, day_content.get()))
                p.day_content = day_function(ctx, day_content.get(), failed);
            // The temporary from option() lives until the end of the full statement, so the
            // borrowed value stays valid throughout the conversion.
            p.first_day_of_week =
                to_optional_int(ctx, option(ctx, options, "firstDayOfWeek").get());
            p.day_of_week_length =
                to_optional_int(ctx, option(ctx, options, "dayOfWeekLength").get());
            p.show_week_days = to_optional_bool(ctx, option(ctx, options, "showWeekDays").get());
            p.show_month = to_optional_bool(ctx, option(ctx, options, "showMonth").get());
            p.show_year = to_optional_bool(ctx, option(ctx, options, "showYear").get());
        }
        html::view* v = cx.pview();
        // Rendering needs both a view and a document, so a window-less context ends here with a
        // type error, after the option getters have already run.
        if (!v || !cx.pdoc()) throw om::type_error("no document");
        tool::string markup = html::month_html_view(*v, cx.pdoc(), p);
        // A callback's exception is still pending, so the markup is dropped and the marker
        // returned; a normal value would hide the failure from the caller.
        if (failed) return JS_EXCEPTION;
        return conv<tool::string>::wrap(ctx, markup.chars());
    });
}

// --- Collator -------------------------------------------------------------------

namespace {

JSValue new_collator(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        xcontext cx(ctx);
        // Called without `new`, new_target is undefined and the object gets the class's registered
        // prototype.
        JSValue obj = JS_IsUndefined(new_target)
                          ? JS_NewObjectClass(ctx, int(Collator_class_id))
                          : new_empty_object(ctx, new_target, Collator_class_id);
        if (JS_IsException(obj)) return obj;
        hvalue held(obj);
        JSValueConst locales = arg(argc, argv, 0);
        bool named = JS_IsString(locales);
        tool::ustring lang = language_of(cx, locales);
        // The language may be left out: Collator("de", {sensitivity: "base"}) has its options in
        // second place, Collator({sensitivity: "base"}) in first.
        JSValueConst options = arg(argc, argv, named ? 1 : 0);
        // Variant stays in force when no sensitivity is given or the word is none of the three
        // below.
        tool::STRING_COMPARE kind = tool::STRING_COMPARE_VARIANT;
        tool::ustring word;
        if (JS_IsObject(options) && option_text(ctx, options, "sensitivity", word)) {
            if (word == u"base")
                kind = tool::STRING_COMPARE_BASE;
            else if (word == u"accent")
                kind = tool::STRING_COMPARE_ACCENT;
            else if (word == u"case")
                kind = tool::STRING_COMPARE_CASE;
        }
        return attach(held.tearoff(), new x_collator(lang, kind));
    });
}

} // namespace

// The collator comes from `this`, so a compare passed on as a bare function, without its object,
// ends in the type error. A missing argument compares as empty text.
JSValue Collator_compare(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return locale_entry(ctx, [&] {
        auto* rec = record_of<x_collator>(self, Collator_class_id);
        if (!rec) throw om::type_error("Collator instance required");
        tool::ustring a = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        tool::ustring b = argc > 1 ? to_wstring(ctx, argv[1]) : tool::ustring();
        return JS_NewInt32(ctx, rec->coll.compare(a.chars(), b.chars()));
    });
}

// --- registration -----------------------------------------------------------------

namespace {

// The number beside each method is its argument count; monthView's three are year, month and
// options.
const JSCFunctionListEntry NumberFormat_def[] = {
    constant("[Symbol.toStringTag]", "NumberFormat"),
    method("format", 1, number_format_format),
};
const JSCFunctionListEntry DateTimeFormat_def[] = {
    constant("[Symbol.toStringTag]", "DateTimeFormat"),
    method("format", 1, datetime_format_format),
    method("monthView", 3, DateTimeFormat_monthView),
};
const JSCFunctionListEntry Collator_def[] = {
    constant("[Symbol.toStringTag]", "Collator"),
    method("compare", 2, Collator_compare),
};

// A class of the Intl namespace, its constructor a configurable property there.
void register_on(JSValueConst intl, JSContext* ctx, const char* name, JSClassID* id, JSClassFinalizer* fin,
                 member_table members, JSCFunction* ctor, calls how) {
    register_class(ctx,
                   {.name = name, .id = id, .finalizer = fin, .members = members, .statics = {}, .base = 0,
                    .constructor = ctor, .global_flags = JS_PROP_CONFIGURABLE, .how = how},
                   intl);
}

} // namespace

// A finalizer receives only the runtime and the value, so the class id is built in as a template
// argument and must be the same one that is registered.
void init_NumberFormat_class(xcontext& cx, JSValueConst intl) {
    register_on(intl, cx, "NumberFormat", &NumberFormat_class_id, finalize<&NumberFormat_class_id>,
                member_table(NumberFormat_def, std::size(NumberFormat_def)), new_number_format,
                calls::new_only);
}

void init_DateTimeFormat_class(xcontext& cx, JSValueConst intl) {
    register_on(intl, cx, "DateTimeFormat", &DateTimeFormat_class_id,
                finalize<&DateTimeFormat_class_id>,
                member_table(DateTimeFormat_def, std::size(DateTimeFormat_def)),
                new_datetime_format, calls::new_only);
}

// The only class here callable without `new`; new_collator's branch for an undefined new_target
// depends on this setting.
void init_Collator_class(xcontext& cx, JSValueConst intl) {
    register_on(intl, cx, "Collator", &Collator_class_id, finalize<&Collator_class_id>,
                member_table(Collator_def, std::size(Collator_def)), new_collator,
                calls::with_or_without_new);
}

void init_Intl_ns(xcontext& cx) {
    JSContext* ctx = cx;
    hvalue intl(JS_NewObject(ctx));
    init_NumberFormat_class(cx, intl.get());
    init_DateTimeFormat_class(cx, intl.get());
    init_Collator_class(cx, intl.get());
    hvalue global(JS_GetGlobalObject(ctx));
    // JS_SetPropertyStr takes over the reference it is given, so it gets a copy while `intl`
    // releases its own. The classes are already in place when the global appears.
    JS_SetPropertyStr(ctx, global.get(), "Intl", intl.copy());
}

} // namespace qjs
