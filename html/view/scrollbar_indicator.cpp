// The overlay scrollbar: a thin slider over the content's edge that widens
// while the mouse rests on it and narrows two seconds after it left.
#include <algorithm>
#include "gool/graphics.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/scrollbar.h"
#include "html/view/view.h"

namespace html {

namespace {

// The nearest background colour set on the element or its ancestors; white
// when none is.
gool::argb background_under(const element& el) {
    for (const element* e = &el; e; e = e->parent.ptr()) {
        if (!e->style || e->style->background_color.is_undefined()) continue;
        gool::argb c = e->style->background_color.to_argb();
        // A fully transparent colour counts as unset, so the search goes on to the parent.
        if (gool::alpha_of(c)) return c;
    }
    return gool::make_argb(0xFF, 0xFF, 0xFF, 0xFF);
}

} // namespace

// The base handler runs first, and the timers are then chosen from `part` as it stands afterwards.
// DECLINED is masked out of the command, so a declined event starts them too.
bool scrollbar_indicator::on(view& v, element& el, event_mouse& e) {
    bool handled = scrollbar::on(v, el, e);
    if (part != PART_NONE && (e.cmd & ~DECLINED) == (SINKING | 2)) {
        v.start_timer(&el, EXPAND_MS, TIMER_EXPAND, TIMER_INTERNAL);
    } else if (part == PART_NONE && (e.cmd & ~DECLINED) == (SINKING | 8) && expansion != 0) {
        v.start_timer(&el, COLLAPSE_MS, TIMER_COLLAPSE, TIMER_INTERNAL);
    }
    return handled;
}

void scrollbar_indicator::request_expansion(view& v, element& el) {
    v.start_timer(&el, EXPAND_MS, TIMER_EXPAND, TIMER_INTERNAL);
}

// Expansion counts from 0 (thin) to 10 (full width). Starting at 1 puts it inside the range in
// which TIMER_STEP ticks move it.
void scrollbar_indicator::start_expansion(view& v, element& el) {
    v.start_timer(&el, STEP_MS, TIMER_STEP, TIMER_INTERNAL);
    expansion = 1;
    expansion_step = 1;
    refresh(v, el);
}

void scrollbar_indicator::start_collapse(view& v, element& el) {
    if (expansion != 0) v.start_timer(&el, COLLAPSE_MS, TIMER_COLLAPSE, TIMER_INTERNAL);
}

bool scrollbar_indicator::on_timer_tick(view& v, element& el, uint64_t id) {
    switch (id) {
    case TIMER_EXPAND:
        // Both conditions are tested again because the pointer may have left the bar during the
        // delay, or the bar may have widened already.
        if (expansion == 0 && part != PART_NONE) start_expansion(v, el);
        return false;
    case TIMER_COLLAPSE:
        if (expansion > 0) {
            // At full width the value is 10, which the step tick takes as finished, so a collapse
            // has to begin at 9. One that begins in mid-widening jumps to 9 as well.
            expansion = 9;
            expansion_step = -1;
            v.start_timer(&el, STEP_MS, TIMER_STEP, TIMER_INTERNAL);
            refresh(v, el);
        }
        return false;
    case TIMER_STEP:
        // Widening goes 1, 2, up to 10 and collapsing 9, 8, down to 0; the tick after either end
        // clears the step and returns false.
        if (expansion < 1 || expansion > 9) {
            expansion_step = 0;
            refresh(v, el);
            return false;
        }
        expansion += expansion_step;
        refresh(v, el);
        return true;
    default: return false;
    }
}

void scrollbar_indicator::do_layout(view& v, element& el) {
    update_styles(v, el);
    // Cleared first so that an empty range leaves slider_size at 0, for which draw paints nothing.
    start_offset = slider_size = track_extra = slider_pos = minus = plus = 0;
    if (max <= min) return;
    const int thick = thickness(), len = length();
    track_extra = len - thick;
    // The product is taken in 64 bits since page times len can overflow an int. A page of 200 in a
    // range of 1000 on a 300 pixel bar gives 60.
    slider_size = int(int64_t(page) * len / (max - min));
    slider_size = std::max({slider_size, slider_min_size(v, el, thick), thick / 2});
    // When even the minimum size does not fit the bar, the slider is dropped.
    if (slider_size > len) {
        slider_size = 0;
        slider_pos = thick;
    } else {
        slider_pos = pos_by_val(v, el, get_value(), 0, len);
    }
}

int scrollbar_indicator::defined_width(view& v, element& el) { return defined_extent(v, el, true, false); }
int scrollbar_indicator::defined_height(view& v, element& el) { return defined_extent(v, el, false, false); }

void scrollbar_indicator::on_mouse_enters_element(view& v, element& el) {
    hover = true;
    refresh(v, el);
}

void scrollbar_indicator::on_mouse_leaves_element(view& v, element& el) {
    hover = false;
    // While the slider is pressed the bar stays wide even if the pointer strays off it.
    if (!pressed) {
        if (expansion) v.start_timer(&el, COLLAPSE_MS, TIMER_COLLAPSE, TIMER_INTERNAL);
        refresh(v, el);
    }
}

void scrollbar_indicator::refresh(view& v, element& el) {
    // The bar paints over the element's edge: its own box is what changes.
    scrollbar::refresh(v, el);
}

void scrollbar_indicator::draw(view& v, gool::graphics* g, element& el, const recti& rect, const recti&) {
    if (slider_size <= 0 || (expansion == 0 && !(el.state & element::STATE_HOVER))) return;
    const gool::sizei ppi = v.pixels_per_inch();
    // The resting thickness is 7 pixels at 96 per inch and 14 at 192, unless the base part's style
    // sets a minimum.
    int t = (vertical ? ppi.x : ppi.y) * 7 / 96;
    if (const style* s = part_styles[PART_BASE].get()) {
        const size_v& m = vertical ? s->min_width : s->min_height;
        if (m.is_defined()) {
            pixels px(v, &el, m, rect.size());
            t = int(vertical ? px.width_f() : px.height_f());
        }
    }
    recti sl;
    if (vertical) {
        // With a bar 16 wide and t of 7, expansion 5 gives 12 and expansion 10 gives 17; the
        // intersection with rect below trims the extra pixel.
        const int w = t + (rect.width() - t + 1) * expansion / 10;
        const int y = rect.s.y + slider_pos;
        sl = reversed ? recti(rect.s.x, y, rect.s.x + w, y + slider_size)
                      : recti(rect.e.x - w, y, rect.e.x, y + slider_size);
    } else {
        const int h = t + (rect.height() - t + 1) * expansion / 10;
        const int x = rect.s.x + slider_pos;
        sl = recti(x, rect.e.y - h, x + slider_size, rect.e.y);
    }
    sl &= rect;
    if (const style* s = part_styles[PART_SLIDER].get()) {
        recti r = sl;
        const gool::sizei box(rect.width(), rect.height());
        auto edge = [&](int i, bool horizontal) {
            pixels px(v, &el, s->margin[i], box);
            return int(horizontal ? px.width_f() : px.height_f());
        };
        r.s.x += edge(0, true), r.s.y += edge(1, false), r.e.x -= edge(2, true), r.e.y -= edge(3, false);
        // A styled slider replaces all the default painting, the track included.
        s->draw_margin_shape(v, g, r, &el);
        return;
    }
    const gool::argb bg = background_under(el);
    // The weights add up to 256, so luma runs from 0 to 65280 and 0x8000 is the grey of 128, which
    // still counts as light.
    const unsigned luma = 77 * gool::red_of(bg) + 151 * gool::green_of(bg) + 28 * gool::blue_of(bg);
    const bool dark = luma < 0x8000;
    const unsigned c = dark ? 0xFF : 0x00;
    // The track fades in with the widening: on a dark background its alpha is 4 at expansion 1 and
    // 43 at 10.
    const unsigned track_alpha = (dark ? 43 : 22) * expansion / 10;
    if (track_alpha) g->fill(gool::make_argb(track_alpha, c, c, c), rect);
    unsigned alpha = dark ? 0x80 : 0x40;
    if (part == PART_SLIDER) alpha = dark ? 0xF8 : 0x80;
    recti r(sl.s.x + 1, sl.s.y + 1, sl.e.x - 1, sl.e.y - 1);
    if (r.is_empty()) return;
    const int cross = vertical ? r.width() : r.height();
    // The radius follows the resting thickness, not the current width, so corners keep their shape
    // during the animation: t of 7 gives 2. Very thin sliders would give a negative radius, hence
    // the clamp to 0.
    const int radius = t < 2 ? cross / 2 - 1 : t / 2 - 1;
    g->fill(gool::make_argb(alpha, c, c, c), r, gool::sizei(std::max(radius, 0), std::max(radius, 0)));
}

} // namespace html
