#pragma once
// html::property_ctx: one animated property of a CSS transition or keyframe
// animation: its two end values, the value shown now and its timing. morph
// moves it to a point in time; apply writes the value shown into a style.
// Implementation: property_interpolation.cpp.
#include "gool/color.h"
#include "html/paint/ease.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace gool {
class morphing_image;
}

namespace html {

class view;
class element;
class style;
class transforms;
class shadow_def;
struct element_context;

struct property_ctx {
    // Out of line: the transform lists are only declared here.
    property_ctx();
    property_ctx(const property_ctx& o);
    property_ctx& operator=(const property_ctx& o);
    ~property_ctx();

    uint32_t property = 0; // the CSS property id
    uint32_t duration = 0; // ms
    int32_t delay = 0;     // ms
    int32_t time = 0;      // the elapsed time of the last morph, delay + duration once done
    bool done = false;
    ease::function ease; // no curve: linear progress
    tool::value from, current, to;
    // "transform" only: the lists at both ends and the one shown.
    tool::handle<transforms> from_transforms, to_transforms, current_transforms;

    // Moves `current` to the eased progress at `elapsed` ms since the
    // animation (or segment) began; true when a length changed.
    bool morph(view& v, element* el, uint32_t elapsed);
    // Writes the value shown into the style (lists, gradients and images
    // directly, everything else through the property dispatch).
    void apply(const element_context& ctx, style& st) const;
};

// Contexts by property id in insertion order; animators walk them from the
// last to the first.
using property_ctx_table = tool::hash_table<unsigned, property_ctx>;

// How the two ends of a property are read: transitions have rows of their
// own for images, position, left, top and opacity; keyframes read those
// generically.
enum class ctx_rows { transition, keyframes };

// Fills the context's ends from the two styles (from `from`, to `to`) and
// sets current, done when nothing can move. A transition of an image makes
// a morphing image into *morph (when given).
void fill_property_ctx(view& v, element* el, property_ctx& ctx, const style* to, const style* from, ctx_rows rows,
                       tool::handle<gool::morphing_image>* morph);

// Converts a length value in place to ppx against the box the property
// measures (background and foreground boxes, the border box for radii).
void to_ppx(view& v, tool::value& val, element* el, int property);
// From a to b at t, as a literal colour; no colour when either has none.
gool::color_v morph_color(view& v, element* el, gool::color_v a, gool::color_v b, double t);
inline float morph_float(float a, float b, double t) { return float(a + t * (b - a)); }

// Resource values (tag 15) holding such an object.
bool is_linear_gradient(const tool::value& v);
bool is_radial_gradient(const tool::value& v);
bool is_shadow_def(const tool::value& v);
bool is_image_ref(const tool::value& v);
bool is_morphing_image_ref(const tool::value& v);

// Both present, the same kind words entry by entry (0xFFFFFFFF and 0xFF count
// as 0) and the same length.
bool shadows_compatible(const shadow_def* a, const shadow_def* b);

} // namespace html
