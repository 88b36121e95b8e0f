// Bytes to image through the decoders: every reader in turn (raw BGRA, GIF,
// PNG and animated PNG, WebP, JPEG with its EXIF orientation); an animation
// is then played one round for one owner and a still image is encoded again.
// SVG documents go through the page engine and have their own target
// (svg_image_fuzz): here the SVG reader is not installed, so each run costs
// what the decoders do.
#include <cstdint>
#include "gool/animated_image.h"
#include "gool/bitmap.h"
#include "gool/image.h"
#include "tool/debug.h"
#include "xgl/application.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bitmaps ask the application which way their rows run.
    static const bool ready = [] {
        tool::setup_debug_output(nullptr, nullptr);
        xgl::app_factory();
        return true;
    }();
    (void)ready;
    tool::handle<gool::image> img = gool::image::create(tool::bytes(data, size), "file:///fuzz/image", nullptr);
    if (!img) return 0;
    if (img->is_bitmap()) {
        // Re-encoding is costly for big pictures; keep to small ones.
        gool::sizei d = img->dim();
        if ((long long)d.x * d.y <= 4096) {
            tool::array<unsigned char> out;
            (void)img->save(out, gool::image::PNG, 0);
        }
        return 0;
    }
    auto* anim = static_cast<gool::animated_image*>(img.get());
    int owner = 0;
    for (int i = 0; i < anim->frame_count() && i < 64; ++i) anim->get_bitmap_for_frame(i, &owner);
    (void)anim->is_animating(&owner);
    return 0;
}
