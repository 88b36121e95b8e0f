/*
 * Interns a literal under the pool's guard, returning its index.
 */
#include "tool/eval/conduit.h"

namespace tool::eval {

unsigned conduit::literal_index(const value& v) {
    critical_section cs(literals.guard);
    return unsigned(literals.get_index(v, true));
}

} // namespace tool::eval
