// The window's size, resolution, language and paint requests reach the
// document here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include "gool/graphics.h"
#include "html/css/style.h"
#include "html/behaviors/ctl.h"
#include "html/behaviors/highlighted_ctl.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/layout/layer_ctx.h"
#include "html/view/event.h"
#include "html/view/update_queue.h"
#include "html/view/view.h"
#include "tool/environment.h"
#include "tool/value.h"

namespace html {

namespace {

constexpr int INPUT_LANG_CHANGE = 0x19;

} // namespace

gool::image* view::highlighter_image() { return behavior::highlighter_image_of(*this); }

void view::on_size(sizei sz) {
    int32_t old_in_resize = in_resize;
    in_resize = 1;
    client_size = sz;
    tool::handle<view> self(this);
    for (tool::handle<ctl> c(view_behaviors); c; c = c->next)
        if (c->subscription & HANDLE_SIZE) c->on_size_changed(*this, nullptr);
    tool::handle<document> d = root_doc;
    if (d && sz.x > 0 && sz.y > 0) {
        // In device-independent pixels when px stands for them.
        gool::sizef css = to_css_px(gool::sizef(float(sz.x), float(sz.y)));
        media_vars[tool::string("width")] = tool::value::make_length(int(std::lround(css.x * 1000)), tool::value::PX);
        media_vars[tool::string("height")] = tool::value::make_length(int(std::lround(css.y * 1000)), tool::value::PX);
        update_media_vars(false);
        // Lengths relative to the view resolve anew only after the layout goes.
        if (uses_viewport_units) d->drop_layout_tree(this, true);
        d->measure(*this, sz);
        replace_windowed();
        refresh_rect(recti());
    }
    in_resize = old_in_resize;
}

void view::paint(element* el, bool with_windows) {
    if (!is_set(visible)) {
        visible = 1;
        on_visibility_changed(true);
    }
    dirty_area = recti();
    tool::handle<document> d = root_doc;
    gool::graphics* g = surface();
    if (!d || !g) return;
    gool::resolution_provider* saved = g->res_provider;
    g->res_provider = this;
    if (update_queue* q = get_update_queue()) q->update(*this);
    d->measure(*this, client_size);
    // A surface that says nothing of its bounds may be painted all over.
    if (g->clip_bounds.is_empty()) g->clip_bounds = recti(pointi(0, 0), client_size);
    html::element* saved_document = g->painted_document;
    g->painted_document = d;
    if (el && el != d) el->draw(*this, g, el->view_pos(*this));
    else d->draw(*this, g, d->pos(*this));
    if (with_windows) paint_moving_elements(g);
    g->painted_document = saved_document;
    g->res_provider = saved;
}

void view::paint_moving_elements(gool::graphics* g) {
    // The most recently moved is painted last, over the others. An element
    // gone, or now shown by another view, leaves the list.
    for (int i = 0; i < airborn_elements.size();) {
        tool::handle<element> m(airborn_elements[i].ptr());
        if (!m || m->pview() != this) {
            airborn_elements.remove(i);
            continue;
        }
        // One of a document of lower trust shows only over its frame.
        recti frame;
        const bool bounded = lower_trust_bounds(m, frame);
        if (bounded) g->push_clip(frame);
        m->draw(*this, g, m->view_pos(*this));
        if (bounded) g->pop_clip(false);
        ++i;
    }
}

namespace {

// A declared size within an extent of the work area: 0 for an empty extent.
int clamp_to(int v, int extent) { return extent == 0 ? 0 : std::clamp(v, 0, extent); }

} // namespace

bool view::size_within_declared_limits(int edge, recti& rc) {
    tool::handle<document> d = root_doc;
    if (!get_resizeable()) return false;
    style* st = d->get_style(*this);
    if (!st->width.is_defined() || !st->min_width.is_defined()) return false;
    recti area = screen_workarea(), dec = window_decoration();
    recti od = d->outer_distance(*this);
    int aw = area.e.x - area.s.x, ah = area.e.y - area.s.y;
    int extra_x = dec.s.x + dec.e.x + od.s.x + od.e.x, extra_y = dec.s.y + dec.e.y + od.s.y + od.e.y;

    int w = rc.e.x - rc.s.x;
    int m = clamp_to(d->declared_min_width(*this), aw) + extra_x;
    int mx = clamp_to(d->declared_max_width(*this), aw) + extra_x;
    auto set_width = [&](int to) {
        if (edge == 1 || edge == 4 || edge == 7) rc.s.x = rc.e.x - to;
        else if (edge == 3 || edge == 6 || edge == 9) rc.e.x = rc.s.x + to;
    };
    if (w < m) set_width(m);
    else if (w > mx) set_width(mx);

    // The height limits hold for the new width.
    int was = d->dim().x;
    d->set_width(*this, rc.e.x - rc.s.x - extra_x);
    int mh = clamp_to(d->declared_min_height(*this), ah) + extra_y;
    int mxh = clamp_to(d->declared_max_height(*this), ah) + extra_y;
    d->set_width(*this, was);
    // Heights are bounded as widths are: bottom = top + limit.
    auto set_height = [&](int to) {
        if (edge >= 1 && edge <= 3) rc.e.y = rc.s.y + to;
        else if (edge >= 7 && edge <= 9) rc.s.y = rc.e.y - to;
    };
    if (rc.e.y - rc.s.y < mh) set_height(mh);
    if (rc.e.y - rc.s.y > mxh) set_height(mxh);
    return true;
}

bool view::on_size_request(int edge, recti& rc) {
    if ((window_kind() != 1 && window_kind() != 2) || !doc()) return false;
    float r = aspect_ratio();
    if (!(std::isfinite(r) && r > 0.1f)) return size_within_declared_limits(edge, rc);
    recti dec = window_decoration(); // the frame's insets
    int l = rc.s.x + dec.s.x, t = rc.s.y + dec.s.y, rt = rc.e.x - dec.e.x, b = rc.e.y - dec.e.y;
    float w = float(std::abs(rt - l)), h = float(std::abs(b - t));
    switch (edge) {
    case 1:
    case 3:
    case 7:
    case 9:
        if (h > 0 && w / h > r) { // the height follows the width
            int nh = int(w / r);
            if (edge == 1 || edge == 3) b = t + nh;
            else t = b - nh;
        } else { // the width follows the height
            int nw = int(r * h);
            if (edge == 1 || edge == 7) l = rt - nw;
            else rt = l + nw;
        }
        break;
    case 2:
    case 8: {
        int d = (int(h * r + 0.5f) - int(w)) / 2;
        l -= d;
        rt += d;
        break;
    }
    case 4:
    case 6: {
        int d = (int(w / r + 0.5f) - int(h)) / 2;
        t -= d;
        b += d;
        break;
    }
    default: break;
    }
    rc = recti(l - dec.s.x, t - dec.s.y, rt + dec.e.x, b + dec.e.y);
    return true;
}

namespace {

// Depth first: what the layout shows of the element (generated parts
// included), then the DOM children it does not show, so that a document
// nested anywhere is reached once. A document drops its images' caches.
void drop_caches_deep(element& el, std::unordered_set<const element*>& reached) {
    tool::handle<element> hold(&el);
    auto drop = [&](element& c) {
        drop_caches_deep(c, reached);
        if (c.is_document()) static_cast<document&>(c).drop_image_caches();
    };
    tool::array<tool::handle<element>> shown;
    el.collect_ui_children(shown);
    for (const tool::handle<element>& c : shown)
        if (c && reached.insert(c.get()).second) drop(*c);
    for (element* c = el.first_element(); c; c = el.next_child(c))
        if (!reached.count(c)) drop(*c);
}

} // namespace

void view::on_resolution_changed(gool::sizei ppi) {
    pixels_per_inch(ppi);
    if (tool::handle<document> d = root_doc) {
        std::unordered_set<const element*> reached;
        drop_caches_deep(*d, reached);
        d->drop_image_caches();
    }
    notify_media_change();
}

void view::reset_resolution() {
    resolution = gool::sizei();
    if (document* d = doc()) add_to_update(d, CHANGE_MODEL);
}

tool::ustring view::get_lang() {
    // Computed once, the first time the process knows its language.
    static std::mutex guard;
    static tool::ustring text;
    std::lock_guard<std::mutex> lock(guard);
    if (text.is_empty()) {
        tool::ustring lang, country;
        if (tool::environment::used_lang_country(lang, country, true)) {
            tool::ustring t = lang;
            t += u"-";
            t += country;
            t.to_lower();
            text = t;
        }
    }
    return text;
}

tool::ustring view::get_theme() {
    view* o = owner();
    return o ? o->get_theme() : tool::ustring();
}

tool::ustring view::get_input_lang() { return input_lang.is_empty() ? get_lang() : input_lang; }

void view::on_input_lang_change(tool::wchars lang) {
    input_lang = lang;
    tool::handle<element> target(focus_element.ptr());
    if (!target) target = doc();
    if (!target) return;
    event_behavior e(target, target, INPUT_LANG_CHANGE, 0);
    e.set_data(tool::value(tool::ustring(lang)));
    post_behavior_event(e, true);
}

} // namespace html
