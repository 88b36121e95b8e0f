// Building document nodes from virtual nodes: the props rules (attributes,
// states, handlers, style), children, and the Element members content,
// append and prepend.
#include <cstring>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/reactor/signal.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/name.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"

namespace qjs {

namespace {

// Picks the prop values that may become attribute text. BigInt is not among them, so
// crack_attribute tests for it separately under "value" and refuses it for an ordinary attribute.
bool is_primitive_text(JSValueConst v) {
    return JS_IsString(v) || JS_IsNumber(v) || JS_IsBool(v);
}

// What `typeof` says of the value.
const char* type_name(JSContext* ctx, JSValueConst v) {
    if (JS_IsSymbol(v)) return "symbol";
    if (JS_IsBigInt(ctx, v)) return "bigint";
    if (JS_IsFunction(ctx, v)) return "function";
    return "object";
}

// Props that are states and attributes at once.
bool is_state_attribute(tool::chars name) {
    // crack_attribute writes an ordinary name once, as an attribute, but a name listed here twice,
    // as a state and as an attribute.
    static const char* const names[] = {"disabled", "checked", "expanded", "collapsed", "readonly"};
    for (const char* n : names)
        if (name == tool::chars(n)) return true;
    return false;
}

// "false", "no" and "off" are false; every other text, the empty one too, true.
bool text_truth(const tool::ustring& s) { return !(s == u"false" || s == u"no" || s == u"off"); }

// Handler names are folded before they become keys, so onClick and onclick share one entry in
// handlers and the later one wins. The copy is needed because to_lower works in place.
tool::string lowered(tool::chars name) {
    tool::string s(name);
    s.to_lower();
    return s;
}

unsigned name_symbol(tool::chars name) { return gool::name::symbol(name); }

// A handler prop becomes a Reactor-made subscription of the target, or
// gives its function to the equal one made before.
void subscribe_handler(html::event_target& target, tool::wchars event_name, const hvalue& fn) {
    // The candidate is parsed before the search because match needs a complete subscription to
    // compare with. When an equal one is found, the candidate goes away with its handle.
    tool::handle<subscription> s(new subscription());
    s->parse(event_name);
    s->marked = 1;
    for (const auto& existing : target.subscriptions)
        if (existing->match(*s)) {
            // Swapping only the function keeps updates from piling up subscriptions: an onclick
            // patched ten times is still one subscription, and it calls the function given last.
            static_cast<subscription*>(existing.get())->handler = fn;
            return;
        }
    s->handler = fn;
    // Group and code are announced only for a new subscription; a swapped function changes
    // neither.
    target.wants_event_handler(s->group, s->code);
    target.subscriptions.push(s.get());
}

} // namespace

// --- the signal collector ----------------------------------------------------

element_ctx_in_make::element_ctx_in_make(const xcontext& c) : context(c) {
    // Collectors form a stack along nested make calls: the context points at the innermost one and
    // previous links to the one around it, which lets signals be handed outwards.
    previous = c.set_element_ctx_in_make(this);
}

// Runs when make throws too, so the context is never left pointing at a collector that has gone
// out of scope.
element_ctx_in_make::~element_ctx_in_make() { context.set_element_ctx_in_make(previous); }

// --- the creation context ----------------------------------------------------

element_creator_ctx::element_creator_ctx(xcontext& c, const hvalue& vn, tool::handle<html::node> p)
    : context(c), vnode(vn), parent(p) {}

// Expands the VNode, finds or creates the element, applies the props, then makes the kids and
// attaches them. Null means there is no single element to place: either nothing was rendered, or
// the VNode was a fragment, whose nodes are already in the parent or still wait in nodes.
tool::handle<html::element> element_creator_ctx::make(bool kids_at_start) {
    element_ctx_in_make collector(context);
    // Kept because the next step overwrites vnode with its expansion. Comparing the two later
    // tells whether a component was expanded, and the original holds the factory and props to
    // remember.
    hvalue supplied = vnode;
    tool::handle<html::node> host;
    vnode = html::node_element_expand(context, supplied, host, parent);
    // A component may render nothing, null for instance; no element is made then and nodes stays
    // empty.
    if (!is_vnode(context, vnode.get())) return nullptr;

    html::view* v = context.pview();
    bool fragment_mode = false;
    if (html::element* h = as_element(host)) {
        element = h;
    } else if (is_fragment(context, vnode.get())) {
        fragment_mode = true;
        // A fragment has no element of its own. Its kids go straight into the parent if that is an
        // element; otherwise element is null and the nodes wait for the caller.
        element = as_element(parent);
        if (v && element) v->mutator_rq(element, 1);
    } else {
        tool::string name = vnode_tagname(context, vnode.get());
        element = new html::element(html::symbol_id(html::tag::symbol(name, true)));
    }
    if (!fragment_mode) {
        // Props are applied before the kids exist and before the caller places the element, so a
        // new element takes them by plain assignment in make_attributes. A fragment has nothing to
        // carry them.
        make_attributes(nullptr);
        if (element && style_set) element->forced_style_set(style_set.get());
    }

    tool::array<hvalue> kids = html::vnode_children(context, vnode, element ? element.get() : parent.get());
    for (int i = 0; i < kids.size(); ++i)
        crack_child(unsigned(i), kids[i]);
    // The nodes are attached in one call after all kids are made. kids_at_start matters for a
    // fragment, whose target may already have content: prepend passes true so that its kids come
    // first.
    if (element && nodes.size()) {
        if (kids_at_start) element->insert_nodes(0, nodes.items(), v);
        else element->append_nodes(nodes.items(), v);
        // These nodes are in the tree now. Were they left here, crack_child would take them from
        // nested.nodes and place them a second time.
        if (fragment_mode) nodes.clear();
    }

    if (!fragment_mode && element && !JS_AreTheSame(context, supplied.get(), vnode.get())) {
        // A component made its own host: the host remembers how it was made,
        // so an update can render it again.
        hvalue object(wrap_element(context, element));
        if (JS_IsObject(object.get())) {
            const uint32_t* atoms = context.known_atoms();
            auto keep = [&](unsigned atom, hvalue value) {
                // QuickJS takes over the reference it is given here, hence tearoff. Without the
                // enumerable flag these properties stay out of ordinary key listings.
                JS_DefinePropertyValue(context, object.get(), atoms[atom], value.tearoff(),
                                       JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
            };
            keep(hruntime::ATOM_SYMBOL_FACTORY, vnode_tag(context, supplied.get()));
            hvalue props = vnode_props(context, supplied.get());
            keep(hruntime::ATOM_SYMBOL_PROPS, props ? props : hvalue(JS_NULL));
            // The kids are remembered only for a host that read signals, since that host must be
            // able to render again by itself, with no parent there to supply them.
            if (collector.signals.size()) {
                hvalue kids_of = vnode_kids(context, supplied.get());
                keep(hruntime::ATOM_SYMBOL_KIDS, kids_of ? kids_of : hvalue(JS_NULL));
                // The host renders again when a signal it read changes.
                for (const hvalue& s : collector.signals)
                    if (signal* sig = signal_ptr_of(s.get())) sig->attach_element(element);
            }
        }
    } else if (collector.previous) {
        // A plain element or a fragment is no component host, so what was read beneath it moves to
        // the enclosing collector and ends up with the nearest component host around it.
        for (const hvalue& s : collector.signals)
            collector.previous->signals.push(s);
    }
    if (fragment_mode) {
        // Clearing element as well keeps the parent, which was only borrowed as the target, from
        // being taken for a newly made element.
        tool::handle<html::element> none;
        element = none;
        return none;
    }
    return element;
}

// Serves creation, with null and element already set, and patching, with the existing element.
// Props are first sorted into attributes, states, handlers and style, then applied in that order,
// so that a bad prop throws before the element is touched.
void element_creator_ctx::make_attributes(tool::handle<html::element> el) {
    if (el) element = el;
    if (!element || !is_vnode(context, vnode.get())) return;
    if (hvalue props = vnode_props(context, vnode.get())) {
        each_own_key(context, props.get(), [&](JSAtom key) {
            hvalue value(JS_GetProperty(context, props.get(), key));
            // A getter among the props can throw. exec_exception only unwinds the C++ side; the
            // script's exception stays pending in the context.
            if (JS_IsException(value.raw())) throw exec_exception();
            tool::string name = atom_text(context, key);
            crack_attribute(name.chars(), value);
        });
    }
    // A new element takes the props in their order; an element in use
    // changes through the model, which tells its behaviors and styles.
    if (!element->is_connected() && !element->atts.size()) element->atts = attributes;
    else element->set_attributes(context, attributes, true);
    element->set_states(context, states, false);
    for (int i = 0; i < handlers.size(); ++i) {
        tool::chars name = handlers.key(i).chars();
        // This longer prefix goes to the window, not the element: "window-onsize" has 9 characters
        // cut and subscribes "size" on the xview. Without an xview the handler is skipped.
        if (name.starts_with(tool::chars("window-on"))) {
            if (xview* xv = xview_of(context)) {
                tool::ustring event(tool::chars(name.start + 9, name.length - 9));
                subscribe_handler(*xv, event.chars(), handlers.value(i));
            }
        } else if (name.starts_with(tool::chars("on"))) {
            // Two characters are cut, so "onclick" subscribes "click".
            tool::ustring event(tool::chars(name.start + 2, name.length - 2));
            subscribe_handler(*element, event.chars(), handlers.value(i));
        }
    }
    // Applied last, after the attributes, so it works on an element that already has its new style
    // attribute, if one was given.
    if (style) set_element_style(context, element, style.get());
}

om::type_error element_creator_ctx::prop_error(tool::chars name, JSValueConst v) const {
    tool::string tag = vnode_tagname(context, vnode.get()), n(name), message;
    message.format("JSX:invalid property value of type %s for attribute %s of %s element\n", type_name(context, v),
                   n.c_str(), tag.c_str());
    return om::type_error(message.c_str());
}

// Sorts one prop by name first and by type second. The order matters: "value", "state-", "style"
// and a non-string "styleset" must be caught before the function and null tests, which would treat
// them as ordinary props.
void element_creator_ctx::crack_attribute(tool::chars name, const hvalue& value) {
    JSValueConst v = value.get();
    if (name == tool::chars("value")) {
        // The state takes the value in its own type, even null or an object; only simple values
        // also become attribute text. For value={5} the state holds the number and the attribute
        // reads "5".
        states.set(name_symbol(name), conv<tool::value>::unwrap(context, v));
        if (is_primitive_text(v) || JS_IsBigInt(context, v))
            attributes.set(html::ATTR_VALUE, to_wstring(context, v).chars());
        return;
    }
    if (name.starts_with(tool::chars("state-"))) {
        // Six characters are cut, so "state-current" sets the state "current" and no attribute.
        states.set(name_symbol(tool::chars(name.start + 6, name.length - 6)), conv<tool::value>::unwrap(context, v));
        return;
    }
    if (name == tool::chars("style")) {
        if (JS_IsNull(v) || JS_IsUndefined(v)) return;
        // An object is kept for set_element_style, while anything else is written as the text of
        // the style attribute.
        if (JS_IsObject(v)) style = value;
        else attributes.set(html::ATTR_STYLE, to_wstring(context, v).chars());
        return;
    }
    if (name == tool::chars("styleset") && !JS_IsString(v)) {
        style_set = html::style_bag::of(asset_ptr_of(context, v));
        // The value must wrap a style bag. A string styleset never gets here and becomes a plain
        // attribute below.
        if (!style_set) throw prop_error(name, v);
        return;
    }
    if (JS_IsFunction(context, v)) {
        handlers[lowered(name)] = value;
        return;
    }
    // Null and undefined count as a prop that was not given, so a conditional prop can be switched
    // off without an error.
    if (JS_IsNull(v) || JS_IsUndefined(v)) return;
    if (!is_primitive_text(v)) throw prop_error(name, v);
    tool::ustring text = to_wstring(context, v);
    // Text needs its own reading because a non-empty script string is truthy: disabled="no" gives
    // the state false, disabled="" gives true. Numbers and booleans are converted directly.
    if (is_state_attribute(name))
        states.set(name_symbol(name), JS_IsString(v) ? tool::value(text_truth(text)) : conv<tool::value>::unwrap(context, v));
    unsigned sym = name_symbol(name);
    // A name without a symbol is stored under its text, so custom attributes are not lost.
    if (sym == 0xFFFFFFFFu) attributes.set_unlisted(name, text.chars());
    else attributes.set(sym, text.chars());
}

void element_creator_ctx::crack_child(unsigned, const hvalue& kid) {
    if (is_vnode(context, kid.get())) {
        // The kid's parent is the element being made; inside a fragment without one, it is the
        // parent that fragment was given.
        element_creator_ctx nested(context, kid, element ? tool::handle<html::node>(element.get()) : parent);
        tool::handle<html::element> made = nested.make(false);
        if (made) nodes.push(tool::handle<html::node>(made.get()));
        else
            for (const auto& n : nested.nodes)
                nodes.push(n);
        return;
    }
    JSValueConst v = kid.get();
    // Only false, null and undefined vanish, so {cond && <b/>} leaves no trace when cond is false.
    // True and 0 do become text.
    if (JS_IsNull(v) || JS_IsUndefined(v) || (JS_IsBool(v) && !JS_VALUE_GET_BOOL(v))) return;
    tool::ustring text = to_wstring(context, v);
    nodes.push(tool::handle<html::node>(new html::text(text.chars())));
}

// --- content, append, prepend ------------------------------------------------

namespace {

html::element* content_target(html::element* el) {
    html::element* content = content_element(el);
    if (!content) throw om::type_error("operation disabled");
    return content;
}

// A batch of the view on the element for the length of a block; nothing
// without a view.
struct batch {
    batch(xcontext& c, html::element* el) : v(c.pview()) {
        // Pop must answer a successful push only, so the result is remembered.
        if (v) pushed = v->mutator_push(el);
    }
    ~batch() {
        if (pushed) v->mutator_pop();
    }
    html::view* v;
    bool pushed = false;
};

// The nodes an array gives: its VNodes made, its nodes taken, the rest skipped.
tool::array<tool::handle<html::node>> collect_nodes(xcontext& c, html::element* el, const hvalue& array) {
    tool::array<tool::handle<html::node>> out;
    // The array is unpacked into its own list first, so script run while making one item cannot
    // disturb the loop.
    for (const hvalue& item : conv<tool::array<hvalue>>::unwrap(c, array.get())) {
        if (is_vnode(c, item.get())) {
            element_creator_ctx made(c, item, tool::handle<html::node>(el));
            if (tool::handle<html::element> n = made.make(false)) out.push(tool::handle<html::node>(n.get()));
        } else if (html::node* n = node_ptr_of(c, item.get())) {
            out.push(tool::handle<html::node>(n));
        }
    }
    return out;
}

// Places nodes before the child at index, else after the last child.
void put_before(xcontext& c, html::element* el, tool::slice<tool::handle<html::node>> nodes, int index) {
    // index counts child elements, whereas insert_nodes wants a position among all nodes, text
    // included; node_index translates between the two.
    html::element* at = index != NO_INDEX ? el->child(index) : nullptr;
    if (at) el->insert_nodes(at->node_index(), nodes, c.pview());
    else el->append_nodes(nodes, c.pview());
}

tool::bytes bytes_of(const tool::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.c_str()), s.length());
}

bool insert_markup(xcontext& c, html::element* el, const hvalue& value, unsigned mode) {
    html::view* v = c.pview();
    if (!v) throw om::type_error("operation disabled");
    // bytes_of only points into the string, so text must stay alive until set_element_html
    // returns.
    tool::string text = conv<tool::string>::unwrap(c, value.get());
    tool::handle<html::element> target(el);
    html::document* d = c.pdoc();
    return v->set_element_html(target, bytes_of(text), mode, d ? d->url : tool::string());
}

// content, append and prepend share their shape: where (or whether) the
// made nodes go differs.
enum class place { replace, at_end, at_start };

// Tries the value as a VNode, an array, a node and at last as text. VNode comes before array, so a
// VNode is never read as a list.
bool render_into(xcontext& c, html::element* given, const hvalue& value, place where, int index) {
    tool::handle<html::element> el(content_target(given));
    JSValueConst v = value.get();
    html::view* view = c.pview();
    if (is_vnode(c, v)) {
        batch b(c, el);
        // The old content goes before the new is made. If a component throws while rendering, the
        // element stays empty.
        if (where == place::replace) el->clear(view);
        element_creator_ctx made(c, value, tool::handle<html::node>(el.get()));
        tool::handle<html::element> n = made.make(where == place::at_start);
        // Nothing is left to place: a fragment has put its kids into el itself, or the component
        // rendered nothing. Both count as success.
        if (!n) return true;
        tool::handle<html::node> node(n.get());
        if (where == place::at_start) el->insert(0, node, view);
        else if (where == place::at_end) put_before(c, el, tool::slice<tool::handle<html::node>>(&node, 1), index);
        else el->append(node, view);
        return true;
    }
    if (JS_IsArray(c, v) > 0) {
        batch b(c, el);
        if (where == place::replace) el->clear(view);
        tool::array<tool::handle<html::node>> nodes = collect_nodes(c, el, value);
        if (where == place::at_start) el->insert_nodes(0, nodes.items(), view);
        else if (where == place::at_end) put_before(c, el, nodes.items(), index);
        else el->append_nodes(nodes.items(), view);
        return true;
    }
    if (html::node* n = node_ptr_of(c, v)) {
        // The handle is taken before clear because the node may be a child of el, and clearing
        // would otherwise drop the tree's hold on it.
        tool::handle<html::node> node(n);
        if (where == place::replace) {
            el->clear(view);
            el->append(node, view);
        } else if (where == place::at_start) {
            el->insert(0, node, view);
        } else {
            put_before(c, el, tool::slice<tool::handle<html::node>>(&node, 1), index);
        }
        return true;
    }
    if (where == place::replace) {
        // As content a string is parsed as markup and any other value is shown as text, so
        // content("<b>x</b>") makes an element while content(12) shows 12.
        if (JS_IsString(v)) set_inner_html(c, el, bytes_of(conv<tool::string>::unwrap(c, v)));
        else set_inner_text(c, el, to_wstring(c, v).chars());
        return true;
    }
    return insert_markup(c, el, value, where == place::at_start ? 1 : 2);
}

} // namespace

bool rx_content(xcontext& c, tool::handle<html::element> el, const hvalue& value) {
    return render_into(c, el, value, place::replace, NO_INDEX);
}

bool rx_append(xcontext& c, tool::handle<html::element> el, const hvalue& value, int index) {
    return render_into(c, el, value, place::at_end, index);
}

bool rx_prepend(xcontext& c, tool::handle<html::element> el, const hvalue& value) {
    return render_into(c, el, value, place::at_start, NO_INDEX);
}

JSValue create_from_vnode(xcontext& c, const hvalue& vnode) {
    try {
        element_creator_ctx made(c, vnode, nullptr);
        // Null for a top-level fragment too: without a parent there is no element to return.
        tool::handle<html::element> el = made.make(false);
        if (!el) return JS_NULL;
        c.add_detached_node(el);
        return wrap_element(c, el);
    } catch (const exec_exception&) {
        return JS_EXCEPTION; // the script's exception, pending
    }
}

JSValue Element_content(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(ctx, self, [&](xcontext& c, tool::handle<html::element> el) {
        // The arguments are one content list: several, or none (`content()`,
        // `content(...[])`), which empties the element.
        hvalue value = argc != 1 ? hvalue(conv<tool::array<hvalue>>::wrap(ctx, args_to_array(ctx, argc, argv)))
                                 : arg_at(ctx, argc, argv, 0);
        return JS_NewBool(ctx, rx_content(c, el, value));
    });
}

JSValue Element_append(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(ctx, self, [&](xcontext& c, tool::handle<html::element> el) {
        int index = argc > 1 ? to_optional_int(ctx, argv[1]) : NO_INDEX;
        return JS_NewBool(ctx, rx_append(c, el, arg_at(ctx, argc, argv, 0), index));
    });
}

JSValue Element_prepend(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(ctx, self, [&](xcontext& c, tool::handle<html::element> el) {
        return JS_NewBool(ctx, rx_prepend(c, el, arg_at(ctx, argc, argv, 0)));
    });
}

JSValue Element_componentUpdate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(ctx, self, [&](xcontext& c, tool::handle<html::element> el) {
        return wrap_element(ctx, rx_component_update(c, el, arg_at(ctx, argc, argv, 0)));
    });
}

JSValue Element_patch(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(ctx, self, [&](xcontext& c, tool::handle<html::element> el) {
        // Three cases: 1 for true, 0 for false and 255 for not given. rx_patch compares with 1, so
        // the last two both patch the element itself.
        unsigned only = argc > 1 && !JS_IsUndefined(argv[1]) ? unsigned(JS_ToBool(ctx, argv[1]) > 0) : 255u;
        tool::handle<html::element> r = rx_patch(c, el, arg_at(ctx, argc, argv, 0), only);
        return r ? wrap_element(ctx, r) : JS_NULL;
    });
}

} // namespace qjs
