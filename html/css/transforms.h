#pragma once
// The "transform" list of a computed style:
//   html::transform_t     one step; its kinds turn themselves into a matrix,
//                         compare, interpolate and print
//   html::transforms      the steps in source order
//   html::x_translation   kind 0, translate(x, y)
//   html::x_rotation      kind 1, rotate(angle) about an optional origin
// Scaling, skew and matrix steps (kinds 2 to 4) belong to the transform value
// readers. A list applied to a matrix multiplies its steps in from the last
// to the first.
#include <cstdint>
#include "gool/geom.h"
#include "html/css/size_v.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace html {

class view;
class element;

class transform_t : public tool::resource {
public:
    enum kind_t : uint32_t { TRANSLATION = 0, ROTATION = 1, SCALING = 2, SKEW = 3, MATRIX = 4 };

    virtual uint32_t kind() const = 0;
    // Multiplies the step's matrix into `m` (m becomes m followed by the step).
    virtual void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const = 0;
    // A new step of the same kind with identity values; the caller takes it.
    virtual transform_t* make_initial() const = 0;
    // A new step of the same kind with the same values; the caller takes it.
    virtual transform_t* clone() const = 0;
    // Same kind and equal values.
    virtual bool is_identical(const transform_t* other) const = 0;
    // This step becomes `from` to `to` at `ratio`; both are of this kind.
    virtual void morph(view& v, element* el, const transform_t* from, const transform_t* to, float ratio) = 0;
    // The step as CSS text, "translate(10px,0)".
    virtual tool::ustring to_string() const = 0;
    // The step as a function-call value, "translate"(x, y).
    virtual tool::value to_value() const = 0;
    virtual unsigned hash() const = 0;
};

class transforms : public tool::resource {
public:
    transforms() = default;
    ~transforms() override;

    // The step at i; the shared null handle past the end.
    const tool::handle<transform_t>& step(int i) const;

    // New lists (the caller takes them): every step's make_initial or clone.
    transforms* make_initial() const;
    transforms* clone() const;
    // As many steps, and the same kind at each position.
    bool is_compatible(const transforms* other) const;
    // With null: against this list's make_initial, so identity steps equal
    // no transform. Otherwise as many steps, each identical.
    bool is_identical(const transforms* other) const;
    // Same object; false when either is null; else a->is_identical(b).
    static bool is_identical(const transforms* a, const transforms* b);
    // Every step i morphs between from's and to's step i. The three lists
    // must be compatible (callers check is_compatible first); otherwise
    // nothing changes.
    void morph(view& v, element* el, const transforms* from, const transforms* to, float ratio);
    // The step count folded with each step's hash from the last to the first.
    unsigned hash() const;
    // Applies the steps to the matrix from the last to the first.
    void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const;

    tool::array<tool::handle<transform_t>> steps;
};

class x_translation : public transform_t {
public:
    x_translation(); // 0 in physical pixels on both axes
    x_translation(const x_translation& o);

    uint32_t kind() const override { return TRANSLATION; }
    // Percentages refer to the element's border box: x to its width, y to
    // its height.
    void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const override;
    transform_t* make_initial() const override;
    transform_t* clone() const override { return new x_translation(*this); }
    bool is_identical(const transform_t* other) const override;
    void morph(view& v, element* el, const transform_t* from, const transform_t* to, float ratio) override;
    tool::ustring to_string() const override;
    tool::value to_value() const override;
    unsigned hash() const override;

    size_v x;
    size_v y;
};

class x_rotation : public transform_t {
public:
    x_rotation() = default;

    uint32_t kind() const override { return ROTATION; }
    // About the origin when both origin lengths are set (resolved against
    // the border box like a translation), else about the box's corner.
    void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const override;
    transform_t* make_initial() const override;
    transform_t* clone() const override { return new x_rotation(*this); }
    bool is_identical(const transform_t* other) const override;
    // Only the angle moves; the origin stays this step's own.
    void morph(view& v, element* el, const transform_t* from, const transform_t* to, float ratio) override;
    // compat: whole degrees without a unit, "rotate(90)"; stored styles and
    // scripts read this form.
    tool::ustring to_string() const override;
    tool::value to_value() const override;
    unsigned hash() const override;

    float angle = 0; // radians
    size_v origin_x; // not set when no origin was given
    size_v origin_y;
};

} // namespace html
