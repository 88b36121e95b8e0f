#pragma once
// "lottie": plays a Lottie vector animation (JSON) inside its element. The
// JSON comes through the view's resource requests; rlottie renders frames
// into bitmaps that the element shows as its foreground image; the view
// steps the frames as an element animation.
//
// Each step shows the frame rendered at the previous step and starts the
// next render on rlottie's threads, so rendering overlaps the interval
// between steps (each render runs on a thread of its own). The control touches a bitmap only after its render was
// waited for, and waits before it replaces a bitmap or the animation.
//
// Settings (attribute or style variable): "src", "autoplay", "loop", "speed";
// `param` children (path, prop, value) change animated properties once loaded.
#include <memory>
#include "html/behaviors/ctl.h"
#include "html/behaviors/ctl_animation.h"
#include "html/behaviors/ctl_factory.h"

namespace gool {
class bitmap;
}

namespace html::behavior {

class lottie_ctl : public ctl {
public:
    lottie_ctl();
    ~lottie_ctl() override;

    eom_passport_t* asset_get_passport() override;
    const char* behavior_name() const override { return "lottie"; }
    int get_type() const override { return 39; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    void on_size_changed(view& v, element* el) override;
    // Any attribute posts "contentmodification" (26); "src" is not reloaded.
    void on_attr_change(view& v, element* el, unsigned name) override;
    bool get_auto_width(view& v, element* el, int& out) override;
    bool get_auto_height(view& v, element* el, int& out) override;
    gool::image* get_fore_image(view& v, element* el) override;

    // Starts loading the URL; false when it is the URL loaded already. An
    // empty URL drops the animation.
    bool load(const tool::string& u);
    // Plays the range from .. to - 1 (frame numbers, or positions 0..1 as
    // floats; undefined: the whole animation); false without an animation
    // or when playing already.
    bool play(const tool::value& from, const tool::value& to);
    // False when not playing.
    bool stop_playing();
    // Stops, then shows the frame; false without an animation.
    bool set_frame(uint32_t n);
    bool set_position(double pos);
    // Sets an animated property of the layers the key path matches; false
    // for an unknown property or a value of the wrong kind.
    bool update(tool::wchars key_path, tool::wchars property, tool::value val);
    // [[name, start, end], …]; undefined without an animation.
    tool::value markers() const;
    bool has_animation() const;

    // --- Its animation in the element's chain.
    uint32_t animation_start(view& v, element* el);
    uint32_t animation_step(view& v, element* el);
    void animation_stop(view& v, element* el);
    // The step delay: frame_ms / speed, at least 16 ms.
    uint32_t delay() const;

    view* pview = nullptr;
    element* self = nullptr;
    tool::string url;
    bool loop = false;
    bool autoplay = false;
    float speed = 1.0f;
    bool playing = false;
    bool forward = true;
    uint32_t current_frame = 0;
    uint32_t total_frames = 0;
    int range_start = 0, range_end = 0;
    uint32_t frame_ms = 0;
    uint32_t duration_ms = 0;
    int render_width = 0, render_height = 0;
    tool::handle<gool::bitmap> image;      // on show
    tool::handle<gool::bitmap> next_image; // being rendered
    int natural_width = 0, natural_height = 0;
    tool::handle<ctl_animation<lottie_ctl>> anim;

    // Called with the request's data on the view's thread.
    void on_data(tool::bytes json, const tool::string& key);

private:
    struct engine; // the rlottie animation and the pending render
    std::unique_ptr<engine> lib;

    void show_frame(uint32_t n);
    bool render_next();
    void wait_render();
    void compute_render_size();
    void post_loop();
    void apply_params();
    void refresh();
};

class lottie_ctl_factory : public ctl_factory {
public:
    lottie_ctl_factory() : ctl_factory("lottie") {}
    ctl* create(element*) override { return new lottie_ctl(); }
};

} // namespace html::behavior

// The image hooks of rlottie's image loader: images by path are not loaded;
// embedded images are decoded by the graphics layer into a malloc'ed copy of
// the bitmap's pixels (channels 0: the bitmap's own layout).
extern "C" {
unsigned char* lottie_image_load(const char* path, int* width, int* height, int* channels, int wanted_channels);
unsigned char* lottie_image_load_from_data(const char* data, int length, int* width, int* height, int* channels);
void lottie_image_free(unsigned char* data);
}
