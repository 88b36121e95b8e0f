#pragma once
// gool::animated_image: an image made of frames (animated PNG, GIF, animated
// WebP). Frames are stored once; every owner that shows the image (an element)
// has its own playback state with its own composed canvas, so two elements can
// show one animation at different frames.
#include <memory>
#include <vector>
#include "gool/image.h"

namespace gool {

class animated_image : public image {
public:
    enum blendmode : uint32_t {
        BLEND_OVER = 0,   // composite the frame over the canvas
        BLEND_SOURCE = 1, // replace the canvas pixels, transparent ones too
    };

    // How the canvas is treated before a frame is drawn; a frame carries the
    // disposal of the frame before it.
    enum disposal_code : uint32_t {
        DISPOSE_UNSET = 0,      // the first frame
        DISPOSE_NONE = 1,
        DISPOSE_BACKGROUND = 2, // clear the previous frame's area to transparent
        DISPOSE_PREVIOUS = 3,   // put back what was under the previous frame
    };

    struct frame {
        pointi offset;
        uint32_t disposal = 0;
        uint32_t delay = 0; // milliseconds
        blendmode blend = BLEND_OVER;
        tool::handle<bitmap> image;
        bool restored = false;
    };

    // One owner's playback.
    struct state {
        int loops = 0;  // plays completed: each wrap to frame 0 counts one
        int frame = -1; // the frame shown, -1 before the first step
        uint64_t reserved = 0;
        const void* owner = nullptr;
        tool::handle<bitmap> canvas;
        // The canvas area under the frame shown, kept when the next frame asks
        // for it back (disposal 3).
        tool::handle<bitmap> under;
        pointi under_at;
    };

    // Largest number of pixels all frames of one animation may hold together
    // (frames are kept decoded); adding more is refused.
    static constexpr long long max_total_pixels = 1LL << 28;
    // Longest time a frame stays, in milliseconds; also a still frame's time.
    static constexpr uint32_t max_delay = 100000;

    explicit animated_image(sizei size, int loop_count = 0);
    ~animated_image() override;

    // Appends a frame; false, adding nothing, without a valid bitmap, with an
    // offset outside 0 … bitmap::max_side, or when the frames would hold more
    // than max_total_pixels.
    [[nodiscard]] bool add(bitmap* image, uint32_t delay, uint32_t disposal, pointi offset, blendmode blend);

    // The owner's state, made and stepped to frame 0 on first use. The
    // reference stays valid while the image lives.
    state& state_for(const void* owner);
    void _restart(state& s);
    // Deletes every state of the owner (searched from the last); the next
    // use starts it again at the first frame.
    void remove_state(const void* owner);
    // Composes the next frame onto the state's canvas.
    void set_next_frame(state& s);
    // One step; answers the milliseconds to wait before the next (0 without frames).
    uint32_t _set_next_frame(state& s);
    // Steps the owner's state until it shows frame `n` (at most one round)
    // and answers its canvas.
    tool::handle<bitmap> get_bitmap_for_frame(int n, const void* owner);
    // The owner's current canvas.
    tool::handle<bitmap> get_bitmap_for(graphics* g, sizei size, const void* owner);

    int frame_count() const { return int(frames.size()); }
    // An out-of-range index reads an empty frame.
    const frame& frame_at(int i) const;

    sizei dim() const override { return size; }
    bool is_transparent() const override { return false; }
    tool::handle<image> get_drawable(graphics* g, sizei size) override { return this; }
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override { return {}; }
    bool is_animating(const void* owner) override;
    bool set_frame(int frame, const void* owner) override;
    void drop_cache() override;

    sizei size;
    int loop_count = 0; // plays the file asks for; 0 forever

private:
    state default_state;
    std::vector<frame> frames;
    std::vector<std::unique_ptr<state>> states;
    long long total_pixels = 0;
};

} // namespace gool
