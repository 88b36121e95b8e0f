// Video elements fed by a test host: the bind request, streams and frames in
// every pixel format, repaints, named calls, "custom-video" and the video
// coordinator, and a host thread racing the view.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "controls_fixture.h"
#include "gool/bitmap.h"
#include "html/behaviors/media.h"
#include "html/behaviors/passport.h"
#include "html/layout/layout_data.h"
#include "html/view/event.h"
#include "sdk/eom_passport.h"
#include "sdk/ostrel_video.h"

namespace media_test {

using namespace html_test;
using html::element;
namespace b = html::behavior;
using dest_t = ostrel::fragmented_video_destination;

namespace {

// The host program's side of the bind request: it accepts (or not) and
// keeps a reference to the destination (or not).
struct host_behavior : html::ctl {
    // Static because the factory makes one host_behavior per element and a test has to choose the
    // answer before open(), when the bind request is sent; SetUp puts both back to true.
    static inline bool accept = true, keep = true;
    // TearDown gives back one reference per entry, so nothing may be pushed here without its own
    // destination_add_ref.
    static inline std::vector<dest_t*> taken; // each with a reference
    host_behavior() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        // Returning false leaves the request unanswered, which the control takes as a refusal;
        // events other than the bind request pass through the same way.
        if (e.cmd != b::VIDEO_BIND_REQUEST || !accept) return false;
        // reason_word carries the destination as an integer. With keep off the request is still
        // accepted, but no reference is taken, a separate case the bind test checks.
        if (e.reason_word && keep) {
            dest_t* d = reinterpret_cast<dest_t*>(e.reason_word);
            d->destination_add_ref();
            taken.push_back(d);
        }
        return true;
    }
};
struct host_behavior_factory : html::ctl_factory {
    host_behavior_factory() : ctl_factory("test-video-host") {}
    html::ctl* create(element*) override { return new host_behavior(); }
};

// A playback source that records what the control asks of it.
struct fake_source : ostrel::host_video_source {
    std::vector<std::string> calls;
    double position = 0, volume = 0.5;
    bool ended = false;
    // Only counted, never acted on: rel deletes nothing at zero, so a test can keep the source on
    // its stack and read the balance afterwards.
    long refs = 0;
    static fake_source* of(eom_asset_t* a) { return static_cast<fake_source*>(a); }
    static long add(eom_asset_t* a) { return ++of(a)->refs; }
    static long rel(eom_asset_t* a) { return --of(a)->refs; }
    static bool query(eom_asset_t*, const char*, void**) { return false; }
    static eom_passport_t* pass(eom_asset_t*) { return nullptr; }
    // One table serves all sources. The order of its entries is fixed by eom_asset_class_t: add
    // reference, release, query, passport. The query refuses each interface name and the passport
    // is null.
    static inline const eom_asset_class_t table{&add, &rel, &query, &pass};
    fake_source() { isa = &table; }
    // The comma operator records the call first and then yields true, the answer that the source
    // did start.
    bool source_play() override { return calls.push_back("play"), true; }
    void source_stop() override { calls.push_back("stop"); }
    void source_unload() override { calls.push_back("unload"); }
    void source_is_ended(bool* out) override { *out = ended; }
    bool source_position(double* out) override { return *out = position, true; }
    // The position is logged in tenths as an int, so 12.5 gives "seek 125" and the text does not
    // depend on how a double is printed.
    void source_set_position(double s) override { calls.push_back("seek " + std::to_string(int(s * 10))), position = s; }
    bool source_duration(double* out) override { return *out = 60, true; }
    bool source_volume(double* out) override { return *out = volume, true; }
    void source_set_volume(double v) override { volume = v; }
    // Refuses without touching out, so the caller has to supply its own default; audioBalance then
    // reads 0.0.
    bool source_balance(double*) override { return false; }
    void source_set_balance(double) override {}
};

// The video events heard at the root: "code/reason".
struct video_log : html::ctl {
    // Holds a reference to the caller's vector, here the fixture's heard, which therefore has to
    // outlive the document this log is attached to.
    explicit video_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, element*, html::event_behavior& e) override {
        const int code = e.event_code();
        // An event passes the root while sinking and again while bubbling; dropping the sinking
        // pass keeps one entry per event.
        if (!e.is_sinking() && (code == 149 || code == 210 || code == 211))
            log.push_back(std::to_string(code) + "/" + std::to_string(e.reason()));
        // Never consumes the event, so listening does not change what other handlers get.
        return false;
    }
    std::vector<std::string>& log;
};

// A stand-alone name-to-number mapping: equal names give equal atoms within a run, and the low bit
// set by "| 1" keeps any atom from being 0.
UINT64 atom_of(const char* name) { return std::hash<std::string>()(name) | 1; }

// The passport with atoms of a fake API table.
eom_passport_t* passport_of(html::ctl* c) {
    // The table lives on this stack frame, so the global pointer must be put back before
    // returning. Only the atom entry is filled in; the control may call no other API function
    // while it builds its passport.
    const OSTREL_API* saved = html::view::plugin_api;
    OSTREL_API table{};
    table.OstrelAtomValue_api = &atom_of;
    html::view::plugin_api = &table;
    eom_passport_t* p = c->asset_get_passport();
    html::view::plugin_api = saved;
    return p;
}
// Compares by atom, so the passport must have been built through passport_of; a name that is
// absent gives null.
const eom_property_def_t* property(eom_passport_t* p, const char* name) {
    for (UINT64 i = 0; i < p->property_count; ++i)
        if (p->properties[i].name == atom_of(name)) return &p->properties[i];
    return nullptr;
}

struct videos : controls {
    static void SetUpTestSuite() {
        // This function hides the base class's one of the same name, so the base set-up has to be
        // called by hand.
        controls::SetUpTestSuite();
        b::init_media();
        // The name "test-video-host" must be registered before open() loads CSS that refers to it.
        html::ctl_factory::add(new host_behavior_factory());
    }
    void SetUp() override {
        // Static flags outlive a test, and one that left them false would make the next open()
        // produce no video.
        host_behavior::accept = host_behavior::keep = true;
        host_behavior::taken.clear();
    }
    void TearDown() override {
        // The view stops first, while the host still holds its references, so each destination
        // taken outlives its element; only then are the references dropped.
        w->stop();
        for (dest_t* d : host_behavior::taken) d->destination_release();
        host_behavior::taken.clear();
    }
    std::vector<std::string> heard;

    // A 200 × 100 video (or the markup given) under a host behavior.
    void open(const std::string& body = "<video id=v src='movie.mp4'></video>", const std::string& css = "") {
        // Both behaviors sit on the same element, so the host hears the bind request right there.
        // The extra css comes last, and an id rule in it outranks the "video" rule in any case.
        load(body, "video { behavior: test-video-host video; width: 200px; height: 100px } " + css,
             "file:///app/index.htm");
        // Attached only after the load, so events delivered during loading are not in heard. Each
        // open() makes a new document and needs a new log.
        w->doc()->attach_behavior(*w, new video_log(heard));
    }
    // Null when the element is missing, was refused its behavior or has lost it, which tests use
    // as the check itself; the cast passes null through.
    b::zero_video_ctl* video(const char16_t* id = u"v") {
        element* el = at(id);
        html::ctl* c = el ? el->get_named_behavior(tool::chars("video")) : nullptr;
        if (!c && el) c = el->get_named_behavior(tool::chars("custom-video"));
        return dynamic_cast<b::zero_video_ctl*>(c);
    }
    void idle() {
        // At most 16 turns, so work that keeps posting itself again cannot hang a test.
        for (int i = 0; i < 16 && w->run_idle();) ++i;
    }
    // Runs the view's animation steps due in the next ms milliseconds.
    void tick(uint32_t ms) {
        // The clock moves before the animation step, since steps are compared with w->now; the
        // idle turns afterwards deliver what the step posted.
        w->now += ms;
        w->do_animation(w->now);
        idle();
    }
    // Without a handler the result stays an undefined value, so a test that cares about the
    // difference passes handled.
    tool::value call(const char16_t* id, const char* name, std::initializer_list<tool::value> args, bool* handled = nullptr) {
        tool::value out;
        bool ok = w->call_behavior_method(at(id), tool::chars(name), args.begin(), args.size(), out);
        if (handled) *handled = ok;
        return out;
    }
    // Where painting put the frame (the foreground image box).
    void place_frame(const char16_t* id, html::recti r) {
        // Stores left, top, right, bottom with the far corner exclusive: {10, 20, 110, 70} is a
        // box 100 wide and 50 high. The fields are int16_t, so larger coordinates would be cut.
        // The element must already have a layout.
        int16_t* b = at(id)->layout->icon_box;
        b[0] = int16_t(r.s.x), b[1] = int16_t(r.s.y), b[2] = int16_t(r.e.x), b[3] = int16_t(r.e.y);
    }
    std::vector<std::string> take_heard() {
        // The events are posted, not sent, so idle turns have to run before the log is complete;
        // the swap leaves it empty for the next check.
        idle();
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
};

std::vector<unsigned char> solid(size_t n, unsigned char byte = 0x80) { return std::vector<unsigned char>(n, byte); }

TEST_F(videos, the_bind_request_decides_whether_the_element_gets_the_behavior) {
    open();
    b::zero_video_ctl* v = video();
    ASSERT_TRUE(v);
    ASSERT_EQ(host_behavior::taken.size(), 1u);
    EXPECT_EQ(host_behavior::taken[0], v->destination());
    EXPECT_EQ(std::string(v->source_url.src.c_str()), "file:///app/movie.mp4") << "src resolved at attach";
    EXPECT_EQ(v->get_type(), 39);

    // The two interface names give the same object; other names nothing.
    void* out = nullptr;
    eom_asset_t* a = v->destination_asset();
    ASSERT_TRUE(a->isa->asset_query_interface(a, "fragmented.destination.video", &out));
    EXPECT_EQ(out, static_cast<void*>(v->destination()));
    // Balances the reference that the successful query handed out.
    a->isa->asset_release(a);
    EXPECT_FALSE(a->isa->asset_query_interface(a, "destination.audio", &out));

    for (bool accept : {false, true}) {
        host_behavior::accept = accept;
        // The first pass refuses the request, the second accepts it without taking a reference.
        // Either way nobody holds the destination after the request, and the element ends up
        // without the behavior.
        host_behavior::keep = false;
        open();
        EXPECT_FALSE(video()) << "accepted: " << accept << ", but nobody kept the destination";
    }
}

TEST_F(videos, a_stream_of_frames_repaints_the_element_within_a_step) {
    open();
    dest_t* d = host_behavior::taken.at(0);
    b::zero_video_ctl* v = video();
    EXPECT_FALSE(d->put_frame(solid(16).data(), 16)) << "no stream yet";
    ASSERT_TRUE(d->begin_stream(640, 480, ostrel::VIDEO_RGB32, nullptr));
    // Both events come from begin_stream and keep their order: 210 first, then 149.
    EXPECT_EQ(take_heard(), (strings{"210/0", "149/0"}));
    // Forgets the repaints of the load and of begin_stream, so what is found below can only come
    // from the frame.
    w->invalidated.clear();
    std::vector<unsigned char> frame = solid(640 * 480 * 4);
    ASSERT_TRUE(d->put_frame(frame.data(), uint32_t(frame.size())));
    tick(16);
    EXPECT_FALSE(w->invalidated.empty()) << "repainted at the next 16 ms step";
    // The step plans its successor 16 ms after the current time even when there is nothing new to
    // draw.
    EXPECT_EQ(v->anim->next_step_at - w->now, 16u);
    w->invalidated.clear();
    tick(16);
    EXPECT_TRUE(w->invalidated.empty()) << "no new frame, no repaint";

    // The stream was begun with a null source, so these answers come from the control's own state.
    EXPECT_TRUE(call(u"v", "videoIsPlaying", {}).get_bool(false));
    EXPECT_TRUE(call(u"v", "videoPlay", {}).get_bool(false)) << "play without a source";
    EXPECT_EQ(call(u"v", "videoWidth", {}).get_int(0), 640);
    EXPECT_TRUE(call(u"v", "videoStop", {}).get_bool(false)) << "ready from begin_stream";

    EXPECT_TRUE(d->end_stream());
    // Ending an ended stream still answers true but posts no second 211.
    EXPECT_TRUE(d->end_stream());
    EXPECT_EQ(take_heard(), strings{"211/1"}) << "one stop for two ends";
    EXPECT_FALSE(call(u"v", "videoStop", {}).get_bool(true)) << "not ready after the end";
    EXPECT_FALSE(d->put_frame(frame.data(), uint32_t(frame.size())));
    EXPECT_FALSE(d->begin_stream(0, 480, ostrel::VIDEO_RGB32, nullptr)) << "a size the bitmap refuses";
    // 100000 × 100000 is 10,000,000,000 pixels, more than 32-bit arithmetic can hold, so the size
    // check must not wrap round to a small number.
    EXPECT_FALSE(d->begin_stream(100000, 100000, ostrel::VIDEO_RGB32, nullptr));
}

TEST_F(videos, a_frame_part_repaints_its_scaled_rectangle_and_short_data_is_refused) {
    open();
    dest_t* d = host_behavior::taken.at(0);
    b::zero_video_ctl* v = video();
    // The stream is 100 × 50 and the box set below 200 × 100, so both axes scale by 2: the part
    // from 10 to 30 lands on 20 to 60.
    ASSERT_TRUE(d->begin_stream(100, 50, ostrel::VIDEO_RGB32, nullptr));
    idle();
    place_frame(u"v", {0, 0, 200, 100});
    // Uses up the repaint owed for begin_stream before the list is cleared; otherwise it could be
    // taken for the part's own.
    tick(16);
    w->invalidated.clear();
    std::vector<unsigned char> part = solid(20 * 20 * 4, 0xFF);
    // 20 × 20 × 4 is 1600 bytes; 1599 is one short and the whole part is refused.
    EXPECT_FALSE(d->put_frame_part(part.data(), uint32_t(part.size() - 1), 10, 10, 20, 20));
    ASSERT_TRUE(d->put_frame_part(part.data(), uint32_t(part.size()), 10, 10, 20, 20));
    tick(16);
    ASSERT_FALSE(w->invalidated.empty());
    EXPECT_EQ(w->invalidated.back(), html::recti(20, 20, 60, 60)) << "a 100 px frame shown 200 px wide";
    const gool::argb* px = v->frame->pixel_data().start;
    // Pixels are addressed as y × width + x, so this is column 10 of row 10. Its left neighbour is
    // still 0, which shows that the part starts exactly at its edge.
    EXPECT_EQ(px[10 * 100 + 10], 0xFFFFFFFFu);
    EXPECT_EQ(px[10 * 100 + 9], 0u);

    // Half transparent pixels are premultiplied; a part over the edge is clipped.
    std::vector<unsigned char> half = {200, 100, 50, 128};
    ASSERT_TRUE(d->put_frame_part(half.data(), 4, 0, 0, 1, 1));
    // Each colour is scaled by 128/255: 200 becomes 100 (0x64), 100 becomes 50 (0x32) and 50
    // becomes 25 (0x19). Alpha stays 0x80.
    EXPECT_EQ(v->frame->pixel_data().start[0], 0x80193264u);
    // Only 10 × 10 of the 20 × 20 pixels fit; the last of them is (99, 49), read below.
    ASSERT_TRUE(d->put_frame_part(part.data(), uint32_t(part.size()), 90, 40, 20, 20));
    // Coordinates near the int limits lie wholly outside the frame, and doubling them for the
    // repaint would leave the int range. The part is still accepted and draws nothing.
    ASSERT_TRUE(d->put_frame_part(part.data(), uint32_t(part.size()), -2147483647, 2147483600, 20, 20));
    EXPECT_EQ(v->frame->pixel_data().start[49 * 100 + 99], 0xFFFFFFFFu);
}

// Every format through the sink: a 2 × 2 frame as put_frame and with a stride
// of one row plus 3 bytes, into the bitmap's B, G, R, A pixels.
TEST_F(videos, frames_of_each_pixel_format_become_bitmap_pixels) {
    static const struct {
        int space;
        // Planar rows hold four luma bytes and then chroma: YV12 has V before U, I420 has U before
        // V, NV12 interleaves them. RGB24 starts with red, RGB32 with blue. In the 16-bit formats
        // 5-bit channels shift left by 3 (31 becomes 0xF8) and the 6-bit green by 2 (63 becomes
        // 0xFC).
        std::vector<unsigned char> frame; // tight rows
        size_t row;                       // bytes of one row, 0: planar
        gool::argb first, last;
    } cases[] = {
        {ostrel::VIDEO_YV12, {235, 235, 16, 16, 128, 128}, 0, 0xFFFFFFFF, 0xFF000000},
        {ostrel::VIDEO_I420, {81, 81, 81, 81, 90, 240}, 0, 0xFFFE0000, 0xFFFE0000},
        {ostrel::VIDEO_NV12, {41, 41, 41, 41, 240, 110}, 0, 0xFF0000FF, 0xFF0000FF},
        {ostrel::VIDEO_YUY2, {235, 128, 16, 128, 16, 128, 235, 128}, 4, 0xFFFFFFFF, 0xFFFFFFFF},
        {ostrel::VIDEO_RGB24, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}, 6, 0xFFFF0000, 0xFF010203},
        {ostrel::VIDEO_RGB555, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}, 4, 0xFFF80000, 0xFFF8F8F8},
        {ostrel::VIDEO_RGB565, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}, 4, 0xFFF80000, 0xFFF8FCF8},
        {ostrel::VIDEO_RGB32, {1, 2, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 255}, 8, 0xFF030201, 0xFF070809},
        {ostrel::VIDEO_BGR32, {1, 2, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 255}, 8, 0xFF010203, 0xFF090807},
    };
    open();
    dest_t* d = host_behavior::taken.at(0);
    b::zero_video_ctl* v = video();
    for (const auto& c : cases) {
        // Begins a new stream without ending the last one; the sink has to switch format on the
        // same destination.
        ASSERT_TRUE(d->begin_stream(2, 2, c.space, nullptr)) << c.space;
        ASSERT_TRUE(d->put_frame(c.frame.data(), uint32_t(c.frame.size()))) << c.space;
        tool::slice<gool::argb> px = v->frame->pixel_data();
        EXPECT_EQ(px[0], c.first) << c.space;
        // The bottom right pixel, so swapped rows or a wrong row length show up as well as wrong
        // colours.
        EXPECT_EQ(px[3], c.last) << c.space;

        // The same frame with rows 3 bytes longer (chroma rows of the planar
        // formats half as long, NV12's as long).
        std::vector<unsigned char> strided;
        size_t stride;
        if (c.row) {
            // A packed RGB565 row of 4 bytes gets a stride of 7. The padding is 0xEE, a value that
            // would spoil the colours if it were read as pixels.
            stride = c.row + 3;
            for (size_t r = 0; r < 2; ++r) {
                strided.insert(strided.end(), c.frame.begin() + r * c.row, c.frame.begin() + (r + 1) * c.row);
                strided.insert(strided.end(), 3, 0xEE);
            }
        } else {
            // A stride of 6 gives luma rows of 2 bytes and 4 of padding. Separate chroma planes
            // use half the stride, 3, as 1 byte and 2 of padding; NV12's shared plane uses the
            // full 6. Both layouts come to 18 bytes.
            stride = 6;
            auto row = [&](size_t at, size_t n, size_t pad) {
                strided.insert(strided.end(), c.frame.begin() + at, c.frame.begin() + at + n);
                strided.insert(strided.end(), pad, 0xEE);
            };
            row(0, 2, 4), row(2, 2, 4);
            if (c.space == ostrel::VIDEO_NV12) row(4, 2, 4);
            else row(4, 1, 2), row(5, 1, 2);
        }
        // Wipes the pixels of the first pass, so the strided frame cannot pass on what put_frame
        // left behind.
        v->frame->fill_color(0x12345678);
        ASSERT_TRUE(d->put_frame_strided(strided.data(), uint32_t(strided.size()), uint32_t(stride))) << c.space;
        px = v->frame->pixel_data();
        EXPECT_EQ(px[0], c.first) << "strided " << c.space;
        EXPECT_EQ(px[3], c.last) << "strided " << c.space;
        // Taken after the good frame: the count must not move when the next call is refused, as a
        // changed count would mean that the bitmap was touched.
        const uint64_t changes = v->frame->change_count();
        EXPECT_FALSE(d->put_frame_strided(strided.data(), uint32_t(strided.size()), 1)) << c.space;
        EXPECT_EQ(v->frame->change_count(), changes) << "a stride shorter than a row writes nothing";
    }
}

TEST_F(videos, an_rgb32_buffer_of_the_right_size_is_shown_without_a_copy) {
    open();
    dest_t* d = host_behavior::taken.at(0);
    b::zero_video_ctl* v = video();
    ASSERT_TRUE(d->begin_stream(4, 2, ostrel::VIDEO_RGB32, nullptr));
    // Static, so that the lambda below can reach it without a capture; it keeps its contents
    // between runs and is therefore cleared first.
    static std::vector<const unsigned char*> released;
    released.clear();
    auto release = [](const unsigned char* p, void*) { released.push_back(p); };
    // 4 × 2 pixels of 4 bytes need exactly 32 bytes with a stride of 16; the other buffer is one
    // byte short.
    std::vector<unsigned char> a = solid(32, 0x11), short_one = solid(31);
    ASSERT_TRUE(d->put_frame_buffer(a.data(), 32, 16, release, nullptr));
    EXPECT_TRUE(released.empty());
    // The bitmap points straight at the caller's memory, so the buffer has to stay alive until
    // release is called for it.
    EXPECT_EQ(static_cast<const void*>(v->frame->pixel_data().start), static_cast<const void*>(a.data()));
    // A refused buffer is handed back through release too, so the caller must not free it a second
    // time after a false result.
    EXPECT_FALSE(d->put_frame_buffer(short_one.data(), 31, 16, release, nullptr));
    EXPECT_EQ(released, std::vector<const unsigned char*>{short_one.data()}) << "dropped: released at once";
    std::vector<unsigned char> next = solid(32, 0x22);
    ASSERT_TRUE(d->put_frame(next.data(), 32));
    EXPECT_EQ(released.back(), a.data()) << "released when the next frame arrived";
    EXPECT_EQ(v->frame->pixel_data()[0], 0x22222222u);

    // Another format is converted and its buffer given back at once.
    ASSERT_TRUE(d->begin_stream(2, 1, ostrel::VIDEO_RGB24, nullptr));
    std::vector<unsigned char> rgb = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(d->put_frame_buffer(rgb.data(), 6, 6, release, nullptr));
    EXPECT_EQ(released.back(), rgb.data());
    // The second pixel is bytes 4, 5, 6 as red, green, blue, with alpha filled in as 0xFF.
    EXPECT_EQ(v->frame->pixel_data()[1], 0xFF040506u);
}

TEST_F(videos, named_calls_and_the_script_class_reach_the_source) {
    open();
    dest_t* d = host_behavior::taken.at(0);
    // A local object: the control must have dropped its reference before the test returns, which
    // end_stream sees to at the end.
    fake_source src;
    ASSERT_TRUE(d->begin_stream(50, 25, ostrel::VIDEO_RGB32, &src));
    EXPECT_EQ(src.refs, 1);
    EXPECT_TRUE(call(u"v", "videoPlay", {tool::value(12.5)}).get_bool(false));
    EXPECT_EQ(src.calls, (std::vector<std::string>{"seek 125", "play"})) << "the position first";
    // With an argument videoPosition seeks and then answers with the source's position, so one
    // call checks both ways.
    EXPECT_EQ(call(u"v", "videoPosition", {tool::value(3.0)}).get_double(0), 3.0);
    EXPECT_EQ(call(u"v", "videoRewind", {}).get_double(-1), 0.0);
    EXPECT_EQ(call(u"v", "videoDuration", {}).get_double(0), 60.0);
    EXPECT_EQ(call(u"v", "audioVolume", {tool::value(0.25)}).get_double(0), 0.25);
    EXPECT_EQ(call(u"v", "audioBalance", {}).get_double(-1), 0.0) << "the source does not say";
    bool handled = true;
    // handled starts out true, so the false below can only come from the call.
    call(u"v", "videoLoad", {tool::value(5)}, &handled);
    EXPECT_FALSE(handled) << "a number is no URL";
    call(u"v", "videoPlay", {tool::value(1), tool::value(2)}, &handled);
    EXPECT_FALSE(handled) << "matched with the argument count";

    // The foreground image box, as the script sees it.
    place_frame(u"v", {10, 20, 110, 70});
    tool::value box = call(u"v", "videoBox", {});
    ASSERT_TRUE(box.is_array());
    // The script gets left, top, width and height, not two corners: 110 - 10 is 100 and 70 - 20 is
    // 50.
    EXPECT_EQ((std::vector<int>{box.nth_element(0).get_int(-1), box.nth_element(1).get_int(-1),
                                box.nth_element(2).get_int(-1), box.nth_element(3).get_int(-1)}),
              (std::vector<int>{10, 20, 100, 50}));
    eom_passport_t* p = passport_of(video());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, atom_of("video"));
    tool::value out;
    // The native getter writes into a VALUE, and the cast relies on tool::value having the same
    // layout.
    property(p, "renderingBox")->getter(video()->as_asset(), reinterpret_cast<VALUE*>(&out));
    EXPECT_EQ(out.nth_element(2).get_int(0), 100);
    tool::value seven(7.0);
    EXPECT_TRUE(property(p, "position")->setter(video()->as_asset(), reinterpret_cast<VALUE*>(&seven)));
    EXPECT_EQ(src.position, 7.0);
    // A null setter marks the property as read-only.
    EXPECT_EQ(property(p, "isEnded")->setter, nullptr);

    // The end of the source ends the own animation.
    idle();
    src.ended = true;
    // The control asks the source whether it has ended from within its animation step, so the flag
    // has no effect until a tick runs.
    tick(16);
    EXPECT_FALSE(html::in_chain(at(u"v")->animations.get(), video()->anim.get()));
    d->end_stream();
    EXPECT_EQ(src.refs, 0) << "the stream's end lets the source go";
}

TEST_F(videos, custom_video_asks_again_on_request_and_gives_its_site_to_scripts) {
    open("<video id=c></video>", "#c { behavior: test-video-host custom-video }");
    b::zero_video_ctl* c = video(u"c");
    ASSERT_TRUE(c);
    EXPECT_TRUE(host_behavior::taken.empty()) << "made without asking";
    EXPECT_STREQ(c->behavior_name(), "custom-video");
    // Passed straight to the element's handlers rather than through the view's queue, so the host
    // has its destination as soon as on() returns.
    html::event_behavior again(at(u"c"), at(u"c"), b::VIDEO_BIND_AGAIN, 0);
    EXPECT_TRUE(at(u"c")->on(*w, again));
    ASSERT_EQ(host_behavior::taken.size(), 1u);

    eom_passport_t* p = passport_of(c);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->method_count, 1u);
    EXPECT_EQ(p->methods[0].name, atom_of("renderingSite"));
    tool::value site;
    // Called as a script engine would, with no arguments; the site comes back as an asset inside
    // the value.
    p->methods[0].func(c->as_asset(), 0, nullptr, reinterpret_cast<VALUE*>(&site));
    eom_asset_t* a = site.get_asset();
    ASSERT_TRUE(a);
    void* out = nullptr;
    ASSERT_TRUE(a->isa->asset_query_interface(a, "fragmented.destination.video", &out));
    EXPECT_EQ(out, static_cast<void*>(host_behavior::taken[0])) << "the object the host got";
    a->isa->asset_release(a);
}

TEST_F(videos, a_coordinator_repaints_its_videos_once_a_tick) {
    open("<div id=k video-fps=25><video id=a></video><video id=b></video></div>",
         "#k { behavior: video-coordinator } video { width: 40px; height: 20px }");
    auto* k = dynamic_cast<b::video_coordinator_ctl*>(at(u"k")->behavior.get());
    ASSERT_TRUE(k);
    // 1000 ms / 25 frames gives 40 ms a tick.
    EXPECT_EQ(k->interval, 40u);
    ASSERT_EQ(host_behavior::taken.size(), 2u);
    dest_t* a = host_behavior::taken[0];
    dest_t* bb = host_behavior::taken[1];
    ASSERT_TRUE(a->begin_stream(4, 2, ostrel::VIDEO_RGB32, nullptr));
    ASSERT_TRUE(bb->begin_stream(4, 2, ostrel::VIDEO_RGB32, nullptr));
    idle();
    EXPECT_EQ(video(u"a")->live_coordinator(), at(u"k"));
    EXPECT_FALSE(html::in_chain(at(u"a")->animations.get(), video(u"a")->anim.get())) << "the coordinator repaints";

    std::vector<unsigned char> frame = solid(32);
    ASSERT_TRUE(a->put_frame(frame.data(), 32));
    ASSERT_TRUE(bb->put_frame(frame.data(), 32));
    idle();
    // The first frame started the coordinator's animation; it is not left running while nothing
    // arrives.
    EXPECT_TRUE(k->running);
    w->invalidated.clear();
    tick(40);
    EXPECT_EQ(w->invalidated.size(), 1u) << "two frames, one repaint";
    w->invalidated.clear();
    // Ten ticks without a frame are tolerated, so a short gap in the stream does not stop and
    // restart the animation.
    for (int i = 0; i < 10; ++i) tick(40);
    EXPECT_TRUE(k->running) << "ten idle ticks";
    tick(40);
    EXPECT_FALSE(k->running) << "the eleventh takes the animation off";
    ASSERT_TRUE(a->put_frame(frame.data(), 32));
    idle();
    EXPECT_TRUE(k->running) << "the next frame starts it again";

    eom_passport_t* p = passport_of(k);
    ASSERT_TRUE(p);
    const eom_property_def_t* fps = property(p, "FPS");
    ASSERT_TRUE(fps);
    auto read = [&] {
        tool::value out;
        fps->getter(k->as_asset(), reinterpret_cast<VALUE*>(&out));
        return out.get_double(0);
    };
    EXPECT_FLOAT_EQ(float(read()), 25.0f);
    // Intervals are whole milliseconds: 30 gives 1000 / 30, cut to 33, which reads back as 30.3.
    // Zero and negative rates fall back to 32 ms, read back as 31.25.
    for (auto [set, interval, reads] : {std::tuple{30.0, 33u, 1000.0f / 33}, {0.0, 32u, 31.25f}, {-5.0, 32u, 31.25f}}) {
        tool::value v(set);
        EXPECT_TRUE(fps->setter(k->as_asset(), reinterpret_cast<VALUE*>(&v)));
        EXPECT_EQ(k->interval, interval) << set;
        EXPECT_FLOAT_EQ(float(read()), reads) << set;
    }
}

TEST_F(videos, a_host_thread_feeds_frames_while_the_view_draws_and_detaches_the_element) {
    open();
    dest_t* d = host_behavior::taken.at(0);
    b::zero_video_ctl* v = video();
    ASSERT_TRUE(d->begin_stream(64, 48, ostrel::VIDEO_NV12, nullptr));
    std::atomic<int> fed{0}, refused{0};
    std::atomic<bool> detached{false};
    std::thread host([&] {
        // NV12 takes one and a half bytes a pixel: 64 × 48 × 3 / 2 is 4608.
        std::vector<unsigned char> frame(64 * 48 * 3 / 2);
        for (int i = 0; i < 1000; ++i) {
            // Waits at frame 500 until the element is detached. Without this a fast host could
            // finish first and have no frame refused; with it at least 500 are.
            if (i == 500)
                while (!detached) std::this_thread::yield();
            frame[size_t(i) % frame.size()] = (unsigned char)i;
            if (!d->put_frame(frame.data(), uint32_t(frame.size()))) ++refused;
            // Counts refused frames as well, so the view's loop always reaches 1000 and ends.
            ++fed;
        }
        d->end_stream();
    });
    while (fed < 1000) {
        tick(16);
        {
            // What drawing does: read the frame under the frame mutex.
            tool::critical_section lock(v->frame_mutex);
            // There may be no image to show, for instance after the detach, so the pointer is
            // tested before its pixels are read.
            if (gool::image* img = v->get_fore_image(*w, at(u"v"))) (void)static_cast<gool::bitmap*>(img)->pixel_data();
        }
        // Happens once, after more than 300 frames and no later than the host's wait at 500, so
        // neither thread can wait for the other forever.
        if (!detached && fed > 300) {
            at(u"v")->detach_named_behavior(*w, tool::chars("video"));
            // Set only after the detach has returned, since it is what lets the host thread go on.
            detached = true;
        }
    }
    // The thread uses locals of this function by reference, so it must have finished before they
    // are read for the last time or go away.
    host.join();
    idle();
    EXPECT_TRUE(detached);
    // The host's own reference in taken keeps the destination usable after its element has let go
    // of it.
    EXPECT_FALSE(d->is_attached());
    EXPECT_GT(refused.load(), 0) << "frames after the detach are refused";
    std::vector<unsigned char> frame(16);
    EXPECT_FALSE(d->put_frame(frame.data(), 16));
}

// A C host calls the same sink through the table of api/ostrel_video.h.
TEST_F(videos, a_c_host_feeds_the_sink_through_the_c_table) {
    open();
    // The C++ destination is viewed as the C struct, so both must begin with the same members; the
    // address check two lines down holds them to it.
    auto* sink = reinterpret_cast<OSTREL_VIDEO_SINK*>(host_behavior::taken.at(0));
    b::zero_video_ctl* v = video();
    EXPECT_EQ(static_cast<void*>(&sink->asset), static_cast<void*>(v->destination_asset()));
    EXPECT_TRUE(sink->ops->is_attached(sink));
    void* out = nullptr;
    ASSERT_TRUE(sink->ops->query(sink, "destination.video", &out));
    EXPECT_EQ(out, static_cast<void*>(sink));
    // Gives back the reference from query and keeps the count that remains; add_ref must then
    // report one more, and the release below restores the balance.
    const long refs = sink->ops->release(sink);
    EXPECT_EQ(sink->ops->add_ref(sink), refs + 1);
    sink->ops->release(sink);

    ASSERT_TRUE(sink->ops->begin_stream(sink, 4, 2, OSTREL_VIDEO_RGB32, nullptr));
    std::vector<unsigned char> px = solid(4 * 2 * 4, 0xFF);
    ASSERT_TRUE(sink->ops->put_frame(sink, px.data(), uint32_t(px.size())));
    EXPECT_EQ(v->frame->pixel_data().start[7], 0xFFFFFFFFu);
    const unsigned char red[4] = {0, 0, 255, 255};
    // The four bytes are blue, green, red, alpha. Position (1, 1) in a 4 pixel wide frame is index
    // 5.
    ASSERT_TRUE(sink->ops->put_frame_part(sink, red, 4, 1, 1, 1, 1));
    EXPECT_EQ(v->frame->pixel_data().start[5], 0xFFFF0000u);
    EXPECT_TRUE(call(u"v", "videoIsPlaying", {}).get_bool(false));
    EXPECT_TRUE(sink->ops->end_stream(sink));
    EXPECT_FALSE(sink->ops->put_frame(sink, px.data(), uint32_t(px.size())));
}

} // namespace

} // namespace media_test
