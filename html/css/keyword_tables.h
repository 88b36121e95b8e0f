#pragma once
// Keyword tables of the enumerated CSS properties and their three operations:
//   X_to_value(code)        the code as a value: INHERIT_INT gives the inherit
//                           null, UNDEFINED_INT undefined, any other code the
//                           enumerated value (tag 20) of the property, unchecked;
//   parse_X(code, text)     "inherit" (any case) or a keyword of the table,
//                           compared after lower-casing; the first matching
//                           row wins, so later rows are synonyms;
//   X_from_value(code, v)   any form the value parser produces: the inherit,
//                           none and auto markers (none and auto looked up as
//                           keywords), an enumerated value of this property,
//                           a string's text, an integer taken unchecked.
// Each answers false and leaves the code alone when it cannot read the input.
// The descriptor (tool::value::enum_def, here html::enum_desc) is the
// identity of a property: an enumerated value of another property is refused
// even when its code exists here. Printing a code takes the first row that
// carries it ("table-row-group" prints as "table-body").
#include "tool/t_value.h"
#include "tool/value.h"

namespace html {

// A table row and a property's descriptor are the value's own records.
using edef_item = tool::value::enum_row;
using enum_desc = tool::value::enum_def;
// A keyword code field: INT_MIN not set, INT_MIN + 1 inherit.
using code_v = tool::t_value<int>;

// The three operations over any table of the same format.
tool::value keyword_to_value(const enum_desc& d, code_v code);
bool parse_keyword(const enum_desc& d, code_v& code, tool::wchars text);
bool keyword_from_value(const enum_desc& d, code_v& code, const tool::value& v);
// The keyword of the first row of an enumerated value's table that carries
// its code; empty for other values and codes no row carries.
tool::wchars keyword_name(const tool::value& v);

// Codes that layout and painting test by name.
enum overflow_e : int {
    OVERFLOW_NONE = -1,
    OVERFLOW_VISIBLE = 0,
    OVERFLOW_HIDDEN = 1,
    OVERFLOW_SCROLL = 2,
    OVERFLOW_AUTO = 3,
    OVERFLOW_HIDDEN_SCROLL = 4,
    OVERFLOW_SCROLL_INDICATOR = 5,
};
enum halign_e : int {
    ALIGN_AUTO = 0,
    ALIGN_LEFT = 1,
    ALIGN_CENTER = 2,
    ALIGN_RIGHT = 3,
    ALIGN_JUSTIFY = 4,
    ALIGN_START = 5,
    ALIGN_END = 6,
};
enum valign_e : int {
    VALIGN_AUTO = 0,
    VALIGN_TOP = 1,
    VALIGN_MIDDLE = 2,
    VALIGN_BOTTOM = 3,
    VALIGN_SUB = 4,
    VALIGN_SUPER = 5,
    VALIGN_BASELINE = 6,
    VALIGN_TEXT_TOP = 7,
    VALIGN_TEXT_BOTTOM = 8,
    VALIGN_TEXT_MIDDLE = 9,
};
// Line flags, combined.
enum text_decoration_e : int {
    TEXT_DECORATION_NONE = 0,
    TEXT_DECORATION_UNDERLINE = 1,
    TEXT_DECORATION_OVERLINE = 2,
    TEXT_DECORATION_LINE_THROUGH = 4,
};
enum text_decoration_style_e : int {
    TEXT_DECORATION_SOLID = 0,
    TEXT_DECORATION_DOUBLE = 1,
    TEXT_DECORATION_DOTTED = 2,
    TEXT_DECORATION_DASHED = 3,
    TEXT_DECORATION_WAVY = 4,
};

// Per property, by descriptor name. Properties served by one table share its
// operations: "overflow" also serves overflow-x and overflow-y, "text-align"
// horizontal-align, "border-style" the side and outline styles, "clip" the
// background and foreground clips.

// "display"
tool::value display_to_value(code_v code);
bool parse_display(code_v& code, tool::wchars text);
bool display_from_value(code_v& code, const tool::value& v);

// "visibility"
tool::value visibility_to_value(code_v code);
bool parse_visibility(code_v& code, tool::wchars text);
bool visibility_from_value(code_v& code, const tool::value& v);

// "overflow"
tool::value overflow_to_value(code_v code);
bool parse_overflow(code_v& code, tool::wchars text);
bool overflow_from_value(code_v& code, const tool::value& v);

// "float"
tool::value float_to_value(code_v code);

// "text-align"
tool::value text_align_value(code_v code);
bool parse_text_align(code_v& code, tool::wchars text);
bool text_align_from_value(code_v& code, const tool::value& v);

// "vertical-align"
tool::value vertical_align_value(code_v code);
bool parse_vertical_align(code_v& code, tool::wchars text);
bool vertical_align_from_value(code_v& code, const tool::value& v);

// "list-style-type"
tool::value list_style_type_to_value(code_v code);
bool parse_list_style_type(code_v& code, tool::wchars text);
bool list_style_type_from_value(code_v& code, const tool::value& v);

// "border-style"
tool::value border_style_to_value(code_v code);
bool parse_border_style(code_v& code, tool::wchars text);
bool border_style_from_value(code_v& code, const tool::value& v);

// "white-space"
tool::value white_space_to_value(code_v code);
bool parse_white_space(code_v& code, tool::wchars text);
bool white_space_from_value(code_v& code, const tool::value& v);

// "direction"
tool::value direction_to_value(code_v code);
bool parse_direction(code_v& code, tool::wchars text);
bool direction_from_value(code_v& code, const tool::value& v);

// "font-style"
tool::value font_style_to_value(code_v code);
bool parse_font_style(code_v& code, tool::wchars text);
bool font_style_from_value(code_v& code, const tool::value& v);

// "text-decoration"
tool::value text_decoration_to_value(code_v code);
bool parse_text_decoration(code_v& code, tool::wchars text);
bool text_decoration_from_value(code_v& code, const tool::value& v);

// "flow"
tool::value flow_to_value(code_v code);
bool parse_flow(code_v& code, tool::wchars text);
bool flow_from_value(code_v& code, const tool::value& v);

// "clip"
tool::value clip_to_value(code_v code);
bool parse_clip(code_v& code, tool::wchars text);
bool background_clip_from_value(code_v& code, const tool::value& v);

// "clear"
tool::value clear_to_value(code_v code);
bool parse_clear(code_v& code, tool::wchars text);
bool clear_from_value(code_v& code, const tool::value& v);

// "layer"
tool::value layer_to_value(code_v code);
bool parse_layer(code_v& code, tool::wchars text);
bool layer_from_value(code_v& code, const tool::value& v);

// "font-rendering-mode"
tool::value font_rendering_mode_to_value(code_v code);
bool parse_font_rendering_mode(code_v& code, tool::wchars text);
bool font_rendering_mode_from_value(code_v& code, const tool::value& v);

// "text-anchor"
bool parse_text_anchor(code_v& code, tool::wchars text);

// "appearance"
tool::value appearance_to_value(code_v code);
bool parse_appearance(code_v& code, tool::wchars text);
bool appearance_from_value(code_v& code, const tool::value& v);

// "font-variant-ligatures"
tool::value font_variant_ligatures_to_value(code_v code);
bool parse_font_variant_ligatures(code_v& code, tool::wchars text);
bool font_variant_ligatures_from_value(code_v& code, const tool::value& v);

// "font-variant-caps"
bool parse_font_variant_caps(code_v& code, tool::wchars text);
bool font_variant_caps_from_value(code_v& code, const tool::value& v);

// "text-decoration-style"
tool::value text_decoration_style_to_value(code_v code);
bool parse_text_decoration_style(code_v& code, tool::wchars text);
bool text_decoration_style_from_value(code_v& code, const tool::value& v);

// "list-style-position"
tool::value list_style_position_to_value(code_v code);
bool parse_list_style_position(code_v& code, tool::wchars text);
bool list_style_position_from_value(code_v& code, const tool::value& v);

// "box-sizing"
tool::value box_sizing_to_value(code_v code);
bool parse_box_sizing(code_v& code, tool::wchars text);
bool box_sizing_from_value(code_v& code, const tool::value& v);

// "clip-box"
tool::value clip_box_to_value(code_v code);
bool parse_clip_box(code_v& code, tool::wchars text);
bool clip_box_from_value(code_v& code, const tool::value& v);

// "overflow-wrap"
tool::value word_wrap_to_value(code_v code);
bool parse_word_wrap(code_v& code, tool::wchars text);
bool word_wrap_from_value(code_v& code, const tool::value& v);

// "word-break"
tool::value word_break_to_value(code_v code);
bool parse_word_break(code_v& code, tool::wchars text);
bool word_break_from_value(code_v& code, const tool::value& v);

// "image-rendering-mode"
tool::value image_rendering_to_value(code_v code);
bool parse_image_rendering(code_v& code, tool::wchars text);
bool image_rendering_from_value(code_v& code, const tool::value& v);

// "content-isolate"
tool::value content_isolate_to_value(code_v code);
bool parse_content_isolate(code_v& code, tool::wchars text);
bool content_isolate_from_value(code_v& code, const tool::value& v);

// "overscroll-behavior"
tool::value overscroll_behavior_to_value(code_v code);
bool parse_overscroll_behavior(code_v& code, tool::wchars text);
bool overscroll_behavior_from_value(code_v& code, const tool::value& v);

// "animation-fill-mode"
tool::value animation_fill_mode_to_value(code_v code);
bool parse_animation_fill_mode(code_v& code, tool::wchars text);
bool animation_fill_mode_from_value(code_v& code, const tool::value& v);

// "animation-direction"
tool::value animation_direction_to_value(code_v code);
bool parse_animation_direction(code_v& code, tool::wchars text);
bool animation_direction_from_value(code_v& code, const tool::value& v);

// "animation-play-state"
tool::value animation_play_state_to_value(code_v code);
bool parse_animation_play_state(code_v& code, tool::wchars text);
bool animation_play_state_from_value(code_v& code, const tool::value& v);

// "text-overflow"
tool::value text_overflow_to_value(code_v code);
bool parse_text_overflow(code_v& code, tool::wchars text);
bool text_overflow_from_value(code_v& code, const tool::value& v);

// "position"
tool::value position_to_value(code_v code);
bool parse_position(code_v& code, tool::wchars text);
bool position_from_value(code_v& code, const tool::value& v);

// "pointer-events"
tool::value pointer_events_to_value(code_v code);
bool parse_pointer_events(code_v& code, tool::wchars text);
bool pointer_events_from_value(code_v& code, const tool::value& v);

// "border-collapse"
tool::value border_collapse_to_value(code_v code);
bool parse_border_collapse(code_v& code, tool::wchars text);
bool border_collapse_from_value(code_v& code, const tool::value& v);

// "text-tranform"
tool::value text_transform_to_value(code_v code);
bool parse_text_transform(code_v& code, tool::wchars text);
bool text_transform_from_value(code_v& code, const tool::value& v);

// "popup-attachment"
tool::value popup_attachment_to_value(code_v code);
bool parse_popup_attachment(code_v& code, tool::wchars text);
bool popup_attachment_from_value(code_v& code, const tool::value& v);

// "fill-rule"
tool::value fill_rule_to_value(code_v code);
bool parse_fill_rule(code_v& code, tool::wchars text);
bool fill_rule_from_value(code_v& code, const tool::value& v);

// "stroke-linecap"
tool::value stroke_linecap_to_value(code_v code);
bool parse_stroke_linecap(code_v& code, tool::wchars text);
bool stroke_linecap_from_value(code_v& code, const tool::value& v);

// "stroke-join"
tool::value stroke_linejoin_to_value(code_v code);
bool parse_stroke_linejoin(code_v& code, tool::wchars text);
bool stroke_linejoin_from_value(code_v& code, const tool::value& v);

// "blend-composite-operation": the blend modes "normal" to "luminosity"
// (0-15), then the composite operations "clear" to "xor" (16-26).
tool::value blend_composite_operation_to_value(code_v code);
bool parse_blend_composite_operation(code_v& code, tool::wchars text);

// "image-attachment"
tool::value image_attachment_to_value(code_v code);
bool image_attachment_from_value(code_v& code, const tool::value& v);

// An enumerated value of the float property. Its keywords are read by the
// float reader, not by a parser here.
bool is_float_value(const tool::value& v);

// The popup-position keywords: a table without a descriptor.
extern const edef_item popup_pos_edef[14];

} // namespace html
