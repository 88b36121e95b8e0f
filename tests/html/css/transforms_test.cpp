/*
 * Exercises transform steps and shadow chains as objects built in code, without any CSS text.
 * Small factories make a step, a list of steps or a chain of shadows and hand them back in owning
 * handles. The tests then apply steps to a matrix, or compare, clone, hash and morph whole lists.
 * Percentages need a border box to refer to, which a stub element supplies; the morph tests pass a
 * null element instead.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "html/css/shadow_def.h"
#include "html/css/transforms.h"
#include "html/dom/element.h"
#include "../fake_view.h"

using html::size_v;
using matrix = gool::geom::trans_affine<float>;

namespace {

// An element laid out at a fixed border box.
struct boxed_element : html::element {
    explicit boxed_element(int w, int h) : element(html::tag::DIV), box(0, 0, w, h) {}
    // The view and the flags are ignored, so percentages resolve against the stored box without a
    // layout pass.
    gool::geom::rect_t<int> border_box(html::view&, unsigned) const override { return box; }
    gool::geom::rect_t<int> box;
};

// Sizes count thousandths, so pct(50) stores 50000.
size_v pct(int p) { return size_v(p * 1000, size_v::PR); }
size_v px(int p) { return size_v(p * 1000, size_v::PX); }

tool::handle<html::transform_t> translate(size_v x, size_v y) {
    auto* t = new html::x_translation();
    t->x = x;
    t->y = y;
    return tool::handle<html::transform_t>(t);
}
// The angle is in radians, and the origin keeps its default.
tool::handle<html::transform_t> rotate(float a) {
    auto* r = new html::x_rotation();
    r->angle = a;
    return tool::handle<html::transform_t>(r);
}
tool::handle<html::transforms> list(std::initializer_list<tool::handle<html::transform_t>> steps) {
    tool::handle<html::transforms> l(new html::transforms());
    for (const auto& s : steps) l->steps.push(s);
    return l;
}

// Only the kind and x vary; the other fields keep their defaults. The new shadow has to hold its
// own reference to next, because in shadow(1, 1, shadow(2, 3)) the handle of the inner one is a
// temporary that dies with the statement.
tool::handle<html::shadow_def> shadow(uint32_t kind, int x, html::shadow_def* next = nullptr) {
    tool::handle<html::shadow_def> s(new html::shadow_def());
    s->kind = kind;
    s->x = px(x);
    s->next = next;
    return s;
}

} // namespace

TEST(transforms, translation_percentages_refer_to_the_border_box) {
    html_test::fake_view v;
    tool::handle<boxed_element> el(new boxed_element(200, 100));
    matrix m;
    // 50% of the width 200 is 100, and 25% of the height 100 is 25.
    translate(pct(50), pct(25))->apply(v, el, m);
    EXPECT_FLOAT_EQ(m.tx, 100);
    EXPECT_FLOAT_EQ(m.ty, 25);

    // A new translation starts at a real zero in PPX, not at an undefined size.
    html::x_translation fresh;
    EXPECT_EQ(fresh.x.units(), size_v::PPX);
    EXPECT_EQ(fresh.x.number(), 0);
    EXPECT_EQ(fresh.y.units(), size_v::PPX);
}

TEST(transforms, rotation_about_an_origin) {
    html_test::fake_view v;
    tool::handle<boxed_element> el(new boxed_element(100, 100));
    html::x_rotation r;
    // A quarter turn about the centre (50, 50) takes the corner (0, 0), which lies at (-50, -50)
    // from it, to (50, -50) from it, that is to (100, 0).
    r.angle = float(M_PI / 2);
    r.origin_x = pct(50);
    r.origin_y = pct(50);
    matrix m;
    r.apply(v, el, m);
    // The corner (0, 0) lands where the translation part of the matrix points.
    EXPECT_NEAR(m.tx, 100, 1e-4);
    EXPECT_NEAR(m.ty, 0, 1e-4);
    // The text gives whole degrees and leaves the origin out, although one is set.
    EXPECT_EQ(tool::string(r.to_string()), "rotate(90)");

    // Angles past the integer range print and hash without overflow.
    r.angle = std::nanf("");
    EXPECT_EQ(tool::string(r.to_string()), "rotate(0)");
    r.angle = 1e30f;
    EXPECT_EQ(tool::string(r.to_string()), "rotate(2147483647)");
    // There is no result to compare: the call makes the hash convert the huge angle that is still
    // set.
    r.hash();
}

TEST(transforms, identity_and_compatibility) {
    auto identity = list({translate(px(0), px(0)), rotate(0)});
    // Against null, a list is identical when its steps together change nothing, so a shift of 5px
    // fails below. Against another list the steps themselves count, and two lists without effect
    // still differ if one has more steps.
    EXPECT_TRUE(identity->is_identical(nullptr));
    EXPECT_FALSE(identity->is_identical(list({translate(px(0), px(0))})));
    EXPECT_FALSE(list({translate(px(5), px(0))})->is_identical(nullptr));
    EXPECT_TRUE(html::transforms::is_identical(identity, identity));
    // The static form is stricter than the member: here null does not stand for a list without
    // effect.
    EXPECT_FALSE(html::transforms::is_identical(identity, nullptr));

    // Steps are matched by position, so the same two steps in swapped order are not compatible.
    EXPECT_FALSE(list({translate(px(1), px(1)), rotate(1)})->is_compatible(list({rotate(1), translate(px(1), px(1))})));
    EXPECT_TRUE(list({})->is_compatible(list({})));
    // An index past the end gives a null handle, so callers have to test it before use.
    EXPECT_TRUE(identity->step(5).is_null());

    tool::handle<html::transforms> copy(identity->clone());
    EXPECT_TRUE(copy->is_identical(identity));
    EXPECT_EQ(copy->hash(), identity->hash());
}

TEST(transforms, rotation_morph_keeps_its_own_origin) {
    html_test::fake_view v;
    auto from = list({rotate(0)});
    auto to = list({rotate(float(M_PI))});
    tool::handle<html::transforms> now(to->make_initial());
    // This pointer is read again after each morph, which relies on the list keeping its step
    // object and updating it in place.
    auto* step = static_cast<html::x_rotation*>(now->steps[0].get());
    step->origin_x = px(10);
    step->origin_y = px(20);
    now->morph(v, nullptr, from, to, 0.5f);
    // Halfway from 0 to pi. Only the angle comes from the two ends, whose origins are unset; the
    // origin set above survives.
    EXPECT_FLOAT_EQ(step->angle, float(M_PI / 2));
    EXPECT_EQ(step->origin_x, px(10));
    EXPECT_EQ(step->origin_y, px(20));

    // Lists of other shapes are left alone instead of read past their end.
    now->morph(v, nullptr, list({}), list({translate(px(1), px(1))}), 0.5f);
    EXPECT_FLOAT_EQ(step->angle, float(M_PI / 2));
}

TEST(shadow_def, identity_and_compatibility) {
    // Kinds 0, 255 and 0xFFFFFFFF count as the same kind, and the hash has to agree with that for
    // 0 and 255.
    EXPECT_TRUE(html::shadow_def::is_identical(shadow(255, 1), shadow(0, 1)));
    EXPECT_TRUE(html::shadow_def::is_identical(shadow(0xFFFFFFFF, 1), shadow(0, 1)));
    EXPECT_EQ(shadow(255, 1)->hash(), shadow(0, 1)->hash());

    auto first = shadow(1, 1);
    auto pair = shadow(1, 1, shadow(2, 3));
    // The whole chain is compared. Both orders are tried because the longer chain may be on either
    // side.
    EXPECT_FALSE(html::shadow_def::is_identical(pair, first));
    EXPECT_FALSE(html::shadow_def::is_identical(first, pair));
    EXPECT_TRUE(html::shadow_def::is_identical(pair, pair));
    EXPECT_FALSE(html::shadow_def::is_identical(pair, nullptr));

    auto moved = shadow(1, 7, shadow(2, 9));
    // Compatibility ignores the offsets: 1 and 3 against 7 and 9 still match, since the kinds and
    // the chain length agree. A chain of another length does not.
    EXPECT_TRUE(pair->is_compatible(moved));
    EXPECT_FALSE(html::shadow_def::is_identical(pair, moved));
    EXPECT_FALSE(pair->is_compatible(first));
}

TEST(shadow_def, shared_inherit_shadow) {
    // Every call returns the same object, so a change made through this pointer would show up for
    // all its users.
    html::shadow_def* s = html::shadow_def::inherit_shadow();
    EXPECT_EQ(s, html::shadow_def::inherit_shadow());
    EXPECT_EQ(s->kind, 255u);
    EXPECT_TRUE(s->x.is_undefined() && s->y.is_undefined() && s->blur.is_undefined() && s->spread.is_undefined());
    EXPECT_TRUE(s->color.is_undefined());
    EXPECT_TRUE(s->next.is_null());
    // An undefined x compares equal to the 0px that the factory sets.
    EXPECT_TRUE(html::shadow_def::is_identical(s, shadow(255, 0)));
    EXPECT_EQ(tool::chars("shadow_def"), s->class_name());
}
