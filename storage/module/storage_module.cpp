// "@storage": script objects and arrays kept in the object database. A bound
// object carries a persistence record (storage, oid, status); the engine calls
// the loader when a placeholder is first touched, marks the record modified
// on writes and tells the storage when it does. Nothing is committed outside
// commit() and close(): an application that stops without committing keeps
// its last committed state, though new objects put into an index are written
// into the open transaction before the commit, as their index entries are.
//
// Memory stays in proportion to what the script holds: the storage keeps
// only modified objects alive (until they are written); a written object
// becomes a stub again, its values dropped and loaded on the next touch.
#include "storage/storage_module.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "quickjs.h"
#include "storage/dybase.h"
#include "storage/module/object_cache.h"

namespace {

using storage_module::cached;
using storage_module::object_cache;

enum : uint32_t { not_loaded = 1, loading = 2, loaded = 3, modified = 4 };

// 100 ns ticks from 1601 to 1970.
constexpr int64_t epoch_ticks = 116444736000000000LL;

JSClassID storage_class_id, index_class_id, iterator_class_id;

struct storage;

struct iterator_data {
    storage* owner;
    dybase_iterator_t it;
};

// An index's key type and uniqueness never change: read once, not at every
// call.
struct index_data {
    storage* owner;
    dybase_oid_t oid;
    int type;
    bool unique;
};

// The names of one list of own properties, as written: the atoms the engine
// answered (held) and their text.
struct shape {
    std::vector<JSAtom> atoms;
    std::vector<std::string> names;
    // Objects with none, then the first 1, 2, ... of these names (held,
    // marked): the engine frees a shape with its last object, and objects
    // that a write lets go of at once would have it built again, from the
    // empty one up name by name, for the next object of the list, written
    // or loaded. Made when the list comes back a second time, for short
    // lists of ordinary objects.
    std::vector<JSValue> keepers;
    bool keepers_tried = false;
};

// The atom of each field of the last record loaded: records of one class
// name their fields alike, so a load compares names instead of making atoms.
struct field_atom {
    std::string name;
    JSAtom atom;
};

struct stored_value;

struct storage {
    dybase_storage_t db = nullptr;
    JSContext* ctx = nullptr;
    object_cache objects;
    // Objects that turned modified since the last commit, in that order, each
    // held until a commit writes it: no write ever waits for, or runs inside,
    // the collector. An object that left for another storage meanwhile is
    // only let go.
    std::vector<std::pair<dybase_oid_t, JSValue>> pending;
    bool committing = false;
    dybase_oid_t last_set = 0; // the new object an index took last
    std::unordered_map<dybase_oid_t, JSValue> indexes; // held: an index object is small
    // Registered classes (name, constructor): their instances are stored
    // under the name and come back with the constructor's prototype.
    std::vector<std::pair<std::string, JSValue>> classes;
    // Prototypes met last (held, marked) and the class name their objects
    // are written under (empty: "Object").
    std::vector<std::pair<JSValue, std::string>> class_names;
    std::vector<iterator_data*> iterators; // live ones: released before the database closes
    // The property lists last written, newest first: objects of one shape
    // are written without converting a name or looking the list up again.
    std::vector<shape> recent_shapes;
    std::vector<field_atom> field_atoms;
    // An empty plain object (held, marked) that keeps the engine's shape of
    // one alive: a scan loads each placeholder before it makes the next, and
    // the shape would otherwise be gone and made again for every one.
    JSValue empty_keeper = JS_UNDEFINED;
    std::vector<JSValue> load_models; // held, marked, newest first
    std::vector<stored_value> values; // the buffer of write_object
    bool writing = false;
    bool writable = false;
    bool refused = false; // the pending exception is a value's refusal, to be named
    std::string stopped_by; // the failed write that stopped the database
};

// Set by the database's error handler; read around each write and commit.
thread_local bool db_failed = false;
thread_local std::string db_message;
thread_local std::string db_write_error; // the last write the file refused

void on_db_error(int code, const char* message) {
    // The first error names the cause; the rest follow from it.
    if (!db_failed) db_message = message ? message : "";
    // A write that failed: when it stopped the database (a commit that
    // failed while switching to its new state), every later call names it.
    if (code == 3 && message && strncmp(message, "Failed to", 9) == 0) db_write_error = message;
    db_failed = true;
    fprintf(stderr, "Storage error: %d - '%s'\n", code, message ? message : "");
}

storage* storage_of(JSContext* ctx, JSValueConst this_val) {
    auto* s = static_cast<storage*>(JS_GetOpaque(this_val, storage_class_id));
    if (!s || !s->db) {
        JS_ThrowTypeError(ctx, "storage is closed or not a Storage");
        return nullptr;
    }
    return s;
}

const std::pair<std::string, JSValue>* class_of(storage* s, JSValueConst obj) {
    for (auto& c : s->classes)
        if (JS_IsInstanceOf(s->ctx, obj, c.second) > 0) return &c;
    return nullptr;
}

// The "constructor" of a prototype chain and its "name", when both are
// data properties met without running a script (no getter, no proxy); the
// empty string otherwise.
std::string constructor_name(JSContext* ctx, JSValueConst proto) {
    constexpr JSClassID ordinary = 1; // the engine's plain object class
    auto own_data = [&](JSValueConst obj, const char* name, JSValue& out) {
        out = JS_UNDEFINED;
        if (JS_GetClassID(obj, nullptr) != ordinary && JS_IsObjectPlain(ctx, obj)) return -1; // a proxy
        JSAtom atom = JS_NewAtom(ctx, name);
        JSPropertyDescriptor d;
        int found = atom == JS_ATOM_NULL ? -1 : JS_GetOwnProperty(ctx, &d, obj, atom);
        JS_FreeAtom(ctx, atom);
        if (found <= 0) return found;
        if (d.flags & JS_PROP_GETSET) {
            JS_FreeValue(ctx, d.getter);
            JS_FreeValue(ctx, d.setter);
            return -1;
        }
        out = d.value;
        return 1;
    };
    std::string name;
    JSValue p = JS_DupValue(ctx, proto), ctor = JS_UNDEFINED;
    for (int depth = 0; depth < 32 && JS_IsObject(p); ++depth) {
        int found = own_data(p, "constructor", ctor);
        if (found != 0) break;
        JSValue up = JS_GetPrototype(ctx, p);
        JS_FreeValue(ctx, p);
        p = up;
    }
    JS_FreeValue(ctx, p);
    JSValue n = JS_UNDEFINED;
    if (JS_IsFunction(ctx, ctor) && own_data(ctor, "name", n) > 0 && JS_IsString(n)) {
        size_t len;
        if (const char* text = JS_ToCStringLen(ctx, &len, n)) {
            if (!memchr(text, 0, len)) name.assign(text, len); // a class name holds no NUL
            JS_FreeCString(ctx, text);
        }
    }
    JS_FreeValue(ctx, n);
    JS_FreeValue(ctx, ctor);
    if (JS_HasException(ctx)) JS_FreeValue(ctx, JS_GetException(ctx)); // out of memory: no name
    return name;
}

// The class name an object is recorded under: the name of its own
// constructor when its prototype is not the ordinary object prototype, so
// that an instance comes back as what it was once its class is registered,
// registered when it was written or not, and an instance of a subclass as
// the subclass; "Object" for plain objects and where no name is found. The
// names of the last prototypes met are kept: the objects of one list are
// mostly of one class.
const char* class_name_of(storage* s, JSValueConst obj) {
    constexpr size_t max_kept = 4;
    JSContext* ctx = s->ctx;
    JSValue proto = JS_GetPrototype(ctx, obj);
    if (JS_IsException(proto)) JS_FreeValue(ctx, JS_GetException(ctx));
    if (!JS_IsObject(proto)) return "Object";
    auto& known = s->class_names;
    for (size_t i = 0; i < known.size(); ++i)
        if (JS_VALUE_GET_PTR(known[i].first) == JS_VALUE_GET_PTR(proto)) {
            JS_FreeValue(ctx, proto);
            if (i) std::rotate(known.begin(), known.begin() + ptrdiff_t(i), known.begin() + ptrdiff_t(i) + 1);
            return known.front().second.empty() ? "Object" : known.front().second.c_str();
        }
    std::string name = constructor_name(ctx, proto);
    if (known.size() == max_kept) {
        JS_FreeValue(ctx, known.back().first);
        known.pop_back();
    }
    known.insert(known.begin(), {proto, std::move(name)}); // the hold moves here
    return known.front().second.empty() ? "Object" : known.front().second.c_str();
}

// ---- loading ---------------------------------------------------------------

JSValue placeholder(storage* s, dybase_oid_t oid, int ref_type);

JSValue new_index_object(storage* s, dybase_oid_t oid) {
    auto it = s->indexes.find(oid);
    if (it != s->indexes.end()) return JS_DupValue(s->ctx, it->second);
    JSValue obj = JS_NewObjectClass(s->ctx, index_class_id);
    if (JS_IsException(obj)) return obj;
    JS_SetOpaque(obj, new index_data{s, oid, dybase_get_index_type(s->db, oid), dybase_is_index_unique(s->db, oid) != 0});
    s->indexes.emplace(oid, JS_DupValue(s->ctx, obj));
    return obj;
}

JSValue placeholder(storage* s, dybase_oid_t oid, int ref_type) {
    if (oid == 0) return JS_NULL;
    if (ref_type == dybase_index_ref_type) return new_index_object(s, oid);
    if (cached* c = s->objects.find(oid)) return JS_DupValue(s->ctx, c->obj);
    JSValue obj = ref_type == dybase_array_ref_type ? JS_NewArray(s->ctx) : JS_NewObject(s->ctx);
    if (JS_IsException(obj)) return obj;
    if (ref_type == dybase_object_ref_type && JS_IsUndefined(s->empty_keeper)) {
        JSValue k = JS_NewObject(s->ctx);
        if (JS_IsException(k)) JS_FreeValue(s->ctx, JS_GetException(s->ctx)); // none kept
        else s->empty_keeper = k;
    }
    if (!s->objects.insert(oid, obj)) {
        JS_FreeValue(s->ctx, obj);
        return JS_ThrowOutOfMemory(s->ctx);
    }
    js_set_persistent(s->ctx, obj, s, oid, not_loaded);
    // A placeholder gets its class's prototype at once: instanceof and
    // method lookups do not load the record.
    // A damaged record met here is reported and shows when it loads; it
    // must not count against the record being loaded meanwhile.
    bool failed_before = db_failed;
    if (!s->classes.empty() && ref_type == dybase_object_ref_type)
        if (dybase_handle_t h = dybase_begin_load_object(s->db, oid)) {
            const char* cls = dybase_get_class_name(h);
            for (auto& c : s->classes)
                if (cls && c.first == cls) {
                    JSValue proto = JS_GetPropertyStr(s->ctx, c.second, "prototype");
                    if (JS_IsObject(proto)) JS_SetPrototype(s->ctx, obj, proto);
                    JS_FreeValue(s->ctx, proto);
                    break;
                }
            dybase_end_load_object(h);
        }
    db_failed = failed_before;
    return obj;
}

JSValue text_value(JSContext* ctx, const char* p, int n) {
    // A leading mark byte 1 announces UTF-8 text that begins with a control
    // character of its own.
    if (n > 0 && p[0] == 1) ++p, --n;
    return JS_NewStringLen(ctx, p, size_t(n));
}

JSValue loaded_value(storage* s, int type, void* v, int len) {
    JSContext* ctx = s->ctx;
    switch (type) {
    case dybase_object_ref_type:
    case dybase_array_ref_type:
    case dybase_index_ref_type: return placeholder(s, *static_cast<dybase_oid_t*>(v), type);
    case dybase_bool_type: return JS_NewBool(ctx, *static_cast<uint8_t*>(v) != 0);
    case dybase_int_type: return JS_NewInt32(ctx, *static_cast<int32_t*>(v));
    case dybase_date_type: {
        int64_t ticks;
        memcpy(&ticks, v, 8);
        return JS_NewDate(ctx, double(ticks - epoch_ticks) / 10000.0);
    }
    case dybase_real_type: {
        double d;
        memcpy(&d, v, 8);
        return JS_NewFloat64(ctx, d);
    }
    case dybase_long_type: {
        int64_t l;
        memcpy(&l, v, 8);
        return JS_NewBigInt64(ctx, l);
    }
    case dybase_string_type: return text_value(ctx, static_cast<const char*>(v), len);
    case dybase_bytes_type:
        return len > 0 ? JS_NewArrayBufferCopy(ctx, static_cast<const uint8_t*>(v), size_t(len)) : JS_NULL;
    default: return JS_NULL;
    }
}

// The atom of the field at position i of a record, kept for the next record
// of the same class; JS_ATOM_NULL when out of memory.
JSAtom field_atom_of(storage* s, size_t i, const char* name, size_t length) {
    auto& atoms = s->field_atoms;
    if (i < atoms.size() && atoms[i].name.size() == length && memcmp(atoms[i].name.data(), name, length) == 0)
        return atoms[i].atom;
    JSAtom atom = JS_NewAtomLen(s->ctx, name, length);
    if (atom == JS_ATOM_NULL) return atom;
    if (i < atoms.size()) {
        JS_FreeAtom(s->ctx, atoms[i].atom);
        atoms[i] = field_atom{std::string(name, length), atom};
    } else if (i == atoms.size() && i < 32) {
        atoms.push_back(field_atom{std::string(name, length), atom});
    } else {
        JS_FreeAtom(s->ctx, atom); // only the first fields are kept
        return JS_ATOM_NULL;
    }
    return atom;
}

// An object holding the property list of a loaded object, all undefined,
// with its prototype, made when the list first comes back (not for lists
// naming a property twice). A later object of that list and prototype takes
// the model's shape and its values in one step.
void keep_load_model(storage* s, JSValueConst obj, const JSAtom* atoms, int n) {
    constexpr size_t max_models = 4;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (atoms[i] == atoms[j]) return;
    JSContext* ctx = s->ctx;
    JSValue proto = JS_GetPrototype(ctx, obj);
    if (JS_IsException(proto)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return;
    }
    JSValue model = JS_NewObjectProto(ctx, proto);
    JS_FreeValue(ctx, proto);
    bool ok = !JS_IsException(model);
    for (int i = 0; i < n && ok; ++i) ok = JS_DefinePropertyValue(ctx, model, atoms[i], JS_UNDEFINED, JS_PROP_C_W_E) >= 0;
    if (!ok) { // out of memory: none kept
        JS_FreeValue(ctx, model);
        JS_FreeValue(ctx, JS_GetException(ctx));
        return;
    }
    auto& models = s->load_models;
    if (models.size() == max_models) {
        JS_FreeValue(ctx, models.back());
        models.pop_back();
    }
    models.insert(models.begin(), model);
}

// Reads the count pairs of a map field (name, value) into obj: objects of
// one kind name their properties alike, so the atoms of the last names met
// at each position are kept, and an object of a known list takes its
// properties at once. False when the record ends before the count.
bool load_map(storage* s, dybase_handle_t h, JSValueConst obj, int count, bool is_array) {
    JSContext* ctx = s->ctx;
    constexpr int max_taken = 16; // longer lists are defined one by one
    JSAtom atoms[max_taken];
    JSValue values[max_taken];
    bool owned[max_taken];
    int n = 0;
    bool at_once = count <= max_taken && !is_array;
    int i = 0;
    for (; i < count && dybase_next_element(h); ++i) {
        int kt, kn;
        void* k;
        dybase_get_value(h, &kt, &k, &kn);
        const char* key = static_cast<const char*>(k);
        size_t length = kt == dybase_string_type && kn > 0 ? size_t(kn) : 0;
        if (length > 0 && key[0] == 1) ++key, --length;
        if (!dybase_next_element(h)) break;
        int t, vn;
        void* e;
        dybase_get_value(h, &t, &e, &vn);
        JSValue val = loaded_value(s, t, e, vn);
        JSAtom atom = field_atom_of(s, size_t(i), length ? key : "", length);
        bool own = atom == JS_ATOM_NULL;
        if (own) atom = JS_NewAtomLen(ctx, length ? key : "", length);
        if (at_once && !JS_IsException(val)) {
            atoms[n] = atom;
            values[n] = val;
            owned[n++] = own;
            continue;
        }
        JS_DefinePropertyValue(ctx, obj, atom, val, JS_PROP_C_W_E);
        if (own) JS_FreeAtom(ctx, atom);
    }
    bool whole = i == count;
    if (n == 0) return whole;
    bool done = false;
    for (size_t m = 0; m < s->load_models.size() && !done; ++m)
        if (JS_SetOwnDataProperties(ctx, obj, s->load_models[m], atoms, values, n) == 0) {
            done = true;
            if (m) std::rotate(s->load_models.begin(), s->load_models.begin() + ptrdiff_t(m), s->load_models.begin() + ptrdiff_t(m) + 1);
        }
    if (!done) {
        // In order, as one by one; a name met twice keeps its last value.
        for (int i = 0; i < n; ++i) JS_DefinePropertyValue(ctx, obj, atoms[i], values[i], JS_PROP_C_W_E);
        keep_load_model(s, obj, atoms, n);
    }
    for (int i = 0; i < n; ++i)
        if (owned[i]) JS_FreeAtom(ctx, atoms[i]);
    return whole;
}

// A record found damaged while it loads gives no part of itself: the object
// is left with no values, as one whose record cannot be read at all.
void drop_partial_load(JSContext* ctx, JSValueConst obj, bool is_array) {
    if (is_array) {
        JS_SetPropertyStr(ctx, obj, "length", JS_NewInt32(ctx, 0));
        return;
    }
    JSPropertyEnum* tab = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &tab, &count, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK) != 0) return;
    for (uint32_t i = 0; i < count; ++i) {
        JS_DeleteProperty(ctx, obj, tab[i].atom, 0);
        JS_FreeAtom(ctx, tab[i].atom);
    }
    js_free(ctx, tab);
}

// Fills a placeholder from its record. Marked 2 while its properties go in
// so that the engine's read hooks do not load it again, 3 once it is whole.
int load_object(JSContext* ctx, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    uint32_t status = js_is_persistent(obj, &owner, &oid);
    if (status != not_loaded && status != loading) return 0;
    auto* s = static_cast<storage*>(owner);
    js_set_persistent_status(obj, loading);
    dybase_handle_t h = s->db ? dybase_begin_load_object(s->db, oid) : nullptr;
    if (!h) {
        js_set_persistent_status(obj, loaded);
        return -1;
    }
    bool is_array = JS_IsArray(ctx, obj) > 0;
    bool failed_before = db_failed; // of a write that touched this placeholder
    db_failed = false;
    bool whole = true;
    const char* field;
    for (size_t position = 0; (field = dybase_next_field(h)) != nullptr; ++position) {
        int type, len;
        void* v;
        dybase_get_value(h, &type, &v, &len);
        if (strcmp(field, ".") != 0) {
            // An object written by an earlier version, its property names as
            // the class's fields.
            if (type == dybase_array_type || type == dybase_map_type) {
                // Never written so: step over the contents.
                for (int i = 0; i < (type == dybase_map_type ? 2 * len : len) && dybase_next_element(h); ++i) {}
            } else if (!is_array) {
                JSValue val = loaded_value(s, type, v, len);
                if (JSAtom atom = field_atom_of(s, position, field, strlen(field)))
                    JS_DefinePropertyValue(ctx, obj, atom, val, JS_PROP_C_W_E);
                else
                    JS_DefinePropertyValueStr(ctx, obj, field, val, JS_PROP_C_W_E);
            }
            continue;
        }
        if (type == dybase_array_type) {
            int i = 0;
            for (; i < len && dybase_next_element(h); ++i) {
                int t, n;
                void* e;
                dybase_get_value(h, &t, &e, &n);
                JSValue val = loaded_value(s, t, e, n);
                if (is_array) JS_DefinePropertyValueUint32(ctx, obj, uint32_t(i), val, JS_PROP_C_W_E);
                else JS_FreeValue(ctx, val);
            }
            whole = whole && i == len;
        } else if (type == dybase_map_type) {
            whole = load_map(s, h, obj, len, is_array) && whole;
        }
    }
    if (!whole && !db_failed) on_db_error(4, "Bad object descriptor"); // ends before its count
    bool damaged = db_failed;
    db_failed = failed_before;
    if (damaged) drop_partial_load(ctx, obj, is_array);
    js_set_persistent_status(obj, loaded);
    return damaged ? -1 : 0;
}

int is_persistable(JSValueConst) { return 1; }

// The engine's notice that a bound object turned modified: it stays alive
// until a commit writes it.
void on_modified(JSContext*, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    if (js_is_persistent(obj, &owner, &oid) == modified && owner) {
        auto* s = static_cast<storage*>(owner);
        s->pending.emplace_back(oid, JS_DupValue(s->ctx, obj));
    }
}

// A bound object being freed leaves the cache; it has nothing to write, or
// the storage would still hold it.
void on_free(JSRuntime*, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    if (!js_is_persistent(obj, &owner, &oid) || !owner) return;
    auto* s = static_cast<storage*>(owner);
    cached* c = s->objects.find(oid);
    if (c && JS_VALUE_GET_PTR(c->obj) == JS_VALUE_GET_PTR(obj)) s->objects.erase(c);
}

// ---- writing ---------------------------------------------------------------

// One value in its stored form. Text points into the script's own string
// (held until release) unless it needs the mark byte, which takes a copy.
struct stored_value {
    int type = dybase_object_ref_type;
    const void* ptr = nullptr;
    int len = 0;
    union { dybase_oid_t oid; int32_t i; int64_t l; double d; uint8_t b; } u{};
    const char* script_text = nullptr; // from JS_ToCStringLen
    std::string text;
    void set_text(const char* p, size_t n) {
        type = dybase_string_type;
        if (n > 0 && uint8_t(p[0]) <= 2) {
            // A leading byte 0, 1 or 2 would read as an encoding mark.
            text.assign(1, char(1));
            text.append(p, n);
            ptr = text.data();
            len = int(text.size());
        } else {
            ptr = p;
            len = int(n);
        }
    }
    void release(JSContext* ctx) {
        if (script_text) JS_FreeCString(ctx, script_text);
        script_text = nullptr;
    }
};

// Writes one object's record, binding the plain objects and arrays its values
// hold (they join the pending list). The caller marks it clean only when this
// answers true. With plain_only, an object that would run a script to be read
// (an accessor, a proxy) is left unwritten.
bool write_object(storage* s, dybase_oid_t oid, JSValueConst obj, bool plain_only = false);

// An object of another open storage is written there first (its pending
// change is not lost), then leaves that storage for this one.
void leave(storage* from, dybase_oid_t oid, JSValueConst obj) {
    if (js_is_persistent(obj, nullptr, nullptr) == modified && from->db) write_object(from, oid, obj);
    js_set_persistent(from->ctx, obj, nullptr, 0, 0);
    if (cached* c = from->objects.find(oid)) from->objects.erase(c);
}

// The oid of an object bound to this storage, 0 for any other.
dybase_oid_t bound_oid(storage* s, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    return js_is_persistent(obj, &owner, &oid) && owner == s ? oid : 0;
}

// Binds an object not bound here under an identifier allocated for it, to be
// written by the next commit (or by the running one, which goes on through
// the pending list). False when out of memory.
bool adopt(storage* s, JSValueConst obj, dybase_oid_t oid) {
    void* owner = nullptr;
    dybase_oid_t old = 0;
    if (js_is_persistent(obj, &owner, &old)) leave(static_cast<storage*>(owner), old, obj);
    if (!s->objects.insert(oid, obj)) return false;
    js_set_persistent(s->ctx, obj, s, oid, modified);
    s->pending.emplace_back(oid, JS_DupValue(s->ctx, obj));
    return true;
}

// The new object that an index took last is written when the next one comes,
// the script having filled it meanwhile, and is no longer held: the many new
// objects of one transaction cost neither memory nor the collector's time
// until the commit. A change made later turns it modified and the commit
// writes it again. One that a getter or a proxy would read waits for the
// commit, as does any while a commit or another write runs.
void write_back_last(storage* s) {
    if (s->pending.empty() || s->pending.back().first != s->last_set || s->committing || s->writing) return;
    size_t at = s->pending.size() - 1;
    auto [oid, obj] = s->pending[at];
    void* owner = nullptr;
    dybase_oid_t bound = 0;
    if (js_is_persistent(obj, &owner, &bound) != modified || owner != s || bound != oid) return;
    // Loaded while it is written: a change that binding its values makes
    // meanwhile turns it modified and pending again, as any other.
    js_set_persistent_status(obj, loaded);
    if (!write_object(s, oid, obj, true)) {
        // Still pending: the commit writes it, or throws what stopped it.
        js_set_persistent_status(obj, modified);
        if (JS_HasException(s->ctx)) JS_FreeValue(s->ctx, JS_GetException(s->ctx));
        return;
    }
    s->pending.erase(s->pending.begin() + ptrdiff_t(at)); // values it bound come after
    JS_FreeValue(s->ctx, obj); // may free it, and its cache entry with it
}

dybase_oid_t bind(storage* s, JSValueConst obj) {
    if (dybase_oid_t oid = bound_oid(s, obj)) return oid;
    dybase_oid_t oid = dybase_allocate_object(s->db);
    if (oid && !adopt(s, obj, oid)) {
        dybase_deallocate_object(s->db, oid);
        return 0;
    }
    return oid;
}

// A BigInt's value in 64 bits: 1, or 0 when it does not fit (the engine's
// conversion would wrap it to another value), -1 out of memory (pending).
int bigint64(JSContext* ctx, JSValueConst v, int64_t& out) {
    if (JS_ToBigInt64(ctx, &out, v) != 0) return -1;
    JSValue back = JS_NewBigInt64(ctx, out);
    if (JS_IsException(back)) return -1;
    bool same = JS_StrictEq(ctx, back, v);
    JS_FreeValue(ctx, back);
    return same ? 1 : 0;
}

// Values with no stored form (functions, symbols, foreign objects) go in as
// null. False when a value could not be converted or bound (out of memory,
// or a value the file cannot hold as it is: a big float, a big decimal, a
// BigInt beyond 64 bits, refused with a TypeError pending): the record must
// not be written without it.
bool to_stored(storage* s, JSValueConst v, stored_value& out) {
    JSContext* ctx = s->ctx;
    s->refused = false;
    out.type = dybase_object_ref_type;
    out.u.oid = 0;
    out.ptr = &out.u;
    out.len = 0;
    int tag = JS_VALUE_GET_TAG(v);
    double t;
    if (tag == JS_TAG_INT) {
        out.type = dybase_int_type;
        out.u.i = JS_VALUE_GET_INT(v);
    } else if (tag == JS_TAG_BOOL) {
        out.type = dybase_bool_type;
        out.u.b = uint8_t(JS_VALUE_GET_BOOL(v));
    } else if (JS_TAG_IS_FLOAT64(tag)) {
        out.type = dybase_real_type;
        out.u.d = JS_VALUE_GET_FLOAT64(v);
    } else if (JS_IsBigInt(ctx, v)) {
        int in_range = bigint64(ctx, v, out.u.l);
        if (in_range <= 0) {
            if (in_range == 0) {
                JS_ThrowTypeError(ctx, "a BigInt beyond 64 bits cannot be stored");
                s->refused = true;
            }
            return false;
        }
        out.type = dybase_long_type;
    } else if (tag == JS_TAG_BIG_FLOAT || tag == JS_TAG_BIG_DECIMAL) {
        // The file has no kind for them: as text they would come back as
        // strings, as doubles with fewer digits. Refused, never changed.
        JS_ThrowTypeError(ctx, "a %s cannot be stored: the database has no kind for it",
            tag == JS_TAG_BIG_FLOAT ? "BigFloat" : "BigDecimal");
        s->refused = true;
        return false;
    } else if (JS_IsString(v)) {
        // A string built by concatenation may be a rope.
        size_t n;
        const char* p = JS_ToCStringLen(ctx, &n, v);
        if (!p) return false;
        out.script_text = p;
        out.set_text(p, n);
    } else if (tag == JS_TAG_OBJECT) {
        if (JS_IsDate(ctx, v, &t)) {
            out.type = dybase_date_type;
            out.u.l = int64_t(t * 10000.0) + epoch_ticks;
        } else if (auto* ix = static_cast<index_data*>(JS_GetOpaque(v, index_class_id))) {
            if (ix->owner == s) {
                out.type = dybase_index_ref_type;
                out.u.oid = ix->oid;
            }
        } else if (bool array = JS_IsArray(ctx, v) > 0; array || JS_IsObjectPlain(ctx, v) || class_of(s, v)) {
            out.type = array ? dybase_array_ref_type : dybase_object_ref_type;
            out.u.oid = bind(s, v);
            return out.u.oid != 0;
        } else {
            // An ArrayBuffer keeps a copy of its bytes (a getter's buffer
            // may go before the record is written); other objects have no
            // stored form.
            size_t n = 0;
            uint8_t* bytes = JS_GetArrayBuffer(ctx, &n, v);
            if (!bytes && JS_HasException(ctx)) {
                JS_FreeValue(ctx, JS_GetException(ctx)); // not an ArrayBuffer, or detached
            } else if (n > size_t(INT32_MAX)) {
                JS_ThrowTypeError(ctx, "an ArrayBuffer of 2 GiB or more cannot be stored");
                s->refused = true;
                return false;
            } else {
                out.type = dybase_bytes_type;
                out.text.assign(reinterpret_cast<const char*>(bytes), n);
                out.ptr = out.text.data();
                out.len = int(n);
            }
        }
    }
    return true;
}

void release_shape(JSRuntime* rt, shape& sh) {
    for (JSAtom a : sh.atoms) JS_FreeAtomRT(rt, a);
    sh.atoms.clear();
    for (JSValue k : sh.keepers) JS_FreeValueRT(rt, k);
    sh.keepers.clear();
}

// Makes the keepers of a list met again, with the prototype of obj (an
// ordinary object: reading it runs no script).
void keep_shapes(JSContext* ctx, shape& sh, JSValueConst obj) {
    constexpr size_t max_kept = 8;
    sh.keepers_tried = true;
    if (sh.atoms.size() > max_kept) return;
    JSValue proto = JS_GetPrototype(ctx, obj);
    if (JS_IsException(proto)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return;
    }
    for (size_t n = 0; n <= sh.atoms.size(); ++n) {
        JSValue k = JS_NewObjectProto(ctx, proto);
        bool ok = !JS_IsException(k);
        for (size_t i = 0; i < n && ok; ++i)
            ok = JS_DefinePropertyValue(ctx, k, sh.atoms[i], JS_UNDEFINED, JS_PROP_C_W_E) >= 0;
        if (!ok) { // out of memory: none kept
            JS_FreeValue(ctx, k);
            JS_FreeValue(ctx, JS_GetException(ctx));
            for (JSValue v : sh.keepers) JS_FreeValue(ctx, v);
            sh.keepers.clear();
            break;
        }
        sh.keepers.push_back(k);
    }
    JS_FreeValue(ctx, proto);
}

// The enumerable own properties of an object, names and values. An ordinary
// object of plain data is read in one walk of its shape, without a list or a
// lookup per name; any other takes the list of names and reads each value
// (which may run a getter) when asked for it, or is refused with plain_only.
class own_properties {
public:
    static constexpr int max_walked = 32; // objects with more are read name by name

    own_properties(JSContext* ctx, JSValueConst obj, bool plain_only) : ctx(ctx), obj(obj) {
        walked = JS_GetOwnDataProperties(ctx, obj, atoms, values, max_walked);
        if (walked >= 0) count = uint32_t(walked);
        else if (!plain_only)
            listed = JS_GetOwnPropertyNames(ctx, &tab, &count, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) == 0;
    }
    ~own_properties() {
        if (walked >= 0) {
            for (int i = 0; i < walked; ++i) {
                JS_FreeAtom(ctx, atoms[i]);
                JS_FreeValue(ctx, values[i]);
            }
        } else if (tab) {
            for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, tab[i].atom);
            js_free(ctx, tab);
        }
    }
    own_properties(const own_properties&) = delete;
    own_properties& operator=(const own_properties&) = delete;

    bool ok() const { return walked >= 0 || listed; }
    // Read in one walk: an ordinary object of plain data.
    bool plain() const { return walked >= 0; }
    uint32_t size() const { return count; }
    JSAtom atom(uint32_t i) const { return walked >= 0 ? atoms[i] : tab[i].atom; }
    // The value of property i (a new reference), asked for once.
    JSValue take_value(uint32_t i) {
        if (walked < 0) return JS_GetProperty(ctx, obj, tab[i].atom);
        JSValue v = values[i];
        values[i] = JS_UNDEFINED;
        return v;
    }

private:
    JSContext* ctx;
    JSValueConst obj;
    int walked = -1;
    bool listed = false;
    uint32_t count = 0;
    JSPropertyEnum* tab = nullptr;
    JSAtom atoms[max_walked];
    JSValue values[max_walked];
};

// The shape of an own property list of obj: one of the recent ones (moved
// to the front) or made now. Null when a name cannot be read.
const shape* shape_of(storage* s, const own_properties& props, JSValueConst obj) {
    constexpr size_t max_recent = 8;
    auto& recent = s->recent_shapes;
    uint32_t count = props.size();
    auto same = [&](const shape& sh) {
        if (sh.atoms.size() != count) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (sh.atoms[i] != props.atom(i)) return false;
        return true;
    };
    for (size_t i = 0; i < recent.size(); ++i)
        if (same(recent[i])) {
            if (i) std::rotate(recent.begin(), recent.begin() + ptrdiff_t(i), recent.begin() + ptrdiff_t(i) + 1);
            if (!recent.front().keepers_tried && props.plain()) keep_shapes(s->ctx, recent.front(), obj);
            return &recent.front();
        }
    JSContext* ctx = s->ctx;
    shape sh;
    sh.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The whole name: one with a NUL inside must not lose its tail and
        // overwrite another property on load.
        JSValue name = JS_AtomToValue(ctx, props.atom(i));
        size_t n = 0;
        const char* k = JS_IsException(name) ? nullptr : JS_ToCStringLen(ctx, &n, name);
        JS_FreeValue(ctx, name);
        if (!k) {
            release_shape(JS_GetRuntime(ctx), sh);
            return nullptr;
        }
        sh.names[i].assign(k, n);
        JS_FreeCString(ctx, k);
        sh.atoms.push_back(JS_DupAtom(ctx, props.atom(i)));
    }
    if (recent.size() == max_recent) {
        release_shape(JS_GetRuntime(ctx), recent.back());
        recent.pop_back();
    }
    recent.insert(recent.begin(), std::move(sh));
    return &recent.front();
}

void release_values(JSContext* ctx, std::vector<stored_value>& vals) {
    for (auto& v : vals) v.release(ctx);
}

// Adds text to the message of the pending exception, when it is an error.
void add_to_message(JSContext* ctx, const char* before, const char* text, const char* after) {
    JSValue e = JS_GetException(ctx);
    if (JS_IsError(ctx, e)) {
        JSValue message = JS_GetPropertyStr(ctx, e, "message");
        if (const char* m = JS_ToCString(ctx, message)) {
            std::string full = std::string(m) + before + text + after;
            JS_FreeCString(ctx, m);
            JS_SetPropertyStr(ctx, e, "message", JS_NewStringLen(ctx, full.data(), full.size()));
        }
        JS_FreeValue(ctx, message);
    }
    JS_Throw(ctx, e);
}

// A refused value is named in its error, so the script learns which one
// stopped the commit. Errors of the script's own getters are left as thrown.
void name_refused(storage* s, const char* where) {
    if (!s->refused || !JS_HasException(s->ctx)) return;
    s->refused = false;
    add_to_message(s->ctx, " (", where, ")");
}

bool write_array(storage* s, dybase_oid_t oid, JSValueConst obj, std::vector<stored_value>& vals) {
    JSContext* ctx = s->ctx;
    int64_t n = 0;
    JSValue lv = JS_GetPropertyStr(ctx, obj, "length");
    JS_ToInt64(ctx, &n, lv);
    JS_FreeValue(ctx, lv);
    vals.resize(static_cast<size_t>(n));
    bool ok = true;
    for (int64_t i = 0; i < n && ok; ++i) {
        JSValue e = JS_GetPropertyUint32(ctx, obj, uint32_t(i));
        ok = !JS_IsException(e) && to_stored(s, e, vals[size_t(i)]);
        JS_FreeValue(ctx, e);
        if (!ok) {
            char where[32];
            snprintf(where, sizeof where, "element %lld", static_cast<long long>(i));
            name_refused(s, where);
        }
    }
    dybase_handle_t h = ok ? dybase_begin_store_object(s->db, oid, "") : nullptr;
    if (h) {
        dybase_store_object_field(h, ".", dybase_array_type, nullptr, int(n));
        for (auto& v : vals) dybase_store_array_element(h, v.type, v.ptr, v.len);
        dybase_end_store_object(h);
    }
    release_values(ctx, vals);
    return h && !db_failed;
}

bool write_fields(storage* s, dybase_oid_t oid, JSValueConst obj, std::vector<stored_value>& vals, bool plain_only) {
    JSContext* ctx = s->ctx;
    own_properties props(ctx, obj, plain_only);
    if (!props.ok()) return false;
    uint32_t count = props.size();
    vals.resize(count);
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        JSValue v = props.take_value(i);
        ok = !JS_IsException(v) && to_stored(s, v, vals[i]);
        JS_FreeValue(ctx, v);
        if (!ok) {
            const char* name = JS_AtomToCString(ctx, props.atom(i));
            std::string where = std::string("property \"") + (name ? name : "") + "\"";
            if (name) JS_FreeCString(ctx, name);
            name_refused(s, where.c_str());
        }
    }
    // The shape only now: reading the values may have run getters that wrote
    // other objects and so changed the recent shapes.
    const shape* sh = ok ? shape_of(s, props, obj) : nullptr;
    dybase_handle_t h = sh ? dybase_begin_store_object(s->db, oid, class_name_of(s, obj)) : nullptr;
    if (h) {
        // One field "." holding a map of names and values: the record any
        // reader of the format takes for a plain object.
        dybase_store_object_field(h, ".", dybase_map_type, nullptr, int(count));
        stored_value key;
        for (uint32_t i = 0; i < count; ++i) {
            key.set_text(sh->names[i].data(), sh->names[i].size());
            dybase_store_map_entry(h, dybase_string_type, key.ptr, key.len, vals[i].type, vals[i].ptr, vals[i].len);
        }
        dybase_end_store_object(h);
    }
    release_values(ctx, vals);
    return h && !db_failed;
}

bool write_object(storage* s, dybase_oid_t oid, JSValueConst obj, bool plain_only) {
    db_failed = false;
    // The values' buffer is reused from object to object; a write that a
    // getter starts inside another takes its own.
    std::vector<stored_value> own;
    std::vector<stored_value>& vals = s->writing ? own : s->values;
    bool outer = !s->writing;
    s->writing = true;
    bool ok = JS_IsArray(s->ctx, obj) > 0 ? !plain_only && write_array(s, oid, obj, vals)
                                          : write_fields(s, oid, obj, vals, plain_only);
    if (outer) {
        s->writing = false;
        if (vals.capacity() > 1024) std::vector<stored_value>().swap(vals); // after a long array
    }
    return ok;
}

// A written object drops its values (an array its elements: the engine's
// fast element reads would not load a stub that kept them) and is loaded
// again on its next touch. It counts as being loaded while the values are
// cleared, so that clearing is no change.
void make_stub(JSContext* ctx, JSValueConst obj) {
    js_set_persistent_status(obj, loading);
    if (JS_IsArray(ctx, obj) > 0) {
        JS_SetPropertyStr(ctx, obj, "length", JS_NewInt32(ctx, 0));
    } else {
        own_properties props(ctx, obj, false);
        for (uint32_t i = 0; i < props.size(); ++i)
            JS_DefinePropertyValue(ctx, obj, props.atom(i), JS_UNDEFINED, JS_PROP_C_W_E);
    }
    js_set_persistent_status(obj, not_loaded);
}

// Of the objects whose writes failed (s->pending, with what stopped each in
// thrown), those the root no longer reaches leave the storage, and their
// errors are dropped: they would never be read again, and the rest of the
// transaction must not be held back by them.
void drop_unreached(storage* s, std::vector<JSValue>& thrown) {
    JSContext* ctx = s->ctx;
    size_t n = s->pending.size();
    std::vector<dybase_oid_t> oids(n);
    for (size_t i = 0; i < n; ++i) oids[i] = s->pending[i].first;
    std::vector<char> reached(n, 1);
    dybase_reachable(s->db, oids.data(), int(n), reached.data());
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        auto [oid, obj] = s->pending[i];
        if (reached[i]) {
            s->pending[kept] = s->pending[i];
            thrown[kept++] = thrown[i];
            continue;
        }
        js_set_persistent(ctx, obj, nullptr, 0, 0);
        if (cached* c = s->objects.find(oid)) s->objects.erase(c);
        JS_FreeValue(ctx, thrown[i]);
        JS_FreeValue(ctx, obj);
    }
    s->pending.resize(kept);
    thrown.resize(kept);
}

JSValue throw_error(JSContext* ctx, const std::string& message) {
    JSValue err = JS_NewError(ctx);
    JS_DefinePropertyValueStr(ctx, err, "message", JS_NewStringLen(ctx, message.data(), message.size()),
        JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return JS_Throw(ctx, err);
}

// A write the file refused (a full disk, a read-only place): the error
// names the cause and says what became of the changes.
void throw_write_failure(storage* s) {
    std::string m = db_message.empty() ? "the storage could not be written" : db_message;
    if (dybase_is_stopped(s->db)) {
        // Every later call meets the stopped database: the write that
        // stopped it stays the cause named.
        if (s->stopped_by.empty()) s->stopped_by = db_write_error.empty() ? m : db_write_error;
        m = s->stopped_by + (dybase_is_outcome_unknown(s->db)
                                 ? "; the storage stopped while the commit was written: the file holds it or the last "
                                   "commit before it, which opening it again tells; close the storage and open it again "
                                   "to go on from there"
                                 : "; the storage stopped: the file keeps its last commit; close the storage and open it "
                                   "again to go on from there");
    } else {
        m += "; nothing was committed: the file keeps its last commit, and the changes wait for the next commit";
    }
    throw_error(s->ctx, m);
}

// Writes every modified object, and those its values newly bind (they join
// the pending list as it is walked), then commits the database. False when a
// write the root still reaches, or the commit, failed: then nothing is
// committed, and the objects not written stay modified and held for the next
// try, the exception of the first of them pending. An object that could not
// be written but that nothing reaches any more leaves the storage instead of
// blocking this commit and every later one. Closing keeps the written values
// in the objects: they live on unbound and a script may still read them.
bool commit(storage* s, bool closing = false) {
    JSContext* ctx = s->ctx;
    s->committing = true;
    size_t kept = 0; // entries not written stay at the front
    std::vector<JSValue> thrown; // per entry kept, what stopped its write
    for (size_t i = 0; i < s->pending.size(); ++i) {
        auto [oid, obj] = s->pending[i]; // the hold moves to this frame
        void* owner = nullptr;
        dybase_oid_t bound = 0;
        if (js_is_persistent(obj, &owner, &bound) == modified && owner == s && bound == oid) {
            if (!write_object(s, oid, obj)) {
                thrown.push_back(JS_HasException(ctx) ? JS_GetException(ctx) : JS_UNINITIALIZED);
                // Still held, once: the collector counts each marked hold.
                s->pending[kept] = s->pending[i];
                if (kept++ != i) s->pending[i].second = JS_UNDEFINED;
                continue;
            }
            // An object that only this hold keeps alive dies below:
            // clearing its values first would be wasted work. It leaves
            // the cache and its record here, while both are at hand.
            if (static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(obj))->ref_count == 1) {
                js_set_persistent(ctx, obj, nullptr, 0, 0);
                if (cached* c = s->objects.find(oid)) s->objects.erase(c);
            } else if (!closing) {
                make_stub(ctx, obj);
            }
        }
        s->pending[i].second = JS_UNDEFINED; // no longer marked
        JS_FreeValue(ctx, obj);              // may free it, and its cache entry with it
    }
    s->pending.resize(kept);
    if (kept) drop_unreached(s, thrown);
    kept = s->pending.size();
    if (kept == 0 && s->pending.capacity() > 4096) s->pending.shrink_to_fit();
    s->committing = false;
    if (kept) {
        // The first failure is the one reported; the rest are let go.
        for (size_t i = 0; i < thrown.size(); ++i) {
            if (JS_IsUninitialized(thrown[i])) continue;
            if (!JS_HasException(ctx)) JS_Throw(ctx, thrown[i]);
            else JS_FreeValue(ctx, thrown[i]);
        }
        if (!JS_HasException(ctx)) throw_write_failure(s);
        return false;
    }
    db_failed = false;
    dybase_commit(s->db);
    if (!db_failed) return true;
    throw_write_failure(s);
    return false;
}

// Iterators end before their database closes; their script objects live on
// and answer done.
void drop_iterators(storage* s) {
    for (iterator_data* d : s->iterators) {
        if (d->it) dybase_free_index_iterator(d->it);
        d->it = nullptr;
        d->owner = nullptr;
    }
    s->iterators.clear();
}

void release(JSRuntime* rt, storage* s) {
    // Records go first: freeing a held object may free others of the cache,
    // which must then find no record to report.
    s->objects.each([&](cached& c) {
        void* owner = nullptr;
        if (js_is_persistent(c.obj, &owner, nullptr) && owner == s) js_set_persistent_rt(rt, c.obj, nullptr, 0, 0);
    });
    s->objects.clear();
    std::vector<std::pair<dybase_oid_t, JSValue>> held;
    held.swap(s->pending);
    for (auto& [oid, v] : held) JS_FreeValueRT(rt, v);
    for (shape& sh : s->recent_shapes) release_shape(rt, sh);
    s->recent_shapes.clear();
    for (field_atom& f : s->field_atoms) JS_FreeAtomRT(rt, f.atom);
    s->field_atoms.clear();
    JS_FreeValueRT(rt, s->empty_keeper);
    s->empty_keeper = JS_UNDEFINED;
    for (JSValue m : s->load_models) JS_FreeValueRT(rt, m);
    s->load_models.clear();
    for (auto& [oid, obj] : s->indexes) {
        if (auto* ix = static_cast<index_data*>(JS_GetOpaque(obj, index_class_id))) ix->owner = nullptr;
        JS_FreeValueRT(rt, obj);
    }
    s->indexes.clear();
    for (auto& c : s->classes) JS_FreeValueRT(rt, c.second);
    s->classes.clear();
    for (auto& c : s->class_names) JS_FreeValueRT(rt, c.first);
    s->class_names.clear();
}


// ---- Storage.Index and Storage.IndexIterator ------------------------------------


struct key_value {
    int type = -1;
    union { int32_t i; int64_t l; double d; } u{};
    std::string text;
    const void* ptr() const { return type == dybase_string_type ? static_cast<const void*>(text.data()) : &u; }
    int len() const { return type == dybase_string_type ? int(text.size()) : 0; }
};

// The key of a script value for an index of the given key type, judged by
// the value and never by how the engine holds a number: an integer index
// takes every number with an integral value in its range (2 ** 31 - 1 and
// 2.5 * 2 as well as 5), a float index every number but NaN (a key unequal
// to itself could never be found again), a long index BigInts in its range
// (a larger one would wrap to another key), a date index valid dates. Any
// other value (a fraction for an integer index, a string for a number
// index) leaves k.type at -1: no key of this index. False only when a
// string could not be read (the exception is pending).
bool to_key(JSContext* ctx, JSValueConst v, int index_type, key_value& k) {
    k.type = -1;
    int tag = JS_VALUE_GET_TAG(v);
    bool number = tag == JS_TAG_INT || JS_TAG_IS_FLOAT64(tag);
    double d = tag == JS_TAG_INT ? double(JS_VALUE_GET_INT(v)) : number ? JS_VALUE_GET_FLOAT64(v) : 0;
    switch (index_type) {
    case dybase_int_type:
        if (number && d >= INT32_MIN && d <= INT32_MAX && d == double(int32_t(d))) {
            k.type = dybase_int_type;
            k.u.i = int32_t(d);
        }
        break;
    case dybase_real_type:
        if (number && d == d) {
            k.type = dybase_real_type;
            k.u.d = d;
        }
        break;
    case dybase_long_type:
        if (JS_IsBigInt(ctx, v)) {
            int in_range = bigint64(ctx, v, k.u.l);
            if (in_range < 0) return false;
            if (in_range) k.type = dybase_long_type;
        }
        break;
    case dybase_date_type:
        // Ticks of 100 ns from 1601 in 64 bits reach some 29,000 years
        // either way, less than a date may.
        if (tag == JS_TAG_OBJECT && JS_IsDate(ctx, v, &d) && d == d && std::fabs(d) * 10000.0 < 9e18) {
            k.type = dybase_date_type;
            k.u.l = int64_t(d * 10000.0) + epoch_ticks;
        }
        break;
    case dybase_string_type:
        if (JS_IsString(v)) { // a flat string or a rope
            size_t n;
            const char* p = JS_ToCStringLen(ctx, &n, v);
            if (!p) return false;
            k.type = dybase_string_type;
            k.text.assign(p, n);
            JS_FreeCString(ctx, p);
        }
        break;
    }
    return true;
}

index_data* index_of(JSContext* ctx, JSValueConst this_val) {
    auto* ix = static_cast<index_data*>(JS_GetOpaque(this_val, index_class_id));
    if (!ix || !ix->owner || !ix->owner->db || !ix->oid) {
        JS_ThrowTypeError(ctx, "invalid Index");
        return nullptr;
    }
    return ix;
}

JSValue index_set(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    if (argc < 2 || !JS_IsObjectPlain(ctx, argv[1])) return JS_ThrowTypeError(ctx, "index can contain only plain objects");
    key_value k;
    if (!to_key(ctx, argv[0], ix->type, k)) return JS_EXCEPTION;
    if (k.type != ix->type) return JS_FALSE;
    // An object the index refuses stays unbound: binding first would have
    // written it, and all it holds, at the next commit.
    storage* s = ix->owner;
    dybase_oid_t oid = bound_oid(s, argv[1]);
    bool fresh = oid == 0;
    if (fresh && !(oid = dybase_allocate_object(s->db))) return JS_FALSE;
    bool replace = argc >= 3 && JS_ToBool(ctx, argv[2]);
    if (!dybase_insert_in_index(s->db, ix->oid, k.ptr(), k.type, k.len(), oid, replace)) {
        if (fresh) dybase_deallocate_object(s->db, oid);
        return JS_FALSE;
    }
    if (fresh) write_back_last(s);
    if (fresh && !adopt(s, argv[1], oid)) {
        dybase_remove_from_index(s->db, ix->oid, k.ptr(), k.type, k.len(), oid);
        dybase_deallocate_object(s->db, oid);
        return JS_ThrowOutOfMemory(ctx);
    }
    if (fresh) s->last_set = oid;
    return JS_TRUE;
}

JSValue index_delete(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    if (argc < 1) return JS_ThrowTypeError(ctx, "no key to delete");
    key_value k;
    if (!to_key(ctx, argv[0], ix->type, k)) return JS_EXCEPTION;
    if (k.type != ix->type) return JS_FALSE;
    dybase_oid_t oid = 0;
    void* owner = nullptr;
    if (argc > 1 && js_is_persistent(argv[1], &owner, &oid) && owner != ix->owner) oid = 0;
    return JS_NewBool(ctx, dybase_remove_from_index(ix->owner->db, ix->oid, k.ptr(), k.type, k.len(), oid) != 0);
}

JSValue index_clear(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    dybase_clear_index(ix->owner->db, ix->oid);
    return JS_UNDEFINED;
}

JSValue index_get(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    storage* s = ix->owner;
    bool unique = ix->unique;
    key_value k;
    if (argc < 1 || !to_key(ctx, argv[0], ix->type, k)) return argc < 1 ? JS_UNDEFINED : JS_EXCEPTION;
    dybase_oid_t* found = nullptr;
    int n = 0;
    if (k.type == ix->type)
        n = dybase_index_search(s->db, ix->oid, k.type, k.ptr(), k.len(), 1, k.ptr(), k.len(), 1, &found);
    JSValue r;
    if (unique) r = n > 0 ? placeholder(s, found[0], dybase_object_ref_type) : JS_UNDEFINED;
    else {
        r = JS_NewArray(ctx);
        for (int i = 0; i < n; ++i)
            JS_DefinePropertyValueUint32(ctx, r, uint32_t(i), placeholder(s, found[i], dybase_object_ref_type), JS_PROP_C_W_E);
    }
    if (found) dybase_free_selection(s->db, found, n);
    return r;
}

JSValue make_iterator(JSContext* ctx, storage* s, dybase_iterator_t it) {
    if (!it) return JS_ThrowTypeError(ctx, "cannot select from the index");
    JSValue obj = JS_NewObjectClass(ctx, iterator_class_id);
    if (JS_IsException(obj)) {
        dybase_free_index_iterator(it);
        return obj;
    }
    auto* d = new iterator_data{s, it};
    s->iterators.push_back(d);
    JS_SetOpaque(obj, d);
    return obj;
}

JSValue index_select(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    storage* s = ix->owner;
    int type = ix->type;
    key_value lo, hi;
    bool has_lo = argc > 0 && !JS_IsNull(argv[0]) && !JS_IsUndefined(argv[0]);
    bool has_hi = argc > 1 && !JS_IsNull(argv[1]) && !JS_IsUndefined(argv[1]);
    if (has_lo && !to_key(ctx, argv[0], type, lo)) return JS_EXCEPTION;
    if (has_hi && !to_key(ctx, argv[1], type, hi)) return JS_EXCEPTION;
    // The iterator takes the key type of the lower bound: a missing one with
    // an upper bound given has no type.
    int key_type = has_lo ? lo.type : (argc > 0 && has_hi ? -1 : type);
    if (key_type != type || (has_hi && hi.type != type)) return JS_ThrowTypeError(ctx, "cannot select from the index");
    bool ascending = argc < 3 || JS_ToBool(ctx, argv[2]);
    bool lo_in = argc < 4 || JS_ToBool(ctx, argv[3]);
    bool hi_in = argc < 5 || JS_ToBool(ctx, argv[4]);
    return make_iterator(ctx, s,
        dybase_create_index_iterator(s->db, ix->oid, type, has_lo ? lo.ptr() : nullptr, lo.len(), lo_in,
            has_hi ? hi.ptr() : nullptr, hi.len(), hi_in, ascending));
}

JSValue index_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    storage* s = ix->owner;
    int type = ix->type;
    return make_iterator(ctx, s, dybase_create_index_iterator(s->db, ix->oid, type, nullptr, 0, 1, nullptr, 0, 1, 1));
}

JSValue index_length(JSContext* ctx, JSValueConst this_val) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    dybase_oid_t* found = nullptr;
    int type = ix->type;
    int n = dybase_index_search(ix->owner->db, ix->oid, type, nullptr, 0, 1, nullptr, 0, 1, &found);
    if (found) dybase_free_selection(ix->owner->db, found, n);
    return JS_NewInt32(ctx, n);
}

JSValue index_unique(JSContext* ctx, JSValueConst this_val) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    return JS_NewBool(ctx, ix->unique);
}

JSValue index_type(JSContext* ctx, JSValueConst this_val) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    switch (ix->type) {
    case dybase_int_type: return JS_NewString(ctx, "integer");
    case dybase_date_type: return JS_NewString(ctx, "date");
    case dybase_real_type: return JS_NewString(ctx, "float");
    case dybase_string_type: return JS_NewString(ctx, "string");
    case dybase_long_type: return JS_NewString(ctx, "long");
    default: return JS_NULL;
    }
}

JSValue storage_create_index(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    storage* s = storage_of(ctx, this_val);
    if (!s) return JS_EXCEPTION;
    const char* name = argc > 0 && JS_IsString(argv[0]) ? JS_ToCString(ctx, argv[0]) : nullptr;
    std::string t = name ? name : "";
    if (name) JS_FreeCString(ctx, name);
    int type = t == "string" ? dybase_string_type : t == "integer" ? dybase_int_type : t == "long" ? dybase_long_type
        : t == "float" ? dybase_real_type : t == "date" ? dybase_date_type : -1;
    if (type < 0) return JS_ThrowTypeError(ctx, "invalid Index type");
    bool unique = argc < 2 || JS_ToBool(ctx, argv[1]);
    dybase_oid_t oid = dybase_create_index(s->db, type, unique);
    if (!oid) return JS_NULL;
    return new_index_object(s, oid);
}

// The engine makes the result object {value, done}.
JSValue iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int* done, int) {
    *done = 1;
    auto* d = static_cast<iterator_data*>(JS_GetOpaque(this_val, iterator_class_id));
    if (!d) return JS_ThrowTypeError(ctx, "not a Storage.IndexIterator");
    dybase_oid_t oid = 0;
    if (d->it && d->owner) oid = dybase_index_iterator_next(d->it);
    if (oid == 0) {
        if (d->it) {
            dybase_free_index_iterator(d->it);
            d->it = nullptr;
        }
        return JS_UNDEFINED;
    }
    *done = 0;
    return placeholder(d->owner, oid, dybase_object_ref_type);
}

JSValue iterator_self(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) { return JS_DupValue(ctx, this_val); }

void iterator_finalizer(JSRuntime*, JSValue val) {
    auto* d = static_cast<iterator_data*>(JS_GetOpaque(val, iterator_class_id));
    if (!d) return;
    if (d->owner) {
        if (d->it) dybase_free_index_iterator(d->it);
        auto& v = d->owner->iterators;
        v.erase(std::find(v.begin(), v.end(), d));
    }
    delete d;
}

const JSCFunctionListEntry index_members[] = {
    JS_CFUNC_DEF("delete", 2, index_delete),
    JS_CFUNC_DEF("clear", 0, index_clear),
    JS_CFUNC_DEF("get", 1, index_get),
    JS_CFUNC_DEF("set", 3, index_set),
    JS_CFUNC_DEF("select", 5, index_select),
    JS_CGETSET_DEF("length", index_length, nullptr),
    JS_CGETSET_DEF("unique", index_unique, nullptr),
    JS_CGETSET_DEF("type", index_type, nullptr),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, index_iterator),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Storage.Index", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry iterator_members[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, iterator_next, 0),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, iterator_self),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Storage.IndexIterator", JS_PROP_CONFIGURABLE),
};

// ---- Storage -----------------------------------------------------------------

void storage_finalizer(JSRuntime* rt, JSValue val) {
    auto* s = static_cast<storage*>(JS_GetOpaque(val, storage_class_id));
    if (!s) return;
    if (s->db) {
        // Dropped without close(): what was not committed is not kept.
        drop_iterators(s);
        dybase_rollback(s->db);
        dybase_close(s->db);
        s->db = nullptr;
    }
    release(rt, s);
    delete s;
}

void storage_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark) {
    auto* s = static_cast<storage*>(JS_GetOpaque(val, storage_class_id));
    if (!s) return;
    for (auto& [oid, obj] : s->pending) JS_MarkValue(rt, obj, mark);
    for (auto& [oid, obj] : s->indexes) JS_MarkValue(rt, obj, mark);
    for (auto& c : s->classes) JS_MarkValue(rt, c.second, mark);
    for (auto& c : s->class_names) JS_MarkValue(rt, c.first, mark);
    JS_MarkValue(rt, s->empty_keeper, mark);
    for (JSValue m : s->load_models) JS_MarkValue(rt, m, mark);
    for (const shape& sh : s->recent_shapes)
        for (JSValue k : sh.keepers) JS_MarkValue(rt, k, mark);
}

JSValue storage_open(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (js_storage_refused && js_storage_refused(ctx)) return JS_EXCEPTION;
    if (argc < 1 || !JS_IsString(argv[0])) return JS_ThrowTypeError(ctx, "storage file path expected");
    bool writable = argc < 2 || JS_ToBool(ctx, argv[1]);
    const char* path = JS_ToCString(ctx, argv[0]);
    if (!path) return JS_EXCEPTION;
    std::string p = path;
    JS_FreeCString(ctx, path);
    if (p.rfind("file://", 0) == 0) p.erase(0, 7);
    db_failed = false;
    dybase_storage_t db = dybase_open(p.c_str(), 0, on_db_error, writable ? 1 : 0);
    if (db && writable) {
        // What is no longer reachable from the root goes now, before the
        // application binds anything.
        dybase_gc(db);
        dybase_commit(db);
        if (db_failed) {
            // No room to write the collection (a full disk): the file is
            // read as it is, and collected at a later open. A database that
            // stopped on the way is opened again, so that nothing half-changed
            // is ever read.
            dybase_rollback(db);
            if (dybase_is_stopped(db)) {
                dybase_close(db);
                db_failed = false;
                db = dybase_open(p.c_str(), 0, on_db_error, 1);
            }
        }
    }
    if (!db) return throw_error(ctx, db_message.empty() ? "cannot open the storage" : db_message);
    db_failed = false;
    JSValue obj = JS_NewObjectClass(ctx, storage_class_id);
    if (JS_IsException(obj)) {
        dybase_close(db);
        return obj;
    }
    auto* s = new storage;
    s->db = db;
    s->ctx = ctx;
    s->writable = writable;
    JS_SetOpaque(obj, s);
    return obj;
}

JSValue storage_get_root(JSContext* ctx, JSValueConst this_val) {
    auto* s = static_cast<storage*>(JS_GetOpaque(this_val, storage_class_id));
    if (!s || !s->db) return JS_NULL;
    dybase_oid_t oid = dybase_get_root_object(s->db);
    return placeholder(s, oid, dybase_object_ref_type);
}

JSValue storage_set_root(JSContext* ctx, JSValueConst this_val, JSValueConst v) {
    storage* s = storage_of(ctx, this_val);
    if (!s) return JS_EXCEPTION;
    if (JS_IsNull(v) || JS_IsUndefined(v)) {
        dybase_set_root_object(s->db, 0);
        return JS_UNDEFINED;
    }
    if (!JS_IsObjectPlain(ctx, v)) return JS_ThrowTypeError(ctx, "root must be a plain object or null");
    dybase_oid_t oid = bind(s, v);
    if (!oid) return JS_ThrowInternalError(ctx, "cannot bind the root object");
    dybase_set_root_object(s->db, oid);
    return JS_UNDEFINED;
}

JSValue storage_register_class(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    storage* s = storage_of(ctx, this_val);
    if (!s) return JS_EXCEPTION;
    if (argc < 1 || !JS_IsConstructor(ctx, argv[0])) return JS_ThrowTypeError(ctx, "reference to user defined class expected");
    JSValue n = JS_GetPropertyStr(ctx, argv[0], "name");
    const char* name = JS_ToCString(ctx, n);
    JS_FreeValue(ctx, n);
    if (!name) return JS_EXCEPTION;
    std::string cls = name;
    JS_FreeCString(ctx, name);
    if (cls.empty() || cls == "Object" || cls == "Array") return JS_ThrowTypeError(ctx, "reference to user defined class expected");
    for (auto& c : s->classes)
        if (c.first == cls) {
            JS_FreeValue(ctx, c.second);
            c.second = JS_DupValue(ctx, argv[0]);
            return JS_UNDEFINED;
        }
    s->classes.emplace_back(cls, JS_DupValue(ctx, argv[0]));
    return JS_UNDEFINED;
}

JSValue storage_commit(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
    storage* s = storage_of(ctx, this_val);
    if (!s) return JS_EXCEPTION;
    // A getter that a commit reads may not start another, nor close the
    // storage under it.
    if (s->committing) return JS_ThrowTypeError(ctx, "storage is being committed");
    // A value that could not be written (a refused big number, a getter that
    // threw) or a file that could not be written is thrown: nothing was
    // committed.
    if (!s->writable && s->pending.empty()) return JS_NewBool(ctx, true); // nothing to write
    if (!commit(s)) return JS_EXCEPTION;
    return JS_NewBool(ctx, true);
}

JSValue storage_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
    storage* s = storage_of(ctx, this_val);
    if (!s) return JS_EXCEPTION;
    if (s->committing) return JS_ThrowTypeError(ctx, "storage is being committed");
    bool ok = !s->writable || commit(s, true);
    if (!ok) dybase_rollback(s->db);
    const bool unknown = !ok && dybase_is_outcome_unknown(s->db);
    drop_iterators(s);
    dybase_close(s->db);
    s->db = nullptr;
    release(JS_GetRuntime(ctx), s);
    // Closed all the same, with what the last commit kept: the script
    // learns what stopped the rest.
    if (!ok && JS_HasException(ctx)) {
        add_to_message(ctx, "; ",
                       unknown ? "closed with the commit that stopped it or the one before, the changes since were not kept"
                               : "closed with the last commit's state, the changes since were not kept",
                       "");
        return JS_EXCEPTION;
    }
    return JS_NewBool(ctx, ok);
}

const JSCFunctionListEntry storage_members[] = {
    JS_CGETSET_DEF("root", storage_get_root, storage_set_root),
    JS_CFUNC_DEF("commit", 0, storage_commit),
    JS_CFUNC_DEF("close", 0, storage_close),
    JS_CFUNC_DEF("createIndex", 2, storage_create_index),
    JS_CFUNC_DEF("registerClass", 1, storage_register_class),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Storage", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry module_members[] = {
    JS_CFUNC_DEF("open", 2, storage_open),
};

int init_module(JSContext* ctx, JSModuleDef* m) {
    return JS_SetModuleExportList(ctx, m, module_members, int(std::size(module_members)));
}

void index_finalizer(JSRuntime*, JSValue val) { delete static_cast<index_data*>(JS_GetOpaque(val, index_class_id)); }

void register_classes(JSContext* ctx) {
    JSRuntime* rt = JS_GetRuntime(ctx);
    if (!storage_class_id) {
        JS_NewClassID(&storage_class_id);
        JS_NewClassID(&index_class_id);
        JS_NewClassID(&iterator_class_id);
    }
    if (!JS_IsRegisteredClass(rt, storage_class_id)) {
        JSClassDef sdef{"Storage", storage_finalizer, storage_mark, nullptr, nullptr};
        JS_NewClass(rt, storage_class_id, &sdef);
        JSClassDef idef{"Index", index_finalizer, nullptr, nullptr, nullptr};
        JS_NewClass(rt, index_class_id, &idef);
        JSClassDef tdef{"IndexIterator", iterator_finalizer, nullptr, nullptr, nullptr};
        JS_NewClass(rt, iterator_class_id, &tdef);
    }
    JSValue iproto = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, iproto, index_members, int(std::size(index_members)));
    JS_SetClassProto(ctx, index_class_id, iproto);
    JSValue tproto = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, tproto, iterator_members, int(std::size(iterator_members)));
    JS_SetClassProto(ctx, iterator_class_id, tproto);
    JSValue proto = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, proto, storage_members, int(std::size(storage_members)));
    JS_SetClassProto(ctx, storage_class_id, proto);
}

} // namespace

bool (*js_storage_refused)(JSContext* ctx) = nullptr;

JSModuleDef* js_init_module_storage(JSContext* ctx, const char* name) {
    js_is_persistable = is_persistable;
    js_load_persistent_object = load_object;
    js_free_persistent_object = on_free;
    js_modified_persistent_object = on_modified;
    register_classes(ctx);
    JSModuleDef* m = JS_NewCModule(ctx, name, init_module);
    if (!m) return nullptr;
    JS_AddModuleExportList(ctx, m, module_members, int(std::size(module_members)));
    return m;
}
