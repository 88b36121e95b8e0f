// The Element members that find elements (selector queries, the
// getElementsBy family, hit testing), read and write attributes, and read or
// set the UI states, the focus and the source URL. Selectors are parsed and
// matched by the document model's searches; these only build selector texts
// and convert results.
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/runtime/interrupt.h"
#include "engine/xdomjs/window/window_class.h"
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/selector_context.h"
#include "html/dom/waiting_content.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"

namespace qjs {

namespace {

// A new plain array of n undefined items, made in one block (a query may
// answer ten thousand elements), and where its items lie. The array is
// reachable from no script while it is filled, so they stay where they are.
JSValue new_array_of(JSContext* ctx, int n, JSValue*& items) {
    JSValue arr = JS_NewFastArray(ctx, n, nullptr);
    if (JS_IsException(arr)) return arr;
    uint32_t count = 0;
    if (!JS_GetFastArray(ctx, arr, &items, &count) || count != uint32_t(n)) {
        JS_FreeValue(ctx, arr);
        return JS_ThrowInternalError(ctx, "no array for the query's elements");
    }
    return arr;
}

// Stores the held elements' objects, in order, from items on, and answers
// the array; a failure frees it and answers the exception.
JSValue fill_with_objects(JSContext* ctx, JSValue arr, JSValue* items,
                          const tool::array<tool::handle<html::element>>& held) {
    for (int k = 0; k < held.size(); ++k) {
        // Objects for very many elements hold the window while they are
        // made: once the user wants out (a close, a signal), the script
        // stops as a busy one does.
        if (html::view* pv = held[k]->pview(); pv && html::long_work_cut(pv)) {
            JS_FreeValue(ctx, arr);
            throw_interrupted(ctx);
            return JS_EXCEPTION;
        }
        JSValue v = wrap_element(ctx, held[k]);
        if (JS_IsException(v)) {
            JS_FreeValue(ctx, arr);
            return v;
        }
        items[k] = v;
    }
    return arr;
}

// A new plain array of the held elements' objects, in order.
JSValue element_array(JSContext* ctx, const tool::array<tool::handle<html::element>>& found) {
    JSValue* items = nullptr;
    JSValue arr = new_array_of(ctx, found.size(), items);
    return JS_IsException(arr) ? arr : fill_with_objects(ctx, arr, items, found);
}

// The query's elements as a new plain array of their objects, in order:
// `at(k)` is the k-th of n. An element that has its object already gives it
// straight from its slot when the context may hold the object of any node
// (the usual case): a query answering ten thousand elements then costs a
// load and a count per element. Making an object may run a script that
// changes the tree, so from the first element without one on, the rest are
// held before any object is made.
template <typename At> JSValue answer_array(JSContext* ctx, int n, At at) {
    JSValue* items = nullptr;
    JSValue arr = new_array_of(ctx, n, items);
    if (JS_IsException(arr)) return arr;
    int i = 0;
    if (may_hold_every_node(ctx)) {
        // The elements and their objects are scattered over the heap: the
        // slot some places ahead and the object half as far are fetched
        // while this one is stored.
        constexpr int AHEAD = 8;
        for (; i < n; ++i) {
            if (i + 2 * AHEAD < n) __builtin_prefetch(&at(i + 2 * AHEAD)->expando);
            if (i + AHEAD < n)
                if (void* ahead = at(i + AHEAD)->expando) __builtin_prefetch(ahead, 1);
            void* obj = at(i)->expando;
            if (!obj) break;
            items[i] = JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, obj));
        }
        if (i == n) return arr;
    }
    tool::array<tool::handle<html::element>> held;
    held.reserve(size_t(n - i));
    for (int k = i; k < n; ++k) held.push(tool::handle<html::element>(at(k)));
    return fill_with_objects(ctx, arr, items + i, held);
}

// The matches of one query at a time keep their room for the next, so that
// a query answering thousands of elements takes no fresh pages from the
// system each time (a query made while one is answered has its own list).
// They are found as plain pointers, held only where answering may run a
// script (answer_array). Matches that are a part of the document's lists
// (every element of a tag) are read from the list itself, not copied first.
JSValue find_all_of(xcontext& c, html::element* el, tool::wchars selector) {
    html::make_content_whole(*el, true);
    constexpr size_t KEEP_AT_MOST = 64 * 1024;
    thread_local tool::array<html::element*> kept;
    thread_local bool kept_in_use = false;
    tool::array<html::element*> own;
    const bool mine = !kept_in_use;
    tool::array<html::element*>& found = mine ? kept : own;
    // The list is given back however the query ends (a failed allocation
    // throws).
    struct give_back {
        bool mine;
        tool::array<html::element*>& found;
        ~give_back() {
            if (!mine) return;
            if (found.capacity() > KEEP_AT_MOST) found.clear();
            else found.size(0);
            kept_in_use = false;
        }
    } back{mine, found};
    kept_in_use = true;
    tool::slice<html::query_index::entry> listed;
    html::find_all(c.pview(), found, listed, el, selector);
    // Read through the raw items: the checked index would cost more than
    // the rest of the loop.
    if (!listed.is_empty()) {
        const html::query_index::entry* en = listed.start;
        return answer_array(c.ctx, int(listed.length), [en](int k) { return en[k].el; });
    }
    html::element* const* raw = found.head();
    return answer_array(c.ctx, found.size(), [raw](int k) { return raw[k]; });
}

// The words of a space-separated list, an empty word for each doubled or
// leading space.
template <typename F> void each_word(tool::wchars s, F&& f) {
    size_t start = 0;
    for (size_t i = 0; i <= s.length; ++i)
        if (i == s.length || s.start[i] == u' ') {
            f(tool::wchars(s.start + start, i - start));
            start = i + 1;
        }
}

bool same(tool::wchars a, tool::wchars b) { return a == b; }

unsigned attr_symbol(tool::chars name) { return gool::name::symbol(name); }

// The element's layout is made current before changes that depend on it.
void check_layout(xcontext& c, html::element* el) {
    if (html::view* v = c.pview()) el->check_layout(*v);
}

void set_state_bit(xcontext& c, html::element* el, uint64_t bit, bool on) {
    if (html::view* v = c.pview()) {
        if (on)
            el->state_on(*v, bit);
        else
            el->state_off(*v, bit);
    } else if (on) {
        el->state |= bit;
    } else {
        el->state &= ~bit;
    }
}

} // namespace

// --- selector queries ------------------------------------------------------

html::element* query_selector(xcontext& c, html::element* el, tool::wchars selector) {
    if (selector.length == 0) return nullptr;
    html::make_content_whole(*el, true);
    return html::find_first(c.pview(), el, selector, false, false);
}

JSValue query_selector_all(xcontext& c, html::element* el, tool::wchars selector) {
    return find_all_of(c, el, selector);
}

html::element* query_parent_selector(xcontext& c, html::element* el, tool::wchars selector) {
    return html::find_first_parent(c.pview(), el, selector, 0);
}

bool query_matches(xcontext& c, html::element* el, tool::wchars selector) {
    return html::find_first_parent(c.pview(), el, selector, 1) != nullptr;
}

html::element* query_owner_selector(xcontext& c, html::element* el, tool::wchars selector) {
    html::view* v = c.pview();
    if (!v) return nullptr;
    return html::find_first_ui_parent(v, el->doc(), el, selector, 0);
}

JSValue elements_by_tag_name(xcontext& c, html::element* el, tool::wchars tag) {
    return find_all_of(c, el, tag);
}

JSValue elements_by_class_name(xcontext& c, html::element* el, tool::wchars names) {
    tool::ustring selector;
    each_word(names, [&](tool::wchars w) {
        selector += u'.';
        selector += w;
    });
    return find_all_of(c, el, selector.chars());
}

// Each word is compared with the name attribute as it stands, so a name
// holding quotes, backslashes or brackets finds exactly its elements.
JSValue elements_by_name(xcontext& c, html::element* el, tool::wchars names) {
    tool::array<tool::handle<html::element>> found;
    html::find_all(
        c.pview(), el, tool::wchars(u"[name]", 6),
        [&](html::element* e) {
            tool::ustring name = e->atts.get(html::ATTR_NAME);
            bool all = true;
            each_word(names, [&](tool::wchars w) { all = all && same(w, name.chars()); });
            if (all) found.push(tool::handle<html::element>(e));
            return false;
        },
        false);
    return element_array(c.ctx, found);
}

html::element* element_from_point(xcontext& c, html::element* el, float x, float y, bool input) {
    if (!el) throw om::type_error("disconnected element");
    html::view* v = c.pview();
    if (!v) return nullptr;
    gool::sizei ppi = v->pixels_per_inch();
    gool::geom::point_t<int> p(int(x * float(ppi.x) / 96.0f), int(y * float(ppi.y) / 96.0f));
    return el->find_element(*v, p, input ? html::FIND_INPUT : html::FIND_PLAIN, true);
}

// --- attributes ------------------------------------------------------------

JSValue get_attribute(xcontext& c, html::element* el, tool::chars name) {
    tool::ustring value;
    if (!el->atts.get(attr_symbol(name), value)) return JS_NULL;
    return conv<tool::ustring>::wrap(c.ctx, value.chars());
}

JSValue get_attribute_names(xcontext& c, html::element* el) {
    tool::array<tool::string> names;
    for (const html::attribute_bag::item& it : el->atts.items)
        names.push(html::attribute_bag::name_of(it));
    return conv<tool::array<tool::string>>::wrap(c.ctx, names);
}

// The results say whether the attribute changed (the model's answers for a
// connected element tell whether an attribute hook handled the change).
bool set_attribute(xcontext& c, html::element* el, tool::chars name, tool::wchars value) {
    check_layout(c, el);
    unsigned sym = attr_symbol(name);
    tool::ustring old;
    bool changed = !el->atts.get(sym, old) || !(old.chars() == value);
    el->set_attr(sym, value, c.pview());
    return changed;
}

bool remove_attribute(xcontext& c, html::element* el, tool::chars name) {
    unsigned sym = attr_symbol(name);
    bool had = el->atts.exists(sym);
    el->remove_attr(sym, c.pview());
    return had;
}

bool has_attribute(xcontext&, html::element* el, tool::chars name) {
    return el->atts.exists(attr_symbol(name));
}

bool has_attributes(xcontext&, html::element* el) { return el->atts.size() > 0; }

// --- UI states, focus, source ----------------------------------------------

// The inherited states as they are now: an ancestor's state may have
// changed since the element cached what it inherits.
uint64_t current_state(html::element* el) {
    for (html::element* e = el; e; e = e->parent.ptr())
        e->flags &= ~html::element::ANCESTRY_VALID;
    return el->get_state();
}

bool get_disabled(xcontext&, html::element* el) {
    return (current_state(el) & html::element::STATE_DISABLED) != 0;
}
void set_disabled(xcontext& c, html::element* el, bool on) {
    set_state_bit(c, el, html::element::STATE_DISABLED, on);
}
bool get_readonly(xcontext&, html::element* el) {
    return (current_state(el) & html::element::STATE_READONLY) != 0;
}
void set_readonly(xcontext& c, html::element* el, bool on) {
    set_state_bit(c, el, html::element::STATE_READONLY, on);
}
bool get_checked(xcontext&, html::element* el) {
    return (el->state & html::element::STATE_CHECKED) != 0;
}
void set_checked(xcontext& c, html::element* el, bool on) {
    set_state_bit(c, el, html::element::STATE_CHECKED, on);
}

bool set_focus(xcontext& c, html::element* el) {
    html::view* v = c.pview();
    if (!v) return false;
    require_focus_move(c.ctx, v, el);
    el->check_layout(*v);
    return v->set_focus(el, 0, false);
}

tool::string get_src(xcontext& c, html::element* el) {
    html::document* d = c.pdoc();
    return el->atts.get_url(d ? d->doc_url() : tool::string(), html::ATTR_SRC);
}

// The attribute goes first, so that setting it always runs the change
// handling: the same URL written again loads again.
void set_src(xcontext& c, html::element* el, tool::chars url) {
    check_layout(c, el);
    el->atts.remove(html::ATTR_SRC);
    tool::ustring value(tool::bytes(reinterpret_cast<const unsigned char*>(url.start), url.length));
    el->set_attr(html::ATTR_SRC, value.chars(), c.pview());
}

// --- entry functions --------------------------------------------------------

namespace element_entry {

namespace {
template <html::element* (*Op)(xcontext&, html::element*, tool::wchars)>
JSValue element_query(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return wrap_element(ctx, Op(c, el, wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
template <JSValue (*Op)(xcontext&, html::element*, tool::wchars)>
JSValue array_query(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return Op(c, el, wstring_arg(ctx, argc, argv, 0).chars());
    });
}
template <bool (*Op)(xcontext&, html::element*, tool::chars)>
JSValue name_test(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewBool(ctx, Op(c, el, string_arg(ctx, argc, argv, 0).chars()));
    });
}
template <bool (*Get)(xcontext&, html::element*)>
JSValue state_getter(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self,
                        [&](xcontext& c, html::element* el) { return JS_NewBool(ctx, Get(c, el)); });
}
template <void (*Set)(xcontext&, html::element*, bool)>
JSValue state_setter(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        Set(c, el, conv<bool>::unwrap(ctx, value));
        return JS_UNDEFINED;
    });
}
} // namespace

JSValue query_selector(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_query<qjs::query_selector>(ctx, self, argc, argv);
}
JSValue query_selector_all(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return array_query<qjs::query_selector_all>(ctx, self, argc, argv);
}
JSValue closest(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_query<query_parent_selector>(ctx, self, argc, argv);
}
JSValue matches(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewBool(ctx, query_matches(c, el, wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
JSValue owner_selector(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_query<query_owner_selector>(ctx, self, argc, argv);
}
JSValue by_class_name(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return array_query<elements_by_class_name>(ctx, self, argc, argv);
}
JSValue by_tag_name(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return array_query<elements_by_tag_name>(ctx, self, argc, argv);
}
JSValue by_name(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return array_query<elements_by_name>(ctx, self, argc, argv);
}

// With `this` null the member reports the missing element itself.
JSValue element_from_point(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        tool::handle<html::element> el(conv<html::element*>::unwrap(ctx, self));
        if (!el) throw om::type_error("disconnected element");
        float x = argc > 0 && !JS_IsUndefined(argv[0]) ? float(conv<double>::unwrap(ctx, argv[0])) : 0;
        float y = argc > 1 && !JS_IsUndefined(argv[1]) ? float(conv<double>::unwrap(ctx, argv[1])) : 0;
        bool input = argc > 2 && JS_IsBool(argv[2]) && JS_ToBool(ctx, argv[2]) > 0;
        return wrap_element(ctx, qjs::element_from_point(c, el, x, y, input));
    });
}

JSValue get_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return qjs::get_attribute(c, el, string_arg(ctx, argc, argv, 0).chars());
    });
}
JSValue get_attribute_names(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return element_call(ctx, self,
                        [&](xcontext& c, html::element* el) { return qjs::get_attribute_names(c, el); });
}
JSValue remove_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return name_test<qjs::remove_attribute>(ctx, self, argc, argv);
}
JSValue set_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::string name = string_arg(ctx, argc, argv, 0);
        tool::ustring value = argc > 1 && !JS_IsUndefined(argv[1]) ? to_wstring(ctx, argv[1])
                                                                    : tool::ustring();
        return JS_NewBool(ctx, qjs::set_attribute(c, el, name.chars(), value.chars()));
    });
}
JSValue has_attributes(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return JS_NewBool(ctx, qjs::has_attributes(c, el));
    });
}
JSValue has_attribute(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return name_test<qjs::has_attribute>(ctx, self, argc, argv);
}
JSValue disabled(JSContext* ctx, JSValueConst self) { return state_getter<get_disabled>(ctx, self); }
JSValue set_disabled(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return state_setter<qjs::set_disabled>(ctx, self, value);
}
JSValue readonly(JSContext* ctx, JSValueConst self) { return state_getter<get_readonly>(ctx, self); }
JSValue set_readonly(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return state_setter<qjs::set_readonly>(ctx, self, value);
}
JSValue checked(JSContext* ctx, JSValueConst self) { return state_getter<get_checked>(ctx, self); }
JSValue set_checked(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return state_setter<qjs::set_checked>(ctx, self, value);
}
JSValue focus(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return element_call(ctx, self,
                        [&](xcontext& c, html::element* el) { return JS_NewBool(ctx, set_focus(c, el)); });
}
JSValue src(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        return conv<tool::string>::wrap(ctx, get_src(c, el).chars());
    });
}
JSValue set_src(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return element_call(ctx, self, [&](xcontext& c, html::element* el) {
        qjs::set_src(c, el, conv<tool::string>::unwrap(ctx, value).chars());
        return JS_UNDEFINED;
    });
}

} // namespace element_entry

} // namespace qjs
