/*
 * Holds an image as 32-bit premultiplied pixels in a blob that can be made late, shared or
 * replaced. Readers come through pixel_data() and row(), writers through make_writable() or
 * make_overwritable(), which make sure of a writable store first. Callers count rows from the top,
 * and stored_row() turns that into the stored order where the back end keeps rows bottom-up.
 * Filtered, mirrored and transposed versions are made on request and kept until drop_cache();
 * get_data() encodes the pixels as PNG when there are no usable bytes.
 */
#include "gool/bitmap.h"
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <cstdlib>
#include "gool/application.h"
#include "gool/color_space.h"
#include "gool/image_filter.h"
#include "gool/image_writer.h"
#include "gool/pixels.h"
#include "tool/blob.h"
#include "tool/block_size.h"
#include "tool/debug.h"

namespace gool {

bool mirrored_bitmaps() {
    // Kept once an application can answer; before that rows are top-down.
    static std::atomic<int> known{-1};
    // -1 means not asked yet, 0 top-down and 1 bottom-up.
    int k = known.load(std::memory_order_acquire);
    if (k >= 0) return k != 0;
    application* a = app();
    if (!a) return false;
    bool m = a->mirrored_bitmaps();
    known.store(m ? 1 : 0, std::memory_order_release);
    return m;
}

namespace {
// Pixels that start zeroed and cost nothing until written: a decoder that
// fails early, or stops where its data ends, has paid only for the rows it
// wrote. Large stores are mapped straight from the system, whose pages stay
// untouched until written; the heap (and any checking allocator over it)
// would prepare the whole block at once.
class zeroed_store : public tool::blob {
public:
    explicit zeroed_store(size_t n) : length(n) {
        // The limit of 1 MiB is reached by 512 × 512 pixels of 4 bytes; smaller stores come from
        // calloc.
        if (n >= mapped_from) {
            void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            start = static_cast<unsigned char*>(p);
            mapped = true;
        } else {
            start = static_cast<unsigned char*>(std::calloc(n, 1));
            // calloc may answer null for zero bytes, which is no failure.
            if (!start && n) throw std::bad_alloc();
        }
    }
    ~zeroed_store() override {
        // Each kind of memory must go back the way it came: munmap and free are not
        // interchangeable.
        if (mapped) munmap(start, length);
        else std::free(start);
    }
    tool::slice<unsigned char> bytes() const override { return {start, length}; }
    tool::tslice<unsigned char> writable_bytes() override { return {start, length}; }
    bool is_writable() const override { return true; }
    bool is_external() const override { return false; }

private:
    static constexpr size_t mapped_from = size_t(1) << 20;
    unsigned char* start = nullptr;
    size_t length;
    bool mapped = false;
};

// A store of `count` pixels, every one `word`.
tool::handle<tool::blob> new_store(size_t count, argb word) {
    // Only the zero word can use memory that comes zeroed; any other value has to be written to
    // every pixel up front.
    if (!word) return tool::handle<tool::blob>(new zeroed_store(tool::block_size(0, count, 4)));
    auto* b = new tool::memory_blob();
    b->data.size((long long)(count * 4));
    std::fill_n(reinterpret_cast<argb*>(b->data.head()), count, word);
    return tool::handle<tool::blob>(b);
}

sizei acceptable_or_empty(sizei s) {
    if (bitmap::is_acceptable_size(s.x, s.y)) return s;
    // Only a positive size over the limits is reported; zero or negative sizes become empty
    // silently.
    if (s.x > 0 && s.y > 0)
        tool::debug_printf(0, 1, "bitmap of %d x %d pixels refused: larger than the %d x %d or %lld pixel limit\n",
                           s.x, s.y, bitmap::max_side, bitmap::max_side, bitmap::max_pixels);
    return sizei(0, 0);
}
} // namespace

bool bitmap::is_acceptable_size(long long width, long long height) {
    // The sides are checked before they are multiplied, so the product cannot overflow.
    return width > 0 && height > 0 && width <= max_side && height <= max_side && width * height <= max_pixels;
}


// A refused size leaves a 0 × 0 bitmap that gets no store, is not linked and stays invalid, so
// callers test is_valid() rather than catch an error.
bitmap::bitmap(sizei sz, bool transparent, storage st)
    : uid(_uid_.fetch_add(1, std::memory_order_relaxed) + 1), size(acceptable_or_empty(sz)), transparent(transparent) {
    if (st == storage::now) ensure_store();
    link();
}

// The copy shares the store but has its own uid and starts without the cached versions. While the
// store is shared and writable, a write through one bitmap shows in the other; clone() separates
// them.
bitmap::bitmap(const bitmap& other)
    : tool::resource(), image(), tool::l2elem<bitmap>(), uid(_uid_.fetch_add(1, std::memory_order_relaxed) + 1), store(other.store),
      size(other.size), transparent(other.transparent) {
    scale = other.scale;
    link();
}

bitmap::bitmap(const image_data& d) : bitmap(sizei(d.width, d.height), true, storage::now) {
    if (!is_valid()) return;
    tool::tslice<argb> px = pixels_for_write();
    // RGBA bytes to BGRA words; a record shorter than its size leaves the
    // missing pixels transparent.
    BGR32_space_converter(size.x, size.y).convert(d.bytes.items(), px);
    for (argb& p : px) p = premultiply(p);
}

bitmap::~bitmap() {
    drop_cache();
    if (is_linked()) unlink();
}

void bitmap::link() {
    // Empty bitmaps stay out of the list, and so does the list head, which is one itself.
    if (size.x <= 0 || size.y <= 0) return;
    if (application* a = app(); a && a->bitmap_list()) link_after(a->bitmap_list());
}

void bitmap::ensure_store() {
    if (store || !is_acceptable_size(size.x, size.y)) return;
    // An opaque bitmap starts black with full alpha, a transparent one all zero.
    store = new_store(size_t(size.x) * size_t(size.y), transparent ? 0u : 0xFF000000u);
}

void bitmap::make_writable() {
    ensure_store();
    // A read-only store is replaced by a private copy, so whoever else holds it keeps the old
    // pixels.
    if (store && !store->is_writable()) store = new tool::memory_blob(*store);
}

// For callers about to write every pixel: a read-only store is dropped instead of copied, so the
// old content may be gone afterwards.
void bitmap::make_overwritable() {
    if (store && !store->is_writable()) store = nullptr;
    ensure_store();
}

bool bitmap::adopt_pixels(tool::handle<tool::blob> pixels) {
    if (!pixels || size.x <= 0 || size.y <= 0) return false;
    if (pixels->bytes().length / 4 != size_t(size.x) * size_t(size.y)) return false;
    if (mirrored_bitmaps()) {
        // Stored bottom-up here: the rows are copied in their stored order.
        make_overwritable();
        tool::bytes src = pixels->bytes();
        for (int y = 0; y < size.y; ++y)
            std::memcpy(row_pixels(y), src.start + size_t(y) * size_t(size.x) * 4, size_t(size.x) * 4);
    } else {
        // The blob is taken over without copying; if it is read-only, the first write makes the
        // copy.
        store = pixels;
    }
    touch();
    return true;
}

bool bitmap::write_pixels(pointi at, sizei block, tool::slice<argb> px) {
    if (block.x <= 0 || block.y <= 0) return true;
    // Dividing avoids an overflowing product: a 4 × 3 block with 11 pixels gives 11 / 4 = 2, less
    // than 3, and is refused.
    if (px.length / size_t(block.x) < size_t(block.y)) return false;
    // A block 10 wide at x = -3 on a bitmap 8 wide gives x0 = 0 and x1 = 7: seven pixels are
    // copied, starting at column 3 of the block. The sums are 64-bit because position plus size
    // may not fit an int.
    const long long x0 = std::max<long long>(at.x, 0), x1 = std::min<long long>((long long)at.x + block.x, size.x);
    const long long y0 = std::max<long long>(at.y, 0), y1 = std::min<long long>((long long)at.y + block.y, size.y);
    // The pixels around the block must survive, so make_overwritable() would be wrong here.
    make_writable();
    touch();
    if (x0 >= x1 || y0 >= y1) return true;
    for (long long y = y0; y < y1; ++y) {
        argb* out = row_pixels(int(y));
        if (!out) break;
        const argb* in = px.start + size_t(y - at.y) * size_t(block.x) + size_t(x0 - at.x);
        std::copy_n(in, size_t(x1 - x0), out + x0);
    }
    return true;
}

void bitmap::convert_color_space(tool::bytes frame, const color_space_converter& converter) {
    make_overwritable();
    touch();
    if (!store) return;
    tool::tslice<unsigned char> b = store->writable_bytes();
    converter.convert(frame, tool::tslice<argb>(reinterpret_cast<argb*>(b.start), b.length / 4));
    // The converter fills the store from its start, top row first, so rows are swapped in pairs
    // for bottom-up storage. With 5 rows, 0 and 4 then 1 and 3 trade places and row 2 stays.
    if (mirrored_bitmaps()) {
        for (int y = 0, z = size.y - 1; y < z; ++y, --z)
            std::swap_ranges(row_pixels(y), row_pixels(y) + size.x, row_pixels(z));
    }
}

void bitmap::convert_row(int y, tool::bytes run, const color_space_converter& converter) {
    touch();
    if (y < 0 || y >= size.y) return;
    // The row is written straight to its stored place, so no flip is needed afterwards.
    if (argb* out = row_pixels(y)) converter.convert(run, tool::tslice<argb>(out, size_t(size.x)));
}

// With 5 rows stored bottom-up, logical row 0 is stored row 4. The mapping is its own inverse.
size_t bitmap::stored_row(int y) const { return size_t(mirrored_bitmaps() ? size.y - 1 - y : y); }

// A deferred bitmap is not valid until something has made its store; asking here does not make it.
bool bitmap::is_valid() const { return size.x > 0 && size.y > 0 && store; }

tool::handle<image> bitmap::create_compatible(sizei sz) { return tool::handle<image>(new bitmap(sz, transparent)); }

// The pixels come in stored order, not logical order; row() is the way to a given line.
tool::slice<argb> bitmap::pixel_data() {
    ensure_store();
    if (!store) return {};
    tool::bytes b = store->bytes();
    return tool::slice<argb>(reinterpret_cast<const argb*>(b.start), b.length / 4);
}

tool::tslice<argb> bitmap::pixels_for_write() {
    make_writable();
    touch();
    if (!store) return {};
    tool::tslice<unsigned char> b = store->writable_bytes();
    return tool::tslice<argb>(reinterpret_cast<argb*>(b.start), b.length / 4);
}

// Unlike pixels_for_write(), this does not call touch(); that is left to whoever changes the
// pixels, here and through row_pixels().
bitmap::bits bitmap::get_bits() {
    make_writable();
    if (!store) return {};
    tool::tslice<unsigned char> b = store->writable_bytes();
    if (b.length != size_t(size.x) * size_t(size.y) * 4) return {};
    return {reinterpret_cast<argb*>(b.start), size.x, size.y};
}

tool::slice<argb> bitmap::row(int y) {
    if (y < 0 || y >= size.y) return {};
    tool::slice<argb> px = pixel_data();
    size_t at = stored_row(y) * size_t(size.x);
    if (at + size_t(size.x) > px.length) return {};
    return tool::slice<argb>(px.start + at, size_t(size.x));
}

// The call may replace a read-only store, so a slice taken from this bitmap with row() earlier can
// then refer to the old one.
argb* bitmap::row_pixels(int y) {
    if (y < 0 || y >= size.y) return nullptr;
    bits b = get_bits();
    return b.pixels ? b.pixels + stored_row(y) * size_t(size.x) : nullptr;
}

bool bitmap::set_pixels(tool::slice<argb> px, bool top_down) {
    if (size.x <= 0 || size.y <= 0 || px.length != size_t(size.x) * size_t(size.y)) return false;
    store = new tool::memory_blob(px);
    // Without top_down the pixels count as already being in stored order and are left as they are.
    if (top_down && mirrored_bitmaps()) {
        for (int y = 0; y < size.y; ++y)
            std::copy_n(px.start + size_t(y) * size_t(size.x), size.x, row_pixels(y));
    }
    touch();
    return true;
}

void bitmap::fill_color(argb c) {
    if (!store) return;
    tool::tslice<argb> px = pixels_for_write();
    std::fill(px.begin(), px.end(), premultiply(c));
}

// The area is first cut to the bitmap, and an empty rest counts as solid with colour 0. When two
// pixels differ, `out` is left unset.
bool bitmap::is_solid_color(const recti& area, argb& out) {
    recti r = area & recti(0, 0, size.x, size.y);
    if (r.is_empty()) {
        out = 0;
        return true;
    }
    argb first = row(r.s.y)[size_t(r.s.x)];
    for (int y = r.s.y; y < r.e.y; ++y) {
        tool::slice<argb> line = row(y);
        for (int x = r.s.x; x < r.e.x; ++x)
            if (line[size_t(x)] != first) return false;
    }
    out = first;
    return true;
}

void bitmap::drop_cache() {
    for (transform_entry& e : transform_cache) e = transform_entry();
    ring_next = ring_count = 0;
    mirrored_lr.reset();
    transposed.reset();
    backend_cache.reset();
    backend_synced_change = 0;
}

tool::handle<bitmap> bitmap::clone() const {
    tool::handle<bitmap> copy(new bitmap(*this));
    // The copy constructor only shared the store; this gives the copy pixels of its own. A bitmap
    // still without a store yields a copy without one.
    if (store) copy->store = new tool::memory_blob(*store);
    return copy;
}

tool::handle<bitmap> bitmap::create_filtered(const image_filter* chain) const {
    tool::handle<bitmap> copy = clone();
    for (const image_filter* f = chain; f; f = f->next) f->apply(copy);
    return copy;
}

tool::handle<image> bitmap::transform(const image_filter* chain) {
    if (!chain) return this;
    // Newest first: the slot before ring_next, going back ring_count slots.
    for (int k = 1; k <= ring_count; ++k) {
        // Adding ring_size keeps the index from going negative: with a ring of 4 and ring_next 1,
        // k = 1 reads slot 0 and k = 2 reads (1 - 2 + 4) % 4 = 3.
        transform_entry& e = transform_cache[(ring_next - k + ring_size) % ring_size];
        if (image_filter::chain_equal(e.chain, chain)) return tool::handle<image>(e.result.get());
    }
    tool::handle<bitmap> result = create_filtered(chain);
    // The entry holds the chain as well as the result, so later calls can compare against it. Once
    // the ring is full this overwrites the oldest entry.
    transform_cache[ring_next] = transform_entry{tool::handle<image_filter>(const_cast<image_filter*>(chain)), result};
    ring_next = (ring_next + 1) % ring_size;
    if (ring_count < ring_size) ++ring_count;
    return tool::handle<image>(result.get());
}

tool::handle<image> bitmap::mapped_left_to_right() {
    if (!mirrored_lr) {
        tool::handle<bitmap> copy = clone();
        // Reversing within rows gives the same picture whichever way the rows are stored, so
        // stored order will do.
        if (bits b = copy->get_bits(); b.pixels)
            for (int y = 0; y < b.height; ++y) std::reverse(b.pixels + size_t(y) * b.width, b.pixels + size_t(y + 1) * b.width);
        mirrored_lr = copy;
    }
    return tool::handle<image>(mirrored_lr.get());
}

tool::handle<image> bitmap::mapped_top_to_right() {
    if (!transposed) {
        tool::handle<bitmap> copy = clone();
        // Only the shape changes: the pixel count stays the same, so the cloned store still passes
        // the length check in get_bits().
        copy->size = sizei(size.y, size.x);
        bits src = get_bits();
        bits dst = copy->get_bits();
        if (src.pixels && dst.pixels) {
            // Pixel (x, y) moves to (y, x). In a 3 × 2 image the pixel at x = 2, y = 0 has index 2
            // and goes to 0 + 2 × 2 = 4, row 2 of the 2 × 3 result. Reading from this bitmap
            // rather than the copy keeps unread pixels from being overwritten.
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x)
                    dst.pixels[size_t(y) + size_t(x) * size_t(dst.width)] = src.pixels[size_t(y) * src.width + x];
        }
        transposed = copy;
    }
    return tool::handle<image>(transposed.get());
}

tool::bytes bitmap::get_data() {
    // Bytes the image was made from stay its data; a PNG made here is made
    // again once the pixels have changed since.
    bool self_encoded = encoded_at != ~uint64_t(0);
    if (data.is_empty() || packaging == UNKNOWN || (self_encoded && encoded_at != change_count())) {
        data.clear();
        // The count is taken before encoding, so a change counted during the write makes the next
        // call encode again.
        uint64_t at = change_count();
        png_writer w(data);
        if (w.write(this, 0) > 0) {
            packaging = PNG;
            encoded_at = at;
        } else {
            // A failed write leaves no partial PNG behind; the answer is empty and the next call
            // tries again.
            data.clear();
        }
    }
    return data.items();
}

} // namespace gool
