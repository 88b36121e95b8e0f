// What the style queries ask of animation, answered plainly until the
// animation engine brings its own (painting fits corner radii in
// corner_radii.cpp).
// todo: the animation engine decides transitions by its animators' property
// kinds and replaces this.
#include "html/paint/style_services.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"

namespace html {

bool need_animation(const transition_def* def, const style* a, const style* b) {
    if (!def || !a || !b) return false;
    for (int i = 0; i < def->items.size(); ++i) {
        unsigned property = def->items.key(i);
        if (!a->to_value(property).equal(b->to_value(property))) return true;
    }
    return false;
}

} // namespace html
