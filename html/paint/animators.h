#pragma once
// The concrete animations of the element chain:
//   image_animator (fore_ and back_)  frames of an animated image layer
//   script_animator                   eased progress for a script callback
//   effect_animator                   the style's transition effect
//   effect_animator_worker            a content change under an effect
//   css_std_property_animator         the CSS transitions of a restyle
//   css_std_animate_animator          the style's keyframe animation
// Files: image_animators.cpp, script_animator.cpp, effect_animator.cpp,
// css_transitions.cpp, css_keyframes.cpp.
#include "html/paint/animation.h"
#include "html/paint/ease.h"
#include "html/paint/property_ctx.h"
#include "tool/string.h"

namespace gool {
class animated_image;
class morphing_image;
} // namespace gool

// The type test of an animator: its own marker and its base's, so a chain
// search by type finds derived kinds too.
#define ANIMATION_TYPE(NAME, BASE)                                                                   \
    bool is_of_type(const void* m) const override { return m == marker() || BASE::is_of_type(m); } \
    tool::chars class_name() const override { return tool::chars(#NAME); }                        \
    static const void* marker() {                                                                 \
        static const char m = 0;                                                                  \
        return &m;                                                                                \
    }

namespace html {

class style; // users that make or drop animators include html/css/style.h
class animated_effect;
class transition_def;
struct transition_item;
class keyframes;

// Plays the frames of the element's animated foreground or background
// image; one per element and layer, running until the image changes, the
// element stops being drawable or the style fixes a frame.
class image_animator : public animation {
public:
    const char* name() const override { return "image"; }
    bool is_finite(view& v, element* el) override { return false; }
    // Drops the element's playback state from the image.
    void stop(view& v, element* el) override;
    // Keeps frames coming while the element is painted.
    bool draw(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) override;

    ANIMATION_TYPE(image_animator, animation)

    tool::handle<gool::image> image; // the animated image played
protected:
    // Takes the layer's current image and answers its first step.
    uint32_t start_layer(view& v, element* el, bool fore);
    uint32_t step_layer(view& v, element* el, bool fore);
};

class fore_image_animator : public image_animator {
public:
    uint32_t start(view& v, element* el, const style*, const style*) override { return start_layer(v, el, true); }
    uint32_t step(view& v, element* el, uint32_t now) override { return step_layer(v, el, true); }
    ANIMATION_TYPE(fore_image_animator, image_animator)
};

class back_image_animator : public image_animator {
public:
    uint32_t start(view& v, element* el, const style*, const style*) override { return start_layer(v, el, false); }
    uint32_t step(view& v, element* el, uint32_t now) override { return step_layer(v, el, false); }
    ANIMATION_TYPE(back_image_animator, image_animator)
};

// Starts the layer's image animator when the image animates and the element
// has none of that kind yet (the image painter calls it on every paint).
void check_image_animator(view& v, element* el, gool::image* img, bool fore);

// Calls back with eased progress 0..1 over a duration, or with 0 at every
// step until the callback declines when there is no duration.
class script_animator : public animation {
public:
    using step_callback = std::function<bool(view&, element*, double)>;
    static constexpr uint32_t unset = 0xFFFFFFFFu;

    const char* name() const override { return "script"; }
    bool is_finite(view& v, element* el) override { return duration != unset; }
    uint32_t start(view& v, element* el, const style*, const style*) override;
    uint32_t step(view& v, element* el, uint32_t now) override;

    ANIMATION_TYPE(script_animator, animation)

    ease::function easing;   // no curve: linear progress
    step_callback callback;  // true: go on
    uint32_t duration = unset; // ms; unset: until the callback declines
    uint32_t interval = unset; // ms between steps; unset: 16
};

// Plays a transition effect: two pictures of the element (or of its
// content), taken before and after a change, blended or moved over each
// other in place of its painting (effect_animator.cpp).
class effect_animator : public animation {
public:
    // 0 in, 1 in played back, 2 out (moving effects in the opposite
    // direction), 3 out played back; undefined: start decides; null reads as 0.
    enum STATE : int32_t {
        STATE_IN = 0,
        STATE_IN_REVERSED = 1,
        STATE_OUT = 2,
        STATE_OUT_REVERSED = 3,
        STATE_UNDEFINED = int32_t(0x80000000u),
        STATE_NULL = int32_t(0x80000001u),
    };

    effect_animator();
    ~effect_animator() override;

    const char* name() const override { return "blend"; }
    // The pictures stand in for the children until the effect ends.
    ANIMATION_KIND type() const override { return ANIMATION_BLOCKS_INPUT; }
    // Chooses the timing and takes both pictures; 0 without a window.
    uint32_t start(view& v, element* el, const style* final_style, const style* initial_style) override;
    // Repaints the area; 16 up to the last tick, then 0.
    uint32_t step(view& v, element* el, uint32_t now) override;
    bool draw(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) override {
        return _draw(v, g, el, origin, false);
    }
    bool draw_content(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin) override {
        return _draw(v, g, el, origin, true);
    }
    // A restyle while running: plays back over the time played when the
    // new style is the one the reversed effect leads to; else false (the
    // caller removes the animator).
    virtual bool reverse(view& v, element* el, const style* final_style, const style* initial_style);
    // Put the element in its initial (final) state for a picture.
    virtual bool prepare_initial(view& v, element* el);
    virtual bool prepare_final(view& v, element* el);
    virtual bool has_own_effect() const { return false; }
    // Paints the effect of the layer (content or whole element); false when
    // the element paints itself.
    bool _draw(view& v, gool::graphics* g, element* el, gool::geom::point_t<int> origin, bool layer);

    ANIMATION_TYPE(effect_animator, animation)

    tool::handle<animated_effect> effect;
    bool content = false; // the pictures are of the content only
    int32_t state = STATE_UNDEFINED;
    ease::function ease;
    uint32_t duration = 0, delay = 0; // the delay is not applied
    gool::geom::rect_t<int> area;     // relative to the element's view position at the start
    tool::handle<gool::image> initial_picture, final_picture;
    float picture_scale = 0; // the pictures are pixels made at this scale; 0: as captured
    tool::handle<style> initial_style, final_style;
    uint32_t first_tick = 0, current_tick = 0, last_tick = 0;

protected:
    void capture(view& v, element* el, bool whole);
    bool paint_picture(view& v, element* el, gool::image* pic, gool::geom::point_t<int> at, bool whole);
};

// A content change made under an effect (element::animated_update): the
// final picture is taken after running the change.
class effect_animator_worker : public effect_animator {
public:
    using mutator = std::function<bool(view&, element*)>;
    effect_animator_worker(mutator m, animated_effect* effect, uint32_t state);
    ~effect_animator_worker() override;
    bool reverse(view&, element*, const style*, const style*) override { return true; }
    bool prepare_initial(view&, element*) override { return true; }
    // Runs the change, restyles and measures the element at its old size.
    bool prepare_final(view& v, element* el) override;
    bool has_own_effect() const override { return true; }
    // Whatever the effect does, the change runs: at once when no picture
    // could be taken.
    uint32_t start(view& v, element* el, const style* final_style, const style* initial_style) override;

    mutator change;
    bool changed = false; // the change has run
};

// Moves the transitioned properties from the old style's values to the new
// (css_transitions.cpp).
class css_std_property_animator : public animation {
public:
    using property_ctx = html::property_ctx;

    css_std_property_animator(const style* before, const style* now);
    ~css_std_property_animator() override;

    const char* name() const override { return "transition"; }
    uint32_t event_code() const override { return 161; }
    bool animates_style() const override { return true; }
    // Builds a context per item of the final style's list; 0 when nothing moves.
    uint32_t start(view& v, element* el, const style* final_style, const style* initial_style) override;
    // 16 while some context runs, 0 once every one reached its target.
    uint32_t step(view& v, element* el, uint32_t now) override;
    // Queues the element with the largest change the steps caused.
    void stop(view& v, element* el) override;
    void update_style(view& v, element* el, style& st) override;
    gool::image* provide_fore_image(view& v) override;
    gool::image* provide_back_image(view& v) override;
    void init_property_ctx(view& v, element* el, const transition_item& item, property_ctx& ctx,
                           const style* final_style, const style* initial_style);

    ANIMATION_TYPE(css_std_property_animator, animation)

    tool::handle<transition_def> transitions;
    uint32_t current_tick = 0;
    bool finished = false;
    uint32_t highest_change = 0;
    property_ctx_table contexts{32};
    tool::handle<gool::morphing_image> back_morph;
    tool::handle<gool::morphing_image> fore_morph;
    tool::handle<style> from; // the initial style
    tool::handle<style> to;   // the final style
};

// Runs the style's keyframe animation (animation-name), segment by segment
// between consecutive frames (css_keyframes.cpp).
class css_std_animate_animator : public animation {
public:
    using property_ctx = html::property_ctx;

    css_std_animate_animator();
    ~css_std_animate_animator() override;

    const char* name() const override { return "animate"; }
    bool is_finite(view& v, element* el) override { return false; }
    bool animates_style() const override { return true; }
    uint32_t start(view& v, element* el, const style* final_style, const style* initial_style) override;
    uint32_t step(view& v, element* el, uint32_t now) override;
    void stop(view& v, element* el) override;
    void update_style(view& v, element* el, style& st) override;
    // Begins the next segment; false when the last one has been played.
    bool next_frame(view& v, element* el);

    ANIMATION_TYPE(css_std_animate_animator, animation)

    uint32_t duration = 0, delay = 0;
    uint32_t current_tick = 0;
    uint32_t segment_start = 0, segment_end = 0; // segment_end 0: none begun
    uint32_t delay_end = 0;                      // 0: no delay pending
    uint32_t segments_begun = 0, segment_limit = 0;
    uint32_t highest_change = 0;
    tool::string animation_name;
    tool::handle<keyframes> frames;
    property_ctx_table contexts{32};
};

} // namespace html
