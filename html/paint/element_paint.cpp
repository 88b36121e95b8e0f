// Painting one element with its subtree: whether it is painted at all, the
// opacity, filter and transform around its subtree, then its layers in a
// fixed order. At each layer the element's behaviors, then its script
// painter, then its own painter get the chance, the first that paints
// ending the layer. Everything set on the graphics per paint is undone by
// scope on every way out.
#include <cmath>
#include "gool/application.h"
#include "gool/graphics.h"
#include "html/behaviors/ctl.h"
#include "html/css/gradient.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/layout/floats_ctx.h"
#include "html/layout/layout_data.h"
#include "html/layout/used_size.h"
#include "html/paint/animation.h"
#include "html/paint/element_paint.h"
#include "html/paint/filter_graph.h"
#include "html/paint/style_painting.h"
#include "html/view/view.h"

namespace html {

thread_local element* element::drawing_element = nullptr;

namespace {

using gool::recti;
using pointi = gool::geom::point_t<int>;

enum { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
enum { DISPLAY_LIST_ITEM = 5 };
enum { LAYER_FORCE = 1 };
// Box codes of background-clip and foreground-clip.
enum { BORDER_BOX = 0, PADDING_BOX = 1, MARGIN_BOX = 2, CONTENT_BOX = 3 };

// Boxes by their background-clip and foreground-clip codes, relative to the
// content origin; the hit-margin box (4) counts as the border box here.
recti box_by_code(view& v, const element& el, int code) {
    switch (code) {
    case PADDING_BOX:
        return el.padding_box(v);
    case MARGIN_BOX:
        return el.margin_box(v);
    case CONTENT_BOX:
        return el.content_box(v);
    default:
        return el.border_box(v);
    }
}
// The used border widths of the four sides as a rectangle's members.
recti used_border_widths(const element& el) {
    const layout_data& d = *el.layout;
    int w[4];
    for (int side = 0; side < 4; ++side) w[side] = d.border_outer[side] + d.border_inner[side];
    return recti(w[LEFT], w[TOP], w[RIGHT], w[BOTTOM]);
}

recti moved(recti r, pointi by) { return r.offset(by); }

// The origin of the client area after scrolling, the one stacking contexts
// and layout kinds paint the content from.
pointi scrolled_origin(view& v, const element& el, pointi origin) {
    return el.client_rect(v).s + el.scroll_translate(v, origin);
}

bool visible(const gool::color_v& c) { return !c.is_undefined() && c.to_argb() >= 0x1000000u; }
bool holds_image(const image_ref& r) { return !r.is_null() && r.rec->image; }
bool has_stops(const tool::value_handle<gradient>& g) { return g.is_defined() && g->stops.size() > 0; }

bool supports_filters(gool::graphics* g) {
    gool::application* a = g->app();
    return a && a->supports_filters();
}

// Who paints as the element: the element itself, or its parent for a
// wrapper that paints as its parent (null without one).
element* painting_element(element& el) { return el.paints_as_parent() ? el.parent.ptr() : &el; }

// Sets, for the life of the scope, the thread's drawing element and the
// graphics' current element and style.
class paint_scope {
public:
    paint_scope(gool::graphics* g, element& el, html::style* st) : g(g) {
        saved_drawing = element::drawing_element;
        saved_element = g->image_element;
        saved_image_style = g->image_style;
        if (gool::state_registers* r = g->registers()) {
            saved_style = r->style;
            saved_hold = r->style_hold;
        }
        element::drawing_element = &el;
        g->image_element = painting_element(el);
        g->image_style = st;
        g->set_style(st, st);
    }
    ~paint_scope() {
        element::drawing_element = saved_drawing;
        g->image_element = saved_element;
        g->image_style = saved_image_style;
        g->set_style(saved_style, saved_hold.get());
    }
    paint_scope(const paint_scope&) = delete;
    paint_scope& operator=(const paint_scope&) = delete;

private:
    gool::graphics* g;
    element* saved_drawing;
    element* saved_element;
    html::style* saved_image_style;
    html::style* saved_style = nullptr;
    tool::handle<tool::resource> saved_hold;
};

// Sets the graphics' image-rendering mode from the style while it lives.
class image_rendering_scope {
public:
    image_rendering_scope(gool::graphics* g, const html::style& st) : g(g) {
        if (st.image_rendering.is_undefined()) return;
        previous = g->image_rendering_mode();
        changed = true;
        g->image_rendering_mode(gool::IMAGE_RENDERING(st.image_rendering.val()));
    }
    ~image_rendering_scope() {
        if (changed) g->image_rendering_mode(previous);
    }
    image_rendering_scope(const image_rendering_scope&) = delete;
    image_rendering_scope& operator=(const image_rendering_scope&) = delete;

private:
    gool::graphics* g;
    gool::IMAGE_RENDERING previous = gool::IMAGE_RENDERING_DEFAULT;
    bool changed = false;
};

// The first behavior, in attachment order, whose hook answers true.
template <typename F> bool any_behavior(element& el, F&& hook) {
    return ask_behaviors(el.behavior.get(), hook);
}

// The start of a paint, common to draw and draw_content_only: answers
// the style held for the paint, or null when the element is not painted.
tool::handle<html::style> begin_paint(element& el, view& v, gool::graphics* g, pointi origin) {
    if (v.skips_element(g, &el, origin, false)) return {};
    tool::handle<html::style> st = el.get_style(v);
    el.painted_style = st;
    return st;
}

void paint_subtree(element& el, view& v, gool::graphics* g, pointi origin, bool animate, const html::style& st,
                   uint8_t opacity) {
    gool::filter_fn filter;
    if (st.filter.is_defined() && !st.filter.is_none() && supports_filters(g)) {
        tool::handle<element> self(&el);
        tool::handle<html::style> hold(const_cast<html::style*>(&st));
        view* pv = &v;
        filter = [pv, self, hold](gool::filter_graph_builder* b) {
            return produce_filter_graph(*pv, self.get(), hold->filter, b, true);
        };
    }
    if (!filter && opacity == 255) {
        draw_element_layers(el, v, g, origin, animate);
        return;
    }
    // One layer for the subtree: overlapping children compose first and then
    // show through together, never through each other.
    gool::layer layer(g, gool::rectf(moved(el.rendering_box(v), origin)), opacity, std::move(filter));
    draw_element_layers(el, v, g, origin, animate);
}

} // namespace

bool clips_overflow(const html::style& st) { return st.overflow_x.val() > 0 || st.overflow_y.val() > 0; }

bool view::skips_element(gool::graphics* g, element* el, pointi, bool) {
    return el && (el->state & element::STATE_POPUP) && g->painted_document && g->painted_document == doc();
}

bool element::is_it_drawable(view& v) const { return is_it_visible(&v) && style->opacity.val() != 0; }

void element::draw(view& v, gool::graphics* g, point origin, bool animate) {
    tool::handle<html::style> st = begin_paint(*this, v, g, origin);
    if (!st || !is_it_drawable(v)) return;
    if (g->backdrop && st->backdrop_filter.is_defined() && !st->backdrop_filter.is_none()) return;
    paint_scope scope(g, *this, st.get());

    check_layout(v);
    if (!layout->is_valid()) {
        // An inline block laid out again where it stands (a slider whose knob
        // moved) has its width back but not yet its height: it takes the
        // height its style and content give it, not none.
        const int w = pos_value(layout->width), h = pos_value(layout->height);
        set_width(v, w);
        set_height(v, w && !h ? computed_height(v, *this, {0, 0}) : h);
    }
    const uint8_t opacity = uint8_t(st->opacity.val());
    if (opacity == 0) return;
    if (st->outline_style.val() != 0) ++g->outline_counter();

    if (!st->transforms || st->transforms->steps.is_empty()) {
        paint_subtree(*this, v, g, origin, animate, *st, opacity);
        return;
    }
    gool::geom::trans_affine<float> m;
    compute_mtx(v, m, origin);
    // A matrix that flattens the plane paints nothing of the subtree.
    if (std::abs(m.sx * m.sy - m.shy * m.shx) <= 1e-7f) return;
    gool::graphics_state_depth_guard depth(g);
    g->push_state();
    g->transform(m);
    paint_subtree(*this, v, g, origin, animate, *st, opacity);
}

void element::draw_content_only(view& v, gool::graphics* g, point origin, bool animate) {
    tool::handle<html::style> st = begin_paint(*this, v, g, origin);
    if (!st) return;
    paint_scope scope(g, *this, st.get());
    check_layout(v);
    if (!layout->is_valid()) {
        set_width(v, pos_value(layout->width));
        set_height(v, pos_value(layout->height));
    }
    if (st->outline_style.val() != 0) ++g->outline_counter();
    draw_element_content(*this, v, g, origin, animate);
}

void draw_element_layers(element& el, view& v, gool::graphics* g, pointi origin, bool animate) {
    if (animate && el.animations && el.animations->draw(v, g, &el, origin)) return;
    tool::handle<html::style> st = el.style;
    image_rendering_scope rendering(g, *st);
    draw_background_layer(el, v, g, origin);

    if (st->layer.val() == LAYER_FORCE) el.layout->surface.draw_content(v, el, g, origin, animate);
    else draw_element_content(el, v, g, origin, animate);

    draw_foreground_layer(el, v, g, origin);
    el.layout->zctx.end_paint();
}

void draw_background_layer(element& el, view& v, gool::graphics* g, pointi origin) {
    bool handled = any_behavior(el, [&](ctl& c) { return c.draw_background(v, &el, g, origin); });
    if (!handled && (el.painters & element::PAINT_BACKGROUND)) handled = v.on_element_draw_background(g, &el, origin);
    if (!handled) {
        el.draw_background(v, g, origin);
        if (!clips_overflow(*el.style)) el.draw_border(v, g, origin);
    } else {
        // The positioned descendants behind the content are the element's
        // own, whoever painted its background.
        el.layout->zctx.draw(v, g, scrolled_origin(v, el, origin), &el, false);
    }
}

void draw_element_layer_alone(element& el, view& v, gool::graphics* g, pointi origin, box_layer layer) {
    tool::handle<html::style> st = begin_paint(el, v, g, origin);
    if (!st || !el.is_it_drawable(v)) return;
    paint_scope scope(g, el, st.get());
    image_rendering_scope rendering(g, *st);
    if (layer == box_layer::background) draw_background_layer(el, v, g, origin);
    else draw_foreground_layer(el, v, g, origin);
}

void draw_element_content(element& el, view& v, gool::graphics* g, pointi origin, bool animate) {
    if (!(animate && el.animations && el.animations->draw_content(v, g, &el, origin)) &&
        !any_behavior(el, [&](ctl& c) { return c.draw_content(v, &el, g, origin); }))
        draw_element_content_default(v, el, g, origin);
    if (clips_overflow(*el.style)) el.draw_border(v, g, origin);
    if (el.layout->scroll.has_scrollbar()) el.layout->scroll.draw(v, g, el, origin, true, true);
}

void draw_element_content_default(view& v, element& el, gool::graphics* g, pointi origin) {
    if (el.painters & element::CONTENT_SUPPRESSED) return;
    if ((el.painters & element::PAINT_CONTENT) && v.on_element_draw_content(g, &el, origin)) return;
    const html::style& st = *el.style;
    if (clips_overflow(st)) {
        tool::handle<gool::path> outline = background_outline(v, g, st, moved(el.border_box(v), origin), &el);
        if (outline) {
            gool::layer clip(g, outline.get(), 255);
            el.draw_content(v, g, origin, true);
            return;
        }
    }
    el.draw_content(v, g, origin, true);
}

void draw_foreground_layer(element& el, view& v, gool::graphics* g, pointi origin) {
    if (!any_behavior(el, [&](ctl& c) { return c.draw_foreground(v, &el, g, origin); })) {
        if (!(el.painters & element::PAINT_FOREGROUND) || !v.on_element_draw_foreground(g, &el, origin))
            el.draw_foreground(v, g, origin);
    }
    const html::style& st = *el.style;
    if (st.display.val() == DISPLAY_LIST_ITEM && st.list_style_type.is_defined() && st.list_style_type.raw() != 0)
        el.draw_bullet(v, g, origin);
    any_behavior(el, [&](ctl& c) { return c.draw_outline(v, &el, g, origin); });
    if (el.painters & element::PAINT_OUTLINE) v.on_element_draw_outline(g, &el, origin);
}

void element::draw_content(view& v, gool::graphics* g, point origin, bool clip) {
    kind->draw_content(v, *g, *this, origin, clip);
}

void element::draw_background(view& v, gool::graphics* g, point origin) {
    const html::style& st = *style;
    const bool present = visible(st.background_color) || holds_image(st.background.image) ||
                         has_stops(st.background_gradient) ||
                         (st.backdrop_filter.is_defined() && !st.backdrop_filter.is_none());
    if (present) st.draw_background(v, g, moved(box_by_code(v, *this, st.background.clip.val()), origin), this, origin);
    layout->zctx.draw(v, g, scrolled_origin(v, *this, origin), this, false);
    // Generated parts of the behind group are painted once a frame: by the
    // background after its fill when there is one, else here.
    if (!present && (marker_element() || shade_element())) draw_shadow_dom(v, g, origin, -1);
}

void element::draw_foreground(view& v, gool::graphics* g, point origin) {
    // A kind that paints the foreground with its content (images) draws only
    // what lies over the content here.
    if (kind->draw_foreground(v, *g, *this, origin)) return;
    draw_own_foreground(*this, v, g, origin);
}

void draw_own_foreground(element& el, view& v, gool::graphics* g, pointi origin) {
    const html::style& st = *el.style;
    if (visible(st.foreground_color) || holds_image(st.foreground.image) ||
        has_stops(st.foreground_gradient) || el.has_custom_foreground(v) || el.kind->has_foreground() ||
        el.behavior)
        st.draw_foreground(v, g, moved(box_by_code(v, el, st.foreground.clip.val()), origin), &el, origin);
    if (el.layout->fctx) el.layout->fctx->draw(v, *g, el.scroll_translate(v, origin));
    if (el.marker_element() || el.shade_element()) el.draw_shadow_dom(v, g, origin, 1);
}

void element::draw_border(view& v, gool::graphics* g, point origin) {
    const html::style& st = *style;
    bool any = false;
    for (int side = 0; side < 4 && !any; ++side) {
        const size_v& w = st.border_width[side];
        any = (st.border_style[side].raw() & 0x7FFFFFFF) != 0 && (w.is_undefined() || w.number() != 0);
    }
    const recti outer = moved(border_box(v), origin);
    const recti widths = used_border_widths(*this);
    if (st.box_shadow.is_defined()) st.draw_box_shadow(v, g, outer, widths, this);
    if (any) st.draw_border(v, g, outer, widths, this, origin);
}

void element::draw_shadow_dom(view& v, gool::graphics* g, point origin, int phase) {
    struct generated_part {
        element* el;
        uint64_t placed;
    };
    for (const generated_part& part : {generated_part{marker_element(), MARKER_REPLACED},
                                       generated_part{shade_element(), SHADE_REPLACED}}) {
        if (!part.el) continue;
        const code_v& z = part.el->get_style(v)->z_index;
        const bool front = z.is_defined() && z.raw() >= 0;
        if (front != (phase > 0)) continue;
        if (!(flags & part.placed)) {
            flags |= part.placed;
            replace_css_element(v, part.el);
        }
        part.el->draw(v, g, origin + part.el->pos(v), true);
    }
}

} // namespace html
