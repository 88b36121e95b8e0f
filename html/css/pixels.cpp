// One length to float pixels for one element inside a box.
#include "html/css/pixels.h"
#include <algorithm>
#include "gool/font.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace html {

namespace {

using V = tool::value;

const html::style* style_of(const element* el) { return el ? el->style.get() : nullptr; }

// An element inside a parent whose own zoom is set scales by the parent's zoom.
float zoom_step(const element* el) {
    // The element's own zoom first: mostly unset, and then the parent is never read.
    const html::style* s = style_of(el);
    if (!s || !s->zoom.is_defined()) return 1;
    const html::style* ps = style_of(el->parent.ptr());
    if (!ps || !ps->zoom.is_defined()) return 1;
    return ps->zoom.val();
}

const layout_data* layout_of(const element* el) { return el ? el->layout.get() : nullptr; }

// A cached measure; both reserved codes (not measured) read as 0.
float measure(int32_t v) { return float(pos_value(v)); }

} // namespace

float pixels::width_f() { return resolve(false); }
float pixels::height_f() { return resolve(true); }

float pixels::resolve(bool vertical) {
    element* el = pel;
    const size_v& length = *this->length;
    int64_t n = length.number();
    // Asked only by the units that scale with the resolution: percentages,
    // physical pixels and plain px do not.
    auto per_inch = [&] {
        gool::sizei ppi = pview.pixels_per_inch();
        return float(vertical ? ppi.y : ppi.x);
    };
    switch (length.unit) {
    case size_v::EM:
    case size_v::EX:
    case size_v::REM: {
        const html::style* s = style_of(el);
        if (length.unit == size_v::REM && el) {
            const document* d = el->doc();
            if (d && d->style) s = d->style.get();
        }
        // Font sizes are resolved to points; any other unit here is a style
        // that was never resolved.
        if (!s || s->font_size.unit != size_v::PT) return 0;
        int64_t points = n * s->font_size.number() / (length.unit == size_v::EX ? 2000 : 1000);
        return per_inch() * float(points) / 72000.0f * zoom_step(el);
    }
    case size_v::IN:
    case size_v::CM:
    case size_v::MM:
    case size_v::PT:
    case size_v::PC:
        return per_inch() * float(size_v::absolute_points(length.unit, n)) / 72000.0f * zoom_step(el);
    case size_v::PX:
        if (!pview.px_as_dip()) return float(n) / 1000;
        [[fallthrough]];
    case size_v::DIP:
        return float(n) / 1000 * per_inch() / 96 * zoom_step(el);
    case size_v::PPX:
        return float(n) / 1000;
    case size_v::NUMBER:
        return float(n) / 1000 * zoom_step(el);
    case size_v::PR:
        // todo: 0 in height_f for an element whose state marks it as not
        // taking percentages, once that state is settled.
        return vertical ? resolve_percents_height(float(n) / 1000)
                        : resolve_percents_width(float(n) / 1000);
    case size_v::EXPR:
        if (!el || !length.expression()) return 0;
        return float(el->eval_calc(length.expression(), !vertical, *this).get_int(0));
    case size_v::KEYWORD:
        switch (n) {
        case V::LENGTH_NONE:
        case V::AUTO:
            return 0;
        case V::THIN:
            return 1 * per_inch() / 96 * zoom_step(el);
        case V::MEDIUM:
            return 2 * per_inch() / 96 * zoom_step(el);
        case V::THICK:
            return 3 * per_inch() / 96 * zoom_step(el);
        case V::MIN_CONTENT:
        case V::MAX_CONTENT: {
            const layout_data* ld = layout_of(el);
            if (!ld) return 0;
            if (n == V::MIN_CONTENT)
                return measure(vertical ? ld->min_content_height : ld->min_content_width);
            return measure(vertical ? ld->max_content_height : ld->max_content_width);
        }
        default:
            return float(pview.get_window_metrics(int(n))) * zoom_step(el);
        }
    case size_v::PR_WIDTH:
    case size_v::PR_HEIGHT: {
        const layout_data* ld = layout_of(el);
        if (!ld) return 0;
        int64_t base =
            length.unit == size_v::PR_WIDTH ? pos_value(ld->width) : pos_value(ld->height);
        if (vertical && length.unit == size_v::PR_HEIGHT) {
            // The element's own height when its style fixes it, else the box's.
            const html::style* st = style_of(el);
            const size_v* own = st ? &st->height : nullptr;
            switch (own ? own->unit : size_v::NONE) {
            case size_v::NONE:
            case size_v::PR:
            case size_v::SP:
            case size_v::PR_WIDTH:
            case size_v::PR_HEIGHT:
                base = box_height > 0 ? box_height : pos_value(ld->max_content_height);
                break;
            default:
                base = int64_t(pixels(pview, el, *own, {pos_value(ld->width), pos_value(ld->height)}).height_f() *
                               zoom_step(el));
            }
        }
        return float(base * n / 100000);
    }
    case size_v::VW:
    case size_v::VH:
    case size_v::VMIN:
    case size_v::VMAX: {
        pview.uses_viewport_units = true;
        gool::sizei c = pview.client_dim();
        int64_t d = length.unit == size_v::VW     ? c.x
                    : length.unit == size_v::VH   ? c.y
                    : length.unit == size_v::VMIN ? std::min(c.x, c.y)
                                                  : std::max(c.x, c.y);
        return float(d * n / 100000);
    }
    case size_v::CH: {
        const html::style* s = style_of(el);
        gool::font* f = s ? pview.get_font(const_cast<html::style*>(s)) : nullptr;
        return f ? f->ch_width() * float(n) / 1000 : 0;
    }
    default:
        return 0; // none, flexible, font-size steps, rem without style
    }
}

float pixels::work_area(bool vertical) const {
    iwindow* w = pview.get_iwindow_of(pel);
    if (!w) return 0;
    gool::geom::rect_t<int> r = w->screen_workarea();
    return float(vertical ? r.height() : r.width());
}

float pixels::percent_of_box(int32_t box, bool vertical, float p) const {
    float base = float(box);
    if (box == 0) {
        if (pel && pel->parent.ptr()) return 0;
        base = work_area(vertical);
    }
    return base * p / 100;
}

float pixels::resolve_percents_width(float p) { return percent_of_box(box_width, false, p); }
float pixels::resolve_percents_height(float p) { return percent_of_box(box_height, true, p); }

float dips::width_f() {
    int ppi = pview.pixels_per_inch().x;
    return ppi > 0 ? pixels::width_f() * 96 / float(ppi) : pixels::width_f();
}

float dips::height_f() {
    int ppi = pview.pixels_per_inch().y;
    return ppi > 0 ? pixels::height_f() * 96 / float(ppi) : pixels::height_f();
}

float image_position_pixels::resolve_percents_width(float p) {
    return float(box_width - image_width) * p / 100;
}
float image_position_pixels::resolve_percents_height(float p) {
    return float(box_height - image_height) * p / 100;
}

} // namespace html
