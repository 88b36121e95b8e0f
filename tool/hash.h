#pragma once
// Key hashes of the hash tables, dictionaries and interning pools. Stored files
// and tables do not depend on them, but bucket layouts and iteration order do.
#include <cstdint>
#include "tool/string.h"

namespace tool {

// ELF hash over the units up to the first zero unit.
template <typename T> inline unsigned elf_hash(const T* p, size_t n) {
    unsigned h = 0;
    for (size_t i = 0; i < n && p[i]; ++i) {
        // 8-bit text counts bytes 0x80..0xFF as negative numbers.
        unsigned c = sizeof(T) == 1 ? unsigned(int(static_cast<signed char>(p[i]))) : unsigned(p[i]);
        h = (h << 4) + c;
        unsigned g = h & 0xF0000000u;
        h = (h ^ (g >> 24)) & ~g;
    }
    return h;
}

inline unsigned hash(const ustring& s) { return elf_hash(s.c_str(), s.length()); }
inline unsigned hash(const string& s) { return elf_hash(s.c_str(), s.length()); }

inline unsigned hash(unsigned k) {
    k = k + ~(k << 16);
    k = k ^ (k >> 5);
    k = k * 9;
    k = k ^ (k >> 13);
    k = k + ~(k << 9);
    k = k ^ (k >> 17);
    return k;
}
inline unsigned hash(int k) { return hash(unsigned(k)); }

// Folds v into a running hash: (h << 6) + (h >> 2) + v + 0x9E3779B9.
inline unsigned hash_combine(unsigned h, unsigned v) { return (h << 6) + (h >> 2) + v + 0x9E3779B9u; }

inline unsigned hash(unsigned long long k) {
    unsigned lo = unsigned(k), hi = unsigned(k >> 32);
    return (hi << 6) + lo + (hi >> 2) + 0x9E3779B9u;
}
inline unsigned hash(long long k) { return hash((unsigned long long)k); }

// MurmurHash3, x86 32-bit variant.
unsigned murmur3_32(const void* data, size_t bytes, unsigned seed);
inline unsigned hash(wchars s) { return murmur3_32(s.start, s.length * 2, 37); }

} // namespace tool
