#pragma once
// Video elements fed by host programs, and the coordinator that repaints a
// group of them together. The engine decodes no video: a host program takes
// the element's frame sink (the bind request, behavior event 212) and pushes
// frames from its own threads; the control converts them into its frame
// bitmap, which the element shows as its foreground image under its children.
//
//   video_ctl              the base: "src", the script class "video", named
//                          calls, drawing, finding a coordinator
//   zero_video_ctl         "video": the frame sink, the host's playback source,
//                          repaints at most every 16 ms
//   custom_video_ctl       "custom-video": the same sink made without asking;
//                          scripts hand it to native code ("renderingSite")
//   video_coordinator_ctl  "video-coordinator": one repaint a tick for the
//                          videos inside it
//
// Threads: frames arrive on host threads under the control's recursive frame
// mutex; everything else runs on the view's thread, which takes the same mutex
// to draw, to step and for named calls. Host threads only post to the view.
// Files: media.cpp (base, coordinator, registration), media_sink.cpp (the sink).
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_animation.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/video_destination.h"
#include "tool/mutex.h"
#include "tool/url.h"
#include "tool/weak.h"

namespace gool {
class bitmap;
class color_space_converter;
} // namespace gool

namespace html::behavior {

// Behavior event codes of the video vocabulary.
enum VIDEO_EVENT : int {
    VIDEO_STARTED = 210,
    VIDEO_STOPPED = 211,
    VIDEO_BIND_REQUEST = 212,
    VIDEO_BIND_AGAIN = 213,
    VIDEO_COORDINATE = 214,
    VIDEO_FRAME_READY = 215,
    VIDEO_STEP = 216,
};

class video_ctl : public ctl {
public:
    video_ctl();
    ~video_ctl() override;

    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override { return "video"; }
    int get_type() const override { return 39; }
    // Loads and plays "src" (resolved against the document) when present.
    bool attach(view& v, element* el) override;
    // Unloads; takes the own animation off unless a coordinator repaints.
    void detach(view& v, element* el) override;
    // The named calls ("videoPlay", "videoPosition", …), matched by name and
    // argument count, under the frame mutex.
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    gool::image* get_fore_image(view& v, element* el) override;
    // The frame is the foreground image, drawn beneath the children: the
    // content layer paints the frame, the foreground layer the children.
    bool draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool draw_foreground(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    bool focusable(const element*) const override { return false; }
    element* get_control_element(view&, element* el) override { return el; }
    tool::ustring ime_text_before_caret(view&, element*, int) override { return {}; }
    using ctl::on;
    // "video-start" sinking: asks the ancestors for a coordinator.
    bool on(view& v, element* el, event_behavior& e) override;

    // --- Its animation in the element's chain.
    virtual uint32_t animation_start(view& v, element* el) { return animation_step(v, el); }
    virtual uint32_t animation_step(view& v, element* el) { return 0; }
    virtual void animation_stop(view&, element*) {}

    // --- Playback; without a source the defaults shown.
    virtual bool video_load(const tool::url&) { return false; }
    virtual void video_unload() {}
    virtual bool video_is_ready() { return false; }
    virtual bool video_is_ended() { return false; }
    virtual double video_duration() { return 0; }
    virtual gool::geom::size_t<int> video_frame_size();
    virtual bool video_play() { return false; }
    virtual void video_stop() {}
    virtual bool video_is_playing() { return false; }
    virtual void video_rewind() {}
    virtual bool video_set_position(double) { return false; }
    virtual double video_position() { return 0; }
    virtual bool video_set_volume(double) { return false; }
    virtual double video_volume() { return 0; }
    virtual bool video_set_balance(double) { return false; }
    virtual double video_balance() { return 0; }
    virtual gool::bitmap* video_frame() { return frame.get(); }
    virtual void video_started() {}
    virtual void video_hook() {}

    // The script's "load": the text resolved against the document's URL.
    bool load_text(tool::wchars text);
    // [left, top, width, height] of the foreground image box; undefined
    // without a view.
    tool::value rendering_box();
    // The coordinator element when it still has a view; on the view's thread.
    element* live_coordinator() const;

    view* pview = nullptr;    // not counted; set by attach, cleared by detach
    element* self = nullptr;  // not counted; likewise
    tool::url source_url;
    bool attached = false;
    tool::mutex frame_mutex;  // guards the fields above and below
    // Observed, never resolved off the view's thread (the element holds this
    // control: a counted handle would keep both alive).
    tool::weak_handle<element> coordinator;
    tool::handle<gool::bitmap> frame;
    tool::handle<ctl_animation<video_ctl>> anim;
};

// The asset part of the sink: answers only the engine's asset name.
class fragmented_video_destination : public ostrel::fragmented_video_destination {
public:
    bool destination_query(const char* name, void** out) override;
    eom_passport_t* destination_passport() override { return nullptr; }
};

class zero_video_ctl : public fragmented_video_destination, public video_ctl {
public:
    zero_video_ctl() = default;
    ~zero_video_ctl() override;

    // --- The destination: its references are the control's.
    long destination_add_ref() override { return long(add_ref()); }
    long destination_release() override { return long(release()); }
    // "destination.video" and "fragmented.destination.video" give the
    // destination with a reference; other names as the base.
    bool destination_query(const char* name, void** out) override;
    // The control's own asset answers the destination names too.
    bool asset_query_interface(const char* name, void** out) override;
    bool is_attached() override;
    bool begin_stream(int width, int height, int color_space, ostrel::host_video_source* src) override;
    bool end_stream() override;
    bool put_frame(const unsigned char* data, uint32_t size) override;
    bool put_frame_strided(const unsigned char* data, uint32_t size, uint32_t stride) override;
    bool put_frame_buffer(const unsigned char* data, uint32_t size, uint32_t stride, release_fn release,
                          void* param) override;
    bool put_frame_part(const unsigned char* data, uint32_t size, int x, int y, int width, int height) override;

    ostrel::fragmented_video_destination* destination() { return this; }
    eom_asset_t* destination_asset() { return static_cast<ostrel::video_destination*>(this); }

    using video_ctl::on;
    // Starts its own animation on "video-start" and ends it on "video-stop"
    // unless a coordinator repaints.
    bool on(view& v, element* el, event_behavior& e) override;
    // Sends event 216, then repaints what frames changed since the last step.
    uint32_t animation_step(view& v, element* el) override;

    bool video_load(const tool::url&) override { return true; }
    void video_unload() override;
    bool video_is_ready() override;
    bool video_is_ended() override;
    double video_duration() override;
    bool video_play() override;
    void video_stop() override;
    bool video_is_playing() override;
    void video_rewind() override;
    bool video_set_position(double s) override;
    double video_position() override;
    bool video_set_volume(double v) override;
    double video_volume() override;
    bool video_set_balance(double b) override;
    double video_balance() override;
    void video_started() override;

    // The bind request on the element: 212 from the element, and when that
    // is handled, 212 again with the destination in the reason. True when
    // both were handled.
    bool ask_host(element* el);

    tool::handle<gool::color_space_converter> converter;
    int color_space = 0;
    ostrel::host_video_source* source = nullptr; // counted through its header
    int ready = 255;   // 255 unknown, 0 no: 1 from begin_stream, 0 after end_stream
    int playing = 255; // 255 unknown, 1 after video_started, 0 after the stop notification
    uint64_t counter_seen = 0;
    int dirty[4] = {0, 0, 0, 0}; // left, top, right, bottom written by put_frame_part
    bool whole_dirty = false;    // a whole frame came since the last repaint

private:
    void set_source(ostrel::host_video_source* s);
    // Posts "video-stop" once per stream.
    void stop_notification(uint32_t reason);
    // The common frame path: refused unless attached and streaming; writes
    // under the mutex, then tells a coordinator.
    template <typename Write> bool frame_operation(Write write);
    // Converts rows `stride` bytes apart; false when the stride is short of a row.
    bool write_strided(const unsigned char* data, uint32_t size, uint32_t stride);
};

class custom_video_ctl : public zero_video_ctl {
public:
    const char* behavior_name() const override { return "custom-video"; }
    // "video" with the one method "renderingSite": the destination as an asset.
    eom_passport_t* asset_get_passport() override;
    eom_passport_t* destination_passport() override { return asset_get_passport(); }
    using zero_video_ctl::on;
    // 213 asks the host again.
    bool on(view& v, element* el, event_behavior& e) override;
};

class video_coordinator_ctl : public ctl {
public:
    video_coordinator_ctl();
    ~video_coordinator_ctl() override;
    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override { return "video-coordinator"; }
    int get_type() const override { return 1; }
    // Reads "video-fps" (30 when absent).
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    element* get_control_element(view&, element* el) override { return el; }
    using ctl::on;
    bool on(view& v, element* el, event_behavior& e) override;

    uint32_t animation_start(view& v, element* el) { return animation_step(v, el); }
    // Repaints when a frame came since the last tick; eleven idle ticks end it.
    uint32_t animation_step(view& v, element* el);
    void animation_stop(view& v, element* el);

    // interval = 1000 / fps for fps above 0, else 32.
    void set_fps(float fps);
    float fps() const { return 1000.0f / float(interval); }

    view* pview = nullptr;
    element* self = nullptr;
    bool running = false;
    bool frame_pending = false;
    uint32_t interval = 33;
    uint32_t idle_ticks = 0;
    tool::handle<ctl_animation<video_coordinator_ctl>> anim;
};

// The factories' create: "video" only for an element with a view whose bind
// request a handler took with a reference; "custom-video" for any element
// with a view.
ctl* produce_zero_video_ctl(element* el);
ctl* produce_custom_video_ctl(element* el);

class video_ctl_factory : public ctl_factory {
public:
    video_ctl_factory() : ctl_factory("video") {}
    ctl* create(element* el) override { return produce_zero_video_ctl(el); }
};
class custom_video_ctl_factory : public ctl_factory {
public:
    custom_video_ctl_factory() : ctl_factory("custom-video") {}
    ctl* create(element* el) override { return produce_custom_video_ctl(el); }
};
class video_coordinator_ctl_factory : public ctl_factory {
public:
    video_coordinator_ctl_factory() : ctl_factory("video-coordinator") {}
    ctl* create(element*) override { return new video_coordinator_ctl(); }
};

} // namespace html::behavior
