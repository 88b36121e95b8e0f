/*
 * Turns SVG bytes into an image that is rasterised on demand. read_svg_image sniffs the bytes,
 * parse_svg builds a document in the host's view, and svg_image wraps it. Drawing goes through
 * get_drawable, which tries the cache and on a miss restyles the document for the drawn element
 * and rasterises it. An image and its fragments share one document, so each restyling replaces the
 * last and has to come right before the drawing that needs it. Fragments differ in drawing through
 * a root record of their own.
 */
#include "html/svg/svg_image.h"
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "gool/image_reader.h"
#include "html/css/style.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/markup_istream.h"
#include "html/dom/svg_sniff.h"
#include "html/layout/layout_data.h"
#include "html/svg/svg_document.h"
#include "html/view/view.h"

namespace html {

namespace {

using gool::sizei;

// "<svg" within the first `limit` bytes; after a UTF-16 byte-order mark the
// bytes are read as UTF-16 units of that order.
bool has_svg_tag(tool::bytes data, size_t limit) {
    size_t n = data.length < limit ? data.length : limit;
    bool le = n >= 2 && data[0] == 0xFF && data[1] == 0xFE, be = n >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    if (!le && !be) {
        for (size_t i = 0; i + 4 <= n; ++i)
            if (data[i] == '<' && data[i + 1] == 's' && data[i + 2] == 'v' && data[i + 3] == 'g') return true;
        return false;
    }
    // After FF FE the low byte comes first, so 3C 00 is '<'; after FE FF the same character is 00
    // 3C.
    auto unit = [&](size_t i) { return le ? data[i] | data[i + 1] << 8 : data[i] << 8 | data[i + 1]; };
    // Starts behind the mark and moves by whole units. Four units take eight bytes, so i + 8 <= n
    // keeps the last read inside the data.
    for (size_t i = 2; i + 8 <= n; i += 2)
        if (unit(i) == '<' && unit(i + 2) == 's' && unit(i + 4) == 'v' && unit(i + 6) == 'g') return true;
    return false;
}

// The URL's path ends in ".svg" (query and fragment aside).
bool svg_extension(tool::chars url) {
    // Cuts at the first '?' or '#', so "img/a.svg?v=2" is judged as "img/a.svg".
    size_t end = url.length;
    for (size_t i = 0; i < url.length; ++i)
        if (url[i] == '?' || url[i] == '#') {
            end = i;
            break;
        }
    tool::chars path = url.sub(0, end);
    int dot = path.last_index_of('.'), slash = path.last_index_of('/');
    // The dot must follow the last slash: in "dir.svg/icon" it belongs to a directory and does not
    // count.
    return dot >= 0 && dot > slash && path.sub(size_t(dot) + 1) == tool::chars("svg");
}

// At most 256 bytes as printable text: other bytes are escaped, so the log
// never reads past the data nor receives broken UTF-8.
tool::string preamble(tool::bytes data) {
    static const char hex[] = "0123456789abcdef";
    tool::string out;
    size_t n = data.length < 256 ? data.length : 256;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = data[i];
        if ((c >= 0x20 && c < 0x7F && c != '\\') || c == '\n' || c == '\t') {
            out += char(c);
        } else {
            // The buffer has no terminating zero, so its length is passed along. The backslash is
            // escaped too, which keeps a literal one distinct from an escape.
            char esc[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
            out += tool::chars(esc, 4);
        }
    }
    return out;
}

view* view_of(const svg_document* d) { return d ? d->pview() : nullptr; }

// The integer ratio of device pixels to CSS pixels.
int device_ratio(view& v) {
    // Integer division drops fractions: 192 over 96 gives 2, while 144 over 96 gives 1. The result
    // is at least 1, so sizes can be multiplied by it directly.
    int ppi = v.pixels_per_inch().x, phys = v.physical_pixels_per_inch().x;
    int r = ppi > 0 ? phys / ppi : 1;
    return r > 1 ? r : 1;
}

// Sizes above this many pixels on a side are refused: an icon drawn into a
// huge box must not allocate without bound.
constexpr int MAX_SIDE = 16384;

bool usable(sizei s) { return s.x >= 1 && s.y >= 1 && s.x <= MAX_SIDE && s.y <= MAX_SIDE; }

} // namespace

// Searches from the newest item back, wrapping at the start: with head 2 the order is 1, 0, 7, 6.
// Adding N keeps the index from going negative, as k stays below N.
gool::image* svg_image::ring::find(sizei size, unsigned hash) const {
    for (int k = 0; k < count; ++k) {
        const item& it = items[(head - 1 - k + N) % N];
        if (it.size == size && it.hash == hash) return it.img.get();
    }
    return nullptr;
}

// Once the ring is full, head stands on the oldest item, so the assignment replaces that one and
// releases its bitmap.
void svg_image::ring::push(gool::image* img, sizei size, unsigned hash) {
    items[head] = item{img, size, hash};
    head = (head + 1) % N;
    if (count < N) ++count;
}

void svg_image::ring::clear() {
    // Assigning empty items releases the bitmaps; resetting the counters alone would keep them
    // alive.
    for (item& it : items) it = item();
    head = count = 0;
}

svg_image::svg_image(svg_document* d) : doc(d) {}

svg_image::~svg_image() = default;

bool svg_image::is_valid() const { return bool(doc); }

// Asks the document's layout for its automatic size, with an undefined side reported as 0. The 10
// by 10 fallback applies when there is no document or no view.
sizei svg_image::dimension() const {
    view* v = view_of(doc.get());
    if (!doc || !v) return sizei(10, 10);
    auto defined = [](int n) { return n == UNDEFINED_INT ? 0 : n; };
    svg_document& d = *doc;
    return sizei(defined(d.kind->auto_width(*v, d)), defined(d.kind->auto_height(*v, d)));
}

element* svg_image::drawing_element(gool::graphics* g) {
    if (g && g->image_element) return g->image_element;
    return element::drawing_element;
}

void svg_image::style_for(view& v, element* el) {
    svg_document& d = *doc;
    // Styles computed for the element drawn before must go first, or they would carry its colours
    // into this drawing.
    d.drop_styles_and_states(&v, true);
    d.drawn_for = el;
    if (el && el->style) {
        const html::style& s = *el->style;
        // An element without colours of its own must not keep the tint of
        // the element drawn before it.
        if (!s.fill.is_undefined() || !s.stroke.is_undefined()) d.set_host_paint(v, s.fill, s.stroke);
        else d.clear_host_paint();
    }
    // Resolved last, since the styles computed here inherit from the base style set or cleared
    // above.
    d.get_style(v);
    d.resolve_styles(v);
}

// Draws with whatever styles the document has now, so callers run style_for first when they have
// an element. The size is in bitmap pixels with no device ratio added, and any failure gives null.
// A record replaces the document's own root for drawing, which is how a fragment shows its part.
tool::handle<gool::bitmap> svg_image::rasterise(view& v, sizei size, const svg_root_data* record) {
    if (!usable(size)) return {};
    gool::application* a = gool::app();
    if (!a) return {};
    tool::handle<gool::bitmap> bmp(new gool::bitmap(size, true));
    if (!bmp->is_valid()) return {};
    {
        tool::handle<gool::graphics> g = a->create_bitmap_bits_graphics(bmp, 0, false);
        if (!g) return {};
        svg_document& d = *doc;
        // Lays the document out at the bitmap's size, so the drawing is made for these pixels and
        // not scaled afterwards.
        d.measure(v, size);
        if (record) const_cast<svg_root_data*>(record)->draw_content(v, d, *g, gool::pointi(0, 0));
        else d.draw_content(v, g.get(), gool::pointi(0, 0), false);
    } // the surface hands its pixels to the bitmap when it goes
    doc->drawn_for = nullptr;
    return bmp;
}

tool::handle<gool::bitmap> svg_image::get_bitmap(gool::graphics* g, sizei size) {
    view* v = view_of(doc.get());
    if (!v || !usable(size)) return {};
    if (element* el = drawing_element(g)) style_for(*v, el);
    return rasterise(*v, size, nullptr);
}

tool::handle<gool::image> svg_image::get_drawable(gool::graphics* g, sizei size) {
    view* v = view_of(doc.get());
    if (!v || size.x < 1 || size.y < 1) return {};
    int ratio = device_ratio(*v);
    sizei scaled(size.x * ratio, size.y * ratio);
    element* el = drawing_element(g);
    // Without an element there is no style to key the cache by, so the result is made afresh and
    // not kept.
    if (!el) return get_bitmap(g, scaled);
    unsigned hash = el->style ? el->style->hash() : 0;
    // The key is the scaled size: at ratio 2 a 24 by 24 request is stored and found as 48 by 48.
    if (gool::image* hit = cache.find(scaled, hash)) return hit->get_drawable(g, scaled);
    style_for(*v, el);
    tool::handle<gool::bitmap> bmp = rasterise(*v, scaled, nullptr);
    // Failures are not cached, so the next draw tries again.
    if (bmp) cache.push(bmp, scaled, hash);
    return bmp.get();
}

void svg_image::draw(gool::graphics* g, const gool::recti& dst, const gool::recti& src, uint8_t opacity) {
    draw(g, gool::geom::rect_t<float>(dst), src, opacity);
}

void svg_image::draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::recti& src,
                     uint8_t opacity) {
    if (!g) return;
    // A rectangle whose end lies before its start gives a negative extent; only its size matters
    // for the bitmap.
    float w = dst.e.x - dst.s.x, h = dst.e.y - dst.s.y;
    w = w < 0 ? -w : w;
    h = h < 0 ? -h : h;
    // Written as a negated "less than" so that NaN is refused too, before the conversion to int.
    if (!(w < float(MAX_SIDE) && h < float(MAX_SIDE))) return;
    // Fractions are cut off, so a side under one pixel becomes 0, get_drawable returns null and
    // nothing is drawn.
    tool::handle<gool::image> d = get_drawable(g, sizei(int(w), int(h)));
    // The source is the whole bitmap by its own dimensions, which exceed the target's when the
    // device ratio is above 1.
    if (d) g->do_draw(d, dst, gool::recti(gool::pointi(0, 0), d->dim()), opacity);
}

void svg_image::drop_cache() { cache.clear(); }

// The fragment gets the same document but starts with an empty cache.
tool::handle<gool::image> svg_image::get_fragment(tool::chars name) {
    return new svg_image_fragment(doc, name);
}

// The record is set up once, here, and serves each later drawing of the fragment.
svg_image_fragment::svg_image_fragment(svg_document* d, tool::chars name) : svg_image(d), fragment(name) {
    if (view* v = view_of(d)) root.init_fragment(*v, *d, name);
}

sizei svg_image_fragment::dimension() const {
    return sizei(root.width > 0 ? svg_int(root.width) : 0, root.height > 0 ? svg_int(root.height) : 0);
}

// Unlike the base class, it uses the requested size as it is, and it caches drawings without an
// element too, under hash 0.
tool::handle<gool::image> svg_image_fragment::get_drawable(gool::graphics* g, sizei size) {
    view* v = view_of(doc.get());
    if (!v || !usable(size)) return {};
    element* el = g ? g->image_element : nullptr;
    unsigned hash = el && el->style ? el->style->hash() : 0;
    if (gool::image* hit = cache.find(size, hash)) return hit;
    if (el) style_for(*v, el);
    tool::handle<gool::bitmap> bmp = rasterise(*v, size, &root);
    if (bmp) cache.push(bmp, size, hash);
    return bmp.get();
}

void svg_root_data::init_fragment(view& v, element& doc, tool::chars id) {
    // Does its work once; a record that is already set up stays as it is.
    if (!dirty) return;
    block_svg::layout_data* d = block_svg::data_of(doc);
    if (!d) {
        // The root data exists only after layout, so a missing one is asked for once more after
        // check_layout.
        doc.check_layout(v);
        d = block_svg::data_of(doc);
        if (!d) return;
    }
    d->root.init(v, doc);
    *this = d->root;
    // Set after the copy, which overwrites this field along with the rest.
    dirty = 0;
    element* target = id.length ? doc.find_by_id(tool::ustring(id).chars(), false, true) : nullptr;
    // With no such element the record stays a copy of the root and shows the whole document.
    if (!target) return;
    if (read_view_box(target->atts, view_box)) {
        if (view_box_width() > 0 && view_box_height() > 0) aspect = read_aspect(doc.atts);
    } else if (width > 0 && height > 0) {
        view_box.e = view_box.s + gool::sizef(width, height);
    }
    float dw = d->root.view_box_width(), dh = d->root.view_box_height();
    // Keeps the document's scale: if a view box 100 wide is shown at 200, a target 25 wide gets 25
    // / 100 * 200 = 50. A zero extent gives 0 instead of a division by zero.
    width = dw != 0 ? view_box_width() / dw * d->root.width : 0;
    height = dh != 0 ? view_box_height() / dh * d->root.height : 0;
}

bool parse_svg(document* host, tool::bytes data, const tool::string& url, tool::handle<svg_document>& out) {
    // The stream decodes by the byte-order mark: UTF-16 files (either order)
    // as UTF-16, the rest as UTF-8. Markup streams take FE FF for no mark;
    // without it big-endian UTF-16 is still known by its leading zero byte.
    if (data.length >= 2 && data[0] == 0xFE && data[1] == 0xFF) data.prune(2);
    istream in(url, data);
    // The checks come before the document is created, so on false `out` is left as it was.
    if (!is_svg_markup(in)) return false;
    view* v = host ? host->pview() : nullptr;
    if (!v) return false;
    out = new svg_document(url);
    // The view is attached before parsing; styling and layout then run at once, so the image can
    // report a size as soon as it exists.
    out->pview(v);
    parse_html(v, in, out, nullptr, nullptr);
    out->get_style(*v);
    out->check_layout(*v);
    return true;
}

tool::handle<gool::image> read_svg_image(tool::bytes data, tool::chars url, document* host) {
    if (!host) return {};
    if (!has_svg_tag(data, 256)) {
        if (!svg_extension(url)) return {};
        if (view* v = host->pview())
            v->debug_printf(0, 1, "svg file <%s> does not contain '<svg ' in first 256 bytes\nfile preambula(256):%s\n",
                            tool::string(url).c_str(), preamble(data).c_str());
        // A matching extension buys a wider search, for files whose root tag follows a long
        // comment or prolog.
        if (!has_svg_tag(data, 1024)) return {};
    }
    tool::handle<svg_document> d;
    if (!parse_svg(host, data, tool::string(url), d)) return {};
    return new svg_image(d);
}

void install_svg_reader() {
    gool::set_svg_reader([](tool::bytes data, tool::chars url, document* doc) { return read_svg_image(data, url, doc); });
}

} // namespace html
