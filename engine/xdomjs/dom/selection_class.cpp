// The Selection class: a live view of the selection of the editing behavior
// on an element or its nearest ancestor. Changes go through the selection's
// own `select`, so the behavior moves its caret, highlights and notifies.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/dom/range.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/layout/text/selection_ctx.h"

namespace qjs {

// Lets script read and change an html::selection_ctx, the anchor and caret pair kept for an
// element. The Selection object holds a counted reference to that very object, not a copy, so each
// read shows the current state. Element_selection creates the object, selection_call guards the
// members by requiring both the selection and a view, and selection_finalizer drops the reference.
// Reads take fields or ask the selection, while changes are handed to its select or set_caret_to
// rather than written into its fields. In script the caret goes by the name focus.
JSClassID Selection_class_id;

namespace {

// The opaque pointer was stored as a selection_ctx pointer and must be cast back to exactly that
// type. The step to tool::resource comes afterwards, since a base may lie at another address
// within the object.
html::selection_ctx* selection_of(JSValueConst self) {
    return static_cast<html::selection_ctx*>(JS_GetOpaque(self, Selection_class_id));
}

// Pairs with the add_ref in Element_selection.
void selection_finalizer(JSRuntime*, JSValue obj) {
    if (html::selection_ctx* s = selection_of(obj)) static_cast<tool::resource*>(s)->release();
}

// Unlike a Range member, which answers a neutral value, a member here throws when the object is no
// Selection or the context has no view. The view is looked up anew on each call and passed to the
// body.
template <typename F> JSValue selection_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        html::selection_ctx* s = selection_of(self);
        xcontext c(ctx);
        html::view* v = c.pview();
        if (!s || !v) throw om::type_error("Selection was deleted");
        // Keeps the selection alive until the body returns: argument conversion can run script,
        // and a change of selection notifies others, either of which might drop the last other
        // reference.
        tool::handle<tool::resource> hold(static_cast<tool::resource*>(s));
        return body(*v, s);
    });
}

// A position set from script; the node keeps it inside its own range.
html::bookmark normalized(html::node* n, int offset) {
    html::bookmark b(n, offset, false);
    // Adjusts b in place. With no node, or one that is not connected or has no element, the
    // position is passed on just as it was given.
    if (n && n->is_connected() && n->element_of()) n->normalize(b);
    return b;
}

JSValue is_collapsed(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view&, html::selection_ctx* s) {
        return JS_NewBool(ctx, s->anchor == s->caret);
    });
}
JSValue common_ancestor(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view&, html::selection_ctx* s) {
        // Both ends must be valid before their nodes are used for the search; a selection with an
        // end missing answers null.
        if (!s->anchor.valid() || !s->caret.valid()) return JS_NULL;
        return wrap_element(ctx, html::node::find_common_parent(s->anchor.node, s->caret.node));
    });
}
// End picks the anchor or the caret field; Selection_def registers the caret instances as
// focusNode and focusOffset.
template <html::bookmark html::selection_ctx::*End> JSValue end_node(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view&, html::selection_ctx* s) {
        html::node* n = (s->*End).node;
        return n ? wrap_node(ctx, n) : JS_NULL;
    });
}
template <html::bookmark html::selection_ctx::*End> JSValue end_offset(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view&, html::selection_ctx* s) {
        // The number comes from caret_index, whereas Range offsets and the [node, offset] arrays
        // use pos_value.
        return JS_NewInt32(ctx, (s->*End).caret_index());
    });
}
JSValue range_count(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        return JS_NewInt32(ctx, s->get_range_count(v));
    });
}
JSValue selection_type(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        // Indexed by the number from get_selection_type, so the order has to follow those values:
        // 2 gives Range. The bound 5 below is the array's length and must change with it; a number
        // outside it gives an empty string.
        static const char* const names[] = {"", "Caret", "Range", "Element", "TableCells"};
        int t = s->get_selection_type(v);
        return JS_NewString(ctx, t >= 0 && t < 5 ? names[t] : "");
    });
}
// Registered as isInTableCell, yet the answer is the cell element and not a boolean.
JSValue in_table_cell(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self,
                          [&](html::view&, html::selection_ctx* s) { return wrap_element(ctx, s->get_current_cell()); });
}
JSValue table_cell_range(JSContext* ctx, JSValueConst self) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) -> JSValue {
        if (s->get_selection_type(v) != html::selection_ctx::SEL_CELLS) return JS_NULL;
        // Columns come before rows in each pair: cells from column 1, row 0 to column 2, row 3
        // give [1, 0, 2, 3]. The four fields are read for a cell selection alone; other kinds have
        // answered null above.
        const uint32_t bounds[] = {s->first_col, s->first_row, s->last_col, s->last_row};
        JSValue arr = JS_NewArray(ctx);
        for (uint32_t i = 0; i < 4; ++i)
            JS_DefinePropertyValueUint32(ctx, arr, i, JS_NewInt32(ctx, int32_t(bounds[i])), JS_PROP_C_W_E);
        return arr;
    });
}

// Both ends get one position, with an absent offset counting as 0. Without a node that position is
// empty, and it is still handed to select.
JSValue selection_collapse(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        int offset = argc > 1 ? to_optional_int(ctx, argv[1]) : no_int;
        html::bookmark b = normalized(node_arg(ctx, argc, argv, 0), offset == no_int ? 0 : offset);
        s->select(v, b, b);
        return JS_TRUE;
    });
}
// Collapses to the earlier (To_end: the later) of anchor and caret.
template <bool To_end> JSValue collapse_to(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        if (!s->caret.valid()) return JS_FALSE;
        html::bookmark to = s->caret;
        // Starts from the caret and switches to the anchor if that lies further in the wanted
        // direction. With the anchor at 7 and the caret at 3 of one text, collapseToEnd goes to 7
        // and collapseToStart stays at 3. A missing anchor leaves the caret's position.
        if (s->anchor.valid() && (To_end ? to < s->anchor : s->anchor < to)) to = s->anchor;
        s->set_caret_to(v, to, false);
        return JS_TRUE;
    });
}
JSValue contains_node(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        html::node* n = node_arg(ctx, argc, argv, 0);
        if (!n) return JS_FALSE;
        bool partial = argc > 1 && JS_ToBool(ctx, argv[1]) > 0;
        // The test looks at the node's first and last positions. Full containment needs both on
        // the selection; with a true second argument one of them is enough.
        bool starts = s->is_on_selection(v, n->start_pos()), ends = s->is_on_selection(v, n->end_pos());
        return JS_NewBool(ctx, partial ? starts || ends : starts && ends);
    });
}
JSValue empty(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        // Clearing is a selection of two empty positions, so it takes the same path through select
        // as other changes.
        s->select(v, html::bookmark(), html::bookmark());
        return JS_TRUE;
    });
}
JSValue extend(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        html::node* n = node_arg(ctx, argc, argv, 0);
        if (!n) return JS_FALSE;
        // Copied before the call so that the old anchor is kept whatever select does to the field.
        // The caret is the first position select takes and the anchor the second.
        html::bookmark anchor = s->anchor;
        s->select(v, html::bookmark(n, int_arg(ctx, argc, argv, 1), false), anchor);
        return JS_TRUE;
    });
}
// The result is a snapshot: the positions are written into a new range, so later changes of the
// selection do not show in it, and moving its ends does not move the selection.
JSValue get_range_at(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        tool::handle<range> r(new range());
        s->get_range(v, int_arg(ctx, argc, argv, 0), r->start, r->end);
        return conv<tool::handle<range>>::wrap(ctx, r);
    });
}
// The node from its start (anchor) to its end (caret).
JSValue select_whole(JSContext* ctx, html::view& v, html::selection_ctx* s, html::node* n) {
    if (!n) return JS_FALSE;
    // The end goes first because select takes the caret before the anchor.
    s->select(v, n->end_pos(), n->start_pos());
    return JS_TRUE;
}
JSValue select_element(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        // Takes an element, where select_node_content accepts other nodes too; with no argument
        // select_whole gets null and answers false.
        return select_whole(ctx, v, s, argc > 0 ? conv<html::element*>::unwrap(ctx, argv[0]) : nullptr);
    });
}
JSValue select_node_content(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        return select_whole(ctx, v, s, node_arg(ctx, argc, argv, 0));
    });
}
// The first pair of arguments is the anchor and the second the focus, the reverse of the order
// select takes. (n, 2, n, 6) puts the anchor at 2 and the caret at 6; (n, 6, n, 2) selects the
// same text with the caret at its front.
JSValue set_base_and_extent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        html::bookmark anchor = normalized(node_arg(ctx, argc, argv, 0), int_arg(ctx, argc, argv, 1));
        html::bookmark focus = normalized(node_arg(ctx, argc, argv, 2), int_arg(ctx, argc, argv, 3));
        s->select(v, focus, anchor);
        return JS_TRUE;
    });
}
// Returns the string by value. Callers take its chars inside the same call expression, where the
// temporary is still alive; a slice kept beyond that would dangle.
tool::ustring selector_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    return argc > 0 && !JS_IsUndefined(argv[0]) ? to_wstring(ctx, argv[0]) : tool::ustring();
}
JSValue first_matching(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        return wrap_element(ctx, s->selection_contains(v, selector_arg(ctx, argc, argv).chars()));
    });
}
JSValue all_matching(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        // The handles hold the found elements while they are being wrapped for script.
        tool::array<tool::handle<html::element>> found;
        s->selection_contains(v, selector_arg(ctx, argc, argv).chars(), found);
        JSValue arr = JS_NewArray(ctx);
        for (int i = 0; i < found.size(); ++i)
            JS_DefinePropertyValueUint32(ctx, arr, uint32_t(i), wrap_element(ctx, found[i]), JS_PROP_C_W_E);
        return arr;
    });
}
JSValue to_string(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return selection_call(ctx, self, [&](html::view& v, html::selection_ctx* s) {
        return conv<tool::ustring>::wrap(ctx, s->get_selection_text(v).chars());
    });
}

// selectNodeContent and selectAllChildren share one function, as the anchor and focus properties
// share their templates. The properties have getters alone, so changes go through the methods.
member_table Selection_def() {
    using S = html::selection_ctx;
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Selection"),
        property("isCollapsed", is_collapsed),
        property("commonAncestorContainer", common_ancestor),
        property("anchorNode", end_node<&S::anchor>),
        property("anchorOffset", end_offset<&S::anchor>),
        property("focusNode", end_node<&S::caret>),
        property("focusOffset", end_offset<&S::caret>),
        property("rangeCount", range_count),
        property("type", selection_type),
        property("isInTableCell", in_table_cell),
        property("isTableCellRange", table_cell_range),
        method("collapse", 2, selection_collapse),
        method("collapseToEnd", 0, collapse_to<true>),
        method("collapseToStart", 0, collapse_to<false>),
        method("containsNode", 2, contains_node),
        method("empty", 0, empty),
        method("extend", 2, extend),
        method("getRangeAt", 1, get_range_at),
        method("selectElement", 1, select_element),
        method("selectNodeContent", 1, select_node_content),
        method("selectAllChildren", 1, select_node_content),
        method("setBaseAndExtent", 4, set_base_and_extent),
        method("$", 1, first_matching),
        method("$$", 1, all_matching),
        method("toString", 0, to_string),
    };
    return member_table(members, std::size(members));
}

} // namespace

// Script cannot construct a Selection, as the constructor given is illegal_constructor; objects
// are made in Element_selection. The constructor is also defined on the Element class under the
// same name.
void init_Selection_class(xcontext& cx) {
    register_class(cx.ctx, {"Selection", &Selection_class_id, selection_finalizer, Selection_def(), {}, 0,
                            illegal_constructor, JS_PROP_CONFIGURABLE});
    define_constructor_on(cx.ctx, Element_class_id, "Selection", Selection_class_id);
}

// Answers null when the element has no selection to offer. Each read makes a new script object, so
// two reads are not the same object in script although both act on one selection.
JSValue Element_selection(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext&, html::element* el) -> JSValue {
        html::selection_ctx* s = el->get_selection_ctx();
        if (!s) return JS_NULL;
        JSValue obj = JS_NewObjectClass(ctx, int(Selection_class_id));
        if (JS_IsException(obj)) return obj;
        // Taken after the exception check, so a failed object holds no reference. The pointer
        // stored next is s itself, not its resource base, because selection_of casts back to
        // selection_ctx.
        static_cast<tool::resource*>(s)->add_ref();
        JS_SetOpaque(obj, s);
        return obj;
    });
}

} // namespace qjs
