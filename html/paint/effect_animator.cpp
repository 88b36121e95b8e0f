// Transition effects: two pictures of an element taken before and after a
// restyle or a content change, blended or moved over each other while the
// effect runs; and element::animated_update, which makes content changes
// under an effect.
#include <algorithm>
#include <cmath>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/paint/animators.h"
#include "html/view/view.h"

namespace html {

namespace {

using pointf = gool::geom::point_t<float>;

// The colour the graphics layer takes as "do not fill": a new picture stays
// transparent until the element paints into it.
constexpr gool::argb no_fill = 0xAFAFAF;

enum : uint32_t {
    BLEND = 1, BLEND_ATOP = 2,
    SLIDE_TOP = 3, SLIDE_BOTTOM = 4, SLIDE_LEFT = 5, SLIDE_RIGHT = 6,
    SLIDE_OVER_TOP = 7, SLIDE_OVER_BOTTOM = 8, SLIDE_OVER_LEFT = 9, SLIDE_OVER_RIGHT = 10,
    REMOVE_TOP = 11, REMOVE_BOTTOM = 12, REMOVE_LEFT = 13, REMOVE_RIGHT = 14,
    SCROLL_TOP = 15, SCROLL_BOTTOM = 16, SCROLL_LEFT = 17, SCROLL_RIGHT = 18,
};

// Durations and delays not given (the reserved codes, or negative) count as 0.
uint32_t given(int32_t ms) { return ms < 0 ? 0u : uint32_t(ms); }

// An opacity byte of v × 255, clamped first: an overshooting curve never
// wraps an old picture back to almost opaque.
uint8_t byte_of(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// The window showing the element: the view's own for its document.
iwindow* window_of(view& v, element* el) {
    if (iwindow* w = v.get_iwindow_of(el)) return w;
    return el->pview() == &v ? &v : nullptr;
}

int32_t read_state(int32_t s) { return s == effect_animator::STATE_UNDEFINED || s == effect_animator::STATE_NULL ? 0 : s; }

// Out states move the pictures the other way: top and bottom, left and
// right exchange within each family.
uint32_t opposite(uint32_t type) {
    if (type < SLIDE_TOP || type > SCROLL_RIGHT) return type;
    uint32_t k = (type - SLIDE_TOP) % 4, base = type - k;
    static const uint32_t swap[] = {1, 0, 3, 2};
    return base + swap[k];
}

// The painter of one effect type at progress p; a the area's top-left.
void paint_effect(gool::graphics* g, uint32_t type, pointf a, float w, float h, float p, gool::image* first,
                  gool::image* last) {
    const float q = 1 - p;
    auto at = [&](float dx, float dy) { return pointf(a.x + dx, a.y + dy); };
    // Each picture fills the area unscaled; one rasterised at the surface's
    // scale has more pixels than the area and maps back onto it.
    struct area_graphics {
        gool::graphics* g;
        gool::sizef size;
        void draw(gool::image* img, pointf at, uint8_t opacity) {
            g->draw(img, gool::rectf(at, size), gool::recti(gool::pointi(0, 0), img->dim()), opacity);
        }
    } canvas{g, gool::sizef(w, h)};
    switch (type) {
    case BLEND:
        canvas.draw(first, a, uint8_t(255 - byte_of(p)));
        canvas.draw(last, a, byte_of(p));
        return;
    case BLEND_ATOP:
        canvas.draw(first, a, 255);
        canvas.draw(last, a, byte_of(p));
        return;
    default: break;
    }
    gool::graphics_state_restorer clip(g, gool::recti(gool::geom::point_t<int>(int(a.x), int(a.y)),
                                                      gool::sizei(int(w), int(h))));
    switch (type) {
    case SLIDE_TOP: canvas.draw(first, a, byte_of(q)), canvas.draw(last, at(0, q * h), 255); break;
    case SLIDE_BOTTOM: canvas.draw(first, a, byte_of(q)), canvas.draw(last, at(0, -q * h), 255); break;
    case SLIDE_LEFT: canvas.draw(first, a, byte_of(q)), canvas.draw(last, at(q * w, 0), 255); break;
    case SLIDE_RIGHT: canvas.draw(first, a, byte_of(q)), canvas.draw(last, at(-q * w, 0), 255); break;
    case SLIDE_OVER_TOP: canvas.draw(first, a, 255), canvas.draw(last, at(0, q * h), 255); break;
    case SLIDE_OVER_BOTTOM: canvas.draw(first, a, 255), canvas.draw(last, at(0, -q * h), 255); break;
    case SLIDE_OVER_LEFT: canvas.draw(first, a, 255), canvas.draw(last, at(q * w, 0), 255); break;
    case SLIDE_OVER_RIGHT: canvas.draw(first, a, 255), canvas.draw(last, at(-q * w, 0), 255); break;
    case REMOVE_TOP: canvas.draw(last, a, 255), canvas.draw(first, at(0, -p * h), 255); break;
    case REMOVE_BOTTOM: canvas.draw(last, a, 255), canvas.draw(first, at(0, p * h), 255); break;
    case REMOVE_LEFT: canvas.draw(last, a, 255), canvas.draw(first, at(-p * w, 0), 255); break;
    case REMOVE_RIGHT: canvas.draw(last, a, 255), canvas.draw(first, at(p * w, 0), 255); break;
    case SCROLL_TOP: canvas.draw(first, at(0, q * h - h), 255), canvas.draw(last, at(0, q * h), 255); break;
    case SCROLL_BOTTOM: canvas.draw(first, at(0, h - q * h), 255), canvas.draw(last, at(0, -q * h), 255); break;
    case SCROLL_LEFT: canvas.draw(first, at(q * w - w, 0), 255), canvas.draw(last, at(q * w, 0), 255); break;
    case SCROLL_RIGHT: canvas.draw(first, at(w - q * w, 0), 255), canvas.draw(last, at(-q * w, 0), 255); break;
    default: break;
    }
}

// The surface's scale: a picture replayed into pixels at it stays sharp on
// a scaled window.
float scale_of(gool::graphics* g) {
    const gool::geom::trans_affine<float> m = g->transform();
    const float k = std::sqrt(std::fabs(m.sx * m.sy - m.shy * m.shx));
    return std::isfinite(k) && k > 1 ? std::min(k, 4.0f) : 1.0f;
}

// A recorded picture replayed once into pixels of its size times k; the
// picture itself when it has pixels already or cannot be replayed.
tool::handle<gool::image> rasterised(gool::image* pic, float k) {
    gool::application* app = gool::app();
    if (!pic || !pic->is_recorded() || !app) return pic;
    const gool::sizei d = pic->dim();
    const gool::sizei px(int(std::ceil(float(d.x) * k)), int(std::ceil(float(d.y) * k)));
    if (!gool::bitmap::is_acceptable_size(px.x, px.y)) return pic;
    tool::handle<gool::bitmap> bm(new gool::bitmap(px, true));
    {
        tool::handle<gool::graphics> g = app->create_bitmap_bits_graphics(bm.get(), no_fill, false);
        if (!g) return pic;
        g->draw(pic, gool::recti(gool::pointi(0, 0), px), gool::recti(gool::pointi(0, 0), d), 255);
    }
    return bm;
}

} // namespace

effect_animator::effect_animator() = default;
effect_animator::~effect_animator() = default;

uint32_t effect_animator::start(view& v, element* el, const style* F, const style* I) {
    if (has_own_effect() && effect) {
        ease = effect->ease_in;
        duration = given(effect->duration_in);
    } else {
        if (state == STATE_UNDEFINED) state = F && F->effect ? STATE_IN : STATE_OUT;
        const int32_t s = read_state(state);
        const style* from = s == STATE_IN ? F : I;
        if (!from || !from->effect) return 0;
        effect = from->effect;
        if (s == STATE_IN) {
            ease = effect->ease_in;
            duration = given(effect->duration_in);
        } else {
            ease = effect->ease_out;
            duration = effect->duration_out >= 0 ? given(effect->duration_out) : given(effect->duration_in);
        }
    }
    const uint32_t t = v.get_ticks();
    first_tick = current_tick = t;
    last_tick = t + duration;
    final_style = const_cast<style*>(F);
    initial_style = const_cast<style*>(I);
    // An element of the view's own document has the view's window (the
    // document itself carries no window flag), as popups have theirs.
    if (!v.windowed_container(el) || !window_of(v, el)) return 0;
    const uint32_t type = effect->type;
    if (type >= SLIDE_TOP && type <= SCROLL_RIGHT) capture(v, el, false);
    else if (type == BLEND || type == BLEND_ATOP) capture(v, el, true);
    return step(v, el, current_tick);
}

bool effect_animator::paint_picture(view& v, element* el, gool::image* pic, pointi at, bool whole) {
    gool::application* app = gool::app();
    tool::handle<gool::graphics> g = app ? app->create_image_buffer_graphics(window_of(v, el), pic, no_fill)
                                         : tool::handle<gool::graphics>();
    if (!g) return false;
    // Outlines sit outside the boxes the element paints: a picture without
    // them would make them blink for the length of the effect.
    if (whole) el->draw(v, g.get(), at, false);
    else el->draw_content_only(v, g.get(), at, false);
    el->draw_outlines(v, g.get(), at, true, whole, false);
    return true;
}

void effect_animator::capture(view& v, element* el, bool whole) {
    content = !whole;
    auto box = [&] { return whole ? el->rendering_box(v) : el->content_box(v); };
    const pointi p0 = el->view_pos(v);
    const recti r0 = box();
    if (whole && r0.is_empty()) return;
    recti u = r0.is_empty() ? recti() : recti(r0.s + p0, r0.e + p0);
    prepare_initial(v, el);
    const pointi p1 = el->view_pos(v);
    const recti r1 = box();
    if (!r1.is_empty()) {
        const recti moved(r1.s + p1, r1.e + p1);
        u = u.is_empty() ? moved
                         : recti(std::min(u.s.x, moved.s.x), std::min(u.s.y, moved.s.y), std::max(u.e.x, moved.e.x),
                                 std::max(u.e.y, moved.e.y));
    }
    area = recti(u.s - p0, gool::sizei(std::abs(u.width()), std::abs(u.height())));
    gool::application* app = gool::app();
    if (!app || (whole && area.is_empty())) return;
    picture_scale = 0;
    initial_picture = app->create_image_buffer(area.size());
    final_picture = app->create_image_buffer(area.size());
    // The element's origin inside the pictures; painting without the
    // animation flag keeps this effect out of its own pictures.
    const pointi at = pointi(0, 0) - area.s;
    if (!paint_picture(v, el, initial_picture.get(), at, whole)) {
        initial_picture = final_picture = nullptr;
        return;
    }
    prepare_final(v, el);
    final_style = el->get_style(v);
    if (!paint_picture(v, el, final_picture.get(), at, whole)) initial_picture = final_picture = nullptr;
}

bool effect_animator::prepare_initial(view& v, element* el) {
    if (initial_style) el->style = initial_style;
    return true;
}

bool effect_animator::prepare_final(view& v, element* el) {
    if (final_style) el->style = final_style;
    el->reset_styles(v);
    el->resolve_styles(v);
    el->check_layout(v);
    v.commit_update(false);
    return true;
}

uint32_t effect_animator::step(view& v, element* el, uint32_t now) {
    if (!initial_picture || !final_picture) return 0;
    current_tick = now;
    v.refresh(el, area);
    return int32_t(current_tick - last_tick) <= 0 ? 16 : 0;
}

bool effect_animator::reverse(view& v, element* el, const style* F, const style* I) {
    int32_t s = read_state(state);
    static const int32_t flipped[] = {STATE_IN_REVERSED, STATE_IN, STATE_OUT_REVERSED, STATE_OUT};
    if (s < 0 || s > 3) return false;
    state = s = flipped[s];
    const style* leads_to = s == STATE_IN_REVERSED || s == STATE_OUT_REVERSED ? initial_style.get() : final_style.get();
    if (styles_are_different(F, leads_to)) return false;
    const uint32_t c = current_tick, first = first_tick, last = last_tick;
    first_tick = 2 * c - last;
    last_tick = 2 * c - first;
    v.refresh(el, area);
    return true;
}

bool effect_animator::_draw(view& v, gool::graphics* g, element* el, pointi origin, bool layer) {
    if (content != layer || !initial_picture || !final_picture || !effect) return false;
    if (int32_t(current_tick - last_tick) >= 0 || !ease.fn) return false;
    const int32_t s = read_state(state);
    const bool back = s == STATE_IN_REVERSED || s == STATE_OUT_REVERSED;
    if (styles_are_different(el->get_style(v), back ? initial_style.get() : final_style.get())) return false;
    const float elapsed = float(current_tick - first_tick), total = float(last_tick - first_tick);
    const float t = back ? (total - elapsed) / total : elapsed / total;
    float p = ease.data ? 1 - ease.fn(ease.params, 1 - t, 0, 1, 1) + 0 : ease.fn(ease.params, t, 0, 1, 1);
    uint32_t type = effect->type;
    if (type < BLEND || type > SCROLL_RIGHT) return false;
    if (type <= BLEND_ATOP) p = std::clamp(p, 0.0f, 1.0f);
    if (s == STATE_OUT || s == STATE_OUT_REVERSED) type = opposite(type);
    // Replaying two recorded full-size pictures costs as much as painting
    // the element twice: they become pixels on the first frame, then each
    // frame only copies them.
    if (picture_scale == 0) {
        picture_scale = scale_of(g);
        initial_picture = rasterised(initial_picture.get(), picture_scale);
        final_picture = rasterised(final_picture.get(), picture_scale);
    }
    const pointf a(float(origin.x + area.s.x), float(origin.y + area.s.y));
    paint_effect(g, type, a, float(area.width()), float(area.height()), p, initial_picture.get(),
                 final_picture.get());
    return true;
}

effect_animator_worker::effect_animator_worker(mutator m, animated_effect* e, uint32_t s) : change(std::move(m)) {
    effect = e;
    state = int32_t(s);
}

effect_animator_worker::~effect_animator_worker() = default;

uint32_t effect_animator_worker::start(view& v, element* el, const style* F, const style* I) {
    const uint32_t d = effect_animator::start(v, el, F, I);
    if (!changed) {
        changed = true;
        {
            view::mutator_scope scope(v, el);
            if (change) change(v, el);
        }
        v.commit_update(false);
    }
    return d;
}

bool effect_animator_worker::prepare_final(view& v, element* el) {
    changed = true;
    const int w = el->layout->width, h = el->layout->height;
    bool done = false;
    {
        view::mutator_scope scope(v, el);
        done = change && change(v, el);
    }
    if (done) {
        el->reset_styles(v);
        el->resolve_styles(v);
        el->check_layout(v);
        el->layout->width = w;
        el->layout->height = h;
        el->commit_measure(v);
    }
    return done;
}

tool::handle<animation> element::animated_update(view& v, std::function<bool(view&, element*)> mutator,
                                                 animated_effect* effect, uint32_t state) {
    tool::handle<element> self(this);
    const html::style* used = style.get();
    const bool styled_effect = used && used->effect && used->effect->type != 0;
    if (v.animations_enabled() && (effect || styled_effect)) {
        tool::handle<effect_animator_worker> worker(new effect_animator_worker(std::move(mutator), effect, state));
        v.add_animation(this, worker.get());
        return worker;
    }
    {
        view::mutator_scope scope(v, this);
        if (mutator) mutator(v, this);
    }
    v.commit_update(false);
    return nullptr;
}

} // namespace html
