/*
 * Reads one axis of an element's scroll manner into plain flags and pixel lengths.
 * get_scroll_settings picks the style value of the axis, asks manner_flag for the switches and
 * manner_length for the lengths, and fills in what the style leaves open. Nothing is cached here,
 * so each call reads the style anew.
 */
#include "html/view/scroll_settings.h"
#include <cmath>
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/dom/element_geometry_util.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace html {

bool manner_flag(const tool::value& manner, const char* name, bool def) {
    if (!manner.is_function()) return def;
    const tool::value p = manner.get_item(name);
    switch (p.type()) {
    case tool::value::T_BOOL: return p.get_bool(def);
    case tool::value::T_INT: return p.get_int() != 0;
    case tool::value::T_STRING:
        if (p.get_chars() == tool::wchars(u"true")) return true;
        if (p.get_chars() == tool::wchars(u"false")) return false;
        return def;
    default: return def;
    }
}

namespace {

// A length parameter in pixels, "auto", or absent.
scroll_settings::KIND manner_length(view& v, element& el, const tool::value& manner, const char* name,
                                    bool vertical, int viewport, int& px) {
    if (!manner.is_function()) return scroll_settings::DEFAULT;
    const tool::value p = manner.get_item(name);
    // px is written only when LENGTH is returned; after AUTO or DEFAULT the caller's number
    // stands, which leaves step and page at 0.
    if (p.type() == tool::value::T_STRING && p.get_chars() == tool::wchars(u"auto")) return scroll_settings::AUTO;
    size_v len;
    if (p.is_undefined() || !size_v::from_value(p, len) || !len.is_defined()) return scroll_settings::DEFAULT;
    if (len.is_keyword(geometry::KW_AUTO)) return scroll_settings::AUTO;
    pixels conv(v, &el, len, gool::geom::size_t<int>(viewport, viewport));
    px = int(vertical ? conv.height_f() : conv.width_f());
    return scroll_settings::LENGTH;
}

} // namespace

scroll_settings get_scroll_settings(view& v, element& el, bool vertical, int viewport) {
    scroll_settings s;
    const tool::value& m = vertical ? el.style->scroll_manner_y : el.style->scroll_manner_x;
    s.animation = manner_flag(m, "animation", true);
    // The general flag is read first because the other four default to it: a false "animation"
    // alone turns them all off.
    s.wheel_animation = manner_flag(m, "wheel-animation", s.animation);
    s.home_animation = manner_flag(m, "home-animation", s.animation);
    s.step_animation = manner_flag(m, "step-animation", s.animation);
    s.page_animation = manner_flag(m, "page-animation", s.animation);
    int px = 0;
    // An "auto" wheel step takes the default too, since only LENGTH is accepted here.
    if (manner_length(v, el, m, "wheel-step", vertical, viewport, px) == scroll_settings::LENGTH) {
        s.wheel_step = px;
    } else {
        float scale = v.backing_scale_factor();
        if (!(scale > 0)) scale = 1;
        // Truncated to whole pixels: a viewport of 600 gives 108 at scale 1 and 54 at scale 2.
        s.wheel_step = int(viewport * (18.0f / scale) / 100.0f);
    }
    s.step_kind = manner_length(v, el, m, "step", vertical, viewport, s.step);
    s.page_kind = manner_length(v, el, m, "page", vertical, viewport, s.page);
    return s;
}

} // namespace html
