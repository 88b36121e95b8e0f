/*
 * Inflates and deflates in-memory buffers through zlib, with two functions that keep no state
 * between calls. gzip_uncompress collects the output in a growing private array and hands it over
 * only when the stream has ended properly. gzip handles both directions and both wrappers, passing
 * the data through a small stack buffer and appending to the caller's array as it goes, so a
 * failure can leave part of the output there. In both, Z_STREAM_END is the one result that counts
 * as success once zlib is running, and the zlib state is freed after the try block, so a caught
 * exception does not leak it.
 */
#include "tool/gzip.h"
#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <zlib.h>

namespace tool {

namespace {
// Window bits for a 32 KiB window with the gzip wrapper.
constexpr int gzip_window = 15 + 16;
} // namespace

bool gzip_uncompress(bytes in, array<unsigned char>& out, size_t limit) {
    // Cleared before `in` is read, so `in` must not view the storage of `out`.
    out.clear();
    if (in.length == 0) return true;
    z_stream zs{};
    if (inflateInit2(&zs, gzip_window) != Z_OK) return false;
    zs.next_in = const_cast<unsigned char*>(in.start);
    zs.avail_in = in.length > UINT_MAX ? UINT_MAX : uInt(in.length);
    // Growth step of half the input, at least 4096 bytes: an input of 10000 bytes starts with a
    // buffer of 10000 and grows by 5000, one of 100 starts with 100 and grows to 4196.
    size_t step = in.length / 2 < 4096 ? 4096 : in.length / 2;
    array<unsigned char> buf;
    size_t produced = 0;
    int rc = Z_OK;
    try {
        buf.size((long long)in.length);
        while (rc == Z_OK) {
            // Growing a full buffer first means inflate has room on each call. A truncated stream
            // therefore ends the loop: with no input left inflate can make no progress and returns
            // Z_BUF_ERROR.
            if (produced == size_t(buf.size())) buf.size((long long)(produced + step));
            size_t room = size_t(buf.size()) - produced;
            zs.next_out = buf.head() + produced;
            zs.avail_out = room > UINT_MAX ? UINT_MAX : uInt(room);
            uInt before = zs.avail_out;
            rc = inflate(&zs, Z_SYNC_FLUSH);
            produced += before - zs.avail_out;
            // Tested after the write, so `buf` may briefly hold more than `limit`; the changed rc
            // also overrides a Z_STREAM_END from the same call.
            if (produced > limit) rc = Z_BUF_ERROR; // a bomb, not a document
            // Inputs beyond 4 GiB are fed in pieces.
            if (zs.avail_in == 0 && zs.total_in < in.length) {
                // inflate has already advanced next_in, so only the count needs refilling.
                size_t left = in.length - zs.total_in;
                zs.avail_in = left > UINT_MAX ? UINT_MAX : uInt(left);
            }
        }
    } catch (const std::bad_alloc&) {
        rc = Z_MEM_ERROR;
    }
    // inflateEnd stands first so that it runs whatever rc is; the other order would skip it on
    // failure and leak the state.
    bool ok = inflateEnd(&zs) == Z_OK && rc == Z_STREAM_END;
    if (ok) {
        buf.size((long long)produced);
        out.take(buf);
    }
    return ok;
}

bool gzip(bool compress, bytes in, array<unsigned char>& out, bool zlib_wrapper, size_t limit) {
    z_stream zs{};
    int rc = compress ? (zlib_wrapper ? deflateInit(&zs, Z_DEFAULT_COMPRESSION)
                                      : deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip_window, 8,
                                                     Z_DEFAULT_STRATEGY))
                      : (zlib_wrapper ? inflateInit(&zs) : inflateInit2(&zs, gzip_window));
    if (rc != Z_OK) return false;
    auto step = [&](int flush) { return compress ? deflate(&zs, flush) : inflate(&zs, flush); };
    unsigned char buf[1024];
    size_t appended = 0;
    // Empties `buf` into `out` and resets it. The limit is tested before the push, so `out` never
    // gains more than `limit` bytes. It throws, so it may be called only inside the try block. The
    // first call finds the buffer unused and appends nothing.
    auto drain = [&] {
        appended += sizeof buf - zs.avail_out;
        if (appended > limit) throw std::length_error("output limit");
        out.push(buf, sizeof buf - zs.avail_out);
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
    };
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    zs.next_in = const_cast<unsigned char*>(in.start);
    size_t fed = 0;
    try {
        // Inputs beyond 4 GiB are fed in pieces.
        while (fed < in.length || zs.avail_in) {
            if (zs.avail_in == 0) {
                size_t n = in.length - fed > UINT_MAX ? UINT_MAX : in.length - fed;
                zs.next_in = const_cast<unsigned char*>(in.start + fed);
                zs.avail_in = uInt(n);
                fed += n;
            }
            // Draining before each step gives zlib the whole 1024 bytes: 3000 bytes of output
            // leave as 1024, 1024 and 952.
            drain();
            rc = step(Z_NO_FLUSH);
            // When decompressing, this is also the normal exit: Z_STREAM_END stops the loop, skips
            // the finishing phase and leaves trailing input unread.
            if (rc != Z_OK) break;
        }
        // Empty input comes straight here. Compressing it yields a valid empty stream;
        // decompressing it gives Z_BUF_ERROR with room left, hence false, unlike gzip_uncompress.
        if (rc == Z_OK) {
            // Z_FINISH asks again while the buffer keeps filling: a full buffer
            // reports Z_BUF_ERROR for large outputs, which is not a failure.
            do {
                drain();
                rc = step(Z_FINISH);
            } while (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_out == 0));
        }
        // Appends what the last step wrote, also after corrupt input; passing the limit here still
        // turns a finished stream into a failure.
        drain();
    } catch (const std::bad_alloc&) {
        rc = Z_MEM_ERROR;
    } catch (const std::length_error&) {
        rc = Z_BUF_ERROR;
    }
    if (compress) deflateEnd(&zs);
    else inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

} // namespace tool
