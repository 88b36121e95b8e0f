#pragma once
// The compression frames of "@ostrel" (ostrel_bytes.cpp).
#include <cstddef>
#include "tool/array.h"
#include "tool/slice.h"

namespace qjs {

// compress / decompress: "gzip" is a zlib stream, "gz" a gzip stream,
// anything else the LZF frame (a 4-byte big-endian length and an LZF block,
// or 0xFF and the bytes stored); either of the first two decompresses both
// wrappers, told apart by their headers. Decompression answers false for damaged
// data, a declared length the input cannot yield, or more than `limit`
// bytes (`too_large` then set); `out` is then empty.
bool compress_bytes(tool::bytes in, tool::chars method, tool::array<unsigned char>& out);
// The most any script reader of compressed bytes (decompress, Zip items)
// makes of them, and what it says when it would make more.
constexpr size_t decompress_limit = size_t(1) << 28; // 256 MB
constexpr char decompress_limit_text[] = "larger than the 256 MB limit";
bool decompress_bytes(tool::bytes in, tool::chars method, tool::array<unsigned char>& out,
                      size_t limit = decompress_limit, bool* too_large = nullptr);

} // namespace qjs
