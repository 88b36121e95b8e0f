/*
 * Turns CSS property names into dense numeric ids and back, and keeps with each id the kind of
 * change it causes. All state is one tree, made on first use: the symbol() overloads add to it
 * under tool::lock, while the lookup and name functions only read it. init() feeds the built-in
 * table through symbol() row by row, so a row's position becomes its id. That holds only if init()
 * runs before any other name is interned, since ids follow the order of first arrival.
 */
#include "html/css/properties.h"
#include "tool/mutex.h"
#include "tool/ternary_tree.h"

namespace html {

namespace {
// Names with their change types (the item's value) in a case-sensitive tree;
// a name's item number is its id + 1.
// note: lookups read it without the lock; all callers run on the engine thread.
// Room for far more property names than any style sheet uses; a name past
// the bound gets no_property.
constexpr uint32_t max_nodes = 1u << 20;

// A function-local static is built on the first call, so the tree is ready even when another
// static initialiser asks for a name.
tool::ternary_tree<char>& symbols() {
    static tool::ternary_tree<char> tree(tool::ternary_tree<char>::letter_case::exact, max_nodes);
    return tree;
}

constexpr STYLE_CHANGE_TYPE M = CHANGE_MODEL, D = CHANGE_DIMENSION, R = CHANGE_REDRAW;

// Row order fixes the ids: row 0 (direction) becomes id 0 and row 6 (color) id 6, and the family
// ranges of the property dispatch rely on these numbers. A row put in the middle would shift every
// later id by one. A name listed twice would find its first id again and leave the rows after it
// one lower.
const struct {
    const char* name;
    STYLE_CHANGE_TYPE change;
} properties[] = {
    {"direction", M}, {"display", M}, {"visibility", M}, {"layer", R}, {"clear", M}, {"float", M},
    {"color", R}, {"font", M}, {"font-family", M}, {"font-size", M}, {"font-style", M},
    {"font-variant", M}, {"font-variant-ligatures", M}, {"font-variant-caps", M},
    {"font-weight", M}, {"font-rendering-mode", M}, {"letter-spacing", D}, {"line-height", D},
    {"baseline-shift", D}, {"text-align", M}, {"text-decoration", R}, {"text-decoration-style", R},
    {"text-decoration-line", R}, {"text-decoration-color", R}, {"text-decoration-thickness", R},
    {"text-indent", M}, {"text-overflow", M}, {"text-shadow", R}, {"text-transform", M},
    {"white-space", M}, {"text-wrap", M}, {"word-wrap", M}, {"word-break", M}, {"tab-size", M},
    {"text-selection-color", R}, {"text-selection-background-color", R},
    {"text-selection-caret-color", R}, {"text-selection", R}, {"content-isolate", R},
    {"min-height", M}, {"min-width", M}, {"max-height", M}, {"max-width", M}, {"height", M},
    {"width", M}, {"size", M}, {"box-sizing", M}, {"clip-box", R}, {"vertical-align", M},
    {"content-vertical-align", M}, {"horizontal-align", M}, {"content-horizontal-align", M},
    {"background", R}, {"background-attachment", R}, {"background-color", R},
    {"background-image", R}, {"background-position", R}, {"background-position-top", R},
    {"background-position-left", R}, {"background-position-right", R},
    {"background-position-bottom", R}, {"background-repeat", R}, {"background-offset", R},
    {"background-offset-top", R}, {"background-offset-left", R}, {"background-offset-right", R},
    {"background-offset-bottom", R}, {"background-size", R}, {"background-width", R},
    {"background-height", R}, {"background-clip", R}, {"background-image-frame", R},
    {"background-blend-mode", R}, {"border", D}, {"border-bottom", D}, {"border-bottom-color", R},
    {"border-bottom-style", R}, {"border-bottom-width", M}, {"border-collapse", M},
    {"border-color", R}, {"border-left", D}, {"border-left-color", R}, {"border-left-style", R},
    {"border-left-width", D}, {"border-right", D}, {"border-right-color", R},
    {"border-right-style", R}, {"border-right-width", D}, {"border-style", R}, {"border-top", D},
    {"border-top-color", R}, {"border-top-style", R}, {"border-top-width", D}, {"border-width", D},
    {"margin", D}, {"margin-bottom", D}, {"margin-left", D}, {"margin-right", D}, {"margin-top", D},
    {"padding", D}, {"padding-bottom", D}, {"padding-left", D}, {"padding-right", D},
    {"padding-top", D}, {"list-style", R}, {"list-style-image", R}, {"list-style-position", R},
    {"list-style-type", R}, {"list-marker-color", R}, {"list-marker-size", R},
    {"list-marker-style", R}, {"overflow", D}, {"overflow-x", D}, {"overflow-y", D},
    {"overscroll-behavior", R}, {"overscroll-behavior-x", R}, {"overscroll-behavior-y", R},
    {"cursor", R}, {"outline-color", R}, {"outline-width", R}, {"outline-style", R},
    {"outline-offset", R}, {"outline", R}, {"image-rendering", R}, {"z-index", R}, {"position", D},
    {"left", D}, {"right", D}, {"top", D}, {"bottom", D}, {"content", M}, {"border-spacing", D},
    {"border-spacing-x", D}, {"border-spacing-y", D}, {"opacity", R}, {"outline-shift", R},
    {"outline-shift-x", R}, {"outline-shift-y", R}, {"border-shape", R}, {"border-radius", R},
    {"border-top-right-radius", R}, {"border-bottom-right-radius", R},
    {"border-bottom-left-radius", R}, {"border-top-left-radius", R},
    {"border-top-right-radius-x", R}, {"border-top-right-radius-y", R},
    {"border-bottom-right-radius-x", R}, {"border-bottom-right-radius-y", R},
    {"border-bottom-left-radius-x", R}, {"border-bottom-left-radius-y", R},
    {"border-top-left-radius-x", R}, {"border-top-left-radius-y", R}, {"filter", R},
    {"backdrop-filter", R}, {"transform-origin", R}, {"transform-origin-x", R},
    {"transform-origin-y", R}, {"transform", R}, {"page-break-before", M}, {"page-break-after", M},
    {"page-break-inside", M}, {"box-shadow", R}, {"fill", R}, {"fill-opacity", R}, {"fill-rule", R},
    {"stroke", R}, {"stroke-width", R}, {"stroke-linecap", R}, {"stroke-linejoin", R},
    {"stroke-miterlimit", R}, {"stroke-dasharray", R}, {"stroke-dashoffset", R},
    {"stroke-opacity", R}, {"stop-color", R}, {"stop-opacity", R}, {"marker", R},
    {"marker-start", R}, {"marker-mid", R}, {"marker-end", R}, {"flow", M}, {"flow-rows", M},
    {"flow-columns", M}, {"scroll-manner", R}, {"scroll-manner-x", R}, {"scroll-manner-y", R},
    {"behavior", M}, {"foreground", R}, {"foreground-attachment", R}, {"foreground-color", R},
    {"foreground-image", R}, {"foreground-position", R}, {"foreground-position-top", R},
    {"foreground-position-left", R}, {"foreground-position-right", R},
    {"foreground-position-bottom", R}, {"foreground-repeat", R}, {"foreground-size", R},
    {"foreground-width", R}, {"foreground-height", R}, {"foreground-clip", R},
    {"foreground-image-frame", R}, {"foreground-image-cursor", R}, {"foreground-blend-mode", R},
    {"role", R}, {"transition", R}, {"transition-delay", R}, {"transition-duration", R},
    {"transition-property", R}, {"transition-timing-function", R}, {"animation", R},
    {"animation-name", R}, {"animation-duration", R}, {"animation-delay", R},
    {"animation-iteration-count", R}, {"animation-direction", R}, {"animation-timing-function", R},
    {"animation-fill-mode", R}, {"animation-play-state", R}, {"prototype", M}, {"aspect", M},
    {"background-image-transformation", R}, {"foreground-image-transformation", R},
    {"vertical-scrollbar", R}, {"horizontal-scrollbar", R}, {"context-menu", R}, {"style-set", M},
    {"style-set-base", R}, {"appearance", M}, {"pointer-events", R}, {"hit-margin", R},
    {"accept-drop", R}, {"draggable", R}, {"drop", R}, {"background-gradient", R},
    {"foreground-gradient", R}, {"mapping", R}, {"popup-position", R},
    {"popup-anchor-reference-point", R}, {"popup-reference-point", R}, {"popup-attachment", R},
    {"zoom", M},
};
// Fails the build when a row is added or dropped without changing this number; property_count in
// the dispatch must follow it. Two swapped rows still pass, so the order has to be kept by hand.
static_assert(sizeof(properties) / sizeof(properties[0]) == 241);
} // namespace

unsigned cssa::symbol(const char* name) { return symbol(tool::chars(name)); }

// A known name returns its present number and a new one takes the next. Items count from 1 so that
// 0 can mean failure: display is item 2 and therefore id 1.
unsigned cssa::symbol(tool::chars name) {
    tool::critical_section guard(tool::lock());
    unsigned number = symbols().find_or_insert(name); // 0 when full
    return number ? number - 1 : no_property;
}

// Overwrites the change type even of a known name, so a name first met without one can be given it
// later.
unsigned cssa::symbol(const char* name, STYLE_CHANGE_TYPE t) {
    // Held across both the interning and the write, so no other symbol() call can grow the names
    // between them. The inner symbol() takes the same lock again on this thread, so the lock has
    // to be re-entrant.
    tool::critical_section guard(tool::lock());
    unsigned id = symbol(name);
    if (id != no_property) symbols().names[int(id)].value = uint64_t(t);
    return id;
}

unsigned cssa::lookup(const char* name) { return lookup(tool::chars(name)); }

// Never adds to the tree, so asking about an unknown name uses up no id.
unsigned cssa::lookup(tool::chars name) {
    unsigned number = symbols().find(name);
    return number ? number - 1 : no_property;
}

tool::string cssa::symbol_name(unsigned id) {
    const auto& names = symbols().names;
    // no_property is tested first because the range check below would otherwise turn it into id 0
    // and answer direction. The empty test covers a call before anything is interned, when there
    // is no item 0 to fall back on.
    if (id == no_property || names.is_empty()) return tool::string();
    return names[id < unsigned(names.size()) ? int(id) : 0].name;
}

// no_property is the largest unsigned value, so it fails the range test like an id past the end
// and needs no check of its own.
STYLE_CHANGE_TYPE cssa::symbol_change_type(unsigned id) {
    const auto& names = symbols().names;
    return id < unsigned(names.size()) ? STYLE_CHANGE_TYPE(names[int(id)].value) : CHANGE_NONE;
}

// A second run adds nothing: each name is found under its old id and its change type is set back
// to the table's.
void cssa::init() {
    for (const auto& p : properties) symbol(p.name, p.change);
}

} // namespace html
