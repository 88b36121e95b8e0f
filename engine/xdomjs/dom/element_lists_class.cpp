// AttributeList, ClassList and ElementList: live views of one element's
// attributes, class words and child elements, and the Element members that
// make them.
#include "engine/xdomjs/dom/collections.h"
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/css/style_prop_list.h"
#include "html/dom/waiting_content.h"

namespace qjs {

// Both ids are zero until the init functions at the end pass their addresses to register_class.
// own_element turns away a zero id first, so no object is matched against a class that has no id
// yet.
JSClassID AttributeList_class_id, ClassList_class_id;

namespace {

// The element of an object of the class; "Element was deleted" otherwise.
html::element* own_element(JSContext* ctx, JSValueConst self, JSClassID id) {
    void* p = nullptr;
    // Throws instead of returning null, so callers run it inside guarded. Three things must hold:
    // the class has an id, the object is of that class, and its element pointer is set.
    if (!id || JS_GetClassID(self, &p) != id || !p) throw om::type_error("Element was deleted");
    return held_node(ctx, static_cast<html::element*>(p));
}

int index_arg(JSContext* ctx, int argc, JSValueConst* argv) {
    // A missing argument reaches strict_int as undefined, so argv is not read past argc.
    return strict_int(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
}


// --- AttributeList -----------------------------------------------------------

JSValue name_value(JSContext* ctx, tool::chars name, tool::wchars value) {
    // JS_DefinePropertyValueStr takes over the value it is given, so the two wrapped strings need
    // no release here. The caller owns the returned object.
    JSValue o = JS_NewObject(ctx);
    JS_DefinePropertyValueStr(ctx, o, "name", conv<tool::string>::wrap(ctx, name), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, o, "value", conv<tool::ustring>::wrap(ctx, value), JS_PROP_C_W_E);
    return o;
}

JSValue attribute_item(JSContext* ctx, html::element* el, int i) {
    // The index can come straight from script, so both ends are checked before items is touched:
    // with three attributes, 0 to 2 give an object, while -1 and 3 give null.
    if (i < 0 || i >= el->atts.size()) return JS_NULL;
    const html::attribute_bag::item& it = el->atts.items[i];
    return name_value(ctx, html::attribute_bag::name_of(it).chars(), it.value.chars());
}

// Both methods read the element's current attributes at each call and keep no copy. If an
// attribute goes away between count and item, the range check in attribute_item turns the stale
// index into null.
class attribute_list_value_iterator : public element_list_iterator {
public:
    using element_list_iterator::element_list_iterator;
    int count() const override { return el->atts.size(); }
    JSValue item(JSContext* ctx, int i) const override { return attribute_item(ctx, el, i); }
};

JSValue atts_length(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return JS_NewInt32(ctx, own_element(ctx, self, AttributeList_class_id)->atts.size()); });
}

JSValue atts_get_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::element* el = own_element(ctx, self, AttributeList_class_id);
        return attribute_item(ctx, el, index_arg(ctx, argc, argv));
    });
}

// The element's declarations live apart from its attributes once anything
// edited them; until then the style attribute holds them.
JSValue atts_get_named_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        html::element* el = own_element(ctx, self, AttributeList_class_id);
        tool::string name = argc > 0 && !JS_IsUndefined(argv[0]) ? conv<tool::string>::unwrap(ctx, argv[0])
                                                                 : tool::string();
        // Once inline_rules exists it is the source for style, so it is asked before the attribute
        // store. The match is on exactly these five lower-case characters.
        if (name.chars() == tool::chars("style", 5) && el->inline_rules)
            return name_value(ctx, name.chars(), el->inline_rules->to_string().chars());
        tool::ustring value;
        // The store is keyed by name symbols, so the text is turned into one first. An absent
        // attribute makes get return false, which script sees as null.
        if (!el->atts.get(gool::name::symbol(name.chars()), value)) return JS_NULL;
        return name_value(ctx, name.chars(), value.chars());
    });
}

JSValue atts_iterator(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        tool::handle<iterator> it(new attribute_list_value_iterator(own_element(ctx, self, AttributeList_class_id)));
        return make_iterator(ctx, it);
    });
}

member_table AttributeList_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Element.AttributeList"),
        property("length", atts_length),
        method("item", 1, atts_get_item),
        method("getNamedItem", 1, atts_get_named_item),
        method("[Symbol.iterator]", 0, atts_iterator),
    };
    return member_table(members, std::size(members));
}

// The attribute a property key names, read whole: a name of any length is
// that very attribute. Symbols name none.
bool attribute_of_key(JSContext* ctx, JSValueConst obj, JSAtom key, html::element*& el, unsigned& sym) {
    // The property hooks below all start here. They run outside guarded, so a key that cannot be
    // read is answered with false and its exception is dropped, not left pending. The outputs el
    // and sym are set just on success.
    void* p = nullptr;
    if (JS_GetClassID(obj, &p) != AttributeList_class_id || !p) return false;
    hvalue k(JS_AtomToValue(ctx, key));
    if (JS_IsSymbol(k.get()) || JS_IsException(k.raw())) return false;
    size_t len = 0;
    const char* s = JS_ToCStringLen(ctx, &len, k.get());
    if (!s) {
        drop_exception(ctx);
        return false;
    }
    // This must come before JS_FreeCString, after which s is no longer valid. Passing the length
    // keeps a key with a zero character in it from being cut short.
    sym = gool::name::symbol(tool::chars(s, len));
    JS_FreeCString(ctx, s);
    // No hold is taken here; the two hooks that change the element take their own.
    el = static_cast<html::element*>(p);
    return true;
}

int atts_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom key) {
    html::element* el = nullptr;
    unsigned sym = 0;
    tool::ustring value;
    // Returning 0 tells QuickJS there is no such own property, and the lookup goes on to the
    // prototype, where length and item are found. A hit gives the bare value, not the name and
    // value pair that item returns.
    if (!attribute_of_key(ctx, obj, key, el, sym) || !el->atts.get(sym, value)) return 0;
    return own_data_property(ctx, desc, conv<tool::ustring>::wrap(ctx, value.chars()));
}

int atts_has_property(JSContext* ctx, JSValueConst obj, JSAtom key) {
    html::element* el = nullptr;
    unsigned sym = 0;
    return attribute_of_key(ctx, obj, key, el, sym) && el->atts.exists(sym);
}

int atts_define_own_property(JSContext* ctx, JSValueConst obj, JSAtom key, JSValueConst val, JSValueConst,
                             JSValueConst, int flags) {
    html::element* el = nullptr;
    unsigned sym = 0;
    // Returning 1 reports success, so a symbol key, a view without its element or a define that
    // carries no value changes nothing and raises nothing.
    if (!attribute_of_key(ctx, obj, key, el, sym) || !(flags & JS_PROP_HAS_VALUE)) return 1;
    // Converting val to text can run script, which might drop the last other reference to the
    // element. The hold keeps el valid for the call that follows.
    tool::handle<html::element> hold(el);
    html::view* v = xcontext(ctx).pview();
    // Assigning undefined removes the attribute. Any other value, null included, takes the second
    // branch and is stored as text.
    if (JS_IsUndefined(val))
        el->remove_attr(sym, v);
    else
        el->set_attr(sym, to_wstring(ctx, val).chars(), v);
    return 1;
}

int atts_delete_property(JSContext* ctx, JSValueConst obj, JSAtom key) {
    html::element* el = nullptr;
    unsigned sym = 0;
    // Success is reported whether or not the attribute was there, as JavaScript's delete does for
    // a missing property.
    if (attribute_of_key(ctx, obj, key, el, sym)) {
        tool::handle<html::element> hold(el);
        el->remove_attr(sym, xcontext(ctx).pview());
    }
    return 1;
}

// --- ClassList ---------------------------------------------------------------

// The class words, without the empty ones that runs of spaces leave.
template <typename F> void each_word(html::element* el, F&& f) {
    // The words passed to f are views, not copies, so f must not change the class while the loop
    // runs. The writers below build their text first and call set_class after the walk.
    for (tool::wchars w : el->atts.class_words)
        if (w.length) f(w);
}

bool has_word(html::element* el, tool::wchars name) {
    bool found = false;
    // An empty name is never found, because each_word passes on no empty word.
    each_word(el, [&](tool::wchars w) { found = found || w == name; });
    return found;
}

void set_class(xcontext& c, html::element* el, const tool::array<char16_t>& text) {
    // The text goes in through set_attr, with the view, and not into class_words. cl_toggle reads
    // the words back right after this.
    el->set_attr(html::ATTR_CLASS, text.items(), c.pview());
}

// The remaining words joined with single spaces.
void join_words(html::element* el, tool::slice<tool::ustring> names, tool::array<char16_t>& out, int& removed) {
    // The count is of dropped words, not of names: words a, b, a with the single name a leave "b"
    // in out and 2 in removed. A count of zero tells cl_remove to leave the attribute alone.
    each_word(el, [&](tool::wchars w) {
        // The return inside this loop leaves the whole lambda, so a matching word skips the push
        // below and is counted once even if names lists it twice.
        for (const tool::ustring& n : names)
            if (n.chars() == w) return void(++removed);
        if (out.size()) out.push(u' ');
        out.push(w);
    });
}

bool cl_add(xcontext& c, html::element* el, tool::slice<tool::ustring> names) {
    tool::array<char16_t> text;
    bool added = false;
    // The text is started by the first name the element lacks, so nothing is written when all are
    // present. Class " a  b " with names b and c: b is skipped, c starts the text with "a  b", and
    // the result is "a  b c". Spaces between the old words stay.
    for (const tool::ustring& n : names) {
        if (has_word(el, n.chars())) continue;
        if (!added) {
            // The surrounding white space goes with the first addition.
            tool::ustring current = el->atts.get(html::ATTR_CLASS);
            // A view into current: trimming moves its ends and copies nothing, so current has to
            // live until the push. Everything up to U+0020 counts as white space.
            tool::wchars t = current.chars();
            while (t.length && t[0] <= u' ') ++t.start, --t.length;
            while (t.length && t[t.length - 1] <= u' ') --t.length;
            text.push(t);
            added = true;
        }
        // An absent or blank class leaves text empty here, and the first word then goes in without
        // a leading space.
        if (text.size()) text.push(u' ');
        text.push(n.chars());
    }
    if (added) set_class(c, el, text);
    return added;
}

bool cl_remove(xcontext& c, html::element* el, tool::slice<tool::ustring> names) {
    tool::array<char16_t> text;
    int removed = 0;
    join_words(el, names, text, removed);
    // With no match the attribute is not rewritten, so its spacing stays too. Taking out the last
    // word leaves the attribute in place with empty text, whereas cl_toggle removes the attribute
    // in that case.
    if (!removed) return false;
    set_class(c, el, text);
    return true;
}

bool cl_toggle(xcontext& c, html::element* el, const tool::ustring& name, uint8_t force) {
    bool present = has_word(el, name.chars());
    // no_bool is tested first because it means that no wish was given, and the word then flips.
    // Force 0 can just remove and any other value can just add; if the word is already as wished,
    // neither branch below runs.
    bool add = force == no_bool ? !present : force != 0;
    if (!add && present) {
        tool::array<char16_t> text;
        int removed = 0;
        // The slice borrows name as a list of one. The count is not looked at, since present has
        // already shown that there is a match.
        join_words(el, tool::slice<tool::ustring>(&name, 1), text, removed);
        if (text.is_empty())
            el->remove_attr(html::ATTR_CLASS, c.pview());
        else
            set_class(c, el, text);
    } else if (add && !present) {
        // Unlike cl_add, this keeps the current text with its surrounding spaces: " a" toggled
        // with c becomes " a c".
        tool::array<char16_t> text;
        text.push(el->atts.get(html::ATTR_CLASS).chars());
        if (text.size()) text.push(u' ');
        text.push(name.chars());
        set_class(c, el, text);
    }
    // The answer is read from the element after the change and not taken from add, so it tells
    // script what the class holds now.
    return has_word(el, name.chars());
}

// The shared frame of the ClassList members: guarded surrounds the check of self as well as the
// body, so either may throw. The handle keeps the element alive while the body converts arguments,
// which can run script.
template <typename F> JSValue class_list_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        tool::handle<html::element> el(own_element(ctx, self, ClassList_class_id));
        return body(c, el.get());
    });
}

JSValue cl_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return class_list_call(ctx, self, [&](xcontext&, html::element* el) {
        // k counts the non-empty words, so gaps take no index: in "a  b" index 1 is b. The walk
        // goes on to the end, and an index out of range, negative ones included, leaves found
        // empty.
        int i = index_arg(ctx, argc, argv), k = 0;
        tool::wchars found;
        each_word(el, [&](tool::wchars w) {
            if (k++ == i) found = w;
        });
        return conv<tool::ustring>::wrap(ctx, found);
    });
}
JSValue cl_contains(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return class_list_call(ctx, self, [&](xcontext&, html::element* el) {
        return JS_NewBool(ctx, has_word(el, defined_wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
JSValue cl_add(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    // This is the overload the member table lists. The inner call passes an xcontext and so picks
    // the one that does the work; cl_remove and cl_toggle are paired the same way.
    return class_list_call(ctx, self, [&](xcontext& c, html::element* el) {
        // The array owns the converted names while cl_add works on a slice of it. Converting them
        // all before the first look at the words means that script run by a conversion cannot
        // change the class halfway.
        tool::array<tool::ustring> names = args_to_string_array(ctx, argc, argv);
        return JS_NewBool(ctx, cl_add(c, el, names.items()));
    });
}
JSValue cl_remove(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return class_list_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::array<tool::ustring> names = args_to_string_array(ctx, argc, argv);
        return JS_NewBool(ctx, cl_remove(c, el, names.items()));
    });
}
JSValue cl_toggle(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return class_list_call(ctx, self, [&](xcontext& c, html::element* el) {
        // Without a second argument force is no_bool, which is what makes a plain toggle(name)
        // flip the word.
        uint8_t force = argc > 1 ? to_optional_bool(ctx, argv[1]) : no_bool;
        return JS_NewBool(ctx, cl_toggle(c, el, defined_wstring_arg(ctx, argc, argv, 0), force));
    });
}
JSValue cl_length(JSContext* ctx, JSValueConst self) {
    return class_list_call(ctx, self, [&](xcontext&, html::element* el) {
        int n = 0;
        // Words are counted, not separators: " a  b " gives 2.
        each_word(el, [&](tool::wchars) { ++n; });
        return JS_NewInt32(ctx, n);
    });
}
JSValue cl_get_value(JSContext* ctx, JSValueConst self) {
    return class_list_call(ctx, self, [&](xcontext&, html::element* el) {
        return conv<tool::ustring>::wrap(ctx, el->atts.get(html::ATTR_CLASS).chars());
    });
}
JSValue cl_set_value(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return class_list_call(ctx, self, [&](xcontext& c, html::element* el) {
        tool::ustring text = to_wstring(ctx, value);
        // Empty text removes the attribute instead of storing an empty one. Other text goes in as
        // given, with its spacing.
        if (text.is_empty())
            el->remove_attr(html::ATTR_CLASS, c.pview());
        else
            el->set_attr(html::ATTR_CLASS, text.chars(), c.pview());
        return JS_UNDEFINED;
    });
}
JSValue cl_entries(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return class_list_call(ctx, self, [&](xcontext&, html::element* el) {
        // A fresh array filled once: later class changes show in the ClassList but not in it.
        JSValue arr = JS_NewArray(ctx);
        uint32_t i = 0;
        each_word(el, [&](tool::wchars w) {
            JS_DefinePropertyValueUint32(ctx, arr, i++, conv<tool::ustring>::wrap(ctx, w), JS_PROP_C_W_E);
        });
        return arr;
    });
}

member_table ClassList_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Element.ClassList"),
        method("item", 1, cl_item),
        method("contains", 1, cl_contains),
        method("add", 1, cl_add),
        method("remove", 1, cl_remove),
        method("toggle", 2, cl_toggle),
        property("length", cl_length),
        property("value", cl_get_value, cl_set_value),
        method("entries", 0, cl_entries),
    };
    return member_table(members, std::size(members));
}

// --- ElementList -------------------------------------------------------------

class child_list_value_iterator : public element_list_iterator {
public:
    using element_list_iterator::element_list_iterator;
    // Waiting content is not completed in these methods. child_list_iterator has that done once,
    // by child_list_call, before it makes this object.
    int count() const override { return el->n_children(); }
    JSValue item(JSContext* ctx, int i) const override { return wrap_element(ctx, el->child(i)); }
};

template <typename F> JSValue child_list_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        // The handle is taken before the content is made whole, so the element outlives that step
        // and the body. Only then does the body run, so it counts and indexes the full content.
        tool::handle<html::element> el(element_ptr_of(ctx, self));
        // When the list yields no element, require_hold gets the chance to throw first; the "was
        // deleted" error is for when it returns.
        if (!el) {
            require_hold(ctx, raw_element_of(self));
            throw om::type_error("ElementList was deleted");
        }
        // A live list: lines given since it was made may wait.
        html::make_content_whole(*el, false);
        return body(c, el.get());
    });
}

JSValue child_list_length(JSContext* ctx, JSValueConst self) {
    return child_list_call(ctx, self,
                           [&](xcontext&, html::element* el) { return JS_NewInt32(ctx, el->n_children()); });
}
JSValue child_list_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return child_list_call(ctx, self, [&](xcontext&, html::element* el) {
        return wrap_element(ctx, el->child(index_arg(ctx, argc, argv)));
    });
}
JSValue child_list_named_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return child_list_call(ctx, self, [&](xcontext&, html::element* el) -> JSValue {
        tool::ustring name = defined_wstring_arg(ctx, argc, argv, 0);
        static const unsigned keys[] = {html::ATTR_ID, html::ATTR_NAME, html::ATTR_KEY};
        // Child order wins over key order: with name="a" on the first child and id="a" on the
        // second, asking for a gives the first. The three keys are tried on one child before the
        // walk moves on.
        for (html::element* k = el->first_element(); k; k = k->next_sibling_element()) {
            tool::ustring value;
            for (unsigned key : keys)
                if (k->atts.get(key, value) && value == name) return wrap_element(ctx, k);
        }
        return JS_NULL;
    });
}
JSValue child_list_add_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return child_list_call(ctx, self, [&](xcontext& c, html::element* el) {
        // no_int stands for "no position given". A missing first argument is likewise passed on as
        // undefined and not read from argv.
        int index = argc > 1 ? to_optional_int(ctx, argv[1]) : no_int;
        return JS_NewBool(ctx, rx_append(c, el, hvalue(ctx, argc > 0 ? argv[0] : JS_UNDEFINED), index));
    });
}
JSValue child_list_remove_item(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return child_list_call(ctx, self, [&](xcontext& c, html::element* el) {
        // The handle keeps the child alive through remove, which may drop the tree's own reference
        // to it. An index without a child gives false, not an error.
        tool::handle<html::element> child(el->child(index_arg(ctx, argc, argv)));
        if (!child) return JS_FALSE;
        child->remove(true, c.pview());
        return JS_TRUE;
    });
}
JSValue child_list_iterator(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return child_list_call(ctx, self, [&](xcontext&, html::element* el) {
        tool::handle<iterator> it(new child_list_value_iterator(el));
        return make_iterator(ctx, it);
    });
}

int child_list_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom key) {
    html::element* el = element_ptr_of(ctx, obj);
    // This hook runs outside child_list_call: a list without its element answers "no such
    // property" here, while the members throw.
    if (!el) return 0;
    int64_t i = index_of_key(ctx, key);
    // Just an index key completes the waiting content; a lookup of a name such as item or length
    // does not need it at this point.
    if (i >= 0) html::make_content_whole(*el, false);
    // The bound is checked before the value is narrowed: 4294967294 cast to int would be -2, so
    // keys from INT32_MAX up must not reach child.
    html::element* child = i >= 0 && i < INT32_MAX ? el->child(int(i)) : nullptr;
    return child ? own_data_property(ctx, desc, wrap_element(ctx, child)) : 0;
}

member_table ElementList_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "ElementList"),
        property("length", child_list_length),
        method("item", 1, child_list_item),
        method("namedItem", 1, child_list_named_item),
        method("add", 2, child_list_add_item),
        method("remove", 1, child_list_remove_item),
        method("[Symbol.iterator]", 0, child_list_iterator),
    };
    return member_table(members, std::size(members));
}

} // namespace

void init_AttributeList_class(context& cx) {
    // The slots are positional. The null one is the listing of own property names, so attributes
    // answer to lookup, define, delete and "in", but this table supplies no list of them. QuickJS
    // keeps a pointer to the table, hence static.
    static const JSClassExoticMethods hooks = {atts_get_own_property, nullptr, atts_delete_property,
                                               atts_define_own_property, atts_has_property};
    register_class(cx.ctx, {"AttributeList", &AttributeList_class_id, element_view_finalizer, AttributeList_def(),
                            {}, 0, illegal_constructor, -1, &hooks});
    // Has to follow register_class, which is given the address of the id that this call reads.
    // Element must have its id by then as well.
    define_constructor_on(cx.ctx, Element_class_id, "AttributeList", AttributeList_class_id);
}

void init_ClassList_class(context& cx) {
    // No property hooks are passed here, so words are reached through members such as item and
    // value, and not by index in brackets.
    register_class(cx.ctx, {"ClassList", &ClassList_class_id, element_view_finalizer, ClassList_def(), {}, 0,
                            construct_empty<&ClassList_class_id>, -1});
    define_constructor_on(cx.ctx, Element_class_id, "ClassList", ClassList_class_id);
}

void init_ElementList_class(context& cx) {
    // The remaining slots are null: the table answers lookups by index but hooks no define or
    // delete. Scripts change the children through add and remove.
    static const JSClassExoticMethods hooks = {child_list_get_own_property};
    register_element_list(cx.ctx, "ElementList", &ElementList_class_id, ElementList_def(), &hooks);
}

JSValue Element_children(JSContext* ctx, JSValueConst self) { return content_list(ctx, self, ElementList_class_id); }

JSValue Element_options(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext&, html::element* el) {
        // An element without a behavior, or whose behavior names no options element, passes null
        // on to new_element_view; nothing is thrown at this point.
        html::element* options = el->behavior ? el->behavior->get_options_element(el) : nullptr;
        return new_element_view(ctx, ElementList_class_id, options);
    });
}

JSValue Element_attributes(JSContext* ctx, JSValueConst self) {
    // The view is made on the element itself, since attributes belong to it and not to a content
    // element. Unlike Element_classList, this keeps no property on the object.
    return element_call(ctx, self,
                        [&](xcontext&, html::element* el) { return new_element_view(ctx, AttributeList_class_id, el); });
}

// One ClassList per element object, kept as its own property; the
// prototype's placeholder keeps none.
JSValue Element_classList(JSContext* ctx, JSValueConst self) {
    return element_call(ctx, self, [&](xcontext&, html::element* el) {
        JSValue list = new_element_view(ctx, ClassList_class_id, el);
        void* p = nullptr;
        JSClassID id = JS_GetClassID(self, &p);
        // The test that p is el makes sure self itself carries this element. Once the own property
        // is defined, later reads find it and do not come back to this getter.
        // JS_DefinePropertyValue takes over one reference, so the list is duplicated and the other
        // reference is returned. The property can be deleted or redefined, but not assigned.
        if (p == el && (id == Element_class_id || id == SVGElement_class_id || id == Document_class_id))
            JS_DefinePropertyValue(ctx, self, hruntime::get(JS_GetRuntime(ctx))->atoms[hruntime::ATOM_CLASS_LIST],
                                   JS_DupValue(ctx, list), JS_PROP_CONFIGURABLE);
        return list;
    });
}

} // namespace qjs
