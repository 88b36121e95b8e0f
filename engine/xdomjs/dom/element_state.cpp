// The ElementState class: a live window onto one element's UI state flags
// (those the CSS pseudo-classes test) and the queries and commands that need
// its view: boxes in any frame, flow, occlusion, intrinsic sizes, length
// conversions, transforms, the native value, capture and gesture wishes.
// Also the bridges through which the document model reads and writes a named
// property of an element's script object.
#include <cmath>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/window_class.h"
#include "html/behaviors/ctl.h"
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layout_class.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/paint/animation.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace qjs {

namespace {

// Shared frame of the property getters, setters and methods below. The handle takes its own
// reference to the element before the body runs and gives it up after, so the raw pointer passed
// to the body stays valid even if the body's work drops the last other reference. Whatever
// this_element, view_of or the body throws unwinds through the handle to guarded.
template <typename F> JSValue state_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        return body(c, el.get());
    });
}

// Picks the view to work against: the context's own view first, then the one the element belongs
// to. With neither it throws a TypeError, so callers may use the returned reference without a null
// check, and nothing after the call runs for an element outside any view.
html::view& view_of(xcontext& c, html::element* el) {
    html::view* v = c.pview();
    if (!v) v = el->pview();
    if (!v) throw om::type_error("no document");
    return *v;
}

// A missing argument reads as an empty string, so callers compare words without looking at argc.
// An argument that is present, undefined included, goes through the string conversion instead.
tool::string arg_string(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return i < argc ? conv<tool::string>::unwrap(ctx, argv[i]) : tool::string();
}

// --- flags --------------------------------------------------------------------

// Bits read from the stored word rather than the derived one.
bool stored_bit(int bit) { return bit == 3; }

// The bit number arrives as the accessor's magic value. Bits above 31 are in use, so the word
// stays 64 bits wide: with only bit 35 set, shifting right by 35 leaves 1 and the flag reads true.
// No view is asked for here, so a flag can be read on an element that has none, while writing it
// there throws.
JSValue flag_get(JSContext* ctx, JSValueConst self, int bit) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        // Focus comes from the word held in the element; the other bits come from get_state(),
        // which may work them out at the time of the call.
        uint64_t word = stored_bit(bit) ? el->state : uint64_t(el->get_state());
        return JS_NewBool(ctx, (word >> bit) & 1);
    });
}

// Writes one flag through the view. The mask is built from 1ull because a 32-bit one could not
// hold the higher flags: bit 35 gives 34359738368. Focus takes a path of its own, since it belongs
// to one element of the view at a time.
JSValue flag_set(JSContext* ctx, JSValueConst self, JSValueConst value, int bit) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        // JS_ToBool returns -1 when the conversion fails; the comparison makes that count as
        // false.
        bool on = JS_ToBool(ctx, value) > 0;
        html::view& v = view_of(c, el);
        // The states derived from the attributes settle first: an element
        // not yet styled would derive them later over what the script set.
        el->check_states();
        if (bit == 3) { // focus moves through the view; false takes it from whoever has it
            // The check comes before the move, so if it throws, set_focus is not reached and the
            // focus stays where it was.
            require_focus_move(ctx, &v, on ? el : nullptr);
            v.set_focus(on ? el : nullptr, 0, false);
        } else if (on)
            el->state_on(v, html::ui_state(1ull << bit));
        else
            el->state_off(v, html::ui_state(1ull << bit));
        return JS_UNDEFINED;
    });
}

// Builds a table entry for one state bit. All flags share the same getter and setter and differ
// only in the magic number. With writable false the setter stays null, and QuickJS then treats the
// property as read-only: an assignment throws in strict mode and is ignored otherwise.
JSCFunctionListEntry flag(const char* name, int bit, bool writable = true) {
    JSCFunctionListEntry e{};
    e.name = name;
    e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
    e.def_type = JS_DEF_CGETSET_MAGIC;
    e.magic = int16_t(bit);
    e.u.getset.get.getter_magic = flag_get;
    e.u.getset.set.setter_magic = writable ? flag_set : nullptr;
    return e;
}

// --- queries ----------------------------------------------------------------

// Clipped by overflow-clipping layout ancestors: 0 not at all, 15 wholly,
// else 1 left, 2 top, 4 right, 8 bottom.
JSValue occluded(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view& v = view_of(c, el);
        // The boxes compared below come from layout, so a stale one is measured first.
        if (!el->is_layout_valid()) el->commit_measure(v);
        html::recti b = el->border_box(v, html::element::TO_VIEW), vis = b;
        for (html::element* p = el->layout_parent(v); p; p = p->layout_parent(v)) {
            const html::style* st = p->get_style();
            // A value of 0 in both directions, also the default when the style sets none, means
            // the ancestor does not clip and is passed over. One clipping direction is enough to
            // cut by the whole box, on both axes.
            if (st->overflow_x.val(0) > 0 || st->overflow_y.val(0) > 0) vis &= p->border_box(v, html::element::TO_VIEW);
        }
        int bits = 0;
        // Equality is tested before emptiness, so an empty box that no ancestor cuts reports 0 and
        // not 15.
        if (vis == b) bits = 0;
        else if (vis.e.x <= vis.s.x || vis.e.y <= vis.s.y) bits = 15;
        else bits = (vis.s.x != b.s.x ? 1 : 0) | (vis.s.y != b.s.y ? 2 : 0) | (vis.e.x != b.e.x ? 4 : 0) |
                    (vis.e.y != b.e.y ? 8 : 0);
        return JS_NewInt32(ctx, bits);
    });
}

// The layout kind is the index into this table, so the order of the names must follow the
// numbering of layout_kind(). Kind 6 has an empty name, and a number outside the table gives the
// same empty string.
const char* flow_name(int kind) {
    static const char* const names[] = {"default", "vertical", "horizontal", "horizontal-wrap", "vertical-wrap",
                                        "grid", "", "table", "table-fixed", "stack", "text", "table-row",
                                        "table-body", "columns", "null", "image", "svg", "svg-child"};
    return kind >= 0 && kind < int(std::size(names)) ? names[kind] : "";
}

JSValue flow(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        // The layout is checked before its kind is read, as the kind is taken from the element's
        // current layout.
        el->check_layout(view_of(c, el));
        return JS_NewString(ctx, flow_name(el->layout_kind()));
    });
}

// Two stored bits decide: the editable one must be set and the non-editable one clear, so with
// both set the answer is false.
JSValue contenteditable(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        uint64_t s = el->state;
        return JS_NewBool(ctx, (s & html::element::STATE_CONTENT_EDITABLE) &&
                                   !(s & html::element::STATE_CONTENT_NON_EDITABLE));
    });
}

JSValue synthetic(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        return JS_NewBool(ctx, (el->state & html::element::STATE_SYNTHETIC) != 0);
    });
}

// Mode 1 is a forced false and mode 2 a forced true. Otherwise the answer is derived on each read:
// true without a behavior, and with one only if that behavior names a reconciliation target. The
// properties reconciliation and reactive both lead here.
JSValue reconciliation(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        switch (el->reconciliation_mode) {
        case 1: return JS_FALSE;
        case 2: return JS_TRUE;
        default: return JS_NewBool(ctx, !el->behavior || el->behavior->get_reconciliation_target(el) != nullptr);
        }
    });
}

// Stores three states in one byte: true becomes 2, false becomes 1, and a value that is no boolean
// becomes 0, which hands the decision back to the derived rule in the getter.
JSValue set_reconciliation(JSContext* ctx, JSValueConst self, JSValueConst val) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        const uint8_t b = to_optional_bool(ctx, val);
        el->reconciliation_mode = b == no_bool ? 0 : b ? 2 : 1;
        return JS_UNDEFINED;
    });
}

JSValue animation_type(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        return JS_NewString(ctx, el->animations ? el->animations->name() : "");
    });
}

// The rectangle of an edge word in the element's own frame.
html::recti edge_rect(html::view& v, html::element* el, tool::chars edge, bool& known) {
    auto is = [&](const char* n) { return edge == tool::chars(n); };
    known = true;
    if (edge.length == 0 || is("inner")) return html::recti(html::pointi(0, 0), el->dim());
    if (is("border")) return el->border_box(v);
    if (is("padding")) return el->padding_box(v);
    if (is("margin")) return el->margin_box(v);
    if (is("client")) return el->client_rect(v);
    if (is("content")) {
        html::scroll_data d;
        el->get_scroll_data(v, d);
        // The content outline is shifted by the scroll position.
        return d.content_outline.offset(d.pos);
    }
    if (is("clip")) return el->clip_box(v, html::element::TO_SELF);
    if (is("caret")) {
        html::recti r;
        el->get_caret_location(v, r);
        return r;
    }
    if (is("icon")) {
        const html::layout_data* ld = el->layout.get();
        // Without layout data there is no icon box to read, and the empty rectangle stands in.
        return ld ? html::recti(ld->icon_box[0], ld->icon_box[1], ld->icon_box[2], ld->icon_box[3]) : html::recti();
    }
    known = false;
    return html::recti();
}

// The two lowest integers, -2147483648 and -2147483647, mark a width or height not yet computed;
// they become 0 so that scripts don't see them. Other negative values pass unchanged.
int unset_as_zero(int32_t v) { return v < -2147483646 ? 0 : v; }

// Arguments are the part wanted, the edge word, what to measure against, and whether to answer in
// device pixels. The rectangle is taken in the element's own frame, then either moved into another
// frame or compared with a second box of the same element. An unknown reference word, or parent
// with no parent there, leaves it in the element's own frame.
JSValue state_box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) -> JSValue {
        html::view& v = view_of(c, el);
        tool::string part = arg_string(ctx, argc, argv, 0), edge = arg_string(ctx, argc, argv, 1);
        // Layout must be valid before this point is passed, since the intrinsic sizes, edges and
        // positions below are read from it.
        html::ensure_valid_layout(v, *el);
        // This part ignores the remaining arguments. The array holds minimum width, minimum
        // height, maximum width and maximum height as the layout stores them, without a conversion
        // to DIPs, or four zeros without layout data.
        if (part == tool::string("intrinsics")) {
            const html::layout_data* ld = el->layout.get();
            int vals[4] = {};
            if (ld) {
                vals[0] = unset_as_zero(ld->min_content_width);
                vals[1] = unset_as_zero(ld->min_content_height);
                vals[2] = unset_as_zero(ld->max_content_width);
                vals[3] = unset_as_zero(ld->max_content_height);
            }
            JSValue arr = JS_NewArray(ctx);
            for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(ctx, arr, i, JS_NewInt32(ctx, vals[i]));
            return arr;
        }
        bool known = false;
        html::recti r = edge_rect(v, el, edge.chars(), known);
        bool ppx = false, distances = false;
        html::recti ref;
        JSValueConst rel = argc > 2 ? argv[2] : JS_UNDEFINED;
        // An element as third argument wins; only when it is something else is it read as a word.
        if (html::element* other = element_ptr_of(ctx, rel)) {
            r.offset(el->rel_pos(v, other));
        } else {
            tool::string word = arg_string(ctx, argc, argv, 2);
            auto is = [&](const char* n) { return word == tool::string(n); };
            html::element* parent = el->parent.ptr();
            if (is("window")) {
                r.offset(el->view_pos(v));
                // Window and screen coordinates come in device pixels unless the fourth argument
                // says otherwise; the other frames default to DIPs.
                ppx = true;
            } else if (is("screen")) {
                r.offset(el->view_pos(v) + v.client_screen_pos());
                ppx = true;
            } else if (is("document"))
                r.offset(el->doc_pos(v));
            else if (is("parent") && parent)
                r.offset(el->doc_pos(v) - parent->doc_pos(v));
            else if (is("content") && parent)
                r.offset(el->doc_pos(v) - parent->doc_pos(v) + parent->scroll_pos());
            else if (is("container")) {
                // The layout parent may differ from the parent in the tree, so this can give
                // another result than the word parent.
                if (html::element* lp = el->layout_parent(v)) r.offset(el->doc_pos(v) - lp->doc_pos(v));
            } else if (is("inner") || is("padding") || is("border") || is("margin") || is("client")) {
                bool k;
                ref = edge_rect(v, el, word.chars(), k);
                distances = true;
            }
        }
        uint8_t as_ppx = argc > 3 ? to_optional_bool(ctx, argv[3]) : no_bool;
        // An explicit true or false overrides the unit chosen by the reference word; anything else
        // leaves that choice alone.
        if (as_ppx != no_bool) ppx = as_ppx != 0;
        if (!distances) return c.box_part(&v, part.chars(), r, ppx ? xcontext::BOX_PIXELS : xcontext::BOX_DIPS).tearoff();
        if (!ppx) {
            gool::sizei ppi = ppi_of(&v);
            auto dip = [&](int p, int pi) { return int(to_dips(p, pi)); };
            // Each edge is converted and cut to a whole DIP before the subtraction, so the
            // distances are whole numbers too.
            r = html::recti(dip(r.s.x, ppi.x), dip(r.s.y, ppi.y), dip(r.e.x, ppi.x), dip(r.e.y, ppi.y));
            ref = html::recti(dip(ref.s.x, ppi.x), dip(ref.s.y, ppi.y), dip(ref.e.x, ppi.x), dip(ref.e.y, ppi.y));
        }
        // A distance is positive where the box reaches beyond the reference. For a border box from
        // -2 to 102 against an inner box from 0 to 100, left is 0 - (-2) = 2 and right is 102 -
        // 100 = 2. A part naming one side returns that number; any other part returns all four.
        int d[4] = {ref.s.x - r.s.x, ref.s.y - r.s.y, r.e.x - ref.e.x, r.e.y - ref.e.y};
        static const char* const sides[4] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i)
            if (part == tool::string(sides[i])) return JS_NewInt32(ctx, d[i]);
        JSValue arr = JS_NewArray(ctx);
        for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(ctx, arr, i, JS_NewInt32(ctx, d[i]));
        return arr;
    });
}

// Takes and returns DIPs but transforms in whole device pixels, so fractions of a pixel are lost
// on the way in. At 144 ppi an x of 10.5 becomes 15.75, is cut to 15 and, if the transform leaves
// it there, comes back as 10.
template <bool ToWindow> JSValue map_point(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view& v = view_of(c, el);
        gool::sizei ppi = ppi_of(&v);
        html::pointi p(to_ppx(number_arg(ctx, argc, argv, 0), ppi.x), to_ppx(number_arg(ctx, argc, argv, 1), ppi.y));
        if (ToWindow) el->transform_local_to_view(v, p);
        else el->transform_view_to_local(v, p);
        JSValue arr = JS_NewArray(ctx);
        JS_SetPropertyUint32(ctx, arr, 0, js_number(ctx, to_dips(p.x, ppi.x)));
        JS_SetPropertyUint32(ctx, arr, 1, js_number(ctx, to_dips(p.y, ppi.y)));
        return arr;
    });
}

JSValue value(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::value out;
        view_of(c, el).get_element_native_value(el, out, false);
        return c.wrap(out);
    });
}

JSValue set_value(JSContext* ctx, JSValueConst self, JSValueConst val) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        view_of(c, el).set_element_native_value(el, conv<tool::value>::unwrap(ctx, val), false);
        return JS_UNDEFINED;
    });
}

JSValue content_widths(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view& v = view_of(c, el);
        int ppi = ppi_of(&v).x;
        JSValue arr = JS_NewArray(ctx);
        JS_SetPropertyUint32(ctx, arr, 0, js_number(ctx, to_dips(el->min_content_width(v), ppi)));
        JS_SetPropertyUint32(ctx, arr, 1, js_number(ctx, to_dips(el->max_content_width(v), ppi)));
        return arr;
    });
}

// The optional width is in DIPs. Without one, or with an infinite one, the height is measured for
// the element as it stands; a finite one is tried out on the element itself.
JSValue content_height(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view& v = view_of(c, el);
        int ppi = ppi_of(&v).x;
        float width = argc > 0 ? to_optional_float(ctx, argv[0]) : INFINITY;
        int h;
        if (std::isinf(width))
            h = el->min_content_height(v);
        else {
            // Measuring at a trial width changes the element, so its old width is kept and set
            // again afterwards. Without that a mere query would leave the element at the trial
            // width.
            html::sizei saved = el->dim();
            el->set_width(v, to_ppx(width, ppi));
            h = el->min_content_height(v);
            el->set_width(v, saved.x);
        }
        return js_number(ctx, to_dips(h, ppi));
    });
}

// Adds the named gestures to those wanted and tells whether at least one of them was wanted
// before. With pan-horizontal already set, asking for both pans makes the mask 3 and returns true.
// Bits are added and not cleared here, and unknown names are ignored.
JSValue wants_gestures(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext&, html::element* el) {
        static const struct { const char* name; uint8_t bit; } names[] = {
            {"pan-horizontal", 1}, {"pan-vertical", 2}, {"zoom", 4}, {"rotation", 8}};
        uint8_t asked = 0;
        for (int i = 0; i < argc; ++i) {
            tool::string n = conv<tool::string>::unwrap(ctx, argv[i]);
            for (const auto& g : names)
                if (n == tool::string(g.name)) asked |= g.bit;
        }
        bool had = (el->wanted_gestures & asked) != 0;
        el->wanted_gestures |= asked;
        return JS_NewBool(ctx, had);
    });
}

// Parses a CSS length and converts it for this element, whose own dimensions are passed along with
// it. The axis matters: only the word horizontal gives the width, while anything else, a missing
// argument included, gives the height.
JSValue pixels_in(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view& v = view_of(c, el);
        tool::ustring text = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        html::size_v len;
        html::from_string(len, text.chars(), html::SFS_PPX);
        // Text that yields no length leaves the units at NONE, which scripts see as undefined.
        if (len.units() == html::size_v::NONE) return JS_UNDEFINED;
        html::dips d(v, el, len, el->dim());
        bool horizontal = arg_string(ctx, argc, argv, 1) == tool::string("horizontal");
        return js_number(ctx, horizontal ? d.width_f() : d.height_f());
    });
}

// Needs no view, unlike most of its neighbours: with neither a context view nor an element view,
// ppi_of falls back to the desktop resolution. At 144 ppi, 150 device pixels are 100 DIPs.
JSValue dips_in(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        int ppx = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<int>::unwrap(ctx, argv[0]) : 0;
        return js_number(ctx, to_dips(ppx, ppi_of(c.pview() ? c.pview() : el->pview()).x));
    });
}

JSValue hidden(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewBool(ctx, !el->is_visible(view_of(c, el)));
    });
}

JSValue visible(JSContext* ctx, JSValueConst self) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewBool(ctx, el->is_visible(view_of(c, el)));
    });
}

// true takes the capture, "strict" a strict one; anything else releases it
// when this element holds it.
JSValue capture(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::view& v = view_of(c, el);
        JSValueConst mode = argc > 0 ? argv[0] : JS_UNDEFINED;
        if (JS_IsBool(mode) && JS_ToBool(ctx, mode) > 0)
            v.set_capture(el);
        else if (JS_IsString(mode) && conv<tool::string>::unwrap(ctx, mode) == tool::string("strict"))
            v.set_capture_strict(el);
        else if (v.get_capture() == el)
            v.set_capture(nullptr);
        return JS_TRUE;
    });
}

JSValue request_delayed_measure(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return state_call(ctx, self, [&](xcontext& c, html::element* el) {
        bool on = argc > 0 && JS_ToBool(ctx, argv[0]) > 0;
        return JS_NewBool(ctx, el->request_delayed_measure(view_of(c, el), on));
    });
}

// Gives back the reference new_state_object took. The null check covers an object that was never
// given an element.
void ElementState_finalizer(JSRuntime*, JSValue obj) {
    if (auto* el = static_cast<html::element*>(JS_GetOpaque(obj, ElementState_class_id))) el->release();
}

} // namespace

// The table is static, so its entries outlive this call. Entries with a trailing false are flags
// scripts may read but not assign.
member_table ElementState_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "ElementState"),
        flag("link", 0),
        flag("hover", 1),
        flag("active", 2),
        flag("focus", 3),
        flag("ownsfocus", 56, false),
        flag("visited", 4),
        flag("current", 5),
        flag("checked", 6),
        flag("unchecked", 31),
        flag("selected", 35),
        flag("disabled", 7),
        flag("readonly", 8),
        flag("expanded", 9),
        flag("collapsed", 10),
        flag("incomplete", 11),
        flag("invalid", 32),
        flag("animating", 12, false),
        flag("focusable", 13),
        flag("anchor", 14),
        flag("ownspopup", 16, false),
        flag("tabfocus", 17),
        flag("empty", 18, false),
        flag("busy", 19),
        flag("dragover", 20),
        flag("droptarget", 21),
        flag("dragsource", 24),
        flag("pressed", 26),
        flag("popup", 27),
        flag("ready", 30),
        flag("isltr", 28, false),
        flag("isrtl", 29, false),
        property("occluded", occluded),
        flag("windowroot", 55, false),
        property("contenteditable", contenteditable),
        property("synthetic", synthetic),
        property("reconciliation", reconciliation, set_reconciliation),
        property("reactive", reconciliation, set_reconciliation),
        property("animationType", animation_type),
        property("flow", flow),
        method("box", 4, state_box),
        method("mapWindowToLocal", 2, map_point<false>),
        method("mapLocalToWindow", 2, map_point<true>),
        property("value", value, set_value),
        method("contentWidths", 0, content_widths),
        method("contentHeight", 1, content_height),
        method("wantsGestures", 1, wants_gestures),
        method("pixelsIn", 2, pixels_in),
        method("dipsIn", 2, dips_in),
        property("hidden", hidden),
        method("capture", 1, capture),
        method("requestDelayedMeasure", 1, request_delayed_measure),
        property("visible", visible),
    };
    return member_table(members, std::size(members));
}

// The object owns one reference to the element, released by the finalizer. The reference is taken
// after the exception check, since on failure there is no object whose finalizer could give it
// back.
JSValue new_state_object(JSContext* ctx, html::element* el) {
    JSValue obj = JS_NewObjectClass(ctx, int(ElementState_class_id));
    if (JS_IsException(obj)) return obj;
    el->add_ref();
    JS_SetOpaque(obj, el);
    return obj;
}

// The constructor is the Element constructor's `State`; no global.
void init_ElementState_class(context& cx) {
    JSContext* ctx = cx.ctx;
    register_class(ctx, {"ElementState", &ElementState_class_id, ElementState_finalizer, ElementState_def(),
                         member_table(), 0, construct_empty<&ElementState_class_id>, -1});
    hvalue global(JS_GetGlobalObject(ctx));
    hvalue element(JS_GetPropertyStr(ctx, global.get(), "Element"));
    hvalue proto(JS_GetClassProto(ctx, ElementState_class_id));
    hvalue ctor(JS_GetPropertyStr(ctx, proto.get(), "constructor"));
    // Defining a property consumes the value passed, so a copy is handed over and ctor still
    // releases its own. The property can be reconfigured but is neither writable nor enumerable.
    if (JS_IsObject(element.get()))
        JS_DefinePropertyValueStr(ctx, element.get(), "State", ctor.copy(), JS_PROP_CONFIGURABLE);
}

} // namespace qjs

namespace html {

// False means out was not touched: no element, a context that is not a script one, or an element
// without an expando. That last test comes before wrap_element, so elements without one are not
// wrapped for a read. True does not promise the property exists; a missing one arrives as the
// conversion of undefined.
bool get_element_property(context& ctx, tool::handle<element> el, tool::chars name, tool::value& out) {
    auto* xc = dynamic_cast<qjs::xcontext*>(&ctx);
    if (!el || !xc || !xc->ctx || !el->expando) return false;
    qjs::hvalue obj(qjs::wrap_element(xc->ctx, el.get()));
    // The name may be a slice of a longer text, while QuickJS wants a terminated string, hence the
    // copy.
    tool::string n(name);
    qjs::hvalue v(JS_GetPropertyStr(xc->ctx, obj.get(), n.c_str()));
    out = qjs::conv<tool::value>::unwrap(xc->ctx, v.raw());
    return true;
}

// Does not ask for an expando as the reader does, so a write also goes ahead on an element that
// has none yet.
bool set_element_property(context& ctx, tool::handle<element> el, tool::chars name, const tool::value& val) {
    auto* xc = dynamic_cast<qjs::xcontext*>(&ctx);
    if (!el || !xc || !xc->ctx) return false;
    qjs::set_element_script_property(xc->ctx, el.get(), name, val);
    return true;
}

} // namespace html
