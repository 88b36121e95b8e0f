// The classic scrollbar: values, layout of the parts, mouse, styles, drawing.
// The overlay indicator is scrollbar_indicator.cpp's.
#include "html/view/scrollbar.h"
#include <algorithm>
#include "gool/cursor.h"
#include "gool/graphics.h"
#include "gool/theme.h"
#include "html/css/pixels.h"
#include "html/css/states.h"
#include "html/css/style.h"
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layout_geometry.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

namespace {

constexpr unsigned MAIN_BUTTON = 1;
constexpr unsigned SHIFT_KEY = 0x2;

// (num / den) rounded half up with a 64-bit intermediate, clamped to 32 bits.
int32_t scaled(int64_t a, int64_t b, int64_t den) {
    if (den == 0) return 0;
    int64_t n = a * b;
    // Division truncates toward zero, so the remainder decides the rounding and a half moves away
    // from zero: 5 / 2 gives 3 and -5 / 2 gives -3.
    int64_t q = n / den, r = n % den;
    if (r < 0) r = -r;
    int64_t d = den < 0 ? -den : den;
    if (2 * r >= d) q += ((n < 0) != (den < 0)) ? -1 : 1;
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Indexed by PART id, so the order must follow that enum; update_styles looks each part's style up
// under these names.
const char16_t* const part_names[8] = {u"base", u"next", u"prev", u"slider", u"prev-page",
                                       u"next-page", u"corner", u"back"};

} // namespace

scrollbar::scrollbar(bool vertical, bool reversed) : vertical(vertical), reversed(reversed) {}

scrollbar::~scrollbar() = default;

int scrollbar::get_value() const {
    // The inverse of what set_value stores: with max 100 and page 10, setting 20 stores 71, and
    // 100 - 71 - 10 + 1 reads back 20.
    if (reversed) return length_sum(max, -(long long)(value == UNSET ? 0 : value), -(long long)page, 1);
    return value == UNSET ? min : value;
}

void scrollbar::set_value(view&, element&, int v, bool no_clamp) {
    const int top = length_sum(max, -(long long)page);
    // When the content fits, top is not above min and min is the one valid value; the test also
    // keeps std::clamp from getting bounds in the wrong order. With no_clamp the value may lie
    // beyond either end.
    if (!no_clamp) v = top <= min ? min : std::clamp(v, min, top);
    // A reversed bar stores the distance from the far end so that reading
    // gives back the value set.
    int32_t stored = reversed ? length_sum(max, -(long long)v, -(long long)page, 1) : v;
    if (stored != value) value = stored;
}

void scrollbar::set_ranges(view& v, element& el, int mn, int mx, int pg, int st) {
    // The new ranges go in before the checks because get_value and set_value compute with them. A
    // reversed bar keeps its stored distance from the far end, so its value read back shifts along
    // with max.
    min = mn, max = mx, page = pg, step = st;
    // Saturated: an extent of a box with a margin of 1e30% reaches the int range's end.
    const int last = length_sum(max, 1, -(long long)page);
    if (get_value() > last) set_value(v, el, last, false);
    if (get_value() < min) set_value(v, el, min, false);
}

int scrollbar::hit_test(pointi p) const {
    // The tests run from the near end to the far end and each relies on the ones before it.
    // Offsets outside the bar, possible while it is pressed, answer the button at that end. With
    // slider_size 0 no point is on the slider.
    int d = axis_offset(p);
    if (d < minus) return PART_PREV;
    if (d < slider_pos) return PART_PREV_PAGE;
    if (d < slider_pos + slider_size) return PART_SLIDER;
    if (d < length() - plus) return PART_NEXT_PAGE;
    return PART_NEXT;
}

int scrollbar::pos_by_val(view&, element&, int v, int, int len) const {
    // The free run of the slider stands for the values from min to max - page. With range 0 to
    // 100, page 10, length 200, buttons of 16 and a slider of 16, the free run is 152, and value
    // 45 gives 16 + 152 * 45 / 90 = 92.
    int64_t d = int64_t(max) - min - page;
    int r = d == 0 ? 0 : scaled(int64_t(len) - minus - plus - slider_size, int64_t(v) - min, d);
    return minus + r;
}

int scrollbar::val_by_pos(view&, element&, int p, int, int len) const {
    if (max <= min) return min;
    int64_t free = int64_t(len) - (slider_size + plus + minus);
    // The run is spread over one value more than in pos_by_val, so the round trip is not exact: in
    // the same layout position 92 gives 46, and the end position 168 gives 91, which notify brings
    // down to 90.
    int r = free == 0 ? 0 : scaled(int64_t(p) - minus, int64_t(max) - min - page + 1, free);
    return std::clamp(min + r, min, max);
}

void scrollbar::do_layout(view& v, element& el) {
    // Must come first, as the part sizes below are read from the styles it loads. Without a style
    // a button is as long as the bar is thick, that is, square.
    update_styles(v, el);
    const int thick = thickness(), len = length();
    start_offset = 0;
    minus = minus_size(v, el, thick);
    slider_size = 0;
    track_extra = 0;
    plus = plus_size(v, el, thick);
    slider_pos = 0;
    if (max - min <= 0) return;
    // A bar too short for both buttons shares its length between them, the odd pixel going to the
    // far one: 15 becomes 7 and 8. No slider is left then.
    if (len < minus + plus) {
        minus = len / 2;
        plus = len - len / 2;
        return;
    }
    track_extra = len - thick;
    const int track = len - minus - plus;
    // The slider takes the page's share of the track: page 10 of a range of 100 on a track of 168
    // gives 16. The next line keeps it from getting shorter than its style's length (4 without
    // one) or half the thickness.
    slider_size = int(int64_t(page) * track / (max - min));
    slider_size = std::max({slider_size, slider_min_size(v, el, 4), thick / 2});
    if (slider_size < track) {
        // pos_by_val reads minus, plus and slider_size, so all three must be final by now.
        slider_pos = pos_by_val(v, el, get_value(), thick, len);
    } else {
        slider_size = 0;
        slider_pos = thick;
    }
}

int scrollbar::element_state(int p) const {
    // The corner is exempt: it keeps its normal, hover and pressed states even when there is
    // nothing to scroll.
    if (!is_scrollable() && p != PART_CORNER) return 4;
    if (p == part) return pressed ? 3 : 2;
    return 1;
}

uint64_t scrollbar::part_state(int p) const {
    if (!is_scrollable() && p != PART_CORNER) return 0x80;
    if (p == part) return pressed ? 2 | 4 : 2;
    return 0;
}

void scrollbar::update_styles(view& v, element& el) {
    const tool::string& name = vertical ? el.style->vertical_scrollbar : el.style->horizontal_scrollbar;
    document* d = el.doc();
    if (name.is_empty() || !d) return;
    style_bag* set = d->get_named_style_set(name.chars());
    // The stock sets (std-v-scrollbar, std-h-scrollbar) when the document has
    // no set of that name.
    if (!set)
        if (style_bag* stock = application::stock_styles()) set = stock->get_named_set(name.chars());
    if (!set) return;
    // Styles are looked up again only when the name or one of these three states changes, which
    // keeps the calls from layout and every refresh cheap. The set's content is not compared, so a
    // set changed under the same name shows only after clear_styling.
    if (name == style_set_name && is_scrollable() == styled_enabled && pressed == styled_pressed &&
        part == styled_part)
        return;
    style_set_name = name;
    styled_enabled = is_scrollable();
    styled_pressed = pressed;
    styled_part = part;
    static const int order[8] = {PART_BACK, PART_BASE, PART_PREV, PART_PREV_PAGE,
                                 PART_SLIDER, PART_NEXT_PAGE, PART_NEXT, PART_CORNER};
    for (int p : order) {
        ui_state st;
        st.bits = part_state(p);
        tool::handle<style> s = set->style_for(tool::wchars(part_names[p]), st, &el);
        if (!s) continue;
        part_styles[p] = s;
        s->fetch_images(v, d);
    }
}

void scrollbar::clear_styling() {
    for (tool::handle<style>& s : part_styles) s.reset();
    // The empty name makes the next update_styles load the parts again, and until then draw_part
    // leaves them to the theme.
    style_set_name = tool::string();
}

int scrollbar::part_size(view& v, element& el, int p, int def) {
    const style* s = part_styles[p].get();
    if (!s) return def;
    // Either of these values takes the part's room away, so a style set can drop the buttons and
    // the track grows by their length.
    if (s->display.is_defined() && s->display.raw() == 0) return 0;
    if (s->visibility.is_defined() && s->visibility.raw() == 3) return 0;
    const size_v& len = vertical ? s->height : s->width;
    if (!len.is_defined()) return def;
    // def serves twice: as the fallback, and as the size the style's length is resolved against.
    pixels px(v, &el, len, gool::geom::size_t<int>(def, def));
    int r = int(vertical ? px.height_f() : px.width_f());
    return r < 0 ? def : r;
}

int scrollbar::slider_min_size(view& v, element& el, int def) { return part_size(v, el, PART_SLIDER, def); }
int scrollbar::minus_size(view& v, element& el, int def) { return part_size(v, el, PART_PREV, def); }
int scrollbar::plus_size(view& v, element& el, int def) { return part_size(v, el, PART_NEXT, def); }

int scrollbar::defined_extent(view& v, element& el, bool width, bool back_too) {
    update_styles(v, el);
    // The back's style wins over the base's when both set the extent.
    for (int p : {PART_BACK, PART_BASE}) {
        if (p == PART_BACK && !back_too) continue;
        const style* s = part_styles[p].get();
        const size_v* len = s ? (width ? &s->width : &s->height) : nullptr;
        if (!len || !len->is_defined()) continue;
        pixels px(v, &el, *len, gool::geom::size_t<int>());
        return int(width ? px.width_f() : px.height_f());
    }
    return width ? gool::theme::current()->scrollbar_width() : gool::theme::current()->scrollbar_height();
}

int scrollbar::defined_width(view& v, element& el) { return defined_extent(v, el, true, true); }
int scrollbar::defined_height(view& v, element& el) { return defined_extent(v, el, false, true); }

void scrollbar::draw_part(view& v, gool::graphics* g, element& el, int p, const recti& r) {
    if (r.is_empty()) return;
    if (const style* s = part_styles[p].get()) {
        s->draw_margin_shape(v, g, r, &el);
        return;
    }
    // A style set leaves the parts it does not style bare; a bar without
    // one is drawn whole by the theme, its back and base as a disabled track.
    if (!style_set_name.is_empty()) return;
    const bool track = p == PART_BACK || p == PART_BASE;
    const unsigned part_id = track ? 0 : unsigned(p), state = track ? 4 : unsigned(element_state(p));
    gool::theme* t = gool::theme::current();
    if (vertical) t->draw_v_scrollbar(g, part_id, state, r);
    else t->draw_h_scrollbar(g, part_id, state, r);
}

void scrollbar::draw(view& v, gool::graphics* g, element& el, const recti& bar, const recti& corner) {
    auto span = [&](int a, int b) {
        return vertical ? recti(bar.s.x, a, bar.e.x, b) : recti(a, bar.s.y, b, bar.e.y);
    };
    const int s = vertical ? bar.s.y : bar.s.x, e = vertical ? bar.e.y : bar.e.x;
    // A value beyond the ends puts the slider partly over a button. In the layout traced at
    // pos_by_val, value -5 places it at 8 to 24, and the clipping leaves 16 to 24 visible.
    auto clipped = [&](int a, int b) { return span(std::max(a, s + minus), std::min(b, e - plus)); };
    // The back goes first because the parts are painted over it.
    draw_part(v, g, el, PART_BACK, bar);
    draw_part(v, g, el, PART_PREV, span(s + start_offset, s + start_offset + minus));
    if (!slider_size || !is_scrollable()) {
        draw_part(v, g, el, PART_BASE, span(s + minus, e - plus));
    } else {
        draw_part(v, g, el, PART_PREV_PAGE, clipped(s + minus, s + slider_pos));
        draw_part(v, g, el, PART_SLIDER, clipped(s + slider_pos, s + slider_pos + slider_size));
        draw_part(v, g, el, PART_NEXT_PAGE, clipped(s + slider_pos + slider_size, e - plus));
    }
    draw_part(v, g, el, PART_NEXT, span(e - plus, e));
    if (vertical) draw_part(v, g, el, PART_CORNER, corner);
}

void scrollbar::refresh(view& v, element& el) {
    // Picks up the look for the current part and pressed state, so callers change those two before
    // they call refresh.
    update_styles(v, el);
    recti r = box;
    // A vertical bar's box reaches down to the element's full height.
    if (vertical) r.e.y = std::max(r.e.y, el.border_box(v).height());
    // Boxes are kept from the border box's corner; refresh takes content coordinates.
    v.refresh(&el, r.offset(el.border_box(v).s));
}

void scrollbar::notify(view& v, element& el, int cmd, int val, int reason) {
    const int top = length_sum(max, -(long long)page);
    // Only the request is limited; the bar's own value stays as it is until it is set from
    // outside. A page down from 88 with page 10 asks for 98 and sends 90 when max is 100.
    val = top <= min ? min : std::clamp(val, min, top);
    event_scroll e(&el, cmd, val, vertical, 2, uint16_t(reason));
    el.on(v, e);
}

void scrollbar::press_action(view& v, element& el) {
    // Each action starts from get_value, so a held button moves on only as the element feeds new
    // positions back to the bar.
    switch (part) {
    case PART_NEXT: notify(v, el, SCROLL_STEP_PLUS, length_sum(get_value(), step), part); break;
    case PART_PREV: notify(v, el, SCROLL_STEP_MINUS, length_sum(get_value(), -(long long)step), part); break;
    case PART_PREV_PAGE: notify(v, el, SCROLL_PAGE_MINUS, length_sum(get_value(), -(long long)page), part); break;
    case PART_NEXT_PAGE: notify(v, el, SCROLL_PAGE_PLUS, length_sum(get_value(), page), part); break;
    case PART_CORNER: notify(v, el, SCROLL_CORNER_PRESSED, 0, part); break;
    default: break;
    }
}

void scrollbar::drag(view& v, element& el, int mouse_offset) {
    const int len = length();
    // The slider follows the mouse by the pixel, while the value sent is rounded from it: mouse at
    // 100, grabbed 8 into the slider, puts it at 92. The inner max keeps the clamp's bounds in
    // order when there is no room to move.
    slider_pos = std::clamp(mouse_offset - drag_offset, minus, std::max(minus, len - (plus + slider_size)));
    int val = val_by_pos(v, el, slider_pos, thickness(), len);
    refresh(v, el);
    notify(v, el, SCROLL_POS, val, part);
}

bool scrollbar::on(view& v, element& el, event_mouse& e) {
    const pointi p = e.pos_local;
    const bool over = p.x >= box.s.x && p.x < box.e.x && p.y >= box.s.y && p.y < box.e.y;
    // A pressed bar goes on handling the mouse outside its box, so a drag survives leaving it;
    // otherwise leaving just clears the hover.
    if (!pressed && !over) {
        if (part != PART_NONE) {
            part = PART_NONE;
            refresh(v, el);
        }
        return false;
    }
    if (!e.target || (e.target.get() != &el && !e.target->belongs_to(v, &el, true))) return false;
    e.cursor = gool::cursor::system(0);
    const bool left = (e.buttons & MAIN_BUTTON) != 0;
    switch (e.cmd & ~DECLINED) {
    case SINKING | 2: {
        if (e.target.get() != &el) return false;
        // The hovered part is updated only with the main button up, so moving with it held never
        // changes the pressed part.
        if (pressed && part == PART_SLIDER && left) {
            drag(v, el, axis_offset(p));
        } else if (!left) {
            int now = hit_test(p);
            if (now != part) {
                part = now;
                refresh(v, el);
            }
        }
        return true;
    }
    case SINKING | 3: {
        v.release_capture(&el);
        if (!pressed) part = hit_test(p);
        // Sent before pressed is cleared, since that flag tells a finished drag from a mere
        // release over the slider.
        if (pressed && part == PART_SLIDER) notify(v, el, SCROLL_SLIDER_RELEASE, get_value(), part);
        else if (pressed && part == PART_CORNER) notify(v, el, SCROLL_CORNER_RELEASED, 0, part);
        pressed = false;
        refresh(v, el);
        return true;
    }
    case SINKING | 4:
    case SINKING | 5:
    case SINKING | 15: {
        // The main button must be the only one down; a second button held with it makes the bar
        // refuse the press.
        if (e.buttons != MAIN_BUTTON || e.target.get() != &el) return false;
        if ((e.cmd & 0xFFF) == 4) v.set_capture_strict(&el);
        if (e.alts & SHIFT_KEY) {
            // Jump: the slider's centre comes under the mouse.
            part = PART_SLIDER;
            pressed = true;
            drag_offset = slider_size / 2;
            drag(v, el, axis_offset(p));
            return true;
        }
        // While already pressed, the part first hit is kept.
        if (!pressed) {
            part = hit_test(p);
            pressed = true;
        }
        refresh(v, el);
        if (part == PART_SLIDER) {
            // Remembers where inside the slider it was grabbed, so the first move does not make it
            // jump.
            drag_offset = axis_offset(p) - slider_pos;
            notify(v, el, SCROLL_SLIDER_PRESSED, get_value(), part);
        } else {
            press_action(v, el);
        }
        return true;
    }
    case SINKING | 7:
        // Repeats only while the mouse is over the pressed part, so paging stops once the slider
        // arrives under the mouse.
        if (left && pressed && hit_test(p) == part && part != PART_SLIDER) press_action(v, el);
        return true;
    case 1:
        // With the button held the part is kept, because a running press or drag still needs it.
        if (!left && part != PART_NONE) {
            part = PART_NONE;
            refresh(v, el);
        }
        return false;
    case SINKING | 0xFFF:
    case 0xFFF: return true;
    default: return false;
    }
}

} // namespace html
