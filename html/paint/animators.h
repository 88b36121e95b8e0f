#pragma once
// The animators a style change starts (element::check_animations): the
// transition effect of a style, the transitions of its properties and its
// keyframe animation. Each is one link of the element's animation chain.
// todo: painting and animation run them; until then they hold what they were
// made from and change no style.
#include "gool/image.h"
#include "html/paint/animation.h"

namespace html {

class style; // users that make or drop animators include html/css/style.h

// Plays the style's transition effect ("blend" and the window effects).
class effect_animator : public animation {
public:
    // Starts again for the new style; false declines (the caller removes it).
    virtual bool restart(view& v, element* el, style* now, style* before) { return true; }
};

// Moves the transitioned properties from the old style's values to the new.
class css_std_property_animator : public animation {
public:
    css_std_property_animator(style* before, style* now) : from(before), to(now) {}
    tool::handle<style> from;
    tool::handle<style> to;
};

// Runs the style's keyframe animation (animation-name).
class css_std_animate_animator : public animation {};

// Steps an animated background or foreground image of an element, one per
// layer. todo: the animation queue steps it; until then it holds the image.
class image_animator : public animation {
public:
    enum : int { BACKGROUND = 0x10, FOREGROUND = 0x11 };
    explicit image_animator(bool foreground) : foreground(foreground) {}
    int type() const override { return foreground ? FOREGROUND : BACKGROUND; }
    void set_image(gool::image* img) { image = img; }

    bool foreground;
    tool::handle<gool::image> image;
};

} // namespace html
