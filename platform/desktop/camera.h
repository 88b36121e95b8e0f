#pragma once
// desktop::camera_system: the video capture devices of the machine and the
// capture of one of them. Frames come on a thread of the capture's own, in
// 32-bit B, G, R, A or as the JPEG images a motion-JPEG camera streams; the
// sink decides what to keep (and decodes what it keeps). The V4L2 system
// stands behind it unless a test installs its own.
#include <cstddef>
#include <cstdint>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace desktop {

// One frame: `height` rows of `width` BGRA pixels, `stride` bytes apart, in
// a buffer of `size` bytes, or with `jpeg` a JPEG image of width × height
// in its `size` bytes (no rows, stride 0); `tick_ms` is when it was
// captured (a monotonic clock in milliseconds).
struct camera_frame {
    const unsigned char* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    size_t stride = 0;
    uint64_t tick_ms = 0;
    bool jpeg = false;
};

// Called on the capture thread.
class camera_sink {
public:
    virtual ~camera_sink() = default;
    // False drops a frame of that time before it is converted or decoded.
    virtual bool wants_frame(uint64_t tick_ms) = 0;
    virtual void on_camera_frame(const camera_frame& f) = 0;
};

class camera_capture : public tool::resource {
public:
    // Ends the capture and closes the device: no frame reaches the sink
    // once it returns. Further calls do nothing.
    virtual void stop() = 0;
};

class camera_system : public tool::resource {
public:
    // The names of the capture devices, in the system's order.
    virtual tool::array<tool::ustring> devices() = 0;
    // Starts capturing device `index` (of devices()) at 640 × 480 into the
    // sink, which must outlive the capture; null when the device cannot
    // stream, and then nothing of it stays open.
    virtual tool::handle<camera_capture> start(int index, camera_sink* sink) = 0;
    static constexpr int frame_width = 640, frame_height = 480;
};

// The installed system, else the V4L2 one (made on first use).
camera_system* cameras();
// Installs a system (tests); null goes back to V4L2.
void use_cameras(camera_system* c);

} // namespace desktop
