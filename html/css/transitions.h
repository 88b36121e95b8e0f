#pragma once
// CSS transitions read from values: the "transition" property into the
// style's transition definition (one item per transitioned longhand), effect
// names ("blend 200ms") into the style's pooled effect, the function form of
// an item used by effect styles, and the transition style keywords.
#include "html/css/keyword_tables.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class style;
class transition_def;
struct transition_item;

// The "transition" property: drops the style's effect and definition, then
// reads one group, or a comma list of groups (arrays). "none" stores the
// shared empty definition, so that none differs from not declared.
void parse_transition(style& st, tool::slice<tool::value> values);
// One group "name [duration] [delay] [easing]": with a style, an effect name
// sets the style's effect and answers false; a property name (any name gets
// an id) fills the item's property. "direction" and "transition" are refused.
bool parse_transition_1_std(transition_item& item, tool::slice<tool::value> values, style* st);
// The group's name and timing: the first duration is the duration, every
// later one the delay; any other value must be an easing (else false); no
// easing gives the default curve.
bool parse_transition_item_std(tool::string& name, transition_item& item,
                               tool::slice<tool::value> values);
// The function form name(...), named (timing-function, timing-function-in,
// timing-function-out, delay, delay-in, delay-out, duration, duration-in,
// duration-out) or positional (in-easing|none, in-duration, [in-delay],
// [out-easing|none], [out-duration], [out-delay]). The caller sets the property.
bool parse_transition_item(tool::string& name, transition_item& item, const tool::value& v);

// The transition style keywords: none 0, blend 1, window-blend 19,
// window-slide-ltr 20, window-slide-rtl 21, window-slide-ttb 22,
// window-slide-btt 23 (exact case), inherit.
bool transition_style(code_v& out, const tool::value& v);
tool::ustring transition_style_string(const code_v& code);

// The style's own transition definition, made (or copied from a shared one)
// so that writing to it changes no other style.
transition_def& writable_transitions(style& st);

} // namespace html
