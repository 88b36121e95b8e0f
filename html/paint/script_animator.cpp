// The script animator: eased progress handed to a script's step function.
#include <algorithm>
#include "html/paint/animators.h"
#include "html/view/view.h"

namespace html {

namespace {

// e(t), or 1 - e(1 - t) for a mirrored curve; t itself without a curve.
double progress(ease::function& e, double t) {
    if (!e.fn) return t;
    if (e.data) return 1.0 - e.fn(e.params, float(1.0 - t), 0, 1, 1);
    return e.fn(e.params, float(t), 0, 1, 1);
}

} // namespace

uint32_t script_animator::start(view& v, element* el, const style*, const style*) {
    return step(v, el, v.get_ticks());
}

uint32_t script_animator::step(view& v, element* el, uint32_t now) {
    uint32_t elapsed = now - started_at;
    if (duration != unset && elapsed >= duration) {
        if (callback) callback(v, el, progress(easing, 1.0));
        return 0;
    }
    double t = duration != unset && duration ? double(elapsed) / double(duration) : 0.0;
    double p = progress(easing, t);
    // An interval of 0 (over 1000 frames a second) still steps every tick.
    if (callback && callback(v, el, p)) return interval == unset ? 16 : std::max(interval, 1u);
    return 0;
}

} // namespace html
