#pragma once
// One-call gzip and zlib compression and decompression of byte buffers.
#include <cstdint>
#include "tool/array.h"

namespace tool {

// Decompresses one gzip stream (bytes after its end are ignored). True, with the
// bytes in `out`, for a complete stream or an empty input; false, with `out`
// empty, for anything else, also when the output would pass `limit` bytes.
[[nodiscard]] bool gzip_uncompress(bytes in, array<unsigned char>& out, size_t limit = SIZE_MAX);

// Compresses or decompresses `in` with the gzip wrapper, or the zlib wrapper
// when `zlib_wrapper` is set, and appends the result to `out`. False for
// corrupt or truncated input, or when more than `limit` bytes would be
// appended; what was appended so far stays.
[[nodiscard]] bool gzip(bool compress, bytes in, array<unsigned char>& out, bool zlib_wrapper = false,
                        size_t limit = SIZE_MAX);

} // namespace tool
