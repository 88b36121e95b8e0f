#pragma once
// The compression frames of "@ostrel" (ostrel_bytes.cpp).
#include <cstddef>
#include "tool/array.h"
#include "tool/slice.h"

namespace qjs {

// compress / decompress: "gzip" is a zlib stream, "gz" a gzip stream,
// anything else the LZF frame (a 4-byte big-endian length and an LZF block,
// or 0xFF and the bytes stored). Decompression answers false for damaged
// data, a declared length the input cannot yield, or more than `limit`
// bytes; `out` is then empty.
bool compress_bytes(tool::bytes in, tool::chars method, tool::array<unsigned char>& out);
constexpr size_t decompress_limit = size_t(1) << 28; // 256 MB
bool decompress_bytes(tool::bytes in, tool::chars method, tool::array<unsigned char>& out,
                      size_t limit = decompress_limit);

} // namespace qjs
