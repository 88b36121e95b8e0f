/* The passport of a host-visible object: the static description of its
   script-visible properties and methods, answered by the asset's class table
   (eom_asset.h). Names are atoms (OstrelAtomValue_api); values are the
   engine's VALUE. Every field is 8 bytes. Plain C, with C++ names in
   ostrel::om and ostrel::om::asset<T>, the asset header with an atomic
   count that C++ objects derive from. */
#ifndef OSTREL_EOM_PASSPORT_H
#define OSTREL_EOM_PASSPORT_H

#include "eom_asset.h"
#include "ostrel.h"

#ifdef __cplusplus
#include <atomic>
#include <cstdint>
#include <cstring>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef bool EOM_GETTER(eom_asset_t* thing, VALUE* out);
typedef bool EOM_SETTER(eom_asset_t* thing, VALUE* in);
typedef bool EOM_METHOD(eom_asset_t* thing, UINT argc, VALUE* argv, VALUE* out);
typedef bool EOM_ITEM_GETTER(eom_asset_t* thing, const VALUE* key, VALUE* out);
typedef bool EOM_ITEM_SETTER(eom_asset_t* thing, const VALUE* key, const VALUE* value);
typedef bool EOM_NEXT(eom_asset_t* thing, void* state, VALUE* out);

typedef struct eom_property_def_t {
    UINT64 reserved; /* 0 */
    UINT64 name;     /* atom */
    EOM_GETTER* getter; /* null: not readable */
    EOM_SETTER* setter; /* null: read only */
} eom_property_def_t;

typedef struct eom_method_def_t {
    UINT64 reserved; /* 0 */
    UINT64 name;     /* atom */
    UINT64 params;   /* declared parameter count */
    EOM_METHOD* func;
} eom_method_def_t;

struct eom_passport_t {
    UINT64 flags;
    UINT64 name; /* atom of the class name */
    const eom_property_def_t* properties;
    UINT64 property_count;
    const eom_method_def_t* methods;
    UINT64 method_count;
    EOM_ITEM_GETTER* item_getter;
    EOM_ITEM_SETTER* item_setter;
    EOM_NEXT* next;
};
typedef struct eom_passport_t eom_passport_t;

#ifdef __cplusplus
OSTREL_STATIC_ASSERT(sizeof(eom_property_def_t) == 32 && sizeof(eom_method_def_t) == 32, "32-byte members");
OSTREL_STATIC_ASSERT(sizeof(eom_passport_t) == 72, "nine 8-byte fields");
}

namespace ostrel::om {
using passport = eom_passport_t;
using property_def = eom_property_def_t;
using method_def = eom_method_def_t;

// The engine's own asset interface name, the one query_interface answers.
inline constexpr const char* asset_interface_name = "ostrel.om.asset";

template <class T> class iasset : public eom_asset_t {
public:
    iasset() { isa = &class_table; }
    virtual ~iasset() = default;
    static T* self(eom_asset_t* p) { return static_cast<T*>(static_cast<iasset*>(p)); }

private:
    static long add_ref_thunk(eom_asset_t* p) { return self(p)->asset_add_ref(); }
    static long release_thunk(eom_asset_t* p) { return self(p)->asset_release(); }
    static bool query_thunk(eom_asset_t* p, const char* name, void** out) {
        return self(p)->asset_query_interface(name, out);
    }
    static eom_passport_t* passport_thunk(eom_asset_t* p) { return self(p)->asset_get_passport(); }
    static inline const eom_asset_class_t class_table = {&add_ref_thunk, &release_thunk, &query_thunk,
                                                         &passport_thunk};
};

// The asset header with an atomic count; at zero asset_finalize deletes the object.
template <class T> class asset : public iasset<asset<T>> {
public:
    virtual long asset_add_ref() { return long(++count); }
    virtual long asset_release() {
        long n = long(--count);
        if (n == 0) asset_finalize();
        return n;
    }
    virtual bool asset_query_interface(const char* name, void** out) {
        if (!name || std::strcmp(name, asset_interface_name) != 0) return false;
        if (out) {
            asset_add_ref();
            *out = static_cast<eom_asset_t*>(this);
        }
        return true;
    }
    virtual eom_passport_t* asset_get_passport() { return static_cast<T*>(this)->passport(); }
    ~asset() override = default;
    virtual void asset_finalize() { delete this; }

protected:
    std::atomic<int64_t> count{0};
};

} // namespace ostrel::om
#endif

#endif
