/*
 * Fills a memory_blob from 32-bit words in the machine's byte order: 0x11223344 becomes 44 33 22
 * 11 on little-endian hosts.
 */
#include "tool/blob.h"
#include "tool/block_size.h"

namespace tool {

memory_blob::memory_blob(slice<uint32_t> words) {
    data.push(reinterpret_cast<const unsigned char*>(words.start), words.length * 4);
}

memory_blob::memory_blob(size_t count, uint32_t word) {
    data.reserve(block_size(0, count, 4));
    for (size_t i = 0; i < count; ++i) data.push(reinterpret_cast<const unsigned char*>(&word), 4);
}

} // namespace tool
