#pragma once
// Writing declared property values into a computed style: the dispatch and
// the per-family handlers it hands property ids to.
#include "tool/slice.h"
#include "tool/value.h"

namespace html {

struct element_context;
class document;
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

// A font-family list given as one text ("system, Arial"): the names in order,
// interned in the document's pool as the style's family. A "system*" name
// first in the list stands for the platform's user-interface font: its family,
// and, unless `keep_metrics`, its size (in dip), weight and style, with
// rendering mode 1. False, leaving the style alone, for a value that is no text.
bool try_font_list(document* d, style& st, const tool::value& v, bool keep_metrics);
bool set_background_property(const element_context& ctx, style& st, unsigned id,
                             tool::slice<tool::value> v, style_bag* bag);
bool set_effect_property(const element_context& ctx, style& st, unsigned id,
                         tool::slice<tool::value> v, style_bag* bag);
bool set_interaction_property(const element_context& ctx, style& st, unsigned id,
                              tool::slice<tool::value> v, style_bag* bag);
bool set_animation_property(const element_context& ctx, style& st, unsigned id,
                            tool::slice<tool::value> v, style_bag* bag);

} // namespace html
