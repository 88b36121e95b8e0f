#include "html/layout/text/inline_box.h"
#include <algorithm>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_validation.h"
#include "html/layout/text/text_flow.h"
#include "html/layout/used_size.h"

namespace html::tflow {

namespace {

// From the declared box to the margin box: the inner borders and paddings
// lie inside the declared width.
int side_extra(const layout_data& d, int side) {
    return d.margin[side] + d.border_outer[side] + d.padding_outer[side];
}

} // namespace

int margin_box_width(element& e) {
    const layout_data& d = *e.layout;
    return pos_value(d.width) + side_extra(d, SIDE_LEFT) + side_extra(d, SIDE_RIGHT);
}

int margin_box_height(element& e) {
    const layout_data& d = *e.layout;
    return pos_value(d.height) + side_extra(d, SIDE_TOP) + side_extra(d, SIDE_BOTTOM);
}

void outer_distance(element& e, int out[4]) {
    for (int side = 0; side < 4; ++side) out[side] = side_extra(*e.layout, side);
}

void measure_inline_block(view& v, element& flow_el, int content_width, element& e) {
    int w = computed_width(v, e, content_width);
    if (e.layout->is_valid() && e.layout->width == w) return;
    gool::geom::size_t<int> box{content_width, 0};
    e.measure_borders_x(v, box);
    e.measure_borders_y(v, box);
    set_used_width(v, e, w);
    set_used_height(v, e, computed_height(v, e, box));
}

int inline_min_width(view& v, element& e) {
    if (e.layout->min_content_width == UNDEFINED_INT) e.kind->calc_intrinsic_widths(v, e);
    int w = pos_value(e.layout->min_content_width);
    const style* s = e.style.get();
    if (!s) return w;
    auto fixed = [&](const size_v& l) {
        return l.is_defined() && !l.is_flex() && l.units() != size_v::KEYWORD && !l.is_percent();
    };
    if (fixed(s->width)) w = pos_value(s->width.pixels_n_spring_w(v, &e, 0).pixels);
    if (fixed(s->min_width)) w = std::max(w, pos_value(s->min_width.pixels_n_spring_w(v, &e, 0).pixels));
    if (fixed(s->max_width)) w = std::min(w, pos_value(s->max_width.pixels_n_spring_w(v, &e, 0).pixels));
    return w;
}

int inline_max_width(view& v, element& e) {
    const style* s = e.style.get();
    if (!s) return UNDEFINED_INT;
    // A flexible or keyword width fixes nothing; max-width may.
    bool fixed = s->width.is_defined() && !s->width.is_flex() && s->width.units() != size_v::KEYWORD;
    int w = fixed ? pos_value(s->width.pixels_n_spring_w(v, &e, 0).pixels) : UNDEFINED_INT;
    if (s->max_width.is_defined() && !s->max_width.is_flex()) {
        int m = pos_value(s->max_width.pixels_n_spring_w(v, &e, 0).pixels);
        w = w == UNDEFINED_INT ? m : std::max(w, m);
    }
    return w;
}

int inline_max_content_width(view& v, element& e) {
    if (e.layout->max_content_width == UNDEFINED_INT) e.kind->calc_intrinsic_widths(v, e);
    return pos_value(e.layout->max_content_width);
}

void get_inline_block_metrics(view& v, element& e, int& ascent, int& descent, int& height) {
    height = margin_box_height(e);
    int base = e.layout->baseline;
    if (base == UNDEFINED_INT) {
        ascent = height; // no baseline: the bottom margin edge stands on the line's baseline
        descent = 0;
        return;
    }
    int top[4];
    outer_distance(e, top);
    ascent = std::min(height, top[SIDE_TOP] + base);
    descent = height - ascent;
}

int get_baseline_shift(view& v, element& e, element& flow_el) {
    const style* s = e.style.get();
    if (!s || !s->vertical_align.is_defined()) return 0;
    const style* fs = flow_el.style.get();
    int size = fs ? pos_value(fs->font_size.pixels(16000)) / 1000 : 16;
    switch (s->vertical_align.raw()) {
    case 4: return size / 3;  // sub
    case 5: return -size / 3; // super
    default: return 0;
    }
}

void set_margin_pos(element& e, gool::geom::point_t<int> p) {
    int d[4];
    outer_distance(e, d);
    e.layout->x = p.x + d[SIDE_LEFT];
    e.layout->y = p.y + d[SIDE_TOP];
}

void set_y_pos(element& e, int y) { e.layout->y = y; }

void set_pos(element& e, gool::geom::point_t<int> p) {
    e.layout->x = p.x;
    e.layout->y = p.y;
}

} // namespace html::tflow
