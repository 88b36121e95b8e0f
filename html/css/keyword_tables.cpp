// The keyword tables and their operations (see keyword_tables.h).
#include "html/css/keyword_tables.h"
#include "html/dom/types.h"
#include "tool/string.h"

namespace html {

// Turns a stored code into a script value. The two reserved codes are tested before the table is
// involved, since neither is meant to be a row; without these tests they would come out as enum
// values that keyword_name cannot name. The code itself is not looked up, so a code with no row
// still gives an enum value.
tool::value keyword_to_value(const enum_desc& d, code_v code) {
    if (code.raw() == INHERIT_INT) return tool::value::make_null(tool::value::NULL_INHERIT);
    if (code.raw() == UNDEFINED_INT) return tool::value();
    // The value carries the address of the descriptor, not its name, and keyword_from_value later
    // compares that address. The descriptor must therefore outlive the value, which the constants
    // below do. The cast keeps negative codes reversible: overflow's none is -1, travels as
    // 4294967295 and becomes -1 again through the int cast on the way back.
    return tool::value::make_enum(&d, unsigned(code.raw()));
}

// Gives the keyword text of an enum value by searching its descriptor's rows from the front for
// the code. Where several keywords share a code the first row wins, so row order decides what is
// printed: display code 8 prints as "table-body", though "table-row-group" parses to 8 as well.
tool::wchars keyword_name(const tool::value& v) {
    // A value of another type, or an enum value without a descriptor, gives an empty text. This
    // test must come first because the next line dereferences the descriptor.
    if (v.type() != tool::value::T_ENUM || !v.get_enum_def()) return {};
    const enum_desc& d = *v.get_enum_def();
    for (uint64_t i = 0; i < d.count; ++i)
        if (d.rows[i].code == v.units()) return tool::wchars(d.rows[i].keyword);
    // A code without a row also gives an empty text, so callers cannot tell it from a value that
    // is no enum at all.
    return {};
}

// Looks a word up in one table, ignoring letter case, and writes its code. The whole text must
// equal a keyword: there is no trimming here and no splitting of lists, so "underline overline"
// matches no row.
bool parse_keyword(const enum_desc& d, code_v& code, tool::wchars text) {
    // "inherit" is taken for each table before the rows are searched, so no table needs a row for
    // it and such a row would never be reached. The length test spares the text comparison for
    // most words.
    if (text.length == 7 && tool::equal_ignore_case(text, u"inherit")) {
        code = code_v(INHERIT_INT);
        return true;
    }
    // A linear search, so rows need not be sorted by code or by keyword. Aliases are simply
    // further rows with the same code.
    for (uint64_t i = 0; i < d.count; ++i)
        if (tool::equal_ignore_case(text, d.rows[i].keyword)) {
            code = code_v(int(d.rows[i].code));
            return true;
        }
    // On failure the target keeps its old code, which lets a caller pass a style field directly
    // and leave it as it was after an unknown word.
    return false;
}

// Reads a code from any form a parsed value may take: a null marker, an enum value, a string or a
// plain integer. On false the target is untouched, as in parse_keyword.
bool keyword_from_value(const enum_desc& d, code_v& code, const tool::value& v) {
    switch (v.type()) {
    case tool::value::T_NULL:
        switch (v.units()) {
        case tool::value::NULL_INHERIT:
            code = code_v(INHERIT_INT);
            return true;
        case tool::value::NULL_NONE:
            // The none marker carries no text, so it is looked up as the word "none" in this
            // property's own table. Its code differs between tables: 0 for float, 1 for
            // pointer-events, 3 for visibility, 255 for font-variant-ligatures. A table without
            // such a row, like direction, refuses it.
            return parse_keyword(d, code, u"none");
        case tool::value::NULL_AUTO:
            // The same detour for auto: 0 in text-align, 3 in overflow, 2 in image-rendering-mode,
            // and a refusal in tables without the word, such as box-sizing.
            return parse_keyword(d, code, u"auto");
        default:
            // Other null markers, plain null among them, name no keyword and are refused.
            return false;
        }
    case tool::value::T_ENUM:
        // Codes have meaning only within their own table, so an enum value made for another
        // property is refused even if the word exists in both. The comparison is by address, so a
        // descriptor with equal contents at another address does not match either.
        if (v.get_enum_def() != &d) return false;
        code = code_v(int(v.units()));
        return true;
    case tool::value::T_STRING:
        return parse_keyword(d, code, v.get_chars());
    case tool::value::T_INT:
        // An integer is taken as the raw code without a look into the table, so codes that have no
        // row can enter this way; keyword_name then finds no text for them.
        code = code_v(v.get_int(0));
        return true;
    default:
        return false;
    }
}

namespace {

// Row order matters only among rows with equal codes, where the first is the printed name. The
// last four rows share code 8, so the kind of row group is not kept once parsed:
// "table-header-group" is stored as 8 and printed as "table-body".
constexpr edef_item display_rows[] = {{0, u"none"},
                                      {3, u"block"},
                                      {1, u"inline"},
                                      {2, u"inline-block"},
                                      {5, u"list-item"},
                                      {4, u"contents"},
                                      {6, u"table"},
                                      {7, u"inline-table"},
                                      {9, u"table-row"},
                                      {10, u"table-cell"},
                                      {8, u"table-body"},
                                      {8, u"table-row-group"},
                                      {8, u"table-header-group"},
                                      {8, u"table-footer-group"}};
// Each descriptor holds a name, the rows and the number of rows. The number is written by hand and
// bounds both searches: when a row is added it must grow too, or the new last row is never found,
// and a number that is too large makes the searches read past the array.
constexpr enum_desc display_desc = {u"display", display_rows, 14};
constexpr edef_item visibility_rows[] = {
    {0, u"visible"}, {1, u"hidden"}, {2, u"collapse"}, {3, u"none"}};
constexpr enum_desc visibility_desc = {u"visibility", visibility_rows, 4};
// none has the code -1, kept in the unsigned row as 4294967295 and turned back by the int cast in
// parse_keyword. It is distinct from visible, so code that tests for 0 does not see it.
constexpr edef_item overflow_rows[] = {
    {0, u"visible"}, {uint32_t(-1), u"none"}, {1, u"hidden"},          {2, u"scroll"},
    {3, u"auto"},    {4, u"hidden-scroll"},   {5, u"scroll-indicator"}};
constexpr enum_desc overflow_desc = {u"overflow", overflow_rows, 7};
// The address of this descriptor is how is_float_value recognizes a float value, so float needs a
// table of its own even though clear has left and right with the same codes.
constexpr edef_item float_rows[] = {{0, u"none"}, {1, u"left"}, {2, u"right"}};
constexpr enum_desc float_desc = {u"float", float_rows, 3};
// The rows are not in code order: center is 2 and right is 3. Code that compares or stores numbers
// must go by the codes, not by the position in the list.
constexpr edef_item text_align_rows[] = {{0, u"auto"},   {1, u"left"},    {3, u"right"},
                                         {2, u"center"}, {4, u"justify"}, {5, u"start"},
                                         {6, u"end"}};
constexpr enum_desc text_align_desc = {u"text-align", text_align_rows, 7};
constexpr edef_item vertical_align_rows[] = {
    {0, u"auto"},  {1, u"top"},      {2, u"middle"},   {3, u"bottom"},      {4, u"sub"},
    {5, u"super"}, {6, u"baseline"}, {7, u"text-top"}, {8, u"text-bottom"}, {9, u"text-middle"}};
constexpr enum_desc vertical_align_desc = {u"vertical-align", vertical_align_rows, 10};
// Code 10 has no row, so the numbers run from 9 to 11 and the count of 11 rows is not the highest
// code plus one.
constexpr edef_item list_style_type_rows[] = {
    {0, u"none"},        {1, u"disc"},        {2, u"circle"},      {3, u"square"},
    {4, u"decimal"},     {5, u"lower-roman"}, {6, u"upper-roman"}, {7, u"lower-alpha"},
    {8, u"upper-alpha"}, {9, u"index"},       {11, u"tree-line"}};
constexpr enum_desc list_style_type_desc = {u"list-style-type", list_style_type_rows, 11};
constexpr edef_item border_style_rows[] = {
    {0, u"none"},   {1, u"solid"},  {4, u"double"},      {2, u"dotted"},
    {3, u"dashed"}, {5, u"groove"}, {6, u"ridge"},       {7, u"inset"},
    {8, u"outset"}, {9, u"glow"},   {10, u"nwse-hatch"}, {11, u"nesw-hatch"}};
constexpr enum_desc border_style_desc = {u"border-style", border_style_rows, 12};
// The hyphenated spellings come last as aliases: "pre-wrap" parses to 3 and is printed back as
// "prewrap", because that row is met first.
constexpr edef_item white_space_rows[] = {{0, u"normal"},  {1, u"nowrap"},  {2, u"pre"},
                                          {3, u"prewrap"}, {1, u"no-wrap"}, {3, u"pre-wrap"}};
constexpr enum_desc white_space_desc = {u"white-space", white_space_rows, 6};
constexpr edef_item direction_rows[] = {{0, u"ltr"}, {1, u"rtl"}, {2, u"ttb"}};
constexpr enum_desc direction_desc = {u"direction", direction_rows, 3};
constexpr edef_item font_style_rows[] = {{0, u"normal"}, {1, u"italic"}, {2, u"oblique"}};
constexpr enum_desc font_style_desc = {u"font-style", font_style_rows, 3};
// The codes 1, 2 and 4 are separate bits, but a parse yields one keyword's code only. A sum such
// as 3 has no row and so no printed name.
constexpr edef_item text_decoration_rows[] = {
    {0, u"none"}, {1, u"underline"}, {2, u"overline"}, {4, u"line-through"}};
constexpr enum_desc text_decoration_desc = {u"text-decoration", text_decoration_rows, 4};
// Several spellings lead to one layout: "horizontal-flow" and "h-flow" are both 3 and print as
// "horizontal-wrap", and "v-flow" is 4 and prints as "vertical-wrap". Codes 6, 12 and 15 have no
// row. The numbers are unrelated to those of display: table is 7 here and 6 there.
constexpr edef_item flow_rows[] = {
    {0, u"default"},         {1, u"vertical"},   {2, u"horizontal"},    {3, u"horizontal-wrap"},
    {3, u"horizontal-flow"}, {3, u"h-flow"},     {4, u"vertical-wrap"}, {4, u"vertical-flow"},
    {4, u"v-flow"},          {5, u"grid"},       {13, u"columns"},      {7, u"table"},
    {8, u"table-fixed"},     {11, u"table-row"}, {9, u"stack"},         {14, u"null"},
    {10, u"text"},           {16, u"svg"},       {17, u"svg-element"}};
constexpr enum_desc flow_desc = {u"flow", flow_rows, 19};
// Shares its words with clip-box and box-sizing but not their numbers: border-box is 0 here, 3 in
// clip-box and 2 in box-sizing. A code copied from one field to another would select a different
// box.
constexpr edef_item clip_rows[] = {{0, u"border-box"},
                                   {1, u"padding-box"},
                                   {2, u"margin-box"},
                                   {3, u"content-box"},
                                   {4, u"hit-margin-box"}};
constexpr enum_desc clip_desc = {u"clip", clip_rows, 5};
// before and after are aliases of left and right, so they parse to 1 and 2 and are printed as
// "left" and "right". both is 3, the sum of the two sides.
constexpr edef_item clear_rows[] = {{0, u"none"}, {1, u"left"},   {2, u"right"},
                                    {3, u"both"}, {1, u"before"}, {2, u"after"}};
constexpr enum_desc clear_desc = {u"clear", clear_rows, 6};
constexpr edef_item layer_rows[] = {{0, u"auto"}, {1, u"force"}, {2, u"disable"}};
constexpr enum_desc layer_desc = {u"layer", layer_rows, 3};
// Six names for three modes: "enhanced" and "scaleable" become 0 and print as "sub-pixel", while
// "classic" becomes 1 and prints as "snap-pixel".
constexpr edef_item font_rendering_mode_rows[] = {{0, u"sub-pixel"}, {1, u"snap-pixel"},
                                                  {0, u"enhanced"},  {0, u"scaleable"},
                                                  {1, u"classic"},   {2, u"sub-pixel-scaled"}};
constexpr enum_desc font_rendering_mode_desc = {u"font-rendering-mode", font_rendering_mode_rows,
                                                6};
// Only a text parser is generated for this table, so there is no function here that makes a value
// from its code or reads one from a value.
constexpr edef_item text_anchor_rows[] = {{0, u"start"}, {1, u"middle"}, {2, u"end"}};
constexpr enum_desc text_anchor_desc = {u"text-anchor", text_anchor_rows, 3};
// none is 1, not 0, because 0 stands for auto. The none marker reaches 1 through the lookup of the
// word in keyword_from_value.
constexpr edef_item appearance_rows[] = {{0, u"auto"}, {1, u"none"}, {2, u"default"}};
constexpr enum_desc appearance_desc = {u"appearance", appearance_rows, 3};
// Each "no-" keyword has a bit of its own (1, 2, 4, 8), and none is 255, which includes all four.
// The enabling keywords all give 0, the same as normal, so they print as "normal" and cannot be
// told apart after parsing.
constexpr edef_item font_variant_ligatures_rows[] = {{0, u"normal"},
                                                     {255, u"none"},
                                                     {0, u"common-ligatures"},
                                                     {1, u"no-common-ligatures"},
                                                     {0, u"discretionary-ligatures"},
                                                     {2, u"no-discretionary-ligatures"},
                                                     {0, u"historical-ligatures"},
                                                     {4, u"no-historical-ligatures"},
                                                     {0, u"contextual"},
                                                     {8, u"no-contextual"}};
constexpr enum_desc font_variant_ligatures_desc = {u"font-variant-ligatures",
                                                   font_variant_ligatures_rows, 10};
constexpr edef_item font_variant_caps_rows[] = {
    {0, u"normal"},          {1, u"small-caps"}, {2, u"all-small-caps"}, {3, u"petite-caps"},
    {4, u"all-petite-caps"}, {5, u"unicase"},    {6, u"titling-caps"}};
constexpr enum_desc font_variant_caps_desc = {u"font-variant-caps", font_variant_caps_rows, 7};
constexpr edef_item text_decoration_style_rows[] = {
    {0, u"solid"}, {1, u"double"}, {2, u"dotted"}, {3, u"dashed"}, {4, u"wavy"}};
constexpr enum_desc text_decoration_style_desc = {u"text-decoration-style",
                                                  text_decoration_style_rows, 5};
constexpr edef_item list_style_position_rows[] = {{0, u"outside"}, {1, u"inside"}};
constexpr enum_desc list_style_position_desc = {u"list-style-position", list_style_position_rows,
                                                2};
constexpr edef_item box_sizing_rows[] = {
    {0, u"content-box"}, {1, u"padding-box"}, {2, u"border-box"}};
constexpr enum_desc box_sizing_desc = {u"box-sizing", box_sizing_rows, 3};
// Code 0 is a separate default, which moves the boxes up: content-box is 1 here, while it is 0 in
// box-sizing and 3 in clip.
constexpr edef_item clip_box_rows[] = {{0, u"default"},     {1, u"content-box"},
                                       {2, u"padding-box"}, {3, u"border-box"},
                                       {4, u"margin-box"},  {5, u"hit-margin-box"}};
constexpr enum_desc clip_box_desc = {u"clip-box", clip_box_rows, 6};
constexpr edef_item word_wrap_rows[] = {{0, u"normal"}, {1, u"break-word"}, {2, u"anywhere"}};
constexpr enum_desc word_wrap_desc = {u"overflow-wrap", word_wrap_rows, 3};
constexpr edef_item word_break_rows[] = {{0, u"normal"}, {1, u"keep-all"}, {2, u"break-all"}};
constexpr enum_desc word_break_desc = {u"word-break", word_break_rows, 3};
// Pairs of names share a code and the first of each pair is printed: "crisp-edges" gives
// "default", "pixelated" gives "optimize-speed" and auto gives "optimize-quality". So auto is 2
// here and not the zero code it has in most other tables with that word.
constexpr edef_item image_rendering_rows[] = {{0, u"default"},          {0, u"crisp-edges"},
                                              {1, u"optimize-speed"},   {1, u"pixelated"},
                                              {2, u"optimize-quality"}, {2, u"auto"}};
constexpr enum_desc image_rendering_desc = {u"image-rendering-mode", image_rendering_rows, 6};
constexpr edef_item content_isolate_rows[] = {{0, u"not-isolate"}, {1, u"isolate"}};
constexpr enum_desc content_isolate_desc = {u"content-isolate", content_isolate_rows, 2};
constexpr edef_item overscroll_behavior_rows[] = {{0, u"auto"}, {2, u"none"}, {1, u"contain"}};
constexpr enum_desc overscroll_behavior_desc = {u"overscroll-behavior", overscroll_behavior_rows,
                                                3};
// both is 3, the bits of forwards (1) and backwards (2) together; keep that relation if codes are
// changed.
constexpr edef_item animation_fill_mode_rows[] = {
    {0, u"none"}, {1, u"forwards"}, {2, u"backwards"}, {3, u"both"}};
constexpr enum_desc animation_fill_mode_desc = {u"animation-fill-mode", animation_fill_mode_rows,
                                                4};
// alternate-reverse is 3, which is alternate (2) plus reverse (1), so the low bit is set in
// exactly the two reversed directions.
constexpr edef_item animation_direction_rows[] = {
    {0, u"normal"}, {1, u"reverse"}, {2, u"alternate"}, {3, u"alternate-reverse"}};
constexpr enum_desc animation_direction_desc = {u"animation-direction", animation_direction_rows,
                                                4};
constexpr edef_item animation_play_state_rows[] = {{0, u"running"}, {1, u"paused"}};
constexpr enum_desc animation_play_state_desc = {u"animation-play-state", animation_play_state_rows,
                                                 2};
constexpr edef_item text_overflow_rows[] = {{0, u"clip"}, {1, u"ellipsis"}, {2, u"path-ellipsis"}};
constexpr enum_desc text_overflow_desc = {u"text-overflow", text_overflow_rows, 3};
constexpr edef_item position_rows[] = {
    {0, u"static"}, {1, u"relative"}, {2, u"absolute"}, {3, u"fixed"}, {4, u"popup"}};
constexpr enum_desc position_desc = {u"position", position_rows, 5};
constexpr edef_item pointer_events_rows[] = {{0, u"auto"}, {1, u"none"}};
constexpr enum_desc pointer_events_desc = {u"pointer-events", pointer_events_rows, 2};
constexpr edef_item border_collapse_rows[] = {{0, u"separate"}, {1, u"collapse"}};
constexpr enum_desc border_collapse_desc = {u"border-collapse", border_collapse_rows, 2};
constexpr edef_item text_transform_rows[] = {
    {0, u"none"}, {1, u"capitalize"}, {2, u"uppercase"}, {3, u"lowercase"}};
constexpr enum_desc text_transform_desc = {u"text-tranform", text_transform_rows, 4};
// The codes run clockwise round the box from 1 at top-left: the top edge 1 to 3, the right edge 4
// to 6, the bottom edge from right to left 7 to 9, the left edge upwards 10 to 12. That is why
// bottom-left is 9 and left-top is 12. No keyword has the code 0.
constexpr edef_item popup_attachment_rows[] = {
    {1, u"top-left"},     {2, u"top-center"},   {3, u"top-right"},    {4, u"right-top"},
    {5, u"right-middle"}, {6, u"right-bottom"}, {9, u"bottom-left"},  {8, u"bottom-center"},
    {7, u"bottom-right"}, {12, u"left-top"},    {11, u"left-middle"}, {10, u"left-bottom"}};
constexpr enum_desc popup_attachment_desc = {u"popup-attachment", popup_attachment_rows, 12};
constexpr edef_item fill_rule_rows[] = {{0, u"nonzero"}, {1, u"evenodd"}};
constexpr enum_desc fill_rule_desc = {u"fill-rule", fill_rule_rows, 2};
// round is 2 and comes before square, which is 1; stroke-linejoin below also has round as 2, with
// bevel as 1.
constexpr edef_item stroke_linecap_rows[] = {{0, u"butt"}, {2, u"round"}, {1, u"square"}};
constexpr enum_desc stroke_linecap_desc = {u"stroke-linecap", stroke_linecap_rows, 3};
constexpr edef_item stroke_linejoin_rows[] = {{0, u"miter"}, {2, u"round"}, {1, u"bevel"}};
constexpr enum_desc stroke_linejoin_desc = {u"stroke-join", stroke_linejoin_rows, 3};
constexpr edef_item image_attachment_rows[] = {{0, u"scroll"}, {1, u"fixed"}, {2, u"local"}};
constexpr enum_desc image_attachment_desc = {u"image-attachment", image_attachment_rows, 3};
// One numbering covers both groups: 0 to 15 are the blend modes, 16 to 26 the compositing
// operators. normal (0) and source-over (18) keep separate codes, so each of them prints back as
// it was written.
constexpr edef_item blend_composite_operation_rows[] = {
    {0, u"normal"},         {1, u"multiply"},         {2, u"screen"},          {3, u"overlay"},
    {4, u"darken"},         {5, u"lighten"},          {6, u"color-dodge"},     {7, u"color-burn"},
    {8, u"hard-light"},     {9, u"soft-light"},       {10, u"difference"},     {11, u"exclusion"},
    {12, u"hue"},           {13, u"saturation"},      {14, u"color"},          {15, u"luminosity"},
    {16, u"clear"},         {17, u"copy"},            {18, u"source-over"},    {19, u"destination-over"},
    {20, u"source-in"},     {21, u"destination-in"},  {22, u"source-out"},     {23, u"destination-out"},
    {24, u"source-atop"},   {25, u"destination-atop"}, {26, u"xor"}};
constexpr enum_desc blend_composite_operation_desc = {u"blend-composite-operation",
                                                      blend_composite_operation_rows, 27};

} // namespace

// The operations of each property, named after it.
#define KEYWORD_TO_VALUE(fn, desc) \
    tool::value fn(code_v code) { return keyword_to_value(desc, code); }
// Binds parse_keyword to one table, so callers need not see the descriptors, which are private to
// this unit. A property gets only the operations listed for it below.
#define KEYWORD_PARSER(fn, desc) \
    bool fn(code_v& code, tool::wchars text) { return parse_keyword(desc, code, text); }
// The generated functions share one signature, so they can be handed to a helper as an argument,
// as is done with appearance_from_value and keyword_into.
#define KEYWORD_FROM_VALUE(fn, desc) \
    bool fn(code_v& code, const tool::value& v) { return keyword_from_value(desc, code, v); }

// clang-format off
KEYWORD_TO_VALUE(display_to_value, display_desc)
KEYWORD_PARSER(parse_display, display_desc)
KEYWORD_FROM_VALUE(display_from_value, display_desc)

KEYWORD_TO_VALUE(visibility_to_value, visibility_desc)
KEYWORD_PARSER(parse_visibility, visibility_desc)
KEYWORD_FROM_VALUE(visibility_from_value, visibility_desc)

KEYWORD_TO_VALUE(overflow_to_value, overflow_desc)
KEYWORD_PARSER(parse_overflow, overflow_desc)
KEYWORD_FROM_VALUE(overflow_from_value, overflow_desc)

KEYWORD_TO_VALUE(float_to_value, float_desc)

KEYWORD_TO_VALUE(text_align_value, text_align_desc)
KEYWORD_PARSER(parse_text_align, text_align_desc)
KEYWORD_FROM_VALUE(text_align_from_value, text_align_desc)

KEYWORD_TO_VALUE(vertical_align_value, vertical_align_desc)
KEYWORD_PARSER(parse_vertical_align, vertical_align_desc)
KEYWORD_FROM_VALUE(vertical_align_from_value, vertical_align_desc)

KEYWORD_TO_VALUE(list_style_type_to_value, list_style_type_desc)
KEYWORD_PARSER(parse_list_style_type, list_style_type_desc)
KEYWORD_FROM_VALUE(list_style_type_from_value, list_style_type_desc)

KEYWORD_TO_VALUE(border_style_to_value, border_style_desc)
KEYWORD_PARSER(parse_border_style, border_style_desc)
KEYWORD_FROM_VALUE(border_style_from_value, border_style_desc)

KEYWORD_TO_VALUE(white_space_to_value, white_space_desc)
KEYWORD_PARSER(parse_white_space, white_space_desc)
KEYWORD_FROM_VALUE(white_space_from_value, white_space_desc)

KEYWORD_TO_VALUE(direction_to_value, direction_desc)
KEYWORD_PARSER(parse_direction, direction_desc)
KEYWORD_FROM_VALUE(direction_from_value, direction_desc)

KEYWORD_TO_VALUE(font_style_to_value, font_style_desc)
KEYWORD_PARSER(parse_font_style, font_style_desc)
KEYWORD_FROM_VALUE(font_style_from_value, font_style_desc)

KEYWORD_TO_VALUE(text_decoration_to_value, text_decoration_desc)
KEYWORD_PARSER(parse_text_decoration, text_decoration_desc)
KEYWORD_FROM_VALUE(text_decoration_from_value, text_decoration_desc)

KEYWORD_TO_VALUE(flow_to_value, flow_desc)
KEYWORD_PARSER(parse_flow, flow_desc)
KEYWORD_FROM_VALUE(flow_from_value, flow_desc)

KEYWORD_TO_VALUE(clip_to_value, clip_desc)
KEYWORD_PARSER(parse_clip, clip_desc)
KEYWORD_FROM_VALUE(background_clip_from_value, clip_desc)

KEYWORD_TO_VALUE(clear_to_value, clear_desc)
KEYWORD_PARSER(parse_clear, clear_desc)
KEYWORD_FROM_VALUE(clear_from_value, clear_desc)

KEYWORD_TO_VALUE(layer_to_value, layer_desc)
KEYWORD_PARSER(parse_layer, layer_desc)
KEYWORD_FROM_VALUE(layer_from_value, layer_desc)

KEYWORD_TO_VALUE(font_rendering_mode_to_value, font_rendering_mode_desc)
KEYWORD_PARSER(parse_font_rendering_mode, font_rendering_mode_desc)
KEYWORD_FROM_VALUE(font_rendering_mode_from_value, font_rendering_mode_desc)

KEYWORD_PARSER(parse_text_anchor, text_anchor_desc)

KEYWORD_TO_VALUE(appearance_to_value, appearance_desc)
KEYWORD_PARSER(parse_appearance, appearance_desc)
KEYWORD_FROM_VALUE(appearance_from_value, appearance_desc)

KEYWORD_TO_VALUE(font_variant_ligatures_to_value, font_variant_ligatures_desc)
KEYWORD_PARSER(parse_font_variant_ligatures, font_variant_ligatures_desc)
KEYWORD_FROM_VALUE(font_variant_ligatures_from_value, font_variant_ligatures_desc)

KEYWORD_PARSER(parse_font_variant_caps, font_variant_caps_desc)
KEYWORD_FROM_VALUE(font_variant_caps_from_value, font_variant_caps_desc)

KEYWORD_TO_VALUE(text_decoration_style_to_value, text_decoration_style_desc)
KEYWORD_PARSER(parse_text_decoration_style, text_decoration_style_desc)
KEYWORD_FROM_VALUE(text_decoration_style_from_value, text_decoration_style_desc)

KEYWORD_TO_VALUE(list_style_position_to_value, list_style_position_desc)
KEYWORD_PARSER(parse_list_style_position, list_style_position_desc)
KEYWORD_FROM_VALUE(list_style_position_from_value, list_style_position_desc)

KEYWORD_TO_VALUE(box_sizing_to_value, box_sizing_desc)
KEYWORD_PARSER(parse_box_sizing, box_sizing_desc)
KEYWORD_FROM_VALUE(box_sizing_from_value, box_sizing_desc)

KEYWORD_TO_VALUE(clip_box_to_value, clip_box_desc)
KEYWORD_PARSER(parse_clip_box, clip_box_desc)
KEYWORD_FROM_VALUE(clip_box_from_value, clip_box_desc)

KEYWORD_TO_VALUE(word_wrap_to_value, word_wrap_desc)
KEYWORD_PARSER(parse_word_wrap, word_wrap_desc)
KEYWORD_FROM_VALUE(word_wrap_from_value, word_wrap_desc)

KEYWORD_TO_VALUE(word_break_to_value, word_break_desc)
KEYWORD_PARSER(parse_word_break, word_break_desc)
KEYWORD_FROM_VALUE(word_break_from_value, word_break_desc)

KEYWORD_TO_VALUE(image_rendering_to_value, image_rendering_desc)
KEYWORD_PARSER(parse_image_rendering, image_rendering_desc)
KEYWORD_FROM_VALUE(image_rendering_from_value, image_rendering_desc)

KEYWORD_TO_VALUE(content_isolate_to_value, content_isolate_desc)
KEYWORD_PARSER(parse_content_isolate, content_isolate_desc)
KEYWORD_FROM_VALUE(content_isolate_from_value, content_isolate_desc)

KEYWORD_TO_VALUE(overscroll_behavior_to_value, overscroll_behavior_desc)
KEYWORD_PARSER(parse_overscroll_behavior, overscroll_behavior_desc)
KEYWORD_FROM_VALUE(overscroll_behavior_from_value, overscroll_behavior_desc)

KEYWORD_TO_VALUE(animation_fill_mode_to_value, animation_fill_mode_desc)
KEYWORD_PARSER(parse_animation_fill_mode, animation_fill_mode_desc)
KEYWORD_FROM_VALUE(animation_fill_mode_from_value, animation_fill_mode_desc)

KEYWORD_TO_VALUE(animation_direction_to_value, animation_direction_desc)
KEYWORD_PARSER(parse_animation_direction, animation_direction_desc)
KEYWORD_FROM_VALUE(animation_direction_from_value, animation_direction_desc)

KEYWORD_TO_VALUE(animation_play_state_to_value, animation_play_state_desc)
KEYWORD_PARSER(parse_animation_play_state, animation_play_state_desc)
KEYWORD_FROM_VALUE(animation_play_state_from_value, animation_play_state_desc)

KEYWORD_TO_VALUE(text_overflow_to_value, text_overflow_desc)
KEYWORD_PARSER(parse_text_overflow, text_overflow_desc)
KEYWORD_FROM_VALUE(text_overflow_from_value, text_overflow_desc)

KEYWORD_TO_VALUE(position_to_value, position_desc)
KEYWORD_PARSER(parse_position, position_desc)
KEYWORD_FROM_VALUE(position_from_value, position_desc)

KEYWORD_TO_VALUE(pointer_events_to_value, pointer_events_desc)
KEYWORD_PARSER(parse_pointer_events, pointer_events_desc)
KEYWORD_FROM_VALUE(pointer_events_from_value, pointer_events_desc)

KEYWORD_TO_VALUE(border_collapse_to_value, border_collapse_desc)
KEYWORD_PARSER(parse_border_collapse, border_collapse_desc)
KEYWORD_FROM_VALUE(border_collapse_from_value, border_collapse_desc)

KEYWORD_TO_VALUE(text_transform_to_value, text_transform_desc)
KEYWORD_PARSER(parse_text_transform, text_transform_desc)
KEYWORD_FROM_VALUE(text_transform_from_value, text_transform_desc)

KEYWORD_TO_VALUE(popup_attachment_to_value, popup_attachment_desc)
KEYWORD_PARSER(parse_popup_attachment, popup_attachment_desc)
KEYWORD_FROM_VALUE(popup_attachment_from_value, popup_attachment_desc)

KEYWORD_TO_VALUE(fill_rule_to_value, fill_rule_desc)
KEYWORD_PARSER(parse_fill_rule, fill_rule_desc)
KEYWORD_FROM_VALUE(fill_rule_from_value, fill_rule_desc)

KEYWORD_TO_VALUE(stroke_linecap_to_value, stroke_linecap_desc)
KEYWORD_PARSER(parse_stroke_linecap, stroke_linecap_desc)
KEYWORD_FROM_VALUE(stroke_linecap_from_value, stroke_linecap_desc)

KEYWORD_TO_VALUE(stroke_linejoin_to_value, stroke_linejoin_desc)
KEYWORD_PARSER(parse_stroke_linejoin, stroke_linejoin_desc)
KEYWORD_FROM_VALUE(stroke_linejoin_from_value, stroke_linejoin_desc)

KEYWORD_TO_VALUE(blend_composite_operation_to_value, blend_composite_operation_desc)
KEYWORD_PARSER(parse_blend_composite_operation, blend_composite_operation_desc)

KEYWORD_TO_VALUE(image_attachment_to_value, image_attachment_desc)
KEYWORD_FROM_VALUE(image_attachment_from_value, image_attachment_desc)
// clang-format on

#undef KEYWORD_TO_VALUE
#undef KEYWORD_PARSER
#undef KEYWORD_FROM_VALUE

bool is_float_value(const tool::value& v) {
    // True only for enum values built on the float table. The string "left" is not one, nor is the
    // left of clear or text-align, since their descriptors have other addresses.
    return v.type() == tool::value::T_ENUM && v.get_enum_def() == &float_desc;
}

// Codes 1 to 9 lie as on a numeric keypad: 7, 8, 9 along the top, 4, 5, 6 in the middle and 1, 2,
// 3 along the bottom, so top-right is 9 and bottom-left is 1. These are bare rows without a
// descriptor, so the functions above do not work on them, and anyone walking the array must use
// its length of 14.
const edef_item popup_pos_edef[14] = {
    {0, u"default"},       {7, u"top-left"},      {8, u"top-center"},   {9, u"top-right"},
    {4, u"middle-left"},   {5, u"middle-center"}, {6, u"middle-right"}, {1, u"bottom-left"},
    {2, u"bottom-center"}, {3, u"bottom-right"},  {20, u"at-start"},    {22, u"at-end"},
    {24, u"at-head"},      {18, u"at-tail"},
};

} // namespace html
