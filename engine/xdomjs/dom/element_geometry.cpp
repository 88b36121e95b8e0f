// The Element members of geometry: box metrics in CSS pixels, the general
// `box` query, scrolling, popups, taking an element off into a window of its
// own, the event owner, and the `style` and `state` objects.
#include <cmath>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/powers.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/window_class.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"

namespace qjs {

// The low half holds the position, 7 when none is given, and the high half is all ones. So no_int
// gives 0xFFFF0007 and 5 gives 0xFFFF0005.
uint32_t popup_at_word(int where) { return uint32_t(where == no_int ? 7 : where) | 0xFFFF0000u; }

// note: a popup position without an anchor position goes with anchor
// position 1 (bottom-left), never or-ed into the default word's 7.
uint32_t popup_for_word(int anchor_at, int popup_at) {
    // The low half is the anchor position and the high half the popup position. Neither given is
    // 0x70001, only popup 3 is 0x30001, only anchor 2 is 0x2, and anchor 2 with popup 8 is
    // 0x80002.
    if (anchor_at == no_int) return popup_at == no_int ? 0x70001u : 1u | (uint32_t(popup_at) << 16);
    return (uint32_t(anchor_at) & 0xFFFF) | (uint32_t(popup_at == no_int ? 0 : popup_at) << 16);
}

namespace geometry_entry {

namespace {

// The common frame of the members that need a view. The calling context's view is preferred and
// the element's own is the fallback, so the body always gets one. View and element are both held,
// since converting arguments can run script that would release them.
template <typename F> JSValue call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::element> el(this_element(ctx, self));
        html::view* v = c.pview();
        if (!v) v = el->pview();
        if (!v) throw om::type_error("no document");
        tool::handle<html::view> hold(v);
        return body(c, *v, el.get());
    });
}

gool::geom::point_t<float> scroll_pos_dips(html::view& v, html::element* el) { return el->w3_scroll_position(v); }

// Takes CSS pixels and asks for a repaint through the same view after the move.
void set_scroll_dips(html::view& v, html::element* el, gool::geom::point_t<float> p) {
    el->w3_scroll_position(v, p);
    el->refresh(&v);
}

// The manner a "behavior" option asks for: none 0 (the style's), "smooth"
// animated, anything else immediate.
html::SCROLL_MANNER manner_of(xcontext& c, JSValueConst options) {
    tool::string b = c.get_prop_string(options, "behavior");
    // An absent "behavior" reads as empty text and leaves the choice to the style. A value that is
    // present but unknown, such as "fast", scrolls at once.
    if (b.is_empty()) return html::SCROLL_FROM_STYLE;
    return b == tool::string("smooth") ? html::SCROLL_ANIMATED : html::SCROLL_IMMEDIATE;
}

} // namespace

JSValue bounding_client_rect(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // The box is only meaningful after layout, so pending layout is brought up to date before
        // measuring.
        html::ensure_valid_layout(v, *el);
        html::recti b = el->border_box(v, html::element::TO_DOCUMENT);
        gool::sizei ppi = ppi_of(&v);
        // The box is in device pixels and is scaled per axis, since the two resolutions may
        // differ. At 192 pixels per inch an edge at 300 is reported as 150.
        return new_rect(ctx, gool::geom::rect_t<float>(float(to_dips(b.s.x, ppi.x)), float(to_dips(b.s.y, ppi.y)),
                                                       float(to_dips(b.e.x, ppi.x)), float(to_dips(b.e.y, ppi.y))));
    });
}

// Each use defines one getter whose expression is evaluated inside the call frame, so it can name
// v and el. No conversion takes place here: the expression must already give CSS pixels.
#define METRIC(name, expr)                                                                                   \
    JSValue name(JSContext* ctx, JSValueConst self) {                                                        \
        return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) { return js_number(ctx, expr); }); \
    }
METRIC(offset_height, el->w3_offset_size(v).y)
METRIC(offset_left, el->w3_offset_origin(v).x)
METRIC(offset_top, el->w3_offset_origin(v).y)
METRIC(offset_width, el->w3_offset_size(v).x)
METRIC(client_height, el->w3_client_size(v).y)
METRIC(client_left, el->w3_client_origin(v).x)
METRIC(client_top, el->w3_client_origin(v).y)
METRIC(client_width, el->w3_client_size(v).x)
METRIC(scroll_left, scroll_pos_dips(v, el).x)
METRIC(scroll_top, scroll_pos_dips(v, el).y)
METRIC(scroll_height, el->w3_scroll_size(v).y)
METRIC(scroll_width, el->w3_scroll_size(v).x)
#undef METRIC

JSValue offset_parent(JSContext* ctx, JSValueConst self) {
    // The search for the parent needs the view, so this getter throws for an element when neither
    // it nor the calling context has one.
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        return wrap_element(ctx, el->w3_offset_parent(v));
    });
}

JSValue set_scroll_left(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // The position is read whole and only x is replaced, so that setting one axis leaves the
        // other where it was.
        auto p = scroll_pos_dips(v, el);
        p.x = float(conv<double>::unwrap(ctx, value));
        set_scroll_dips(v, el, p);
        return JS_UNDEFINED;
    });
}

JSValue set_scroll_top(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // The counterpart of set_scroll_left: x is carried over unchanged and only y is replaced.
        auto p = scroll_pos_dips(v, el);
        p.y = float(conv<double>::unwrap(ctx, value));
        set_scroll_dips(v, el, p);
        return JS_UNDEFINED;
    });
}

JSValue scroll_position(JSContext* ctx, JSValueConst self) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        return new_point(ctx, scroll_pos_dips(v, el));
    });
}

JSValue set_scroll_position(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // Both axes are set in one step, so there is one scroll and one refresh, where setting
        // them one by one would take two.
        set_scroll_dips(v, el, conv<gool::geom::point_t<float>>::unwrap(ctx, value));
        return JS_UNDEFINED;
    });
}

JSValue style(JSContext* ctx, JSValueConst self) {
    // No view is asked for, so the style object can be had for an element that is not in a
    // document.
    return guarded(ctx, [&] { return new_style_object(ctx, this_element(ctx, self)); });
}

JSValue state(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        html::element* el = this_element(ctx, self);
        // Unlike the style object, the state object needs a document; an element without one
        // answers null instead of throwing.
        return el->doc() ? new_state_object(ctx, el) : JS_NULL;
    });
}

// True when the element did not reach the target: clamped, or still moving.
JSValue scroll_to(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext& c, html::view& v, html::element* el) {
        html::ensure_valid_layout(v, *el);
        // Starting from the current position lets the object form leave an axis out: from (30,
        // 40), an object with only left 10 goes to (10, 40).
        gool::geom::point_t<float> target = scroll_pos_dips(v, el);
        html::SCROLL_MANNER manner = html::SCROLL_IMMEDIATE;
        JSValueConst first = arg(argc, argv, 0);
        if (JS_IsObject(first)) {
            hvalue pos(JS_GetPropertyStr(ctx, first, "position"));
            // A "position" wins over "left" and "top", which are not even read when it is present.
            if (!JS_IsUndefined(pos.get()))
                target = conv<gool::geom::point_t<float>>::unwrap(ctx, pos.get());
            else {
                hvalue l(JS_GetPropertyStr(ctx, first, "left")), t(JS_GetPropertyStr(ctx, first, "top"));
                if (!JS_IsUndefined(l.get())) target.x = float(conv<double>::unwrap(ctx, l.get()));
                if (!JS_IsUndefined(t.get())) target.y = float(conv<double>::unwrap(ctx, t.get()));
            }
            // The object form takes its manner from "behavior", so an object without that option
            // follows the style, while plain numbers scroll at once.
            manner = manner_of(c, first);
        } else {
            target.x = float(conv<double>::unwrap(ctx, first));
            // With plain numbers a missing y means 0 and not "unchanged": from (30, 40), the
            // single argument 10 goes to (10, 0).
            target.y = argc > 1 && !JS_IsUndefined(argv[1]) ? float(conv<double>::unwrap(ctx, argv[1])) : 0;
        }
        gool::sizei ppi = ppi_of(&v);
        html::pointi to(to_ppx(target.x, ppi.x), to_ppx(target.y, ppi.y));
        el->set_scroll_pos(v, to, manner, false);
        // Both sides are in device pixels, so rounding in the conversion of the target does not
        // count as a miss.
        return JS_NewBool(ctx, el->scroll_pos() != to);
    });
}

// True when the scroll position changed.
JSValue scroll_by(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext& c, html::view& v, html::element* el) {
        html::ensure_valid_layout(v, *el);
        html::pointi was = el->scroll_pos();
        double dx = 0, dy = 0;
        // Plain numbers follow the style here, whereas scroll_to moves at once for them.
        html::SCROLL_MANNER manner = html::SCROLL_FROM_STYLE;
        JSValueConst first = arg(argc, argv, 0);
        if (JS_IsObject(first)) {
            hvalue l(JS_GetPropertyStr(ctx, first, "left")), t(JS_GetPropertyStr(ctx, first, "top"));
            // An axis left out keeps its delta of 0 and so does not move.
            if (!JS_IsUndefined(l.get())) dx = conv<double>::unwrap(ctx, l.get());
            if (!JS_IsUndefined(t.get())) dy = conv<double>::unwrap(ctx, t.get());
            manner = manner_of(c, first);
        } else {
            dx = conv<double>::unwrap(ctx, first);
            if (argc > 1 && !JS_IsUndefined(argv[1])) dy = conv<double>::unwrap(ctx, argv[1]);
        }
        gool::sizei ppi = ppi_of(&v);
        // Only the delta is converted, since the current position is already in device pixels.
        // From x = 100, a delta of 10 at 192 pixels per inch leads to 120.
        html::pointi to = was + html::pointi(to_ppx(dx, ppi.x), to_ppx(dy, ppi.y));
        el->set_scroll_pos(v, to, manner, false);
        // Read right after the request, so an animated scroll that has not yet made its first step
        // answers false.
        return JS_NewBool(ctx, el->scroll_pos() != was);
    });
}

// True, or an object whose "block" is "start", aligns to the top; all else, including no argument,
// does not. A missing "behavior" is immediate here and does not defer to the style as manner_of
// does.
JSValue scroll_into_view(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext& c, html::view& v, html::element* el) {
        JSValueConst a = arg(argc, argv, 0);
        bool to_top = false;
        html::SCROLL_MANNER manner = html::SCROLL_IMMEDIATE;
        if (JS_IsObject(a)) {
            to_top = c.get_prop_string(a, "block") == tool::string("start");
            if (c.get_prop_string(a, "behavior") == tool::string("smooth")) manner = html::SCROLL_ANIMATED;
        } else if (JS_IsBool(a))
            to_top = JS_ToBool(ctx, a) > 0;
        return JS_NewBool(ctx, v.ensure_visible(el, to_top, manner));
    });
}

JSValue popup_at(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // The coordinates are passed on as whole numbers without scaling by the resolution, unlike
        // the x and y options of popup.
        int x = conv<int>::unwrap(ctx, arg(argc, argv, 0)), y = conv<int>::unwrap(ctx, arg(argc, argv, 1));
        int where = argc > 2 ? to_optional_int(ctx, argv[2]) : no_int;
        return JS_NewBool(ctx, v.show_popup(el, el->doc(), 2, popup_at_word(where), html::pointi(x, y), 1));
    });
}

JSValue popup_for(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // The anchor takes the place of a point, so the position passed on is zero and the
        // placement comes from the word alone.
        html::element* anchor = conv<html::element*>::unwrap(ctx, arg(argc, argv, 0));
        int a = argc > 1 ? to_optional_int(ctx, argv[1]) : no_int;
        int p = argc > 2 ? to_optional_int(ctx, argv[2]) : no_int;
        return JS_NewBool(ctx, v.show_popup(el, anchor, 2, popup_for_word(a, p), html::pointi(0, 0), 1));
    });
}

// Content given as a virtual node is built with this element as its parent,
// but not among its children: the document keeps it as a service block.
JSValue popup(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext& c, html::view& v, html::element* el) {
        JSValueConst given = arg(argc, argv, 0), options = arg(argc, argv, 1);
        tool::handle<html::element> content;
        // Declared out here because options may be pointed at its value below; it has to outlive
        // the block that fills it.
        hvalue props;
        if (is_vnode(ctx, given)) {
            // The scope spans the whole construction of the content, and ends before the popup is
            // shown.
            html::view::mutator_scope scope(v, el);
            element_creator_ctx made(c, hvalue(ctx, given), tool::handle<html::node>(el));
            content = made.make(false);
            if (!content) return JS_NULL;
            content->parent = el;
            if (html::document* d = el->doc()) d->register_service_block(content);
            // An options object passed by the caller wins. Without one, the virtual node's own
            // properties serve as options, so a position can be written on the node itself.
            if (!JS_IsObject(options)) {
                props = vnode_props(ctx, given);
                options = props.get();
            }
        } else {
            content = element_ptr_of(ctx, given);
        }
        if (!content) throw om::type_error("expecting element to popup");
        // The word for a call without options. The defaults read from an options object, 1 and 7,
        // build the same value.
        uint32_t word = 0x70001;
        html::pointi at;
        if (JS_IsObject(options)) {
            int anchor_at = c.get_prop_int(options, "anchorAt", 1), popup_at = c.get_prop_int(options, "popupAt", 7);
            // The mask keeps a negative or large anchor position from spilling into the half that
            // holds the popup position.
            word = uint32_t(anchor_at & 0xFFFF) | (uint32_t(popup_at) << 16);
            hvalue x(JS_GetPropertyStr(ctx, options, "x")), y(JS_GetPropertyStr(ctx, options, "y"));
            // The point is used only when both coordinates are numbers; one alone is ignored and
            // the popup stays with its anchor.
            if (JS_IsNumber(x.get()) && JS_IsNumber(y.get())) {
                gool::sizei ppi = ppi_of(&v);
                at = html::pointi(to_ppx(conv<double>::unwrap(ctx, x.get()), ppi.x),
                                  to_ppx(conv<double>::unwrap(ctx, y.get()), ppi.y));
                // With a point the anchor position is dropped and only the popup position is kept:
                // popupAt 7 makes the word 0xFFFF0007.
                word = popup_at_word(popup_at);
            }
        }
        v.show_popup(content, el, 2, word, at, 1);
        return wrap_element(ctx, content.get());
    });
}

JSValue take_off(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext& c, html::view& v, html::element* el) {
        JSValueConst o = arg(argc, argv, 0);
        html::element* parent = el->parent.ptr();
        // Called without an options object, or on an element with no parent, this ends a move
        // instead of starting one.
        if (!JS_IsObject(o) || !parent) {
            v.stop_move_element(el);
            return JS_TRUE;
        }
        // Answers whether the property is a number, and leaves the output untouched when it is
        // not.
        auto number = [&](const char* name, double& out) {
            hvalue val(JS_GetPropertyStr(ctx, o, name));
            if (!JS_IsNumber(val.get())) return false;
            out = conv<double>::unwrap(ctx, val.get());
            return true;
        };
        double x = 0, y = 0, w = 0, h = 0;
        // A position counts only when complete. If y is missing, an x that was already read is
        // reset as well.
        if (!number("x", x) || !number("y", y)) x = y = 0;
        gool::sizei ppi = ppi_of(&v);
        // The size too needs both values. Otherwise no size is passed to move_element, even if the
        // width was given.
        bool sized = number("width", w) && number("height", h);
        html::sizei size(to_ppx(w, ppi.x), to_ppx(h, ppi.y));
        tool::string rel = c.get_prop_string(o, "relativeTo");
        auto is = [&](const tool::string& s, const char* n) { return s == tool::string(n); };
        // Both readings of the same numbers are prepared. At 192 pixels per inch x = 10 is 10 here
        // and 20 in css; "screen" and an unknown or missing "relativeTo" use the first.
        html::pointi at(to_ppx(x, 96), to_ppx(y, 96)); // device pixels as given
        html::pointi css(to_ppx(x, ppi.x), to_ppx(y, ppi.y));
        // Screen coordinates are brought into the view by taking off the position of its client
        // area. The other words start from CSS pixels and add the origin they name, which is zero
        // for the window.
        if (is(rel, "screen")) at = at - v.client_screen_pos();
        else if (is(rel, "document")) at = css + (el->doc() ? el->doc()->view_pos(v) : html::pointi());
        else if (is(rel, "window")) at = css;
        else if (is(rel, "parent")) at = css + parent->view_pos(v);
        tool::string wm = c.get_prop_string(o, "window");
        // A window of its own would stand outside the frame of a document of
        // lower trust than the window's; in the view its box stays inside.
        if ((is(wm, "attached") || is(wm, "detached") || is(wm, "popup")) && !may_change_window(ctx, &v))
            throw om::type_error(refusal_outside);
        int mode = 1;
        if (is(wm, "attached")) {
            hvalue has_x(JS_GetPropertyStr(ctx, o, "x"));
            // "attached" splits by whether an x was given at all: without it the mode is 5, with
            // it 2. Any value but undefined counts, even one that is not a number.
            mode = JS_IsUndefined(has_x.get()) ? 5 : 2;
        } else if (is(wm, "detached"))
            mode = 3;
        else if (is(wm, "popup"))
            mode = 4;
        int alignment = c.get_prop_int(o, "alignment", 7);
        v.move_element(el, at, sized ? &size : nullptr, mode, alignment);
        return JS_TRUE;
    });
}

// box(part, relativeTo, devicePixels): a rectangle of the element.
JSValue box(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return call(ctx, self, [&](xcontext&, html::view& v, html::element* el) {
        // A call without arguments answers an empty rectangle before any layout work; passing
        // undefined explicitly measures the "inner" box instead.
        if (argc == 0) return new_rect(ctx, gool::geom::rect_t<float>(0, 0, 0, 0));
        html::ensure_valid_layout(v, *el);
        tool::string part = JS_IsUndefined(argv[0]) ? tool::string("inner") : conv<tool::string>::unwrap(ctx, argv[0]);
        auto is = [&](const tool::string& s, const char* n) { return s == tool::string(n); };
        html::recti r;
        // The inner box starts at the element's own origin. The relativeTo step below shifts
        // whichever box was picked, so the boxes have to be relative to the element at this point.
        if (is(part, "inner")) r = html::recti(html::pointi(0, 0), el->dim());
        else if (is(part, "border")) r = el->border_box(v);
        else if (is(part, "padding")) r = el->padding_box(v);
        else if (is(part, "margin")) r = el->margin_box(v);
        else if (is(part, "client")) r = el->client_rect(v);
        else if (is(part, "content")) {
            html::scroll_data d;
            el->get_scroll_data(v, d);
            // The content outline is shifted by the scroll position.
            r = d.content_outline.offset(d.pos);
        } else if (is(part, "clip")) r = el->clip_box(v, html::element::TO_SELF);
        else if (is(part, "caret")) el->get_caret_location(v, r);
        else if (is(part, "selection")) el->get_selection_location(v, r);
        else if (is(part, "icon")) {
            // An element without layout data has no icon box, so the rectangle keeps its initial
            // value.
            if (const html::layout_data* ld = el->layout.get())
                r = html::recti(ld->icon_box[0], ld->icon_box[1], ld->icon_box[2], ld->icon_box[3]);
        } else {
            // A word that names no box would answer an empty rectangle that
            // looks like a measured one; "dimension" and the other answer
            // shapes belong to `state.box` (part, edge).
            throw om::type_error((tool::string("unknown box \"") + part + "\"").c_str());
        }
        bool device = false;
        JSValueConst rel = arg(argc, argv, 1);
        html::element* parent = el->parent.ptr();
        // An element is tried before a word. With the element itself as reference there is nothing
        // to shift.
        if (html::element* other = element_ptr_of(ctx, rel)) {
            if (other != el) r.offset(el->rel_pos(v, other));
        } else if (JS_IsString(rel)) {
            tool::string w = conv<tool::string>::unwrap(ctx, rel);
            if (is(w, "window")) r.offset(el->view_pos(v));
            else if (is(w, "document")) r.offset(el->doc_pos(v));
            else if (is(w, "parent") && parent) r.offset(el->doc_pos(v) - parent->doc_pos(v));
            else if (is(w, "screen")) {
                r.offset(el->view_pos(v) + v.client_screen_pos());
                // Screen rectangles are in device pixels by default; the third argument, read
                // afterwards, can still ask for CSS pixels.
                device = true;
            } else if (is(w, "content") && parent)
                r.offset(el->doc_pos(v) - parent->doc_pos(v) + parent->scroll_pos());
            else if (is(w, "container")) {
                if (html::element* lp = el->layout_parent(v)) r.offset(el->doc_pos(v) - lp->doc_pos(v));
            } else if (is(w, "scroll"))
                r.offset(el->scroll_pos());
        }
        // An explicit third argument overrides the choice made so far, while undefined leaves it
        // as it was.
        if (argc > 2 && !JS_IsUndefined(argv[2])) device = JS_ToBool(ctx, argv[2]) > 0;
        gool::geom::rect_t<float> out(float(r.s.x), float(r.s.y), float(r.e.x), float(r.e.y));
        if (!device) {
            gool::sizei ppi = ppi_of(&v);
            out = gool::geom::rect_t<float>(float(to_dips(r.s.x, ppi.x)), float(to_dips(r.s.y, ppi.y)),
                                            float(to_dips(r.e.x, ppi.x)), float(to_dips(r.e.y, ppi.y)));
        }
        return new_rect(ctx, out);
    });
}

JSValue owner_element(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        html::element* el = this_element(ctx, self);
        // Returns the owner set through set_owner_element, which is separate from the parent in
        // the tree.
        return wrap_element(ctx, el->get_event_owner());
    });
}

JSValue set_owner_element(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        tool::handle<html::element> el(this_element(ctx, self));
        html::element* owner = conv<html::element*>::unwrap(ctx, value);
        // Ownership may not run in a circle, so an owner that already belongs to the element, or
        // the element to it, is refused.
        if (owner && (owner->belongs_to(el.get(), true) || el->belongs_to(owner, false)))
            throw om::type_error("is already owned");
        // A null owner, one that is not connected and a refusal by the element all end in the same
        // error, so assigning null does not release an owner.
        if (!owner || !owner->is_connected() || !el->set_event_owner(owner))
            throw om::type_error("failure to set owner");
        return JS_UNDEFINED;
    });
}

} // namespace geometry_entry

} // namespace qjs
