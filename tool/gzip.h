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

// Inflates one gzip or zlib stream piece by piece, as its bytes arrive.
class inflater {
public:
    enum result {
        more,      // all input taken; the stream goes on
        end,       // the stream ended (bytes after its end are ignored)
        damaged,   // not a stream of the expected wrapper, or corrupt
        too_large, // the output would pass the limit
        paused,    // `most` bytes came out: the rest of the input is to be fed again
    };
    // `either_wrapper`: a zlib or a gzip wrapper, told by the header; else gzip only.
    explicit inflater(bool either_wrapper);
    ~inflater();
    inflater(const inflater&) = delete;
    inflater& operator=(const inflater&) = delete;

    // Inflates `in` and appends what it gives to `out`, stopping with
    // too_large before the bytes produced in all would pass `limit`. Once
    // the result is not `more`, later calls answer it again and do nothing.
    result feed(bytes in, array<unsigned char>& out, size_t limit);
    // The same in measured steps: pauses once `most` bytes have come out in
    // this call (answering `paused`, and never passing `most`). `taken` tells
    // how much of `in` was used; the rest, even when none is left, is fed
    // again to go on.
    result feed(bytes in, array<unsigned char>& out, size_t limit, size_t most, size_t& taken);
    // The bytes produced so far.
    size_t produced() const { return total_out; }

private:
    void* zs; // z_stream
    result state = more;
    size_t total_out = 0;
    bool holds_output = false; // the last step filled its room: zlib may have more to give
};

} // namespace tool
