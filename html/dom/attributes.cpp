/*
 * The built-in attribute names are listed here as text, and init() feeds them to the global name
 * table one by one, so that each name's position in the list becomes its symbol id.
 */
#include "html/dom/attributes.h"
#include "gool/name.h"

namespace html::attr {

namespace {
// In id order: the position of a name is its id.
const char* const names[] = {
    "UNKNOWN", "class", "style", "name", "id", "key", "href", "src", "sandbox", "width", "height",
    "target", "type", "lang", "forlang", "styleset", "background", "bgcolor", "vspace", "hspace",
    "border", "bordercolor", "cellpadding", "cellspacing", "fixedrows", "fixedcols", "fixedlayout",
    "align", "valign", "alt", "size", "value", "novalue", "placeholder", "color", "nowrap",
    "rowspan", "colspan", "flow", "minwidth", "minheight", "maxwidth", "maxheight", "face",
    "tabindex", "checked", "selected", "disabled", "readonly", "current", "anchor", "multiple",
    "label", "popup", "cols", "rows", "title", "titleid", "role", "prototype", "max", "maxvalue",
    "min", "minvalue", "step", "maxlength", "dir", "command", "start", "tooltip", "expanded",
    "collapsed", "visible", "hidden", "for", "at", "contenteditable", "rel", "aria-label",
    "aria-labelledby", "aria-describedby", "aria-description", "media", "rx", "ry", "r", "x", "y",
    "viewbox", "d", "x1", "y1", "x2", "y2", "cx", "cy", "fill", "fill-opacity", "fill-rule",
    "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
    "stroke-dasharray", "stroke-dashoffset", "stroke-opacity", "marker", "marker-start",
    "marker-mid", "marker-end", "stop-color", "stop-opacity", "opacity", "text-anchor",
    "alignment-baseline", "dominant-baseline", "gradientunits", "offset", "gradienttransform",
    "transform", "points", "spellcheck", "as", "theme", "window-state",
};
// Catches a name added or dropped, which would shift later ids away from the ATTR_ constants, but
// not two names that trade places. For example, "type" must stay at position 12 to match
// ATTR_TYPE.
static_assert(sizeof(names) / sizeof(names[0]) == 126);
} // namespace

// The returned ids are ignored: they match the positions because the loop follows the list's
// order. A name repeated in the list would get its earlier id again and leave every later one too
// low.
void init() {
    for (const char* n : names) gool::name::symbol(n);
}

} // namespace html::attr
