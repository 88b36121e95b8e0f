#pragma once
// The byte count of a block: a header and `count` items of `item` bytes. A
// count that would wrap the sum throws std::bad_alloc, like a failed
// allocation, instead of yielding a small block.
#include <cstddef>
#include <new>

namespace tool {

inline size_t block_size(size_t header, size_t count, size_t item) {
    size_t bytes;
    if (__builtin_mul_overflow(count, item, &bytes) || __builtin_add_overflow(bytes, header, &bytes))
        throw std::bad_alloc();
    return bytes;
}

} // namespace tool
