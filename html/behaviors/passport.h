#pragma once
// Behaviors with script methods or properties describe them in a static
// passport (eom_passport_t) whose names are atoms of the host API. The atoms
// exist only once the API table is known (view::plugin_api): a passport is
// filled at its first request that answers non-zero atoms, and until then
// the behavior answers no passport.
#include <cstdint>

namespace html {

// The atom of the name; 0 while the host API table is not known.
uint64_t passport_atom(const char* name);

} // namespace html
