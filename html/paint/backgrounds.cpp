// The background and foreground layers of a box: backdrop, colour, image and
// gradient, clipped to the rounded or shaped outline; and the placement of a
// layer's image (size, position, repeat, stretch, nine slices).
#include <algorithm>
#include <cmath>
#include "gool/animated_image.h"
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "gool/graphics.h"
#include "gool/path_image.h"
#include "html/css/gradient.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/scroll_data.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/paint/animators.h"
#include "html/paint/gradients.h"
#include "html/paint/style_painting.h"
#include "html/view/view.h"

namespace html {

namespace {

using gool::recti;
using rectf = gool::geom::rect_t<float>;
using pointi = gool::geom::point_t<int>;

// Codes compared with the attachment value in draw_image, where an undefined attachment counts as
// SCROLL.
enum { SCROLL = 0, FIXED = 1, LOCAL = 2 };
// The low four bits hold one mode and KEEP_RATIO is a flag on top, so draw_image masks with 0xF
// before it switches: 0x8004 is STRETCH with the ratio kept.
enum { NO_REPEAT = 0, REPEAT = 1, REPEAT_X = 2, REPEAT_Y = 3, STRETCH = 4, EXPAND = 5, KEEP_RATIO = 0x8000 };
// Flags above the mode bits, read only under EXPAND; each one picks stretching for one part of the
// nine slices.
enum { STRETCH_LEFT = 0x10, STRETCH_TOP = 0x20, STRETCH_RIGHT = 0x40, STRETCH_BOTTOM = 0x80, STRETCH_MIDDLE = 0x100 };
// Box codes of background-clip and foreground-clip.
enum { PADDING_BOX = 1, MARGIN_BOX = 2, CONTENT_BOX = 3 };

// Alpha sits in the top byte, so any value from 0x1000000 up has an alpha of at least 1;
// 0x00FFFFFF is white but fully transparent and is skipped. The undefined test comes first so that
// an unset colour is never converted.
bool visible(const gool::color_v& c) { return !c.is_undefined() && c.to_argb() >= 0x1000000u; }
// The handle must be known to be defined before it is dereferenced; a gradient without stops
// counts as no gradient.
bool has_stops(const tool::value_handle<gradient>& g) { return g.is_defined() && g->stops.size() > 0; }
bool has_backdrop(const style& st) { return st.backdrop_filter.is_defined() && !st.backdrop_filter.is_none(); }
bool filters_supported(gool::graphics* g) {
    gool::application* a = g->app();
    return a && a->supports_filters();
}

// Converts towards zero, not down: 10.9 becomes 10 and -0.5 becomes 0.
recti truncated(const rectf& r) { return recti(int(r.s.x), int(r.s.y), int(r.e.x), int(r.e.y)); }

// A width or height not given: unset or "auto".
bool unspecified(const size_v& s) { return s.is_undefined() || s.is_auto(); }
bool given(const size_v& s) { return !unspecified(s); }

void fill_gradient(view& v, gool::graphics* g, const tool::value_handle<gradient>& grad, const recti& r, element* el) {
    // This test guards the dereference of the gradient below; callers pass the handle without
    // checking it.
    if (!has_stops(grad) || r.is_empty()) return;
    if (tool::handle<gool::gradient_brush> b = create_brush(v, r, el, *grad)) g->fill(b.get(), r);
}

// The background layer in a rectangle: backdrop, colour, image, gradient.
void layer_in_rect(view& v, gool::graphics* g, const style& st, const recti& r, element* el) {
    // The order here is the stacking order: the backdrop must come first, because the colour,
    // image and gradient are painted over it.
    if (el && has_backdrop(st) && filters_supported(g)) el->do_draw_backdrop(v, g, r, st.backdrop_filter);
    if (visible(st.background_color)) g->fill(st.background_color.to_argb(), r);
    // Called even without an image, since draw_image returns before painting when it finds none.
    st.draw_image(v, g, st.background, r, false, el);
    fill_gradient(v, g, st.background_gradient, r, el);
}

// The background layer inside a path; false when it has an image, which
// needs a clip on the path.
bool layer_in_path(view& v, gool::graphics* g, const style& st, const gool::path* p, element* el) {
    // The image test comes before any painting, so that on false the caller can paint the whole
    // layer again under a clip without laying a translucent colour down twice.
    if (st.background.image.get_image()) return false;
    // Only the backdrop and the gradient geometry use these whole-pixel bounds; the colour and
    // gradient fills follow the path itself.
    const recti bounds = truncated(p->bounds());
    if (el && has_backdrop(st) && filters_supported(g)) el->do_draw_backdrop(v, g, bounds, st.backdrop_filter);
    if (visible(st.background_color)) g->fill(st.background_color.to_argb(), p);
    // An empty outline has no gradient geometry.
    if (has_stops(st.background_gradient) && !bounds.is_empty())
        if (tool::handle<gool::gradient_brush> b = create_brush(v, bounds, el, *st.background_gradient)) {
            // The pushed state keeps the gradient brush from remaining the current fill for
            // whatever is painted next.
            g->push_state();
            g->set_fill(b.get());
            g->draw_path(p, false, true);
            g->pop_state();
        }
    return true;
}

// Unlike the background, the image goes last and so lies over the gradient, and there is no
// backdrop.
void foreground_in_rect(view& v, gool::graphics* g, const style& st, const recti& r, element* el) {
    if (visible(st.foreground_color)) g->fill(st.foreground_color.to_argb(), r);
    fill_gradient(v, g, st.foreground_gradient, r, el);
    st.draw_image(v, g, st.foreground, r, true, el);
}

} // namespace

bool has_rounded_corner(const style& st) {
    for (int corner = 0; corner < 4; ++corner) {
        // Radii are stored in pairs, horizontal at 2 * corner and vertical at 2 * corner + 1. Both
        // must be non-zero: a corner of 10 by 0 is square. Only the raw numbers are looked at, so
        // no layout or unit conversion is needed.
        const size_v &rx = st.border_radius[2 * corner], &ry = st.border_radius[2 * corner + 1];
        if (rx.is_defined() && rx.number() != 0 && ry.is_defined() && ry.number() != 0) return true;
    }
    return false;
}

tool::handle<gool::path> background_outline(view& v, gool::graphics* g, const style& st, const recti& r,
                                            element* el) {
    // An empty handle means a plain rectangle, and callers branch on it; it also comes back when
    // the path can't be created.
    if (!has_rounded_corner(st)) return {};
    gool::sizei tl, tr, br, bl;
    st.get_rounded_corners(v, el, tl, tr, br, bl, r.size());
    tool::handle<gool::path> p = g->create_path();
    if (p)
        p->set(gool::pointf(r.s), gool::sizef(r.size()), gool::sizef(tl), gool::sizef(tr), gool::sizef(br),
               gool::sizef(bl));
    return p;
}

void paint_background(view& v, gool::graphics* g, const style& st, const recti& r, element* el, pointi origin,
                      generated_parts parts) {
    tool::handle<gool::path> outline;
    // A border shape takes precedence over the corner radii. If it yields no path, the box is
    // painted as a rectangle and the radii are not tried.
    if (st.border_shape) outline = st.border_shape->get_path(g->app(), r.size(), r.s);
    else outline = background_outline(v, g, st, r, el);
    const bool generated = el && parts == generated_parts::paint && (el->marker_element() || el->shade_element());
    if (!outline) {
        layer_in_rect(v, g, st, r, el);
        if (generated) el->draw_shadow_dom(v, g, origin, 0);
        return;
    }
    if (generated) {
        // Generated content has to be cut by the outline too, so background and shadow DOM share
        // one clip that lasts to the end of the block, and the cheaper path fill is not used here.
        gool::layer clip(g, outline.get(), 255);
        layer_in_rect(v, g, st, r, el);
        el->draw_shadow_dom(v, g, origin, 0);
        return;
    }
    // Filling the path directly avoids a clipping layer; only a layer with an image needs the
    // fallback.
    if (!layer_in_path(v, g, st, outline.get(), el)) {
        gool::layer clip(g, outline.get(), 255);
        layer_in_rect(v, g, st, r, el);
    }
}

void style::draw_background(view& v, gool::graphics* g, const rect& box, element* el, point origin) const {
    paint_background(v, g, *this, box, el, origin, generated_parts::paint);
}

void style::draw_foreground(view& v, gool::graphics* g, const rect& box, element* el, point) const {
    // With no foreground clip set, the plain rectangle is painted even if the corners are rounded;
    // the outline is consulted only for a declared clip.
    if (foreground.clip.is_undefined()) {
        foreground_in_rect(v, g, *this, box, el);
        return;
    }
    if (tool::handle<gool::path> outline = background_outline(v, g, *this, box, el)) {
        gool::layer clip(g, outline.get(), 255);
        foreground_in_rect(v, g, *this, box, el);
        return;
    }
    foreground_in_rect(v, g, *this, box, el);
}

// ---- the image of a layer

namespace {

// Sets the graphics' current style and element for the image and puts the
// previous ones back.
struct image_scope {
    image_scope(gool::graphics* g, const style* st, element* el)
        : g(g), saved_style(g->image_style), saved_element(g->image_element) {
        // The field is a non-const pointer, hence the cast.
        g->image_style = const_cast<style*>(st);
        g->image_element = el;
    }
    // Restoring in the destructor covers each way out of draw_image, including its early return,
    // and lets scopes nest when one image's drawing leads to another's.
    ~image_scope() {
        g->image_style = saved_style;
        g->image_element = saved_element;
    }
    // A copy would put the saved values back a second time, at the wrong moment.
    image_scope(const image_scope&) = delete;
    image_scope& operator=(const image_scope&) = delete;
    gool::graphics* g;
    style* saved_style;
    element* saved_element;
};

// The frame to show of an animated image still playing for the element;
// the image unchanged otherwise.
tool::handle<gool::image> current_frame(view& v, gool::graphics* g, tool::handle<gool::image> img,
                                        const rect_style::image_def& def, const recti& r, element* el,
                                        bool foreground) {
    auto* anim = dynamic_cast<gool::animated_image*>(img.get());
    // Still images, single frames and images not playing for this element go back untouched.
    if (!anim || anim->frame_count() < 2 || !anim->is_animating(el)) return img;
    // Zero, also the default, leaves playback to the animator. Positive numbers count from one, so
    // 3 shows index 2; -1 shows the last frame, and other negative values leave the current frame
    // alone.
    const int frame = def.frame.is_defined() ? def.frame.val() : 0;
    if (frame == 0) check_image_animator(v, el, anim, foreground);
    else if (frame > 0) anim->set_frame(frame - 1, el);
    else if (frame == -1) anim->set_frame(anim->frame_count() - 1, el);
    // The caller goes on with this bitmap in place of the animated image, so its dimensions are
    // the ones measured later. It may be null, which the caller tests for.
    return anim->get_bitmap_for(g, r.size(), el).get();
}

// The tag of the root elements whose cover area is the window.
bool is_root_element(const element* el) { return el && (el->tag == tag::HTML || el->tag == tag::BODY); }

} // namespace

void style::draw_image(view& v, gool::graphics* g, const rect_style::image_def& def, const rect& r, bool foreground,
                       element* el) const {
    tool::handle<gool::image> img;
    // The element's own images and clip boxes apply only when this style object is the one the
    // element holds; any other style falls back on the image in its definition.
    const bool own = el && el->style.get() == this;
    if (own) img = foreground ? el->get_fore_image(v) : el->get_back_image(v);
    if (!img) img = def.image.get_image();
    if (!img) return;
    image_scope scope(g, this, el);
    // The result can be null, so the image is tested again before the frame step and once more
    // after it.
    if (def.transformation) img = img->transform(def.transformation.get());
    if (el && img) img = current_frame(v, g, img, def, r, el, foreground);
    if (!img) return;

    // Rectangles: the image rectangle P, the positioning area A, the cover area E.
    rectf P(r);
    recti A = r;
    const int attachment = def.attachment.is_defined() ? def.attachment.val() : SCROLL;
    const gool::sizei client = v.client_dim();
    // Positions count from the window's corner, while P stays on the box.
    if (attachment == FIXED) A = recti(0, 0, client.x, client.y);
    else if (attachment == LOCAL && el) {
        scroll_data sd;
        el->get_scroll_data(v, sd);
        const pointi at = el->view_pos(v);
        const gool::sizei cs = el->client_rect(v).size();
        // The positioning area is the visible client area, while P is the whole content moved by
        // the scroll position. At y 10, with a client height of 100, content of 300 and a scroll
        // of 40, P runs from -30 to 270.
        A = recti(at, cs);
        const pointi s(at.x - sd.pos.x, at.y - sd.pos.y);
        const gool::sizei content = sd.content_outline.size();
        P = rectf(float(s.x), float(s.y), float(s.x + std::max(cs.x, content.x)), float(s.y + std::max(cs.y, content.y)));
    } else if (own) {
        // The area takes the clip box's size, placed at R.
        const recti clip = foreground ? el->foreground_clip_box(v) : el->background_clip_box(v);
        A = recti(r.s, clip.size());
    }
    recti E = truncated(P);
    // Replaced after P has been taken, so the window governs the cover and contain sizes and the
    // fixed clip, but not where P lies.
    if (is_root_element(el)) E = recti(0, 0, client.x, client.y);

    // The image size.
    const gool::sizei natural = img->dim();
    const float iw = float(natural.x), ih = float(natural.y);
    // A zero height would divide by zero, so the ratio falls back to 1.
    const float ratio = natural.y ? iw / ih : 1.0f;
    float W = iw, H = ih;
    const size_v& dw = def.width;
    const size_v& dh = def.height;
    if (dw.is_keyword(tool::value::COVER) || dw.is_keyword(tool::value::CONTAIN)) {
        const float tw = float(std::abs(E.width())), th = float(std::abs(E.height()));
        const float rr = th ? tw / th : 1.0f;
        if (dw.is_keyword(tool::value::COVER)) {
            // The side that would fall short is enlarged: a 200 × 100 image on a 100 × 100 area
            // has ratio 2 against 1, so H is 100 and W is 200.5. The extra half makes the later
            // cut to whole pixels round instead.
            if (ratio <= rr) {
                W = tw;
                H = tw / ratio + 0.5f;
            } else {
                W = ratio * th + 0.5f;
                H = th;
            }
        } else if (rr < ratio) {
            // The whole image must fit: 200 × 100 in a 100 × 100 area becomes 100 × 50.
            W = tw;
            H = tw / ratio;
        } else {
            W = ratio * th;
            H = th;
        }
    } else if (given(dw) || given(dh)) {
        const gool::sizei ppi = v.pixels_per_inch();
        // A flex length keeps the natural size. UI_SCALE scales it by the screen density over 96,
        // so 32 pixels at 144 per inch become 48. Other lengths resolve against the painted
        // rectangle.
        if (unspecified(dw) || dw.is_flex()) W = iw;
        else if (dw.is_keyword(tool::value::UI_SCALE)) W = iw * ppi.x / 96;
        else W = pixels(v, el, dw, r.size()).width_f();
        if (unspecified(dh) || dh.is_flex()) H = ih;
        else if (dh.is_keyword(tool::value::UI_SCALE)) H = ih * ppi.y / 96;
        else H = pixels(v, el, dh, r.size()).height_f();
        // A side left out follows the other by the ratio: 200 × 100 with a width of 50 gives a
        // height of 25. Both can't be missing in this branch.
        if (unspecified(dw)) W = ratio * H;
        else if (unspecified(dh)) H = W / ratio;
    }

    // The raw word is read so that the flags above the mode survive; an undefined value means
    // NO_REPEAT.
    const unsigned repeat = def.repeat.is_defined() ? def.repeat.word : 0;
    // Scales the size found so far to fit P by the smaller factor: 50 × 50 in 200 × 100 has
    // factors 4 and 2 and becomes 100 × 100. It runs before the offsets, because those from the
    // right and bottom edges depend on the final size.
    if ((repeat & KEEP_RATIO) && W > 0 && H > 0) {
        const float sx = float(int(std::fabs(P.e.x - P.s.x))) / W, sy = float(int(std::fabs(P.e.y - P.s.y))) / H;
        const float k = std::min(sx, sy);
        W *= k;
        H *= k;
    }

    // Offsets from the named edges.
    const gool::sizei whole = gool::sizei(int(W), int(H));
    // A near edge wins, and the far edge then only supplies rest, which STRETCH uses. With the far
    // edge alone, the image is placed back from it: area 300, size 100 and right 20 give 180. With
    // neither, both results are 0.
    auto offset = [&](const size_v& near, const size_v& far, bool vertical, float& o, float& rest) {
        image_position_pixels n(v, el, near, A.size(), whole), f(v, el, far, A.size(), whole);
        const float area = float(vertical ? A.height() : A.width()), size = vertical ? H : W;
        o = 0;
        rest = 0;
        if (given(near) && given(far)) {
            o = vertical ? n.height_f() : n.width_f();
            rest = vertical ? f.height_f() : f.width_f();
        } else if (given(near)) o = vertical ? n.height_f() : n.width_f();
        else if (given(far)) o = area - size - (vertical ? f.height_f() : f.width_f());
    };
    float ox, oy, rx, ry;
    offset(def.left, def.right, false, ox, rx);
    offset(def.top, def.bottom, true, oy, ry);
    if (!img->is_vector()) {
        // Only vector images keep fractional offsets.
        ox = std::trunc(ox);
        oy = std::trunc(oy);
        rx = std::trunc(rx);
        ry = std::trunc(ry);
    }
    // A bitmap is sampled in its own pixels; any other image is given a source rectangle of the
    // size it is drawn at.
    const gool::sizei T = img->is_bitmap() ? natural : whole;
    const recti src(pointi(0, 0), T);

    // Modes that cover the whole image rectangle leave this as it is; the others narrow it to what
    // they drew.
    rectf drawn = P;
    // Clips are set inside a pushed state, which the guard restores: a clip
    // pushed on its own outlived the state and cut off what was painted after.
    gool::graphics_state_depth_guard depth(g);
    switch (repeat & 0xF) {
    case NO_REPEAT: {
        if (attachment == FIXED) {
            // The window's origin is 0, 0, so the offsets already are the position; the clip
            // confines the image to the cover area.
            const recti D = recti(int(ox), int(oy), int(ox) + int(W), int(oy) + int(H));
            g->push_state();
            g->set_clip(rectf(E));
            img->draw(g, rectf(D), src, 255);
            drawn = rectf(D);
            break;
        }
        const rectf D(P.s.x + ox, P.s.y + oy, P.s.x + ox + W, P.s.y + oy + H);
        const recti d = truncated(D);
        // The clip is needed only when the image sticks out of the positioning area, that is, when
        // intersecting it with A changes it.
        if (!((d & A) == d)) {
            g->push_state();
            g->set_clip(rectf(r));
        }
        img->draw(g, D, src, 255);
        drawn = D;
        break;
    }
    case REPEAT: {
        const recti p = truncated(P);
        const pointi at(p.s.x + int(ox), p.s.y + int(oy));
        if (attachment == FIXED) {
            // Tiling starts from the window's corner and is clipped to the box, so the pattern
            // stays put while the box moves over it.
            g->push_state();
            g->set_clip(rectf(p));
            img->tile(g, A, src, pointi(A.s.x + int(ox), A.s.y + int(oy)), whole);
        } else if (attachment == LOCAL) {
            // The tiles cover all of the scrolled content, so they move with it; the clip keeps
            // them inside the client area.
            g->push_state();
            g->set_clip(rectf(A));
            img->tile(g, p, src, at, whole);
        } else
            img->tile(g, p, src, at, whole);
        break;
    }
    case REPEAT_X:
    case REPEAT_Y: {
        recti strip;
        pointi at;
        const bool x = (repeat & 0xF) == REPEAT_X;
        if (attachment == FIXED) {
            strip = x ? recti(A.s.x, A.s.y, A.e.x, A.s.y + int(H)) : recti(A.s.x, A.s.y, A.s.x + int(W) - 1, A.e.y);
            at = pointi(A.s.x + int(ox), A.s.y + int(oy));
        } else {
            const recti p = truncated(P);
            strip = x ? recti(p.s.x, p.s.y + int(oy), p.e.x, p.s.y + int(oy) + int(H))
                      : recti(p.s.x + int(ox), p.s.y, p.s.x + int(ox) + int(W) - 1, p.e.y);
            at = pointi(p.s.x + int(ox), p.s.y + int(oy));
        }
        // The strip may begin or end outside the painted rectangle, as its place depends on the
        // offsets.
        g->push_state();
        g->set_clip(rectf(r));
        img->tile(g, strip, src, at, whole);
        drawn = rectf(strip);
        break;
    }
    case STRETCH: {
        // All four offsets act as insets: P from 0 to 200 with left 10 and right 20 is filled from
        // 10 to 180.
        rectf D(P.s.x + ox, P.s.y + oy, P.e.x - rx, P.e.y - ry);
        if (repeat & KEEP_RATIO) D = rectf(D.s.x, D.s.y, D.s.x + W - 1, D.s.y + H - 1);
        // Insets that meet or cross leave an empty rectangle, and nothing is drawn.
        if (!D.is_empty()) img->draw(g, D, src, 255);
        drawn = D;
        break;
    }
    case EXPAND: {
        gool::SECTION_DEFS defs;
        // Here the four edges are slice margins inside the image, not positions; the size and
        // offsets worked out above play no part.
        defs.margins = recti(def.left.pixels(0), def.top.pixels(0), def.right.pixels(0), def.bottom.pixels(0));
        auto code = [&](unsigned flag) { return (repeat & flag) ? gool::SECTION_DEFS::STRETCH : 1; };
        defs.top_bottom = code(STRETCH_TOP);
        defs.left_right = code(STRETCH_LEFT);
        defs.spare_a = code(STRETCH_RIGHT);
        defs.spare_b = code(STRETCH_BOTTOM);
        defs.center = code(STRETCH_MIDDLE);
        if (attachment == LOCAL) {
            // The target is the whole scrolled content, of which only the client area may show.
            g->push_state();
            g->set_clip(rectf(A));
        }
        img->expand(g, truncated(P), defs, recti());
        break;
    }
    default:
        break;
    }

    // Where the foreground image went, relative to the element's content box.
    if (foreground && el && el->layout) {
        // Made relative to the painted rectangle first, then shifted by the corner of the box that
        // the clip names: an image at x 25 in a rectangle at 20, with a box starting at -5, ends
        // up at 0. An undefined clip means the border box.
        recti at = truncated(drawn).offset(pointi(-r.s.x, -r.s.y));
        const int clip = def.clip.is_defined() ? def.clip.val() : 0;
        const recti box = clip == CONTENT_BOX   ? recti()
                          : clip == MARGIN_BOX  ? el->margin_box(v)
                          : clip == PADDING_BOX ? el->padding_box(v)
                                                : el->border_box(v);
        at.offset(box.s);
        int16_t* out = el->layout->icon_box;
        out[0] = int16_t(at.s.x);
        out[1] = int16_t(at.s.y);
        out[2] = int16_t(at.e.x);
        out[3] = int16_t(at.e.y);
    }
}

} // namespace html
