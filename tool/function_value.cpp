// Maps, arrays and function calls: the counted payloads and the value
// operations that read and change them.
#include "tool/function_value.h"
#include <bit>
#include "tool/object_proxy.h"
#include "tool/xjson.h"

namespace tool {

// --- dictionaries and calls ------------------------------------------------

bool equal(const value_dictionary& a, const value_dictionary& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const value_dictionary::item& it = a(i);
        if (it.key.is_undefined()) {
            const value_dictionary::item& other = b(i);
            if (!other.key.equal(it.key) || !other.value.equal(it.value)) return false;
            continue;
        }
        int j = b.get_index(it.key);
        if (j < 0 || !b.value(j).equal(it.value)) return false;
    }
    return true;
}

unsigned hash(const value_dictionary& d) {
    unsigned h = unsigned(d.size());
    for (const value_dictionary::item& it : d) {
        unsigned hk = it.key.hash(), hv = it.value.hash();
        h = (h >> 2) + hv + ((hk - 1640529407u) >> 2) + ((hk + h - 1640529407u) << 6) + 0x3C6EF372u;
    }
    return h;
}

void function_value::set(const value& key, const value& v) {
    value k(key), copy(v); // either may live in the dictionary that grows here
    if (k.is_undefined()) push(copy);
    else params[k] = std::move(copy);
}

bool function_value::operator==(const function_value& f) const {
    return name == f.name && equal(params, f.params);
}

unsigned function_value::hash() const { return tool::hash(name) ^ std::rotl(tool::hash(params), 1); }

ustring function_value::to_string() const {
    array<char16_t> out;
    out.push(name.chars());
    out.push(u'(');
    for (int i = 0; i < params.size(); ++i) {
        if (i) out.push(u',');
        ustring key = params.key(i).get();
        if (!key.is_empty()) {
            out.push(key.chars());
            out.push(u':');
        }
        out.push(xjson::emit(params.value(i), xjson::MODE_EXTENDED, false).chars());
    }
    out.push(u')');
    return ustring(out.items());
}

// --- value operations on maps and arrays -----------------------------------

value value::holding(unsigned t, resource* r, unsigned units) {
    value v;
    r->add_ref();
    v.tag = t;
    v.unit = units;
    v.set_pointer(r);
    return v;
}

value value::make_array(slice<value> items, unsigned units) { return holding(T_ARRAY, new array_value(items), units); }

value value::make_map() { return holding(T_MAP, new function_value()); }

value value::make_function(const ustring& name) { return holding(T_FUNCTION, new function_value(name)); }

value value::from_pairs(std::initializer_list<std::pair<const char*, value>> pairs) {
    value map = make_map();
    for (const auto& p : pairs) map.set_item(p.first, p.second);
    return map;
}

value value::get_item(const value& key) const {
    if (function_value* f = get_function()) {
        int i = f->params.get_index(key);
        return i < 0 ? value() : f->params.value(i);
    }
    if (object_proxy* p = get_proxy()) return p->get_by_key(key);
    return value();
}

value value::get_item(const char* name) const { return get_item(symbol(name)); }

value value::nth_element(int index) const {
    if (array_value* a = get_array()) return unsigned(index) < unsigned(a->items.size()) ? a->items[index] : value();
    if (function_value* f = get_function())
        return unsigned(index) < unsigned(f->params.size()) ? f->params.value(index) : value();
    if (object_proxy* p = get_proxy()) return p->get_by_index(unsigned(index));
    return value();
}

void value::set_prop(const value& key, const value& v) {
    if (is_undefined()) *this = make_map();
    if (function_value* f = get_function()) {
        value k(key), copy(v); // both may live in the dictionary that grows here
        f->params[k] = std::move(copy);
    } else if (object_proxy* p = get_proxy()) {
        p->set_by_key(key, v);
    }
}

void value::put_item(const value& key, const value& v) {
    value k(key), copy(v); // both may live in what is dropped here
    if (!get_function()) *this = make_map();
    get_function()->set(k, copy);
}

void value::set_item(const char* name, const value& v) { set_prop(symbol(name), v); }

void value::push(const value& v) {
    value copy(v);
    if (!get_array()) *this = make_array();
    get_array()->items.push(std::move(copy));
}

bool value::visit(const visitor& fn) const {
    if (!fn) throw std::bad_function_call();
    if (array_value* a = get_array()) {
        static const value none;
        for (int i = 0; i < a->items.size(); ++i)
            if (!fn(none, a->items[i])) break;
        return true;
    }
    if (function_value* f = get_function()) {
        for (int i = 0; i < f->params.size(); ++i)
            if (!fn(f->params.key(i), f->params.value(i))) break;
        return true;
    }
    if (object_proxy* p = get_proxy()) return p->visit(fn);
    return false;
}

void value::resolve_objects() {
    if (object_proxy* p = get_proxy()) {
        *this = p->isolate();
        return;
    }
    if (array_value* a = get_array()) {
        for (value& item : a->items) item.resolve_objects();
    } else if (function_value* f = get_function()) {
        for (int i = 0; i < f->params.size(); ++i) f->params.value(i).resolve_objects();
    }
}

} // namespace tool
