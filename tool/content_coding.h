#pragma once
// tool::content_decoder: undoes the content codings of an HTTP body ("gzip",
// "deflate", "br", "zstd", and stacks of them such as "gzip, br") as its
// bytes arrive, giving out at most a stated number of bytes a step, so that
// a caller can bound what a body takes and spread the work over turns.
#include <cstddef>
#include "tool/array.h"
#include "tool/string.h"

namespace tool {

class content_decoder {
public:
    // What a client asks for in Accept-Encoding. It undoes more ("br" and
    // "zstd" too) when a server sends them anyway.
    static const char* const accepted;

    enum result {
        more,    // all that was given is used: more input is wanted
        paused,  // `most` bytes came out: run again to go on
        end,     // the body ended (bytes after its last stream are ignored)
        damaged, // not what its coding says, or corrupt
        cut,     // the input was closed inside a stream
    };

    // From a Content-Encoding value: codings in the order they were applied,
    // separated by commas, letter case ignored; "identity" and empty items
    // are skipped.
    explicit content_decoder(chars codings);
    ~content_decoder();
    content_decoder(const content_decoder&) = delete;
    content_decoder& operator=(const content_decoder&) = delete;

    // The value names nothing to undo.
    bool is_identity() const { return codings.is_empty(); }
    // The first coding named that cannot be undone ("compress", "x-foo");
    // empty when each can. Such a decoder damages whatever it is given.
    const string& unsupported() const { return unknown; }

    // Takes encoded bytes (copied); once the body ended they are dropped.
    void give(bytes in);
    // Takes the bytes of `in` and leaves it empty: when all that was given
    // before is used, its block is taken as it is and the spent one, with
    // its room, goes back in `in` for the next bytes; else they are copied.
    void give(array<unsigned char>& in);
    // No more bytes will be given: the next run tells whether the body
    // ended where it should (end) or was cut short (cut).
    void close() { closed = true; }
    // Undoes what was given, appending at most `most` bytes to `out`. Once
    // the result is end, damaged or cut, later runs answer it again.
    result run(array<unsigned char>& out, size_t most = SIZE_MAX);

    size_t produced() const { return total_out; }
    // Given bytes not yet used.
    size_t pending() const;

    struct stage; // one coding (content_coding.cpp)
    struct link;  // a stage and its input

private:
    result pull(size_t k, array<unsigned char>& out, size_t most, size_t& wrote);

    array<link*> codings; // owned; undone from the first: the last applied comes first
    string unknown;
    bool closed = false;
    result state = more;
    size_t total_out = 0;
};

} // namespace tool
