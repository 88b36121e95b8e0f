// Patching: an existing element brought into line with a VNode, keeping
// every node that can be kept. Matching children are morphed in place,
// children found later in the list are moved, the rest is made, replaced or
// removed.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/behaviors/ctl.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

using qjs::hvalue;

namespace {

// Relies on each context that gets here being an xcontext; the cast does not check it.
qjs::xcontext& xc(context& c) { return static_cast<qjs::xcontext&>(c); }

// The element's script object, borrowed; undefined when it has none.
JSValueConst script_object(node* n) {
    // No reference is added, so the value must not be freed and is good only as long as the
    // element keeps its expando.
    element* el = as_element(n);
    return el && el->expando ? JS_MKPTR(JS_TAG_OBJECT, el->expando) : JS_UNDEFINED;
}

hvalue get_known(qjs::xcontext& c, JSValueConst obj, unsigned atom) {
    if (!JS_IsObject(obj)) return hvalue(JS_UNDEFINED);
    hvalue v(JS_GetProperty(c, obj, c.known_atoms()[atom]));
    if (JS_IsException(v.raw())) throw qjs::exec_exception();
    return v;
}

// A key prop as text; undefined and null are no key.
tool::ustring key_prop(qjs::xcontext& c, JSValueConst props, const char* name) {
    hvalue v(JS_GetPropertyStr(c, props, name));
    if (JS_IsException(v.raw())) throw qjs::exec_exception();
    if (JS_IsUndefined(v.get()) || JS_IsNull(v.get())) return tool::ustring();
    return qjs::to_wstring(c, v.get());
}

// The first non-empty prop wins, in the order id, key, value, name: {key: 7, name: "a"} gives "7".
// An empty string is passed over like a missing prop.
tool::ustring key_of_props(qjs::xcontext& c, JSValueConst props, bool with_value) {
    for (const char* name : {"id", "key", "value", "name"}) {
        if (!with_value && name[0] == 'v') continue;
        tool::ustring k = key_prop(c, props, name);
        if (k.length()) return k;
    }
    return tool::ustring();
}

// For these tags value tells siblings apart. Elsewhere it is content that changes, and using it as
// a key would break the match on each edit.
bool keyed_by_value(const tool::string& tag) { return tag == "option" || tag == "button"; }

bool truthy(qjs::xcontext& c, const hvalue& v) { return JS_ToBool(c, v.get()) > 0; }

// What the comparisons need of a kid, read once: keys and types live in
// script props, and a moved list compares each kid with many children.
struct kid_facts {
    enum kind_t : uint8_t { TEXT, TAGGED, COMPONENT } kind = TEXT;
    unsigned tag = 0;
    hvalue factory;
    tool::ustring key, text;
    tool::string type;
    bool read = false;
};

// Fills only what its kind is compared by. Reading runs property getters, which may throw.
void read_facts(qjs::xcontext& c, const hvalue& kid, kid_facts& f) {
    f.read = true;
    if (!qjs::is_vnode(c, kid.get())) {
        f.kind = kid_facts::TEXT;
        f.text = node_text(c, kid);
        return;
    }
    hvalue tag = qjs::vnode_tag(c, kid.get());
    f.key = node_key(c, kid);
    if (JS_IsString(tag.get())) {
        f.kind = kid_facts::TAGGED;
        f.tag = symbol_id(tag::symbol(qjs::vnode_tagname(c, kid.get()), true));
        f.type = node_attr_type(c, kid);
    } else {
        f.kind = kid_facts::COMPONENT;
        f.factory = tag;
    }
}

// Decides whether old can be kept for this kid. It answers for identity only: attributes and
// children may still differ and are brought into line by node_morph.
bool facts_equal(qjs::xcontext& c, const kid_facts& f, node* old) {
    element* el = as_element(old);
    if ((f.kind != kid_facts::TEXT) != bool(el)) return false;
    switch (f.kind) {
    case kid_facts::TEXT:
        // Text matches only when it is the same to the last character; changed text is therefore
        // replaced by a new node in children_morph.
        return old->chars() == f.text.chars();
    case kid_facts::TAGGED: {
        if (el->tag_id() != f.tag) return false;
        tool::ustring old_key = get_identity_key(el);
        // Keys decide only when both sides have one. If one side lacks a key, the tag and then the
        // type decide, so <li id="a"> can match an li without an id.
        if (f.key.length() && old_key.length()) return f.key == old_key;
        if (f.type.length()) {
            tool::ustring t = el->atts.get(ATTR_TYPE);
            if (t.length()) return tool::string(t.chars()) == f.type;
        }
        return true;
    }
    case kid_facts::COMPONENT: {
        JSValueConst obj = script_object(el);
        if (!JS_IsObject(obj)) return false;
        hvalue made = get_known(c, obj, qjs::hruntime::ATOM_SYMBOL_FACTORY);
        // Same origin, not identity, is asked for: a component function created anew on each
        // render of its parent still matches the element its earlier twin made.
        if (!JS_IsFunction(c, made.get()) || !JS_IsFunction(c, f.factory.get()) ||
            !JS_AreFunctionsOfSameOrigin(c, made.get(), f.factory.get()))
            return false;
        tool::ustring old_key = node_key_from_props(c, tool::handle<node>(el));
        // Stricter than for tags: a keyed and an unkeyed component differ, while two unkeyed ones
        // match.
        return f.key == old_key;
    }
    }
    return false;
}

// The kid list with its facts beside it, dropped together.
struct kid_list {
    tool::array<hvalue> kids;
    tool::array<kid_facts> facts;

    int size() const { return kids.size(); }
    const kid_facts& at(qjs::xcontext& c, int j) {
        // Facts are read on first use, so kids that are never compared cost nothing. The returned
        // reference points into facts and must not be used after a drop.
        if (!facts[j].read) read_facts(c, kids[j], facts[j]);
        return facts[j];
    }
    void drop(int j) {
        // Both arrays must shrink together, since an index names a kid in one and its facts in the
        // other.
        kids.remove(j);
        facts.remove(j);
    }
};

class morpher {
public:
    morpher(qjs::xcontext& c, morph_options& o) : c(c), opts(o), v(c.pview()) {}

    tool::handle<node> node_morph(const hvalue& value, tool::handle<node> n, unsigned flag);
    void children_morph(const hvalue& value, element* el);
    void node_update(const hvalue& value, node* n);

private:
    // Replaces old by the node, or removes it when there is none. The kid
    // is used up either way; after a removal the next child has moved into
    // old's place, so the walk stays there and goes on with the next kid.
    void put_in_place_of(element* target, node* old, tool::handle<node> made, int& i,
                         int& inserted) {
        if (made.get() == old) {
            ++i;
        } else if (made) {
            target->replace_child(old, made, v);
            ++i;
        } else {
            old->remove(true, v);
            // The kid index is i - inserted, so lowering inserted moves on by one kid while i
            // stands still: with i = 2 and inserted = 0, kid 2 is done and kid 3 comes next.
            // inserted may go below zero.
            --inserted;
        }
    }

    qjs::xcontext& c;
    morph_options& opts;
    view* v;
};

// A batch of the view on an element for the length of a block.
struct batch {
    batch(view* v, element* el) : v(v), pushed(v && el && v->mutator_push(el)) {}
    ~batch() {
        if (pushed) v->mutator_pop();
    }
    view* v;
    bool pushed;
};

// Brings n into line with the value and returns the node to use. Null means that nothing was
// rendered; removing n is then left to the caller.
tool::handle<node> morpher::node_morph(const hvalue& given, tool::handle<node> n, unsigned) {
    if (!n) return truthy(c, given) ? node_new_to_old(c, given, nullptr) : tool::handle<node>();
    if (!truthy(c, given)) return nullptr;
    hvalue value = given;
    if (qjs::is_vnode(c, value.get())) {
        tool::handle<node> host = n;
        value = node_element_expand(c, given, host, n->parent.ptr());
        if (!truthy(c, value)) return nullptr;
        // A re-rendered component keeps the props it was last given, so that
        // later patches find it by its key.
        if (!JS_AreTheSame(c, value.get(), given.get())) {
            // The value is different only when a component was expanded, so plain elements never
            // have props stored here.
            JSValueConst obj = script_object(n);
            if (JS_IsObject(obj)) {
                hvalue props = qjs::vnode_props(c, given.get());
                JS_DefinePropertyValue(c, obj, c.known_atoms()[qjs::hruntime::ATOM_SYMBOL_PROPS],
                                       props ? props.copy() : JS_NULL,
                                       JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
            }
        }
    }
    if (qjs::is_vnode(c, value.get()) && n->is_element()) {
        // Children come before the element's own props, so that a state such as value is set with
        // the new children already in place.
        batch b(v, as_element(n));
        children_morph(value, as_element(n));
        node_update(value, n);
    } else {
        batch b(v, n->parent.ptr());
        node_update(value, n);
    }
    return n;
}

void morpher::node_update(const hvalue& value, node* n) {
    if (element* el = as_element(n)) {
        if (qjs::is_vnode(c, value.get())) update_element_atts_states(c, el, value, false);
        return;
    }
    if (!n->is_text()) return;
    tool::ustring text = node_text(c, value);
    if (n->chars() == text.chars()) return;
    // The options have the last word: the text is written only if change_text agrees.
    if (opts.change_text(static_cast<html::text*>(n), text.chars())) n->set_chars(text.chars(), v);
}

// Asks the behaviors in order, and the first one to name an element wins.
element* reconciliation_target_of(element* el) {
    for (unsigned i = 0, n = el->behavior_count(); i < n; ++i)
        if (element* t = el->behavior_no(i)->get_reconciliation_target(el)) return t;
    return nullptr;
}

// Walks children and kids side by side. At each position old is kept, moved, pushed back by an
// insertion, replaced or removed, and one kid is used up with it.
void morpher::children_morph(const hvalue& value, element* el) {
    if (el->reconciliation_mode == 1) return;
    element* target = el;
    // A behavior may redirect the patch to an inner element. If there are behaviors but none names
    // a target, the children are left alone; mode 2 skips the question and mode 1 forbids patching
    // them at all.
    if (el->reconciliation_mode != 2 && el->behavior_count()) target = reconciliation_target_of(el);
    if (!target || !truthy(c, value)) return;
    // Rendering runs script, which could detach the target in the middle of the walk.
    tool::handle<element> held(target);
    kid_list list;
    list.kids = vnode_children(c, value, target);
    list.facts.size(list.kids.size());

    // i is the place among the children and inserted corrects it to a kid index. Children [A, C]
    // with kids [A, B, C]: A matches; B is made before C and dropped from the list, so i = 2,
    // inserted = 1; kid 1 is now C and meets child 2, which is C.
    int i = 0, inserted = 0;
    for (;;) {
        tool::handle<node> old =
            i < target->children.size() ? target->children[i] : tool::handle<node>();
        int j = i - inserted;
        bool has_kid = j >= 0 && j < list.size();
        if (!old && !has_kid) break;
        if (!has_kid) { // the surplus children go in one batch
            target->remove_nodes(i, target->children.size(), v);
            break;
        }
        if (!old) { // more kids than children
            tool::handle<node> made;
            node_new_to_old_ex(c, list.kids, j, target, made);
            if (made) {
                list.drop(j);
                // Placed by the child count and not by i, because i has run past the end if an
                // earlier kid made nothing.
                target->insert(target->children.size(), made, v);
                ++inserted;
            }
            ++i;
            continue;
        }
        // The kid is copied because it is still needed after a drop has removed it from the list.
        hvalue kid = list.kids[j];
        const kid_facts& f = list.at(c, j);
        if (facts_equal(c, f, old)) {
            if (f.kind != kid_facts::TEXT)
                put_in_place_of(target, old, node_morph(kid, old, 0), i, inserted);
            else
                ++i;
            continue;
        }
        // Looks for the kid further along. For children [A, B, C] and kids [C, A, B], C is found
        // at 2 and inserted before A, after which A and B match where they stand.
        int found = -1;
        for (int k = i + 1; k < target->children.size(); ++k)
            if (facts_equal(c, f, target->children[k])) {
                found = k;
                break;
            }
        if (found >= 0) {
            tool::handle<node> made = node_morph(kid, target->children[found], 0);
            if (made) {
                target->insert(old->node_index(), made, v);
                ++i;
            } else {
                --inserted; // the kid made nothing: old meets the next kid
            }
            continue;
        }
        // old has no match for this kid, but a later kid may want it. Replacing it now would
        // destroy a node that could be kept, so the new node goes in front of it.
        bool later_kid = false;
        for (int m = j + 1; m < list.size() && !later_kid; ++m)
            later_kid = facts_equal(c, list.at(c, m), old);
        if (later_kid) {
            tool::handle<node> made = node_new_to_old(c, kid, target);
            // Dropping the kid makes the same index name the next one. This holds whether or not a
            // node was made, which is why i and inserted rise together or not at all.
            list.drop(j);
            if (made) {
                target->insert(old->node_index(), made, v);
                ++inserted;
                ++i;
            }
            continue;
        }
        if (f.kind == kid_facts::COMPONENT && !f.key.length() &&
            !get_identity_key(as_element(old)).length()) {
            hvalue made_by = node_factory(c, old.get());
            // The factory must be the identical function here, which is narrower than the
            // same-origin test in facts_equal.
            if (!JS_IsNull(made_by.get()) && JS_AreTheSame(c, made_by.get(), f.factory.get())) {
                put_in_place_of(target, old, node_morph(kid, old, 0), i, inserted);
                continue;
            }
        }
        tool::handle<node> made;
        node_new_to_old_ex(c, list.kids, j, target, made);
        if (made) {
            target->replace_child(old, made, v);
            ++i;
        } else {
            old->remove(true, v);
        }
    }
}

// The pending exception as {message, stack}.
tool::value error_map(qjs::xcontext& c, JSValueConst e) {
    tool::value map = tool::value::make_map();
    for (const char* name : {"message", "stack"}) {
        hvalue v(JS_IsObject(e) ? JS_GetPropertyStr(c, e, name) : JS_UNDEFINED);
        if (JS_IsException(v.raw())) {
            // A getter that fails while the error is being described must not replace the error
            // itself, so its exception is discarded.
            qjs::drop_exception(c);
            v = hvalue(JS_UNDEFINED);
        }
        tool::ustring text = JS_IsUndefined(v.get())
                                 ? (name[0] == 'm' ? qjs::to_wstring(c, e) : tool::ustring())
                                 : qjs::to_wstring(c, v.get());
        map.set_prop(tool::value(tool::ustring(tool::chars(name))), tool::value(text));
    }
    return map;
}

} // namespace

tool::ustring node_key(context& ctx, const hvalue& kid) {
    auto& c = xc(ctx);
    if (!qjs::is_vnode(c, kid.get())) return tool::ustring();
    hvalue props = qjs::vnode_props(c, kid.get());
    if (!props) return tool::ustring();
    hvalue tag = qjs::vnode_tag(c, kid.get());
    return key_of_props(c, props.get(),
                        JS_IsString(tag.get()) && keyed_by_value(qjs::vnode_tagname(c, kid.get())));
}

tool::ustring node_key_from_props(context& ctx, tool::handle<node> n) {
    auto& c = xc(ctx);
    hvalue props = get_known(c, script_object(n), qjs::hruntime::ATOM_SYMBOL_PROPS);
    // A text node has no script object and leaves here, so el is not null below.
    if (!JS_IsObject(props.get())) return tool::ustring();
    element* el = as_element(n);
    tool::string tag(tag::symbol_name(el->tag));
    return key_of_props(c, props.get(), keyed_by_value(tag));
}

hvalue node_factory(context& ctx, node* n) {
    auto& c = xc(ctx);
    JSValueConst obj = script_object(n);
    if (!JS_IsObject(obj)) return hvalue(JS_NULL);
    hvalue f = get_known(c, obj, qjs::hruntime::ATOM_SYMBOL_FACTORY);
    // Undefined becomes null, so callers have a single value to test for "not made by a
    // component".
    return JS_IsUndefined(f.get()) ? hvalue(JS_NULL) : f;
}

hvalue node_factory(context& ctx, const hvalue& kid) {
    auto& c = xc(ctx);
    return qjs::is_vnode(c, kid.get()) ? qjs::vnode_tag(c, kid.get()) : hvalue(JS_NULL);
}

bool node_equal(context& ctx, const hvalue& kid, tool::handle<node> old) {
    if (!old) return false;
    kid_facts f;
    read_facts(xc(ctx), kid, f);
    return facts_equal(xc(ctx), f, old);
}

tool::handle<node> node_new_to_old(context& ctx, const hvalue& kid, node* parent) {
    auto& c = xc(ctx);
    if (qjs::is_vnode(c, kid.get())) {
        qjs::element_creator_ctx made(c, kid, tool::handle<node>(parent));
        tool::handle<element> el = made.make(false);
        return tool::handle<node>(el.get());
    }
    return tool::handle<node>(new html::text(node_text(c, kid).chars()));
}

void node_new_to_old_ex(context& ctx, tool::array<hvalue>& kids, int index, node* parent,
                        tool::handle<node>& out) {
    // An index outside the list gives a null node, the same answer as a kid that rendered nothing.
    out = index >= 0 && index < kids.size() ? node_new_to_old(ctx, kids[index], parent)
                                            : tool::handle<node>();
}

void update_element_atts_states(context& ctx, element* el, const hvalue& kid, bool) {
    // Runs the prop rules of creation on an existing element. Only make_attributes is called, so
    // no element or kid is made.
    qjs::element_creator_ctx made(xc(ctx), kid, tool::handle<node>(el->parent.ptr()));
    made.make_attributes(el);
}

} // namespace html

namespace qjs {

namespace {

// Gives the component at the root the attributes its parent gave it, as
// its creation did.
void tunnel_stored_props(xcontext& c, html::element* el, const hvalue& value) {
    // Without a script object no props were stored, so there is nothing to carry over.
    if (!el->expando || !is_vnode(c, value.get())) return;
    JSValueConst obj = JS_MKPTR(JS_TAG_OBJECT, el->expando);
    hvalue stored(JS_GetProperty(c, obj, c.known_atoms()[hruntime::ATOM_SYMBOL_PROPS]));
    if (JS_IsException(stored.raw())) throw exec_exception();
    if (!JS_IsObject(stored.get())) return;
    static const char* const names[] = {"id", "class", "name", "type", "key"};
    hvalue got[5];
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        got[i] = hvalue(JS_GetPropertyStr(c, stored.get(), names[i]));
        if (JS_IsException(got[i].raw())) throw exec_exception();
        any |= !JS_IsUndefined(got[i].get());
    }
    if (!any) return;
    // Works on a copy, so the props object the VNode came with stays unchanged; script may still
    // hold it. The null prototype keeps inherited names from being read as props.
    hvalue props(JS_NewObjectProto(c, JS_NULL));
    if (JS_IsException(props.raw())) throw exec_exception();
    if (hvalue given = vnode_props(c, value.get()))
        each_own_key(c, given.get(), [&](JSAtom key) {
            hvalue v(JS_GetProperty(c, given.get(), key));
            if (JS_IsException(v.raw()) || JS_SetProperty(c, props.get(), key, v.copy()) < 0)
                throw exec_exception();
        });
    for (int i = 0; i < 5; ++i) {
        if (JS_IsUndefined(got[i].get())) continue;
        // Stored values overwrite what the component rendered. Only class is merged: rendered "a"
        // with stored "b" gives "a b".
        hvalue set = got[i];
        if (i == 1) {
            hvalue own(JS_GetPropertyStr(c, props.get(), "class"));
            if (JS_IsException(own.raw())) throw exec_exception();
            tool::ustring own_text = JS_IsUndefined(own.get()) || JS_IsNull(own.get())
                                         ? tool::ustring()
                                         : to_wstring(c, own.get());
            if (own_text.length()) {
                tool::ustring text = own_text + tool::ustring(u" ") + to_wstring(c, got[i].get());
                set = hvalue(conv<tool::ustring>::wrap(c, text.chars()));
            }
        }
        if (JS_SetPropertyStr(c, props.get(), names[i], set.copy()) < 0) throw exec_exception();
    }
    // Must happen before the morph, which reads the props from this VNode.
    vnode_set_props(c, value.get(), props);
}

// A script exception that reached the patch: the components on the way may
// take it; else it is reported.
void deliver_patch_error(xcontext& c, html::element* el) {
    // Taking the exception also clears it from the context, so script run by the event handlers
    // starts without a pending one.
    hvalue e(JS_GetException(c));
    html::event_behavior evt(el, el, RX_COMPONENT_ERROR, 0);
    evt.set_data(html::error_map(c, e.get()));
    html::view* v = c.pview();
    // A handler that accepts the event ends the matter; without a view, or if none accepts, the
    // exception is reported.
    if (v && v->send_behavior_event(evt)) return;
    c.report_exception(e.get());
}

} // namespace

// Null comes back for a missing element, for a value that renders nothing and after a script
// exception. In the last case the changes already made stay.
tool::handle<html::element> rx_patch(xcontext& c, tool::handle<html::element> el,
                                     const hvalue& given, unsigned only_children) {
    if (!el) return nullptr;
    hvalue value = given;
    html::morph_options opts;
    // A plain list describes children only, so it is wrapped in a fragment and the element's own
    // attributes stay as they are, whatever only_children says.
    if (JS_IsArray(c, value.get()) > 0 && !is_vnode(c, value.get())) {
        opts.only_children = true;
        value = rx_make_fragment(c, value);
    } else {
        opts.only_children = only_children == 1;
    }
    try {
        tunnel_stored_props(c, el, value);
        html::morpher m(c, opts);
        // Covers the whole patch as the outermost batch; those opened for single nodes during the
        // morph nest inside it and are popped first.
        html::batch b(c.pview(), el);
        if (opts.only_children) {
            m.children_morph(value, el);
            return el;
        }
        tool::handle<html::node> r = m.node_morph(value, tool::handle<html::node>(el.get()), 1);
        return tool::handle<html::element>(html::as_element(r));
    } catch (const exec_exception&) {
        deliver_patch_error(c, el);
        return nullptr;
    }
}

} // namespace qjs
