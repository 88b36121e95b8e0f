/*
 * Overrides of the graphics primitives append their arguments to public vectors or overwrite plain
 * fields, so a test calls a composite operation of the base class and then reads what arrived.
 * Paths come from create_path as recording_path objects, and draw_path copies their commands into
 * a figure. States sit on a real stack, while clips and layers are bare counters that pushes raise
 * and pops lower; clip_ok and layer_pop_fails make these operations refuse on demand. Scaling,
 * translating and transforming act on a real matrix, so coordinate conversions give usable
 * numbers.
 */
#pragma once
// A drawing surface that records what the base class asks of the primitive
// operations, with a fake image and brush to drive it.
#include <string>
#include <vector>
#include "gool/brush.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "recording_path.h"

namespace test {

using namespace gool;

class test_image : public image {
public:
    explicit test_image(sizei size, bool solid = false, argb color = 0) : size(size), solid(solid), color(color) {}
    sizei dim() const override { return size; }
    // The rectangle is ignored: one answer holds for the whole image. When solid is false, out
    // keeps the caller's value, so the result has to be checked before the colour is used.
    bool is_solid_color(const recti&, argb& out) override {
        if (solid) out = color;
        return solid;
    }
    sizei size;
    bool solid;
    argb color;
};

class test_brush : public brush {
public:
    unsigned type() const override { return SOLID; }
    // The fill and stroke colours differ, so a test can tell from fill_color and stroke_color
    // which of the two calls was made.
    void fill(graphics* g) const override { g->set_fill(argb(0xFF112233)); }
    void stroke(graphics* g) const override { g->set_stroke(argb(0xFF445566)); }
};

// An override hides the base's other overloads of the same name; the using declarations bring them
// back, so that tests can call them on this type.
class recording_surface : public graphics {
public:
    using graphics::dash_style;
    using graphics::do_push_layer;
    using graphics::draw;
    using graphics::draw_line;
    using graphics::draw_path;
    using graphics::draw_rectangle;
    using graphics::fill;
    using graphics::push_clip;
    using graphics::screen_to_world;
    using graphics::set_fill;
    using graphics::set_stroke;
    using graphics::transform;
    using graphics::world_to_screen;

    // clip_bounds is inherited. No override below changes it, push_clip included.
    explicit recording_surface(bool transparent = false) : graphics(transparent) { clip_bounds = recti(0, 0, 1000, 1000); }

    struct fill_rec {
        argb color;
        recti area;
    };
    struct image_rec {
        rectf dst;
        recti src;
        uint8_t opacity;
    };
    // One record serves all shapes, and fields that do not belong to the kind stay empty. For
    // ellipses and rectangles, at and size hold the first two arguments unconverted.
    struct figure {
        std::string kind; // "path", "polygon", "ellipse", "rectangle"
        bool stroke, fill;
        std::vector<path_cmd> cmds;      // of a path
        std::vector<pointf> points;      // of a polygon
        pointf at;
        sizef size;
    };

    void fill(argb c, const recti& r) override { fills.push_back({c, r}); }
    // The sizei argument is dropped, so in fills this call looks the same as the one above.
    void fill(argb c, const recti& r, const sizei&) override { fills.push_back({c, r}); }
    // These overloads leave just a name in log. Its order holds among the log entries, not against
    // fills, images or figures.
    void fill(argb, const path*) override { log.push_back("fill path"); }
    void fill(image*, const path*) override { log.push_back("fill image path"); }
    void fill(const brush*, const recti&) override { log.push_back("fill brush"); }
    void draw(const path*, argb, float) override { log.push_back("draw path"); }
    void draw_line_v(const recti&, argb, int, int, tool::t_value<int>) override {}
    void draw_line_h(const recti&, argb, int, int, tool::t_value<int>) override {}
    void draw_line(pointf, pointf, argb, int) override {}
    // draw_path casts its argument back to recording_path, so it depends on this choice of type.
    tool::handle<path> create_path() override { return tool::handle<path>(new recording_path()); }
    application* app() override { return nullptr; }
    // A refused rectangle is recorded too: clips lists the attempts, open_clips counts those that
    // took effect. A caller that pops after a refusal drives open_clips below its balance.
    bool push_clip(const recti& r) override {
        clips.push_back(r);
        if (!clip_ok) return false;
        ++open_clips;
        return true;
    }
    // Ignores clip_ok and adds nothing to clips, but shares the counter with the rectangle form
    // because pop_clip serves both.
    bool push_clip(const path*) override { ++open_clips; return true; }
    void pop_clip(bool) override { --open_clips; }
    // The new offset replaces the old one, which is returned so the caller can put it back. After
    // offset({3, 4}), offset({1, 1}) returns (3, 4) and leaves (1, 1), not their sum.
    pointi offset(pointi by) override { pointi o = at; at = by; return o; }
    bool set_antialiasing(bool on) override { bool was = aa; aa = on; return was; }
    // Gives out the live registers. Push and pop copy values from and into this same object, so
    // the pointer stays good across them.
    state_registers* registers() override { return &current; }
    int n_states() const override { return int(saved.size()); }
    // Returns the index of the saved copy, which is the depth before the push: the first push
    // gives 0, and n_states() is then 1.
    int do_push_state() override {
        saved.push_back(current);
        return int(saved.size()) - 1;
    }
    bool do_pop_state() override {
        if (saved.empty()) return false;
        current = saved.back();
        saved.pop_back();
        return true;
    }
    bool do_push_layer(const rectf&, uint8_t, filter_fn) override { return ++layers, true; }
    bool do_push_layer(const path*, uint8_t) override { return ++layers, true; }
    bool do_push_layer(const bitmap*, bool, uint8_t) override { return ++layers, true; }
    // A refused pop leaves the count alone, so layers still shows the layer as open.
    bool do_pop_layer() override {
        if (layers == 0 || layer_pop_fails) return false;
        --layers;
        return true;
    }
    int n_layers() const override { return layers; }
    CAP_STYLE cap_style() const override { return cap; }
    void cap_style(CAP_STYLE s) override { cap = s; }
    LINE_JOIN line_join() const override { return join; }
    void line_join(LINE_JOIN j, float m) override { join = j, miter = m; }
    void dash_style(DASH_STYLE s) override { dash = s; }
    DASH_STYLE dash_style() const override { return dash; }
    void set_fill(argb c) override { fill_color = c; }
    void set_fill(const linear_brush&) override {}
    void set_fill(const radial_brush&) override {}
    void set_fill(const image*) override {}
    argb get_fill_color() const override { return fill_color; }
    argb get_stroke_color() const override { return stroke_color; }
    void set_stroke(argb c) override { stroke_color = c; }
    void set_stroke(const linear_brush&) override {}
    void set_stroke(const radial_brush&) override {}
    void set_stroke_width(float w) override { stroke_width = w; }
    void draw_ellipse(pointf c, sizef r, bool stroke, bool fill) override {
        figures.push_back({"ellipse", stroke, fill, {}, {}, c, r});
    }
    void draw_rectangle(pointf o, sizef s, bool stroke, bool fill) override {
        figures.push_back({"rectangle", stroke, fill, {}, {}, o, s});
    }
    void draw_line(pointf p1, pointf p2) override { lines.push_back({p1, p2}); }
    // The path must be a recording_path, since the cast is unchecked. The commands are copied, so
    // resetting or reusing the path later does not alter the figure.
    void draw_path(const path* p, bool stroke, bool fill) override {
        figures.push_back({"path", stroke, fill, static_cast<const recording_path*>(p)->cmds, {}, {}, {}});
    }
    void draw_path(const geom::polygon_t<float>& poly, bool stroke, bool fill) override {
        figures.push_back({"polygon", stroke, fill, {}, std::vector<pointf>(poly.begin(), poly.end()), {}, {}});
    }
    void transform(const geom::trans_affine<float>& m) override { mtx.multiply(m); }
    geom::trans_affine<float> transform() const override { return mtx; }
    void reset_transform(const geom::trans_affine<float>& m) override { mtx = m; }
    void translate(pointf by) override { mtx.multiply(geom::trans_affine<float>(1, 0, 0, 1, by.x, by.y)); }
    void rotate(float, pointf) override {}
    // The centre is ignored. The factors go to scales as well as into the matrix, so a test can
    // see the separate calls behind the combined result.
    void scale(sizef by, pointf) override {
        scales.push_back(by);
        mtx.multiply(geom::trans_affine<float>(by.x, 0, 0, by.y, 0, 0));
    }
    void skew(sizef, pointf) override {}
    // Enough for the scale-and-translate matrices the tests use.
    pointf world_to_screen(pointf p) const override { return mtx.transform(p); }
    // Undoes the translation first, then the scale; both scale factors must be non-zero. With sx =
    // 2 and tx = 10, x = 5 goes to 20 on the screen, and (20 - 10) / 2 gives 5 again.
    pointf screen_to_world(pointf p) const override {
        return pointf((p.x - mtx.tx) / mtx.sx, (p.y - mtx.ty) / mtx.sy);
    }
    void do_draw(image*, const rectf& dst, const recti& src, uint8_t opacity) override {
        images.push_back({dst, src, opacity});
    }

    std::vector<fill_rec> fills;
    std::vector<image_rec> images;
    std::vector<figure> figures;
    std::vector<std::pair<pointf, pointf>> lines;
    std::vector<recti> clips;
    std::vector<sizef> scales;
    std::vector<std::string> log;
    int open_clips = 0;
    bool clip_ok = true;
    state_registers current;
    std::vector<state_registers> saved;
    int layers = 0;
    bool layer_pop_fails = false;
    bool aa = false;
    pointi at;
    CAP_STYLE cap = CAP_BUTT;
    LINE_JOIN join = JOIN_MITER;
    float miter = 0;
    DASH_STYLE dash = DASH_DASHED;
    argb fill_color = 0, stroke_color = 0;
    float stroke_width = 0;
    geom::trans_affine<float> mtx;
};

} // namespace test
