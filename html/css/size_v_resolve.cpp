// Lengths to pixels and font sizes to points without an element.
#include <algorithm>
#include "gool/resolution_provider.h"
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace html {

namespace {

using V = tool::value;

// The classic font sizes in tenths of a point, xx-small to xx-large.
constexpr int font_size_table[] = {75, 100, 120, 140, 180, 240, 360};

int32_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}
int clamp_int(int64_t v) { return int(clamp32(v)); }
int per_inch(int ppi) { return ppi > 0 ? ppi : 96; }
int truncated(float f) {
    return f != f ? 0 : f >= 2147483520.0f ? INT32_MAX : f <= -2147483648.0f ? INT32_MIN : int(f);
}

// The table position of a size in points × 1000: the first entry at least
// as large, 7 past the end.
int table_position(int64_t points) {
    for (int i = 0; i < 7; ++i)
        if (font_size_table[i] >= points / 100) return i;
    return 7;
}

// A font size moved `step` entries along the table, in points × 1000.
int64_t table_step(int64_t points, int64_t step) {
    int64_t i = std::clamp<int64_t>(table_position(points) + step, 0, 6);
    return font_size_table[i] * 100;
}

// The base of font-size arithmetic: points × 1000, px and dip taken as dips.
int64_t base_points(const size_v& base) {
    int64_t b = base.number();
    if (base.unit == size_v::PX || base.unit == size_v::DIP) b = b * 72 / 96;
    return b;
}

// Points × 1000 of a font-relative size against a base in points × 1000.
int64_t relative_points(const size_v& s, int64_t b) {
    int64_t n = s.number();
    switch (s.unit) {
    case size_v::EM:
    case size_v::REM:
        return n * b / 1000;
    case size_v::EX:
        return n * b / 2000;
    default:
        return b;
    }
}

bool is_absolute(uint32_t unit) { return unit >= size_v::IN && unit <= size_v::DIP; }
int absolute_pixels(uint32_t unit, int64_t n, int ppi) {
    return clamp_int(size_v::absolute_points(unit, n) * ppi / 72000);
}

int viewport_dim(uint32_t unit, gool::sizei client) {
    switch (unit) {
    case size_v::VW:
        return client.x;
    case size_v::VH:
        return client.y;
    case size_v::VMIN:
        return std::min(client.x, client.y);
    default:
        return std::max(client.x, client.y);
    }
}

} // namespace

int64_t size_v::absolute_points(uint32_t unit, int64_t n) {
    switch (unit) {
    case IN:
        return n * 72;
    case CM:
        return n * 7200 / 254;
    case MM:
        return n * 7200 / 2540;
    case PT:
        return n;
    case PC:
        return n * 12;
    case DIP:
        return n * 72 / 96;
    default:
        return 0;
    }
}

int size_v::round_out(int64_t n) {
    int64_t r = n / 1000;
    if (n % 1000) r += n < 0 ? -1 : 1;
    return clamp_int(r);
}

int size_v::pixels(int def) const {
    gool::resolution_provider* desk = gool::resolution_provider::desktop();
    if (is_absolute(unit)) return absolute_pixels(unit, number(), desk->pixels_per_inch().y);
    switch (unit) {
    case PX:
    case NUMBER:
    case PPX:
        return round_out(number());
    case REL:
        return 0;
    case KEYWORD:
        switch (payload) {
        case V::MEDIUM:
            return 2;
        case V::THICK:
            return 3;
        case V::THIN:
            return 1;
        default:
            if (payload >= V::XX_SMALL && payload <= V::XX_LARGE)
                return font_size_table[payload - V::XX_SMALL] * 100;
            if (payload >= V::SYSTEM_SCROLLBAR_HEIGHT && payload <= V::WINDOW_FRAME_WIDTH)
                return desk->get_window_metrics(int(payload));
            return def;
        }
    default:
        return def;
    }
}

int size_v::pixels(const size_v& font_size, gool::geom::size_t<int> box, bool vertical,
                   gool::resolution_provider* rp) const {
    gool::resolution_provider* p = rp ? rp : gool::resolution_provider::desktop();
    gool::sizei ppi = p->pixels_per_inch();
    int64_t n = number();
    if (is_absolute(unit)) return absolute_pixels(unit, n, ppi.y);
    switch (unit) {
    case EM:
    case EX: {
        int64_t div = unit == EX ? 2000 : 1000;
        if (font_size.unit == PT) return clamp_int(n * font_size.number() / div * ppi.y / 72000);
        return clamp_int(font_size.pixels(0) * n / div);
    }
    case PR:
        return clamp_int(int64_t(vertical ? box.y : box.x) * n / 100000);
    case KEYWORD:
        if (payload == V::THIN || payload == V::MEDIUM || payload == V::THICK) {
            int k = payload == V::THIN ? 1 : payload == V::MEDIUM ? 2 : 3;
            return int(float(ppi.x) * float(k) / 96.0f);
        }
        return p->get_window_metrics(int(payload));
    case PX:
        if (rp && rp->px_as_dip()) return absolute_pixels(DIP, n, ppi.y);
        return round_out(n);
    case PPX:
        return round_out(n);
    case PR_WIDTH:
        return clamp_int(int64_t(box.x) * n / 100000);
    case PR_HEIGHT:
        return clamp_int(int64_t(box.y) * n / 100000);
    case VW:
    case VH:
    case VMIN:
    case VMAX:
        return rp ? clamp_int(int64_t(viewport_dim(unit, rp->client_dim())) * n / 100000) : 0;
    default:
        return 0; // flexible, steps, numbers, calc(), rem, ch
    }
}

void size_v::resolve(view& v, const size_v& base) {
    int64_t b = base_points(base);
    int64_t n = number();
    int ppi = per_inch(v.pixels_per_inch().y);
    auto pixel_points = [&](int64_t px1000) { return px1000 * 72 / ppi; };
    int64_t r = 0;
    switch (unit) {
    case EM:
    case REM:
    case EX:
    case SP:
    case CH:
    case NONE:
        r = relative_points(*this, b);
        break;
    case PR:
        r = n * b / 100000;
        break;
    case REL:
        r = table_step(b, n);
        break;
    case KEYWORD:
        if (n >= V::XX_SMALL && n <= V::XX_LARGE)
            r = font_size_table[n - V::XX_SMALL] * 100;
        else if (n == V::INHERIT)
            r = b;
        else
            r = pixel_points(int64_t(v.get_window_metrics(int(n))) * 1000);
        break;
    case PX:
        r = v.px_as_dip() ? n * 72 / 96 : pixel_points(n);
        break;
    case IN:
    case CM:
    case MM:
    case PC:
    case DIP:
    case PT:
        r = absolute_points(unit, n);
        break;
    case NUMBER:
    case PPX:
        r = pixel_points(n);
        break;
    case VW:
    case VH:
    case VMIN:
    case VMAX:
        v.uses_viewport_units = true;
        r = pixel_points(int64_t(viewport_dim(unit, v.client_dim())) * n / 100);
        break;
    default:
        return; // calc(), width(%), height(%) stay as they are
    }
    *this = size_v(clamp32(r), PT);
}

void size_v::derive(const size_v& declared) {
    if (unit == NONE) {
        *this = declared;
        return;
    }
    int64_t n = declared.number();
    switch (declared.unit) {
    case EM:
    case REM:
        payload = clamp32(int64_t(number()) * n / 1000);
        return;
    case EX:
        payload = clamp32(int64_t(number()) * n / 2000);
        return;
    case PR:
        payload = clamp32(int64_t(number()) * n / 100000);
        return;
    case REL:
        if (unit == PT) {
            *this = size_v(clamp32(table_step(number(), n)), PT);
        } else {
            double f = 1;
            for (int64_t i = 0, k = std::clamp<int64_t>(n < 0 ? -n : n, 0, 3); i < k; ++i)
                f *= 1.2;
            *this = size_v(clamp32(int64_t(n < 0 ? number() / f : number() * f)), PT);
        }
        return;
    case KEYWORD: {
        int64_t code = std::clamp<int64_t>(n, 1, 7);
        *this = size_v(font_size_table[code - 1] * 100, PT);
        return;
    }
    case PR_WIDTH:
    case PR_HEIGHT:
    case VW:
    case VH:
    case VMIN:
    case VMAX:
        return;
    default:
        *this = declared;
    }
}

void size_v::resolve_pixels(gool::resolution_provider* rp, const size_v& base) {
    gool::resolution_provider* p = rp ? rp : gool::resolution_provider::desktop();
    int ppi = per_inch(p->pixels_per_inch().y);
    auto to_px = [&](int64_t points) { *this = size_v(clamp32(points * ppi / 72), PX); };
    int64_t n = number();
    switch (unit) {
    case EM:
    case REM:
    case EX:
        to_px(relative_points(*this, base_points(base)));
        return;
    case IN:
    case CM:
    case MM:
    case PT:
    case PC:
    case DIP:
        to_px(absolute_points(unit, n));
        return;
    case PX:
        if (p->px_as_dip()) to_px(absolute_points(DIP, n));
        return;
    case PR:
    case SP:
    case PR_WIDTH:
    case PR_HEIGHT:
    case VW:
    case VH:
    case VMIN:
    case VMAX:
    case PPX:
        return;
    case REL:
        *this = size_v(0, PX);
        return;
    case KEYWORD:
        if (n == V::LENGTH_NONE || n == V::AUTO) return;
        if (n == V::THIN || n == V::MEDIUM || n == V::THICK) {
            to_px(absolute_points(DIP, (n == V::THIN ? 1 : n == V::MEDIUM ? 2 : 3) * 1000));
            return;
        }
        *this = size_v(clamp32(int64_t(p->get_window_metrics(int(n))) * 1000), PPX);
        return;
    default:
        clear(); // numbers, calc(), ch
    }
}

size_v::px_spring size_v::spring(view& v, element* el, int base, bool vertical) const {
    px_spring r{UNDEFINED_INT, UNDEFINED_INT, UNDEFINED_INT};
    if (unit == NONE) return r;
    if (unit == SP) {
        r.weight = number();
    } else {
        html::pixels px(v, el, *this, gool::sizei(base, base));
        r.pixels = truncated(vertical ? px.height_f() : px.width_f());
    }
    return r;
}

size_v::px_spring size_v::pixels_n_spring_w(view& v, element* el, int base) const {
    return spring(v, el, base, false);
}
size_v::px_spring size_v::pixels_n_spring_h(view& v, element* el, int base) const {
    return spring(v, el, base, true);
}

} // namespace html
