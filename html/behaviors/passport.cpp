/*
 * Turns names into host atoms and builds a passport from them; a missing API table, table entry or
 * name gives atom 0, and the first 0 stops the filling.
 */
#include "html/behaviors/passport.h"
#include "sdk/ostrel.h"
#include "html/view/view.h"

namespace html {

uint64_t passport_atom(const char* name) {
    const OSTREL_API* api = view::plugin_api;
    return api && api->OstrelAtomValue_api && name ? api->OstrelAtomValue_api(name) : 0;
}

bool fill_passport(eom_passport_t& out, const char* name, const passport_property* props, size_t np,
                   eom_property_def_t* prop_out, const passport_method* methods, size_t nm,
                   eom_method_def_t* method_out) {
    const uint64_t atom = passport_atom(name);
    if (!atom) return false;
    for (size_t i = 0; i < np; ++i) {
        const uint64_t a = passport_atom(props[i].name);
        if (!a) return false;
        prop_out[i] = {0, a, props[i].getter, props[i].setter};
    }
    for (size_t i = 0; i < nm; ++i) {
        const uint64_t a = passport_atom(methods[i].name);
        if (!a) return false;
        method_out[i] = {0, a, methods[i].params, methods[i].func};
    }
    // Written last, so a failed call leaves out untouched, though the tables may be partly filled.
    // The passport points into both tables, which must outlive it.
    out = {0, atom, prop_out, np, method_out, nm, nullptr, nullptr, nullptr};
    return true;
}

} // namespace html
