// Maps, arrays and function calls: the counted payloads and the value
// operations that read and change them.
#include "tool/function_value.h"
#include <bit>
#include "tool/object_proxy.h"
#include "tool/xjson.h"

namespace tool {

// --- destruction, equality and hashing of nested values ------------------

namespace {

// Composite payloads nest: destroying one releases its items, which may drop
// the last reference to further composites. Those wait in a list that the
// outermost destruction on this thread works through, so that nesting depth
// never becomes stack depth.
thread_local array<resource*>* waiting_destruction = nullptr;

void destroy_composite(resource* r) {
    if (waiting_destruction) {
        waiting_destruction->push(r);
        return;
    }
    array<resource*> waiting;
    waiting_destruction = &waiting;
    for (;;) {
        r->final_release();
        delete r;
        int n = waiting.size();
        if (!n) break;
        r = waiting[n - 1];
        waiting.size(n - 1);
    }
    waiting_destruction = nullptr;
}

// Compares values with a list of composite pairs still to compare instead of
// recursion: nesting costs no stack, and a pair met before counts as equal, so
// that values which contain themselves compare in finite time.
class comparer {
public:
    // Compares the values themselves; composites with matching shapes are queued.
    bool same(const value& a, const value& b, bool loose = false) {
        if (loose && a.is_string() != b.is_string()) return a.get(u"") == b.get(u"");
        if (a.type() != b.type()) return false;
        if (a.is_string()) return a.get_chars() == b.get_chars();
        if (a.raw() == b.raw()) return a.units() == b.units();
        switch (a.type()) {
        case value::T_ARRAY: {
            array_value* x = a.get_array();
            array_value* y = b.get_array();
            return x->items.size() == y->items.size() && queue(x, y);
        }
        case value::T_MAP:
        case value::T_FUNCTION: return shape(*a.get_function(), *b.get_function());
        case value::T_OBJECT_PROXY: return a.get_proxy()->equal(b.get_proxy());
        default: return false;
        }
    }
    bool shape(const function_value& x, const function_value& y) {
        return x.name == y.name && x.params.size() == y.params.size() && queue(&x, &y);
    }
    bool dictionaries(const value_dictionary& a, const value_dictionary& b) {
        if (a.size() != b.size()) return false;
        for (int i = 0; i < a.size(); ++i) {
            const value_dictionary::item& it = a(i);
            if (it.key.is_undefined()) {
                const value_dictionary::item& other = b(i);
                if (!other.key.is_undefined() || !same(it.value, other.value)) return false;
                continue;
            }
            int j = b.get_index(it.key);
            if (j < 0 || !same(it.value, b.value(j))) return false;
        }
        return true;
    }
    // Works through the queued pairs; false at the first difference.
    bool run() {
        while (int n = todo.size()) {
            pair p = todo[n - 1];
            todo.size(n - 1);
            if (p.is_array) {
                const array<value>& a = static_cast<const array_value*>(p.a)->items;
                const array<value>& b = static_cast<const array_value*>(p.b)->items;
                for (int i = 0; i < a.size(); ++i)
                    if (!same(a[i], b[i])) return false;
            } else if (!dictionaries(static_cast<const function_value*>(p.a)->params,
                                     static_cast<const function_value*>(p.b)->params)) {
                return false;
            }
        }
        return true;
    }

private:
    struct pair {
        const resource* a;
        const resource* b;
        bool is_array;
        bool operator==(const pair& o) const { return a == o.a && b == o.b; }
    };
    friend unsigned hash(const pair& p) {
        return tool::hash((unsigned long long)reinterpret_cast<uintptr_t>(p.a)) ^
               tool::hash((unsigned long long)reinterpret_cast<uintptr_t>(p.b) * 31);
    }
    bool queue(const array_value* a, const array_value* b) { return queue(pair{a, b, true}); }
    bool queue(const function_value* a, const function_value* b) { return queue(pair{a, b, false}); }
    bool queue(const pair& p) {
        int n = seen.size();
        seen.get_index(p, true);
        if (seen.size() != n) todo.push(p);
        return true;
    }
    array<pair> todo;
    dictionary<pair, bool> seen;
};

// Hashes agree with `comparer`: arrays and positional parameters count in
// order, keyed parameters in any order. Each composite shares out a budget of
// items among its items; where the budget runs out a composite counts by kind
// and size alone, so hashing ends on values that contain themselves and costs
// little on deep or widely shared ones. The outermost composite (`whole`)
// counts every item it holds.
constexpr unsigned hash_budget = 1024;

unsigned mix(unsigned h, unsigned x) { return (h << 6) + (h >> 2) + x + 0x9E3779B9u; }

unsigned hash_of(const value& v, unsigned budget, bool whole = false);

unsigned hash_of(const value_dictionary& d, unsigned budget, bool whole = false) {
    unsigned n = unsigned(d.size()), h = n;
    if (n > budget && !whole) return h;
    unsigned share = n > budget ? 0 : (budget - n) / (n ? n : 1), keyed = 0;
    for (const value_dictionary::item& it : d) {
        if (it.key.is_undefined()) {
            h = mix(h, hash_of(it.value, share));
        } else {
            unsigned hk = hash_of(it.key, share), hv = hash_of(it.value, share);
            keyed += hv + ((hk - 1640529407u) >> 2) + ((hk - 1640529407u) << 6);
        }
    }
    return h + keyed;
}

unsigned hash_of(const value& v, unsigned budget, bool whole) {
    switch (v.type()) {
    case value::T_ARRAY: {
        const array<value>& items = v.get_array()->items;
        unsigned n = unsigned(items.size()), h = n;
        if (n > budget && !whole) return h;
        unsigned share = n > budget ? 0 : (budget - n) / (n ? n : 1);
        for (const value& item : items) h = mix(h, hash_of(item, share));
        return h;
    }
    case value::T_MAP:
    case value::T_FUNCTION: {
        const function_value& f = *v.get_function();
        return tool::hash(f.name) ^ std::rotl(hash_of(f.params, budget, whole), 1);
    }
    default: return v.hash();
    }
}

} // namespace

void array_value::finalize() { destroy_composite(this); }
void function_value::finalize() { destroy_composite(this); }

bool value::equal(const value& v, bool loose) const {
    comparer c;
    return c.same(*this, v, loose) && c.run();
}

unsigned value::composite_hash() const { return hash_of(*this, hash_budget, true); }

// --- dictionaries and calls ------------------------------------------------

bool equal(const value_dictionary& a, const value_dictionary& b) {
    comparer c;
    return c.dictionaries(a, b) && c.run();
}

unsigned hash(const value_dictionary& d) { return hash_of(d, hash_budget, true); }

void function_value::set(const value& key, const value& v) {
    value k(key), copy(v); // either may live in the dictionary that grows here
    if (k.is_undefined()) push(copy);
    else params[k] = std::move(copy);
}

bool function_value::operator==(const function_value& f) const {
    comparer c;
    return c.shape(*this, f) && c.run();
}

unsigned function_value::hash() const { return tool::hash(name) ^ std::rotl(hash_of(params, hash_budget, true), 1); }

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
