#pragma once
// BJSON records: one script value as a self-delimiting record (a 32-bit
// big-endian payload length, then the engine's serialisation of the value),
// and the reassembly of a byte stream of such records into values.
// bjson_stream.cpp needs only the engine, so that it can be fuzzed alone.
#include <cstdint>
#include "quickjs.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace qjs {

// The serialisation options of a record: object references allowed, so
// shared and cyclic objects travel (and are read back) as such.
constexpr int bjson_write_flags = JS_WRITE_OBJ_REFERENCE;
constexpr int bjson_read_flags = JS_READ_OBJ_REFERENCE;

// The bytes of one record of the value; false with the engine's exception
// pending when the value does not serialise.
bool bjson_pack(JSContext* ctx, JSValueConst v, tool::array<unsigned char>& out);

// The record behind a BJSON object: bytes received and not yet consumed.
class bjson_stream : public tool::resource {
public:
    // A record longer than this is refused on its header's word: a peer
    // cannot make the stream buffer without bound.
    static constexpr uint32_t max_payload = 256u << 20;

    // Reports the exception pending in the context (and clears it).
    using report_fn = void(JSContext* ctx);

    // Appends the bytes and calls the callback (this undefined) with the value
    // of every whole record, in stream order. A record that does not decode,
    // or whose callback throws, is reported and ends the call with false;
    // the records after it stay for the next call. A header declaring more
    // than max_payload is reported and drops everything buffered. The stream
    // may be pushed to again from inside the callback.
    bool push(JSContext* ctx, tool::bytes data, JSValueConst callback, report_fn* report);

    tool::array<unsigned char> buffer;
    int consumed = 0;     // bytes at the front of buffer already delivered
    uint64_t pending = 0; // payload length of the record at the front once its header was read
};

} // namespace qjs
