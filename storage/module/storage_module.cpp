// "@storage": script objects and arrays kept in the object database. A bound
// object carries a persistence record (storage, oid, status); the engine calls
// the loader when a placeholder is first touched, marks the record modified
// on writes and tells the storage when it does. Nothing reaches the database
// outside commit() and close(): an application that stops without committing
// keeps its last committed state.
//
// Memory stays in proportion to what the script holds: the storage keeps
// only modified objects alive (until they are written); a written object
// becomes a stub again, its values dropped and loaded on the next touch.
#include "storage/storage_module.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "quickjs.h"
#include "storage/dybase.h"

namespace {

enum : uint32_t { not_loaded = 1, loading = 2, loaded = 3, modified = 4 };

// 100 ns ticks from 1601 to 1970.
constexpr int64_t epoch_ticks = 116444736000000000LL;

JSClassID storage_class_id, index_class_id, iterator_class_id;

struct storage;

struct iterator_data {
    storage* owner;
    dybase_iterator_t it;
};

struct index_data {
    storage* owner;
    dybase_oid_t oid;
};

struct iterator_data;

// A bound object in the storage's cache. The cache gives each record one
// script object (identity), but holds a reference only while the object has
// changes to write: no write ever waits for, or runs inside, the collector.
struct cached {
    JSValue obj;
    bool held = false;
};

struct storage {
    dybase_storage_t db = nullptr;
    JSContext* ctx = nullptr;
    std::unordered_map<dybase_oid_t, cached> objects;
    std::unordered_map<dybase_oid_t, JSValue> indexes; // held: an index object is small
    // Registered classes (name, constructor): their instances are stored
    // under the name and come back with the constructor's prototype.
    std::vector<std::pair<std::string, JSValue>> classes;
    std::vector<iterator_data*> iterators; // live ones: released before the database closes
    // Property name lists written as class fields in this session (names
    // joined by NULs); each new one costs a class descriptor in the file.
    std::unordered_set<std::string> shapes;
    bool writable = false;
};

// Set by the database's error handler; read around each write and commit.
thread_local bool db_failed = false;
thread_local std::string db_message;

void on_db_error(int code, const char* message) {
    db_failed = true;
    db_message = message ? message : "";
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

// ---- loading ---------------------------------------------------------------

JSValue placeholder(storage* s, dybase_oid_t oid, int ref_type);

JSValue new_index_object(storage* s, dybase_oid_t oid) {
    auto it = s->indexes.find(oid);
    if (it != s->indexes.end()) return JS_DupValue(s->ctx, it->second);
    JSValue obj = JS_NewObjectClass(s->ctx, index_class_id);
    if (JS_IsException(obj)) return obj;
    JS_SetOpaque(obj, new index_data{s, oid});
    s->indexes.emplace(oid, JS_DupValue(s->ctx, obj));
    return obj;
}

JSValue placeholder(storage* s, dybase_oid_t oid, int ref_type) {
    if (oid == 0) return JS_NULL;
    if (ref_type == dybase_index_ref_type) return new_index_object(s, oid);
    auto it = s->objects.find(oid);
    if (it != s->objects.end()) return JS_DupValue(s->ctx, it->second.obj);
    JSValue obj = ref_type == dybase_array_ref_type ? JS_NewArray(s->ctx) : JS_NewObject(s->ctx);
    if (JS_IsException(obj)) return obj;
    js_set_persistent(s->ctx, obj, s, oid, not_loaded);
    s->objects.emplace(oid, cached{obj});
    // A placeholder gets its class's prototype at once: instanceof and
    // method lookups do not load the record.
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
    default: return JS_NULL;
    }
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
    const char* field;
    while ((field = dybase_next_field(h)) != nullptr) {
        int type, len;
        void* v;
        dybase_get_value(h, &type, &v, &len);
        if (strcmp(field, ".") != 0) {
            // An object written with its property names as the class's fields.
            if (type == dybase_array_type || type == dybase_map_type) {
                // Never written so: step over the contents.
                for (int i = 0; i < (type == dybase_map_type ? 2 * len : len) && dybase_next_element(h); ++i) {}
            } else if (!is_array) {
                JS_DefinePropertyValueStr(ctx, obj, field, loaded_value(s, type, v, len), JS_PROP_C_W_E);
            }
            continue;
        }
        if (type == dybase_array_type) {
            for (int i = 0; i < len && dybase_next_element(h); ++i) {
                int t, n;
                void* e;
                dybase_get_value(h, &t, &e, &n);
                JSValue val = loaded_value(s, t, e, n);
                if (is_array) JS_DefinePropertyValueUint32(ctx, obj, uint32_t(i), val, JS_PROP_C_W_E);
                else JS_FreeValue(ctx, val);
            }
        } else if (type == dybase_map_type) {
            for (int i = 0; i < len && dybase_next_element(h); ++i) {
                int kt, kn;
                void* k;
                dybase_get_value(h, &kt, &k, &kn);
                std::string key = kt == dybase_string_type && kn > 0 ? std::string(static_cast<char*>(k), size_t(kn)) : std::string();
                if (!key.empty() && key[0] == 1) key.erase(0, 1);
                if (!dybase_next_element(h)) break;
                int t, n;
                void* e;
                dybase_get_value(h, &t, &e, &n);
                JSValue val = loaded_value(s, t, e, n);
                JSAtom atom = JS_NewAtomLen(ctx, key.data(), key.size());
                JS_DefinePropertyValue(ctx, obj, atom, val, JS_PROP_C_W_E);
                JS_FreeAtom(ctx, atom);
            }
        }
    }
    js_set_persistent_status(obj, loaded);
    return 0;
}

int is_persistable(JSValueConst) { return 1; }

// The engine's notice that a bound object turned modified: it stays alive
// until a commit writes it.
void hold(storage* s, dybase_oid_t oid) {
    auto it = s->objects.find(oid);
    if (it != s->objects.end() && !it->second.held) {
        it->second.held = true;
        JS_DupValue(s->ctx, it->second.obj);
    }
}

void on_modified(JSContext*, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    if (js_is_persistent(obj, &owner, &oid) == modified && owner) hold(static_cast<storage*>(owner), oid);
}

// A bound object being freed leaves the cache; it has nothing to write, or
// the storage would still hold it.
void on_free(JSRuntime*, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    if (!js_is_persistent(obj, &owner, &oid) || !owner) return;
    auto* s = static_cast<storage*>(owner);
    auto it = s->objects.find(oid);
    if (it != s->objects.end() && JS_VALUE_GET_PTR(it->second.obj) == JS_VALUE_GET_PTR(obj)) s->objects.erase(it);
}

// ---- writing ---------------------------------------------------------------

struct stored_value {
    int type = dybase_object_ref_type;
    const void* ptr = nullptr;
    int len = 0;
    union { dybase_oid_t oid; int32_t i; int64_t l; double d; uint8_t b; } u{};
    std::string text;
    void set_text(const char* p, size_t n) {
        text.clear();
        if (n > 0 && uint8_t(p[0]) <= 2) text.push_back(char(1));
        text.append(p, n);
        type = dybase_string_type;
        ptr = text.data();
        len = int(text.size());
    }
};

// Binds an unbound plain object or array to the storage (to be written by
// the running commit); the oid of one already bound.
bool write_object(storage* s, dybase_oid_t oid, JSValueConst obj, std::vector<dybase_oid_t>& queue);

// An object of another open storage is written there first (its pending
// change is not lost), then leaves that storage for this one.
void leave(storage* from, dybase_oid_t oid, JSValueConst obj) {
    if (js_is_persistent(obj, nullptr, nullptr) == modified && from->db) {
        std::vector<dybase_oid_t> queue;
        write_object(from, oid, obj, queue);
    }
    auto it = from->objects.find(oid);
    js_set_persistent(from->ctx, obj, nullptr, 0, 0);
    if (it != from->objects.end()) {
        cached c = it->second;
        from->objects.erase(it);
        if (c.held) JS_FreeValue(from->ctx, c.obj);
    }
}

// The oid of an object bound to this storage, 0 for any other.
dybase_oid_t bound_oid(storage* s, JSValueConst obj) {
    void* owner = nullptr;
    dybase_oid_t oid = 0;
    return js_is_persistent(obj, &owner, &oid) && owner == s ? oid : 0;
}

// Binds an object not bound here under an identifier allocated for it.
void adopt(storage* s, JSValueConst obj, dybase_oid_t oid, std::vector<dybase_oid_t>* queue) {
    void* owner = nullptr;
    dybase_oid_t old = 0;
    if (js_is_persistent(obj, &owner, &old)) leave(static_cast<storage*>(owner), old, obj);
    js_set_persistent(s->ctx, obj, s, oid, modified);
    s->objects.emplace(oid, cached{JS_DupValue(s->ctx, obj), true});
    if (queue) queue->push_back(oid);
}

dybase_oid_t bind(storage* s, JSValueConst obj, std::vector<dybase_oid_t>* queue) {
    if (dybase_oid_t oid = bound_oid(s, obj)) return oid;
    dybase_oid_t oid = dybase_allocate_object(s->db);
    if (oid) adopt(s, obj, oid, queue);
    return oid;
}

// Values with no stored form (functions, symbols, foreign objects) go in as
// null.
void to_stored(storage* s, JSValueConst v, stored_value& out, std::vector<dybase_oid_t>* queue) {
    JSContext* ctx = s->ctx;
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
        int64_t l = 0;
        JS_ToBigInt64(ctx, &l, v);
        out.type = dybase_long_type;
        out.u.l = l;
    } else if (tag == JS_TAG_STRING) {
        size_t n;
        const char* p = JS_ToCStringLen(ctx, &n, v);
        if (p) {
            out.set_text(p, n);
            JS_FreeCString(ctx, p);
        }
    } else if (tag == JS_TAG_OBJECT) {
        if (JS_IsDate(ctx, v, &t)) {
            out.type = dybase_date_type;
            out.u.l = int64_t(t * 10000.0) + epoch_ticks;
        } else if (auto* ix = static_cast<index_data*>(JS_GetOpaque(v, index_class_id))) {
            if (ix->owner == s) {
                out.type = dybase_index_ref_type;
                out.u.oid = ix->oid;
            }
        } else if (JS_IsArray(ctx, v) > 0 || JS_IsObjectPlain(ctx, v) || class_of(s, v)) {
            out.type = JS_IsArray(ctx, v) > 0 ? dybase_array_ref_type : dybase_object_ref_type;
            out.u.oid = bind(s, v, queue);
        }
    }
}

// Whether an object with these property names is written with the names as
// its class's fields, once in the class descriptor, instead of as a map that
// repeats every name in every record: for small objects that halves the
// record. Objects used as dictionaries would make a descriptor per key set,
// so only a bounded number of new name lists take the field form in each
// session, and only short ones. The name "." and names with a NUL (field
// names end at one) stay in the map.
bool stored_as_fields(storage* s, const std::vector<std::string>& names) {
    constexpr size_t max_fields = 32, max_text = 512, max_new_shapes = 256;
    if (names.empty() || names.size() > max_fields) return false;
    std::string shape;
    for (const std::string& n : names) {
        if (n.empty() || n == "." || n.find('\0') != std::string::npos) return false;
        shape += n;
        shape += '\0';
    }
    if (shape.size() > max_text) return false;
    if (s->shapes.count(shape)) return true;
    if (s->shapes.size() >= max_new_shapes) return false;
    s->shapes.insert(std::move(shape));
    return true;
}

// Writes one object's record. The caller marks it clean only when this
// answers true.
bool write_object(storage* s, dybase_oid_t oid, JSValueConst obj, std::vector<dybase_oid_t>& queue) {
    JSContext* ctx = s->ctx;
    db_failed = false;
    bool is_array = JS_IsArray(ctx, obj) > 0;
    if (is_array) {
        int64_t n = 0;
        JSValue lv = JS_GetPropertyStr(ctx, obj, "length");
        JS_ToInt64(ctx, &n, lv);
        JS_FreeValue(ctx, lv);
        std::vector<stored_value> vals(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            JSValue e = JS_GetPropertyUint32(ctx, obj, uint32_t(i));
            if (JS_IsException(e)) return false;
            to_stored(s, e, vals[size_t(i)], &queue);
            JS_FreeValue(ctx, e);
        }
        dybase_handle_t h = dybase_begin_store_object(s->db, oid, "Array");
        if (!h) return false;
        dybase_store_object_field(h, ".", dybase_array_type, nullptr, int(n));
        for (auto& v : vals) dybase_store_array_element(h, v.type, v.ptr, v.len);
        dybase_end_store_object(h);
        return !db_failed;
    }
    JSPropertyEnum* tab = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &tab, &count, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) return false;
    std::vector<std::string> names(count);
    std::vector<stored_value> vals(count);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        // The whole name: one with a NUL inside must not lose its tail and
        // overwrite another property on load.
        JSValue name = JS_AtomToValue(ctx, tab[i].atom);
        size_t n = 0;
        const char* k = JS_IsException(name) ? nullptr : JS_ToCStringLen(ctx, &n, name);
        JS_FreeValue(ctx, name);
        if (k) {
            names[i].assign(k, n);
            JS_FreeCString(ctx, k);
        } else ok = false;
        JSValue v = JS_GetProperty(ctx, obj, tab[i].atom);
        if (JS_IsException(v)) ok = false;
        else to_stored(s, v, vals[i], &queue);
        JS_FreeValue(ctx, v);
    }
    for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, tab[i].atom);
    js_free(ctx, tab);
    if (!ok) return false;
    auto* cls = class_of(s, obj);
    dybase_handle_t h = dybase_begin_store_object(s->db, oid, cls ? cls->first.c_str() : "Object");
    if (!h) return false;
    if (stored_as_fields(s, names)) {
        for (uint32_t i = 0; i < count; ++i)
            dybase_store_object_field(h, names[i].c_str(), vals[i].type, vals[i].ptr, vals[i].len);
    } else {
        dybase_store_object_field(h, ".", dybase_map_type, nullptr, int(count));
        stored_value key;
        for (uint32_t i = 0; i < count; ++i) {
            key.set_text(names[i].data(), names[i].size());
            dybase_store_map_entry(h, dybase_string_type, key.text.data(), int(key.text.size()), vals[i].type,
                vals[i].ptr, vals[i].len);
        }
    }
    dybase_end_store_object(h);
    return !db_failed;
}

// A written object drops its values (an array its elements: the engine's
// fast element reads would not load a stub that kept them) and is loaded
// again on its next touch. The record goes while the values are cleared so
// that clearing is no change.
void make_stub(storage* s, dybase_oid_t oid, JSValueConst obj) {
    JSContext* ctx = s->ctx;
    js_set_persistent(ctx, obj, nullptr, 0, 0);
    if (JS_IsArray(ctx, obj) > 0) {
        JS_SetPropertyStr(ctx, obj, "length", JS_NewInt32(ctx, 0));
    } else {
        JSPropertyEnum* tab = nullptr;
        uint32_t count = 0;
        if (JS_GetOwnPropertyNames(ctx, &tab, &count, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) == 0) {
            for (uint32_t i = 0; i < count; ++i) {
                JS_DefinePropertyValue(ctx, obj, tab[i].atom, JS_UNDEFINED, JS_PROP_C_W_E);
                JS_FreeAtom(ctx, tab[i].atom);
            }
            js_free(ctx, tab);
        }
    }
    js_set_persistent(ctx, obj, s, oid, not_loaded);
}

// Writes every modified object (and those its values newly bind, which the
// next pass finds), then commits the database. False when any write or the
// commit failed; the objects not written stay modified and held for the next
// try. Closing keeps the written values in the objects: they live on unbound
// and a script may still read them.
bool commit(storage* s, bool closing = false) {
    bool ok = true;
    std::vector<dybase_oid_t> queue;
    for (;;) {
        queue.clear();
        for (auto& [oid, c] : s->objects)
            if (c.held) queue.push_back(oid);
        size_t written = 0;
        for (size_t i = 0; i < queue.size(); ++i) {
            auto it = s->objects.find(queue[i]);
            if (it == s->objects.end() || !it->second.held) continue;
            JSValue obj = it->second.obj; // the hold moves to this frame
            void* owner = nullptr;
            if (js_is_persistent(obj, &owner, nullptr) == modified && owner == s) {
                if (!write_object(s, queue[i], obj, queue)) {
                    ok = false;
                    continue; // still held
                }
                // An object that only this hold keeps alive dies below:
                // clearing its values first would be wasted work.
                bool last = static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(obj))->ref_count == 1;
                if (!closing && !last) make_stub(s, queue[i], obj);
                ++written;
            }
            // Writing may have rehashed the cache.
            it = s->objects.find(queue[i]);
            if (it != s->objects.end()) it->second.held = false;
            JS_FreeValue(s->ctx, obj); // may free it, and its cache entry with it
        }
        if (!ok || written == 0) break;
    }
    if (!ok) return false;
    db_failed = false;
    dybase_commit(s->db);
    return !db_failed;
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
    std::vector<JSValue> held;
    for (auto& [oid, c] : s->objects) {
        void* owner = nullptr;
        if (js_is_persistent(c.obj, &owner, nullptr) && owner == s) js_set_persistent_rt(rt, c.obj, nullptr, 0, 0);
        if (c.held) held.push_back(c.obj);
    }
    s->objects.clear();
    for (JSValue v : held) JS_FreeValueRT(rt, v);
    for (auto& [oid, obj] : s->indexes) {
        if (auto* ix = static_cast<index_data*>(JS_GetOpaque(obj, index_class_id))) ix->owner = nullptr;
        JS_FreeValueRT(rt, obj);
    }
    s->indexes.clear();
    for (auto& c : s->classes) JS_FreeValueRT(rt, c.second);
    s->classes.clear();
}


// ---- Storage.Index and Storage.IndexIterator ------------------------------------


struct key_value {
    int type = -1;
    union { int32_t i; int64_t l; double d; } u{};
    std::string text;
    const void* ptr() const { return type == dybase_string_type ? static_cast<const void*>(text.data()) : &u; }
    int len() const { return type == dybase_string_type ? int(text.size()) : 0; }
};

// The key code of a script value, -1 when it cannot be a key.
bool to_key(JSContext* ctx, JSValueConst v, key_value& k) {
    int tag = JS_VALUE_GET_TAG(v);
    double t;
    if (tag == JS_TAG_INT) k.type = dybase_int_type, k.u.i = JS_VALUE_GET_INT(v);
    else if (JS_TAG_IS_FLOAT64(tag)) k.type = dybase_real_type, k.u.d = JS_VALUE_GET_FLOAT64(v);
    else if (JS_IsBigInt(ctx, v)) {
        k.type = dybase_long_type;
        JS_ToBigInt64(ctx, &k.u.l, v);
    } else if (tag == JS_TAG_OBJECT && JS_IsDate(ctx, v, &t)) {
        k.type = dybase_date_type;
        k.u.l = int64_t(t * 10000.0) + epoch_ticks;
    } else if (tag == JS_TAG_STRING) {
        size_t n;
        const char* p = JS_ToCStringLen(ctx, &n, v);
        if (!p) return false;
        k.type = dybase_string_type;
        k.text.assign(p, n);
        JS_FreeCString(ctx, p);
    } else k.type = -1;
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
    if (!to_key(ctx, argv[0], k)) return JS_EXCEPTION;
    if (k.type != dybase_get_index_type(ix->owner->db, ix->oid)) return JS_FALSE;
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
    if (fresh) adopt(s, argv[1], oid, nullptr);
    return JS_TRUE;
}

JSValue index_delete(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    if (argc < 1) return JS_ThrowTypeError(ctx, "no key to delete");
    key_value k;
    if (!to_key(ctx, argv[0], k)) return JS_EXCEPTION;
    if (k.type != dybase_get_index_type(ix->owner->db, ix->oid)) return JS_FALSE;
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
    bool unique = dybase_is_index_unique(s->db, ix->oid) != 0;
    key_value k;
    if (argc < 1 || !to_key(ctx, argv[0], k)) return argc < 1 ? JS_UNDEFINED : JS_EXCEPTION;
    dybase_oid_t* found = nullptr;
    int n = 0;
    if (k.type == dybase_get_index_type(s->db, ix->oid))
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
    int type = dybase_get_index_type(s->db, ix->oid);
    key_value lo, hi;
    bool has_lo = argc > 0 && !JS_IsNull(argv[0]) && !JS_IsUndefined(argv[0]);
    bool has_hi = argc > 1 && !JS_IsNull(argv[1]) && !JS_IsUndefined(argv[1]);
    if (has_lo && !to_key(ctx, argv[0], lo)) return JS_EXCEPTION;
    if (has_hi && !to_key(ctx, argv[1], hi)) return JS_EXCEPTION;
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
    int type = dybase_get_index_type(s->db, ix->oid);
    return make_iterator(ctx, s, dybase_create_index_iterator(s->db, ix->oid, type, nullptr, 0, 1, nullptr, 0, 1, 1));
}

JSValue index_length(JSContext* ctx, JSValueConst this_val) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    dybase_oid_t* found = nullptr;
    int type = dybase_get_index_type(ix->owner->db, ix->oid);
    int n = dybase_index_search(ix->owner->db, ix->oid, type, nullptr, 0, 1, nullptr, 0, 1, &found);
    if (found) dybase_free_selection(ix->owner->db, found, n);
    return JS_NewInt32(ctx, n);
}

JSValue index_unique(JSContext* ctx, JSValueConst this_val) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    return JS_NewBool(ctx, dybase_is_index_unique(ix->owner->db, ix->oid) != 0);
}

JSValue index_type(JSContext* ctx, JSValueConst this_val) {
    index_data* ix = index_of(ctx, this_val);
    if (!ix) return JS_EXCEPTION;
    switch (dybase_get_index_type(ix->owner->db, ix->oid)) {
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

JSValue iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
    auto* d = static_cast<iterator_data*>(JS_GetOpaque(this_val, iterator_class_id));
    if (!d) return JS_ThrowTypeError(ctx, "not a Storage.IndexIterator");
    dybase_oid_t oid = 0;
    if (d->it && d->owner) oid = dybase_index_iterator_next(d->it);
    JSValue r = JS_NewObject(ctx);
    bool done = oid == 0;
    if (done && d->it) {
        dybase_free_index_iterator(d->it);
        d->it = nullptr;
    }
    JS_SetPropertyStr(ctx, r, "value", done ? JS_UNDEFINED : placeholder(d->owner, oid, dybase_object_ref_type));
    JS_SetPropertyStr(ctx, r, "done", JS_NewBool(ctx, done));
    return r;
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
    JS_CFUNC_DEF("next", 0, iterator_next),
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
    for (auto& [oid, c] : s->objects)
        if (c.held) JS_MarkValue(rt, c.obj, mark);
    for (auto& [oid, obj] : s->indexes) JS_MarkValue(rt, obj, mark);
    for (auto& c : s->classes) JS_MarkValue(rt, c.second, mark);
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
    if (!db) {
        JSValue err = JS_NewError(ctx);
        const char* m = db_message.empty() ? "cannot open the storage" : db_message.c_str();
        JS_DefinePropertyValueStr(ctx, err, "message", JS_NewString(ctx, m), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
        return JS_Throw(ctx, err);
    }
    if (writable) {
        // What is no longer reachable from the root goes now, before the
        // application binds anything.
        dybase_gc(db);
        dybase_commit(db);
    }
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
    dybase_oid_t oid = bind(s, v, nullptr);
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
    return JS_NewBool(ctx, commit(s));
}

JSValue storage_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
    storage* s = storage_of(ctx, this_val);
    if (!s) return JS_EXCEPTION;
    bool ok = !s->writable || commit(s, true);
    if (!ok) dybase_rollback(s->db);
    drop_iterators(s);
    dybase_close(s->db);
    s->db = nullptr;
    release(JS_GetRuntime(ctx), s);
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
