#pragma once
// The Reactor: virtual nodes (VNode), the JSX factory, elements built from
// virtual nodes, function and class components, and the Element members that
// render virtual nodes (content, append, prepend, componentUpdate).
//
// A VNode is an ordinary script array [tag, props, kids] carrying a mark
// under a private name of the runtime: scripts can neither see nor forge nor
// remove it, so a hand-written three-item array is never a VNode.
//
// Files: vnode.cpp (the mark, the factory, accessors, flattening of kids),
// element_creator.cpp (building nodes, props rules, content/append/prepend),
// patch.cpp (keyed reconciliation: patching elements against vnodes),
// element_animations.cpp (animate, replaceContent, morphContent),
// components.cpp (expansion, tunnelling, updates, errors),
// reactor_namespace.cpp (the global Reactor object), reactor_ctl.cpp (the
// "reactor" behavior and mounting).
#include <cstdint>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/css/style_vars.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/morph.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {
class node;
class element;
class style_bag;
using attribute_bag_v = style_vars;
} // namespace html

namespace qjs {

class context;
class xview;

// --- Virtual nodes (vnode.cpp) ---------------------------------------------

// The JSX factory: a new marked array of the arguments.
JSValue reactor_jsx(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// A marked fast array of exactly three items whose props are null or an
// object and whose kids are null or an array.
bool is_vnode(JSContext* ctx, JSValueConst v);
hvalue vnode_tag(JSContext* ctx, JSValueConst vnode);
// The tag as UTF-8 text (a function's text for components).
tool::string vnode_tagname(JSContext* ctx, JSValueConst vnode);
// Props when they are an object / kids when they are an array; else nothing.
hvalue vnode_props(JSContext* ctx, JSValueConst vnode);
hvalue vnode_kids(JSContext* ctx, JSValueConst vnode);
void vnode_set_props(JSContext* ctx, JSValueConst vnode, const hvalue& props);
// Calls f(atom) for each own enumerable key of obj (strings and symbols, in
// property order); a failing listing throws exec_exception.
template <typename F> void each_own_key(JSContext* ctx, JSValueConst obj, F&& f) {
    JSPropertyEnum* keys = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &keys, &count, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
        throw exec_exception();
    struct freer {
        JSContext* ctx;
        JSPropertyEnum* keys;
        uint32_t count;
        ~freer() { js_free_prop_enum(ctx, keys, count); }
    } free_keys{ctx, keys, count};
    for (uint32_t i = 0; i < count; ++i)
        f(keys[i].atom);
}
// Its tag text is empty or "fragment".
bool is_fragment(JSContext* ctx, JSValueConst vnode);
// ["fragment", null, array], marked.
hvalue rx_make_fragment(JSContext* ctx, const hvalue& array);

// --- Building nodes (element_creator.cpp) ----------------------------------

// Collects the signals script reads while a node is built; installs itself
// as the context's collector and puts the previous one back when it goes.
struct element_ctx_in_make {
    explicit element_ctx_in_make(const xcontext& c);
    ~element_ctx_in_make();
    element_ctx_in_make(const element_ctx_in_make&) = delete;
    element_ctx_in_make& operator=(const element_ctx_in_make&) = delete;

    const xcontext& context;
    element_ctx_in_make* previous;
    tool::array<hvalue> signals;
};

// Turns one VNode into document nodes; lives on the stack of one make.
class element_creator_ctx {
public:
    element_creator_ctx(xcontext& c, const hvalue& vnode, tool::handle<html::node> parent);
    // The element made for the vnode (its children before any existing ones
    // with kids_at_start); null for a fragment, whose children are in nodes
    // (or, with an element parent, already inserted), and when nothing could
    // be made. Throws om errors and exec_exception.
    tool::handle<html::element> make(bool kids_at_start);
    // Applies the vnode's props to the element: attributes become exactly
    // the props', states, handlers and a style object are applied.
    void make_attributes(tool::handle<html::element> el);
    void crack_attribute(tool::chars name, const hvalue& value);
    void crack_child(unsigned index, const hvalue& kid);
    // The TypeError of a prop value that cannot be an attribute.
    om::type_error prop_error(tool::chars name, JSValueConst v) const;

    xcontext& context;
    hvalue vnode;
    tool::handle<html::element> element;
    tool::handle<html::node> parent;
    tool::array<tool::handle<html::node>> nodes;
    html::attribute_bag attributes;
    html::attribute_bag_v states;
    hvalue style;
    tool::dictionary<tool::string, hvalue, 11> handlers; // lower-cased name -> function, in order
    tool::handle<html::style_bag> style_set; // a "styleset" given as a style set, the forced one
};

// The Element members content, append and prepend: true (for markup text,
// what the markup insertion answered). index -2147483648 is "none".
bool rx_content(xcontext& c, tool::handle<html::element> el, const hvalue& value);
bool rx_append(xcontext& c, tool::handle<html::element> el, const hvalue& value, int index);
bool rx_prepend(xcontext& c, tool::handle<html::element> el, const hvalue& value);
constexpr int NO_INDEX = int(0x80000000u);

// Brings an existing element into line with a virtual node (patching);
// only_children 255 is "not given". The patched element, or null.
tool::handle<html::element> rx_patch(xcontext& c, tool::handle<html::element> el, const hvalue& value,
                                     unsigned only_children);

// --- Components (components.cpp) -------------------------------------------

// A class whose prototype has a function `render`; gives the prototype,
// render and the prototype's "this" method (nothing when absent).
bool is_reactor_class(xcontext& c, JSValueConst tag, hvalue& proto, hvalue& render, hvalue& this_fn);
// The Element member componentUpdate: merges props into the host's object
// and, when anything changed, posts one update request (coalesced).
tool::handle<html::element> rx_component_update(xcontext& c, tool::handle<html::element> el,
                                                const hvalue& props);
// Sets the source's own enumerable properties that differ on destination;
// counts the changes.
bool merge_props(xcontext& c, JSValueConst destination, JSValueConst source, unsigned& changes);
// The update request reached the host: render again and patch. Reason 0
// (componentUpdate) renders with no arguments.
bool rx_do_component_update(xcontext& c, tool::handle<html::element> el, uint32_t reason);
// Offers a component error to the element's componentDidCatch: true when
// handled (anything but exactly false, or a throwing catcher).
bool rx_do_component_error(xcontext& c, tool::handle<html::element> el, const tool::value& error,
                           tool::handle<html::element> source);
// Builds the "reactor" element's component in its place.
bool mount_component(xview* v, tool::handle<html::element> el);

// The codes of the Reactor's behavior events.
enum : uint32_t { RX_MOUNT_REQUEST = 0xF1, RX_UPDATE_REQUEST = 0xF2, RX_COMPONENT_ERROR = 0xF3 };

// Entry functions of the Element members (element_creator.cpp, components.cpp).
JSValue Element_content(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_append(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_prepend(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_patch(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_componentUpdate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
// Animations (element_animations.cpp).
JSValue Element_animate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_replaceContent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue Element_morphContent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

// The members of the global Reactor object (reactor_namespace.cpp).
member_table Reactor_def();

// Builds the element of a VNode for Element.create: detached, kept by the
// context; null when the vnode makes none (a fragment).
JSValue create_from_vnode(xcontext& c, const hvalue& vnode);

} // namespace qjs

namespace html {

// Kids flattening and component expansion among kids (vnode.cpp).
tool::array<qjs::hvalue> vnode_children(context& c, const qjs::hvalue& vnode, node* parent);
tool::array<qjs::hvalue> vnode_flatten_list(qjs::xcontext& c, tool::slice<qjs::hvalue> items, node* parent);
bool node_element_expand_functors(context& c, qjs::hvalue& vnode, node* parent);
qjs::hvalue vnode_flatten_kids(qjs::xcontext& c, const qjs::hvalue& vnode);
bool flatten_kid(qjs::xcontext& c, const qjs::hvalue& kid, tool::array<qjs::hvalue>& out);
tool::ustring node_text(context& c, const qjs::hvalue& kid);
tool::string node_attr_type(context& c, const qjs::hvalue& vnode);

// Component expansion (components.cpp): a string-tag vnode is itself; a
// component's render output, with its host made (host empty) or reused.
qjs::hvalue node_element_expand(context& c, const qjs::hvalue& vnode, tool::handle<node>& host, node* parent);
// Carries id, name, type, key and class of the source's props onto the
// destination's props.
void tunnel_atts(qjs::xcontext& c, const qjs::hvalue& destination, const qjs::hvalue& source);
// The host takes the tag of its render output's root (none for a fragment).
void take_root_tag(qjs::xcontext& c, element* host, const qjs::hvalue& root);

// Patching (patch.cpp).
// The callbacks are html::morph_options (html/dom/morph.h): the patch asks
// change_text before it replaces a text node's text.
// Whether the existing node may be morphed for the kid: tag and keys (or
// type) for elements, the same component body and keys for component hosts,
// identical text for texts.
bool node_equal(context& c, const qjs::hvalue& kid, tool::handle<node> old);
// The first non-empty of props id, key, value (option and button only), name.
tool::ustring node_key(context& c, const qjs::hvalue& kid);
// The same names read from the props a component host was made with.
tool::ustring node_key_from_props(context& c, tool::handle<node> n);
// The component that made the host (null when none) / the kid's tag.
qjs::hvalue node_factory(context& c, node* n);
qjs::hvalue node_factory(context& c, const qjs::hvalue& kid);
// A new node for a kid: an element built from a vnode, else a text node.
tool::handle<node> node_new_to_old(context& c, const qjs::hvalue& kid, node* parent);
void node_new_to_old_ex(context& c, tool::array<qjs::hvalue>& kids, int index, node* parent, tool::handle<node>& out);
// The vnode's props applied to an existing element (attributes exactly).
void update_element_atts_states(context& c, element* el, const qjs::hvalue& kid, bool);

} // namespace html
