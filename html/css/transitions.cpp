/*
 * Reads transition values into timing items per property, or into one pooled effect, on a style.
 * parse_transition clears both results, then hands each group to parse_transition_1_std, which
 * gets the name and times from parse_transition_item_std and decides between effect and property.
 * Property items go through style::add_transition, which spreads shorthands over their longhands
 * and writes into a definition that writable_transitions has made private to the style.
 * parse_transition_item reads the function-call notation instead, and the functions at the end
 * convert transition style codes from and to names.
 */
#include "html/css/transitions.h"
#include <array>
#include <cmath>
#include <limits>
#include "html/css/properties.h"
#include "html/css/shadow_def.h"
#include "html/css/shadow_effect.h"
#include "html/css/style.h"
#include "html/css/value_readers.h"
#include "tool/function_value.h"

namespace html {

namespace {

// Marks a time that was not given, since 0 is a valid time; std::isfinite tells the two apart.
constexpr float no_time = std::numeric_limits<float>::infinity();

// Seconds to milliseconds, truncated; clamped so that absurd times stay
// defined ("1e12s" is the longest time there is, not undefined behaviour).
int32_t ms_of(double seconds_x1000) {
    // Negated so that NaN lands here too, as it fails every ordered comparison. NaN then becomes 0
    // and a too small value INT32_MIN.
    if (!(seconds_x1000 > -2147483648.0)) return seconds_x1000 != seconds_x1000 ? 0 : INT32_MIN;
    if (seconds_x1000 >= 2147483647.0) return INT32_MAX;
    return int32_t(seconds_x1000);
}
// The product is rounded to float before it is widened. 0.7f is slightly below 0.7: float
// arithmetic rounds the product to 700, while widening first would give 699.99999 and truncate to
// 699.
int32_t ms_float(float seconds) { return ms_of(double(seconds * 1000.0f)); }

bool is_time(const tool::value& v) { return v.type() == tool::value::T_DURATION; }
float seconds(const tool::value& v) { return float(v.get_numeric()); }

// Transitioned shorthands and the longhands they are stored under, in
// storing order.
struct expansion {
    const char* shorthand;
    const char* keys[8];
};
// Unused places in a row are null and get skipped when the table is resolved. Longhands are stored
// as they stand and not looked up again, so a row must list final properties and no other
// shorthand.
const expansion expansions[] = {
    {"font", {"font-size", "line-height", "color"}},
    {"text-selection", {"text-selection-color", "text-selection-background-color"}},
    {"size", {"width", "height"}},
    {"background",
     {"background-position-top", "background-position-left", "background-position-right",
      "background-position-bottom", "background-gradient", "background-image", "background-color"}},
    {"background-position",
     {"background-position-top", "background-position-left", "background-position-right",
      "background-position-bottom"}},
    {"background-offset",
     {"background-offset-top", "background-offset-left", "background-offset-right",
      "background-offset-bottom"}},
    {"background-size", {"background-width", "background-height"}},
    {"border",
     {"border-bottom-color", "border-bottom-width", "border-left-color", "border-left-width",
      "border-right-color", "border-right-width", "border-top-color", "border-top-width"}},
    {"border-bottom", {"border-bottom-color", "border-bottom-width"}},
    {"border-left", {"border-left-color", "border-left-width"}},
    {"border-right", {"border-right-color", "border-right-width"}},
    {"border-top", {"border-top-color", "border-top-width"}},
    {"border-color",
     {"border-bottom-color", "border-left-color", "border-right-color", "border-top-color"}},
    {"border-width",
     {"border-bottom-width", "border-left-width", "border-right-width", "border-top-width"}},
    {"margin", {"margin-bottom", "margin-left", "margin-right", "margin-top"}},
    {"padding", {"padding-bottom", "padding-left", "padding-right", "padding-top"}},
    {"outline", {"outline-width", "outline-offset", "outline-color", "outline-style"}},
    {"outline-shift", {"outline-shift-x", "outline-shift-y"}},
    {"border-radius",
     {"border-top-left-radius-x", "border-top-left-radius-y", "border-top-right-radius-x",
      "border-top-right-radius-y", "border-bottom-right-radius-x", "border-bottom-right-radius-y",
      "border-bottom-left-radius-x", "border-bottom-left-radius-y"}},
    {"border-top-right-radius", {"border-top-right-radius-x", "border-top-right-radius-y"}},
    {"border-bottom-right-radius",
     {"border-bottom-right-radius-x", "border-bottom-right-radius-y"}},
    {"border-bottom-left-radius", {"border-bottom-left-radius-x", "border-bottom-left-radius-y"}},
    {"border-top-left-radius", {"border-top-left-radius-x", "border-top-left-radius-y"}},
    {"transform-origin", {"transform-origin-x", "transform-origin-y"}},
    {"foreground",
     {"foreground-position-top", "foreground-position-left", "foreground-position-right",
      "foreground-position-bottom", "foreground-gradient", "foreground-image", "foreground-color"}},
    {"foreground-position",
     {"foreground-position-top", "foreground-position-left", "foreground-position-right",
      "foreground-position-bottom"}},
    {"foreground-size", {"foreground-width", "foreground-height"}},
};
constexpr int n_expansions = sizeof expansions / sizeof *expansions;

// Only the first n entries of keys are filled.
struct expansion_ids {
    unsigned shorthand;
    unsigned keys[8];
    int n;
};

// The table by id, resolved once.
const expansion_ids* expansion_of(unsigned id) {
    // Built during the first call, once even with several threads, as the language guarantees for
    // a static local. Later calls compare ids instead of strings.
    static const auto table = [] {
        // The braces zero the whole array; n has to start at 0 because the loop uses it as the
        // write position.
        std::array<expansion_ids, n_expansions> t{};
        for (int i = 0; i < n_expansions; ++i) {
            t[i].shorthand = cssa::symbol(expansions[i].shorthand);
            for (const char* k : expansions[i].keys)
                if (k) t[i].keys[t[i].n++] = cssa::symbol(k);
        }
        return t;
    }();
    for (const expansion_ids& e : table)
        if (e.shorthand == id) return &e;
    // Null tells the caller that the id is no shorthand of the table and stands for itself.
    return nullptr;
}

ease::function easing_of(const tool::value& v) { return ease::get_ease_func(v); }

// An out-delay counts only together with an out-duration. With a delay_out of 0.2 and no
// duration_out, both out fields keep what the item held, -1 by default; with a duration_out alone,
// the out-delay becomes 0.
void store_timing(transition_item& item, const ease::function& in, const ease::function& out,
                  double delay_in, double duration_in, float delay_out, float duration_out) {
    item.ease_in = in;
    item.ease_out = out;
    item.delay_in = ms_of(delay_in * 1000.0);
    item.duration_in = ms_of(duration_in * 1000.0);
    if (std::isfinite(duration_out)) {
        item.duration_out = ms_float(duration_out);
        item.delay_out = std::isfinite(delay_out) ? ms_float(delay_out) : 0;
    }
}

// name(timing-function: ..., duration: ..., ...)
bool named_item(transition_item& item, const tool::function_value& f) {
    tool::value timing, timing_in, timing_out, delay, delay_in, delay_out, duration, duration_in,
        duration_out;
    // Ties each parameter name to the local that receives its value. A slot whose name does not
    // occur stays undefined, which the code below takes as not given.
    struct {
        const char16_t* key;
        tool::value* slot;
    } keys[] = {{u"timing-function", &timing},
                {u"timing-function-in", &timing_in},
                {u"timing-function-out", &timing_out},
                {u"delay", &delay},
                {u"delay-in", &delay_in},
                {u"delay-out", &delay_out},
                {u"duration", &duration},
                {u"duration-in", &duration_in},
                {u"duration-out", &duration_out}};
    // Parameters without a key and unknown names are passed over. When a name is repeated, the
    // last value wins.
    for (int i = 0; i < f.params.size(); ++i) {
        const tool::value& key = f.params.key(i);
        if (!key.is_string()) continue;
        for (auto& k : keys)
            if (key.get_chars() == tool::wchars(k.key)) *k.slot = f.params.value(i);
    }
    ease::function in, out;
    // The common curve fills both directions first. The -in and -out forms then replace one
    // direction each, but only if they read as an easing; otherwise the common curve stays.
    if (!timing.is_undefined() && !is_none_value(timing)) in = out = easing_of(timing);
    if (!timing_in.is_undefined())
        if (ease::function e = easing_of(timing_in); e.is_defined()) in = e;
    if (!timing_out.is_undefined())
        if (ease::function e = easing_of(timing_out); e.is_defined()) out = e;
    // The specific time wins over the common one, and a value that is no time counts as absent:
    // duration 0.2s with duration-in 1s gives 1, duration 0.2s alone gives 0.2.
    double d_in = is_time(delay_in) ? delay_in.get_numeric()
                  : is_time(delay)  ? delay.get_numeric()
                                    : 0;
    double t_in = is_time(duration_in) ? duration_in.get_numeric()
                  : is_time(duration)  ? duration.get_numeric()
                                       : 0;
    // The out-times do not fall back to duration or delay; without their own keys they stay not
    // given.
    float d_out = is_time(delay_out) ? seconds(delay_out) : no_time;
    float t_out = is_time(duration_out) ? seconds(duration_out) : no_time;
    // Both directions need a curve, so a call with just timing-function-in is refused. The item is
    // still unwritten at this point.
    if (!in.is_defined() || !out.is_defined()) return false;
    store_timing(item, in, out, d_in, t_in, d_out, t_out);
    return true;
}

// name(in-easing|none, in-duration, [in-delay], [out-easing|none], [out-duration], [out-delay])
bool positional_item(transition_item& item, const tool::function_value& f) {
    // The caller has checked for at least two parameters, so values 0 and 1 exist. From here on i
    // is the next parameter to read.
    int n = f.params.size(), i = 0;
    ease::function in, out;
    double t_in = 0, d_in = 0;
    if (is_none_value(f.params.value(0))) {
        // No in-times are read after none: in stays undefined, and the second parameter is taken
        // as the out-easing.
        i = 1;
    } else {
        in = easing_of(f.params.value(0));
        if (!in.is_defined() || !is_time(f.params.value(1))) return false;
        t_in = f.params.value(1).get_numeric();
        i = 2;
        // The optional in-delay is recognised by its type. Anything but a time is left for the
        // out-easing below.
        if (i < n && is_time(f.params.value(i))) d_in = f.params.value(i++).get_numeric();
    }
    float t_out = no_time, d_out = no_time;
    if (i < n) {
        const tool::value& e = f.params.value(i++);
        // With none the out curve stays undefined, which is no error, and out-times may still
        // follow.
        if (!is_none_value(e)) {
            out = easing_of(e);
            if (!out.is_defined()) return false;
        }
        if (i < n) {
            if (!is_time(f.params.value(i))) return false;
            t_out = seconds(f.params.value(i++));
        }
        if (i < n) {
            if (!is_time(f.params.value(i))) return false;
            d_out = seconds(f.params.value(i++));
        }
    } else {
        // Without an out part the in curve serves both directions, while the out-times stay not
        // given.
        out = in;
    }
    store_timing(item, in, out, d_in, t_in, d_out, t_out);
    return true;
}

} // namespace

transition_def& writable_transitions(style& st) {
    transition_def* t = st.transitions.get();
    // Written in place only if this style holds the sole reference. The shared empty definition is
    // excluded even then, because it stands for "none" everywhere.
    if (t && t->get_ref_count() == 1 && t != transition_def::empty()) return *t;
    // note: definitions are shared by copied styles and by "none"; writing
    // into a shared one would change every style that holds it.
    tool::handle<transition_def> own(new transition_def());
    // The new definition starts blank, so a field not copied here would be lost when the style
    // first writes to a shared one.
    if (t) {
        own->items = t->items;
        own->delay = t->delay;
        own->duration = t->duration;
        own->property = t->property;
        own->timing_function = t->timing_function;
    }
    // Assigned after the copying, because the old handle may be all that keeps t alive. The
    // style's handle then keeps the new definition alive once own goes out of scope, so the
    // returned reference stays valid.
    st.transitions = own;
    return *own;
}

bool style::add_transition(const transition_item& item) {
    // Refused before the definition is touched, so a curveless item does not cause a private copy
    // either.
    if (!item.has_easing()) return false;
    transition_def& def = writable_transitions(*this);
    auto store = [&](unsigned key) {
        transition_item& slot = def.items[key];
        // Replaces an earlier entry, so for the same property the later item wins. The assignment
        // also copies the shorthand's id, which is why property is set to the key afterwards.
        slot = item;
        slot.property = key;
    };
    // An item for margin becomes four entries, from margin-bottom to margin-top; a property
    // without a row in the table gets one entry under its own id.
    if (const expansion_ids* e = expansion_of(item.property))
        for (int i = 0; i < e->n; ++i)
            store(e->keys[i]);
    else
        store(item.property);
    return true;
}

void parse_transition(style& st, tool::slice<tool::value> values) {
    // Reset before anything is read, so an empty or unreadable value leaves nothing of an earlier
    // transition or effect.
    st.effect = nullptr;
    st.transitions = nullptr;
    if (values.length == 0) return;
    if (values.length == 1 && is_none_value(values[0])) {
        // An explicit none gets the shared empty definition, which stays distinct from the null
        // left by an unreadable value.
        st.transitions = transition_def::empty();
        return;
    }
    if (values[0].is_array()) {
        for (const tool::value& group : values) {
            // note: the value parser gives every group of a list as an array.
            if (!group.is_array()) continue;
            // A fresh item for each group, so that times of one group do not carry over into the
            // next. No style is passed below, so a name inside a list is looked up as a property
            // and not as an effect.
            transition_item item;
            if (parse_transition_1_std(item, group.get_array()->items.items(), nullptr))
                st.add_transition(item);
        }
        return;
    }
    transition_item item;
    // A single group may also name an effect, hence the style is passed. An effect is stored on
    // the style directly and reported as false, so nothing is added here.
    if (parse_transition_1_std(item, values, &st)) st.add_transition(item);
}

// True means that item holds a property transition the caller still has to add. False covers both
// unreadable values and an effect already stored on st.
bool parse_transition_1_std(transition_item& item, tool::slice<tool::value> values, style* st) {
    tool::string name;
    if (!parse_transition_item_std(name, item, values)) return false;
    EFFECT_TYPE type;
    if (st && parse_effect_type(name, type)) {
        animated_effect e;
        static_cast<transition_item&>(e) = item;
        // An effect runs out with the curve and duration it runs in with; the delay is not carried
        // over.
        e.ease_out = e.ease_in;
        e.duration_out = e.duration_in;
        e.type = type;
        st->effect = pooled_effect(e);
        return false;
    }
    unsigned id = cssa::symbol(name.chars());
    static const unsigned transition_id = cssa::symbol("transition");
    // Refuses names without a property id and the transition property itself.
    if (id == 0 || id == transition_id || id == cssa::no_property) return false;
    item.property = id;
    return true;
}

bool parse_transition_item_std(tool::string& name, transition_item& item,
                               tool::slice<tool::value> values) {
    // The group must begin with the name; the values after it can come in any order.
    if (values.length == 0 || !values[0].is_string()) return false;
    name = tool::string(values[0].get_chars());
    float duration = no_time, delay = no_time;
    ease::function easing;
    // The first time is the duration and a later one the delay, as duration stops being infinite
    // once it is set: 0.4s then 0.1s gives duration 0.4 and delay 0.1, even with an easing between
    // them.
    for (size_t i = 1; i < values.length; ++i) {
        const tool::value& v = values[i];
        if (is_time(v)) {
            (std::isinf(duration) ? duration : delay) = seconds(v);
            continue;
        }
        easing = easing_of(v);
        // A value that is neither a time nor an easing invalidates the group; name has already
        // been written by then.
        if (!easing.is_defined()) return false;
    }
    item.ease_in = easing.is_defined() ? easing : ease::get_default_ease_func();
    // A time that was not given leaves the item's field as it was, 0 in a new item; 0.4s stores
    // 400.
    if (std::isfinite(delay)) item.delay_in = ms_float(delay);
    if (std::isfinite(duration)) item.duration_in = ms_float(duration);
    return true;
}

bool parse_transition_item(tool::string& name, transition_item& item, const tool::value& v) {
    const tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
    // Both notations need at least two parameters, and the positional reader relies on this check.
    if (!f || f->params.size() < 2) return false;
    name = tool::string(f->name.chars());
    // The key of the first parameter alone decides which notation the whole call is read in.
    return f->params.key(0).is_string() ? named_item(item, *f) : positional_item(item, *f);
}

namespace {
// Used in both directions, name to code and code to name. Code 0 and the inherit code have no row
// and are handled by the functions themselves.
const struct {
    int code;
    const char16_t* name;
} transition_styles[] = {{1, u"blend"},
                         {19, u"window-blend"},
                         {20, u"window-slide-ltr"},
                         {21, u"window-slide-rtl"},
                         {22, u"window-slide-ttb"},
                         {23, u"window-slide-btt"}};
} // namespace

// On false, out keeps its old value.
bool transition_style(code_v& out, const tool::value& v) {
    if (is_none_value(v)) {
        out = code_v(0);
        return true;
    }
    if (is_inherit_value(v)) {
        out = code_v(code_v::inherit_code);
        return true;
    }
    if (!v.is_string()) return false;
    for (const auto& s : transition_styles)
        if (v.get_chars() == tool::wchars(s.name)) {
            out = code_v(s.code);
            return true;
        }
    return false;
}

tool::ustring transition_style_string(const code_v& code) {
    if (code.raw() == code_v::undefined_code) return tool::ustring();
    // Inherit prints as none too, so text read back through transition_style gives 0 and not the
    // inherit code.
    if (code.raw() == code_v::inherit_code || code.raw() == 0) return tool::ustring(u"none");
    for (const auto& s : transition_styles)
        if (code.raw() == s.code) return tool::ustring(s.name);
    // A code without a row prints as empty text, just like an undefined one.
    return tool::ustring();
}

} // namespace html
