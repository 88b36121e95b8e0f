#pragma once
// The frame-sink interfaces a video element offers to host programs and to
// the element's other behaviors (camera capture), and the playback source a
// host may hand back. A host receives the sink with the bind request (behavior
// event 212, the destination in the reason) or asks an asset for it by name:
//   "destination.video"            ostrel::video_destination
//   "fragmented.destination.video" ostrel::fragmented_video_destination
// Both names give the same object.
//
// Every operation may be called from any thread: the sink locks its own frame
// buffer. The destination counts on its owner's reference count, so a host
// that holds it keeps the element's control alive (frames are refused once
// the control has left its element).
#include <cstdint>
#include "sdk/eom_asset.h"

namespace ostrel {

// The host's playback control of a stream, implemented by the host. Counted
// through its asset header (isa->asset_add_ref / asset_release).
class host_video_source : public eom_asset_t {
public:
    virtual bool source_play() = 0;
    virtual void source_stop() = 0;
    virtual void source_unload() = 0;
    virtual void source_is_ended(bool* out) = 0;
    virtual bool source_position(double* out) = 0;
    virtual void source_set_position(double seconds) = 0;
    virtual bool source_duration(double* out) = 0;
    virtual bool source_volume(double* out) = 0;
    virtual void source_set_volume(double v) = 0;
    virtual bool source_balance(double* out) = 0;
    virtual void source_set_balance(double b) = 0;

protected:
    ~host_video_source() = default;
};

// Pixel formats of begin_stream's colour space (the converters of
// gool/color_space.h); 8 is 32-bit B, G, R, A in memory, the bitmap's own.
enum VIDEO_COLOR_SPACE : int {
    VIDEO_YV12 = 1,
    VIDEO_I420 = 2,
    VIDEO_NV12 = 3,
    VIDEO_YUY2 = 4,
    VIDEO_RGB24 = 5,
    VIDEO_RGB555 = 6,
    VIDEO_RGB565 = 7,
    VIDEO_RGB32 = 8,
    VIDEO_BGR32 = 9,
};

class video_destination : public eom_asset_t {
public:
    video_destination() { isa = &asset_table; }

    // The asset header forwards to these four.
    virtual long destination_add_ref() = 0;
    virtual long destination_release() = 0;
    virtual bool destination_query(const char* name, void** out) = 0;
    virtual eom_passport_t* destination_passport() = 0;

    // True while the control has its element and view; frames are refused otherwise.
    virtual bool is_attached() = 0;
    // Starts (or restarts) a stream of width × height frames in the colour
    // space; a reference to the source, when given, is kept until the stream
    // ends. False when the size cannot be shown.
    virtual bool begin_stream(int width, int height, int color_space, host_video_source* source) = 0;
    virtual bool end_stream() = 0;
    // A whole frame; false before a stream or while detached.
    virtual bool put_frame(const unsigned char* data, uint32_t size) = 0;

    static video_destination* of(eom_asset_t* a) { return static_cast<video_destination*>(a); }
    // Whether the asset header is a destination's.
    static bool is_destination(const eom_asset_t* a) { return a && a->isa == &asset_table; }

protected:
    ~video_destination() = default;

private:
    static long add_ref_thunk(eom_asset_t* p) { return of(p)->destination_add_ref(); }
    static long release_thunk(eom_asset_t* p) { return of(p)->destination_release(); }
    static bool query_thunk(eom_asset_t* p, const char* name, void** out) { return of(p)->destination_query(name, out); }
    static eom_passport_t* passport_thunk(eom_asset_t* p) { return of(p)->destination_passport(); }
    static inline const eom_asset_class_t asset_table = {&add_ref_thunk, &release_thunk, &query_thunk,
                                                         &passport_thunk};
};

class fragmented_video_destination : public video_destination {
public:
    using release_fn = void (*)(const unsigned char* data, void* param);

    // Rows `stride` bytes apart; a stride shorter than a row writes nothing.
    virtual bool put_frame_strided(const unsigned char* data, uint32_t size, uint32_t stride) = 0;
    // A frame in the bitmap's own format (RGB32) of the right size is shown
    // from the host's buffer without a copy; release(data, param) runs once
    // the sink no longer needs it (at once when the frame was dropped or copied).
    virtual bool put_frame_buffer(const unsigned char* data, uint32_t size, uint32_t stride, release_fn release,
                                  void* param) = 0;
    // A width × height block of the stream's format at (x, y); refused when
    // `size` is short of what the block needs.
    virtual bool put_frame_part(const unsigned char* data, uint32_t size, int x, int y, int width, int height) = 0;

protected:
    ~fragmented_video_destination() = default;
};

} // namespace ostrel
