// Where a new window goes and how its document shapes it: the frame
// attributes of the root element and the default place of the window.
#include <algorithm>
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/selector_context.h"
#include "html/css/pixels.h"
#include "html/view/popup_placement.h"
#include "html/view/view.h"
#include "html/view/window_params.h"
#include "tool/text.h"

namespace html {

namespace {

unsigned attr_id(const char* name) { return gool::name::symbol(name); }

bool read_attr(const element* el, const char* name, tool::ustring& out) {
    return el->atts.get(attr_id(name), out);
}

// A boolean attribute: present means on, unless it says "false", "no" or "0".
void read_flag(const element* el, const char* name, int32_t& out) {
    tool::ustring s;
    if (!read_attr(el, name, s)) return;
    out = (s == u"false" || s == u"no" || s == u"0") ? 0 : 1;
}

void read_length(const element* el, const char* name, size_v& out) {
    tool::ustring s;
    if (!read_attr(el, name, s)) return;
    size_v v;
    from_string(v, s.chars(), SFS_DIP);
    if (v.is_defined()) out = v;
}

bool given(int32_t v) { return v != int_undefined; }

// The width a window gives its document when nothing sets one: as wide as
// the content wants, its lines unbroken, up to half the work area; wider
// content wraps there, and what cannot wrap (a long word, a wide control)
// keeps the window wider.
int content_width(view& v, document& d, const recti& area) {
    const int wanted = std::min(d.max_content_width(v), area.width() / 2);
    return std::max(wanted, d.min_content_width(v));
}

} // namespace

int32_t frame_type_of(const element* root) {
    tool::ustring s;
    if (read_attr(root, "window-frame", s)) {
        if (s == u"transparent") return 1;
        if (s == u"solid") return 2;
        if (s == u"solid-with-shadow") return 3;
        if (s == u"extended") return 4;
        return 0;
    }
    if (read_attr(root, "custom-frame", s)) {
        if (s == u"false" || s == u"none") return 0;
        if (s == u"solid" || s == u"glassy") return 2;
        if (s == u"solid-with-shadow") return 3;
        return 1;
    }
    return int_undefined;
}

void view::required_frame_attributes(frame_attributes& fa) {
    document* d = doc();
    if (!d) return;
    if (int32_t t = frame_type_of(d); given(t)) fa.frame_type = t;
    if (d->has_attr("window-resizable")) read_flag(d, "window-resizable", fa.resizable);
    else read_flag(d, "resizeable", fa.resizable);
    read_flag(d, "window-minimizable", fa.minimizable);
    read_flag(d, "window-maximizable", fa.maximizable);
    read_length(d, "window-width", fa.width);
    read_length(d, "window-height", fa.height);
    read_length(d, "window-min-width", fa.min_width);
    read_length(d, "window-min-height", fa.min_height);
    read_length(d, "window-max-width", fa.max_width);
    read_length(d, "window-max-height", fa.max_height);
    tool::ustring s;
    int n = 0;
    if (read_attr(d, "window-alignment", s) && tool::parse_int(s.c_str(), n)) fa.alignment = n;
    int32_t code = int_undefined;
    if (read_attr(d, "window-blurbehind", s) && parse_blur_behind(s.chars(), code)) fa.blur_behind = code;
    code = int_undefined;
    if (read_attr(d, "window-corners", s) && parse_window_corners(s.chars(), code)) fa.corners = code;
}

void view::apply_frame_attributes(document* d) {
    if (!d || d != doc()) return;
    switch (window_type) {
    case POPUP_WINDOW:
    case TOOL_WINDOW:
    case FRAME_WINDOW:
    case DIALOG_WINDOW: break;
    default: return;
    }
    tool::handle<document> hold(d);
    frame_attributes fa;
    required_frame_attributes(fa);
    window_frame_updater updater(this);
    if (given(fa.frame_type)) set_frame_type(fa.frame_type);
    if (fa.resizable != 255) {
        set_resizeable(fa.resizable != 0);
        set_minimizable((fa.minimizable != 255 ? fa.minimizable : fa.resizable) != 0);
        set_maximizable((fa.maximizable != 255 ? fa.maximizable : fa.resizable) != 0);
    } else {
        if (fa.minimizable != 255) set_minimizable(fa.minimizable != 0);
        if (fa.maximizable != 255) set_maximizable(fa.maximizable != 0);
    }
    if (given(fa.blur_behind)) set_blurbehind(uint32_t(fa.blur_behind));

    // Limits are device-independent, so a window keeps its least size on a
    // denser screen; a limit needs both of its lengths.
    auto limit = [&](const size_v& w, const size_v& h, sizei& out) {
        if (!w.is_defined() || !h.is_defined()) return false;
        const sizei base = screen_workarea().size();
        out = sizei(int(dips(*this, d, w, base).width_f()), int(dips(*this, d, h, base).height_f()));
        return true;
    };
    sizei sz;
    if (limit(fa.min_width, fa.min_height, sz)) set_min_size(sz);
    if (limit(fa.max_width, fa.max_height, sz)) set_max_size(sz);

    int width = 0, height = 0;
    if (fa.width.is_defined() && fa.height.is_defined()) {
        auto by_content = [](const size_v& l) { return l.is_keyword(11) || l.is_keyword(13) || l.is_keyword(14); };
        const sizei base = screen_workarea().size();
        if (by_content(fa.width)) d->calc_intrinsic_widths(*this);
        width = int(pixels(*this, d, fa.width, base).width_f());
        if (by_content(fa.height)) d->set_width(*this, width);
        height = int(pixels(*this, d, fa.height, base).height_f());
        if (!given(fa.alignment)) {
            const pointi at = screen_pos();
            move_window(recti(at.x, at.y, at.x + width, at.y + height), true);
            placement_mark = 0;
        }
    }
    if (given(fa.alignment)) {
        view* o = owner();
        const recti area = o ? o->screen_workarea() : screen_workarea();
        const recti dec = window_decoration();
        recti r;
        if (width) r = recti(-dec.s.x, -dec.s.y, width + dec.e.x, height + dec.e.y);
        else r = recti(pointi(0, 0), window_dim());
        const int al = fa.alignment;
        if (al >= -9 && al <= 9 && al != 0) {
            const recti ref = al < 0 && o ? o->window_screen_rect() : area;
            put_point(r, al < 0 ? -al : al, point_of(ref, al < 0 ? -al : al));
            r.inscribe(area);
        }
        // The size asked for is the client's: placed as one, it keeps that
        // size once a window manager that had not framed the window yet
        // adds its frame round it.
        if (width) move_window(recti(r.s.x + dec.s.x, r.s.y + dec.s.y, r.e.x - dec.e.x, r.e.y - dec.e.y), true);
        else move_window(r, false);
        placement_mark = 0;
    }

    tool::ustring icon;
    if (read_attr(d, "window-icon", icon) && !icon.is_empty()) set_icon_url(tool::string(icon));
    // A page of lower trust is captioned by its origin, with a title or
    // without.
    element* t = find_first(this, d, u"head>title", false, false);
    if (t || !(document_features(d) & LOCAL_ORIGIN))
        set_window_title(window_caption(d, t ? t->get_text(*this).chars() : tool::wchars()).chars());
    if (given(fa.corners)) set_window_corners(fa.corners);
}

recti view::default_place(const window_params& p) {
    const bool has_x = given(p.x), has_y = given(p.y);
    view* parent = p.parent;
    recti area;
    if (given(p.screen)) area = screen_workarea_at(p.screen);
    else if (!has_x && parent) area = parent->screen_workarea();
    else if (!has_x && owner()) area = owner()->screen_workarea();
    else area = screen_workarea();
    const sizei half(area.width() / 2, area.height() / 2);
    const pointi at(has_x ? p.x : 0, has_y ? p.y : 0);
    // Without a position the window is centred in the area, whatever gave its size.
    auto placed = [&](sizei sz) {
        recti r(at, sz);
        if (!has_x) r = recti(pointi(area.s.x + (area.width() - sz.x) / 2, area.s.y + (area.height() - sz.y) / 2), sz);
        return r.inscribe(area);
    };

    recti r = placed(sizei(given(p.width) ? p.width : half.x, given(p.height) ? p.height : half.y));
    tool::handle<document> d = doc();
    if (!d) return r;

    frame_attributes fa;
    required_frame_attributes(fa);
    if (!given(p.width)) {
        const sizei base = area.size();
        int w = 0, h = 0;
        if (!fa.width.is_defined() || !geometry::to_pixels(*this, *d, fa.width, base, false, w)) w = content_width(*this, *d, area);
        if (d->dim().x != w) d->set_width(*this, w);
        if (fa.height.is_defined() && geometry::to_pixels(*this, *d, fa.height, base, true, h)) {
        } else if (given(p.height)) h = p.height;
        else h = d->min_content_height(*this);
        r = placed(sizei(w > 0 ? w : 300, h > 0 ? h : 150));
    }

    set_frame_type(given(fa.frame_type) ? fa.frame_type : 0);
    if (get_frame_type() == 0) { // the size found is the client's
        recti dec = window_decoration();
        r = recti(r.s.x - dec.s.x, r.s.y - dec.s.y, r.e.x + dec.e.x, r.e.y + dec.e.y);
    }

    const int al = p.alignment != 0 ? p.alignment : (given(fa.alignment) ? fa.alignment : 0);
    if (al >= -9 && al <= -1) {
        recti ref = area;
        if (parent) ref = parent->window_screen_rect();
        else if (owner()) ref = owner()->window_screen_rect();
        put_point(r, -al, point_of(ref, -al));
        r.inscribe(area);
    } else if (al >= 1 && al <= 9) {
        put_point(r, al, has_x && has_y ? pointi(p.x, p.y) : point_of(area, al));
        r.inscribe(area);
    }
    return r;
}

} // namespace html
