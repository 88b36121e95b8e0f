/*
 * Compares two filter chains link by link, asking equal only when the kind and hash already agree.
 */
#include "gool/image_filter.h"

namespace gool {

bool image_filter::chain_equal(const image_filter* a, const image_filter* b) {
    for (; a && b; a = a->next, b = b->next) {
        if (a == b) continue;
        if (a->kind() != b->kind() || a->hash() != b->hash() || !a->equal(b)) return false;
    }
    return a == b; // both ended together
}

} // namespace gool
