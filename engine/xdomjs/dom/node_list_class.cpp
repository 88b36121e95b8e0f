// Iterator, NodeList, NodeIterator and NodeFilter, with the walk behind
// Document.createNodeIterator.
#include "engine/xdomjs/dom/collections.h"
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/dom/waiting_content.h"

namespace qjs {

// Gives scripts their ways to go through nodes: a live NodeList over an element's children, a
// one-way Iterator, and a NodeIterator that walks a subtree both ways with a type mask and a
// script filter. The script objects keep their native part in the opaque slot, and their
// finalizers let go of it: a counted reference for lists and Iterators, an owned
// node_iterator_object for walks. A NodeIterator step copies the walk and filter values out of the
// object, then node_iterator::step moves by following or preceding and puts each shown node to
// offer. The init functions register the classes, and NodeFilter is a plain object of constants.
JSClassID Iterator_class_id, NodeIterator_class_id;

// A walk in document order under a root that stands on a reference node,
// before or after it. Nodes whose type bit is clear in the mask are passed
// over; the others are offered to the filter: 1 accepts, 3 declines and
// (forwards) skips the node's descendants, anything else declines the node
// alone. The filter values live in the NodeIterator objects, which share
// one walk.
class node_iterator : public tool::resource {
public:
    // A null root is allowed: step then returns null at once.
    node_iterator(html::node* root, uint32_t mask) : root(root), reference(root), mask(mask) {}
    // The next (previous) accepted node, or null at the end. A filter that
    // throws is reported and declines; one answering no number throws
    // om::type_error "int expected".
    html::node* step(xcontext& c, bool forward, JSValueConst filter, JSValueConst accept);

    tool::handle<html::node> root;
    // The last accepted node, or the root at the start. Declined nodes never become the reference.
    tool::handle<html::node> reference;
    // Bit t - 1 stands for node type t; shown() does the test.
    uint32_t mask;
    // Starting before the root makes the first forward step offer the root itself, while a first
    // backward step finds nothing.
    bool before_reference = true;

private:
    // Gives the filter's answer as a number: 1 when there is no function to ask, 0 when it threw.
    int offer(xcontext& c, html::node* n, JSValueConst filter, JSValueConst accept);
};

namespace {

// --- shared by the lists -----------------------------------------------------

const uint32_t* atoms_of(JSContext* ctx) { return hruntime::get(JS_GetRuntime(ctx))->atoms; }

} // namespace

// The index of an array-index key; -1 for any other key.
int64_t index_of_key(JSContext* ctx, JSAtom key) {
    uint32_t i = 0;
    // The wide type leaves room for -1 beside every index: 4294967294 would turn negative in a
    // 32-bit int and look like no index.
    return JS_AtomIsArrayIndex(ctx, &i, key) ? int64_t(i) : -1;
}

namespace {

// --- Iterator ----------------------------------------------------------------

void iterator_finalizer(JSRuntime*, JSValue obj) {
    // A finalizer gets no context, and JS_GetClassID hands out the opaque pointer without one. It
    // is null for an object that never got its iterator.
    void* p = nullptr;
    JS_GetClassID(obj, &p);
    if (p) static_cast<iterator*>(p)->release();
}

JSValue iterator_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        // JS_GetOpaque gives null for an object of any other class as well, so next called on a
        // foreign `this` ends in this error.
        auto* it = static_cast<iterator*>(JS_GetOpaque(self, Iterator_class_id));
        if (!it) throw om::type_error("Iterator was deleted");
        // Keeps the iterator alive during next even if its script object is collected meanwhile.
        tool::handle<iterator> hold(it);
        xcontext c(ctx);
        return it->next(c);
    });
}

member_table Iterator_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Iterator"),
        method("next", 0, iterator_next),
    };
    return member_table(members, std::size(members));
}

// --- NodeList ----------------------------------------------------------------

class node_list_value_iterator : public element_list_iterator {
public:
    using element_list_iterator::element_list_iterator;
    // Read afresh at each step, so children added or removed during a loop change where it ends.
    int count() const override { return el->children.size(); }
    JSValue item(JSContext* ctx, int i) const override { return wrap_node(ctx, el->children[i].get()); }
};

// Without an element this ends in an exception, so callers use the result without a null test.
html::element* this_list(JSContext* ctx, JSValueConst self) {
    html::element* el = element_ptr_of(ctx, self);
    if (!el) {
        require_hold(ctx, raw_element_of(self));
        throw om::type_error("NodeList was deleted");
    }
    // A live list: lines given since it was made may wait.
    html::make_content_whole(*el, false);
    return el;
}

JSValue node_list_length(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, this_list(ctx, self)->children.size()); });
}

JSValue node_list_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::element* el = this_list(ctx, self);
        // item() means item(0), item(-1) gives null, and item("1") throws because strict_int takes
        // numbers only.
        int i = strict_int(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
        return i >= 0 && i < el->children.size() ? wrap_node(ctx, el->children[i].get()) : JS_NULL;
    });
}

JSValue node_list_iterator(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        // make_iterator adds a count for the script object; the handle's own count goes at the end
        // of the scope, which leaves the object as owner.
        tool::handle<iterator> it(new node_list_value_iterator(this_list(ctx, self)));
        return make_iterator(ctx, it);
    });
}

// The hook behind list[0]. Returning 0 means no such own property, and the lookup goes on to the
// prototype, where length and item are found.
int node_list_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom key) {
    html::element* el = element_ptr_of(ctx, obj);
    // A missing element also yields -1, and that is what keeps the lines below from touching a
    // null el.
    int64_t i = el ? index_of_key(ctx, key) : -1;
    if (i >= 0) html::make_content_whole(*el, false);
    if (i < 0 || i >= el->children.size()) return 0;
    return own_data_property(ctx, desc, wrap_node(ctx, el->children[int(i)].get()));
}

member_table NodeList_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "NodeList"),
        property("length", node_list_length),
        method("item", 1, node_list_item),
        method("[Symbol.iterator]", 0, node_list_iterator),
    };
    return member_table(members, std::size(members));
}

// --- NodeIterator ------------------------------------------------------------

// The walk's next node in document order under root, past n's descendants
// when skip_children; null at the end.
html::node* following(html::node* n, html::node* root, bool skip_children) {
    if (!skip_children)
        if (html::node* c = n->first_node()) return c;
    // Climbs until some ancestor has a next sibling, testing for root first so that the walk never
    // leaves it. With root holding a and b, and a holding a1: after a1 it climbs to a and gives b;
    // after b it reaches root and gives null.
    for (html::node* p = n; p && p != root; p = p->parent.ptr())
        if (html::node* s = p->next_node()) return s;
    return nullptr;
}

// The node before n in document order under root; null at the start.
html::node* preceding(html::node* n, html::node* root) {
    if (n == root) return nullptr;
    // The node before n is the deepest last descendant of the previous sibling. With root holding
    // a and b, and a holding a1 and a2: before b comes a2, and before a comes root, its parent.
    if (html::node* s = n->prev_node()) {
        while (html::node* c = s->last_node()) s = c;
        return s;
    }
    return n->parent.ptr();
}

bool shown(uint32_t mask, html::node* n) {
    int type = n->node_type();
    // The range test keeps the shift within 0 to 31. Text is type 3: the mask moves right by 2, so
    // the bit of value 4, SHOW_TEXT, decides.
    return type >= 1 && type <= 32 && (mask >> (type - 1)) & 1;
}

// A NodeIterator object: the shared walk, and the filter values of its own
// (so that each object marks exactly the references it holds).
struct node_iterator_object {
    // Counted and shared with the objects made by [Symbol.iterator], so a step through one moves
    // them all.
    tool::handle<node_iterator> walk;
    // filter is the value given by script and serves as `this` of the call; accept is the function
    // read from it, or undefined.
    hvalue filter, accept;
};

node_iterator_object* this_node_iterator(JSValueConst self) {
    auto* o = static_cast<node_iterator_object*>(JS_GetOpaque(self, NodeIterator_class_id));
    if (!o) throw om::type_error("NodeIterator was deleted");
    return o;
}

void node_iterator_finalizer(JSRuntime*, JSValue obj) {
    void* p = nullptr;
    JS_GetClassID(obj, &p);
    delete static_cast<node_iterator_object*>(p);
}

// Reports the two values this object holds, so that the collector can free a cycle such as a
// filter that refers back to its iterator. Any further script value added to the struct has to be
// marked here too.
void node_iterator_mark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
    void* p = nullptr;
    JS_GetClassID(obj, &p);
    if (auto* o = static_cast<node_iterator_object*>(p)) {
        JS_MarkValue(rt, o->filter.raw(), mark);
        JS_MarkValue(rt, o->accept.raw(), mark);
    }
}

// Takes ownership of `taken` in either case: it is deleted if the object can't be made, otherwise
// the finalizer deletes it.
JSValue new_node_iterator_object(JSContext* ctx, node_iterator_object* taken) {
    JSValue obj = JS_NewObjectClass(ctx, int(NodeIterator_class_id));
    if (JS_IsException(obj)) {
        delete taken;
        return obj;
    }
    JS_SetOpaque(obj, taken);
    return obj;
}

// May throw, so callers run it inside guarded.
template <bool Forward> html::node* node_iterator_step(JSContext* ctx, JSValueConst self) {
    node_iterator_object* o = this_node_iterator(self);
    tool::handle<node_iterator> walk(o->walk);
    hvalue filter(o->filter), accept(o->accept); // the object may go while the filter runs
    xcontext c(ctx);
    return walk->step(c, Forward, filter.get(), accept.get());
}

JSValue node_iterator_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        html::node* n = node_iterator_step<true>(ctx, self);
        // The end of the walk becomes undefined, which iteration_result turns into a done result.
        return iteration_result(ctx, n ? wrap_node(ctx, n) : JS_UNDEFINED);
    });
}
JSValue node_iterator_next_node(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] { return wrap_node(ctx, node_iterator_step<true>(ctx, self)); });
}
JSValue node_iterator_prev_node(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] { return wrap_node(ctx, node_iterator_step<false>(ctx, self)); });
}
JSValue node_iterator_filter(JSContext* ctx, JSValueConst self) {
    // Script gets a reference of its own, and the object keeps the one it holds.
    return guarded(ctx, [&] { return this_node_iterator(self)->filter.copy(); });
}
JSValue node_iterator_mask(JSContext* ctx, JSValueConst self) {
    // Shows the stored mask, not the argument: a walk made without one reads 268435455, not -1.
    return guarded(ctx, [&] { return JS_NewInt32(ctx, int32_t(this_node_iterator(self)->walk->mask)); });
}
JSValue node_iterator_current(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return wrap_node(ctx, this_node_iterator(self)->walk->reference); });
}
JSValue node_iterator_root(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return wrap_node(ctx, this_node_iterator(self)->walk->root); });
}
JSValue node_iterator_iterator(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        node_iterator_object* o = this_node_iterator(self);
        // The new object shares the position, so a for-of loop starts where nextNode left off and
        // moves the original along with it.
        return new_node_iterator_object(ctx, new node_iterator_object{o->walk, o->filter, o->accept});
    });
}

member_table NodeIterator_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "NodeIterator"),
        method("next", 0, node_iterator_next),
        method("nextNode", 0, node_iterator_next_node),
        method("previousNode", 0, node_iterator_prev_node),
        property("filter", node_iterator_filter),
        property("whatToShow", node_iterator_mask),
        property("referenceNode", node_iterator_current),
        property("root", node_iterator_root),
        method("[Symbol.iterator]", 0, node_iterator_iterator),
    };
    return member_table(members, std::size(members));
}

void define_node_filter(JSContext* ctx) {
    static const struct {
        const char* name;
        int32_t value;
    } constants[] = {
        {"SHOW_ALL", -1},
        {"SHOW_ATTRIBUTE", 2},
        {"SHOW_TEXT", 4},
        {"SHOW_ENTITY_REFERENCE", 16},
        {"SHOW_ENTITY", 32},
        {"SHOW_PROCESSING_INSTRUCTION", 64},
        {"SHOW_ELEMENT", 1},
        {"SHOW_COMMENT", 128},
        {"SHOW_DOCUMENT", 256},
        {"SHOW_DOCUMENT_TYPE", 512},
        {"SHOW_DOCUMENT_FRAGMENT", 1024},
        {"SHOW_NOTATION", 2048},
        {"FILTER_ACCEPT", 1},
        {"FILTER_REJECT", 2},
        {"FILTER_SKIP", 3},
    };
    JSValue filter = JS_NewObject(ctx);
    // With the enumerable flag alone, scripts can list the constants but neither change nor delete
    // them.
    for (const auto& k : constants)
        JS_DefinePropertyValueStr(ctx, filter, k.name, JS_NewInt32(ctx, k.value), JS_PROP_ENUMERABLE);
    hvalue global(JS_GetGlobalObject(ctx));
    // The define call takes over the reference to filter, so it isn't freed here; the global
    // object is a new reference, which hvalue releases.
    JS_DefinePropertyValueStr(ctx, global.get(), "NodeFilter", filter,
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

} // namespace

// --- shared ------------------------------------------------------------------

element_list_iterator::element_list_iterator(html::element* el) : el(el) {}
element_list_iterator::~element_list_iterator() = default;

JSValue element_list_iterator::next(xcontext& c) {
    int n = count();
    // Moves first, then reads. With three children and position 1, this call gives the third; the
    // next one moves to 3 and reports done, and position grows no further.
    if (position < n) ++position;
    return iteration_result(c.ctx, position < n ? item(c.ctx, position) : JS_UNDEFINED);
}

JSValue make_iterator(JSContext* ctx, iterator* it) {
    JSValue obj = JS_NewObjectClass(ctx, int(Iterator_class_id));
    if (JS_IsException(obj)) return obj;
    // Counted only once the object exists, so a failure leaves the caller's iterator as it was.
    // The finalizer gives this count back.
    it->add_ref();
    JS_SetOpaque(obj, it);
    return obj;
}

// Consumes taken_item on every path. Undefined stands for the end, so an undefined item can't be
// delivered; a result with a value has no `done`, which script reads as false.
JSValue iteration_result(JSContext* ctx, JSValue taken_item) {
    JSValue r = JS_NewObject(ctx);
    if (JS_IsException(r)) {
        JS_FreeValue(ctx, taken_item);
        return r;
    }
    const uint32_t* atoms = atoms_of(ctx);
    if (JS_IsUndefined(taken_item))
        JS_DefinePropertyValue(ctx, r, atoms[hruntime::ATOM_DONE], JS_TRUE, JS_PROP_C_W_E);
    else
        JS_DefinePropertyValue(ctx, r, atoms[hruntime::ATOM_VALUE], taken_item, JS_PROP_C_W_E);
    return r;
}

JSValue new_element_view(JSContext* ctx, JSClassID id, html::element* el) {
    if (!el) return JS_NULL;
    JSValue obj = JS_NewObjectClass(ctx, int(id));
    if (JS_IsException(obj)) return obj;
    // Pairs with the release in element_view_finalizer; the view keeps its element alive, even out
    // of the document.
    el->add_ref();
    JS_SetOpaque(obj, el);
    return obj;
}

void element_view_finalizer(JSRuntime*, JSValue obj) {
    void* p = nullptr;
    JS_GetClassID(obj, &p);
    if (p) static_cast<html::element*>(p)->release();
}

int own_data_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValue taken) {
    // The engine passes no descriptor when it only asks whether the property exists; the value
    // must then be freed here, as nobody takes it.
    if (!desc) {
        JS_FreeValue(ctx, taken);
        return 1;
    }
    desc->flags = JS_PROP_C_W_E;
    desc->value = taken;
    desc->getter = JS_UNDEFINED;
    desc->setter = JS_UNDEFINED;
    return 1;
}

int strict_int(JSContext* ctx, JSValueConst v) {
    int tag = JS_VALUE_GET_TAG(v);
    // A missing value counts as 0, so a filter that returns nothing declines the node. Null,
    // booleans and strings throw.
    if (tag == JS_TAG_UNDEFINED || tag == JS_TAG_UNINITIALIZED) return 0;
    if (tag != JS_TAG_INT && !JS_TAG_IS_FLOAT64(tag)) throw om::type_error("int expected");
    return conv<int>::unwrap(ctx, v);
}

html::node* node_iterator::step(xcontext& c, bool forward, JSValueConst filter, JSValueConst accept) {
    if (!root || !reference) return nullptr;
    // The search works on local copies. If it finds nothing or the filter's answer throws,
    // reference and before_reference stay as they were.
    tool::handle<html::node> n(reference);
    bool before = before_reference, skip = false;
    for (;;) {
        if (forward) {
            // Standing before the reference, a forward step offers that node without moving. So
            // nextNode right after previousNode gives the same node again, and the backward branch
            // mirrors this.
            if (!before) n = following(n, root, skip);
            before = false;
        } else {
            if (before) n = preceding(n, root);
            before = true;
        }
        if (!n) return nullptr;
        // A skip lasts for one move. Clearing it before the mask test means the children of a
        // hidden node are still visited.
        skip = false;
        if (!shown(mask, n)) continue;
        int answer = offer(c, n, filter, accept);
        if (answer == 1) break;
        skip = forward && answer == 3;
    }
    reference = n;
    before_reference = before;
    return n;
}

int node_iterator::offer(xcontext& c, html::node* n, JSValueConst filter, JSValueConst accept) {
    // Without a callable acceptNode, every node the mask lets through is accepted.
    if (!JS_IsFunction(c.ctx, accept)) return 1;
    hvalue arg(wrap_node(c.ctx, n));
    JSValueConst a = arg.get();
    hvalue r(JS_Call(c.ctx, accept, filter, 1, &a));
    c.check_pending_job_status();
    // The error is reported here and not passed on, so one failing call declines its node and the
    // walk continues.
    if (JS_IsException(r.raw())) {
        c.report_exception();
        return 0;
    }
    return strict_int(c.ctx, r.get());
}

JSValue create_node_iterator(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        if (!conv<html::document*>::unwrap(ctx, self)) throw om::type_error("Document was deleted");
        html::node* root = argc > 0 ? conv<html::node*>::unwrap(ctx, argv[0]) : nullptr;
        // Done before the walk begins, since following and preceding take the tree's links as they
        // find them.
        if (root && root->is_element()) html::make_content_whole(*static_cast<html::element*>(root), true);
        int mask = argc > 1 ? to_int_or_none(ctx, argv[1]) : -1;
        hvalue filter(ctx, argc > 2 ? argv[2] : JS_UNDEFINED), accept;
        if (JS_IsObject(filter.get())) {
            // Read once, at creation: replacing acceptNode on the filter later has no effect on
            // this iterator.
            accept = hvalue(JS_GetProperty(ctx, filter.get(), atoms_of(ctx)[hruntime::ATOM_ACCEPT_NODE]));
            if (JS_IsException(accept.raw())) return JS_EXCEPTION;
        }
        // No mask, or SHOW_ALL, sets the low 28 bits, which covers node types 1 to 28. A mask of 5
        // shows elements and text only.
        tool::handle<node_iterator> walk(new node_iterator(root, mask == -1 ? 0x0FFFFFFFu : uint32_t(mask)));
        return new_node_iterator_object(ctx, new node_iterator_object{walk, filter, accept});
    });
}

void init_Iterator_class(context& cx) {
    register_class(cx.ctx, {"Iterator", &Iterator_class_id, iterator_finalizer, Iterator_def(), {}, 0,
                            illegal_constructor, -1});
}

void init_NodeIterator_class(context& cx) {
    // The mark hook is needed because these objects hold script values; the view lists and
    // Iterator are registered without one.
    register_class(cx.ctx, {"NodeIterator", &NodeIterator_class_id, node_iterator_finalizer, NodeIterator_def(), {},
                            0, illegal_constructor, -1, nullptr, node_iterator_mark});
    define_node_filter(cx.ctx);
}

// For classes whose objects come from new_element_view: the finalizer set here releases an
// element, so the opaque pointer must be a counted one.
void register_element_list(JSContext* ctx, const char* name, JSClassID* id, member_table members,
                           const JSClassExoticMethods* hooks) {
    register_class(ctx, {name, id, element_view_finalizer, members, {}, 0, illegal_constructor,
                         JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, hooks});
}

// If content_element finds nothing, new_element_view turns that into null.
JSValue content_list(JSContext* ctx, JSValueConst self, JSClassID id) {
    return element_call(ctx, self,
                        [&](xcontext&, html::element* el) { return new_element_view(ctx, id, content_element(el)); });
}

void init_NodeList_class(context& cx) {
    // Static because the engine keeps the pointer to the hooks for as long as the class exists.
    // Only the own-property lookup is set; the other hooks stay null.
    static const JSClassExoticMethods hooks = {node_list_get_own_property};
    register_element_list(cx.ctx, "NodeList", &NodeList_class_id, NodeList_def(), &hooks);
}

// Each call makes a new view object, so two reads give different objects over the same live
// children.
JSValue Element_childNodes(JSContext* ctx, JSValueConst self) { return content_list(ctx, self, NodeList_class_id); }

} // namespace qjs
