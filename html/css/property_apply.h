#pragma once
// Writing declared property values into a computed style: the dispatch and
// the per-family handlers it hands property ids to.
#include "tool/slice.h"
#include "tool/value.h"

namespace html {

struct element_context;
class style;
class style_bag;

// The one writer of style fields from values: applies `values` (never copied
// by the caller; var() references are resolved here) of property `id` to `st`.
// True when this engine applies the property (see the handlers for the few
// properties whose answer is the value's validity).
bool set_attribute_value(const element_context& ctx, style& st, unsigned id,
                         tool::slice<tool::value> values, style_bag* declaring_bag);

// Family handlers, called by the dispatch with resolved, non-empty values.
// Each answers false for an id it does not handle.
bool set_font_text_property(const element_context& ctx, style& st, unsigned id,
                            tool::slice<tool::value> v, style_bag* bag);
bool set_background_property(const element_context& ctx, style& st, unsigned id,
                             tool::slice<tool::value> v, style_bag* bag);
bool set_effect_property(const element_context& ctx, style& st, unsigned id,
                         tool::slice<tool::value> v, style_bag* bag);
bool set_interaction_property(const element_context& ctx, style& st, unsigned id,
                              tool::slice<tool::value> v, style_bag* bag);
bool set_animation_property(const element_context& ctx, style& st, unsigned id,
                            tool::slice<tool::value> v, style_bag* bag);

} // namespace html
