// Cameras through Video4Linux2: the capture-capable /dev/video* nodes by
// their card names, streamed with memory-mapped buffers on a thread of their
// own. 640 × 480 BGR24 is asked; a driver that offers another size or one of
// the formats of frames.h instead is taken as it answers, and frames are
// widened to BGRA before the sink sees them.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>
#include "platform/desktop/camera.h"
#include "platform/v4l2/frames.h"

namespace desktop {

namespace {

// Repeats the call while a signal interrupts it, so a caller sees -1 only for another failure,
// with errno as ioctl left it; run() reads errno to tell EAGAIN from the rest.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// The monotonic clock keeps ticks from jumping when the wall clock is set; 5 s and 250000000 ns
// give 5250.
uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

struct device_node {
    tool::ustring name;
    std::string path;
};

constexpr int max_nodes = 64;
// Bounds the size a driver may answer, and with it the BGRA buffer: 8192 × 8192 × 4 bytes is 256
// MiB.
constexpr int max_side = 8192;

// Goes by node number and skips gaps and nodes that don't open. A position in the result is the
// index start() takes: if only nodes 0 and 2 capture, index 1 is /dev/video2.
std::vector<device_node> capture_nodes() {
    std::vector<device_node> out;
    for (int i = 0; i < max_nodes; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/video%d", i);
        const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            // `capabilities` describes the whole physical device, `device_caps` just this node.
            // Without the choice, a camera's metadata node could pass for a capture node.
            const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                // The length is bounded by the array, so a name that fills it without a terminator
                // is not read past its end.
                const char* card = reinterpret_cast<const char*>(cap.card);
                out.push_back({tool::ustring(tool::chars(card, strnlen(card, sizeof cap.card))), path});
            }
        }
        close(fd);
    }
    return out;
}

class v4l2_capture : public camera_capture {
public:
    // The thread must be joined before the members it uses go away; destroying a joinable
    // std::thread would also end the program.
    ~v4l2_capture() override { stop(); }
    // False with everything closed again.
    bool open_device(const char* path, camera_sink* s);
    void stop() override;

private:
    bool set_format();
    bool map_buffers();
    void run();
    void deliver(const unsigned char* src, size_t used, uint64_t tick);
    void close_all();

    struct buffer {
        void* start = MAP_FAILED;
        size_t length = 0;
    };
    int fd = -1, wake = -1;
    std::vector<buffer> buffers;
    // How far opening got, so that close_all() undoes just the steps that succeeded.
    bool requested = false, streaming = false;
    uint32_t format = 0;
    int width = 0, height = 0;
    size_t line = 0; // bytes per line of the device's frames
    camera_sink* sink = nullptr;
    std::thread thread;
    std::vector<unsigned char> bgra;
};

bool v4l2_capture::set_format() {
    // Motion JPEG last: it costs the sink a decode a frame, but many cameras offer
    // nothing else at this size.
    for (uint32_t asked : {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = camera_system::frame_width;
        f.fmt.pix.height = camera_system::frame_height;
        f.fmt.pix.pixelformat = asked;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        // The driver writes what it will really stream back into `f`, so the answer counts, not
        // the request: asked for BGR24 it may settle on YUYV, which is taken in the first round.
        // Each round starts from a fresh `f` for that reason.
        if (xioctl(fd, VIDIOC_S_FMT, &f) < 0) continue;
        const uint32_t got = f.fmt.pix.pixelformat;
        const int w = int(f.fmt.pix.width), h = int(f.fmt.pix.height);
        if (!frame_format_taken(got) || w <= 0 || h <= 0 || w > max_side || h > max_side) continue;
        format = got;
        width = w;
        height = h;
        const size_t least = frame_line_bytes(got, w);
        // Drivers may pad lines, so a larger bytesperline wins; one below the minimum is raised to
        // it. YUYV at 640 pixels gives at least 1280. JPEG has no lines and gets 0.
        line = least ? std::max<size_t>(f.fmt.pix.bytesperline, least) : 0;
        return true;
    }
    return false;
}

bool v4l2_capture::map_buffers() {
    v4l2_requestbuffers rq{};
    rq.count = 4;
    rq.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rq.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd, VIDIOC_REQBUFS, &rq) < 0 || rq.count < 1 || rq.count > 32) return false;
    // Set before the loop, so that a failure halfway still has close_all() give the driver's
    // buffers back. Entries not yet mapped hold MAP_FAILED and are skipped there.
    requested = true;
    buffers.resize(rq.count);
    for (uint32_t i = 0; i < rq.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (xioctl(fd, VIDIOC_QUERYBUF, &b) < 0) return false;
        void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
        if (p == MAP_FAILED) return false;
        buffers[i] = {p, b.length};
        // The driver fills only queued buffers, so each is handed over before streaming starts.
        if (xioctl(fd, VIDIOC_QBUF, &b) < 0) return false;
    }
    return true;
}

bool v4l2_capture::open_device(const char* path, camera_sink* s) {
    sink = s;
    fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    bool ok = fd >= 0 && set_format() && map_buffers();
    if (ok) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ok = xioctl(fd, VIDIOC_STREAMON, &type) == 0;
        streaming = ok;
    }
    if (ok) {
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ok = wake >= 0;
    }
    if (!ok) {
        close_all();
        return false;
    }
    if (!frame_is_jpeg(format)) bgra.resize(size_t(width) * size_t(height) * 4);
    // Started last: run() reads the fields without a lock, which holds because they are set by now
    // and are cleared only after the join.
    thread = std::thread([this] { run(); });
    return true;
}

void v4l2_capture::run() {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int r = poll(p, 2, 200);
        if (r < 0 && errno == EINTR) continue;
        // The wake descriptor is looked at before the camera, so a stop request wins over a
        // waiting frame.
        if (r < 0 || p[1].revents) break;
        // An error flag ends the loop only when no frame is ready with it; a plain time-out just
        // polls again.
        if (!(p[0].revents & POLLIN)) {
            if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break; // unplugged
            continue;
        }
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_DQBUF, &b) < 0) {
            if (errno == EAGAIN) continue;
            break;
        }
        const uint64_t tick = now_ms();
        // The sink is asked first, so a frame it doesn't want costs no conversion. Both sink calls
        // run on the capture thread.
        if (b.index < buffers.size() && !(b.flags & V4L2_BUF_FLAG_ERROR) && sink->wants_frame(tick))
            deliver(static_cast<const unsigned char*>(buffers[b.index].start),
                    std::min<size_t>(b.bytesused, buffers[b.index].length), tick);
        // Wanted or not, the buffer goes back to the driver, which would otherwise run out of
        // buffers to fill.
        if (xioctl(fd, VIDIOC_QBUF, &b) < 0) break;
    }
}

// The frame's data is valid only during on_camera_frame(): a JPEG points into the mapped buffer,
// which is queued again right after, and the others share `bgra`, which the next frame overwrites.
// A short uncompressed frame is dropped without a call to the sink.
void v4l2_capture::deliver(const unsigned char* src, size_t used, uint64_t tick) {
    camera_frame f;
    f.width = width;
    f.height = height;
    f.tick_ms = tick;
    if (frame_is_jpeg(format)) {
        f.data = src;
        f.size = used;
        f.jpeg = true;
    } else {
        if (!frame_to_bgra(format, src, used, width, height, line, bgra.data())) return;
        f.data = bgra.data();
        f.size = bgra.size();
        f.stride = size_t(width) * 4;
    }
    sink->on_camera_frame(f);
}

// Call it from a thread other than the capture one, which it joins. The join comes before
// close_all(), since run() still uses the descriptors and mappings until then. A second call finds
// nothing left to do.
void v4l2_capture::stop() {
    if (thread.joinable()) {
        const uint64_t one = 1;
        if (write(wake, &one, sizeof one) < 0) {
        } // the poll's time-out ends the thread all the same
        thread.join();
    }
    close_all();
}

// The order matters: streaming stops first, then the mappings go, because a driver may refuse to
// free buffers that are still mapped, and the descriptor these calls need is closed last. It also
// serves a half-finished open.
void v4l2_capture::close_all() {
    if (fd >= 0 && streaming) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd, VIDIOC_STREAMOFF, &type);
    }
    streaming = false;
    for (buffer& b : buffers)
        if (b.start != MAP_FAILED) munmap(b.start, b.length);
    buffers.clear();
    if (fd >= 0 && requested) {
        v4l2_requestbuffers rq{};
        rq.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        rq.memory = V4L2_MEMORY_MMAP;
        xioctl(fd, VIDIOC_REQBUFS, &rq); // count 0 frees the driver's buffers
    }
    requested = false;
    if (fd >= 0) close(fd);
    if (wake >= 0) close(wake);
    fd = wake = -1;
}

class v4l2_system : public camera_system {
public:
    tool::array<tool::ustring> devices() override {
        tool::array<tool::ustring> out;
        for (const device_node& n : capture_nodes()) out.push(n.name);
        return out;
    }
    tool::handle<camera_capture> start(int index, camera_sink* sink) override {
        // The nodes are listed afresh, in the same order as devices() gives them.
        const std::vector<device_node> nodes = capture_nodes();
        if (!sink || index < 0 || size_t(index) >= nodes.size()) return nullptr;
        tool::handle<v4l2_capture> c(new v4l2_capture());
        if (!c->open_device(nodes[size_t(index)].path.c_str(), sink)) return nullptr;
        return c.get();
    }
};

tool::handle<camera_system>& installed() {
    static tool::handle<camera_system> h;
    return h;
}

} // namespace

// Creates the V4L2 system on first use unless use_cameras() has installed another; after
// use_cameras(nullptr) the next call creates a new one.
camera_system* cameras() {
    tool::handle<camera_system>& h = installed();
    if (!h) h = new v4l2_system();
    return h.get();
}

void use_cameras(camera_system* c) { installed() = c; }

} // namespace desktop
