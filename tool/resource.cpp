/*
 * Keeps the atomic count behind shared objects; the acquire-release decrement lets the deleting
 * thread see what other holders wrote before letting go.
 */
#include "tool/resource.h"

namespace tool {

long long resource::release() {
    long long n = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) finalize();
    return n;
}

long long resource::add_ref() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }

bool resource::add_ref_if_alive() {
    long long n = count.load(std::memory_order_relaxed);
    // A failed exchange reloads n, so the loop retests the fresh count.
    while (n > 0)
        if (count.compare_exchange_weak(n, n + 1, std::memory_order_relaxed)) return true;
    return false;
}

void resource::finalize() {
    final_release();
    delete this;
}

bool resource::is_of_class(chars name, resource** out) {
    if (!has_class_name(name)) return false;
    if (out) *out = this;
    return true;
}

} // namespace tool
