// tool::async::data_connection: messages framed by a 4-byte big-endian length.
#include <uv.h>
#include "tool/async/pipe_connection.h"

namespace tool::async {

bool data_connection::has_class_name(chars name) const {
    return name == chars("data_connection.tool") || pipe_connection::has_class_name(name);
}

void data_connection::handle_read(bytes data) {
    // A read can end anywhere, within a length or after several frames, so bytes gather here until
    // a frame is whole.
    input.push(data);
    receiving = true;
    // Frames are taken by an offset; the consumed bytes leave the buffer once.
    size_t at = 0, have = size_t(input.size());
    const unsigned char* p = input.head();
    while (have - at >= 4 && get_state() == connected) {
        const unsigned char* h = p + at;
        unsigned len = unsigned(h[0]) << 24 | unsigned(h[1]) << 16 | unsigned(h[2]) << 8 | unsigned(h[3]);
        // Tested before waiting for the rest, so an announced length above 268435456 is refused
        // without buffering its payload.
        if (len > max_frame) {
            input.clear();
            receiving = false;
            fail(UV_EMSGSIZE);
            return;
        }
        // With 00 00 00 03 41 42 buffered, len is 3 but only 6 - 0 - 4 = 2 payload bytes are
        // there, so the frame waits.
        if (have - at - 4 < len) break; // wait for the rest
        // Copied out, so the message stays valid if the handler causes input to change.
        array<unsigned char> message(bytes(h + 4, len));
        at += 4 + size_t(len);
        if (at == have) receiving = false;
        on_data(message.items());
        // on_data may have sent, closed or read more: reread the buffer.
        p = input.head();
        have = size_t(input.size());
    }
    if (at >= size_t(input.size()))
        input.size(0);
    else if (at > 0)
        input = input.sub(int(at), input.size());
}

bool data_connection::send_data(bytes payload) {
    if (payload.length > max_frame) return false; // the peer would refuse it
    unsigned len = unsigned(payload.length);
    unsigned char head[4] = {(unsigned char)(len >> 24), (unsigned char)(len >> 16), (unsigned char)(len >> 8),
                             (unsigned char)len};
    // A payload of 300 bytes gets the head 00 00 01 2C. Frames left from an earlier call stay in
    // front, which keeps the order.
    output.push(bytes(head, 4));
    output.push(payload);
    int taken = send(output.items());
    if (taken == output.size()) {
        output.size(0);
        sent = true;
    } else if (taken > 0) {
        output = output.sub(taken, output.size());
    }
    output_pending = !output.is_empty();
    // True means framed, not sent; output_pending tells whether bytes are still held here.
    return true;
}

void data_connection::handle_write() {
    if (get_state() != connected) {
        output.clear();
        output_pending = false;
    } else if (!output.is_empty()) {
        int taken = send(output.items());
        if (taken >= output.size()) {
            output.size(0);
            output_pending = false;
            sent = true;
        } else if (taken > 0)
            output = output.sub(taken, output.size());
    }
    // Only output is known to be empty: frames already passed to send may still wait in the base's
    // queue.
    if (output.is_empty()) on_drain();
}

} // namespace tool::async
