/*
 * Holds the ordered step list of a transform and implements its translation and rotation kinds.
 * The list methods pair steps by index and leave the work to each step's virtual methods;
 * comparing the kinds beforehand is what lets a step's morph cast its two ends unchecked. Lengths
 * stay unresolved in the steps and become pixels only in apply, against the element's border box,
 * so one list can give different matrices for different elements.
 */
#include "html/css/transforms.h"
#include <cmath>
#include "html/css/pixels.h"
#include "html/dom/element.h"
#include "tool/function_value.h"
#include "tool/hash.h"

namespace html {

namespace {

using matrix = gool::geom::trans_affine<float>;

// The border-box size that percentages of a step refer to; empty without an
// element or without layout.
gool::geom::size_t<int> box_of(view& v, element* el) {
    if (!el) return {};
    gool::geom::rect_t<int> b = el->border_box(v);
    return b.size();
}

tool::value call(const char16_t* name, std::initializer_list<tool::value> args) {
    tool::value f = tool::value::make_function(tool::ustring(name));
    for (const tool::value& a : args) f.get_function()->push(a);
    return f;
}

// Truncated toward zero; NaN gives 0 and values past the range clamp.
int to_int(double d) {
    // NaN is the one value unequal to itself. All three tests must precede the cast, since
    // converting NaN or a number outside the int range is undefined.
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negated literal
    // would have a wider type.
    if (d <= -2147483648.0) return -2147483647 - 1;
    return int(d);
}

} // namespace

// ---- the list ----

transforms::~transforms() { steps.clear(); }

// A negative index gives the null handle too. The result is a reference into the array, so it must
// not be kept across a change of steps.
const tool::handle<transform_t>& transforms::step(int i) const {
    if (i < 0 || i >= steps.size()) return tool::handle<transform_t>::null_handle();
    return steps[i];
}

// The new list has the same kinds in the same order, so it is compatible with this one and can
// stand in as an end of a morph.
transforms* transforms::make_initial() const {
    auto* t = new transforms();
    t->steps.reserve(size_t(steps.size()));
    for (const tool::handle<transform_t>& s : steps) t->steps.push(tool::handle<transform_t>(s->make_initial()));
    return t;
}

// The steps are copied as well as the list, so morphing the clone leaves this list's steps alone.
transforms* transforms::clone() const {
    auto* t = new transforms();
    t->steps.reserve(size_t(steps.size()));
    for (const tool::handle<transform_t>& s : steps) t->steps.push(tool::handle<transform_t>(s->clone()));
    return t;
}

bool transforms::is_compatible(const transforms* other) const {
    // Null counts as a list without steps, so only an empty list is compatible with it.
    int n = other ? other->steps.size() : 0;
    if (steps.size() != n) return false;
    for (int i = 0; i < n; ++i)
        if (steps[i]->kind() != other->steps[i]->kind()) return false;
    return true;
}

bool transforms::is_identical(const transforms* other) const {
    // Owns the temporary list until the comparison is done; other is just a plain pointer into it.
    // A list holding scale(1,1) is identical to null this way, one holding scale(2,1) is not.
    tool::handle<transforms> initial;
    if (!other) {
        initial = make_initial();
        other = initial.get();
    }
    if (steps.size() != other->steps.size()) return false;
    for (int i = 0; i < steps.size(); ++i)
        if (!other->steps[i]->is_identical(steps[i].get())) return false;
    return true;
}

bool transforms::is_identical(const transforms* a, const transforms* b) {
    // Two nulls are identical through this test. A single null never matches here, even for a list
    // that the member function would find identical to null.
    if (a == b) return true;
    if (!a || !b) return false;
    return a->is_identical(b);
}

void transforms::morph(view& v, element* el, const transforms* from, const transforms* to, float ratio) {
    // Steps of other kinds cannot be interpolated; callers check first, and a
    // list that slips through is left as it is.
    if (!is_compatible(from) || !is_compatible(to)) return;
    // A null from or to passes the check above only when this list is empty, and then the loop
    // does not run, so null is never dereferenced.
    for (int i = 0; i < steps.size(); ++i) steps[i]->morph(v, el, from->step(i).get(), to->step(i).get(), ratio);
}

void transforms::apply(view& v, element* el, gool::geom::trans_affine<float>& m) const {
    // The decrement in the condition makes i run from the last index down to 0. For a translate
    // followed by a rotate, the rotate is multiplied in first.
    for (int i = steps.size(); i-- > 0;)
        if (steps[i]) steps[i]->apply(v, el, m);
}

unsigned transforms::hash() const {
    unsigned h = unsigned(steps.size());
    for (int i = steps.size() - 1; i >= 0; --i) h = tool::hash_combine(h, steps[i]->hash());
    return h;
}

// ---- translation ----

x_translation::x_translation() : x(0, size_v::PPX), y(0, size_v::PPX) {}
// The base is built afresh instead of copied, so the copy takes over the lengths but none of the
// original's resource state.
x_translation::x_translation(const x_translation& o) : transform_t(), x(o.x), y(o.y) {}

void x_translation::apply(view& v, element* el, matrix& m) const {
    gool::geom::size_t<int> box = box_of(v, el);
    // Each length is resolved against the whole box and only the matching side is taken: 50% on
    // both axes of a 200 by 100 box gives 100 and 50.
    float tx = pixels(v, el, x, box).width_f();
    float ty = pixels(v, el, y, box).height_f();
    m.multiply(matrix(1, 0, 0, 1, tx, ty));
}

// The lengths end up unset, not at the constructor's 0 in physical pixels.
transform_t* x_translation::make_initial() const {
    auto* t = new x_translation();
    t->x.clear();
    t->y.clear();
    return t;
}

bool x_translation::is_identical(const transform_t* other) const {
    if (!other || other->kind() != TRANSLATION) return false;
    auto* o = static_cast<const x_translation*>(other);
    return x == o->x && y == o->y;
}

void x_translation::morph(view& v, element* el, const transform_t* from, const transform_t* to, float ratio) {
    auto* f = static_cast<const x_translation*>(from);
    auto* t = static_cast<const x_translation*>(to);
    x.morph(v, el, f->x, t->x, ratio);
    y.morph(v, el, f->y, t->y, ratio);
}

tool::ustring x_translation::to_string() const {
    tool::ustring s(u"translate(");
    s += x.to_string();
    s += u',';
    s += y.to_string();
    s += u')';
    return s;
}

tool::value x_translation::to_value() const { return call(u"translate", {x.to_value(), y.to_value()}); }

// Swapping x and y gives the same sum; is_identical tells such steps apart.
unsigned x_translation::hash() const { return x.hash() + y.hash(); }

// ---- rotation ----

void x_rotation::apply(view& v, element* el, matrix& m) const {
    float c = std::cos(angle), s = std::sin(angle);
    // Both lengths are needed; an origin with just one of them set is ignored.
    if (origin_x.is_defined() && origin_y.is_defined()) {
        gool::geom::size_t<int> box = box_of(v, el);
        float ox = pixels(v, el, origin_x, box).width_f();
        float oy = pixels(v, el, origin_y, box).height_f();
        // The order matters: move the origin to 0,0, turn, then move back. With origin 50,50 the
        // point 50,50 goes to 0,0, stays there during the turn and returns to 50,50, so the origin
        // is the fixed point.
        m.multiply(matrix(1, 0, 0, 1, -ox, -oy));
        m.multiply(matrix(c, s, -s, c, 0, 0));
        m.multiply(matrix(1, 0, 0, 1, ox, oy));
    } else {
        m.multiply(matrix(c, s, -s, c, 0, 0));
    }
}

transform_t* x_rotation::make_initial() const { return new x_rotation(); }

bool x_rotation::is_identical(const transform_t* other) const {
    if (!other || other->kind() != ROTATION) return false;
    auto* o = static_cast<const x_rotation*>(other);
    return angle == o->angle && origin_x == o->origin_x && origin_y == o->origin_y;
}

void x_rotation::morph(view&, element*, const transform_t* from, const transform_t* to, float ratio) {
    float a = static_cast<const x_rotation*>(from)->angle;
    float b = static_cast<const x_rotation*>(to)->angle;
    // Plain linear, with no search for the shorter way round: from 350 to 10 degrees the halfway
    // angle is 180.
    angle = a + (b - a) * ratio;
}

tool::ustring x_rotation::to_string() const {
    tool::ustring s;
    // The fraction is cut off, not rounded: 45.7 degrees prints as rotate(45).
    s.format(u"rotate(%d)", to_int(double(angle) * 180.0 / M_PI));
    return s;
}

tool::value x_rotation::to_value() const { return call(u"rotate", {tool::value::make_angle(angle)}); }

unsigned x_rotation::hash() const {
    // The angle counts in whole thousandths of a radian, 1.5708 as 1570, so very close angles can
    // share a hash; to_int keeps huge angles defined.
    return origin_x.hash() + origin_y.hash() + unsigned(to_int(double(angle) * 1000));
}

} // namespace html
