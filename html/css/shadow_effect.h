#pragma once
// Shadow lists ("box-shadow", "text-shadow") and transition effects (the
// animated replacement of an element's content: blend, slide, remove, scroll).
// Effects are interned in one process-wide pool, so equal effects are one
// object.
#include "tool/pool.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"
#include "tool/value_handle.h"

namespace html {

class style;
class shadow_def;
class animated_effect;

enum EFFECT_TYPE : uint32_t {
    EFFECT_NONE = 0,
    EFFECT_BLEND = 1,
    EFFECT_BLEND_ATOP = 2,
    EFFECT_SLIDE_TOP = 3,
    EFFECT_SLIDE_BOTTOM = 4,
    EFFECT_SLIDE_LEFT = 5,
    EFFECT_SLIDE_RIGHT = 6,
    EFFECT_SLIDE_OVER_TOP = 7,
    EFFECT_SLIDE_OVER_BOTTOM = 8,
    EFFECT_SLIDE_OVER_LEFT = 9,
    EFFECT_SLIDE_OVER_RIGHT = 10,
    EFFECT_REMOVE_TOP = 11,
    EFFECT_REMOVE_BOTTOM = 12,
    EFFECT_REMOVE_LEFT = 13,
    EFFECT_REMOVE_RIGHT = 14,
    EFFECT_SCROLL_TOP = 15,
    EFFECT_SCROLL_BOTTOM = 16,
    EFFECT_SCROLL_LEFT = 17,
    EFFECT_SCROLL_RIGHT = 18,
};

// One shadow is a list of values: "inset" once, up to four lengths (offset x,
// offset y, blur, spread; bare numbers are dips) and one colour. A second
// "inset", another identifier, none, a fifth length or a second colour makes
// it invalid. Several shadows come as one array each, kept in order. The old
// head is replaced; true when a list was read (head not null). An invalid
// shadow inside a list drops the whole list.
bool shadow_style(tool::value_handle<shadow_def>& head, tool::slice<tool::value> values);
// "text-shadow" and "box-shadow": a shared shadow list given as the first
// value is taken as it is; other values are read by shadow_style. The field
// is cleared first, so an invalid list leaves no shadow.
void shadow_property(tool::value_handle<shadow_def>& field, tool::slice<tool::value> values);

// An effect name, exact case ("slide-over-bottom" is 8).
bool parse_effect_type(const tool::string& name, EFFECT_TYPE& out);
// One effect value into the style's pooled effect: "blend" (200 ms, linear
// both ways), none (the empty effect), or name(...) in the function form of a
// transition item (html/css/transitions.h).
bool effect_style(style& st, const tool::value& v);

// The pooled effect equal to `e`, added when new. Holds tool::lock.
tool::handle<animated_effect> pooled_effect(const animated_effect& e);
// The pool itself, 32 buckets, made on first use and kept until exit. note:
// callers hold tool::lock while they use it.
tool::handle_pool<animated_effect>& effect_pool();

} // namespace html
