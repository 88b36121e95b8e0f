#pragma once
// "camera": streams a capture device into the frame destination of the
// element's video behavior. The behavior draws nothing itself: the video
// behavior offers its destination by behavior event 212 (write "camera"
// before "video" in the element's behavior list so that it is there to take
// it), and scripts call
//   devices()          the capture devices' names, in the system's order
//   streamFrom(which)  an index into that list or an exact name: true when
//                      streaming started
//   stopStreaming()
// Frames arrive on the capture thread and go straight into the destination,
// which locks its own frame buffer.
#include <vector>
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_factory.h"
#include "platform/desktop/camera.h"
#include "tool/mutex.h"

namespace ostrel {
class video_destination;
}

namespace html::behavior {

// Passes at most one frame per min_interval_ms to the destination, the
// first starting its stream in the frame's size and format 8 (BGRA).
class camera_receiver : public tool::resource, public desktop::camera_sink {
public:
    ~camera_receiver() override { stop(); }

    // Stops what ran, then captures device `index` into `dest` (counted
    // while kept); false, with nothing kept or left open, when it cannot.
    bool start(desktop::camera_system& cams, int index, ostrel::video_destination* dest);
    // Ends the capture, then the destination's stream, and lets the
    // destination go.
    void stop();

    bool wants_frame(uint64_t tick_ms) override;
    // Rows with padding are packed to width × 4 bytes and JPEG frames
    // decoded; a frame whose rows do not fit its buffer, or that does not
    // decode to its size, is dropped.
    void on_camera_frame(const desktop::camera_frame& f) override;

    static constexpr uint64_t min_interval_ms = 40;

private:
    bool due(uint64_t tick_ms) const { return !have_tick || tick_ms - frame_tick >= min_interval_ms; }

    tool::mutex guard; // everything below; held while a frame is passed on
    tool::handle<desktop::camera_capture> capture;
    ostrel::video_destination* destination = nullptr;
    bool streaming = false; // the destination's stream was started
    int stream_width = 0, stream_height = 0;
    bool have_tick = false;
    uint64_t frame_tick = 0; // of the last frame passed on
    std::vector<unsigned char> packed; // rows packed or decoded
};

class camera_ctl : public ctl {
public:
    camera_ctl();
    ~camera_ctl() override;
    const char* behavior_name() const override { return "camera"; }
    int get_type() const override { return 1; }
    // Stops streaming.
    void detach(view& v, element* el) override;
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    using ctl::on;
    // 212: keeps the offered destination (counted) unless it is null or
    // kept already; always handled.
    bool on(view& v, element* el, event_behavior& e) override;

    ostrel::video_destination* destination = nullptr;
    tool::handle<camera_receiver> receiver;

private:
    void stop_streaming();
};

class camera_ctl_factory : public ctl_factory {
public:
    camera_ctl_factory() : ctl_factory("camera") {}
    ctl* create(element*) override { return new camera_ctl(); }
};

} // namespace html::behavior
