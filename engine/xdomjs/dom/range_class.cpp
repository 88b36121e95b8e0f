// The Range class: a pair of caret positions with DOM-style accessors and
// setters, the nodes between them and the character marks of their text;
// Document.createRange and Element.rangeFromPoint.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/dom/range.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/css/char_mark.h"
#include "html/dom/document.h"
#include "html/dom/iterators.h"
#include "html/layout/layout_class.h"
#include "html/layout/text_marks.h"
#include "html/view/view.h"

namespace qjs {

// Gives script a Range object whose opaque pointer is a reference-counted range, a plain pair of
// positions that the members read and overwrite. Calls pass through range_call, which checks the
// object, keeps the range alive and runs the body under guarded; construct, get_end and
// createRange use guarded directly. New objects come from construct or from the conv wrap, and
// each takes one reference that range_finalizer gives back. Positions cross to and from script
// through xbookmark. The mark members also need the context's view, and the setters touch the
// stored pair, not the document.
JSClassID Range_class_id;

namespace {

// JS_GetOpaque answers null when the object's class id is not Range_class_id, so this is also the
// type check for the members.
range* range_of(JSValueConst self) { return static_cast<range*>(JS_GetOpaque(self, Range_class_id)); }

// Gives back the reference that construct or the conv wrap took for the object. An object whose
// opaque pointer was not set has none to release.
void range_finalizer(JSRuntime*, JSValue obj) {
    if (range* r = range_of(obj)) r->release();
}

// A member on something that is no Range answers its neutral value (which
// the call takes).
template <typename F> JSValue range_call(JSContext* ctx, JSValueConst self, JSValue neutral, F&& body) {
    // The handle adds a reference for the length of the call: converting arguments can run script,
    // and the range must outlive that even if its script object is collected.
    tool::handle<range> r(range_of(self));
    if (!r) return neutral;
    // The neutral value belongs to this call. For false, null or a number the free does nothing,
    // but an array or string built by the caller would leak without it.
    JS_FreeValue(ctx, neutral);
    return guarded(ctx, [&]() -> JSValue { return body(r.get()); });
}


// The position before (after) the node in its parent; none when detached.
html::bookmark around(html::node* n, bool after) {
    // The position is counted among the parent's children, so the parent checks its indexes before
    // position_in_parent is asked for one.
    if (html::element* p = n->parent.ptr()) p->check_indexes();
    return n->position_in_parent(after);
}

JSValue get_collapsed(JSContext* ctx, JSValueConst self) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) { return JS_NewBool(ctx, r->start == r->end); });
}
JSValue get_common_ancestor(JSContext* ctx, JSValueConst self) {
    return range_call(ctx, self, JS_NULL, [&](range* r) {
        return wrap_element(ctx, html::node::find_common_parent(r->start.node, r->end.node));
    });
}
// The End parameter is a pointer to the start or end field, so one body serves both ends;
// Range_def picks the field.
template <html::bookmark range::*End> JSValue get_container(JSContext* ctx, JSValueConst self) {
    return range_call(ctx, self, JS_NULL, [&](range* r) { return wrap_node(ctx, (r->*End).node); });
}
template <html::bookmark range::*End> JSValue get_offset(JSContext* ctx, JSValueConst self) {
    return range_call(ctx, self, JS_NewInt32(ctx, 0),
                      [&](range* r) { return JS_NewInt32(ctx, html::pos_value((r->*End).pos)); });
}
// Does not use range_call: on something that is no Range the neutral answer is the empty position
// [null, 0], made by the same wrap. Each read builds a new array, so writing into that array from
// script does not move the range.
template <html::bookmark range::*End> JSValue get_end(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        range* r = range_of(self);
        return xbookmark::wrap(ctx, r ? r->*End : html::bookmark());
    });
}
// Sets one end and leaves the other alone, even if the start then lies behind the end. Without a
// node the end becomes a position with no node, and the answer is still true. The offset is stored
// as given, 0 when absent; one that does not convert throws before the assignment, so the old end
// stays.
template <html::bookmark range::*End> JSValue set_end(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        html::node* n = node_arg(ctx, argc, argv, 0);
        int offset = argc > 1 ? conv<int>::unwrap(ctx, argv[1]) : 0;
        r->*End = html::bookmark(n, offset, false);
        return JS_TRUE;
    });
}
// End picks the field and After the side of the node, so setStartAfter is the start field with
// true. Unlike set_end, a missing node answers false and changes nothing.
template <html::bookmark range::*End, bool After>
JSValue set_around(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        html::node* n = node_arg(ctx, argc, argv, 0);
        if (!n) return JS_FALSE;
        r->*End = around(n, After);
        return JS_TRUE;
    });
}
// Spans the node itself: both ends are positions in its parent, one before the node and one after
// it. select_node_contents puts the ends inside the node instead.
JSValue select_node(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        html::node* n = node_arg(ctx, argc, argv, 0);
        if (!n) return JS_FALSE;
        r->start = around(n, false);
        r->end = around(n, true);
        return JS_TRUE;
    });
}
// For an element the ends lie inside it, so the element's own place in its parent is not part of
// the span.
JSValue select_node_contents(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        html::node* n = node_arg(ctx, argc, argv, 0);
        if (!n) return JS_FALSE;
        r->start = n->start_pos();
        r->end = n->end_pos();
        return JS_TRUE;
    });
}
// collapse(true) moves the start to the end; without it the end goes to the start.
JSValue collapse(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        if (argc > 0 && JS_ToBool(ctx, argv[0]) > 0)
            r->start = r->end;
        else
            r->end = r->start;
        return JS_TRUE;
    });
}
// The copy has its own pair of positions, so setters on one Range do not show in the other.
JSValue clone(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return range_call(ctx, self, JS_NULL, [&](range* r) {
        return conv<tool::handle<range>>::wrap(ctx, tool::handle<range>(new range(r->start, r->end)));
    });
}

// Mark names: one string, or an array of them.
tool::array<tool::string> mark_names(JSContext* ctx, JSValueConst v, bool strict) {
    // A string is tested first and gives one name. Any other value goes through the array
    // conversion if it is an array or strict is set; without strict, a value that is neither gives
    // an empty list.
    tool::array<tool::string> names;
    if (JS_IsString(v)) {
        names.push(conv<tool::string>::unwrap(ctx, v));
    } else if (JS_IsArray(ctx, v) > 0 || strict) {
        for (const hvalue& item : conv<tool::array<hvalue>>::unwrap(ctx, v))
            names.push(conv<tool::string>::unwrap(ctx, item.get()));
    }
    return names;
}
// The slices point into the strings of names and own nothing, so names has to stay alive and
// unchanged while they are in use.
tool::array<tool::chars> slices_of(const tool::array<tool::string>& names) {
    tool::array<tool::chars> out;
    for (const tool::string& n : names) out.push(n.chars());
    return out;
}

JSValue apply_mark(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        // The names are read before the view is looked up, so an argument that does not convert
        // throws even when there is no view. They stay in a local because the slices passed to
        // apply_marks point into them.
        tool::array<tool::string> names = mark_names(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, true);
        html::view* v = xcontext(ctx).pview();
        if (!v) return JS_FALSE;
        return JS_NewBool(ctx, html::apply_marks(*v, r->start, r->end, slices_of(names).items()) != 0);
    });
}
JSValue clear_mark(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_FALSE, [&](range* r) {
        // Not strict, unlike apply_mark: with no argument the list is empty and clear_marks is
        // still called with it.
        tool::array<tool::string> names = mark_names(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, false);
        html::view* v = xcontext(ctx).pview();
        if (!v) return JS_FALSE;
        return JS_NewBool(ctx, html::clear_marks(*v, r->start, r->end, slices_of(names).items()) != 0);
    });
}
// The marks of the span are found as one id, which is then turned into its list of class names.
// Without a view the answer is an empty array.
JSValue get_marks(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return range_call(ctx, self, JS_NewArray(ctx), [&](range* r) {
        html::view* v = xcontext(ctx).pview();
        tool::array<tool::string> names;
        if (v) names = html::span_class_names(html::marks_id_of_range(*v, r->start, r->end));
        return conv<tool::array<tool::string>>::wrap(ctx, names);
    });
}
JSValue to_mark(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return range_call(ctx, self, JS_NewString(ctx, ""), [&](range* r) {
        tool::string name = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<tool::string>::unwrap(ctx, argv[0])
                                                                 : tool::string();
        tool::ustring text;
        // The search works on copies because it may move both positions. The range takes them over
        // after a success, so a failed search leaves it as it was.
        html::bookmark s = r->start, e = r->end;
        if (!html::get_marks_span(s, e, text, name.chars())) return JS_NewString(ctx, "");
        r->start = s;
        r->end = e;
        return conv<tool::ustring>::wrap(ctx, text.chars());
    });
}
// The nodes of the common ancestor's subtree, in document order, that reach
// into the span between the two ends (in whichever order they were set).
JSValue get_nodes(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return range_call(ctx, self, JS_NewArray(ctx), [&](range* r) {
        // A second array is needed: the neutral one made for range_call has been freed by the time
        // this body runs.
        JSValue out = JS_NewArray(ctx);
        // If either end has no node there is no common ancestor to look for; the loop below then
        // does not run and the array stays empty.
        html::element* common = r->start.node && r->end.node
                                    ? html::node::find_common_parent(r->start.node, r->end.node)
                                    : nullptr;
        // Puts the earlier end in s and the later in e without changing the range. Both lines use
        // the same comparison, so equal ends give start and end, not the same one twice.
        const html::bookmark& s = r->end < r->start ? r->end : r->start;
        const html::bookmark& e = r->end < r->start ? r->start : r->end;
        uint32_t i = 0;
        // Walks the subtree under common, common included. A node is left out when its end lies
        // before s or its start after e, so one that merely touches the span, ending exactly at s,
        // is listed. The index grows with listed nodes alone, which keeps the array free of gaps.
        for (html::node* n = common; n; n = html::node_iterator::step_forward(n, common))
            if (!(n->end_pos() < s) && !(e < n->start_pos()))
                JS_DefinePropertyValueUint32(ctx, out, i++, wrap_node(ctx, n), JS_PROP_C_W_E);
        return out;
    });
}

// new Range(start, end): an array end is that position; a missing one the
// document's first (last) position, so that a bare Range spans the document.
JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        html::document* d = c.pdoc();
        tool::handle<range> r(new range());
        JSValueConst a = argc > 0 ? argv[0] : JS_UNDEFINED, b = argc > 1 ? argv[1] : JS_UNDEFINED;
        // Each end is decided separately: new Range([n, 3]) starts at offset 3 of n and ends at
        // the document's last position. A value that is not an array, even a node, counts as
        // missing, and without a document a missing end is an empty position.
        r->start = JS_IsArray(ctx, a) > 0 ? xbookmark::unwrap(ctx, a) : d ? d->start_pos() : html::bookmark();
        r->end = JS_IsArray(ctx, b) > 0 ? xbookmark::unwrap(ctx, b) : d ? d->end_pos() : html::bookmark();
        JSValue obj = new_empty_object(ctx, new_target, Range_class_id);
        if (JS_IsException(obj)) return obj;
        JS_SetOpaque(obj, r.get());
        // This reference belongs to the script object and is released by range_finalizer; the
        // handle drops its own on return. If making the object failed above, the handle's release
        // frees the range.
        r->add_ref();
        return obj;
    });
}

// The entries are static so that they outlive this call. Accessors and setters for the two ends
// are instances of the same templates, and highlight and clearHighlight are second names for
// applyMark and clearMark. The properties have getters alone, so script moves the ends through the
// methods.
member_table Range_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Range"),
        property("collapsed", get_collapsed),
        property("commonAncestorContainer", get_common_ancestor),
        property("endContainer", get_container<&range::end>),
        property("startContainer", get_container<&range::start>),
        property("endOffset", get_offset<&range::end>),
        property("startOffset", get_offset<&range::start>),
        property("start", get_end<&range::start>),
        property("end", get_end<&range::end>),
        method("setStart", 2, set_end<&range::start>),
        method("setEnd", 2, set_end<&range::end>),
        method("setStartBefore", 1, set_around<&range::start, false>),
        method("setStartAfter", 1, set_around<&range::start, true>),
        method("setEndBefore", 1, set_around<&range::end, false>),
        method("setEndAfter", 1, set_around<&range::end, true>),
        method("selectNode", 1, select_node),
        method("selectNodeContents", 1, select_node_contents),
        method("collapse", 1, collapse),
        method("cloneRange", 0, clone),
        method("applyMark", 1, apply_mark),
        method("highlight", 1, apply_mark),
        method("clearMark", 1, clear_mark),
        method("clearHighlight", 1, clear_mark),
        method("marks", 0, get_marks),
        method("setToMark", 1, to_mark),
        method("nodes", 0, get_nodes),
    };
    return member_table(members, std::size(members));
}

} // namespace

// Wrapping one range twice would give two script objects that share its positions. The callers
// here pass a newly made range each time.
JSValue conv<tool::handle<range>>::wrap(JSContext* ctx, const tool::handle<range>& r) {
    if (!r) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(Range_class_id));
    if (JS_IsException(obj)) return obj;
    // Taken after the exception check, so a failed object leaves the count unchanged.
    r->add_ref();
    JS_SetOpaque(obj, r.get());
    return obj;
}

// An unset position and offset 0 both read as 0 in the array, so script cannot tell them apart by
// the number. Defining a property takes over the value passed, hence no frees here.
JSValue xbookmark::wrap(JSContext* ctx, const html::bookmark& b) {
    JSValue arr = JS_NewArray(ctx);
    JS_DefinePropertyValueUint32(ctx, arr, 0, b.node ? wrap_node(ctx, b.node) : JS_NULL, JS_PROP_C_W_E);
    JS_DefinePropertyValueUint32(ctx, arr, 1, JS_NewInt32(ctx, html::pos_value(b.pos)), JS_PROP_C_W_E);
    return arr;
}

html::bookmark xbookmark::unwrap(JSContext* ctx, JSValueConst v) {
    if (JS_IsArray(ctx, v) <= 0) return html::bookmark();
    // An item whose read throws counts as missing.
    hvalue node(JS_GetPropertyUint32(ctx, v, 0));
    // QuickJS keeps a thrown value pending on the context, so it has to be dropped as well as the
    // item cleared; otherwise it could surface in a later call.
    if (JS_IsException(node.raw())) drop_exception(ctx), node.clear();
    hvalue offset(JS_GetPropertyUint32(ctx, v, 1));
    if (JS_IsException(offset.raw())) drop_exception(ctx), offset.clear();
    // The conversions may throw; the two hvalue locals own the items and free them then too.
    return html::bookmark(conv<html::node*>::unwrap(ctx, node.get()), conv<int>::unwrap(ctx, offset.get()), false);
}

// With no node the range stays empty, unlike a bare new Range, which spans the document. A node
// alone gives its whole content, and a node with an offset a position that may be extended by a
// second pair.
JSValue create_range(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        if (!conv<html::document*>::unwrap(ctx, self)) throw om::type_error("Document was deleted");
        tool::handle<range> r(new range());
        if (html::node* n = node_arg(ctx, argc, argv, 0)) {
            int offset = argc > 1 ? to_optional_int(ctx, argv[1]) : no_int;
            if (offset == no_int) {
                r->start = n->start_pos();
                r->end = n->end_pos();
            } else {
                // The one offset below the marker of none counts as 0.
                r->start = html::bookmark(n, offset == no_int + 1 ? 0 : offset, false);
                html::node* end = node_arg(ctx, argc, argv, 2);
                int end_offset = argc > 3 ? to_optional_int(ctx, argv[3]) : no_int;
                // The end needs both its node and its offset: (n, 2, m, 5) runs from 2 in n to 5
                // in m, while (n, 2) and (n, 2, m) both give a range collapsed at 2 in n.
                r->end = end && end_offset != no_int ? html::bookmark(end, end_offset, false) : r->start;
            }
        }
        return conv<tool::handle<range>>::wrap(ctx, r);
    });
}

JSValue Element_rangeFromPoint(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) -> JSValue {
        float x = argc > 0 && !JS_IsUndefined(argv[0]) ? float(conv<double>::unwrap(ctx, argv[0])) : 0;
        float y = argc > 1 && !JS_IsUndefined(argv[1]) ? float(conv<double>::unwrap(ctx, argv[1])) : 0;
        html::view* v = c.pview();
        if (!v) return JS_NULL;
        gool::sizei ppi = v->pixels_per_inch();
        // Script coordinates count 96 to the inch and are scaled to the view's pixels, each axis
        // by its own density. At 144 pixels per inch, 100 becomes 150 and 101 becomes 151, since
        // the conversion to int drops the fraction.
        gool::geom::point_t<int> p(int(x * float(ppi.x) / 96.0f), int(y * float(ppi.y) / 96.0f));
        // The text search answers the nearest position wherever the point
        // lies, as a click beside a line needs; a point outside the element
        // has no text under it.
        if (!el->find_element(*v, p, html::FIND_INPUT, true)) return JS_NULL;
        html::bookmark b = el->kind->find_text_pos(*v, *el, p, html::FIND_INPUT);
        if (!b.valid()) return JS_NULL;
        // Both ends get the same position, so the result is a collapsed range.
        return conv<tool::handle<range>>::wrap(ctx, tool::handle<range>(new range(b, b)));
    });
}

// Wrapping a Range needs this first: JS_NewObjectClass is given the class id registered here.
void init_Range_class(context& cx) {
    register_class(cx.ctx,
                   {"Range", &Range_class_id, range_finalizer, Range_def(), {}, 0, construct, JS_PROP_CONFIGURABLE});
}

// The argc test comes first because argv may hold no element i. The Selection members read their
// node arguments through this too.
html::node* node_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return argc > i ? conv<html::node*>::unwrap(ctx, argv[i]) : nullptr;
}

} // namespace qjs
