/*
 * Gives images their default behaviour and turns them into two exchange forms, a data URL and a
 * plain RGBA copy. Drawing holds no pixel code here: the calls are passed on to the graphics
 * surface. The RGBA copy takes its rows from the image's own bitmap when there is one and
 * otherwise draws the image into a temporary bitmap, so both routes end in one conversion loop.
 * The data URL wraps whatever bytes get_data answers, labelled by the packaging.
 */
#include "gool/image.h"
#include <algorithm>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "gool/pixels.h"
#include "tool/codecs.h"
#include "tool/stream.h"

namespace gool {

namespace {
struct packaging_names {
    const char* mime;
    const char* ext;
};
// Indexed by the PACKAGING value, so the rows must keep the enum's order: 2 gives image/jpeg and
// .jpg.
constexpr packaging_names packagings[] = {
    {"image/unknown", ".unk"}, {"image/png", ".png"}, {"image/jpeg", ".jpg"},
    {"image/gif", ".gif"},     {"image/bmp", ".bmp"}, {"image/svg", ".svg"},
    {"image/vnd.microsoft.icon", ".ico"}, {"image/webp", ".webp"},
};
constexpr unsigned packaging_count = sizeof(packagings) / sizeof(packagings[0]);

// Appends characters to a string, leaving out line breaks: a URL holds none.
class url_text_stream : public tool::stream_o<char> {
public:
    explicit url_text_stream(tool::array<char>& out) : out(out) {}
    using tool::stream_o<char>::write;
    bool write(const char* p, size_t n) override {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != '\n' && p[i] != '\r') out.push(p[i]);
        return true;
    }

private:
    tool::array<char>& out;
};
} // namespace

// A negative value turns into a huge unsigned one and fails the same single bound check.
const char* mime_type_of(unsigned p) { return p < packaging_count ? packagings[p].mime : nullptr; }
const char* file_ext_of(unsigned p) { return p < packaging_count ? packagings[p].ext : nullptr; }

bool image::is_valid() const {
    sizei d = dim();
    return d.x > 0 && d.y > 0;
}

tool::handle<bitmap> image::get_bitmap(graphics* g, sizei size) { return {}; }

void image::draw(graphics* g, const geom::rect_t<int>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (dst.is_empty() || src.is_empty()) return;
    g->do_draw(this, geom::rect_t<float>(dst), src, opacity);
}

void image::draw(graphics* g, const geom::rect_t<float>& dst, const geom::rect_t<int>& src, uint8_t opacity) {
    if (dst.is_empty() || src.is_empty()) return;
    g->do_draw(this, dst, src, opacity);
}

void image::expand(graphics* g, const recti& dst, const SECTION_DEFS& defs, const recti& src) {
    g->do_expand(this, dst, defs, src);
}

void image::tile(graphics* g, const recti& area, const recti& src, pointi origin, sizei cell) {
    if (area.is_empty() || src.is_empty()) return;
    g->fill(this, area, src, origin, cell);
}

tool::string image::get_data_url() {
    // Fetched before packaging is read, because an override of get_data may make the encoded bytes
    // only now.
    tool::bytes bytes = get_data();
    const char* mime = mime_type_of(packaging);
    if (bytes.is_empty() || packaging == UNKNOWN || !mime) return {};
    tool::array<char> text;
    text.push(tool::chars("data:"));
    text.push(tool::chars(mime));
    text.push(tool::chars(";base64,"));
    url_text_stream s(text);
    tool::base64_encode(bytes, s);
    return tool::string(text.items());
}

tool::handle<image::image_data> image::get_image_data(pointi origin, sizei sz) {
    tool::handle<image_data> out(new image_data());
    sizei d = dim();
    // Clips in long long, as origin plus size can overflow an int. For an image 100 wide, origin.x
    // -10 and sz.x 30 give x0 = 0 and x1 = 20, a region 20 wide.
    long long x0 = std::max<long long>(origin.x, 0), x1 = std::min<long long>((long long)origin.x + sz.x, d.x);
    long long y0 = std::max<long long>(origin.y, 0), y1 = std::min<long long>((long long)origin.y + sz.y, d.y);
    if (x1 <= x0 || y1 <= y0) return out;
    sizei region(int(x1 - x0), int(y1 - y0));

    // The region's pixels, premultiplied, top-down.
    tool::handle<bitmap> pixels;
    if (is_bitmap()) {
        // The bitmap is asked for at full size, so x0 and y0 index it directly.
        pixels = get_bitmap(nullptr, d);
        if (!pixels) return out;
        tool::handle<bitmap> part(new bitmap(region, true));
        for (int y = 0; y < region.y; ++y) {
            tool::slice<argb> from = pixels->row(int(y0) + y);
            argb* to = part->row_pixels(y);
            if (from.length < size_t(x1) || !to) return out;
            std::copy(from.start + x0, from.start + x1, to);
        }
        pixels = part;
    } else {
        application* a = app();
        if (!a) return out;
        pixels = new bitmap(region, true);
        if (!pixels->is_valid()) return out; // too big for a bitmap
        tool::handle<graphics> g = a->create_bitmap_bits_graphics(pixels, 0, false);
        if (!g) return out;
        // Shifts the image so that its pixel (x0, y0) lands on (0, 0) of the region's bitmap.
        g->draw(this, pointi(int(-x0), int(-y0)), 255);
        g.reset(); // the surface hands its pixels to the bitmap when it goes
    }

    out->bytes.size((long long)region.x * region.y * 4);
    unsigned char* o = out->bytes.head();
    for (int y = 0; y < region.y; ++y) {
        tool::slice<argb> line = pixels->row(y);
        if (line.length != size_t(region.x)) {
            out->bytes.clear();
            return out;
        }
        for (argb p : line) o = put_rgba(p, o);
    }
    // Set last, so every early return leaves a 0 × 0 record, never null.
    out->width = region.x;
    out->height = region.y;
    return out;
}

} // namespace gool
