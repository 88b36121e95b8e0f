#pragma once
// gool::bitmap: the raster image. A width × height grid of premultiplied
// 0xAARRGGBB words stored little-endian (bytes B, G, R, A) in a counted memory
// blob: the 32-bit premultiplied layout drawing back ends wrap without
// copying. An opaque bitmap keeps alpha 255 in every pixel.
//
// Every live bitmap of a positive size is linked into the application's bitmap
// list, so that the application can drop all drawing caches at once.
//
// Split by topic: bitmap.cpp (construction, pixel access, caches and derived
// copies), bitmap_filters.cpp (blur, colour filters and flips, declared in
// gool/bitmap_filters.h).
#include <atomic>
#include "gool/image.h"
#include "tool/l2elem.h"

namespace tool {
class blob;
}

namespace gool {

class color_space_converter;

// Whether the back end stores bitmap rows bottom-up. Asked of the application
// once it exists and kept from then on; every row accessor maps logical rows
// through it.
bool mirrored_bitmaps();

class bitmap : public image, public tool::l2elem<bitmap> {
public:
    // Largest side and largest pixel count a bitmap may have; a bigger size
    // (and a size that is not positive) makes an invalid 0 × 0 bitmap. The side
    // is the raster backend's own limit, so every valid bitmap can be drawn.
    static constexpr int max_side = 0x7FFF;
    static constexpr long long max_pixels = 1LL << 28;

    // When the pixel store is made: at construction or on first use.
    enum class storage { deferred, now };

    // A new bitmap; the store, when made, starts transparent black (0) when
    // the bitmap is transparent and opaque black (0xFF000000) otherwise.
    bitmap(sizei size, bool transparent, storage st = storage::now);
    // A copy that shares the pixel store: writes through either reach both.
    bitmap(const bitmap& other);
    // A transparent bitmap of the record's size holding its pixels premultiplied.
    explicit bitmap(const image_data& d);
    ~bitmap() override;
    bitmap& operator=(const bitmap&) = delete;

    // Whether a size read from outside data may become a bitmap: both sides
    // positive, within max_side, and at most max_pixels in all.
    static bool is_acceptable_size(long long width, long long height);

    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker() || image::is_of_type(m); }
    tool::chars class_name() const override { return tool::chars("bitmap"); }

    tool::handle<image> create_compatible(sizei size) override;
    bool is_valid() const override;
    bool is_transparent() const override { return transparent; }
    tool::handle<image> get_drawable(graphics* g, sizei size) override { return this; }
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override { return this; }
    // Outside the bitmap counts as transparent: an area wholly outside answers
    // true with the colour 0.
    bool is_solid_color(const recti& area, argb& out) override;
    sizei dim() const override { return size; }
    void drop_cache() override;
    void fill_color(argb c) override;
    bool is_bitmap() const override { return true; }
    // A copy of the bitmap with each filter of the chain applied in turn. The
    // last eight distinct chains are kept; a ninth evicts the oldest.
    tool::handle<image> transform(const image_filter* chain) override;
    tool::handle<image> mapped_left_to_right() override;
    tool::handle<image> mapped_top_to_right() override;
    uint64_t change_count() const override { return changes.load(std::memory_order_acquire); }
    // The PNG of the pixels unless the bitmap was made from encoded bytes.
    tool::bytes get_data() override;

    // The pixels as width × height words with their width and height, for
    // routines that copy or fill them; {null, 0, 0} when the store does not
    // hold exactly that many pixels. Writers bump the change count themselves.
    struct bits {
        argb* pixels = nullptr;
        int width = 0;
        int height = 0;
    };
    bits get_bits();

    // The pixels in stored order, made on first use.
    tool::slice<argb> pixel_data();
    // The pixels for writing: a store that others own read-only is first
    // replaced by a copy. Counts as a change.
    tool::tslice<argb> pixels_for_write();
    // Logical row y; empty when y is outside the bitmap.
    tool::slice<argb> row(int y);
    // The first pixel of logical row y, writable; null when y is outside the bitmap.
    argb* row_pixels(int y);
    // Replaces every pixel; false, changing nothing, unless the slice holds
    // exactly width × height pixels. With `top_down` the slice's first row is
    // the top row whatever the stored order.
    bool set_pixels(tool::slice<argb> pixels, bool top_down);
    // Video frames: each of the three counts one change.
    // Takes the blob as the pixel store, rows top-down, without copying; false,
    // changing nothing, unless it holds exactly width × height words. The blob
    // is released when a later write or the bitmap's end replaces it.
    bool adopt_pixels(tool::handle<tool::blob> pixels);
    // Writes a block of block.x × block.y words (rows top-down) with its top
    // left corner at `at`; what falls outside the bitmap is skipped. False,
    // writing nothing, when the slice is shorter than the block.
    bool write_pixels(pointi at, sizei block, tool::slice<argb> pixels);
    // Converts one frame in the converter's format into every pixel.
    void convert_color_space(tool::bytes frame, const color_space_converter& converter);
    // Converts a run of source bytes into logical row y (at most one row).
    void convert_row(int y, tool::bytes run, const color_space_converter& converter);

    // A copy with its own pixel store.
    tool::handle<bitmap> clone() const;
    // A copy with its own pixels and each filter of the chain applied in turn.
    tool::handle<bitmap> create_filtered(const image_filter* chain) const;
    // Counts a change of the pixels made through get_bits or row_pixels.
    void touch() { changes.fetch_add(1, std::memory_order_acq_rel); }

    // Stack blur, rows with radius.x, then columns with radius.y; a radius of
    // 0 or less skips its pass (bitmap_filters.cpp).
    void blur(sizei radius);
    // Swaps rows top to bottom under the global lock; nothing without pixels.
    void flip_vertically();

    bool has_pixels() const { return !store.is_null(); }
    // The counted store behind the pixels, for back ends that draw from them in place.
    tool::blob* pixel_store() const { return store.get(); }
    // Marks the pixels as having an alpha channel (a filter made some translucent).
    void set_transparent(bool on) { transparent = on; }

    // A drawing back end's object for these pixels (a surface wrapping them)
    // and the change count it was made at; dropped with the other caches.
    tool::handle<tool::resource> backend_cache;
    uint64_t backend_synced_change = 0;

    const uint32_t uid;
    static inline std::atomic<uint32_t> _uid_{0};

private:
    struct transform_entry {
        tool::handle<image_filter> chain;
        tool::handle<bitmap> result;
    };
    static constexpr int ring_size = 8;

    void ensure_store();
    void make_writable();
    // A writable store whose old pixels do not matter: one held by others is
    // replaced by a fresh one, not copied.
    void make_overwritable();
    size_t stored_row(int y) const;
    void link();

    tool::handle<tool::blob> store;
    sizei size;
    bool transparent;
    std::atomic<uint64_t> changes{0};
    uint64_t encoded_at = ~uint64_t(0); // the change count get_data's PNG shows; all ones: not self-encoded
    transform_entry transform_cache[ring_size];
    int ring_next = 0;  // where the next chain goes; once the ring is full, also its oldest
    int ring_count = 0;
    tool::handle<bitmap> mirrored_lr;
    tool::handle<bitmap> transposed;
};

} // namespace gool
