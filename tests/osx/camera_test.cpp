// The "camera" behavior with a fake camera system: frames of a known pattern
// reach the frame destination of the element's real video behavior.
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>
#include <linux/videodev2.h>
#include <cstdlib>
#include "gool/bitmap.h"
#include "gool/image_reader.h"
#include "gool/image_writer.h"
#include "html/behaviors/families.h"
#include "html/behaviors/media.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/camera.h"
#include "document_window.h"
#include "platform/desktop/camera.h"
#include "platform/v4l2/frames.h"
#include "platform/headless/headless.h"
#include "xgl/application.h"

namespace camera_test {

namespace {

namespace b = html::behavior;

// Stands for a running capture. Dropping the sink on stop means that a test can't go on delivering
// frames to a receiver that has stopped.
struct fake_capture : desktop::camera_capture {
    desktop::camera_sink* sink = nullptr;
    bool stopped = false;
    void stop() override {
        stopped = true;
        sink = nullptr;
    }
};

struct fake_cameras : desktop::camera_system {
    tool::array<tool::ustring> names;
    bool fail = false;
    std::vector<int> started;
    tool::handle<fake_capture> last;
    tool::array<tool::ustring> devices() override { return names; }
    tool::handle<desktop::camera_capture> start(int index, desktop::camera_sink* sink) override {
        // Noted before the fail check, so started lists the attempts that fail as well.
        started.push_back(index);
        if (fail) return nullptr;
        last = new fake_capture();
        last->sink = sink;
        return last.get();
    }
};

// A frame whose pixel (x, y) is B = x, G = y, R = `red`, opaque; each row
// followed by `pad` bytes of 0xEE.
struct pattern {
    int width, height;
    size_t stride;
    std::vector<unsigned char> bytes;
    // The padding value makes a wrong stride visible: with w 4 and pad 8 a row takes 24 bytes, and
    // a reader that assumed 16 would find 0xEE where the second row should begin.
    pattern(int w, int h, size_t pad, unsigned char red) : width(w), height(h), stride(size_t(w) * 4 + pad) {
        bytes.assign(stride * size_t(h), 0xEE);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &bytes[size_t(y) * stride + size_t(x) * 4];
                // The casts keep the low byte, so the pattern repeats every 256 pixels: x = 639
                // gives 0x7F and y = 479 gives 0xDF.
                p[0] = (unsigned char)x, p[1] = (unsigned char)y, p[2] = red, p[3] = 255;
            }
    }
    desktop::camera_frame frame(uint64_t tick) const {
        desktop::camera_frame f;
        // The frame only points into this pattern's bytes, so the pattern must live until the sink
        // has returned.
        f.data = bytes.data();
        f.size = bytes.size();
        f.width = width;
        f.height = height;
        f.stride = stride;
        f.tick_ms = tick;
        return f;
    }
};

class camera : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both behaviors must be registered before a document names them in its style; once for
        // the whole suite is enough.
        b::init_media();
        b::init_camera();
    }
    void SetUp() override {
        desk = new desktop::headless();
        desktop::use(desk.get());
        app = new xgl::application();
        cams = new fake_cameras();
        cams->names.push(u"Front camera");
        cams->names.push(u"Back camera");
        // The fake system is put in place before the document is opened, so the camera behavior
        // finds it from the start. cams holds the reference, and TearDown withdraws the pointer.
        desktop::use_cameras(cams.get());
        v = osx_test::open_document("<div id=cam style='behavior: camera video; width: 100px; height: 100px'></div>");
        ASSERT_TRUE(v);
        el = v->doc()->find_by_id(tool::wchars(u"cam"), true, false);
        ASSERT_TRUE(el);
        // The behaviors are named in the style, so it is resolved before they are looked up by
        // name.
        el->get_style(*v);
        cam = dynamic_cast<b::camera_ctl*>(el->get_named_behavior("camera"));
        video = dynamic_cast<b::zero_video_ctl*>(el->get_named_behavior("video"));
        ASSERT_TRUE(cam && video);
    }
    void TearDown() override {
        // cam and video are plain pointers to behaviors of the element, so they are dropped before
        // the window and its document go.
        cam = nullptr;
        video = nullptr;
        if (v && v->native_window()) v->native_window()->close(true);
        v = nullptr;
        // A few turns let the application work off what closing the window left behind, while the
        // fake cameras and desktop are still in place.
        for (int i = 0; i < 10; ++i) app->turn(0);
        desktop::use_cameras(nullptr);
        desktop::use(nullptr);
    }
    tool::value call(const char* name, std::vector<tool::value> args = {}) {
        tool::value ret;
        // The check is that the behavior knows the method. Whether the method itself succeeded is
        // in ret, which the caller examines.
        EXPECT_TRUE(cam->on_x_method_call(*v, el, tool::chars(name), args.data(), args.size(), ret)) << name;
        return ret;
    }
    // Null before the first start and again after a stop, since stop clears the capture's sink.
    desktop::camera_sink* sink() { return cams->last ? cams->last->sink : nullptr; }
    // Frames here are opaque, so 0 can't be a real pixel and stands for no frame.
    uint32_t pixel(int x, int y) { return video->frame ? uint32_t(video->frame->row(y)[size_t(x)]) : 0; }

    tool::handle<desktop::headless> desk;
    tool::handle<xgl::application> app;
    tool::handle<fake_cameras> cams;
    tool::handle<osx::view> v;
    html::element* el = nullptr;
    b::camera_ctl* cam = nullptr;
    b::zero_video_ctl* video = nullptr;
};

TEST_F(camera, devices_and_the_choice_of_one) {
    tool::value list = call("devices");
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(list.nth_element(0).get(), tool::ustring(u"Front camera"));
    EXPECT_EQ(list.nth_element(1).get(), tool::ustring(u"Back camera"));
    EXPECT_TRUE(list.nth_element(2).is_undefined());

    struct row {
        // With two cameras the valid indices are 0 and 1, so 2 is one past the end. A boolean
        // isn't taken as index 1, and a name has to match in full.
        const char* what;
        tool::value arg;
    } refused[] = {
        {"the count", tool::value(2)},
        {"-1", tool::value(-1)},
        {"a boolean", tool::value(true)},
        {"a name one letter off", tool::value(u"Back cameru")},
    };
    for (const row& r : refused) {
        // The fallback is true, so an answer that isn't a boolean fails the check too.
        EXPECT_FALSE(call("streamFrom", {r.arg}).get_bool(true)) << r.what;
        EXPECT_FALSE(cam->receiver) << r.what;
    }
    // The refusals are made before the camera system is asked, so it saw no start at all.
    EXPECT_TRUE(cams->started.empty());

    EXPECT_TRUE(call("streamFrom", {tool::value(u"Back camera")}).get_bool());
    EXPECT_TRUE(call("streamFrom", {tool::value(0)}).get_bool());
    // The name was turned into index 1. The second call came without a stop in between and still
    // started camera 0.
    EXPECT_EQ(cams->started, (std::vector<int>{1, 0}));
    EXPECT_TRUE(cam->receiver);
}

TEST_F(camera, frames_reach_the_video_at_most_every_40_ms) {
    ASSERT_TRUE(call("streamFrom", {tool::value(0)}).get_bool());
    ASSERT_TRUE(sink());
    const pattern first(640, 480, 0, 0x10), second(640, 480, 0, 0x20), third(640, 480, 0, 0x30);
    sink()->on_camera_frame(first.frame(1000));
    ASSERT_TRUE(video->frame);
    EXPECT_EQ(video->frame->dim(), gool::sizei(640, 480));
    EXPECT_EQ(video->color_space, 8);
    // Read as alpha, red, green, blue: 0x10 is the red of the first pattern, 07 is y and 05 is x.
    EXPECT_EQ(pixel(5, 7), 0xFF100705u);
    EXPECT_FALSE(sink()->wants_frame(1030));
    // Sent although wants_frame has said no: the sink must also drop an early frame by itself.
    sink()->on_camera_frame(second.frame(1030));
    EXPECT_EQ(pixel(5, 7), 0xFF100705u) << "30 ms after the first";
    // The 40 ms count from the last frame taken, at 1000, and not from the one dropped at 1030.
    EXPECT_TRUE(sink()->wants_frame(1040));
    sink()->on_camera_frame(third.frame(1040));
    EXPECT_EQ(pixel(639, 479), 0xFF30DF7Fu);
}

TEST_F(camera, padded_rows_are_packed_and_oversized_frames_dropped) {
    ASSERT_TRUE(call("streamFrom", {tool::value(0)}).get_bool());
    pattern short_buffer(4, 3, 8, 0x40);
    desktop::camera_frame f = short_buffer.frame(0);
    // A row takes 4 * 4 + 8 = 24 bytes, so three rows need 72, the padding of the last one
    // included; 71 is refused.
    f.size -= 1; // the last row does not fit
    sink()->on_camera_frame(f);
    EXPECT_FALSE(video->frame);
    // Four pixels take 16 bytes, so a stride of 15 would make the rows overlap. The size is set
    // back to full, which leaves the stride as the only reason to refuse.
    f.stride = 15; // shorter than a row
    f.size = short_buffer.bytes.size();
    sink()->on_camera_frame(f);
    EXPECT_FALSE(video->frame);

    const pattern padded(4, 3, 8, 0x50);
    // Carries the same tick 0 as the two refused frames, so a dropped frame doesn't start the 40
    // ms wait.
    sink()->on_camera_frame(padded.frame(0));
    ASSERT_TRUE(video->frame);
    EXPECT_EQ(video->frame->dim(), gool::sizei(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(x, y), 0xFF500000u | uint32_t(y) << 8 | uint32_t(x)) << x << "," << y;
}

// A motion-JPEG frame is decoded into the video; one that is cut, damaged or
// of another size is dropped.
TEST_F(camera, jpeg_frames_are_decoded_and_bad_ones_dropped) {
    const int w = 16, h = 8;
    tool::handle<gool::bitmap> picture(new gool::bitmap(gool::sizei(w, h), false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture->row_pixels(y)[x] = x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu; // red | blue
    picture->touch();
    tool::array<unsigned char> jpeg;
    // High quality keeps the lossy colours close enough to the originals for the comparison below.
    ASSERT_GT(gool::jpg_writer(jpeg).write(picture.get(), 95), 0u);
    std::vector<unsigned char> damaged(jpeg.head(), jpeg.head() + jpeg.size());
    // A JPEG stream starts with the bytes FF D8; overwriting the second breaks the start marker
    // while the length stays right.
    damaged[1] = 0;
    ASSERT_TRUE(call("streamFrom", {tool::value(0)}).get_bool());
    auto frame = [&](const unsigned char* data, size_t size, int height) {
        return desktop::camera_frame{.data = data, .size = size, .width = w, .height = height, .jpeg = true};
    };
    sink()->on_camera_frame(frame(jpeg.head(), jpeg.size() / 2, h));
    sink()->on_camera_frame(frame(damaged.data(), damaged.size(), h));
    // The data is intact but decodes to 8 rows, while the frame announces 16. Sizes that disagree
    // are refused and not scaled.
    sink()->on_camera_frame(frame(jpeg.head(), jpeg.size(), h * 2));
    EXPECT_FALSE(video->frame);

    sink()->on_camera_frame(frame(jpeg.head(), jpeg.size(), h));
    ASSERT_TRUE(video->frame);
    EXPECT_EQ(video->frame->dim(), gool::sizei(w, h));
    // Compares only the low byte, so the callers shift the wanted channel down first. The margin
    // of 24 allows for the loss in JPEG coding.
    auto near = [](uint32_t a, uint32_t b) { return std::abs(int(a & 0xFF) - int(b & 0xFF)) < 24; };
    // Both points lie well inside their halves, away from the edge at x = 8 where the coding may
    // blend red and blue.
    const uint32_t left = pixel(2, 3), right = pixel(13, 3);
    EXPECT_TRUE(near(left >> 16, 255) && near(left >> 8, 0) && near(left, 0) && left >> 24 == 255) << std::hex << left;
    EXPECT_TRUE(near(right >> 16, 0) && near(right >> 8, 0) && near(right, 255)) << std::hex << right;
}

TEST_F(camera, the_destination_is_kept_once_and_released_when_streaming_stops) {
    ASSERT_TRUE(cam->destination);
    const long long refs = video->get_ref_count();
    // The fixture's document has already bound the video's destination. This repeats the request
    // with the same one, which must be accepted without taking a second reference.
    html::event_behavior again(el, el, b::VIDEO_BIND_REQUEST,
                               uint64_t(reinterpret_cast<uintptr_t>(video->destination())));
    EXPECT_TRUE(cam->on(*v, el, again));
    EXPECT_EQ(video->get_ref_count(), refs);

    ASSERT_TRUE(call("streamFrom", {tool::value(1)}).get_bool());
    EXPECT_EQ(video->get_ref_count(), refs + 1); // the receiver's
    sink()->on_camera_frame(pattern(8, 8, 0, 1).frame(0));
    // Becomes 1 with the first frame delivered and goes back to 0 when the stream stops.
    EXPECT_EQ(video->ready, 1);
    tool::handle<fake_capture> capture = cams->last;
    EXPECT_TRUE(call("stopStreaming").is_undefined());
    EXPECT_TRUE(capture->stopped);
    EXPECT_FALSE(cam->receiver);
    EXPECT_EQ(video->ready, 0) << "the stream ended";
    // The receiver's reference has gone, and only the count from before streaming is left.
    EXPECT_EQ(video->get_ref_count(), refs);

    // A failed start leaves nothing behind.
    cams->fail = true;
    EXPECT_FALSE(call("streamFrom", {tool::value(0)}).get_bool(true));
    EXPECT_FALSE(cam->receiver);
    // The destination is given back on the failing path as well, so repeated failures can't pile
    // up references to the video.
    EXPECT_EQ(video->get_ref_count(), refs);

    // Detaching stops a running receiver.
    cams->fail = false;
    ASSERT_TRUE(call("streamFrom", {tool::value(0)}).get_bool());
    capture = cams->last;
    // Streaming is still on and stopStreaming isn't called, so the stop seen below can come only
    // from the detaching.
    el->detach_behavior(*v, cam);
    EXPECT_TRUE(capture->stopped);
}

TEST(camera_v4l2, no_device_lists_no_camera) {
    // The expectations hold only on a machine without a camera, so the test is skipped where the
    // first device node exists.
    if (access("/dev/video0", F_OK) == 0) GTEST_SKIP() << "this machine has a video device";
    // Withdraws any fake system, so that cameras() answers with the platform's own.
    desktop::use_cameras(nullptr);
    EXPECT_EQ(desktop::cameras()->devices().size(), 0);
    struct sink_t : desktop::camera_sink {
        bool wants_frame(uint64_t) override { return true; }
        void on_camera_frame(const desktop::camera_frame&) override {}
    } sink;
    // Index 0 is out of range when the list is empty, and start answers with a null handle.
    EXPECT_FALSE(desktop::cameras()->start(0, &sink));
}

// Frames as devices stream them become B, G, R, A rows; motion-JPEG frames
// go to the sink as they come.
TEST(camera_frames, device_formats_become_bgra) {
    EXPECT_TRUE(desktop::frame_format_taken(V4L2_PIX_FMT_MJPEG));
    EXPECT_TRUE(desktop::frame_is_jpeg(V4L2_PIX_FMT_MJPEG));
    EXPECT_FALSE(desktop::frame_is_jpeg(V4L2_PIX_FMT_YUYV));

    // Packed YUV: two pixels share their colour; white and black.
    const unsigned char yuyv[] = {235, 128, 16, 128};
    unsigned char two[8];
    ASSERT_TRUE(desktop::frame_to_bgra(V4L2_PIX_FMT_YUYV, yuyv, sizeof yuyv, 2, 1, 4, two));
    EXPECT_EQ(std::vector<int>(two, two + 8), (std::vector<int>{255, 255, 255, 255, 0, 0, 0, 255}));
    // Two pixels need four bytes; with three the conversion is refused.
    EXPECT_FALSE(desktop::frame_to_bgra(V4L2_PIX_FMT_YUYV, yuyv, 3, 2, 1, 4, two)); // short
    EXPECT_FALSE(desktop::frame_format_taken(V4L2_PIX_FMT_H264));
}

} // namespace

} // namespace camera_test
