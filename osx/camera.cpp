/*
 * Streams camera frames into the video destination of an element, under script control. A bind
 * request event hands camera_ctl the destination, which must have happened before streamFrom can
 * succeed. streamFrom then makes a camera_receiver and registers it with the camera system as the
 * sink. From there each frame passes through on_camera_frame, which paces it, brings it to packed
 * rows of four bytes a pixel and puts it into the destination. The control and the receiver each
 * hold their own counted reference to the destination.
 */
#include "osx/camera.h"
#include <cstring>
#include "gool/image_reader.h"
#include "html/behaviors/media.h"
#include "html/behaviors/video_destination.h"
#include "html/dom/element.h"
#include "html/view/event.h"

namespace html::behavior {

// ---- the receiver

bool camera_receiver::start(desktop::camera_system& cams, int index, ostrel::video_destination* dest) {
    stop();
    if (!dest) return false;
    {
        tool::critical_section lock(guard);
        dest->destination_add_ref();
        destination = dest;
    }
    // The destination is in place before the capture starts, since a frame that finds none is
    // dropped.
    tool::handle<desktop::camera_capture> c = cams.start(index, this);
    tool::critical_section lock(guard);
    if (!c) {
        std::exchange(destination, nullptr)->destination_release();
        return false;
    }
    capture = c;
    return true;
}

// Frames may still be passed on until the capture has stopped, so the destination is let go only
// after that. A second call finds both members null and does nothing.
void camera_receiver::stop() {
    tool::handle<desktop::camera_capture> c;
    {
        tool::critical_section lock(guard);
        c = std::move(capture);
    }
    // Outside the lock: the capture thread may be waiting for it.
    if (c) c->stop();
    tool::critical_section lock(guard);
    if (ostrel::video_destination* d = std::exchange(destination, nullptr)) {
        if (streaming) d->end_stream();
        d->destination_release();
    }
    streaming = false;
    // The next capture's first frame then passes whatever its tick.
    have_tick = false;
}

bool camera_receiver::wants_frame(uint64_t tick_ms) {
    tool::critical_section lock(guard);
    return destination && due(tick_ms);
}

void camera_receiver::on_camera_frame(const desktop::camera_frame& f) {
    tool::critical_section lock(guard);
    // With frames at ticks 0, 33 and 66, the first and third pass: 33 is under the 40 ms interval.
    if (!destination || !due(f.tick_ms)) return;
    if (f.width <= 0 || f.height <= 0 || !f.data) return;
    const size_t row = size_t(f.width) * 4;
    // The first test also keeps the stride from being zero in the division. The last row needs its
    // padding too: at 640 x 480 with stride 2688, a size of 1290112 gives 479 rows and the frame
    // is dropped.
    if (!f.jpeg && (f.stride < row || f.size / f.stride < size_t(f.height))) return;
    const uint64_t bytes = uint64_t(row) * uint64_t(f.height);
    if (bytes > UINT32_MAX) return;
    const unsigned char* data = f.data;
    if (f.jpeg) {
        // Decoded straight into the packed rows: one decode a frame kept.
        packed.resize(size_t(bytes));
        if (!gool::decode_jpeg_into(tool::bytes(f.data, f.size), gool::sizei(f.width, f.height), packed.data(), row))
            return;
        data = packed.data();
    }
    // Noted only now, so a malformed frame does not use up the interval, while a refused
    // begin_stream is retried no sooner than the next due frame.
    have_tick = true;
    frame_tick = f.tick_ms;
    if (!streaming || f.width != stream_width || f.height != stream_height) {
        streaming = destination->begin_stream(f.width, f.height, ostrel::VIDEO_RGB32, nullptr);
        if (!streaming) return;
        stream_width = f.width;
        stream_height = f.height;
    }
    if (!f.jpeg && f.stride != row) {
        packed.resize(size_t(bytes));
        for (int y = 0; y < f.height; ++y)
            std::memcpy(packed.data() + size_t(y) * row, f.data + size_t(y) * f.stride, row);
        data = packed.data();
    }
    destination->put_frame(data, uint32_t(bytes));
}

// ---- the behavior

camera_ctl::camera_ctl() { subscription = HANDLE_BEHAVIOR_EVENT | HANDLE_METHOD_CALL; }

camera_ctl::~camera_ctl() {
    stop_streaming();
    if (destination) std::exchange(destination, nullptr)->destination_release();
}

void camera_ctl::stop_streaming() {
    if (tool::handle<camera_receiver> r = std::move(receiver)) r->stop();
}

void camera_ctl::detach(view&, element*) { stop_streaming(); }

bool camera_ctl::on_x_method_call(view&, element*, tool::chars name, const tool::value* argv, size_t argc,
                                  tool::value& retval) {
    desktop::camera_system* cams = desktop::cameras();
    if (name == tool::chars("devices") && argc == 0) {
        retval = tool::value::make_array();
        if (cams)
            for (const tool::ustring& n : cams->devices()) retval.push(tool::value(n));
        return true;
    }
    if (name == tool::chars("streamFrom") && argc == 1) {
        // The running stream ends even when the new request then fails.
        stop_streaming();
        retval = tool::value(false);
        if (!cams || !destination) return true;
        const tool::array<tool::ustring> names = cams->devices();
        int index = -1;
        if (argv[0].type() == tool::value::T_INT) {
            const int i = argv[0].get_int();
            if (i >= 0 && i < names.size()) index = i;
        } else if (argv[0].is_string()) {
            // Among devices of the same name the first wins.
            for (int i = 0; i < names.size() && index < 0; ++i)
                if (names[i].chars() == argv[0].get_chars()) index = i;
        }
        if (index < 0) return true;
        tool::handle<camera_receiver> r(new camera_receiver());
        if (!r->start(*cams, index, destination)) return true;
        receiver = r;
        retval = tool::value(true);
        return true;
    }
    if (name == tool::chars("stopStreaming") && argc == 0) {
        stop_streaming();
        retval = tool::value();
        return true;
    }
    return false;
}

bool camera_ctl::on(view&, element*, event_behavior& e) {
    if (e.event_code() != VIDEO_BIND_REQUEST) return false;
    auto* d = reinterpret_cast<ostrel::video_destination*>(uintptr_t(e.reason_word));
    // A running receiver keeps the destination it started with; a new one takes effect at the next
    // streamFrom.
    if (d && d != destination) {
        d->destination_add_ref();
        if (destination) destination->destination_release();
        destination = d;
    }
    return true;
}

} // namespace html::behavior
