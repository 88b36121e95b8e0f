#pragma once
// An element's style, state and geometry from script: the Style class
// (element_style.cpp), the getComputedStyle object (computed_style.cpp), the
// ElementState class (element_state.cpp) and the Element members of box
// metrics, scrolling, popups and owners (element_geometry.cpp).
//
// Units: scripts see CSS pixels (dips, 96 per inch); the view works in
// device pixels (ppx). A device length d reads as d × 96 / ppi of its axis.
#include "engine/xdomjs/runtime/class_table.h"
#include "gool/geom.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {
class value;
}
namespace html {
class context;
class element;
class view;

// A named property of the element's script object, for the document model
// (element::set_states keeps a state bag's "data" there). Reading answers
// false when the element has no script object yet; writing makes one.
bool get_element_property(context& ctx, tool::handle<element> el, tool::chars name, tool::value& out);
bool set_element_property(context& ctx, tool::handle<element> el, tool::chars name, const tool::value& val);
} // namespace html

namespace qjs {

class context;
class xcontext;

member_table Style_def();
member_table ElementState_def();

// A new Style (ElementState) object over the element, holding a reference.
JSValue new_style_object(JSContext* ctx, html::element* el);
JSValue new_state_object(JSContext* ctx, html::element* el);

// The CSS property of a script key: each upper-case ASCII letter becomes "-"
// and its lower case (backgroundColor: "background-color"); -1 for none.
int cssa_from_camel_case(tool::chars name);
// Sets the declarations of the object's own enumerable keys (camelCase or
// CSS names; other keys are skipped) as the element's style attributes.
bool set_element_style(xcontext& c, html::element* el, JSValueConst map);

// Device pixels per inch of the view (the desktop's without one).
gool::geom::size_t<int> ppi_of(html::view* v);
// A number as scripts get it: an integer when integral.
JSValue js_number(JSContext* ctx, double v);
// Device pixels and CSS pixels on one axis; to device pixels truncates and
// saturates at the 32-bit limits (NaN gives 0).
double to_dips(int ppx, int ppi);
int to_ppx(double dips, int ppi);

// --- Element members (element_geometry.cpp), in the table's order ----------
namespace geometry_entry {
JSValue bounding_client_rect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue offset_height(JSContext* ctx, JSValueConst self);
JSValue offset_left(JSContext* ctx, JSValueConst self);
JSValue offset_top(JSContext* ctx, JSValueConst self);
JSValue offset_width(JSContext* ctx, JSValueConst self);
JSValue offset_parent(JSContext* ctx, JSValueConst self);
JSValue client_height(JSContext* ctx, JSValueConst self);
JSValue client_left(JSContext* ctx, JSValueConst self);
JSValue client_top(JSContext* ctx, JSValueConst self);
JSValue client_width(JSContext* ctx, JSValueConst self);
JSValue scroll_left(JSContext* ctx, JSValueConst self);
JSValue set_scroll_left(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue scroll_top(JSContext* ctx, JSValueConst self);
JSValue set_scroll_top(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue scroll_height(JSContext* ctx, JSValueConst self);
JSValue scroll_width(JSContext* ctx, JSValueConst self);
JSValue scroll_position(JSContext* ctx, JSValueConst self);
JSValue set_scroll_position(JSContext* ctx, JSValueConst self, JSValueConst value);
JSValue style(JSContext* ctx, JSValueConst self);
JSValue state(JSContext* ctx, JSValueConst self);
JSValue scroll_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue scroll_by(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue scroll_into_view(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue popup_at(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue popup_for(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue popup(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue take_off(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue owner_element(JSContext* ctx, JSValueConst self);
JSValue set_owner_element(JSContext* ctx, JSValueConst self, JSValueConst value);
} // namespace geometry_entry

// Placement words of html::view::show_popup: the anchor's keypad position
// in the low half, the popup's in the high half (0xFFFF: the anchor is a point).
uint32_t popup_at_word(int where);                 // where: no_int for none
uint32_t popup_for_word(int anchor_at, int popup_at); // no_int for none

} // namespace qjs
