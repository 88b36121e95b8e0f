#pragma once
// Behaviors with script methods or properties describe them in a static
// passport (eom_passport_t) whose names are atoms of the host API. The atoms
// exist only once the API table is known (view::plugin_api): a passport is
// filled at its first request that answers non-zero atoms, and until then
// the behavior answers no passport.
#include <cstddef>
#include <cstdint>
#include "api/eom_passport.h"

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

} // namespace html
