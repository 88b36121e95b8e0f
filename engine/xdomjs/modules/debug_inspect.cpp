// Elements, style reports and script values as a debugger sees them.
#include "engine/xdomjs/modules/debug_inspect.h"
#include <string>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/modules/printf_scanf.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/conv.h"
#include "html/css/element_context.h"
#include "html/css/image_filters.h"
#include "html/css/size_v.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "tool/function_value.h"
#include "tool/scope_exit.h"

namespace qjs {

// --- elements ----------------------------------------------------------------

namespace {

// Turns engine state into values a debugger can show: element paths as selector text, style
// reports as maps, script values as small records. Sublimation passes primitives through and gives
// anything else a record with a type, a length and a reference number. That number comes back
// later to fetch the contents one level down, so nested and cyclic objects are not walked in full.
// Console printing builds on the same records, mixing them with formatted text.
void append(tool::ustring& out, tool::wchars s) { out += s; }
void append(tool::ustring& out, const char* s) { out += tool::ustring(tool::chars(s)); }

// Writes one step of the path. An element with id "main" at index 2 gives its tag name, then
// #main:nth-child(3); a key attribute replaces the position. An empty id is skipped, but an empty
// key still counts and gives [key='']. A document without a key gets no position.
void append_level(tool::ustring& out, html::element* el) {
    append(out, html::tag::symbol_name(el->tag_id()).c_str());
    tool::ustring v;
    if (el->atts.get(html::ATTR_ID, v) && v.length()) {
        out += u'#';
        out += v;
    }
    if (el->atts.get(html::ATTR_KEY, v)) {
        // The key stays one quoted string, whatever it holds.
        append(out, "[key='");
        for (char16_t ch : v.chars()) {
            // The key a'b is written as a\'b, so a quote inside it cannot end the string early.
            if (ch == u'\'' || ch == u'\\') out += u'\\';
            out += ch;
        }
        append(out, "']");
    } else if (!el->is_document()) {
        append(out, ":nth-child(");
        append(out, std::to_string(el->element_index_in_parent() + 1).c_str());
        out += u')';
    }
}

} // namespace

tool::ustring element_selector(html::element* el, JSContext* ctx) {
    tool::array<html::element*> chain;
    // Climbs from the element while the context may hold what it meets, so the path starts at the
    // topmost permitted ancestor. If the element itself is not permitted, the result is empty. A
    // null context lifts the limit and the climb goes on until there is no parent.
    for (html::element* e = el; e && (!ctx || may_hold(ctx, e)); e = e->parent_element()) chain.push(e);
    tool::ustring out;
    for (int i = chain.size() - 1; i >= 0; --i) {
        // The chain was collected from the element upwards, so it is written from its end; index 0
        // is the element itself and gets no separator after it.
        append_level(out, chain[i]);
        if (i) out += u'>';
    }
    return out;
}

html::element* element_by_selector(xcontext& c, tool::wchars uid) {
    html::view* v = c.pview();
    html::element* root = v ? v->doc() : c.pdoc();
    // The view's document serves as root only if this context may hold it; otherwise the search is
    // confined to the context's own document.
    if (root && !may_hold(c, root)) root = c.pdoc();
    if (!root || uid.is_empty()) return nullptr;
    // The walk offers what is below the root, never the root itself.
    if (element_selector(root, c).chars() == uid) return root;
    return html::find_first(v, root, uid, false, true);
}

JSValue debug_get_node_parent(xcontext& c, html::node* n) {
    if (!n) return JS_NULL;
    return conv<tool::handle<html::element>>::wrap(c, tool::handle<html::element>(n->parent_element()));
}

// --- style reports -----------------------------------------------------------

namespace {

// Nested report values stop being walked this deep.
constexpr int max_report_depth = 64;

// A copy of the report value with colours and lengths as text: as written,
// or resolved against the element when `used` is given.
tool::value textualized(const tool::value& v, const html::element_context* used, int depth) {
    // The report itself is depth 0, so a value at depth 65 is handed back unconverted and ends the
    // recursion.
    if (depth > max_report_depth) return v;
    if (html::is_color_value(v)) {
        if (!used) return tool::value(v.get(u""));
        tool::string text = html::argb_to_string(used->color_value(v));
        return tool::value(text, 0);
    }
    if (v.is_length()) {
        if (!used) return tool::value(v.get(u""));
        return tool::value(used->length_value(v).to_string());
    }
    if (v.is_array()) {
        tool::value out = tool::value::make_array();
        // Containers are rebuilt item by item, so the report passed in stays as it was.
        if (const tool::array_value* a = v.get_array())
            for (const tool::value& item : a->items) out.push(textualized(item, used, depth + 1));
        return out;
    }
    if (v.is_map()) {
        tool::value out = tool::value::make_map();
        if (const tool::function_value* m = v.get_function())
            for (const auto& item : m->params) out.put_item(item.key, textualized(item.value, used, depth + 1));
        return out;
    }
    return v;
}

} // namespace

JSValue debug_get_style_rules(xcontext& c, tool::handle<html::element> el) {
    // A null element and an element without a view both end in null. The handle holds the view
    // through both reports and the resolver built on it.
    tool::handle<html::view> v(el ? el->pview() : nullptr);
    if (!v) return JS_NULL;
    tool::value rules, used;
    el->applied_style_rules_report(*v, rules);
    el->used_style_props_report(*v, used);
    html::element_context resolver(*v, el.get(), el->get_style(*v));
    tool::value report = tool::value::make_map();
    // The rules go without a resolver and keep their written form; the used properties below get
    // one, so their colours and lengths come out as computed for this element.
    report.set_item("appliedStyleRules", textualized(rules, nullptr, 0));
    report.set_item("usedStyleProperties", textualized(used, &resolver, 0));
    return c.wrap(report);
}

// --- sublimated values -------------------------------------------------------

namespace {

// Decides by tag which values are shown directly. Symbols and objects fall to the default and
// become records.
bool stays_itself(JSContext*, JSValueConst v) {
    switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_INT:
    case JS_TAG_FLOAT64:
    case JS_TAG_STRING:
    case JS_TAG_STRING_ROPE:
    case JS_TAG_BOOL:
    case JS_TAG_NULL:
    case JS_TAG_UNDEFINED:
    case JS_TAG_UNINITIALIZED:
    case JS_TAG_BIG_INT:
    case JS_TAG_SHORT_BIG_INT:
    case JS_TAG_BIG_FLOAT: return true;
    default: return false; // a big decimal too: shown as a record of its class
    }
}

// A property read that throws shows what it threw.
hvalue read_property(JSContext* ctx, JSValueConst obj, JSAtom key) {
    hvalue v(JS_GetProperty(ctx, obj, key));
    // Taking the exception also clears it from the context, so the walk can go on to the next
    // property.
    if (JS_IsException(v.raw())) return hvalue(JS_GetException(ctx));
    return v;
}

void put(JSContext* ctx, JSValueConst obj, const char* name, JSValue taken) {
    // The engine call consumes the value even when it fails, so the caller must not free it
    // afterwards. Defining, rather than setting, keeps setters on the prototype from running.
    JS_DefinePropertyValueStr(ctx, obj, name, taken, JS_PROP_C_W_E);
}

// The array's sublimated elements (at most max_sublimated_elements).
JSValue array_elements(xcontext& c, JSValueConst v, int64_t length) {
    hvalue out(JS_NewArray(c));
    if (JS_IsException(out.raw())) return JS_EXCEPTION;
    // The length may come from a proxy and be anything: -5 gives 0 items, and a length beyond 32
    // bits takes the maximum without reaching the cast.
    const uint32_t n = length < max_sublimated_elements ? uint32_t(length < 0 ? 0 : length) : max_sublimated_elements;
    for (uint32_t i = 0; i < n; ++i) {
        hvalue item(JS_GetPropertyUint32(c, v, i));
        // An element whose read throws is replaced by what it threw, so one bad getter does not
        // lose the rest of the array.
        if (JS_IsException(item.raw())) item = hvalue(JS_GetException(c));
        JSValue s = sublimate_value(c, item.get(), false);
        if (JS_IsException(s)) return JS_EXCEPTION;
        JS_DefinePropertyValueUint32(c, out.get(), i, s, JS_PROP_C_W_E);
    }
    return out.tearoff();
}

// Every own enumerable property (string and symbol keys), sublimated, into
// `out` when it is an object; answers how many there are, -1 when the
// engine failed.
int64_t own_properties(xcontext& c, JSValueConst v, JSValueConst out) {
    JSPropertyEnum* keys = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(c, &keys, &count, v, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
        return -1;
    // Set up right after the keys are obtained, so the early return on a failed sublimation frees
    // them as well.
    auto free_keys = tool::scope_exit([&] { js_free_prop_enum(c, keys, count); });
    // With undefined as the target the properties are counted but not read, so no getter runs for
    // a mere count.
    if (JS_IsObject(out))
        for (uint32_t i = 0; i < count; ++i) {
            hvalue item = read_property(c, v, keys[i].atom);
            JSValue s = sublimate_value(c, item.get(), false);
            if (JS_IsException(s)) return -1;
            // Defining by atom keeps symbol keys as symbols instead of turning them into text.
            JS_DefinePropertyValue(c, out, keys[i].atom, s, JS_PROP_C_W_E);
        }
    return count;
}

// The value's text, "[object X]" shortened to X; a symbol's "Symbol(d)".
tool::ustring caption_of(xcontext& c, JSValueConst v) {
    if (JS_IsSymbol(v)) { // which String() spells, but a string conversion refuses
        hvalue description(JS_GetPropertyStr(c, v, "description"));
        tool::ustring out(u"Symbol(");
        // A symbol without a description reads as undefined here and gives Symbol().
        if (JS_IsString(description.get())) out += to_wstring(c, description.get());
        else if (JS_IsException(description.raw())) drop_exception(c);
        out += u')';
        return out;
    }
    tool::ustring text = to_wstring(c, v);
    tool::wchars s = text.chars();
    const tool::wchars head(u"[object ");
    // For "[object Map]" the head is 8 characters and the whole 12, so characters 8 to 10 remain:
    // Map. The length test leaves "[object ]" whole rather than giving an empty caption.
    if (s.length > head.length + 1 && s.sub(0, head.length) == head && s.last() == u']')
        return tool::ustring(s.sub(head.length, s.length - 1));
    return text;
}

JSValue new_reference(xcontext& c, JSValueConst v) {
    context* cx = context::inst(c.ctx);
    // A BigInt carries all 64 bits, which a script number could not. Numbers from add_reference
    // can be looked up again by sublimated_elements; the object id used when there is no context
    // cannot, since that lookup needs the context.
    return JS_NewBigInt64(c, cx ? cx->add_reference(v) : int64_t(js_debugger_get_object_id(v)));
}

} // namespace

JSValue sublimate_value(xcontext& c, JSValueConst v, bool expand) {
    // The uninitialized tag is internal to the engine and must not reach script, so it turns into
    // undefined. Other direct values are returned with a reference of their own, which the caller
    // must release.
    if (stays_itself(c, v)) return JS_VALUE_GET_TAG(v) == JS_TAG_UNINITIALIZED ? JS_UNDEFINED : hvalue::dup(v);
    hvalue out(JS_NewObject(c));
    if (JS_IsException(out.raw())) return JS_EXCEPTION;
    const int is_array = JS_IsArray(c, v);
    // The array test can itself throw, as it does for a revoked proxy, so a negative answer means
    // an exception is pending.
    if (is_array < 0) return JS_EXCEPTION;
    if (is_array) {
        int64_t length = 0;
        hvalue len(JS_GetPropertyStr(c, v, "length"));
        if (JS_IsException(len.raw()) || JS_ToInt64(c, &length, len.get()) < 0) return JS_EXCEPTION;
        put(c, out.get(), "type", JS_NewString(c, "Array"));
        put(c, out.get(), "length", JS_NewInt64(c, length));
        put(c, out.get(), "reference", new_reference(c, v));
        if (expand) {
            JSValue elements = array_elements(c, v, length);
            if (JS_IsException(elements)) return JS_EXCEPTION;
            put(c, out.get(), "elements", elements);
        }
        return out.tearoff();
    }
    const char* type = JS_VALUE_GET_TAG(v) == JS_TAG_BIG_DECIMAL ? "BigDecimal" : nullptr;
    put(c, out.get(), "type", type ? JS_NewString(c, type) : c.new_string(c.value_type(v).chars()));
    put(c, out.get(), "reference", new_reference(c, v));
    put(c, out.get(), "caption", conv<tool::ustring>::wrap(c, caption_of(c, v).chars()));
    int64_t count = 0;
    if (JS_IsObject(v)) {
        // Without expansion the target is undefined, which makes the call below count the
        // properties without collecting them.
        hvalue properties(expand ? JS_NewObject(c) : JS_UNDEFINED);
        count = own_properties(c, v, properties.get());
        if (count < 0) return JS_EXCEPTION;
        if (expand) put(c, out.get(), "properties", properties.tearoff());
    }
    // Symbols and big decimals are not objects, so their length stays 0.
    put(c, out.get(), "length", JS_NewInt64(c, count));
    return out.tearoff();
}

JSValue sublimated_elements(xcontext& c, int64_t reference) {
    context* cx = context::inst(c.ctx);
    hvalue v = cx ? cx->find_reference(reference) : hvalue();
    // A reference to a symbol ends here as well: it has a record but no contents to list.
    if (!JS_IsObject(v.get())) return JS_UNDEFINED;
    const int is_array = JS_IsArray(c, v.get());
    if (is_array < 0) return JS_EXCEPTION;
    if (is_array) {
        int64_t length = 0;
        hvalue len(JS_GetPropertyStr(c, v.get(), "length"));
        if (JS_IsException(len.raw()) || JS_ToInt64(c, &length, len.get()) < 0) return JS_EXCEPTION;
        return array_elements(c, v.get(), length);
    }
    hvalue out(JS_NewObject(c));
    if (JS_IsException(out.raw()) || own_properties(c, v.get(), out.get()) < 0) return JS_EXCEPTION;
    return out.tearoff();
}

// --- console lines -----------------------------------------------------------

namespace {

// Collects the rendering's items: text and sublimated values in turn.
class print_items final : public object_directive_sink {
public:
    explicit print_items(xcontext& xc) : c(xc) {}
    void put(std::u16string& text, JSValueConst arg) override {
        // Text gathered so far goes in before the argument, which keeps the items in reading
        // order. Flushing empties the caller's buffer, so the same text is not added twice.
        flush(text);
        add(arg);
    }
    void flush(std::u16string& text) {
        if (text.empty()) return;
        items.push(hvalue(conv<tool::ustring>::wrap(c, tool::wchars(text.data(), text.size()))));
        text.clear();
    }
    void add(JSValueConst v) {
        hvalue s(sublimate_value(c, v, false));
        // Failure is thrown here because put returns nothing; it unwinds through the formatter to
        // the caller of the print.
        if (JS_IsException(s.raw())) throw exec_exception();
        items.push(std::move(s));
    }
    xcontext& c;
    tool::array<hvalue> items;
};

} // namespace

JSValue debug_sublimated_print(xcontext& c, const hvalue& values) {
    tool::array<hvalue> list = conv<tool::array<hvalue>>::unwrap(c, values.get());
    print_items out(c);
    int first = 0;
    // The first string counts as a format only when something follows it; a lone string is added
    // unchanged, so its percent signs stay as typed.
    if (list.size() > 1 && JS_IsString(list[0].get())) {
        tool::ustring fmt = to_wstring(c, list[0].get());
        tool::array<JSValue> args;
        // These are borrowed values: the list keeps the references and must outlive the
        // formatting.
        for (int i = 1; i < list.size(); ++i) args.push(list[i].raw());
        std::u16string text;
        const size_t used = format_into(text, c, fmt.chars(), args.items(), &out);
        // Text after the last value handed to the sink is still in the buffer and would be lost
        // without this.
        out.flush(text);
        // Arguments the format did not use follow as items of their own. With four values and one
        // argument used, first is 2, so the values at 2 and 3 are added below.
        first = 1 + int(used);
    }
    for (int i = first; i < list.size(); ++i) out.add(list[i].get());
    return conv<tool::array<hvalue>>::wrap(c, out.items);
}

} // namespace qjs
