// The frame sink of "video" and "custom-video": streams, frames in nine pixel
// formats, the host's playback source and the repaints.
#include <algorithm>
#include <cstring>
#include <vector>
#include "gool/bitmap.h"
#include "gool/color_space.h"
#include "html/behaviors/media.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/blob.h"

namespace html::behavior {

namespace {

constexpr int STATE_CHANGED = 149;

// Bytes a width × height frame of the format needs: the packed formats by
// their pixel size, the planar ones a luma plane and two quarter planes.
size_t frame_bytes(const gool::color_space_converter& c, int width, int height) {
    // Widened before the product, so large dimensions do not overflow int.
    const size_t px = size_t(width) * size_t(height);
    if (int bpp = c.bytes_per_pixel()) return px * size_t(bpp);
    // Half sizes round down, as in unstride_planar: a 5 × 3 planar frame needs 15 + 2 * 2 * 1 = 19
    // bytes.
    return px + 2 * size_t(width / 2) * size_t(height / 2);
}

bool planar(int color_space) {
    return color_space == ostrel::VIDEO_YV12 || color_space == ostrel::VIDEO_I420 ||
           color_space == ostrel::VIDEO_NV12;
}

// Copies a planar frame whose rows lie `stride` bytes apart (chroma rows
// stride / 2 apart, NV12's interleaved pairs stride apart) into its tight
// layout; rows the data does not reach stay 0.
std::vector<unsigned char> unstride_planar(const unsigned char* data, size_t size, size_t stride, int color_space,
                                           int width, int height) {
    const size_t w = size_t(width), h = size_t(height), cw = w / 2, ch = h / 2;
    std::vector<unsigned char> out(w * h + 2 * cw * ch);
    size_t from = 0, to = 0;
    // The offsets from and to run on across calls, so luma has to go before chroma. The length is
    // cut to what is left of the data, and once from passes size nothing more is read.
    auto rows = [&](size_t count, size_t length, size_t step) {
        for (size_t r = 0; r < count; ++r, from += step, to += length)
            if (from < size) std::memcpy(out.data() + to, data + from, std::min(length, size - from));
    };
    // I420, 6 × 4, stride 8: the luma rows read at 0, 8, 16 and 24, then four chroma rows of 3
    // bytes read at 32, 36, 40 and 44 and land at 24, 27, 30 and 33 of the 36 bytes.
    rows(h, w, stride);
    if (color_space == ostrel::VIDEO_NV12) rows(ch, 2 * cw, stride);
    else rows(2 * ch, cw, stride / 2);
    return out;
}

} // namespace

bool fragmented_video_destination::destination_query(const char* name, void** out) {
    if (!name || std::strcmp(name, asset_interface_id) != 0) return false;
    // A null out only asks whether the interface is there; the reference is added just when a
    // pointer is handed over.
    if (out) {
        destination_add_ref();
        *out = static_cast<eom_asset_t*>(this);
    }
    return true;
}

zero_video_ctl::~zero_video_ctl() { set_source(nullptr); }

namespace {
bool is_destination_name(const char* name) {
    return name && (!std::strcmp(name, "destination.video") || !std::strcmp(name, "fragmented.destination.video"));
}
} // namespace

bool zero_video_ctl::destination_query(const char* name, void** out) {
    if (is_destination_name(name)) {
        if (out) {
            destination_add_ref();
            *out = destination();
        }
        return true;
    }
    return fragmented_video_destination::destination_query(name, out);
}

// Destination names lead to the same pointer here as through destination_query; the other names
// stay with the base control.
bool zero_video_ctl::asset_query_interface(const char* name, void** out) {
    return is_destination_name(name) ? destination_query(name, out) : video_ctl::asset_query_interface(name, out);
}

bool zero_video_ctl::is_attached() {
    tool::critical_section lock(frame_mutex);
    return attached && pview && self;
}

// The new source is referenced before the old one is released, so setting the same source again
// cannot drop its last reference in between. It takes no lock itself: begin_stream and end_stream
// call it with frame_mutex held.
void zero_video_ctl::set_source(ostrel::host_video_source* s) {
    if (s) s->isa->asset_add_ref(s);
    if (source) source->isa->asset_release(source);
    source = s;
}

// Replaces whatever stream was running. video_started locks frame_mutex again while it is held
// here, so the mutex has to let its own thread in twice.
bool zero_video_ctl::begin_stream(int width, int height, int cs, ostrel::host_video_source* src) {
    tool::critical_section lock(frame_mutex);
    // Refused before any change: a stream already running keeps its frame, converter and source.
    if (!gool::bitmap::is_acceptable_size(width, height)) return false;
    frame = new gool::bitmap({width, height}, cs == ostrel::VIDEO_RGB32);
    converter = gool::color_space_converter::create(unsigned(cs), width, height);
    color_space = cs;
    set_source(src);
    // Four zeros are an empty rectangle; an area left from the previous frame may lie outside the
    // new one.
    std::fill(std::begin(dirty), std::end(dirty), 0);
    ready = 1;
    video_started();
    if (attached && pview && self) pview->post_behavior_event(event_behavior(self, self, STATE_CHANGED, 0), true);
    // Without a converter the answer is false, and frame_operation refuses the frames that follow.
    return frame && converter;
}

// With frame and converter gone, frame_operation refuses late frames from the host until the next
// begin_stream.
bool zero_video_ctl::end_stream() {
    tool::critical_section lock(frame_mutex);
    frame = nullptr;
    converter = nullptr;
    set_source(nullptr);
    ready = 0;
    stop_notification(1);
    return true;
}

void zero_video_ctl::video_started() {
    tool::critical_section lock(frame_mutex);
    // A stream begun over a running one posts no second VIDEO_STARTED.
    if (playing == 1) return;
    playing = 1;
    if (attached && pview && self) pview->post_behavior_event(event_behavior(self, self, VIDEO_STARTED, 0), false);
}

void zero_video_ctl::stop_notification(uint32_t reason) {
    // These values all count as not playing, so ending a stream twice posts one VIDEO_STOPPED at
    // most.
    if (playing == 0 || playing == 255 || playing == -1) return;
    if (attached && pview && self) pview->post_behavior_event(event_behavior(self, self, VIDEO_STOPPED, reason), false);
    playing = 0;
}

// Runs write with frame_mutex held and frame and converter known to be set, so write uses both
// untested. The same lock keeps animation_step from seeing a half-written frame. When write
// returns false, no event goes out.
template <typename Write> bool zero_video_ctl::frame_operation(Write write) {
    tool::critical_section lock(frame_mutex);
    // Tested under the mutex: detach clears these under it, so a host thread
    // never posts to a view being torn down.
    if (!attached || !pview || !self || !frame || !converter) return false;
    if (!write()) return false;
    // Without a coordinator nothing is posted: animation_step finds the frame by its change count.
    // The post does not wait, since the view's thread may itself be waiting for frame_mutex, which
    // is held here.
    if (coordinator.proxy()) {
        // Resolved on the view's thread, where the coordinator lives.
        pview->post_function(
            [k = coordinator] {
                // Either lookup may give null, as the element can be gone or out of its view by
                // the time this runs; then just the event is dropped.
                if (element* el = k.ptr())
                    if (view* v = el->pview()) v->post_behavior_event(event_behavior(el, el, VIDEO_FRAME_READY, 0), false);
            },
            tool::async::waiting::no);
    }
    return true;
}

bool zero_video_ctl::put_frame(const unsigned char* data, uint32_t size) {
    // Null data passes only with size 0.
    if (!data && size) return false;
    return frame_operation([&] {
        frame->convert_color_space(tool::bytes(data, size), *converter);
        whole_dirty = true;
        return true;
    });
}

// Call it only inside frame_operation, which holds the lock and has tested frame and converter.
bool zero_video_ctl::write_strided(const unsigned char* data, uint32_t size, uint32_t stride) {
    const int width = frame->dim().x, height = frame->dim().y;
    if (planar(color_space)) {
        if (stride < uint32_t(width)) return false;
        std::vector<unsigned char> tight = unstride_planar(data, size, stride, color_space, width, height);
        frame->convert_color_space(tool::bytes(tight.data(), tight.size()), *converter);
    } else {
        const size_t row = size_t(converter->bytes_per_pixel()) * size_t(width);
        // A format with no pixel size gives row 0 and is refused, as is a stride that would make
        // rows overlap.
        if (!row || stride < row) return false;
        size_t left = size;
        // The last row may come without its padding. With row 8, stride 12 and 20 bytes, row 0
        // converts 8 and skips 12, row 1 converts the 8 left and ends the data. Rows beyond the
        // data are not written, unlike planar ones, which are filled with 0.
        for (int y = 0; y < height && left; ++y) {
            frame->convert_row(y, tool::bytes(data, std::min(left, row)), *converter);
            const size_t advance = std::min(size_t(stride), left);
            data += advance;
            left -= advance;
        }
    }
    whole_dirty = true;
    return true;
}

bool zero_video_ctl::put_frame_strided(const unsigned char* data, uint32_t size, uint32_t stride) {
    if (!data && size) return false;
    return frame_operation([&] { return write_strided(data, size, stride); });
}

bool zero_video_ctl::put_frame_buffer(const unsigned char* data, uint32_t size, uint32_t stride, release_fn release,
                                      void* param) {
    if (!data && size) return false;
    bool native;
    {
        // begin_stream may change the format from another thread, so it is read under the lock,
        // which is let go before frame_operation takes it again.
        tool::critical_section lock(frame_mutex);
        native = color_space == ostrel::VIDEO_RGB32;
    }
    if (native) {
        // The blob releases the buffer when its last holder goes: at once for
        // a refused frame, else when a later frame replaces it.
        tool::handle<tool::blob> pixels(new tool::ext_blob(data, size, release, param));
        return frame_operation([&] {
            if (!frame->adopt_pixels(pixels)) return false;
            whole_dirty = true;
            return true;
        });
    }
    // The conversion is over when this returns, so the buffer can be released right after, whether
    // the frame was taken or refused.
    const bool ok = frame_operation([&] { return write_strided(data, size, stride); });
    if (release) release(data, param); // converted: the sink keeps no byte of it
    return ok;
}

bool zero_video_ctl::put_frame_part(const unsigned char* data, uint32_t size, int x, int y, int width, int height) {
    if (!data || !gool::bitmap::is_acceptable_size(width, height)) return false;
    return frame_operation([&] {
        const size_t px = size_t(width) * size_t(height);
        std::vector<gool::argb> block(px);
        if (color_space == ostrel::VIDEO_RGB32) {
            // Dividing size avoids an overflow in px * 4: a 2 × 2 block given 15 bytes has 15 / 4
            // = 3 < 4 and is refused.
            if (size / 4 < px) return false;
            std::memcpy(block.data(), data, px * 4);
            // The bitmap holds premultiplied pixels.
            auto* b = reinterpret_cast<unsigned char*>(block.data());
            // Byte 3 is alpha. A channel of 200 at alpha 128 becomes 200 * 128 / 255 = 100; opaque
            // pixels are left as they are.
            for (size_t i = 0; i < px; ++i, b += 4)
                if (const unsigned a = b[3]; a < 255) b[0] = b[0] * a / 255, b[1] = b[1] * a / 255, b[2] = b[2] * a / 255;
        } else {
            // The stream's converter is built for the full frame size, so the block gets one of
            // its own size.
            tool::handle<gool::color_space_converter> part =
                gool::color_space_converter::create(unsigned(color_space), width, height);
            if (size < frame_bytes(*part, width, height)) return false;
            part->convert(tool::bytes(data, size), tool::tslice<gool::argb>(block.data(), px));
        }
        frame->write_pixels({x, y}, {width, height}, tool::slice<gool::argb>(block.data(), px));
        // The written area, clipped to the frame, joins the dirty rectangle.
        const gool::sizei sz = frame->dim();
        const int l = int(std::clamp<long long>(x, 0, sz.x)), t = int(std::clamp<long long>(y, 0, sz.y));
        // The sum is taken in long long, as x + width may overflow int. In a frame 100 wide, x =
        // 90 with width 20 gives 90 to 100, and x = -5 gives 0 to 15.
        const int r = int(std::clamp<long long>((long long)x + width, 0, sz.x));
        const int b2 = int(std::clamp<long long>((long long)y + height, 0, sz.y));
        // A block wholly outside the frame clamps to an empty span and leaves the dirty area
        // alone.
        if (l < r && t < b2) {
            // An empty rectangle is replaced, not joined: a union with its zeros would stretch the
            // area to the frame's corner. Otherwise 10, 10, 20, 20 joined with 50, 5, 60, 15 gives
            // 10, 5, 60, 20.
            if (dirty[0] >= dirty[2] || dirty[1] >= dirty[3]) dirty[0] = l, dirty[1] = t, dirty[2] = r, dirty[3] = b2;
            else
                dirty[0] = std::min(dirty[0], l), dirty[1] = std::min(dirty[1], t), dirty[2] = std::max(dirty[2], r),
                dirty[3] = std::max(dirty[3], b2);
        }
        return true;
    });
}

// ---- repaints

bool zero_video_ctl::on(view& v, element* el, event_behavior& e) {
    video_ctl::on(v, el, e);
    if (!e.is_sinking()) return false;
    const int code = e.event_code();
    if (code != VIDEO_STARTED && code != VIDEO_STOPPED) return false;
    tool::critical_section lock(frame_mutex);
    // With a live coordinator the frames are announced by VIDEO_FRAME_READY, so no animation is
    // needed to look for them.
    if (live_coordinator()) return false;
    // Checked first, so a repeated start does not add the animation twice.
    const bool running = in_chain(el->animations.get(), anim.get());
    if (code == VIDEO_STARTED && !running) v.add_animation(el, anim.get());
    else if (code == VIDEO_STOPPED && running) v.remove_animation(el, anim.get());
    return false;
}

uint32_t zero_video_ctl::animation_step(view& v, element* el) {
    tool::critical_section lock(frame_mutex);
    event_behavior step(el, el, VIDEO_STEP, 0);
    // Sent before the change count is read, so a frame put by a handler of this event is repainted
    // in this same step.
    el->on(v, step);
    // Several frames between two steps bring one repaint, over their joined area.
    if (frame && frame->change_count() != counter_seen) {
        counter_seen = frame->change_count();
        recti area; // empty: the whole element
        const recti box = el->foreground_image_box(v, element::TO_SELF);
        const bool part = !whole_dirty && dirty[0] < dirty[2] && dirty[1] < dirty[3];
        // An empty box or frame leaves area empty, which repaints the whole element and avoids a
        // division by zero.
        if (part && box.width() > 0 && box.s.y < box.e.y && frame->dim().x > 0) {
            // Maps frame pixels to the box. For a frame 200 wide in a box 300 wide s is 1.5, so
            // dirty columns 3 to 5 become 4 (4.5 cut down) to 8 (7.5 + 0.5).
            const double s = std::abs(box.width()) / double(frame->dim().x);
            area = recti(box.s.x + int(dirty[0] * s), box.s.y + int(dirty[1] * s), box.s.x + int(dirty[2] * s + 0.5),
                         box.s.y + int(dirty[3] * s + 0.5));
        }
        // What was repainted is clean: the next frames start a new area.
        std::fill(std::begin(dirty), std::end(dirty), 0);
        whole_dirty = false;
        v.refresh(el, area);
    }
    // Without a source video_is_ended stays false, so this keeps returning 16.
    return video_is_ended() ? 0 : 16;
}

// ---- playback through the host's source

void zero_video_ctl::video_unload() {
    // Held during the call, here and in the methods below, so end_stream on another thread cannot
    // release the source in the middle of it.
    tool::critical_section lock(frame_mutex);
    if (source) source->source_unload();
}

bool zero_video_ctl::video_is_ready() {
    tool::critical_section lock(frame_mutex);
    return ready != 0 && ready != 255;
}

bool zero_video_ctl::video_is_ended() {
    tool::critical_section lock(frame_mutex);
    bool ended = false;
    // ended starts as false, which is also the answer without a source.
    if (source) source->source_is_ended(&ended);
    return ended;
}

bool zero_video_ctl::video_play() {
    tool::critical_section lock(frame_mutex);
    // A stream fed by put_frame alone has no source to start, so playing it counts as done.
    return source ? source->source_play() : true;
}

void zero_video_ctl::video_stop() {
    tool::critical_section lock(frame_mutex);
    if (source) source->source_stop();
}

bool zero_video_ctl::video_is_playing() {
    tool::critical_section lock(frame_mutex);
    return playing != 0 && playing != 255;
}

void zero_video_ctl::video_rewind() {
    tool::critical_section lock(frame_mutex);
    if (source) source->source_set_position(0.0);
}

namespace {
// The source comes as a reference to the member, so it is read after the lock is taken. Passed by
// value, it would be read before, and end_stream could release it in between.
template <typename Get> double read_source(tool::mutex& m, ostrel::host_video_source* const& s, Get get) {
    tool::critical_section lock(m);
    double out = 0;
    // A getter that reports failure gives 0, the same as no source.
    return s && (s->*get)(&out) ? out : 0.0;
}
// True means that a source was there to ask; the setter's own result is not looked at.
template <typename Set> bool write_source(tool::mutex& m, ostrel::host_video_source* const& s, Set set, double v) {
    tool::critical_section lock(m);
    if (!s) return false;
    (s->*set)(v);
    return true;
}
} // namespace

double zero_video_ctl::video_duration() {
    return read_source(frame_mutex, source, &ostrel::host_video_source::source_duration);
}
double zero_video_ctl::video_position() {
    return read_source(frame_mutex, source, &ostrel::host_video_source::source_position);
}
double zero_video_ctl::video_volume() {
    return read_source(frame_mutex, source, &ostrel::host_video_source::source_volume);
}
double zero_video_ctl::video_balance() {
    return read_source(frame_mutex, source, &ostrel::host_video_source::source_balance);
}
bool zero_video_ctl::video_set_position(double s) {
    return write_source(frame_mutex, source, &ostrel::host_video_source::source_set_position, s);
}
bool zero_video_ctl::video_set_volume(double v) {
    return write_source(frame_mutex, source, &ostrel::host_video_source::source_set_volume, v);
}
bool zero_video_ctl::video_set_balance(double b) {
    return write_source(frame_mutex, source, &ostrel::host_video_source::source_set_balance, b);
}

// ---- the bind request

bool zero_video_ctl::ask_host(element* el) {
    view* v = el ? el->pview() : nullptr;
    if (!v) return false;
    event_behavior ask(el, el, VIDEO_BIND_REQUEST, 0);
    // Two rounds, both handled before on returns: the first, with 0 as data, asks whether a
    // handler wants to bind, and only after a yes does the second carry the destination's address.
    // No reference is added here for the receiver.
    if (!el->on(*v, ask)) return false;
    event_behavior bind(el, el, VIDEO_BIND_REQUEST, uint64_t(reinterpret_cast<uintptr_t>(destination())));
    return el->on(*v, bind);
}

} // namespace html::behavior
