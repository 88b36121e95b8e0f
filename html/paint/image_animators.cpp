// Image animators: the frames of an element's animated foreground or
// background image, played per element.
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/paint/animators.h"
#include "html/view/view.h"

namespace html {

namespace {

// Gives null when img is null or not an animated image, so each caller tests the result before
// using it.
gool::animated_image* as_animated(gool::image* img) { return dynamic_cast<gool::animated_image*>(img); }

tool::handle<gool::image> layer_image(view& v, element* el, bool fore) {
    return fore ? el->get_fore_image(v) : el->get_back_image(v);
}

} // namespace

// The image keeps a frame state for each element that plays it, so el's entry has to go along with
// the animation.
void image_animator::stop(view& v, element* el) {
    animation::stop(v, el);
    if (gool::animated_image* a = as_animated(image.get())) a->remove_state(el);
}

bool image_animator::draw(view& v, gool::graphics*, element*, gool::geom::point_t<int>) {
    v.request_animation_frame();
    return false;
}

// Remembers the image found at the start; step_layer compares against it to notice that the layer
// now shows another one.
uint32_t image_animator::start_layer(view& v, element* el, bool fore) {
    image = layer_image(v, el, fore);
    return step(v, el, v.get_ticks());
}

uint32_t image_animator::step_layer(view& v, element* el, bool fore) {
    gool::animated_image* a = as_animated(image.get());
    tool::handle<gool::image> now = layer_image(v, el, fore);
    // A plain image, an undrawable element or a replaced image ends the animation, and the old
    // image forgets the element.
    if (!a || !el->is_drawable(v) || now.get() != image.get()) {
        if (a) a->remove_state(el);
        return 0;
    }
    const code_v& f = fore ? el->style->foreground.frame : el->style->background.frame;
    if (f.is_undefined() || f.raw() == 0) {
        uint32_t delay = a->_set_next_frame(a->state_for(el));
        v.refresh(el, recti());
        return delay;
    }
    // A fixed frame (counted from 1; -1 the last) ends the animation.
    int n = f.raw() > 0 ? f.raw() - 1 : f.raw() == -1 ? a->frame_count() - 1 : a->state_for(el).frame;
    // Frame 3 gives index 2, -1 of 8 frames gives 7, and another negative value such as -2 keeps
    // the frame now shown.
    a->set_frame(n, el);
    v.refresh(el, recti());
    return 0;
}

void check_image_animator(view& v, element* el, gool::image* img, bool fore) {
    if (!el || !as_animated(img)) return;
    animation* head = el->animations.get();
    // A second animator on the same layer would step the element's one frame state twice.
    if (fore ? find_animation<fore_image_animator>(head) != nullptr
             : find_animation<back_image_animator>(head) != nullptr)
        return;
    tool::handle<animation> a;
    if (fore) a = new fore_image_animator();
    else a = new back_image_animator();
    v.add_animation(el, a.get());
}

} // namespace html
