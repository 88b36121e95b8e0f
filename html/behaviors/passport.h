#pragma once
// Behaviors with script methods or properties describe them in a static
// passport (eom_passport_t) whose names are atoms of the host API. The atoms
// exist only once the API table is known (view::plugin_api): a passport is
// filled at its first request that answers non-zero atoms, and until then
// the behavior answers no passport.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include "sdk/eom_passport.h"
#include "tool/value.h"

namespace html {

// The atom of the name; 0 while the host API table is not known.
uint64_t passport_atom(const char* name);

struct passport_property {
    const char* name;
    EOM_GETTER* getter;
    EOM_SETTER* setter; // null: read only
};
struct passport_method {
    const char* name;
    UINT64 params;
    EOM_METHOD* func;
};

// Fills the passport and its two tables once every atom exists; false
// (nothing usable) until then.
bool fill_passport(eom_passport_t& out, const char* name, const passport_property* props, size_t np,
                   eom_property_def_t* prop_out, const passport_method* methods, size_t nm, eom_method_def_t* method_out);

// A behavior's passport and its tables, filled by fill_passport at the first
// request that can; kept as a function-local static of asset_get_passport:
//   static static_passport<std::size(props), std::size(methods)> pp;
//   return pp.get("name", props, methods);
template <size_t NP, size_t NM> class static_passport {
public:
    // The passport, or null while the atoms do not exist yet.
    eom_passport_t* get(const char* name, const passport_property* props, const passport_method* methods) {
        if (!made)
            made = fill_passport(passport, name, props, NP, NP ? prop_defs : nullptr, methods, NM,
                                 NM ? method_defs : nullptr);
        return made ? &passport : nullptr;
    }

private:
    eom_passport_t passport{};
    eom_property_def_t prop_defs[NP ? NP : 1]{};
    eom_method_def_t method_defs[NM ? NM : 1]{};
    bool made = false;
};

// The engine value behind a host VALUE slot of a getter, setter or method.
inline tool::value& passport_value(VALUE* v) { return *std::launder(reinterpret_cast<tool::value*>(v)); }
// Argument i of a method call; undefined past the last.
inline const tool::value& passport_arg(UINT argc, VALUE* argv, UINT i) {
    static const tool::value none;
    return i < argc ? passport_value(argv + i) : none;
}
// A getter or method body: f's value, or a failure inside as an error value
// (a TypeError in script). Always true.
template <typename F> bool passport_call(VALUE* out, F f) {
    try {
        passport_value(out) = f();
    } catch (const std::exception& e) {
        passport_value(out) = tool::value::make_error(e.what());
    }
    return true;
}
// A setter body: f's answer, false when it throws.
template <typename F> bool passport_set(F f) {
    try {
        return f();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace html
