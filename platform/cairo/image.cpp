#include "platform/cairo/image.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include "platform/cairo/cairo_bridge.h"

namespace raster {

namespace {
std::atomic<uint64_t> generations{0};

// Memory of posix_memalign, freed with the image that draws on it.
struct aligned_block : tool::resource {
    void* memory = nullptr;
    ~aligned_block() override { std::free(memory); }
};
} // namespace

image::image(cairo_surface_t* s, uint32_t* bits, int w, int h, tool::resource* keeper)
    : surf(s), bits(bits), w(w), h(h), gen(++generations), keeper(keeper) {}

image::~image() { cairo_surface_destroy(surf); }

tool::handle<image> image::make(int width, int height) {
    if (width < 0 || height < 0 || width > max_side || height > max_side) return {};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    auto* bits = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    return new image(s, bits, width, height, nullptr);
}

tool::handle<image> image::make_buffer(int width, int height) {
    constexpr size_t huge = size_t(2) << 20;
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return make(width, height);
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // A small one faults little.
    void* memory = nullptr;
    if (bytes < huge / 8 || posix_memalign(&memory, bytes < huge ? 4096 : huge, bytes) != 0) return make(width, height);
    tool::handle<aligned_block> block = new aligned_block();
    block->memory = memory;
#ifdef MADV_HUGEPAGE
    // Whole blocks only: the tail stays in small pages, and the image takes
    // no more memory than its pixels. Where the system has no huge pages to
    // give, it gives small ones as ever.
    madvise(memory, bytes / huge * huge, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // The first frame writes every page at once: made present in one call,
    // the tail's small pages cost a fraction of a fault each. Kernels
    // without it refuse, and the pages come by faults as ever.
    madvise(memory, bytes, MADV_POPULATE_WRITE);
#endif
    return wrap(static_cast<uint32_t*>(memory), width, height, block.get());
}

tool::handle<image> image::wrap(uint32_t* pixels, int width, int height, tool::resource* keeper) {
    if (width < 0 || height < 0 || width > max_side || height > max_side) return {};
    if (!pixels || width == 0 || height == 0) return make(width, height);
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                            CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    return new image(s, pixels, width, height, keeper);
}

tool::handle<image> image::adopt(cairo_surface_t* s) {
    if (!s) return {};
    const bool usable = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
                        cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
                        cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 &&
                        cairo_image_surface_get_stride(s) == cairo_image_surface_get_width(s) * 4 &&
                        cairo_image_surface_get_width(s) <= max_side && cairo_image_surface_get_height(s) <= max_side;
    auto* bits = usable ? reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)) : nullptr;
    if (!bits) {
        cairo_surface_destroy(s);
        return {};
    }
    return new image(s, bits, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), nullptr);
}

uint32_t image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h || !bits) return 0;
    flush();
    return bits[size_t(y) * size_t(w) + size_t(x)];
}

tool::handle<image> image::subset(int x, int y, int sw, int sh) {
    long long l = x < 0 ? 0 : x, t = y < 0 ? 0 : y;
    long long r = std::min<long long>((long long)x + sw, w), b = std::min<long long>((long long)y + sh, h);
    if (l >= r || t >= b) return {};
    if (l == 0 && t == 0 && r == w && b == h) return this;
    tool::handle<image> part = make(int(r - l), int(b - t));
    if (!part) return {};
    flush();
    for (long long row = t; row < b; ++row)
        std::memcpy(part->bits + size_t(row - t) * size_t(part->w), bits + size_t(row) * size_t(w) + size_t(l),
                    size_t(r - l) * 4);
    part->notify_changed();
    return part;
}

void image::notify_changed() {
    cairo_surface_mark_dirty(surf);
    gen = ++generations;
}

void image::flush() const { cairo_surface_flush(surf); }

bool image::write_png(const char* file_name) const {
    return w > 0 && h > 0 && cairo_surface_write_to_png(surf, file_name) == CAIRO_STATUS_SUCCESS;
}

} // namespace raster
