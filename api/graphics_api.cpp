// The graphics table: host drawing on the engine's surfaces and bitmaps,
// paths, laid-out texts and their values. Everything runs on the caller's
// thread; graphics handles come from engine callbacks on the view's thread,
// where they are drawn on.
#include <cmath>
#include <cstring>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/brush.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "gool/path.h"
#include "gool/text_layout.h"
#include "html/dom/element.h"
#include "html/paint/element_paint.h"
#include "html/view/view.h"
#include "sh/handle_table.h"
#include "tool/object_proxy.h"

namespace {

using gool::pointf;
using gool::rectf;
using gool::sizef;

// Answers shared by the table's functions: bad is a missing argument or a handle of the wrong
// kind, failed an operation that did not go through, unsupported one this kind of object can't do,
// and not_created a new object or handle that could not be made.
constexpr UINT done = 0, bad = 1, failed = 2, unsupported = 3, not_created = 0xFFFFFFFFu;

// The bitmap surface never fills: the host's pixels stay as they are.
constexpr gool::argb no_fill = gool::make_argb(0, 175, 175, 175);

// The object behind a live handle of that kind, else null.
template <typename T> T* object_of(void* h, long long kind) {
    // The kind recorded for the handle is compared before the object is fetched, so a path handle
    // passed where an image is expected ends as null. The cast then confirms the class of the
    // object itself.
    if (!h || sh::get_handle_type(h) != kind) return nullptr;
    return dynamic_cast<T*>(sh::get_resource_from_handle(h));
}

gool::graphics* gfx_of(HGFX h) { return object_of<gool::graphics>(h, sh::TYPE_GRAPHICS); }
gool::image* image_of(HIMG h) { return object_of<gool::image>(h, sh::TYPE_IMAGE); }
gool::path* path_of(HPATH h) { return object_of<gool::path>(h, sh::TYPE_PATH); }
gool::text_layout* text_of(HTEXT h) { return object_of<gool::text_layout>(h, sh::TYPE_TEXT_LAYOUT); }

// The object's one host handle, made on first demand; null when the table is full.
template <typename T> void* handle_of(T* obj, long long kind) {
    if (!obj->host_handle) obj->host_handle = sh::create_handle(obj, kind);
    return obj->host_handle;
}

// Hands a new object to the host locked once: the lock is what keeps it.
template <typename T> UINT hand_out(T* obj, long long kind, void** out) {
    // The callers' own handles let go when they return, so the lock has to be taken before that.
    // On failure out is left unwritten.
    void* h = handle_of(obj, kind);
    if (!h || !sh::lock_handle(h)) return not_created;
    *out = h;
    return done;
}

// Callers pass the result of their kind check as valid; when it is false the handle is not touched
// at all.
UINT lock(void* h, bool valid) { return valid && sh::lock_handle(h) ? done : bad; }
UINT unlock(void* h) { return h && sh::unlock_handle(h) ? done : bad; }

// 0xAABBGGRR to the engine's 0xAARRGGBB.
constexpr gool::argb to_argb(UINT c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

uint8_t opacity_byte(float opacity) {
    // Written as a negation so that NaN also gives 0. The product is truncated: 0.5 gives 127, and
    // anything below 1/255, such as 0.003, gives 0, which the clip functions refuse.
    if (!(opacity > 0)) return 0;
    return opacity >= 1 ? 255 : uint8_t(opacity * 255.f);
}

// ---- images

UINT imageCreate(HIMG* out, UINT width, UINT height, BOOL with_alpha) {
    if (!out || !width || !height) return bad;
    // Checked while the sizes are still unsigned, before they are cast to int and before memory is
    // asked for.
    if (!gool::bitmap::is_acceptable_size(width, height)) return not_created;
    tool::handle<gool::bitmap> bmp(new gool::bitmap(gool::sizei(int(width), int(height)), with_alpha != 0));
    if (!bmp->is_valid()) return not_created;
    return hand_out(bmp.get(), sh::TYPE_IMAGE, out);
}

// Copies the host's pixels into a new bitmap. with_alpha has three cases: 0 forces every pixel
// opaque, 2 takes straight alpha and premultiplies it here, and other values take the pixels as
// already premultiplied.
UINT imageCreateFromPixmap(HIMG* out, UINT width, UINT height, UINT with_alpha, const BYTE* pixels) {
    if (!out || !pixels || !width || !height) return bad;
    if (!gool::bitmap::is_acceptable_size(width, height)) return not_created;
    tool::handle<gool::bitmap> bmp(new gool::bitmap(gool::sizei(int(width), int(height)), with_alpha != 0));
    if (!bmp->is_valid()) return not_created;
    // Widened before the multiplication, so that the product is not computed in 32 bits.
    const size_t n = size_t(width) * height;
    tool::array<gool::argb> px;
    px.size(n);
    // Reads exactly width * height * 4 bytes with no padding between rows. The bytes are taken as
    // native 32-bit numbers with alpha on top, which is the order B, G, R, A on a little-endian
    // machine.
    std::memcpy(px.head(), pixels, n * 4);
    // With with_alpha 2, 0x80FF4000 has alpha 128: red becomes 255 * 128 / 255 = 128, green 64 *
    // 128 / 255 = 32 and blue stays 0, giving 0x80802000. Pixels with alpha 255 need no change and
    // are skipped.
    for (gool::argb& c : px) {
        const unsigned a = c >> 24;
        if (with_alpha == 0) c |= 0xFF000000u; // an opaque bitmap keeps alpha 255
        else if (with_alpha == 2 && a < 255)
            c = gool::make_argb(a, gool::red_of(c) * a / 255, (c >> 8 & 0xFF) * a / 255, (c & 0xFF) * a / 255);
    }
    if (!bmp->set_pixels(px.items(), true)) return not_created;
    return hand_out(bmp.get(), sh::TYPE_IMAGE, out);
}

UINT imageAddRef(HIMG img) { return lock(img, image_of(img) != nullptr); }
// Answers done for any non-null handle, whether or not the unlock succeeded; the releases of
// paths, texts and graphics report a failed unlock as bad.
UINT imageRelease(HIMG img) {
    if (!img) return bad;
    sh::unlock_handle(img);
    return done;
}

UINT imageGetInfo(HIMG img, UINT* width, UINT* height, BOOL* uses_alpha) {
    gool::image* im = image_of(img);
    if (!im || !width || !height || !uses_alpha) return bad;
    const gool::sizei d = im->dim();
    *width = UINT(d.x);
    *height = UINT(d.y);
    *uses_alpha = im->is_transparent() ? 1 : 0;
    return done;
}

UINT imageClear(HIMG img, UINT color) {
    gool::image* im = image_of(img);
    if (!im) return bad;
    // Only an image that is a bitmap has pixels to fill; other kinds of image are refused rather
    // than converted.
    if (!im->is_bitmap()) return unsupported;
    im->fill_color(to_argb(color));
    return done;
}

UINT imageLoad(const BYTE* data, UINT size, HIMG* out) {
    if (!data || !size || !out) return bad;
    tool::handle<gool::image> im = gool::image::create(tool::bytes(data, size), tool::chars());
    // Data that can't be decoded ends here, before a handle is made for it.
    if (!im || !im->is_valid()) return not_created;
    return hand_out(im.get(), sh::TYPE_IMAGE, out);
}

// Collects the whole output first and passes it to the writer in one call, so the writer is never
// called for a failed save. Raw output is the pixels from the top row down, four bytes each,
// without padding.
UINT imageSave(HIMG img, IMAGE_WRITE_FUNCTION* writer, void* param, UINT format, UINT quality) {
    gool::image* im = image_of(img);
    if (!im || !writer) return bad;
    tool::array<unsigned char> out;
    if (format == OSTREL_IMAGE_RAW) {
        const gool::sizei d = im->dim();
        tool::handle<gool::bitmap> bmp = im->get_bitmap(nullptr, d);
        // A bitmap of another size would not match the dimensions the host reads with
        // imageGetInfo, so in that case, or without a bitmap, the image's own data is written
        // instead.
        if (bmp && bmp->dim() == d) {
            // Row by row: the store may keep its rows bottom-up.
            out.size(size_t(d.x) * size_t(d.y) * 4);
            for (int y = 0; y < d.y; ++y) {
                tool::slice<gool::argb> row = bmp->row(y);
                if (row.length != size_t(d.x)) return failed;
                std::memcpy(out.head() + size_t(y) * size_t(d.x) * 4, row.start, size_t(d.x) * 4);
            }
        } else {
            out = tool::array<unsigned char>(im->get_data());
        }
    } else {
        gool::image::PACKAGING kind;
        switch (format) {
        case OSTREL_IMAGE_PNG: kind = gool::image::PNG; break;
        case OSTREL_IMAGE_JPG: kind = gool::image::JPG; break;
        case OSTREL_IMAGE_WEBP: kind = gool::image::WEBP; break;
        // An unknown format is refused before anything is encoded or written.
        default: return bad;
        }
        if (!im->save(out, kind, int(quality))) return failed;
    }
    // The buffer is a local, so the writer must copy what it wants to keep. Empty output is passed
    // as null with size 0.
    writer(param, out.is_empty() ? nullptr : out.head(), UINT(out.size()));
    return done;
}

UINT imagePaint(HIMG img, IMAGE_PAINT_FUNCTION* painter, void* param) {
    gool::image* im = image_of(img);
    if (!im || !painter) return bad;
    // Painting needs pixels to draw on, so an image of another class is unsupported.
    auto* bmp = dynamic_cast<gool::bitmap*>(im);
    if (!bmp) return unsupported;
    gool::application* a = gool::app();
    tool::handle<gool::graphics> g = a ? a->create_bitmap_bits_graphics(bmp, no_fill, false) : nullptr;
    if (!g) return failed;
    // The handle is made without a lock: it is meant for use inside the painter, and the graphics
    // is let go below.
    void* h = handle_of(g.get(), sh::TYPE_GRAPHICS);
    if (!h) return failed;
    const gool::sizei d = bmp->dim();
    painter(param, h, UINT(d.x), UINT(d.y));
    // Close what the painter left open, so that its drawing reaches the bitmap.
    g->end_paint();
    // The order matters: drawing is closed, then flushed, then the graphics is released, and
    // touch() comes last, when the pixels are final.
    g->flush();
    g = nullptr;
    bmp->touch();
    return done;
}

// A picture of the element's border box, painted on the view's thread.
struct snapshot {
    // Starts as failed, so the early returns of paint_element set it only when the answer differs.
    // The bitmap counts only when code is done.
    UINT code = failed;
    tool::handle<gool::bitmap> bmp;
};

snapshot paint_element(html::view& v, html::element& el) {
    snapshot r;
    // Layout comes first, because the box, position and border distance read below depend on it.
    el.check_layout(v);
    const gool::recti box = el.border_box(v);
    const gool::sizei d(std::abs(box.width()), std::abs(box.height()));
    // An element without an area has no picture; the answer stays failed and no bitmap is made.
    if (d.x <= 0 || d.y <= 0) return r;
    if (!gool::bitmap::is_acceptable_size(d.x, d.y)) return r.code = not_created, r;
    r.bmp = new gool::bitmap(d, true);
    gool::application* a = gool::app();
    tool::handle<gool::graphics> g = a ? a->create_bitmap_bits_graphics(r.bmp.get(), no_fill, false) : nullptr;
    if (!g) return r;
    // The border box lands at the bitmap's origin.
    const gool::pointi at = el.view_pos(v);
    // With the element at (100, 50) in the view and a border distance of (3, 2), the offset is
    // (-100, -50) and the layers are drawn at (103, 52). They land at (3, 2), which leaves room
    // for the border from (0, 0).
    const gool::recti bd = el.border_distance(v);
    g->offset(gool::pointi(-at.x, -at.y));
    html::draw_element_layers(el, v, g.get(), gool::pointi(at.x + bd.s.x, at.y + bd.s.y), false);
    g->end_paint();
    g->flush();
    g = nullptr;
    r.bmp->touch();
    r.code = done;
    return r;
}

UINT imageCreateFromElement(HIMG* out, HELEMENT he) {
    if (!out) return bad;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (ostrel::api::resolve_element(he, el, v)) return bad;
    // Layout and painting belong to the view's thread, so the work is sent there and the finished
    // bitmap comes back by value. The captured handle keeps the element alive until the work has
    // run.
    snapshot s = ostrel::api::marshal<snapshot>(v.get(), {}, {}, [el](html::view* view) {
        return paint_element(*view, *el);
    });
    if (s.code != done) return s.code;
    return hand_out(s.bmp.get(), sh::TYPE_IMAGE, out);
}

// Red is the lowest byte: RGBA(255, 128, 0, 255) gives 0xFF0080FF, which to_argb turns into
// 0xFFFF8000. Alpha needs no mask, since the shift drops its higher bits.
UINT RGBA(UINT r, UINT g, UINT b, UINT a) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | a << 24; }

// ---- graphics state and drawing

UINT gCreate(HIMG, HGFX*) { return unsupported; }
UINT gAddRef(HGFX gfx) { return lock(gfx, gfx != nullptr); }
UINT gRelease(HGFX gfx) { return unlock(gfx); }

// Runs f on the graphics behind the handle; 1 when there is none.
template <typename F> UINT with_gfx(HGFX h, F f) {
    // The handle is looked up anew for each operation. The result of f is not reported, so a call
    // that draws nothing visible still answers done.
    gool::graphics* g = gfx_of(h);
    if (!g) return bad;
    f(g);
    return done;
}

UINT gLine(HGFX gfx, POS x1, POS y1, POS x2, POS y2) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->draw_line(pointf(x1, y1), pointf(x2, y2)); });
}

UINT gRectangle(HGFX gfx, POS x1, POS y1, POS x2, POS y2) {
    // The host gives two corners, the engine wants a corner and a size. The corners are not
    // sorted, so x2 below x1 passes on a negative width.
    return with_gfx(gfx, [&](gool::graphics* g) { g->draw_rectangle(pointf(x1, y1), sizef(x2 - x1, y2 - y1), true, true); });
}

UINT gRoundedRectangle(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const DIM* r) {
    // Radii are eight numbers, a horizontal and a vertical one for each of the four corners;
    // without them the rectangle is plain.
    if (!r) return gRectangle(gfx, x1, y1, x2, y2);
    return with_gfx(gfx, [&](gool::graphics* g) {
        g->draw_rectangle(pointf(x1, y1), sizef(x2 - x1, y2 - y1), sizef(r[0], r[1]), sizef(r[2], r[3]),
                          sizef(r[4], r[5]), sizef(r[6], r[7]), true, true);
    });
}

UINT gEllipse(HGFX gfx, POS x, POS y, DIM rx, DIM ry) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->draw_ellipse(pointf(x, y), sizef(rx, ry), true, true); });
}

UINT gArc(HGFX gfx, POS x, POS y, POS rx, POS ry, ANGLE start, ANGLE sweep) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->draw_arc(pointf(x, y), sizef(rx, ry), start, sweep, true, true); });
}

UINT gStar(HGFX gfx, POS x, POS y, DIM r1, DIM r2, ANGLE start, UINT rays) {
    return with_gfx(gfx, [&](gool::graphics* g) {
        // The host gives one number for each radius, so it serves both axes and the star is never
        // stretched.
        g->draw_star(pointf(x, y), sizef(r1, r1), sizef(r2, r2), start, int(rays), true, true);
    });
}

// A path through the n points; no points draw nothing.
UINT poly(HGFX gfx, const POS* xy, UINT n, bool closed) {
    gool::graphics* g = gfx_of(gfx);
    // n counts points, not numbers: three points read xy[0] to xy[5].
    if (!g || !xy || !n) return bad;
    tool::handle<gool::path> p = g->create_path();
    if (!p) return failed;
    p->move_to(pointf(xy[0], xy[1]), false);
    for (UINT i = 1; i < n; ++i) p->line_to(pointf(xy[2 * i], xy[2 * i + 1]), false);
    if (closed) p->close();
    // Only a closed figure sets the last flag, the one that bit 1 of the mode sets in gDrawPath;
    // an open line never does.
    g->draw_path(p.get(), true, closed);
    return done;
}

UINT gPolygon(HGFX gfx, const POS* xy, UINT n) { return poly(gfx, xy, n, true); }
UINT gPolyline(HGFX gfx, const POS* xy, UINT n) { return poly(gfx, xy, n, false); }

UINT gDrawPath(HGFX gfx, HPATH path, UINT mode) {
    gool::graphics* g = gfx_of(gfx);
    gool::path* p = path_of(path);
    if (!g || !p) return bad;
    // Bit 2 and bit 1 of the mode choose the two drawing flags separately, and 3 sets both. A mode
    // with neither bit draws nothing and still answers done.
    if (mode & 3) g->draw_path(p, (mode & 2) != 0, (mode & 1) != 0);
    return done;
}

UINT gRotate(HGFX gfx, ANGLE radians, const POS* cx, const POS* cy) {
    // Both coordinates are needed for a centre; with only one given, the rotation is about (0, 0).
    const pointf about = cx && cy ? pointf(*cx, *cy) : pointf(0, 0);
    return with_gfx(gfx, [&](gool::graphics* g) { g->rotate(radians, about); });
}
UINT gTranslate(HGFX gfx, POS dx, POS dy) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->translate(pointf(dx, dy)); });
}
UINT gScale(HGFX gfx, float sx, float sy) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->scale(sizef(sx, sy), pointf(0, 0)); });
}
UINT gSkew(HGFX gfx, float sx, float sy) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->skew(sizef(sx, sy), pointf(0, 0)); });
}
UINT gTransform(HGFX gfx, POS m11, POS m12, POS m21, POS m22, POS dx, POS dy) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->transform(gool::geom::trans_affine<float>(m11, m12, m21, m22, dx, dy)); });
}

UINT gStateSave(HGFX gfx) {
    return with_gfx(gfx, [](gool::graphics* g) { g->push_state(); });
}
UINT gStateRestore(HGFX gfx) {
    return with_gfx(gfx, [](gool::graphics* g) { g->pop_state(); });
}
UINT gFlush(HGFX gfx) {
    return with_gfx(gfx, [](gool::graphics* g) { g->flush(); });
}

UINT gLineWidth(HGFX gfx, DIM width) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->set_stroke_width(width); });
}
UINT gLineJoin(HGFX gfx, UINT join) {
    // Values 0 to 2 are cast directly, so the host's numbering must stay in step with the engine's
    // enumeration. Anything larger falls back to a miter join instead of failing.
    const auto j = join <= 2 ? gool::LINE_JOIN(join) : gool::JOIN_MITER;
    return with_gfx(gfx, [&](gool::graphics* g) { g->line_join(j, 4.f); });
}
UINT gLineCap(HGFX gfx, UINT cap) {
    // The same rule as for joins: 0 to 2 map by number, the rest become butt caps.
    const auto c = cap <= 2 ? gool::CAP_STYLE(cap) : gool::CAP_BUTT;
    return with_gfx(gfx, [&](gool::graphics* g) { g->cap_style(c); });
}
UINT gLineColor(HGFX gfx, UINT color) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->set_stroke(to_argb(color)); });
}
UINT gFillColor(HGFX gfx, UINT color) {
    return with_gfx(gfx, [&](gool::graphics* g) { g->set_fill(to_argb(color)); });
}

void add_stops(gool::gradient_brush& b, const QX_COLOR_STOP* stops, UINT n) {
    // Missing stops are not an error: the brush is still set, only without colours of its own.
    if (!stops) return;
    for (UINT i = 0; i < n; ++i) b.add_stop(to_argb(stops[i].color), stops[i].offset);
}

UINT linear(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const QX_COLOR_STOP* stops, UINT n, bool fill) {
    return with_gfx(gfx, [&](gool::graphics* g) {
        // The second argument is the distance from the start, not the end point: a line from (10,
        // 0) to (110, 0) passes (100, 0).
        gool::linear_brush b(pointf(x1, y1), pointf(x2 - x1, y2 - y1));
        add_stops(b, stops, n);
        if (fill) g->set_fill(b);
        else g->set_stroke(b);
    });
}

UINT radial(HGFX gfx, POS x, POS y, DIM rx, DIM ry, const QX_COLOR_STOP* stops, UINT n, bool fill) {
    return with_gfx(gfx, [&](gool::graphics* g) {
        gool::radial_brush b(pointf(x, y), sizef(rx, ry), pointf(x, y));
        add_stops(b, stops, n);
        if (fill) g->set_fill(b);
        else g->set_stroke(b);
    });
}

UINT gLineGradientLinear(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const QX_COLOR_STOP* stops, UINT n) {
    return linear(gfx, x1, y1, x2, y2, stops, n, false);
}
UINT gFillGradientLinear(HGFX gfx, POS x1, POS y1, POS x2, POS y2, const QX_COLOR_STOP* stops, UINT n) {
    return linear(gfx, x1, y1, x2, y2, stops, n, true);
}
UINT gLineGradientRadial(HGFX gfx, POS x, POS y, DIM rx, DIM ry, const QX_COLOR_STOP* stops, UINT n) {
    return radial(gfx, x, y, rx, ry, stops, n, false);
}
UINT gFillGradientRadial(HGFX gfx, POS x, POS y, DIM rx, DIM ry, const QX_COLOR_STOP* stops, UINT n) {
    return radial(gfx, x, y, rx, ry, stops, n, true);
}

// The handle is still checked, so the host can tell a dead graphics from a feature that does not
// exist here.
UINT gFillMode(HGFX gfx, BOOL) { return gfx_of(gfx) ? unsupported : bad; }

UINT gDrawImage(HGFX gfx, HIMG img, POS x, POS y, const DIM* w, const DIM* h, const UINT* ix, const UINT* iy,
                const UINT* iw, const UINT* ih, const float* opacity) {
    gool::graphics* g = gfx_of(gfx);
    gool::image* im = image_of(img);
    if (!g || !im) return bad;
    const gool::sizei d = im->dim();
    // The optional arguments work as groups: width without height is ignored and the image keeps
    // its own size, and the source rectangle needs all four numbers or the whole image is used.
    const sizef size = w && h ? sizef(*w, *h) : sizef(float(d.x), float(d.y));
    // The rectangle is built from corners, so the size is added to the start: ix 10 with iw 20
    // ends at 30.
    const gool::recti src = ix && iy && iw && ih ? gool::recti(int(*ix), int(*iy), int(*ix + *iw), int(*iy + *ih))
                                                 : gool::recti(0, 0, d.x, d.y);
    const uint8_t alpha = opacity ? opacity_byte(*opacity) : 255;
    g->draw(im, rectf(pointf(x, y), size), src, alpha);
    return done;
}

UINT convert(HGFX gfx, POS* x, POS* y, bool to_screen) {
    gool::graphics* g = gfx_of(gfx);
    if (!g || !x) return bad;
    // With y given, the pair is converted as one point, since under a rotation each result depends
    // on both inputs. Without y, the single number goes through the one-value conversion. Results
    // replace the inputs.
    if (y) {
        const pointf p = to_screen ? g->world_to_screen(pointf(*x, *y)) : g->screen_to_world(pointf(*x, *y));
        *x = p.x;
        *y = p.y;
    } else {
        *x = to_screen ? g->world_to_screen(*x) : g->screen_to_world(*x);
    }
    return done;
}

UINT gWorldToScreen(HGFX gfx, POS* x, POS* y) { return convert(gfx, x, y, true); }
UINT gScreenToWorld(HGFX gfx, POS* x, POS* y) { return convert(gfx, x, y, false); }

UINT gPushClipBox(HGFX gfx, POS x1, POS y1, POS x2, POS y2, float opacity) {
    gool::graphics* g = gfx_of(gfx);
    const uint8_t alpha = opacity_byte(opacity);
    // Comparing by negation refuses empty, reversed and NaN boxes alike. An opacity that rounds
    // down to 0 is refused as well, so the host must pop only after an answer of done.
    if (!g || !(x1 < x2) || !(y1 < y2) || !alpha) return bad;
    return g->push_layer(rectf(x1, y1, x2, y2), alpha, {}) ? done : failed;
}

UINT gPushClipPath(HGFX gfx, HPATH path, float opacity) {
    gool::graphics* g = gfx_of(gfx);
    gool::path* p = path_of(path);
    const uint8_t alpha = opacity_byte(opacity);
    if (!g || !p || !alpha) return bad;
    return g->push_layer(p, alpha) ? done : failed;
}

UINT gPopClip(HGFX gfx) {
    gool::graphics* g = gfx_of(gfx);
    if (!g) return bad;
    // Only layers this state opened: popping further would close the
    // engine's own layers under the host's drawing.
    gool::state_registers* r = g->registers();
    // The count belongs to the current graphics state. After one push, a first pop brings it to 0
    // and a second one answers failed. It is lowered only once the layer has really been popped.
    if (!r || r->layer_count <= 0 || !g->do_pop_layer()) return failed;
    --r->layer_count;
    return done;
}

// ---- paths

UINT pathCreate(HPATH* out) {
    if (!out) return bad;
    // Paths are made by the application object, not by a graphics, so they need no drawing
    // surface; without an application the answer is not_created.
    gool::application* a = gool::app();
    tool::handle<gool::path> p = a ? a->create_path() : nullptr;
    if (!p) return not_created;
    return hand_out(p.get(), sh::TYPE_PATH, out);
}

UINT pathAddRef(HPATH path) { return lock(path, path_of(path) != nullptr); }
UINT pathRelease(HPATH path) { return unlock(path); }

template <typename F> UINT with_path(HPATH h, F f) {
    gool::path* p = path_of(h);
    if (!p) return bad;
    f(p);
    return done;
}

UINT pathMoveTo(HPATH path, POS x, POS y, BOOL rel) {
    return with_path(path, [&](gool::path* p) { p->move_to(pointf(x, y), rel != 0); });
}
UINT pathLineTo(HPATH path, POS x, POS y, BOOL rel) {
    return with_path(path, [&](gool::path* p) { p->line_to(pointf(x, y), rel != 0); });
}
UINT pathArcTo(HPATH path, POS x, POS y, ANGLE angle, DIM rx, DIM ry, BOOL large_arc, BOOL sweep, BOOL rel) {
    return with_path(path, [&](gool::path* p) {
        p->arc_to(pointf(x, y), sizef(rx, ry), angle, large_arc != 0, sweep != 0, rel != 0);
    });
}
UINT pathQuadraticCurveTo(HPATH path, POS xc, POS yc, POS x, POS y, BOOL rel) {
    // The host names the control point first, the engine takes the end point first, so the pairs
    // change places here; the cubic curve does the same.
    return with_path(path, [&](gool::path* p) { p->quadratic_to(pointf(x, y), pointf(xc, yc), rel != 0); });
}
UINT pathBezierCurveTo(HPATH path, POS xc1, POS yc1, POS xc2, POS yc2, POS x, POS y, BOOL rel) {
    return with_path(path, [&](gool::path* p) { p->cubic_to(pointf(x, y), pointf(xc1, yc1), pointf(xc2, yc2), rel != 0); });
}
UINT pathClosePath(HPATH path) {
    return with_path(path, [](gool::path* p) { p->close(); });
}

// ---- texts

// A layout of the text hosted by the element, in the element's view.
tool::handle<gool::text_layout> layout_for(const OSTREL_CHAR* text, UINT length, HELEMENT he, UINT& code) {
    html::element* el = ostrel::api::element_of_handle(he);
    html::view* v = el ? el->pview() : nullptr;
    // Set before the checks, so that code holds an answer on every way out. Null text is accepted
    // with length 0 and gives an empty layout.
    code = bad;
    if (!v || (!text && length)) return {};
    // The length decides where the text ends, so it need not be zero-terminated.
    tool::handle<gool::text_layout> t = v->create_text_layout(tool::wchars(text, length));
    code = t ? done : not_created;
    return t;
}

UINT textCreateForElement(HTEXT* out, const OSTREL_CHAR* text, UINT length, HELEMENT he, const OSTREL_CHAR* class_name) {
    if (!out) return bad;
    UINT code;
    tool::handle<gool::text_layout> t = layout_for(text, length, he, code);
    if (!t) return code;
    // A missing class name becomes an empty slice, so the layout is hosted by the element with no
    // class added.
    t->set_host(ostrel::api::element_of_handle(he), class_name ? tool::wchars(class_name) : tool::wchars());
    return hand_out(t.get(), sh::TYPE_TEXT_LAYOUT, out);
}

UINT textCreateForElementAndStyle(HTEXT* out, const OSTREL_CHAR* text, UINT length, HELEMENT he,
                                  const OSTREL_CHAR* style, UINT style_length) {
    // An empty style is refused; a host without one uses textCreateForElement.
    if (!out || !style || !style_length) return bad;
    UINT code;
    tool::handle<gool::text_layout> t = layout_for(text, length, he, code);
    if (!t) return code;
    t->set_host(ostrel::api::element_of_handle(he), tool::wchars());
    t->set_style(tool::wchars(style, style_length));
    return hand_out(t.get(), sh::TYPE_TEXT_LAYOUT, out);
}

UINT textAddRef(HTEXT text) { return lock(text, text_of(text) != nullptr); }
UINT textRelease(HTEXT text) { return unlock(text); }

UINT textGetMetrics(HTEXT text, DIM* min_width, DIM* max_width, DIM* height, DIM* ascent, DIM* descent, UINT* lines) {
    gool::text_layout* t = text_of(text);
    if (!t) return bad;
    // Each output is optional, so a host can ask for just the numbers it needs.
    if (min_width) *min_width = t->width_min();
    if (max_width) *max_width = t->width_max();
    const float h = t->height(), a = t->ascent();
    if (height) *height = h;
    if (ascent) *ascent = a;
    // Descent is what remains of the height below the ascent, so the two always add up to it:
    // height 20 with ascent 15 gives 5.
    if (descent) *descent = h - a;
    if (lines) *lines = UINT(t->get_lines_count());
    return done;
}

UINT textSetBox(HTEXT text, DIM width, DIM height) {
    gool::text_layout* t = text_of(text);
    if (!t) return bad;
    t->set_width(width);
    t->set_height(height);
    return done;
}

UINT gDrawText(HGFX gfx, HTEXT text, POS x, POS y, UINT position) {
    gool::graphics* g = gfx_of(gfx);
    gool::text_layout* t = text_of(text);
    if (!g || !t) return bad;
    const sizef box = t->get_box();
    // Keypad positions: columns 1-3 left to right, rows 7-9 top, 4-6 middle, 1-3 bottom.
    if (position < 1 || position > 9) position = 7;
    // The position names the point of the box that lands on (x, y). For a box of 100 by 40 at
    // (200, 100), position 3 gives column 2 and row 2, so drawing starts at (100, 60). Position 5
    // centres the box, and 7, also used for values out of range, puts its top left corner there.
    const int col = int(position - 1) % 3, row = 2 - int(position - 1) / 3;
    const pointf at(x - box.x * float(col) / 2.f, y - box.y * float(row) / 2.f);
    g->draw(t, at, gool::argb(0));
    return done;
}

// ---- values

UINT wrap(tool::resource* obj, VALUE* v) {
    if (!obj || !v) return bad;
    // This assigns over the old content rather than building a value, so v must already be an
    // initialized VALUE. A handle of the wrong kind has arrived as null above and leaves v
    // unchanged.
    ostrel::api::engine_value(v) = tool::value(obj);
    return done;
}

UINT vWrapGfx(HGFX gfx, VALUE* v) { return wrap(gfx_of(gfx), v); }
UINT vWrapImage(HIMG img, VALUE* v) { return wrap(image_of(img), v); }
UINT vWrapPath(HPATH path, VALUE* v) { return wrap(path_of(path), v); }
UINT vWrapText(HTEXT text, VALUE* v) { return wrap(text_of(text), v); }

// The object of class T that the value holds: a resource value, or a script
// object whose user data is one.
template <typename T> UINT unwrap(const VALUE* v, void** out, long long kind) {
    if (!out) return bad;
    *out = nullptr;
    // Finding nothing is not an error: a null value, or one that holds something else, answers
    // done with a null handle, so the host must test the handle and not just the code.
    if (!v) return done;
    const tool::value& val = ostrel::api::engine_value(v);
    tool::resource* r = nullptr;
    if (val.type() == tool::value::T_RESOURCE) {
        r = val.get_resource();
    } else if (val.type() == tool::value::T_OBJECT_PROXY && val.units() == 1) {
        if (tool::object_proxy* proxy = val.get_proxy()) {
            const tool::value data = proxy->get_user_data();
            if (data.type() == tool::value::T_RESOURCE) r = data.get_resource();
        }
    }
    // The cast passes null through and rejects objects of other classes. The handle is the
    // object's shared one and gets no lock here, so a host that keeps it must add a reference.
    if (T* obj = dynamic_cast<T*>(r)) *out = handle_of(obj, kind);
    return done;
}

UINT vUnWrapGfx(const VALUE* v, HGFX* out) { return unwrap<gool::graphics>(v, out, sh::TYPE_GRAPHICS); }
UINT vUnWrapImage(const VALUE* v, HIMG* out) { return unwrap<gool::image>(v, out, sh::TYPE_IMAGE); }
UINT vUnWrapPath(const VALUE* v, HPATH* out) { return unwrap<gool::path>(v, out, sh::TYPE_PATH); }
UINT vUnWrapText(const VALUE* v, HTEXT* out) { return unwrap<gool::text_layout>(v, out, sh::TYPE_TEXT_LAYOUT); }

// The host calls through these slots, so the order must follow OSTREL_GRAPHICS_API exactly. The
// compiler can't catch every slip: gLineColor and gFillColor have the same signature and could
// change places unnoticed. The last slot is null.
const OSTREL_GRAPHICS_API graphics_table = {
    &imageCreate, &imageCreateFromPixmap, &imageAddRef, &imageRelease, &imageGetInfo, &imageClear, &imageLoad,
    &imageSave, &RGBA, &gCreate, &gAddRef, &gRelease, &gLine, &gRectangle, &gRoundedRectangle, &gEllipse, &gArc,
    &gStar, &gPolygon, &gPolyline, &pathCreate, &pathAddRef, &pathRelease, &pathMoveTo, &pathLineTo, &pathArcTo,
    &pathQuadraticCurveTo, &pathBezierCurveTo, &pathClosePath, &gDrawPath, &gRotate, &gTranslate, &gScale, &gSkew,
    &gTransform, &gStateSave, &gStateRestore, &gLineWidth, &gLineJoin, &gLineCap, &gLineColor, &gFillColor,
    &gLineGradientLinear, &gFillGradientLinear, &gLineGradientRadial, &gFillGradientRadial, &gFillMode,
    &textCreateForElement, &textCreateForElementAndStyle, &textAddRef, &textRelease, &textGetMetrics, &textSetBox,
    &gDrawText, &gDrawImage, &gWorldToScreen, &gScreenToWorld, &gPushClipBox, &gPushClipPath, &gPopClip,
    &imagePaint, &vWrapGfx, &vWrapImage, &vWrapPath, &vWrapText, &vUnWrapGfx, &vUnWrapImage, &vUnWrapPath,
    &vUnWrapText, &gFlush, &imageCreateFromElement, nullptr,
};

} // namespace

// The table is static and constant, so the pointer stays valid as long as the library is loaded
// and the host has nothing to free.
const OSTREL_GRAPHICS_API* OstrelGraphicsAPI_api(void) { return &graphics_table; }

// Exported by name rather than through the table. It never hands out a device context: a live
// graphics gets null and failed, so that the host can fall back, and a wrong handle or missing out
// gets bad.
extern "C" OSTREL_EXPORT UINT gGetNativeDC(HGFX gfx, UINT, void** out) {
    if (!out || !gfx_of(gfx)) return bad;
    *out = nullptr;
    return failed;
}
