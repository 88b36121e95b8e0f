// Components: expansion of a component VNode into its host element, the
// carrying of id, class, name, type and key onto the rendered root, update
// requests and re-rendering, and error delivery to componentDidCatch.
#include <algorithm>
#include <climits>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/query_index.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace qjs {

namespace {

// Lifecycle names among the runtime's known atoms.
constexpr unsigned ATOM_COMPONENT_DID_CATCH = 6, ATOM_COMPONENT_DID_UPDATE = 7;

hvalue get(xcontext& c, JSValueConst obj, const char* name) {
    hvalue v(JS_GetPropertyStr(c, obj, name));
    if (JS_IsException(v.raw())) throw exec_exception();
    return v;
}

hvalue get(xcontext& c, JSValueConst obj, unsigned known_atom) {
    hvalue v(JS_GetProperty(c, obj, c.known_atoms()[known_atom]));
    if (JS_IsException(v.raw())) throw exec_exception();
    return v;
}

hvalue call(xcontext& c, JSValueConst fn, JSValueConst self, int argc, JSValueConst* argv) {
    hvalue r(JS_Call(c, fn, self, argc, argv));
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) throw exec_exception();
    return r;
}

} // namespace

bool is_reactor_class(xcontext& c, JSValueConst tag, hvalue& proto, hvalue& render, hvalue& this_fn) {
    if (!JS_IsFunction(c, tag) || !JS_IsConstructor(c, tag)) return false;
    proto = hvalue(JS_GetProperty(c, tag, c.known_atoms()[hruntime::ATOM_PROTOTYPE]));
    if (JS_IsException(proto.raw())) throw exec_exception();
    if (!JS_IsObject(proto.get())) return false;
    render = get(c, proto.get(), "render");
    if (!JS_IsFunction(c, render.get())) return false;
    this_fn = get(c, proto.get(), "this");
    if (!JS_IsFunction(c, this_fn.get())) this_fn.clear();
    return true;
}

bool merge_props(xcontext& c, JSValueConst destination, JSValueConst source, unsigned& changes) {
    if (JS_AreTheSame(c, destination, source)) return true;
    if (JS_IsArray(c, source) > 0 && JS_IsArray(c, destination) > 0) {
        int64_t length = 0;
        if (JS_GetPropertyLength(c, &length, source) < 0) throw exec_exception();
        for (uint32_t i = 0; i < uint32_t(std::min<int64_t>(length, INT32_MAX)); ++i) {
            hvalue s(JS_GetPropertyUint32(c, source, i)), d(JS_GetPropertyUint32(c, destination, i));
            if (JS_IsException(s.raw()) || JS_IsException(d.raw())) throw exec_exception();
            if (JS_AreTheSame(c, s.get(), d.get())) continue;
            if (JS_SetPropertyInt64(c, destination, i, s.copy()) < 0) throw exec_exception();
            ++changes;
        }
        ++changes;
        return true;
    }
    if (JS_IsObject(source) && JS_IsObject(destination)) {
        each_own_key(c, source, [&](JSAtom key) {
            hvalue s(JS_GetProperty(c, source, key)), d(JS_GetProperty(c, destination, key));
            if (JS_IsException(s.raw()) || JS_IsException(d.raw())) throw exec_exception();
            if (JS_AreTheSame(c, s.get(), d.get())) return;
            if (JS_SetProperty(c, destination, key, s.copy()) < 0) throw exec_exception();
            ++changes;
        });
        return true;
    }
    ++changes;
    return true;
}

tool::handle<html::element> rx_component_update(xcontext& c, tool::handle<html::element> el, const hvalue& props) {
    hvalue obj(wrap_element(c, el));
    if (JS_IsObject(props.get())) {
        unsigned changes = 0;
        merge_props(c, obj.get(), props.get(), changes);
        if (!changes) return el;
    }
    if (html::view* v = c.pview())
        v->post_behavior_event(html::event_behavior(el, el, RX_UPDATE_REQUEST, 0), true);
    return el;
}

bool rx_do_component_update(xcontext& c, tool::handle<html::element> el, uint32_t reason) {
    try {
        hvalue obj(wrap_element(c, el));
        if (!JS_IsObject(obj.get())) return false;
        hvalue render = get(c, obj.get(), "render");
        if (!JS_IsFunction(c, render.get())) render = get(c, obj.get(), hruntime::ATOM_SYMBOL_FACTORY);
        if (!JS_IsFunction(c, render.get())) return false;
        hvalue result;
        if (reason == 0) {
            result = call(c, render.get(), obj.get(), 0, nullptr);
        } else {
            hvalue props = get(c, obj.get(), hruntime::ATOM_SYMBOL_PROPS);
            hvalue kids = get(c, obj.get(), hruntime::ATOM_SYMBOL_KIDS);
            JSValueConst args[2] = {props.get(), kids.get()};
            result = call(c, render.get(), obj.get(), 2, args);
        }
        if (!is_vnode(c, result.get())) return false;
        // The host takes the tag of what it renders now, as when it was made;
        // a component root is expanded, and tagged, by the patch.
        if (JS_IsString(vnode_tag(c, result.get()).get())) html::take_root_tag(c, el, result);
        rx_patch(c, el, result, 0);
        hvalue did_update = get(c, obj.get(), ATOM_COMPONENT_DID_UPDATE);
        if (JS_IsFunction(c, did_update.get())) call(c, did_update.get(), obj.get(), 0, nullptr);
        return true;
    } catch (const exec_exception&) {
        c.report_exception();
    } catch (const om::error& e) {
        e.raise(c);
        c.report_exception();
    }
    return false;
}

bool rx_do_component_error(xcontext& c, tool::handle<html::element> el, const tool::value& error,
                           tool::handle<html::element> source) {
    try {
        hvalue obj(wrap_element(c, el));
        if (!JS_IsObject(obj.get())) return false;
        hvalue catcher = get(c, obj.get(), ATOM_COMPONENT_DID_CATCH);
        if (!JS_IsFunction(c, catcher.get())) return false;
        hvalue err(c.wrap(error));
        hvalue src(wrap_element(c, source));
        JSValueConst args[2] = {err.get(), src.get()};
        hvalue r = call(c, catcher.get(), obj.get(), 2, args);
        return !(JS_IsBool(r.get()) && !JS_VALUE_GET_BOOL(r.get()));
    } catch (const exec_exception&) {
        c.report_exception();
        return true;
    }
}

} // namespace qjs

namespace html {

using qjs::hvalue;

namespace {

unsigned tag_id_of(const tool::string& name) { return symbol_id(tag::symbol(name, true)); }

// A new host: the placeholder `object` until the render names its tag. The
// context holds it until it is inserted, so it keeps its script object (the
// instance, the stored props) and lets go of it with the context.
tool::handle<element> new_host(qjs::xcontext& c) {
    tool::handle<element> h(new element(tag_id_of(tool::string("object"))));
    h->pending_mount = true;
    h->component_host = true;
    c.add_detached_node(h);
    return h;
}

// The instance becomes the element's script object: an Element object takes
// the element as its engine object; the previous object lets go of it.
void bind_instance(qjs::xcontext& c, element* el, JSValueConst instance) {
    if (el->expando) {
        JSValue old = JS_MKPTR(JS_TAG_OBJECT, el->expando);
        void* p = nullptr;
        JSClassID id = JS_GetClassID(old, &p);
        el->expando = nullptr;
        if (p == el && (id == qjs::Element_class_id || id == qjs::SVGElement_class_id)) {
            JS_SetOpaque(old, nullptr);
            el->release(); // the old object's reference; the caller holds el
        }
        JS_FreeValue(c, old);
    }
    void* p = nullptr;
    JSClassID id = JS_GetClassID(instance, &p);
    if (!p && (id == qjs::Element_class_id || id == qjs::SVGElement_class_id)) {
        el->add_ref();
        JS_SetOpaque(instance, el);
    }
    el->expando = JS_VALUE_GET_PTR(JS_DupValue(c, instance));
}

hvalue construct(qjs::xcontext& c, JSValueConst cls, JSValueConst props, JSValueConst kids) {
    JSValueConst args[2] = {props, kids};
    hvalue r(JS_CallConstructor(c, cls, 2, args));
    c.check_pending_job_status();
    if (JS_IsException(r.raw())) throw qjs::exec_exception();
    return r;
}

} // namespace

// The render output's tag names the host's tag. A host already shown is
// styled and laid out anew: its box may change kind (a paragraph that
// becomes a table), and its children's selectors may name the tag.
void take_root_tag(qjs::xcontext& c, element* host, const hvalue& root) {
    if (!host) return;
    tool::string name = qjs::vnode_tagname(c, root.get());
    if (name.is_empty() || name == "fragment") return;
    const unsigned t = tag_id_of(name);
    if (host->tag_id() == t) return;
    host->tag = t;
    html::note_dom_change();
    view* v = c.pview();
    if (!v || !host->is_connected()) return;
    v->refresh(host, recti());
    host->drop_layout_tree(v, true);
    v->add_to_update(host, CHANGE_MODEL);
}

namespace {

hvalue expand_class(qjs::xcontext& c, const hvalue& vnode, JSValueConst cls, const hvalue& render,
                    const hvalue& this_fn, tool::handle<node>& host, node* parent) {
    hvalue props = qjs::vnode_props(c, vnode.get());
    if (!props) props = hvalue(JS_NULL);
    hvalue kids = vnode_flatten_kids(c, vnode);
    if (!kids) kids = hvalue(JS_NULL);
    hvalue parent_object(parent ? qjs::wrap_node(c, parent) : JS_NULL);
    hvalue instance;
    try {
        if (element* h = as_element(host)) {
            hvalue current(qjs::wrap_element(c, h));
            if (JS_IsObject(current.get()) && JS_IsInstanceOf(c, current.get(), cls) > 0) {
                instance = current;
            } else {
                tool::handle<element> held(h);
                if (qjs::xview* xv = qjs::xview_of(c)) xv->on_element_unmount(c, h);
                instance = construct(c, cls, props.get(), kids.get());
                h->component_host = true;
                bind_instance(c, h, instance.get());
                if (view* v = c.pview()) {
                    tool::handle<document> d(h->doc());
                    v->post(tool::handle<tool::functor>(new tool::void_function_functor([held, d]() {
                                qjs::xcontext xc(d.get());
                                qjs::xview* xv = xc.ctx ? qjs::xview_of(xc) : nullptr;
                                if (xv) xv->on_element_mount(xc, held, false);
                            })),
                            false);
                }
            }
        } else {
            tool::handle<element> made = new_host(c);
            host = made.get();
            instance = construct(c, cls, props.get(), kids.get());
            bind_instance(c, made, instance.get());
        }
        JSValueConst args[3] = {props.get(), kids.get(), parent_object.get()};
        if (this_fn) {
            hvalue ignored(JS_Call(c, this_fn.get(), instance.get(), 3, args));
            c.check_pending_job_status();
            if (JS_IsException(ignored.raw())) throw qjs::exec_exception();
        }
        hvalue r(JS_Call(c, render.get(), instance.get(), 3, args));
        c.check_pending_job_status();
        if (JS_IsException(r.raw())) throw qjs::exec_exception();
        if (!qjs::is_vnode(c, r.get())) throw qjs::om::type_error("render() must return vnode");
        hvalue root = node_element_expand(c, r, host, parent);
        if (!qjs::is_vnode(c, root.get())) return root;
        if (qjs::is_fragment(c, root.get())) throw qjs::om::type_error("render() must not return fragment");
        take_root_tag(c, as_element(host), root);
        return root;
    } catch (const qjs::exec_exception&) {
        c.report_exception();
        return hvalue(JS_NULL);
    }
}

hvalue expand_function(qjs::xcontext& c, const hvalue& vnode, JSValueConst fn, tool::handle<node>& host,
                       node* parent) {
    hvalue props = qjs::vnode_props(c, vnode.get());
    if (!props) props = hvalue(JS_NULL);
    hvalue kids = vnode_flatten_kids(c, vnode);
    if (!kids) kids = hvalue(JS_NULL);
    hvalue parent_object(parent ? qjs::wrap_node(c, parent) : JS_NULL);
    if (!as_element(host)) host = new_host(c).get();
    try {
        hvalue self(qjs::wrap_element(c, as_element(host)));
        JSValueConst args[3] = {props.get(), kids.get(), parent_object.get()};
        hvalue r(JS_Call(c, fn, self.get(), 3, args));
        c.check_pending_job_status();
        if (JS_IsException(r.raw())) throw qjs::exec_exception();
        if (!qjs::is_vnode(c, r.get())) return r;
        hvalue root = node_element_expand(c, r, host, parent);
        if (qjs::is_vnode(c, root.get())) take_root_tag(c, as_element(host), root);
        return root;
    } catch (const qjs::exec_exception&) {
        c.report_exception();
        return hvalue(JS_NULL);
    }
}

} // namespace

hvalue node_element_expand(context& ctx, const hvalue& vnode, tool::handle<node>& host, node* parent) {
    auto& c = static_cast<qjs::xcontext&>(ctx);
    if (!qjs::is_vnode(c, vnode.get())) return hvalue(JS_NULL);
    hvalue tag = qjs::vnode_tag(c, vnode.get());
    if (JS_IsString(tag.get())) return vnode;
    hvalue result;
    hvalue proto, render, this_fn;
    if (qjs::is_reactor_class(c, tag.get(), proto, render, this_fn))
        result = expand_class(c, vnode, tag.get(), render, this_fn, host, parent);
    else if (JS_IsFunction(c, tag.get()))
        result = expand_function(c, vnode, tag.get(), host, parent);
    else
        return hvalue(JS_NULL);
    if (qjs::is_vnode(c, result.get())) {
        tunnel_atts(c, result, vnode);
        return result;
    }
    if (JS_IsArray(c, result.get()) > 0) return result;
    return hvalue(JS_NULL);
}

void tunnel_atts(qjs::xcontext& c, const hvalue& destination, const hvalue& source) {
    hvalue from = qjs::vnode_props(c, source.get());
    hvalue to = qjs::vnode_props(c, destination.get());
    if (!from || !to) return;
    static const char* const names[] = {"id", "name", "type", "key"};
    for (const char* n : names) {
        hvalue v(JS_GetPropertyStr(c, from.get(), n));
        if (JS_IsException(v.raw())) throw qjs::exec_exception();
        if (v && JS_SetPropertyStr(c, to.get(), n, v.copy()) < 0) throw qjs::exec_exception();
    }
    hvalue cls(JS_GetPropertyStr(c, from.get(), "class"));
    if (JS_IsException(cls.raw())) throw qjs::exec_exception();
    if (!cls) return;
    hvalue own(JS_GetPropertyStr(c, to.get(), "class"));
    if (JS_IsException(own.raw())) throw qjs::exec_exception();
    hvalue merged = cls;
    if (own) {
        tool::ustring own_text = qjs::to_wstring(c, own.get());
        if (own_text.length()) {
            tool::ustring text = own_text + tool::ustring(u" ") + qjs::to_wstring(c, cls.get());
            merged = hvalue(qjs::conv<tool::ustring>::wrap(c, text.chars()));
        }
    }
    if (JS_SetPropertyStr(c, to.get(), "class", merged.copy()) < 0) throw qjs::exec_exception();
}

} // namespace html
