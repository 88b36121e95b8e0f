/*
 * Reads parsed CSS values into the shadow chains and animated effects that a style points to.
 * Shadows are built node by node by read_shadow and linked by shadow_style; shadow_property first
 * checks for a ready-made shadow_def. Effects are assembled in a local object, then exchanged for
 * a pooled one under tool::lock before the style sees them.
 */
#include "html/css/shadow_effect.h"
#include "html/css/element_context.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/transitions.h"
#include "html/css/value_readers.h"
#include "tool/function_value.h"
#include "tool/mutex.h"

namespace html {

namespace {

// One shadow; null when the values make it invalid.
tool::handle<shadow_def> read_shadow(tool::slice<tool::value> values) {
    tool::handle<shadow_def> s(new shadow_def());
    s->kind = 255; // outer
    // Lengths fill these slots in the order they appear, whatever keyword or colour stands between
    // them: 2px 3px red 4px gives x 2, y 3 and blur 4, with spread left undefined.
    size_v* lengths[] = {&s->x, &s->y, &s->blur, &s->spread};
    int n_lengths = 0;
    bool inset = false, colored = false;
    for (const tool::value& v : values) {
        if (v.is_symbol()) {
            if (inset || !(v.get_chars() == tool::wchars(u"inset"))) return nullptr;
            inset = true;
            s->kind = 1;
        } else if (is_none_value(v)) {
            return nullptr;
        } else if (is_color_value(v)) {
            if (colored) return nullptr;
            colored = true;
            read_color(s->color, v);
        } else if (v.type() == tool::value::T_LENGTH ||
                   (v.type() == tool::value::T_INT && v.units() == 0 && v.get_int() == 0)) {
            if (n_lengths == 4) return nullptr;
            lengths[n_lengths++]->set(v, size_v::AS_DIP);
        }
    }
    return s;
}

} // namespace

// Needs at least one value, since values[0] is read without a length test. The field is cleared
// first, so an invalid shadow leaves it null instead of keeping the old one.
void shadow_property(tool::value_handle<shadow_def>& field, tool::slice<tool::value> values) {
    field = nullptr;
    if (auto* shared = dynamic_cast<shadow_def*>(values[0].get_resource()))
        field = shared;
    else
        shadow_style(field, values);
}

bool shadow_style(tool::value_handle<shadow_def>& head, tool::slice<tool::value> values) {
    if (values.length == 0 || !values[0].is_array()) {
        head = read_shadow(values);
        return head.is_defined();
    }
    tool::handle<shadow_def> chain;
    // Walks backwards so that each node can link to the finished rest: for A, B, C the chain grows
    // as C, then B to C, then A to B to C, and the head is the first one declared.
    for (size_t i = values.length; i-- > 0;) {
        if (!values[i].is_array()) {
            head = chain;
            return false;
        }
        tool::handle<shadow_def> s = read_shadow(values[i].get_array()->items.items());
        if (!s) {
            head = nullptr;
            return false;
        }
        s->next = chain;
        chain = s;
    }
    head = chain;
    return head.is_defined();
}

bool parse_effect_type(const tool::string& name, EFFECT_TYPE& out) {
    static const char* const names[] = {
        "blend",           "blend-atop",       "slide-top",      "slide-bottom",
        "slide-left",      "slide-right",      "slide-over-top", "slide-over-bottom",
        "slide-over-left", "slide-over-right", "remove-top",     "remove-bottom",
        "remove-left",     "remove-right",     "scroll-top",     "scroll-bottom",
        "scroll-left",     "scroll-right",
    };
    for (unsigned i = 0; i < sizeof names / sizeof *names; ++i)
        if (name == names[i]) {
            // The names must stay in the order of EFFECT_TYPE, counted from 1: blend gives 1 and
            // scroll-right, the last, 18.
            out = EFFECT_TYPE(i + 1);
            return true;
        }
    return false;
}

// Works on a local effect and writes the style only at the end, so a value that is refused leaves
// st.effect as it was.
bool effect_style(style& st, const tool::value& v) {
    animated_effect e;
    if (v.is_string() && v.get_chars() == tool::wchars(u"blend")) {
        e.type = EFFECT_BLEND;
        e.duration_in = 200;
        e.ease_in = e.ease_out = ease::function(ease::linear);
    } else if (is_none_value(v)) {
        // the empty effect
    } else if (v.is_function()) {
        tool::string name;
        EFFECT_TYPE type;
        if (!parse_transition_item(name, e, v) || !parse_effect_type(name, type)) return false;
        e.type = type;
    } else {
        return false;
    }
    st.effect = pooled_effect(e);
    return true;
}

tool::handle_pool<animated_effect>& effect_pool() {
    // Kept until exit: pooled effects outlive every style.
    static tool::handle_pool<animated_effect>* pool = new tool::handle_pool<animated_effect>(32);
    return *pool;
}

tool::handle<animated_effect> pooled_effect(const animated_effect& e) {
    // Covers both the interning and the read of the slot by its index, so no other caller of this
    // function can change the pool between the two.
    tool::critical_section cs(tool::lock());
    tool::handle_pool<animated_effect>& pool = effect_pool();
    return pool[pool.intern(e)];
}

} // namespace html
