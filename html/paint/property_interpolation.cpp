// Property value interpolation: reading a property's two ends from styles,
// moving the value shown between them and writing it back into a style.
#include <cmath>
#include "gool/morphing_image.h"
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/pixels.h"
#include "html/css/property_apply.h"
#include "html/css/shadow_def.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/element.h"
#include "html/paint/property_ctx.h"
#include "tool/function_value.h"

namespace html {

namespace {

using V = tool::value;

// CSS property ids that interpolation treats specially.
enum : unsigned {
    P_DISPLAY = 1,
    P_VISIBILITY = 2,
    P_TEXT_SHADOW = 27,
    P_MIN_HEIGHT = 39,
    P_MIN_WIDTH = 40,
    P_MAX_HEIGHT = 41,
    P_MAX_WIDTH = 42,
    P_HEIGHT = 43,
    P_WIDTH = 44,
    P_BACKGROUND_IMAGE = 55,
    P_BACKGROUND_IMAGE_FRAME = 71,
    P_POSITION = 125,
    P_LEFT = 126,
    P_TOP = 128,
    P_OPACITY = 134,
    P_TRANSFORM = 157,
    P_BOX_SHADOW = 161,
    P_FOREGROUND_IMAGE = 189,
    P_FOREGROUND_IMAGE_FRAME = 200,
    P_BACKGROUND_GRADIENT = 233,
    P_FOREGROUND_GRADIENT = 234,
};

// Asks the resource itself for its type, while resource_of uses a C++ cast. A null resource holds
// nothing.
template <typename T> bool holds(const V& v) {
    tool::resource* r = v.type() == V::T_RESOURCE ? v.get_resource() : nullptr;
    return r && r->is_of_type(T::marker());
}

// Null for a value of another type as well as for a resource of another class, so one pointer test
// covers both.
template <typename T> T* resource_of(const V& v) {
    return v.type() == V::T_RESOURCE ? dynamic_cast<T*>(v.get_resource()) : nullptr;
}

// A missing object becomes an undefined value, not a resource value with a null inside, so the
// type checks in morph can rely on the tag.
V resource_value(tool::resource* r) { return r ? V(r) : V(); }

bool is_call(const V& v, std::initializer_list<const char16_t*> names) {
    if (!v.is_function()) return false;
    tool::function_value* f = v.get_function();
    if (!f) return false;
    for (const char16_t* n : names)
        if (f->name == tool::wchars(n)) return true;
    return false;
}

bool is_length_value(const V& v) { return v.type() == V::T_LENGTH || is_call(v, {u"length"}); }

// Units whose numbers interpolate linearly.
bool numeric_unit(unsigned u) {
    switch (u) {
    case V::EM: case V::PR: case V::SP: case V::PX: case V::IN: case V::CM: case V::MM: case V::PT: case V::PC:
    case V::DIP: case V::VW: case V::VH: case V::VMIN: case V::VMAX: case V::REM: case V::PPX: case V::CH:
        return true;
    default: return false;
    }
}

// The colour a value denotes now (a function evaluated against the element).
gool::color_v color_of(view& v, element* el, const V& val) {
    // Goes from the cheapest reading to the costliest: the colour word as stored, then a direct
    // conversion, and last an evaluation in the element's context, which works without an element
    // too.
    gool::color_v c;
    if (val.type() == V::T_COLOR) return gool::color_v(val.raw());
    if (gool::color_v::from_value(val, c)) return c;
    element_context ctx(v, el, el ? el->style.get() : nullptr);
    gool::argb a = ctx.color_value(val);
    return gool::color_v::literal(gool::red_of(a), gool::green_of(a), gool::blue_of(a), gool::alpha_of(a));
}

// A list whose every colour is transparent, otherwise the same.
tool::handle<shadow_def> copy_shadows(const shadow_def* s, bool transparent) {
    // Copies node by node, because morph_shadows writes into the list being shown. Sharing nodes
    // with a style would change that style's own shadows.
    if (!s) return nullptr;
    tool::handle<shadow_def> head(new shadow_def()), cur = head;
    for (;;) {
        cur->kind = s->kind;
        cur->x = s->x;
        cur->y = s->y;
        cur->blur = s->blur;
        cur->spread = s->spread;
        cur->color = transparent ? gool::color_v(0xFFFFFFFFll) : s->color;
        // Leaves before another node is made, so the copy ends where the source does.
        if (!s->next) break;
        s = s->next.get();
        cur->next = new shadow_def();
        cur = cur->next;
    }
    return head;
}

void morph_shadows(view& v, element* el, shadow_def* cur, const shadow_def* from, const shadow_def* to, double p) {
    // Walks the three lists in step and stops at the end of the shortest.
    for (; cur && from && to; cur = cur->next.get(), from = from->next.get(), to = to->next.get()) {
        cur->color = morph_color(v, el, from->color, to->color, p);
        cur->x.morph(v, el, from->x, to->x, p);
        cur->y.morph(v, el, from->y, to->y, p);
        cur->blur.morph(v, el, from->blur, to->blur, p);
        cur->spread.morph(v, el, from->spread, to->spread, p);
    }
}

// Floats lose their fraction, and an enum's number is read from its units.
int integer_of(const V& v) {
    if (v.type() == V::T_FLOAT) return int(v.get_double());
    if (v.type() == V::T_ENUM) return int(v.units());
    return int(v.raw());
}

// Types without a number count as 0, which the last branch of morph relies on for mixed ends.
double number_of(const V& v) {
    switch (v.type()) {
    case V::T_INT: return double(v.raw());
    case V::T_FLOAT: case V::T_DURATION: case V::T_ANGLE: return v.get_numeric();
    default: return 0;
    }
}

// Length values of left and top in dips; unset and auto read as 0.
V dips_of(view& v, element* el, const size_v& s, bool vertical) {
    if (!s.is_defined() || s.is_auto()) return V::make_length(0, V::DIP);
    dips d(v, el, s, gool::geom::size_t<int>());
    // Lengths are stored in thousandths, so 12.5 dips become 12500.
    return V::make_length(int(std::trunc((vertical ? d.height_f() : d.width_f()) * 1000)), V::DIP);
}

bool is_auto_like(const V& v) {
    return v.is_undefined() || (v.type() == V::T_LENGTH && v.units() == V::KEYWORD && v.raw() == V::AUTO);
}

} // namespace

bool is_linear_gradient(const V& v) {
    gradient* g = resource_of<gradient>(v);
    return g && g->kind() == gradient::LINEAR;
}
bool is_radial_gradient(const V& v) {
    gradient* g = resource_of<gradient>(v);
    return g && g->kind() == gradient::RADIAL;
}
bool is_shadow_def(const V& v) { return resource_of<shadow_def>(v) != nullptr; }
bool is_image_ref(const V& v) { return holds<gool::image>(v); }
bool is_morphing_image_ref(const V& v) { return holds<gool::morphing_image>(v); }

bool shadows_compatible(const shadow_def* a, const shadow_def* b) {
    for (; a && b; a = a->next.get(), b = b->next.get())
        if (a->kind_read() != b->kind_read()) return false;
    // Both lists must have run out together; two missing lists therefore count as compatible.
    return !a && !b && true;
}

gool::color_v morph_color(view&, element*, gool::color_v a, gool::color_v b, double t) {
    if (a.is_undefined() || b.is_undefined()) return gool::color_v();
    gool::argb m = gool::morph(a.to_argb(), b.to_argb(), t);
    return gool::color_v::literal(gool::red_of(m), gool::green_of(m), gool::blue_of(m), gool::alpha_of(m));
}

// Leaves the value as it is when it is already in ppx or cannot be read as a length.
void to_ppx(view& v, V& val, element* el, int property) {
    if (val.type() == V::T_LENGTH && val.units() == V::PPX) return;
    size_v len;
    if (!size_v::from_value(val, len)) return;
    gool::recti box;
    bool vertical = false;
    // The property id decides which box percentages refer to, and whether its width or its height
    // counts.
    switch (property) {
    case 58: case 59: case 68: box = el->background_clip_box(v); break;
    case 57: case 60: case 69: box = el->background_clip_box(v), vertical = true; break;
    case 192: case 193: case 197: box = el->foreground_clip_box(v); break;
    case 191: case 194: case 198: box = el->foreground_clip_box(v), vertical = true; break;
    case 144: case 146: case 148: case 150: box = el->border_box(v); break;
    case 145: case 147: case 149: case 151: box = el->border_box(v), vertical = true; break;
    case P_HEIGHT: vertical = true; break;
    default: break;
    }
    if (len.units() == size_v::KEYWORD) {
        // auto, min-content and max-content need the element measured.
        if (property == int(P_HEIGHT) && el->dim().x) el->set_width(v, el->dim().x);
        else el->check_layout(v);
    }
    pixels px(v, el, len, box.size());
    float f = vertical ? px.height_f() : px.width_f();
    // The fraction goes before the scaling, so the result is a whole number of pixels: 12.7
    // becomes 12000, not 12700.
    val = V::make_length(int(std::trunc(f)) * 1000, V::PPX);
}

property_ctx::property_ctx() = default;
property_ctx::property_ctx(const property_ctx& o) = default;
property_ctx& property_ctx::operator=(const property_ctx& o) = default;
property_ctx::~property_ctx() = default;

// Turns the elapsed time into a progress p, then picks the way to blend by property first and by
// the type of the end values after that. The order of the tests matters, since several branches
// need just one end to match.
bool property_ctx::morph(view& v, element* el, uint32_t elapsed) {
    time = int32_t(elapsed);
    double p = 0;
    // Added in 64 bits, so a long delay plus a long duration cannot overflow.
    if (int64_t(elapsed) < int64_t(delay) + int64_t(duration)) {
        // While the delay runs p stays 0 and the start value shows. A negative delay starts part
        // of the way in: with -500 and a duration of 1000, elapsed 0 already gives t = 0.5.
        if (int32_t(elapsed) > delay) {
            float t = float(int32_t(elapsed) - delay) / float(duration);
            // Without a curve progress is linear.
            if (!ease.fn) p = t;
            else if (ease.data) p = 1.0 - ease.fn(ease.params, 1.0f - t, 0, 1, 1);
            else p = ease.fn(ease.params, t, 0, 1, 1);
        }
    } else {
        // A late call still reports the exact end time.
        time = delay + int32_t(duration);
        done = true;
        p = 1;
    }
    // Also taken when fill_property_ctx found nothing to move; the end value then shows from the
    // first call, whatever the delay.
    if (done) {
        current = to;
        // A copy, because current_transforms is changed in place and the end list must stay as it
        // is.
        if (to_transforms) current_transforms = to_transforms->clone();
        if (tool::handle<gool::morphing_image> m = resource_of<gool::morphing_image>(current)) m->progress = 1;
        return false;
    }
    switch (property) {
    // These have no values in between and switch past the middle; at exactly 0.5 the start still
    // shows.
    case P_DISPLAY: case P_VISIBILITY: case P_POSITION:
        current = p > 0.5 ? to : from;
        return false;
    case P_BACKGROUND_IMAGE_FRAME: case P_FOREGROUND_IMAGE_FRAME: {
        // Frames move in whole steps: from 2 to 7 at 0.5 gives 2 + 2 = 4.
        int a = integer_of(from), b = integer_of(to);
        current = V(a + int(p * (b - a)));
        return false;
    }
    default: break;
    }
    if (from_transforms && to_transforms) {
        // The list shown is made from the start list once and then rewritten on each step.
        if (!current_transforms) current_transforms = from_transforms->clone();
        current_transforms->morph(v, el, from_transforms.get(), to_transforms.get(), float(p));
        done = current_transforms->is_identical(to_transforms.get());
        return false;
    }
    if (is_length_value(from) || is_length_value(to)) {
        // Local copies leave the ends in their own units, so each step converts them anew against
        // the element's current box.
        V a = from, b = to;
        element_context ctx(v, el, el ? el->style.get() : nullptr);
        if (a.is_function()) a = ctx.length_value(a).to_value();
        if (b.is_function()) b = ctx.length_value(b).to_value();
        const bool viewport_min_max = a.units() == V::VMIN || a.units() == V::VMAX || b.units() == V::VMIN ||
                                      b.units() == V::VMAX;
        if (viewport_min_max) {
            // vmin and vmax move in ppx, converted like the other viewport units.
            to_ppx(v, a, el, int(property));
            to_ppx(v, b, el, int(property));
        } else if (a.units() != b.units() || a.type() != b.type()) {
            // An SP length is not converted to ppx. The other end counts as zero of that unit
            // instead: from 1sp to 100px the value runs towards 0sp, and the 100px appears when
            // the animation is done.
            if (a.type() == V::T_LENGTH && a.units() == V::SP) b = V::make_length(0, V::SP);
            else if (b.type() == V::T_LENGTH && b.units() == V::SP) a = V::make_length(0, V::SP);
            else {
                to_ppx(v, a, el, int(property));
                to_ppx(v, b, el, int(property));
            }
        }
        // Kept for the return value, which tells the caller whether the length really changed.
        V before = current;
        if (a.type() == V::T_LENGTH && b.type() == V::T_LENGTH && a.units() == b.units() && numeric_unit(a.units())) {
            double x = double(a.raw()) / 1000.0, y = double(b.raw()) / 1000.0;
            // From 10px to 20px at 0.25 the result is 12.5, stored as 12500.
            current = V::make_length(int(std::trunc(((y - x) * p + x) * 1000)), a.units());
        } else {
            // Keywords and other lengths without a linear scale hold the start value until
            // practically the end.
            current = p >= 0.99999 ? to : from;
        }
        return !current.equal(before);
    }
    if (is_color_value(from) || is_color_value(to)) {
        // Both ends are evaluated on each step, so a colour function follows the element's present
        // state.
        gool::color_v c = morph_color(v, el, color_of(v, el, from), color_of(v, el, to), p);
        current = c.is_undefined() ? V() : V::make_color_word(c.word);
        return false;
    }
    // The value shown must be an object of its own, as made by fill_property_ctx, because these
    // branches write into it.
    if (from.type() == V::T_RESOURCE && to.type() == V::T_RESOURCE && current.type() == V::T_RESOURCE) {
        if (is_linear_gradient(from) && is_linear_gradient(to) && is_linear_gradient(current)) {
            resource_of<gradient>(current)->morph(v, el, *resource_of<gradient>(from), *resource_of<gradient>(to), p);
            return false;
        }
        if (is_radial_gradient(from) && is_radial_gradient(to) && is_radial_gradient(current)) {
            resource_of<gradient>(current)->morph(v, el, *resource_of<gradient>(from), *resource_of<gradient>(to), p);
            return false;
        }
        if (is_shadow_def(from) && is_shadow_def(to) && is_shadow_def(current)) {
            morph_shadows(v, el, resource_of<shadow_def>(current), resource_of<shadow_def>(from),
                          resource_of<shadow_def>(to), p);
            return false;
        }
        if (is_morphing_image_ref(current)) {
            gool::morphing_image* m = resource_of<gool::morphing_image>(current);
            // The image already holds both pictures, so moving its progress is enough.
            m->progress = float(p);
            return false;
        }
    }
    if (from.type() == V::T_INT || from.type() == V::T_ENUM) {
        // Whole numbers and enums do not blend: the start shows at 0 and the end from the first
        // progress above it. An undefined end keeps the other one on show.
        current = to.is_undefined() ? from : p > 0 ? to : from;
        return false;
    }
    if (to.type() == V::T_INT || to.type() == V::T_ENUM) {
        current = from.is_undefined() ? to : p > 0 ? to : from;
        return false;
    }
    if (from.is_string() || to.is_string()) {
        V before = current;
        // Strings switch as soon as the progress leaves 0, and report the change as lengths do.
        current = p != 0 || std::isnan(p) ? to : from;
        return !current.equal(before);
    }
    double a = number_of(from), b = number_of(to);
    // Plain numbers, durations and angles end up here: 0.2 to 1.0 at 0.5 gives 0.6.
    current = V(a + (b - a) * p);
    return false;
}

void property_ctx::apply(const element_context& ctx, style& st) const {
    // The list exists for the transform property alone, so it is tested before the property id.
    if (current_transforms) {
        st.transforms = current_transforms;
        return;
    }
    switch (property) {
    // A missing shadow is written as well and clears the style's list, while the gradients below
    // leave the style untouched when there is none.
    case P_TEXT_SHADOW: st.text_shadow = resource_of<shadow_def>(current); return;
    case P_BOX_SHADOW: st.box_shadow = resource_of<shadow_def>(current); return;
    case P_BACKGROUND_GRADIENT:
        if (gradient* g = resource_of<gradient>(current)) st.background_gradient = g;
        return;
    case P_FOREGROUND_GRADIENT:
        if (gradient* g = resource_of<gradient>(current)) st.foreground_gradient = g;
        return;
    case P_BACKGROUND_IMAGE: case P_FOREGROUND_IMAGE:
        // The morphing image stands in through provide_*_image; a generic
        // image value (keyframes) changes nothing here.
        return;
    default: break;
    }
    // Nothing to show means the style keeps what it has.
    if (current.is_undefined()) return;
    V one = current;
    set_attribute_value(ctx, st, property, tool::slice<V>(&one, 1), nullptr);
}

void fill_property_ctx(view& v, element* el, property_ctx& ctx, const style* F, const style* I, ctx_rows rows,
                       tool::handle<gool::morphing_image>* morph) {
    const bool transition = rows == ctx_rows::transition;
    // A context may be filled again. A transform list left over from before would make morph and
    // apply treat the property as a transform.
    ctx.from_transforms = ctx.to_transforms = ctx.current_transforms = nullptr;
    ctx.from = ctx.to = ctx.current = V();
    bool current_set = false;
    switch (ctx.property) {
    case P_DISPLAY: case P_VISIBILITY: case P_POSITION: {
        if (ctx.property == P_POSITION && !transition) goto generic;
        auto code = [&](const style* s) -> int {
            const code_v& c = ctx.property == P_DISPLAY ? s->display
                              : ctx.property == P_VISIBILITY ? s->visibility
                                                               : s->position;
            // An unset keyword reads as 0, so unset and an explicit 0 count as equal.
            return c.is_undefined() ? 0 : c.raw();
        };
        ctx.from = V(code(I));
        ctx.to = V(code(F));
        ctx.done = ctx.from.equal(ctx.to);
        break;
    }
    case P_TEXT_SHADOW: {
        const shadow_def* a = I->text_shadow.get();
        const shadow_def* b = F->text_shadow.get();
        ctx.from = resource_value(const_cast<shadow_def*>(a));
        ctx.to = resource_value(const_cast<shadow_def*>(b));
        // A copy, since morph rewrites it while a remains the start.
        ctx.current = resource_value(copy_shadows(a, false).get());
        current_set = true;
        // A list on one side alone is incompatible too, so a text shadow that appears or
        // disappears does so at once, unlike a box shadow.
        ctx.done = !shadows_compatible(a, b);
        break;
    }
    case P_MIN_HEIGHT: case P_MAX_HEIGHT: case P_MIN_WIDTH: case P_MAX_WIDTH: {
        unsigned box = ctx.property == P_MIN_HEIGHT || ctx.property == P_MAX_HEIGHT ? P_HEIGHT : P_WIDTH;
        auto read = [&](const style* s) {
            V val = s->to_value(ctx.property);
            // An unset or auto limit borrows the size itself: with width 200px, a min-width going
            // from auto to 300px starts at 200px.
            return is_auto_like(val) ? s->to_value(box) : val;
        };
        ctx.from = read(I);
        ctx.to = read(F);
        ctx.done = ctx.from.equal(ctx.to);
        break;
    }
    case P_BACKGROUND_IMAGE: case P_FOREGROUND_IMAGE: {
        if (!transition) goto generic;
        bool back = ctx.property == P_BACKGROUND_IMAGE;
        const image_ref& a = back ? I->background.image : I->foreground.image;
        const image_ref& b = back ? F->background.image : F->foreground.image;
        gool::image* ai = a.is_null() ? nullptr : a.rec->image.get();
        gool::image* bi = b.is_null() ? nullptr : b.rec->image.get();
        ctx.from = resource_value(ai);
        ctx.to = resource_value(bi);
        // Blending needs two different images; otherwise the end shows at once.
        ctx.done = !ai || !bi || ai == bi;
        if (!ctx.done) {
            tool::handle<gool::morphing_image> m(new gool::morphing_image(ai, bi, 0));
            // The caller gets the same object that current holds, so progress set by morph shows
            // in both.
            if (morph) *morph = m;
            ctx.current = resource_value(m.get());
            current_set = true;
        }
        break;
    }
    case P_LEFT: case P_TOP: {
        if (!transition) goto generic;
        bool top = ctx.property == P_TOP;
        // Both ends are brought to dips first, so morph need not convert units.
        ctx.from = dips_of(v, el, top ? I->top : I->left, top);
        ctx.to = dips_of(v, el, top ? F->top : F->left, top);
        ctx.done = ctx.from.equal(ctx.to);
        break;
    }
    case P_OPACITY: {
        if (!transition) goto generic;
        ctx.from = I->to_value(P_OPACITY);
        ctx.to = F->to_value(P_OPACITY);
        ctx.done = ctx.from.equal(ctx.to);
        // Unset opacity means opaque. Left undefined it would count as 0 in number_of, and the
        // element would fade in from nothing.
        if (ctx.from.is_undefined()) ctx.from = V(1.0);
        if (ctx.to.is_undefined()) ctx.to = V(1.0);
        break;
    }
    case P_TRANSFORM: {
        transforms* a = I->transforms.get();
        transforms* b = F->transforms.get();
        if (!a && !b) {
            ctx.done = true;
            break;
        }
        // A missing side gets the initial form of the other side's list, so that there is
        // something to blend with.
        if (!a) ctx.from_transforms = b->make_initial(), ctx.to_transforms = b;
        else if (!b) ctx.from_transforms = a, ctx.to_transforms = a->make_initial();
        else ctx.from_transforms = a, ctx.to_transforms = b;
        ctx.done = !ctx.from_transforms->is_compatible(ctx.to_transforms.get()) ||
                   ctx.from_transforms->is_identical(ctx.to_transforms.get());
        // When done, the list stays empty here, and morph fills it from the end list.
        if (!ctx.done) ctx.current_transforms = ctx.from_transforms->clone();
        current_set = true;
        break;
    }
    case P_BOX_SHADOW: {
        const shadow_def* a = I->box_shadow.get();
        const shadow_def* b = F->box_shadow.get();
        if (!a && !b) {
            ctx.done = true;
            break;
        }
        // A missing shadow is replaced by a transparent copy of the other side, so the shadow
        // fades in or out in its place.
        tool::handle<shadow_def> fa = a ? tool::handle<shadow_def>(const_cast<shadow_def*>(a)) : copy_shadows(b, true);
        tool::handle<shadow_def> fb = b ? tool::handle<shadow_def>(const_cast<shadow_def*>(b)) : copy_shadows(a, true);
        ctx.from = resource_value(fa.get());
        ctx.to = resource_value(fb.get());
        ctx.current = resource_value(copy_shadows(fa.get(), false).get());
        current_set = true;
        // Two given lists alone can fail to match; a transparent copy has the same kinds and
        // length as its source.
        ctx.done = a && b && !shadows_compatible(a, b);
        break;
    }
    case P_BACKGROUND_GRADIENT: case P_FOREGROUND_GRADIENT: {
        bool back = ctx.property == P_BACKGROUND_GRADIENT;
        gradient* a = back ? I->background_gradient.get() : I->foreground_gradient.get();
        gradient* b = back ? F->background_gradient.get() : F->foreground_gradient.get();
        ctx.from = resource_value(a);
        ctx.to = resource_value(b);
        // Gradients blend stop by stop, which needs the same kind and the same number of stops.
        ctx.done = !a || !b || a->kind() != b->kind() || a->stops.size() != b->stops.size();
        if (a) {
            // The clone takes the changes, so the start style's gradient is not touched.
            tool::handle<gradient> c(a->clone());
            ctx.current = resource_value(c.get());
        }
        current_set = true;
        break;
    }
    default:
    generic:
        ctx.from = I->to_value(ctx.property);
        ctx.to = F->to_value(ctx.property);
        ctx.done = ctx.from.equal(ctx.to);
        break;
    }
    if (ctx.done) ctx.current = ctx.to;
    else if (!current_set) ctx.current = ctx.from;
}

} // namespace html
