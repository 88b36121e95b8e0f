// The Element members that read or change an element's content and its place
// in the tree: tag and language, markup and text, value, element navigation,
// and the tree changes. Every change passes the context's view, so the
// document model's own change handling (restyle, relayout, repaint,
// detachment of behaviors) runs.
#include <algorithm>
#include <cctype>
#include <cstring>
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/runtime/interrupt.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/dom/waiting_content.h"
#include "html/view/ostreams.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"

namespace qjs {

namespace {

// Builds the error without throwing it, so each caller writes the throw itself. It reports a
// behavior that gives no content element, a write in a context without a view, and replace_with on
// an element without a parent.
om::type_error disabled() { return om::type_error("operation disabled"); }

// The content element for a change; a refusing behavior refuses the change.
html::element* content_for_change(html::element* el) {
    // content_element has already made the content whole, so a change that follows counts its
    // indexes over the full child list.
    html::element* content = content_element(el);
    if (!content) throw disabled();
    return content;
}

// Markup and text writes parse and batch through the view.
html::view& view_for_writes(xcontext& c) {
    // Only writes that cannot do without a view come through here. Others, such as set_text and
    // append_child, pass c.pview() on as it is, null included.
    html::view* v = c.pview();
    if (!v) throw disabled();
    return *v;
}

// The address handed to the view along with the markup; an empty string when the context has no
// document.
tool::string document_url(xcontext& c) {
    html::document* d = c.pdoc();
    return d ? d->url : tool::string();
}

// The mode tells the view where the markup goes. The callers here use 0 for the inner content, 3
// for the element itself, and 1, 2, 4 and 5 for the adjacent positions picked in
// insert_adjacent_html.
bool set_html(xcontext& c, html::element* target, tool::bytes html, unsigned mode) {
    html::view& v = view_for_writes(c);
    // Holds a reference for the whole call, since an outer write can take the target out of the
    // tree while the view is still working on it.
    tool::handle<html::element> el(target);
    return v.set_element_html(el, html, mode, document_url(c));
}

// Serializes to UTF-8: with whole set, the element's own tags are included, otherwise just what is
// inside. The content is made whole first, or the markup would lack what is still waiting.
tool::string emitted(html::element* el, bool whole) {
    html::make_content_whole(*el, true);
    html::ostream_8 os;
    if (whole)
        el->emit(os, nullptr);
    else
        el->emit_content(os, nullptr);
    // The bytes belong to the local stream, so they are copied into a string before it goes out of
    // scope.
    return tool::string(tool::chars(reinterpret_cast<const char*>(os.out.head()), os.out.size()));
}

// A node argument the tree changes require.
html::node* required_node(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    // A missing argument and one that unwraps to null end in the same error, so the callers can
    // use the result without a check.
    html::node* n = argc > i ? conv<html::node*>::unwrap(ctx, argv[i]) : nullptr;
    if (!n) throw om::type_error("Node was deleted");
    return n;
}
html::node* optional_node(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return argc > i ? conv<html::node*>::unwrap(ctx, argv[i]) : nullptr;
}
html::element* optional_element(JSContext* ctx, int argc, JSValueConst* argv, int i) {
    return argc > i ? conv<html::element*>::unwrap(ctx, argv[i]) : nullptr;
}
// A view of the string's bytes, not a copy: the string must outlive every use of the result.
tool::bytes bytes_of(const tool::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.c_str()), s.length());
}

// The node is the element or one of its ancestors: inserting it there would
// put it inside itself, so it must not be taken out of its place first.
bool encloses(const html::node* n, const html::element* el) {
    // Text nodes and other non-elements cannot enclose anything, so the first test settles them.
    // For a list item inside a list, the list encloses the item, but the item does not enclose the
    // list.
    return n->is_element() && el->belongs_to(n, true);
}

// Shared by insert_before (shift 0) and insert_after (shift 1). A reference that is null or not a
// child of the element makes the node go to the end instead of raising an error.
html::node* insert_at_ref(xcontext& c, html::element* el, html::node* n, html::node* ref,
                          int shift) {
    html::element* content = content_for_change(el);
    // The old parent may hold the last reference to the node, so it is held here between its
    // removal and its insertion.
    tool::handle<html::node> hold(n), hold_ref(ref);
    if (encloses(n, content)) return n; // refused; the node stays where it is
    if (ref && ref->parent.ptr() == el) {
        // The node leaves its old place before the reference's index is read. With children A B C,
        // moving A before C: once A is out, C has index 1, and inserting at 1 gives B A C. An
        // index read earlier would be 2, one too far. The false marks a move, not a final removal.
        n->remove(false, nullptr);
        // Taking a sibling out shifts those after it, so the stored indexes are brought up to date
        // before node_index is used.
        el->check_indexes();
        content->insert(ref->node_index() + shift, n, c.pview());
    } else {
        content->append(n, c.pview());
    }
    return n;
}

} // namespace

// An element with a behavior may keep its content in another element, so the behavior is asked;
// without one the element is its own content. Null means refusal: the readers in this file answer
// with null or 0, while changes go through content_for_change, which throws.
html::element* content_element(html::element* el) {
    html::element* content = el->behavior ? el->behavior->get_content_element(el) : el;
    if (content) html::make_content_whole(*content, false);
    return content;
}

// Completes both the node's own content and its parent's, because the siblings are found in the
// parent's child list. It returns the node so that calls can be chained.
html::node* whole_around(html::node* n) {
    if (n->is_element()) html::make_content_whole(*static_cast<html::element*>(n), false);
    if (html::element* p = n->parent.ptr()) html::make_content_whole(*p, false);
    return n;
}

// --- tag, language, markup, text -------------------------------------------

tool::string tag(xcontext&, html::element* el) { return html::tag::symbol_name(el->tag_id()); }

tool::string tag_upper(xcontext& c, html::element* el) {
    tool::string up = tag(c, el);
    up.to_upper();
    return up;
}

// Gives just the primary part of the language: "en-US" reads as "en". A value without "-" comes
// back unchanged, empty included.
tool::string element_lang(xcontext&, html::element* el) {
    tool::string lang(el->get_lang());
    tool::chars s = lang.chars();
    for (size_t i = 0; i < s.length; ++i)
        if (s.start[i] == '-') return tool::string(tool::chars(s.start, i));
    return lang;
}

tool::string inner_html(xcontext&, html::element* el) { return emitted(el, false); }
tool::string outer_html(xcontext&, html::element* el) { return emitted(el, true); }

// The batch is declared after the handle and so ends before it, while the content element is still
// held. The view's answer to the write is not passed on: the result is true unless something
// throws.
bool set_inner_html(xcontext& c, html::element* el, tool::bytes html) {
    tool::handle<html::element> content(content_for_change(el));
    html::view::mutator_scope batch(view_for_writes(c), content);
    set_html(c, content, html, 0);
    return true;
}

// Works on the element itself, not on its content element, because its own tags are replaced too.
// The behavior is therefore not asked for permission here.
bool set_outer_html(xcontext& c, html::element* el, tool::bytes html) {
    set_html(c, el, html, 3);
    return true;
}

// With a view, the view takes part in producing the text. Without one, a lone text child is copied
// directly and anything else is collected from the nodes.
tool::ustring inner_text(xcontext& c, html::element* el) {
    if (html::view* v = c.pview()) return el->get_text(*v);
    if (el->children.size() == 1 && el->children[0]->is_text())
        return tool::ustring(el->children[0]->chars());
    return el->get_node_text();
}

// The old children leave as a removal takes them (their parent links go,
// their behaviors detach), so a child a script kept can be put elsewhere.
bool set_inner_text(xcontext& c, html::element* el, tool::wchars text) {
    tool::handle<html::element> content(content_for_change(el));
    html::view& v = view_for_writes(c);
    content->refresh(&v);
    html::view::mutator_scope batch(v, content);
    // The behaviors are offered the text first, together with the original element and not its
    // content element. If one of them takes it, the plain write below is skipped.
    if (html::ask_behaviors(content->behavior.get(),
                            [&](html::ctl& b) { return b.set_text(v, *el, text); }))
        return true;
    content->set_text(&v, text);
    return true;
}

tool::ustring get_text(xcontext& c, html::element* el) { return inner_text(c, el); }

// Unlike set_inner_text, this neither needs a view nor offers the text to the behaviors; it writes
// straight to the content element.
void set_text(xcontext& c, html::element* el, tool::wchars text) {
    tool::handle<html::element> content(content_for_change(el));
    content->set_text(c.pview(), text);
}

// --- navigation ------------------------------------------------------------

html::element* first_element(xcontext&, html::element* el) {
    html::element* content = content_element(el);
    return content ? content->first_element() : nullptr;
}
html::element* last_element(xcontext&, html::element* el) {
    html::element* content = content_element(el);
    return content ? content->last_element() : nullptr;
}
// Starts from the element itself, not its content element, since siblings are a matter of the
// parent's list; whole_around completes that list first.
html::element* next_element(xcontext&, html::element* el) {
    whole_around(el);
    return el->next_sibling_element();
}
html::element* prev_element(xcontext&, html::element* el) {
    whole_around(el);
    return el->prev_sibling_element();
}
int element_count(xcontext&, html::element* el) {
    html::element* content = content_element(el);
    return content ? content->n_children() : 0;
}
// The index is checked against the same count element_count reports: with 3 children, 0 to 2 are
// valid, and -1 or 3 gives null.
html::element* element_child(xcontext&, html::element* el, int index) {
    html::element* content = content_element(el);
    if (!content || index < 0 || index >= content->n_children()) return nullptr;
    return content->child(index);
}

// --- tree changes ----------------------------------------------------------

html::node* append_child(xcontext& c, html::element* el, html::node* n) {
    html::element* content = content_for_change(el);
    tool::handle<html::node> hold(n);
    content->append(n, c.pview());
    return n;
}

html::node* insert_before(xcontext& c, html::element* el, html::node* n, html::node* ref) {
    return insert_at_ref(c, el, n, ref, 0);
}
html::node* insert_after(xcontext& c, html::element* el, html::node* n, html::node* ref) {
    return insert_at_ref(c, el, n, ref, 1);
}

// The parent must be the content element, not the outer element. A null node, a refusing behavior
// and a node from elsewhere all end in the same error, before anything changes.
void remove_child(xcontext& c, html::element* el, html::node* n) {
    html::element* content = content_element(el);
    if (!n || !content || n->parent.ptr() != content)
        throw om::type_error("node is not a child of the element");
    tool::handle<html::node> hold(n);
    // The true makes this a final removal, in contrast to the false used where a node is only
    // being moved.
    n->remove(true, c.pview());
}

// Answers null, with nothing changed, unless both nodes are already children of the content
// element. On success the result is the child that left; replacing a node with itself changes
// nothing and returns it.
html::node* replace_child(xcontext& c, html::element* el, html::node* n, html::node* child) {
    html::element* content = content_for_change(el);
    if (!n || n->parent.ptr() != content || !child || child->parent.ptr() != content)
        return nullptr;
    if (n == child) return n;
    tool::handle<html::node> hold(n), hold_child(child);
    // The child goes for good (it strays and lets go of its script object);
    // the node takes its place.
    content->check_indexes();
    // The index has to be read now, as the child has no place in the list once it is removed.
    int at = child->node_index();
    child->remove(true, c.pview());
    content->insert(at, n, c.pview());
    return child;
}

bool replace_children(xcontext& c, html::element* el, tool::slice<tool::handle<html::node>> nodes) {
    tool::handle<html::element> content(content_for_change(el));
    // All nodes are checked before the first one moves, so one bad node among many leaves the tree
    // as it was.
    for (const tool::handle<html::node>& n : nodes)
        if (encloses(n, content)) return false; // refused, nothing changed
    // Nodes that are already in the content are lifted out before clear, so they are not discarded
    // with the rest. With content A B C and nodes C A, clear meets just B and the result is C A.
    // An empty list simply clears the content.
    for (const tool::handle<html::node>& n : nodes)
        n->remove(false, c.pview());
    content->clear(c.pview());
    content->insert_nodes(0, nodes, c.pview());
    return false;
}

// Works on the real parent, so an element without one is an error, even when the node is null. A
// null node gives null, and the element itself as the node returns with nothing changed.
html::node* replace_with(xcontext& c, html::element* el, html::node* n) {
    html::element* parent = el->parent.ptr();
    if (!parent) throw disabled();
    if (!n) return nullptr;
    if (n == el) return el;
    // Both handles guard against the swap dropping a last reference: the node may be leaving
    // another parent, and the parent must stay alive until its child list is settled.
    tool::handle<html::node> hold(n);
    tool::handle<html::element> hold_parent(parent);
    parent->replace_child(el, n, c.pview());
    return n;
}

// A missing partner is answered with false; a pair that swap_locations refuses is an error.
bool element_swapWith(xcontext& c, html::element* el, html::element* other) {
    if (!el || !other) return false;
    if (!html::element::swap_locations(el, other, c.pview()))
        throw om::type_error("swapWith: incompatible locations");
    return true;
}

// An element without parent has no place to leave its children in.
bool element_unwrap(xcontext& c, html::element* el) {
    tool::handle<html::element> parent(el->parent.ptr());
    if (!parent) return false;
    parent->check_indexes();
    // A negative index is treated as 0, so the children go to the front of the parent.
    int at = el->node_index() < 0 ? 0 : el->node_index();
    // The list is moved out and each child's link to the element is cut before the element is
    // removed, so the final removal finds no children to take along. The array's handles keep them
    // alive meanwhile.
    tool::array<tool::handle<html::node>> kids(std::move(el->children));
    for (const tool::handle<html::node>& k : kids)
        k->unlink_from(el);
    // The element goes first, which frees index at for its first child; the siblings after it have
    // moved up by one.
    el->remove(true, c.pview());
    parent->insert_nodes(at, kids.items(), c.pview());
    return true;
}

// Takes the children from first to last, both included, and puts them inside the wrapper at the
// place where they began.
bool element_wrap_nodes(xcontext& c, html::element* el, html::node* first, html::node* last,
                        html::element* wrapper) {
    // The layout tree goes before any node moves, as the removals and appends below run without a
    // view. It comes ahead of the checks, so it is dropped even if the call then throws.
    el->drop_layout_tree(c.pview(), false);
    if (!wrapper || !first || !last) throw om::type_error("wrong parameters");
    if (first->parent.ptr() != el || last->parent.ptr() != el)
        throw om::type_error("nodes shall belong to the element");
    tool::handle<html::element> hold(wrapper);
    el->check_indexes();
    // The two ends may come in either order: first at 3 and last at 1 still gives lo 1 and hi 3.
    // Both are kept within the child list.
    int lo = std::max(0, std::min(first->node_index(), last->node_index()));
    int hi = std::min(el->children.size() - 1, std::max(first->node_index(), last->node_index()));
    // A wrapper that encloses the element or is one of the run would take
    // the run out of the tree with nowhere to put it.
    if (encloses(wrapper, el) || (wrapper->parent.ptr() == el && wrapper->node_index() >= lo && wrapper->node_index() <= hi))
        throw om::type_error("wrong parameters");
    // The run is copied with references first, since the removals below change the child list and
    // may drop the last other reference to a node.
    tool::array<tool::handle<html::node>> run;
    for (int i = lo; i <= hi; ++i)
        run.push(el->children[i]);
    // Removal goes from the back, so each step leaves the nodes still to be removed at their old
    // positions. The appends then go forward, which keeps the document order.
    for (int i = run.size(); i-- > 0;)
        run[i]->remove(false, nullptr);
    for (const tool::handle<html::node>& n : run)
        wrapper->append(n, nullptr);
    // The run has left its gap at lo. With children A B C D, a run of B and C and a wrapper from
    // elsewhere, A D remain, and inserting at 1 gives A, wrapper, D. This is the one step given
    // the view, so it learns of the finished result.
    el->insert(lo, wrapper, c.pview());
    return true;
}

// Empty markup returns false before the behavior is asked, so it cannot raise the refusal error.
bool insert_adjacent_html(xcontext& c, html::element* el, tool::chars where, tool::bytes html) {
    if (html.length == 0) return false;
    html::element* content = content_for_change(el);
    // Compares without regard to ASCII case. Just the script's text is lowered, so the words
    // passed in must be lower case. The length is compared first because the slice carries its own
    // length and need not end in a zero.
    auto is = [&](const char* word) {
        size_t n = std::strlen(word);
        if (where.length != n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(where.start[i])) != word[i]) return false;
        return true;
    };
    // Whatever matches none of the three words gets mode 2, so "beforeend" and an unknown word act
    // alike, and "AfterBegin" gives 1.
    unsigned mode = is("beforebegin") ? 4 : is("afterbegin") ? 1 : is("afterend") ? 5 : 2;
    set_html(c, content, html, mode);
    return true;
}

// --- entry functions --------------------------------------------------------

namespace element_entry {

namespace {
JSValue wrap_string(JSContext* ctx, const tool::string& s) {
    return conv<tool::string>::wrap(ctx, s.chars());
}
JSValue wrap_ustring(JSContext* ctx, const tool::ustring& s) {
    return conv<tool::ustring>::wrap(ctx, s.chars());
}
// The operation is a template argument, so each getter becomes a plain function with the signature
// the member table needs. What the operation throws passes up through element_call.
template <tool::string (*Op)(xcontext&, html::element*)>
JSValue string_getter(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self,
                        [&](xcontext& c, html::element* el) { return wrap_string(ctx, Op(c, el)); });
}
template <html::element* (*Op)(xcontext&, html::element*)>
JSValue element_getter(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self,
                        [&](xcontext& c, html::element* el) { return wrap_element(ctx, Op(c, el)); });
}
template <bool (*Op)(xcontext&, html::element*, tool::bytes)>
JSValue markup_setter(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // The converted string lives until the operation returns; bytes_of only points into it.
        // The operation's result is dropped, as a setter has nothing to report.
        tool::string html = conv<tool::string>::unwrap(ctx, value);
        Op(c, el, bytes_of(html));
        return JS_UNDEFINED;
    });
}
// The node is required, the reference optional: leaving it out passes null, which insert_at_ref
// turns into an append.
template <html::node* (*Op)(xcontext&, html::element*, html::node*, html::node*)>
JSValue insert_method(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::node* n = required_node(ctx, argc, argv, 0);
        return wrap_node(ctx, Op(c, el, n, optional_node(ctx, argc, argv, 1)));
    });
}
} // namespace

// The qjs:: is needed where an entry function has the same name as its operation, as the inner
// name would hide the outer one.
JSValue tag(JSContext* ctx, JSValueConst self) { return string_getter<qjs::tag>(ctx, self); }
JSValue tag_upper(JSContext* ctx, JSValueConst self) {
    return string_getter<qjs::tag_upper>(ctx, self);
}
JSValue lang(JSContext* ctx, JSValueConst self) { return string_getter<element_lang>(ctx, self); }
JSValue inner_html(JSContext* ctx, JSValueConst self) {
    return string_getter<qjs::inner_html>(ctx, self);
}
JSValue outer_html(JSContext* ctx, JSValueConst self) {
    return string_getter<qjs::outer_html>(ctx, self);
}
JSValue set_inner_html(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return markup_setter<qjs::set_inner_html>(ctx, self, value);
}
JSValue set_outer_html(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return markup_setter<qjs::set_outer_html>(ctx, self, value);
}
namespace {
// A huge text is copied and converted in steps of a second each on a busy
// machine: between them, the script stops as a busy one does once the user
// wants out (a close, a signal).
bool out_between_steps(JSContext* ctx, xcontext& c, size_t length) {
    constexpr size_t long_text = size_t(1) << 20;
    html::view* v = c.pview();
    // The hook is a pointer that may be unset; it is tested before the call, and without it or a
    // view the work goes on.
    if (length < long_text || !v || !html::user_wants_out || !html::user_wants_out(v)) return false;
    throw_interrupted(ctx);
    return true;
}
} // namespace
JSValue inner_text(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::ustring text = qjs::inner_text(c, el);
        // Short texts are wrapped directly; from 128 characters on, the text is converted to UTF-8
        // here, with a chance to stop before each large step.
        if (text.length() < 128) return wrap_ustring(ctx, text);
        if (out_between_steps(ctx, c, text.length())) return JS_EXCEPTION;
        tool::string utf8(text);
        // Frees the wide copy before the engine makes its own string, so that three copies of a
        // huge text do not exist at once.
        text = tool::ustring();
        if (out_between_steps(ctx, c, utf8.length())) return JS_EXCEPTION;
        return JS_NewStringLen(ctx, utf8.c_str(), utf8.length());
    });
}
JSValue set_inner_text(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        size_t length = 0;
        const char* utf8 = JS_ToCStringLen2(ctx, &length, value, 0);
        if (!utf8) {
            qjs::set_inner_text(c, el, to_wstring(ctx, value).chars());
            return JS_UNDEFINED;
        }
        // The answer is kept instead of returning at once, because the engine's UTF-8 buffer must
        // be freed on either path. When the user wants out, the conversion is skipped too.
        bool out = out_between_steps(ctx, c, length);
        tool::ustring text = out ? tool::ustring() : tool::ustring(tool::chars(utf8, length));
        JS_FreeCString(ctx, utf8);
        // If the first check already raised the interruption, the second is not made, so it is
        // raised just once.
        if (out || out_between_steps(ctx, c, text.length())) return JS_EXCEPTION;
        qjs::set_inner_text(c, el, text.chars());
        return JS_UNDEFINED;
    });
}
JSValue element_index(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext&, html::element* el) {
        return JS_NewInt32(ctx, el->element_index_in_parent());
    });
}
JSValue value(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) -> JSValue {
        // Without a view, or when the element reports no value, the script reads undefined.
        html::view* v = c.pview();
        tool::value out;
        if (!v || !el->get_value(*v, out, 1)) return JS_UNDEFINED;
        return c.wrap(out);
    });
}
JSValue set_value(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // The conversion comes before the view is looked at, so an error in it surfaces even where
        // the write itself would be skipped for lack of a view.
        tool::value val = conv<tool::value>::unwrap(ctx, value);
        html::view* v = c.pview();
        if (v) el->set_value(*v, val, 1);
        return JS_UNDEFINED;
    });
}
JSValue first_element(JSContext* ctx, JSValueConst self) {
    return element_getter<qjs::first_element>(ctx, self);
}
JSValue last_element(JSContext* ctx, JSValueConst self) {
    return element_getter<qjs::last_element>(ctx, self);
}
JSValue next_element(JSContext* ctx, JSValueConst self) {
    return element_getter<qjs::next_element>(ctx, self);
}
JSValue prev_element(JSContext* ctx, JSValueConst self) {
    return element_getter<qjs::prev_element>(ctx, self);
}
JSValue element_count(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewInt32(ctx, qjs::element_count(c, el));
    });
}
JSValue element_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // A missing or undefined index counts as 0, so a call without arguments gives the first
        // child element.
        int index = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<int>::unwrap(ctx, argv[0]) : 0;
        return wrap_element(ctx, qjs::element_child(c, el, index));
    });
}
JSValue append_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return wrap_node(ctx, qjs::append_child(c, el, required_node(ctx, argc, argv, 0)));
    });
}
JSValue insert_before(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return insert_method<qjs::insert_before>(ctx, self, argc, argv);
}
JSValue insert_after(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return insert_method<qjs::insert_after>(ctx, self, argc, argv);
}
JSValue swap_with(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // A missing argument becomes null, which element_swapWith answers with false.
        return JS_NewBool(ctx,
                          element_swapWith(c, el, optional_element(ctx, argc, argv, 0)));
    });
}
JSValue unwrap_element(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewBool(ctx, element_unwrap(c, el));
    });
}
JSValue wrap_nodes(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // The arguments are the two ends of the run, then the wrapper. Any left out become null,
        // and element_wrap_nodes reports them as wrong parameters.
        html::node* first = optional_node(ctx, argc, argv, 0);
        html::node* last = optional_node(ctx, argc, argv, 1);
        html::element* wrapper = optional_element(ctx, argc, argv, 2);
        return JS_NewBool(ctx, element_wrap_nodes(c, el, first, last, wrapper));
    });
}
JSValue remove_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // A missing node is passed on as null, so the script gets the "not a child" error and not
        // the one of required_node.
        qjs::remove_child(c, el, optional_node(ctx, argc, argv, 0));
        return JS_UNDEFINED;
    });
}
JSValue replace_child(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        html::node* n = optional_node(ctx, argc, argv, 0);
        html::node* child = optional_node(ctx, argc, argv, 1);
        return wrap_node(ctx, qjs::replace_child(c, el, n, child));
    });
}
JSValue replace_children(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // Every argument is converted and held before the tree is touched, so a bad one in third
        // place throws with nothing moved. A call without arguments empties the content.
        tool::array<tool::handle<html::node>> nodes;
        for (int i = 0; i < argc; ++i)
            nodes.push(required_node(ctx, argc, argv, i));
        return JS_NewBool(ctx, qjs::replace_children(c, el, nodes.items()));
    });
}
JSValue replace_with(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return wrap_node(ctx, qjs::replace_with(c, el, optional_node(ctx, argc, argv, 0)));
    });
}
JSValue insert_adjacent_html(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        // Both strings are locals that last through the call, as the operation receives only views
        // of them.
        tool::string where = defined_string_arg(ctx, argc, argv, 0);
        tool::string html = defined_string_arg(ctx, argc, argv, 1);
        return JS_NewBool(ctx, qjs::insert_adjacent_html(c, el, where.chars(), bytes_of(html)));
    });
}

} // namespace element_entry

} // namespace qjs
