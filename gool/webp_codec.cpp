// WebP through libwebp: still and animated reader, still writer.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "gool/image_reader.h"
#include "gool/image_writer.h"
#include "gool/pixels.h"
#include "tool/debug.h"

namespace gool {

namespace {

tool::handle<image> read_still(tool::bytes data, const WebPBitstreamFeatures& f) {
    // The rows decode straight into a clear store whose pages cost nothing
    // until a row lands in them, and the incremental decoder stops where the
    // data ends (the plain one would go on through every row of the declared
    // size before failing): a stream cut short costs what it held. Only a
    // whole picture is kept; every decoded pixel carries its alpha (255 for
    // opaque pictures).
    tool::handle<bitmap> b = new bitmap(sizei(f.width, f.height), true);
    bitmap::bits px = b->get_bits();
    if (!px.pixels) return {};
    size_t count = size_t(px.width) * size_t(px.height);
    WebPDecBuffer out;
    if (!WebPInitDecBuffer(&out)) return {};
    out.colorspace = MODE_BGRA;
    out.is_external_memory = 1;
    out.u.RGBA.rgba = reinterpret_cast<uint8_t*>(px.pixels);
    out.u.RGBA.stride = px.width * 4;
    out.u.RGBA.size = count * 4;
    WebPIDecoder* dec = WebPINewDecoder(&out);
    if (!dec) return {};
    VP8StatusCode status = WebPIUpdate(dec, data.start, data.length);
    WebPIDelete(dec);
    if (status != VP8_STATUS_OK) return {};
    if (mirrored_bitmaps()) b->flip_vertically();
    b->set_transparent(f.has_alpha != 0);
    if (f.has_alpha) premultiply_pixels(b);
    b->touch();
    return b.get();
}

// Owns the animation decoder across early returns.
struct anim_decoder {
    WebPAnimDecoder* d = nullptr;
    ~anim_decoder() {
        if (d) WebPAnimDecoderDelete(d);
    }
};

// The animation decoder keeps two canvases and composes every frame on the
// whole canvas, however small the frame: a file of a hundred bytes declaring
// 16k x 16k pixels took seconds and gigabytes before its second frame. The
// canvas must be one the data could fill, and all frames together may hold
// no more than an animation may; both are read before anything is allocated.
bool animation_fits(tool::bytes data) {
    WebPData wd{data.start, data.length};
    WebPDemuxer* dm = WebPDemux(&wd);
    if (!dm) return false;
    uint32_t w = WebPDemuxGetI(dm, WEBP_FF_CANVAS_WIDTH), h = WebPDemuxGetI(dm, WEBP_FF_CANVAS_HEIGHT);
    uint32_t frames = WebPDemuxGetI(dm, WEBP_FF_FRAME_COUNT);
    WebPDemuxDelete(dm);
    if (!data_can_hold(w, h, data.length, 16384)) return false;
    if ((long long)w * h * frames > animated_image::max_total_pixels) {
        tool::debug_printf(0, 1, "animated WebP refused: its frames hold too many pixels\n");
        return false;
    }
    return true;
}

tool::handle<image> read_animated(tool::bytes data, const WebPBitstreamFeatures& f) {
    WebPData wd{data.start, data.length};
    WebPAnimDecoderOptions opts;
    if (!WebPAnimDecoderOptionsInit(&opts)) return {};
    opts.color_mode = MODE_BGRA;
    anim_decoder dec;
    dec.d = WebPAnimDecoderNew(&wd, &opts);
    if (!dec.d) return {};
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(dec.d, &info)) return {};
    if (!bitmap::is_acceptable_size(info.canvas_width, info.canvas_height)) return {};
    sizei size(int(info.canvas_width), int(info.canvas_height));
    tool::handle<animated_image> anim =
        new animated_image(size, int(std::min<uint32_t>(info.loop_count, 0x7FFFFFFF)));
    int prev_time = 0;
    bool first = true;
    while (WebPAnimDecoderHasMoreFrames(dec.d)) {
        uint8_t* canvas = nullptr;
        int time = 0;
        if (!WebPAnimDecoderGetNext(dec.d, &canvas, &time)) return {};
        tool::handle<bitmap> b = new bitmap(size, true);
        bitmap::bits px = b->get_bits();
        if (!px.pixels) return {};
        std::memcpy(px.pixels, canvas, size_t(size.x) * size_t(size.y) * 4);
        if (f.has_alpha) premultiply_pixels(b);
        if (mirrored_bitmaps()) b->flip_vertically();
        b->touch();
        uint32_t delay = first ? 0 : uint32_t(std::max(time - prev_time, 0));
        first = false;
        prev_time = time;
        if (!anim->add(b, delay, 0, pointi(0, 0), animated_image::BLEND_SOURCE)) {
            tool::debug_printf(0, 1, "animated WebP refused: its frames hold too many pixels\n");
            return {};
        }
    }
    if (anim->frame_count() == 0) return {};
    return anim.get();
}

} // namespace

tool::handle<image> webp_reader::read(html::document* doc) {
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(data.start, data.length, &f) != VP8_STATUS_OK) return {};
    try {
        if (f.has_animation) {
            if (!animation_fits(data)) return {};
            return read_animated(data, f);
        }
        // LZ77 copies of at most 4096 pixels cost at least two bits with any
        // real code: 16384 pixels a byte. Only a degenerate stream (one
        // colour, codes of no bits) goes further, and is refused above that.
        if (!data_can_hold(f.width, f.height, data.length, 16384)) return {};
        return read_still(data, f);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

size_t webp_writer::write(image* img, int quality) {
    if (!img || !img->is_bitmap()) return 0;
    auto* bm = static_cast<bitmap*>(img);
    if (!bm->is_valid()) return 0;
    sizei size = bm->dim();
    // The encoder takes plain colours: un-premultiply, rows top-down.
    std::vector<argb> px;
    if (!unpremultiplied_pixels(bm, px)) return 0;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(px.data());
    uint8_t* encoded = nullptr;
    size_t n = quality == 0 ? WebPEncodeLosslessBGRA(in, size.x, size.y, size.x * 4, &encoded)
                            : WebPEncodeBGRA(in, size.x, size.y, size.x * 4, float(std::clamp(quality, 0, 100)), &encoded);
    if (n > 0) {
        try {
            out.push(encoded, n);
        } catch (const std::bad_alloc&) {
            n = 0;
        }
    }
    WebPFree(encoded);
    return n;
}

} // namespace gool
