#include "html/layout/box_measure.h"
#include <algorithm>
#include "html/behaviors/ctl.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_geometry.h"
#include "html/layout/layout_setup.h"
#include "html/layout/spring_list.h"
#include "html/view/airborn_ctx.h"
#include "tool/value.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;
using V = tool::value;

enum : int { FLOW_DEFAULT = 0, FLOW_TEXT = 10 };
constexpr int32_t NO_MAX = INT32_MAX;

int truncated(float f) {
    return f != f                ? 0
           : f >= 2147483520.0f  ? INT32_MAX
           : f <= -2147483648.0f ? INT32_MIN + 2
                                 : int(f);
}
int16_t clamp16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Pixels of a length against the container's width.
int px_w(view& v, element* el, const size_v& len, sizei box) {
    // Unset lengths, most margins and paddings, are 0 without a converter.
    if (len.unit == size_v::NONE) return 0;
    return truncated(html::pixels(v, el, len, box).width_f());
}
// The larger of a length's pixels and those of its minimum part, when set.
int px_min_w(view& v, element* el, const size_v& len, sizei box) {
    int p = px_w(v, el, len, box);
    if (len.min_unit != size_v::NONE) p = std::max(p, px_w(v, el, len.get_min(), box));
    return p;
}
// The pixels of a length's maximum part; UNDEFINED_INT without one.
int max_w(view& v, element* el, const size_v& len, sizei box) {
    return len.max_unit != size_v::NONE ? px_w(v, el, len.get_max(), box) : UNDEFINED_INT;
}
// Vertical box lengths resolve against no base: percentages give 0.
int px_y(view& v, element* el, const size_v& len) {
    if (len.unit == size_v::PR) return 0;
    return px_w(v, el, len, {0, 0});
}
int max_y(view& v, element* el, const size_v& len) {
    if (len.max_unit == size_v::NONE) return UNDEFINED_INT;
    return px_y(v, el, len.get_max());
}
// The flex weight of a length in thousandths; other lengths and weights below 1 give 0.
int weight_of(const size_v& len) { return len.is_flex() && len.number() >= 1 ? len.number() : 0; }

int display_of(const style& s) { return s.display.val(0); }
bool is_static(const style& s) { return s.position.val(0) == style::POSITION_STATIC; }
bool no_clear(const style& s) { return s.clear.val(0) == 0; }
bool overflow_visible_y(const style& s) { return s.overflow_y.val(0) <= 0; }
bool flow_is_default(const style& s) {
    return s.flow.code.is_undefined() || s.flow.code.raw() == FLOW_DEFAULT;
}
bool flow_is_text_or_none(const style& s) {
    return s.flow.code.is_undefined() || s.flow.code.raw() == FLOW_TEXT;
}

// No border on the side: style none (or unset), or a width set to 0.
bool no_border(const style& s, int side) {
    if (s.border_style[side].val(0) == 0) return true;
    const size_v& w = s.border_width[side];
    return w.unit != size_v::NONE && w.number() == 0;
}
bool no_padding(const style& s, int side) {
    const size_v& p = s.padding_value(side);
    return p.unit == size_v::NONE || p.number() == 0;
}

// Whether margins pass between the element and a child on one side: the
// child takes part in the flow and nothing separates its margin from the
// container's edge.
bool child_adjoins(view& v, element* c, int side) {
    const style& s = *c->style;
    return overflow_visible_y(s) && !c->is_floated(v) && no_border(s, side) &&
           no_padding(s, side) && is_static(s) && no_clear(s) && flow_is_text_or_none(s);
}

// The element lets a child's margin collapse through its top (bottom) edge.
bool collapses_through(view& v, element* el, int side) {
    const style& s = *el->style;
    int d = display_of(s);
    element* p = el->parent.ptr();
    return overflow_visible_y(s) && !el->is_floated(v) &&
           (d == display_code::BLOCK || d == display_code::LIST_ITEM) && no_border(s, side) &&
           no_padding(s, side) && !s.margin[side].is_flex() && is_static(s) && no_clear(s) &&
           flow_is_default(s) && (!p || flow_is_default(*p->style));
}

int collapse(int a, int b) { return std::max(0, std::max(a, b)) - std::max(0, std::max(-a, -b)); }

void calc_margin(view& v, element* el, int side, int& margin, int& weight, int& flag) {
    margin = el->layout->margin[side];
    weight = weight_of(el->style->margin[side]);
    if (el->is_document() || el->tag_id() == tag::BODY) return;
    flag = 0;
    element* c = side == SIDE_TOP ? el->first_ui_element() : el->last_ui_element();
    if (!c || !collapses_through(v, el, side) || !child_adjoins(v, c, side)) return;
    // The child is measured with its parent, after the gap above the parent
    // is known: its margins are measured here first (vertical margins do not
    // depend on the container's size).
    c->check_layout(v);
    c->measure_borders_y(v, {0, 0});
    int cm = 0, cw = 0, cf = 0;
    calc_margin(v, c, side, cm, cw, cf);
    margin = collapse(margin, cm);
}

// The transform list applied to a matrix: its steps from the last to the first.
void apply_transforms(view& v, element* el, const transforms& t,
                      gool::geom::trans_affine<float>& m) {
    t.apply(v, el, m);
}

} // namespace

// ---- border measurement

namespace {

// One axis of the border measurement. Horizontal lengths resolve against the
// container's width and take their minimum part; vertical ones resolve
// against no base, as plain pixels.
border_maxima measure_axis(view& v, element* el, bool vertical, sizei box) {
    const style& s = *el->style;
    layout_data& ld = *el->layout;
    int a = vertical ? SIDE_TOP : SIDE_LEFT, b = vertical ? SIDE_BOTTOM : SIDE_RIGHT;
    auto px = [&](const size_v& len) {
        return vertical ? px_y(v, el, len) : px_min_w(v, el, len, box);
    };
    auto mx = [&](const size_v& len) {
        return vertical ? max_y(v, el, len) : max_w(v, el, len, box);
    };
    border_maxima m;
    m.margin[0] = mx(s.margin[a]);
    m.margin[1] = mx(s.margin[b]);
    ld.margin[a] = px(s.margin[a]);
    ld.margin[b] = px(s.margin[b]);
    int code = s.box_sizing_code(vertical);
    bool pad_out = code == 0;
    for (int i = 0; i < 2; ++i) {
        int side = i ? b : a;
        int p = px(s.padding[side]), pm = mx(s.padding[side]);
        ld.padding_outer[side] = pad_out ? p : 0;
        ld.padding_inner[side] = pad_out ? 0 : p;
        m.padding_outer[i] = pad_out ? pm : 0;
        m.padding_inner[i] = pad_out ? 0 : pm;
    }
    bool border_in = code == 2;
    for (int i = 0; i < 2; ++i) {
        int side = i ? b : a;
        const size_v& bw = border_in ? s.border_box_width_value(side) : s.border_width_value(side);
        int16_t w = clamp16(px(bw));
        int wm = mx(bw);
        ld.border_outer[side] = border_in ? 0 : w;
        ld.border_inner[side] = border_in ? w : 0;
        m.border_outer[i] = border_in ? 0 : wm;
        m.border_inner[i] = border_in ? wm : 0;
    }
    return m;
}

} // namespace

border_maxima element::measure_borders_x(view& v, gool::geom::size_t<int> box) {
    border_maxima m = measure_axis(v, this, false, box);
    kind->adjust_borders(v, *this, false);
    return m;
}

border_maxima element::measure_borders_y(view& v, gool::geom::size_t<int> box) {
    border_maxima m = measure_axis(v, this, true, box);
    kind->adjust_borders(v, *this, true);
    return m;
}

// ---- used width

int premeasure(view& v, element* el, const style* st, gool::geom::size_t<int> box,
               tool::t_value<int> available) {
    if (!el) return 0;
    el->check_layout(v);
    tool::handle<layout_data> held = el->layout;
    layout_data& ld = *held;
    const style& s = st ? *st : *el->style;
    border_maxima mx = el->measure_borders_x(v, box);
    el->measure_borders_y(v, box);
    if (s.position == style::POSITION_FIXED)
        if (document* d = el->doc())
            box = {pos_value(d->layout->width), pos_value(d->layout->height)};

    bool floated = el->is_floated(v);
    int display = display_of(s);
    int extras_outer = length_sum(ld.border_outer[SIDE_LEFT], ld.border_outer[SIDE_RIGHT],
                                  ld.padding_outer[SIDE_LEFT], ld.padding_outer[SIDE_RIGHT]);
    int extras = length_sum(extras_outer, ld.margin[SIDE_LEFT], ld.margin[SIDE_RIGHT]);
    // An intrinsic width: pass 1 takes an unmeasured one as 0 and marks the
    // pass incomplete; later reads measure it.
    int pass = 2;
    bool incomplete = false;
    auto intrinsic = [&](bool max) -> int {
        int32_t& f = max ? ld.max_content_width : ld.min_content_width;
        if (f == UNDEFINED_INT) {
            if (pass == 1) {
                incomplete = true;
                return 0;
            }
            el->kind->calc_intrinsic_widths(v, *el);
        }
        return pos_value(f);
    };

    int W = 0, M = UNDEFINED_INT, N = 0, F = weight_of(s.width);
    int saved_width = ld.width;
    for (pass = 1; pass <= 2; ++pass) {
        incomplete = false;
        W = 0, M = UNDEFINED_INT, N = 0, F = weight_of(s.width);
        auto auto_width_rule = [&] {
            if ((s.position.is_defined() && s.position.raw() > style::POSITION_RELATIVE) ||
                floated || display == display_code::INLINE || display == display_code::INLINE_BLOCK) {
                W = intrinsic(true);
                M = std::max(W, length_sum(box.x, -extras));
            } else if (display == display_code::BLOCK || display == display_code::LIST_ITEM) {
                W = 0, F = 1000;
            } else if (display == display_code::TABLE) {
                W = 0, M = intrinsic(true), N = intrinsic(false), F = 1000;
            } else if (display == display_code::TABLE_CELL) {
                M = std::min(intrinsic(true), length_sum(box.x, -extras_outer));
                N = intrinsic(false), F = 1000, W = 0;
            } else {
                W = 0;
            }
        };
        const size_v& w = s.width;
        int placed_width = 0;
        if (el->move_ctx && airborn_ctx::given(el->move_ctx->width, placed_width)) {
            // A pending out-of-flow placement that gives a width fixes it.
            W = placed_width;
        } else if (w.is_undefined()) {
            auto_width_rule();
        } else if (w.is_flex()) {
            W = 0;
            if (floated) M = length_sum(intrinsic(true), -extras);
        } else if (w.is_keyword(V::MAX_CONTENT)) {
            W = intrinsic(true);
        } else if (w.is_keyword(V::MIN_CONTENT)) {
            W = intrinsic(false);
        } else if (w.is_auto()) {
            int aw = el->auto_width(v);
            if (aw == UNDEFINED_INT)
                auto_width_rule();
            else if (display == display_code::BLOCK || display == display_code::LIST_ITEM)
                N = 0, M = pos_value(aw), F = 1000, W = 0;
            else
                W = pos_value(aw);
        } else {
            float f = html::pixels(v, el, w, box).width_f();
            W = f == f && f > -2147483648.0f && f < 2147483520.0f ? int(f) : 0;
        }
        if (pass == 1 && incomplete) {
            ld.width = W;
            continue;
        }
        break;
    }
    pass = 2;
    ld.width = saved_width;

    // The minimum.
    const size_v& minw = s.min_width;
    if (minw.is_auto()) {
        int aw = el->auto_width(v);
        N = aw != UNDEFINED_INT ? pos_value(aw) : intrinsic(false);
    } else if (minw.is_keyword(V::MIN_CONTENT) ||
               (minw.is_undefined() && s.overflow_x.is_defined() && s.overflow_x.raw() == -1)) {
        N = intrinsic(false);
    } else if (minw.is_keyword(V::MAX_CONTENT)) {
        N = intrinsic(true);
    } else if (minw.is_percent()) {
        if (box.x != 0) N = px_w(v, el, minw, box);
    } else if (minw.is_defined()) {
        N = px_w(v, el, minw, box);
    }

    // The maximum, with C its working value (UNDEFINED_INT: none).
    const size_v& maxw = s.max_width;
    int C = M;
    if (maxw.is_keyword(V::MAX_CONTENT)) {
        C = intrinsic(true);
    } else if (maxw.is_keyword(V::MIN_CONTENT)) {
        C = intrinsic(false);
    } else if (maxw.is_auto()) {
        int aw = el->auto_width(v);
        if (aw != UNDEFINED_INT)
            C = pos_value(aw);
        else if (el->is_table() || floated || s.margin[SIDE_LEFT].is_flex() ||
                 s.margin[SIDE_RIGHT].is_flex())
            C = intrinsic(true);
        else
            C = length_sum(box.x, -extras);
    } else if (maxw.is_percent()) {
        C = box.x != 0 ? px_w(v, el, maxw, box) : M;
    } else if (maxw.is_defined()) {
        C = px_w(v, el, maxw, box);
    } else if (floated) {
        C = std::min(std::max(intrinsic(true), W), length_sum(box.x, -extras));
    }
    int Mx = C == UNDEFINED_INT ? NO_MAX : C;
    int R = N < Mx ? std::clamp(W, N, Mx) : N;

    element* lp = el->layout_parent();
    if ((display == display_code::INLINE || display == display_code::INLINE_BLOCK) && lp && lp->is_text_block())
        return R;

    // The seven pieces of the row share the available width. Weights are
    // never negative: without one the row keeps its pieces as they are.
    LAYOUT_KIND pk = lp ? lp->layout_kind() : LAYOUT_NONE;
    bool flexible = pk == LAYOUT_BLOCK || pk == LAYOUT_VERTICAL || pk == LAYOUT_STACK;
    bool weighted = F != 0;
    for (int side : {SIDE_LEFT, SIDE_RIGHT})
        weighted = weighted || (flexible && (weight_of(s.margin[side]) || weight_of(s.border_width[side]) ||
                                             weight_of(s.padding[side])));
    if (weighted) {
        // Nothing runs between filling the list and reading it: one list
        // serves every element.
        thread_local spring_list sl(7);
        sl.reset();
        auto piece = [&](int min, int max, const size_v& len) {
            sl.push(min, flexible ? max : UNDEFINED_INT, flexible ? weight_of(len) : 0);
        };
        piece(ld.margin[SIDE_LEFT], mx.margin[0], s.margin[SIDE_LEFT]);
        piece(ld.border_outer[SIDE_LEFT], mx.border_outer[0], s.border_width[SIDE_LEFT]);
        piece(ld.padding_outer[SIDE_LEFT], mx.padding_outer[0], s.padding[SIDE_LEFT]);
        sl.push(R, C, F);
        piece(ld.padding_outer[SIDE_RIGHT], mx.padding_outer[1], s.padding[SIDE_RIGHT]);
        piece(ld.border_outer[SIDE_RIGHT], mx.border_outer[1], s.border_width[SIDE_RIGHT]);
        piece(ld.margin[SIDE_RIGHT], mx.margin[1], s.margin[SIDE_RIGHT]);
        if (sl.total_weight != 0) {
            sl.distribute(available.is_defined() ? available.val() : box.x, false);
            ld.margin[SIDE_LEFT] = sl.value(0);
            ld.border_outer[SIDE_LEFT] = clamp16(sl.value(1));
            ld.padding_outer[SIDE_LEFT] = sl.value(2);
            R = sl.value(3);
            ld.padding_outer[SIDE_RIGHT] = sl.value(4);
            ld.border_outer[SIDE_RIGHT] = clamp16(sl.value(5));
            ld.margin[SIDE_RIGHT] = sl.value(6);
        }
    }

    if (s.transforms) {
        if (!ld.tctx) ld.tctx = new trans_ctx();
        ld.tctx->mtx = {};
        apply_transforms(v, el, *s.transforms, ld.tctx->mtx);
    }
    return R;
}

// ---- margin collapsing

void calc_margin_top(view& v, element* el, int& margin, int& weight, int& flag, bool) {
    calc_margin(v, el, SIDE_TOP, margin, weight, flag);
}

void calc_margin_bottom(view& v, element* el, int& margin, int& weight, int& flag, bool) {
    calc_margin(v, el, SIDE_BOTTOM, margin, weight, flag);
}

collapsed_gap overlapping_y(view& v, element* c, element* p, element* q) {
    collapsed_gap r;
    if (!p && !q) return r;
    int pm = 0, pw = 0, qm = 0, qw = 0, flag = 0;
    if (p) calc_margin_bottom(v, p, pm, pw, flag);
    if (q) calc_margin_top(v, q, qm, qw, flag);
    r.weight = std::max(pw, qw);
    r.gap = collapse(pm, qm);
    bool rigid = r.weight == 0 || r.weight == UNDEFINED_INT;
    // A gap that went to the container's own margin is not kept inside it
    // too; a negative one neither, or a child's -10px would count twice.
    if (rigid && r.gap != 0 && c) {
        if (!p && collapses_through(v, c, SIDE_TOP) && child_adjoins(v, q, SIDE_TOP)) return {};
        if (!q && collapses_through(v, c, SIDE_BOTTOM) && child_adjoins(v, p, SIDE_BOTTOM))
            return {};
    }
    if (rigid && p && q) {
        // Facing auto margins keep at least 12pt between the two.
        size_v twelve_pt(12000, size_v::PT);
        if (q->style->margin[SIDE_TOP].is_auto())
            r.gap = collapse(r.gap, truncated(html::pixels(v, q, twelve_pt, {0, 0}).height_f()));
        if (p->style->margin[SIDE_BOTTOM].is_auto())
            r.gap = collapse(r.gap, truncated(html::pixels(v, p, twelve_pt, {0, 0}).height_f()));
    }
    if (p && q && c && c->style->border_spacing_y.is_defined()) {
        size_v::px_spring sp =
            c->style->border_spacing_y.pixels_n_spring_h(v, c, pos_value(c->layout->height));
        r.gap = collapse(r.gap, pos_value(sp.pixels));
        if (sp.weight != UNDEFINED_INT) r.weight = std::max(r.weight, sp.weight);
    }
    return r;
}

// ---- automatic sizes

// A behavior that gives the size decides it (a canvas answers its own).
bool get_auto_width(view& v, element* el, int& out) {
    if (ask_behaviors(el->behavior.get(), [&](ctl& c) { return c.get_auto_width(v, el, out); })) return true;
    int w = el->auto_width(v);
    if (w == UNDEFINED_INT) return false;
    out = pos_value(w);
    return true;
}

bool get_auto_height(view& v, element* el, int& out) {
    if (ask_behaviors(el->behavior.get(), [&](ctl& c) { return c.get_auto_height(v, el, out); })) return true;
    int h = el->auto_height(v);
    if (h == UNDEFINED_INT) return false;
    out = pos_value(h);
    return true;
}

} // namespace html
