#pragma once
// The scaling, skew and matrix steps of a transform list, and the readers
// and printers of "transform" and "transform-origin".
#include "html/css/transforms.h"
#include "tool/slice.h"

namespace html {

class style;

class x_scaling : public transform_t {
public:
    uint32_t kind() const override { return SCALING; }
    void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const override;
    transform_t* make_initial() const override { return new x_scaling(); }
    transform_t* clone() const override { return new x_scaling(*this); }
    bool is_identical(const transform_t* other) const override;
    void morph(view& v, element* el, const transform_t* from, const transform_t* to, float ratio) override;
    tool::ustring to_string() const override; // "scale(2.000000,2.000000)"
    tool::value to_value() const override;
    unsigned hash() const override;

    float x = 1;
    float y = 1;
};

class x_skew : public transform_t {
public:
    uint32_t kind() const override { return SKEW; }
    void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const override;
    transform_t* make_initial() const override { return new x_skew(); }
    transform_t* clone() const override { return new x_skew(*this); }
    bool is_identical(const transform_t* other) const override;
    void morph(view& v, element* el, const transform_t* from, const transform_t* to, float ratio) override;
    // Degrees, so that the text reads back as the same angle: "skew(10,10)".
    tool::ustring to_string() const override;
    tool::value to_value() const override;
    unsigned hash() const override;

    float x = 0; // radians
    float y = 0;
};

class x_matrix : public transform_t {
public:
    uint32_t kind() const override { return MATRIX; }
    void apply(view& v, element* el, gool::geom::trans_affine<float>& m) const override;
    transform_t* make_initial() const override { return new x_matrix(); }
    transform_t* clone() const override { return new x_matrix(*this); }
    // Each number within 1e-7.
    bool is_identical(const transform_t* other) const override;
    // A matrix does not interpolate: the step stays as it is.
    void morph(view&, element*, const transform_t*, const transform_t*, float) override {}
    tool::ustring to_string() const override; // "matrix(1,0,0,1,5,0)"
    tool::value to_value() const override;
    unsigned hash() const override;

    // sx, shy, shx, sy, tx, ty
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The values of "transform" as a new list: none gives an empty list; null for
// an empty or invalid list.
tool::handle<transforms> parse_transform(tool::slice<tool::value> values);
// The steps' texts joined by one space; empty for null.
tool::ustring transform_style_string(const transforms* list);
// "transform-origin": one or two lengths (a bare number is dips); one value
// sets both axes; a second value that is no length clears x.
void parse_transform_origin(style& st, tool::slice<tool::value> values);

} // namespace html
