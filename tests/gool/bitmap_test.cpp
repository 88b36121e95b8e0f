/*
 * Checks what a bitmap promises: size limits, shared and private copies, cached filter and mirror
 * results, data URLs, PNG output and reads of regions. Many tests build a tiny bitmap from pixel
 * words, act on it and compare the words read back. Those words are 0xAARRGGBB with premultiplied
 * channels, whereas PNG rows and image data are R, G, B, A bytes with the alpha divided out, so
 * expectations change form between tests. The `bitmaps` fixture supplies an application, which
 * linking needs; the last test instead requires that none exists.
 */
#include <png.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "bitmap_helpers.h"
#include "fake_application.h"
#include "gool/image_filter.h"
#include "gool/image_writer.h"
#include "tool/checksums.h"

using namespace gool;
using test::make_bitmap;
using test::pixels_of;
using test::with_application;

namespace {
std::string text_of(const tool::string& s) { return std::string(s.c_str(), s.length()); }

// Writes its value into the first pixel and counts how often it ran.
struct stamp_filter : image_filter {
    explicit stamp_filter(argb v) : value(v) {}
    int kind() const override { return 4; }
    // Copies the value only; a link set in `next` is not carried over by this class.
    image_filter* clone() const override { return new stamp_filter(value); }
    // The downcast is unchecked, so `o` must point to another stamp_filter.
    bool equal(const image_filter* o) const override { return static_cast<const stamp_filter*>(o)->value == value; }
    // Agrees with equal(): the same value gives the same hash, and different values never collide,
    // so cache lookups in these tests depend on the value alone.
    unsigned hash() const override { return value; }
    void apply(bitmap* b) const override {
        ++applied;
        // Needs a bitmap of at least one pixel, since index 0 is written without a check.
        b->pixels_for_write()[0] = value;
    }
    void emit(tool::stream_o<char>&) const override {}
    argb value;
    // One counter for every instance, clones included, so it shows how often filters really ran
    // whichever object did the work. A test that counts must reset it first.
    static inline int applied = 0;
};
} // namespace

using bitmaps = with_application;

// A side may be at most 32767. 20000 × 20000 keeps both sides within that and is still refused,
// because 400 million pixels are too many in total. A refused bitmap reports the size 0 × 0 and is
// not linked.
TEST_F(bitmaps, sizes_that_are_not_positive_or_too_big_make_invalid_bitmaps) {
    static const struct {
        int w, h;
        bool valid;
    } cases[] = {
        {3, 2, true},   {0, 0, false},         {-1, 5, false},      {5, -1, false}, {0, 5, false},
        {32767, 1, true}, {32768, 1, false}, {20000, 20000, false}, {INT32_MIN, INT32_MIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // Deferred storage means the constructor makes no pixels, so the order of the checks below
        // matters: is_valid() is false until pixel_data() has been called, and that call creates
        // them.
        tool::handle<bitmap> b = new bitmap(sizei(c.w, c.h), true, bitmap::storage::deferred);
        EXPECT_EQ(b->is_linked(), c.valid);
        EXPECT_EQ(b->dim(), c.valid ? sizei(c.w, c.h) : sizei(0, 0));
        EXPECT_FALSE(b->is_valid()); // no pixels yet
        // The width is widened to size_t before multiplying, so the product is not formed in int.
        EXPECT_EQ(b->pixel_data().length, c.valid ? size_t(c.w) * c.h : 0u);
        EXPECT_EQ(b->is_valid(), c.valid);
    }
}

TEST_F(bitmaps, new_pixels_are_transparent_or_opaque_black) {
    EXPECT_EQ(pixels_of(tool::handle<bitmap>(new bitmap(sizei(2, 1), true))), (std::vector<argb>{0, 0}));
    // Without transparency the alpha byte starts at 255, so black is 0xFF000000 and not 0.
    EXPECT_EQ(pixels_of(tool::handle<bitmap>(new bitmap(sizei(2, 1), false))),
              (std::vector<argb>{0xFF000000, 0xFF000000}));
}

TEST_F(bitmaps, copies_share_pixels_and_get_their_own_id) {
    tool::handle<bitmap> a = make_bitmap(2, 1, {1, 2});
    // The copy constructor shares the pixel storage, which the write through b's get_bits() proves
    // by showing up in a. Only the id differs.
    tool::handle<bitmap> b = new bitmap(*a);
    EXPECT_NE(a->uid, b->uid);
    EXPECT_TRUE(b->is_linked());
    b->get_bits().pixels[0] = 7;
    EXPECT_EQ(pixels_of(a), (std::vector<argb>{7, 2}));
    // A clone is independent where it counts: writing 9 through pixels_for_write() must not reach
    // a, which still reads {7, 2}.
    tool::handle<bitmap> c = a->clone();
    c->pixels_for_write()[1] = 9;
    EXPECT_EQ(pixels_of(a), (std::vector<argb>{7, 2}));
}

TEST_F(bitmaps, set_pixels_needs_exactly_every_pixel) {
    tool::handle<bitmap> b = make_bitmap(2, 2, {1, 2, 3, 4});
    // Taken before the refused call, because a refusal must neither alter pixels nor count as a
    // change.
    uint64_t changes = b->change_count();
    std::vector<argb> short_by_one = {9, 9, 9};
    EXPECT_FALSE(b->set_pixels(tool::slice<argb>(short_by_one.data(), 3), true));
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{1, 2, 3, 4}));
    EXPECT_EQ(b->change_count(), changes);
    // Rows run top-down and are two pixels wide, so row 1 starts at index 2, the value 3. Row 2 is
    // one past the end and comes back empty, and a negative row gives null.
    EXPECT_EQ(b->row(1)[0], 3u);
    EXPECT_TRUE(b->row(2).is_empty());
    EXPECT_EQ(b->row_pixels(-1), nullptr);
}

TEST_F(bitmaps, solid_colour_over_an_area) {
    tool::handle<bitmap> b = make_bitmap(3, 2, {5, 5, 5, 5, 5, 6});
    // Right and bottom edges are exclusive: recti(2, 1, 3, 2) covers just the last pixel, index 1
    // × 3 + 2 = 5, the value 6. The clipped area keeps columns 0 and 1 of both rows, four fives.
    static const struct {
        recti area;
        bool solid;
        argb color;
    } cases[] = {
        {recti(10, 10, 20, 20), true, 0}, // wholly outside: transparent
        {recti(-5, -5, 2, 9), true, 5},   // clipped to the part inside
        {recti(0, 0, 3, 2), false, 0},
        {recti(2, 1, 3, 2), true, 6},
    };
    for (const auto& c : cases) {
        // A start value no case expects, so a solid answer that left `out` unwritten would show,
        // above all for the outside area that must give 0.
        argb out = 1234;
        EXPECT_EQ(b->is_solid_color(c.area, out), c.solid);
        if (c.solid) {
            EXPECT_EQ(out, c.color);
        }
    }
}

TEST_F(bitmaps, fill_color_stores_the_colour_premultiplied) {
    tool::handle<bitmap> b = new bitmap(sizei(2, 1), true);
    // Alpha is 128, so red 255 becomes 128 and green 128 × 128 / 255 becomes 64: 0x80804000. At
    // alpha 255 the channels stay as given.
    b->fill_color(0x80FF8000);
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{0x80804000, 0x80804000}));
    b->fill_color(0xFF123456);
    EXPECT_EQ(pixels_of(b)[0], 0xFF123456u);
    // Filling a deferred bitmap must not create its pixels.
    tool::handle<bitmap> lazy = new bitmap(sizei(2, 1), true, bitmap::storage::deferred);
    lazy->fill_color(0xFF123456);
    EXPECT_FALSE(lazy->has_pixels());
}

TEST_F(bitmaps, the_ninth_filter_chain_evicts_the_first) {
    tool::handle<bitmap> b = make_bitmap(1, 1, {0});
    std::vector<tool::handle<image_filter>> chains;
    for (argb v = 1; v <= 9; ++v) chains.push_back(new stamp_filter(v));
    // The counter is static and may hold runs from elsewhere; the absolute counts below rely on
    // this reset.
    stamp_filter::applied = 0;
    std::vector<tool::handle<image>> results;
    for (int i = 0; i < 8; ++i) results.push_back(b->transform(chains[i]));
    EXPECT_EQ(stamp_filter::applied, 8);
    EXPECT_EQ(pixels_of(b)[0], 0u); // the source keeps its pixels
    // results[2] came from the third chain, whose value is 3.
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(results[2].get()))[0], 3u);

    // An equal chain made anew finds the cached copy.
    tool::handle<image_filter> same_as_first = new stamp_filter(1);
    // The lookup goes by content and not by address: a separate filter object with the same value
    // gets the same image back and no filter runs.
    EXPECT_EQ(b->transform(same_as_first).get(), results[0].get());
    EXPECT_EQ(stamp_filter::applied, 8);

    // With eight results cached, the ninth pushes out the first, although the first was looked up
    // just above. Eviction therefore goes by age and not by last use.
    b->transform(chains[8]);
    EXPECT_EQ(stamp_filter::applied, 9);
    tool::handle<image> again = b->transform(chains[0]);
    EXPECT_EQ(stamp_filter::applied, 10);
    // results[0] still holds the old image, so its address cannot have been reused and the
    // comparison of pointers is meaningful.
    EXPECT_NE(again.get(), results[0].get());
    EXPECT_EQ(b->transform(chains[7]).get(), results[7].get()); // still cached

    // Answers are counted: they stay whole after the caches go.
    b->drop_cache();
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(again.get()))[0], 1u);
}

TEST_F(bitmaps, chains_compare_link_by_link) {
    tool::handle<image_filter> a = new stamp_filter(1), b = new stamp_filter(1), c = new stamp_filter(2);
    // Chain a is now 1 → 2 while b is 1 alone, so they agree on the first link and differ in
    // length.
    a->next = new stamp_filter(2);
    EXPECT_FALSE(image_filter::chain_equal(a, b)); // b ends first
    // b becomes 1 → 2 through another object than a's second link; equality rests on the values.
    b->next = c;
    EXPECT_TRUE(image_filter::chain_equal(a, b));
    // c is 2 alone and b begins with 1, so the first link already differs.
    EXPECT_FALSE(image_filter::chain_equal(c, b));
    EXPECT_TRUE(image_filter::chain_equal(nullptr, nullptr));
}

TEST_F(bitmaps, mirrored_and_transposed_copies_are_cached) {
    tool::handle<bitmap> b = make_bitmap(3, 2, {1, 2, 3, 4, 5, 6});
    tool::handle<image> lr = b->mapped_left_to_right();
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(lr.get())), (std::vector<argb>{3, 2, 1, 6, 5, 4}));
    // The same object must come back, not merely equal pixels.
    EXPECT_EQ(b->mapped_left_to_right().get(), lr.get());
    tool::handle<image> t = b->mapped_top_to_right();
    // Width and height swap, and the pixel at (x, y) moves to (y, x): the columns 1 4, 2 5 and 3 6
    // of the source become the rows.
    EXPECT_EQ(t->dim(), sizei(2, 3));
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(t.get())), (std::vector<argb>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{1, 2, 3, 4, 5, 6}));
}

TEST(packaging, mime_types_and_extensions) {
    static const struct {
        unsigned p;
        const char *mime, *ext;
    } cases[] = {
        {0, "image/unknown", ".unk"}, {1, "image/png", ".png"},  {2, "image/jpeg", ".jpg"},
        {3, "image/gif", ".gif"},     {4, "image/bmp", ".bmp"},  {5, "image/svg", ".svg"},
        {6, "image/vnd.microsoft.icon", ".ico"}, {7, "image/webp", ".webp"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(mime_type_of(c.p), c.mime);
        EXPECT_STREQ(file_ext_of(c.p), c.ext);
    }
    // 8 is the first code past the table and gives null, unlike code 0, which has an "unknown"
    // entry. The largest unsigned value checks that a huge code is not taken for a negative index.
    EXPECT_EQ(mime_type_of(8), nullptr);
    EXPECT_EQ(file_ext_of(0xFFFFFFFF), nullptr);
}

TEST_F(bitmaps, data_urls_keep_the_bytes_an_image_was_made_from) {
    tool::handle<bitmap> b = make_bitmap(1, 1, {0xFF000000});
    std::vector<unsigned char> jpeg(100, 0x11);
    jpeg[0] = 0xFF, jpeg[1] = 0xD8, jpeg[2] = 0xFF;
    // The pixels are black and these bytes are no complete JPEG, so finding them in the URL shows
    // that the stored data is encoded as it stands and the pixels are not compressed anew.
    b->data = tool::bytes(jpeg.data(), jpeg.size());
    b->packaging = image::JPG;
    std::string url = text_of(b->get_data_url());
    // rfind with position 0 can match only at the start, so this is a prefix test. The bytes FF D8
    // FF are "/9j/" in base64.
    EXPECT_EQ(url.rfind("data:image/jpeg;base64,/9j/", 0), 0u) << url;
    EXPECT_EQ(url.find('\n'), std::string::npos); // no line breaks in a URL, however long
    // The prefix up to the comma has 23 characters. Base64 turns each started group of 3 bytes
    // into 4 characters: 100 bytes make 34 groups, 136 characters, 159 in total.
    EXPECT_EQ(url.size(), 23 + (100 + 2) / 3 * 4);

    tool::handle<bitmap> empty = new bitmap(sizei(0, 0), true);
    EXPECT_TRUE(empty->get_data_url().is_empty());
}

TEST_F(bitmaps, drawn_bitmaps_encode_a_png_again_after_a_change) {
    tool::handle<bitmap> b = make_bitmap(1, 1, {0xFF0000FF});
    // No source bytes are set here, so the call encodes the pixels as PNG and records that in
    // `packaging`. The base64 text after the comma begins with the PNG signature.
    std::string first = text_of(b->get_data_url());
    EXPECT_EQ(first.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << first;
    EXPECT_EQ(b->packaging, image::PNG);
    EXPECT_EQ(text_of(b->get_data_url()), first);
    // The URL just made must not be served again once the pixels change.
    b->fill_color(0xFFFF0000);
    EXPECT_NE(text_of(b->get_data_url()), first);
}

namespace {
// The top byte is cast before the shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int. The other bytes shift by at most 16 and fit.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
} // namespace

TEST_F(bitmaps, png_is_rgba_with_colours_un_premultiplied) {
    // 0x80402010 comes back as 128, 64, 32 at alpha 128; 2 × 2 pixels.
    tool::handle<bitmap> b = make_bitmap(2, 2, {0x80402010, 0xFF0000FF, 0x00000000, 0xFF102030});
    tool::array<unsigned char> out;
    png_writer w(out);
    size_t written = w.write(b, 0);
    ASSERT_EQ(written, size_t(out.size()));
    const unsigned char* p = out.head();
    ASSERT_GT(out.size(), 8);
    EXPECT_EQ(std::string((const char*)p + 1, 3), "PNG");

    // Walk the chunks, checking each CRC, and gather the pixel stream.
    std::vector<unsigned char> zlib;
    std::vector<std::string> types;
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: length, type
    // and CRC, 4 bytes apiece.
    for (size_t at = 8; at + 12 <= size_t(out.size());) {
        uint32_t len = be32(p + at);
        types.emplace_back((const char*)p + at + 4, 4);
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the size len + 4.
        EXPECT_EQ(tool::crc32(tool::bytes(p + at + 4, len + 4)), be32(p + at + 8 + len)) << types.back();
        if (types.back() == "IHDR") {
            // Chunk data starts at + 8. In IHDR that is width, height, then bit depth 8 and colour
            // type 6, which is RGBA.
            EXPECT_EQ(be32(p + at + 8), 2u);
            EXPECT_EQ(be32(p + at + 12), 2u);
            EXPECT_EQ(p[at + 16], 8);
            EXPECT_EQ(p[at + 17], 6);
        }
        if (types.back() == "IDAT") zlib.insert(zlib.end(), p + at + 8, p + at + 8 + len);
        at += 12 + len;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_FALSE(zlib.empty());
    // libpng wants the struct zeroed and the version set before reading begins. The format must be
    // chosen before PNG_IMAGE_SIZE is used, because the buffer size depends on it.
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, p, size_t(out.size())));
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rows(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rows.data(), 0, nullptr));
    EXPECT_EQ(rows, (std::vector<unsigned char>{128, 64, 32, 128, 0, 0, 255, 255,  //
                                                0, 0, 0, 0, 0x10, 0x20, 0x30, 255}));

    tool::handle<bitmap> invalid = new bitmap(sizei(0, 0), true);
    EXPECT_EQ(w.write(invalid, 0), 0u);
}

TEST_F(bitmaps, image_data_of_a_region) {
    // Row 0: a pixel of alpha 128 with premultiplied channels 64, 32, 0.
    tool::handle<bitmap> b = make_bitmap(3, 2, {0x80402000, 0xFF010203, 0xFF040506,  //
                                                0x00000000, 0xFF0A0B0C, 0xFF0D0E0F});
    tool::handle<image::image_data> d = b->get_image_data(pointi(0, 0), sizei(1, 1));
    ASSERT_EQ(d->width, 1);
    EXPECT_EQ(std::vector<unsigned char>(d->bytes.begin(), d->bytes.end()),
              (std::vector<unsigned char>{128, 64, 0, 128}));

    // Hanging off the right edge: only the part inside.
    d = b->get_image_data(pointi(2, 1), sizei(5, 5));
    EXPECT_EQ(d->width, 1);
    EXPECT_EQ(d->height, 1);
    EXPECT_EQ(std::vector<unsigned char>(d->bytes.begin(), d->bytes.end()),
              (std::vector<unsigned char>{0x0D, 0x0E, 0x0F, 255}));

    // Wholly outside: empty, whatever the side.
    for (pointi origin : {pointi(3, 0), pointi(-10, 0), pointi(0, 5), pointi(INT32_MAX, INT32_MAX)}) {
        d = b->get_image_data(origin, sizei(2, 2));
        EXPECT_EQ(d->width, 0);
        EXPECT_EQ(d->height, 0);
        EXPECT_TRUE(d->bytes.is_empty());
    }
}

TEST_F(bitmaps, image_data_of_other_images_is_drawn_at_the_region) {
    // The fake surface paints the drawn image's destination with 0x80402010.
    tool::handle<test::test_image> picture = new test::test_image(sizei(4, 4));
    // The picture is 4 × 4, so from (2, 3) only columns 2 and 3 of row 3 remain: 2 × 1.
    tool::handle<image::image_data> d = picture->get_image_data(pointi(2, 3), sizei(4, 4));
    ASSERT_EQ(d->width, 2);
    ASSERT_EQ(d->height, 1);
    EXPECT_EQ(std::vector<unsigned char>(d->bytes.begin(), d->bytes.begin() + 4),
              (std::vector<unsigned char>{128, 64, 32, 128}));
}

// A drawn image too big for a bitmap gives an empty record: its size is
// never multiplied out, nor memory reserved for it.
TEST_F(bitmaps, image_data_of_an_image_too_big_for_a_bitmap_is_empty) {
    tool::handle<test::test_image> huge = new test::test_image(sizei(1 << 30, 1 << 30));
    tool::handle<image::image_data> d = huge->get_image_data(pointi(0, 0), sizei(1 << 30, 1 << 30));
    EXPECT_EQ(d->width, 0);
    EXPECT_EQ(d->height, 0);
    EXPECT_TRUE(d->bytes.is_empty());
}

TEST_F(bitmaps, made_from_image_data) {
    image::image_data d;
    d.width = 2, d.height = 1;
    // The bytes are R, G, B, A without premultiplication. At alpha 128 the channels 200, 100, 50
    // become 100, 50, 25, which is 0x80643219.
    d.bytes = {200, 100, 50, 128, 1, 2, 3, 255};
    tool::handle<bitmap> b = new bitmap(d);
    EXPECT_TRUE(b->is_transparent());
    EXPECT_EQ(pixels_of(b), (std::vector<argb>{0x80643219, 0xFF010203}));

    d.bytes.size(6); // the second pixel cut short stays transparent
    EXPECT_EQ(pixels_of(tool::handle<bitmap>(new bitmap(d))), (std::vector<argb>{0x80643219, 0}));

    // The byte array still holds six bytes, so the refusal must come from the stated size. In 32
    // bits the product would wrap to 0 and look harmless.
    d.width = 1 << 30, d.height = 1 << 30; // 2^62 bytes: refused, not wrapped round
    tool::handle<bitmap> huge = new bitmap(d);
    EXPECT_FALSE(huge->is_valid());
    EXPECT_EQ(huge->dim(), sizei(0, 0));
}

TEST(bitmap_without_application, is_never_linked) {
    // Guards the premise: with an application left alive, the bitmap below could be linked and the
    // test would prove nothing.
    ASSERT_EQ(app(), nullptr);
    tool::handle<bitmap> b = new bitmap(sizei(2, 2), true);
    EXPECT_TRUE(b->is_valid());
    EXPECT_FALSE(b->is_linked());
    EXPECT_FALSE(mirrored_bitmaps());
}
