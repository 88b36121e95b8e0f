/*
 * Tests image loading and saving by building encoded files in memory, decoding them through
 * image::create or a single reader, and comparing the resulting pixels, sizes, packaging and
 * timing. Small builders produce the input: PNG files through libpng, APNG and animated WebP
 * assembled chunk by chunk, and JPEG and WebP through the library's own writers. Pixel
 * expectations are premultiplied argb values, while the files hold un-premultiplied colour, so
 * many expected numbers come from that conversion. The SVG reader hook is the one piece of state
 * that would outlive a test, and a guard object resets it.
 */
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <gtest/gtest.h>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>
#include "bitmap_helpers.h"
#include "codec_helpers.h"
#include "gool/animated_image.h"
#include "gool/image_reader.h"
#include "gool/image_writer.h"
#include "tool/checksums.h"

namespace image_codecs_test {

using namespace gool;
using test::byte_vector;
using test::make_bitmap;
using test::pixels_of;

namespace {

tool::bytes bytes_of(const byte_vector& v) { return tool::bytes(v.data(), v.size()); }
byte_vector vec(const tool::array<unsigned char>& a) { return byte_vector(a.begin(), a.end()); }

// Yields an empty handle when no reader accepts the bytes, which is why tests assert on the result
// before casting it to bitmap or animated_image.
tool::handle<image> create(const byte_vector& v, const char* url = "test:") { return image::create(bytes_of(v), url); }

// The casts come before the shifts because an unsigned char promotes to int, where a first byte of
// 0x80 or more shifted by 24 would run into the sign bit.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put32(byte_vector& o, uint32_t v) {
    o.insert(o.end(), {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v});
}
void put16(byte_vector& o, unsigned v) { o.insert(o.end(), {(unsigned char)(v >> 8), (unsigned char)v}); }

// ---- PNG files of every kind, written with libpng itself.

struct png_layout {
    int w, h, type, depth, interlace;
    // The row stride is derived as raw.size() / h, so the size must be an exact multiple of h.
    // Depths below 8 pack several pixels into a byte.
    byte_vector raw; // packed rows as libpng takes them
    std::vector<png_color> palette;
    byte_vector trns;
};

// Write callback for libpng. The io pointer is the output vector handed to png_set_write_fn, so
// the file grows there as libpng emits it.
void append(png_structp png, png_bytep p, size_t n) {
    auto* o = static_cast<byte_vector*>(png_get_io_ptr(png));
    o->insert(o->end(), p, p + n);
}

byte_vector write_png(const png_layout& s) {
    byte_vector out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The vectors are built before setjmp, so a jump back from libpng skips no constructor and the
    // early return still destroys them.
    std::vector<png_bytep> rows(size_t(s.h));
    size_t stride = s.raw.size() / size_t(s.h);
    for (int y = 0; y < s.h; ++y) rows[size_t(y)] = const_cast<png_bytep>(s.raw.data() + size_t(y) * stride);
    // libpng reports errors by jumping back here with a non-zero value. The write struct is then
    // freed, the test marked as failed and an empty vector returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng write failed";
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, png_uint_32(s.w), png_uint_32(s.h), s.depth, s.type, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // precede the image data.
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    png_write_info(png, info);
    if (s.interlace) png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The chunks of a PNG file as {type, data}.
std::vector<std::pair<std::string, byte_vector>> chunks_of(const byte_vector& f) {
    std::vector<std::pair<std::string, byte_vector>> out;
    // Starts after the 8-byte signature. Each chunk has 12 bytes around its data: length, type and
    // CRC, 4 each. The loop condition covers just those 12, so the file passed in must have chunk
    // lengths that fit it.
    for (size_t at = 8; at + 12 <= f.size();) {
        uint32_t n = be32(f.data() + at);
        out.emplace_back(std::string((const char*)f.data() + at + 4, 4), byte_vector(f.begin() + long(at + 8), f.begin() + long(at + 8 + n)));
        at += 12 + n;
    }
    return out;
}

void put_chunk(byte_vector& o, const char* type, const byte_vector& data) {
    put32(o, uint32_t(data.size()));
    // The CRC of a PNG chunk covers type and data but not the length, so the start is noted after
    // the length is written. The type must have at least four characters.
    size_t from = o.size();
    o.insert(o.end(), type, type + 4);
    o.insert(o.end(), data.begin(), data.end());
    put32(o, tool::crc32(tool::bytes(o.data() + from, o.size() - from)));
}

// The IDAT stream of the PNG our writer makes of these pixels.
byte_vector idat_of(bitmap* b) {
    // The writer may split its stream over several IDAT chunks, so their data is joined in file
    // order into one zlib stream. write_apng puts that stream under its own header, which works as
    // long as the writer also emits 8-bit RGBA without interlacing.
    tool::array<unsigned char> a;
    EXPECT_GT(png_writer(a).write(b, 0), 0u);
    byte_vector z;
    for (auto& [type, data] : chunks_of(vec(a)))
        if (type == "IDAT") z.insert(z.end(), data.begin(), data.end());
    return z;
}

// The size in the frame control is kept apart from the image's real size, so a test can write a
// control that disagrees with the pixels, such as a width of 0. The delay is num / den seconds;
// dispose and blend are the raw APNG codes.
struct apng_frame {
    tool::handle<bitmap> image;
    uint32_t fc_width, fc_height, x, y; // as written in the frame control
    unsigned num, den, dispose, blend;
};

// An RGBA animated PNG of the frames; the first frame is the default image.
byte_vector write_apng(int w, int h, uint32_t plays, const std::vector<apng_frame>& frames) {
    byte_vector f{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    byte_vector ihdr;
    put32(ihdr, uint32_t(w));
    put32(ihdr, uint32_t(h));
    // Bit depth 8, colour type 6 (RGBA), then default compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    put_chunk(f, "IHDR", ihdr);
    byte_vector actl;
    put32(actl, uint32_t(frames.size()));
    put32(actl, plays);
    put_chunk(f, "acTL", actl);
    // One counter numbers both fcTL and fdAT chunks, as APNG requires; IDAT carries no number.
    // Three frames give fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    uint32_t seq = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const apng_frame& fr = frames[i];
        byte_vector fc;
        put32(fc, seq++);
        put32(fc, fr.fc_width);
        put32(fc, fr.fc_height);
        put32(fc, fr.x);
        put32(fc, fr.y);
        put16(fc, fr.num);
        put16(fc, fr.den);
        fc.insert(fc.end(), {(unsigned char)fr.dispose, (unsigned char)fr.blend});
        put_chunk(f, "fcTL", fc);
        byte_vector z = idat_of(fr.image);
        // The first frame goes into IDAT, so a decoder without APNG support still shows it. Later
        // frames go into fdAT, which is the same stream behind a 4-byte sequence number.
        if (i == 0) {
            put_chunk(f, "IDAT", z);
        } else {
            byte_vector fd;
            put32(fd, seq++);
            fd.insert(fd.end(), z.begin(), z.end());
            put_chunk(f, "fdAT", fd);
        }
    }
    put_chunk(f, "IEND", {});
    return f;
}

// ---- JPEG and WebP made by our own writers.

byte_vector save(image* img, image::PACKAGING p, int quality) {
    // A failed save is recorded without ending the test, because the fatal gtest assertions cannot
    // be used in a function that returns a value.
    tool::array<unsigned char> a;
    EXPECT_GT(img->save(a, p, quality), 0u);
    return vec(a);
}

// 32 × 16: quadrants red, green / blue, white, each 16 × 8.
argb quadrant_colour(int x, int y, int w, int h) {
    static const argb c[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // The lower half adds 2 and the right half adds 1. In a 32 × 16 image, (24, 12) gives 2 + 1 =
    // 3, white.
    return c[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
}

// Compares the four channels separately, alpha included, so that lossy codecs can be checked. With
// tolerance 6, 0xFF800000 and 0xFF7E0203 are near: the largest difference is 3.
bool near(argb a, argb b, int tolerance) {
    for (int sh = 0; sh < 32; sh += 8)
        if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > tolerance) return false;
    return true;
}

byte_vector with_orientation(const byte_vector& jpeg, int orientation, bool big_endian = false) {
    // Adds an APP1 segment (0xE1) with a single Exif entry: tag 0x0112 is the orientation, type 3
    // a 16-bit value, count 1.
    return test::with_segment(jpeg, test::segment(0xE1, test::exif_block(big_endian, {{0x0112, 3, 1, uint32_t(orientation)}})));
}

// Accepts whatever bytes it is offered, so a file that comes back as SVG shows that the hook ran
// before the file's own reader.
tool::handle<image> fake_svg(tool::bytes, tool::chars url, html::document*) {
    return make_bitmap(1, 1, {0xFF123456}).get();
}

// The hook is global. Resetting it in a destructor also covers an assertion that returns early;
// otherwise later tests would get SVG for their WebP and JPEG files.
struct svg_hook_reset {
    ~svg_hook_reset() { set_svg_reader(nullptr); }
};

} // namespace

// ---- create

TEST(image_create, short_input_is_nothing_and_readers_run_in_order) {
    tool::handle<bitmap> b = make_bitmap(2, 1, {0xFF102030, 0x80402010});
    byte_vector png = save(b, image::PNG, 0);
    EXPECT_FALSE(create(byte_vector(png.begin(), png.begin() + 4)));

    // Raw format: the tag, width and height as big-endian 32-bit numbers, then B, G, R, A per
    // pixel. This is one pixel, 0xFF102030.
    byte_vector bgra{'B', 'G', 'R', 'A', 0, 0, 0, 1, 0, 0, 0, 1, 0x30, 0x20, 0x10, 0xFF};
    byte_vector gif = test::gif_builder(1, 1, 1).frame(0, 0, 1, 1, {1}, 2).trailer().out;
    byte_vector webp = save(b, image::WEBP, 0);
    byte_vector jpg = save(b, image::JPG, 90);
    struct row {
        const byte_vector* data;
        // The packaging expected without the hook and with it installed.
        uint32_t packaging, with_svg_hook;
    } rows[] = {
        {&bgra, image::BMP, image::BMP}, {&gif, image::GIF, image::GIF}, {&png, image::PNG, image::PNG},
        {&webp, image::WEBP, image::SVG}, {&jpg, image::JPG, image::SVG},
    };
    for (const row& r : rows) {
        tool::handle<image> img = create(*r.data, "http://x/y");
        ASSERT_TRUE(img) << r.packaging;
        EXPECT_EQ(img->packaging, r.packaging);
        EXPECT_EQ(std::string(img->get_url().c_str()), "http://x/y");
    }
    // SVG bytes are nothing until painting installs its reader, which runs
    // after BGRA, GIF and PNG and before WebP and JPEG.
    byte_vector svg{'<', 's', 'v', 'g', '/', '>'};
    EXPECT_FALSE(create(svg));
    // Declared before the hook is installed, so the reset happens on whichever path leaves the
    // test.
    svg_hook_reset reset;
    set_svg_reader(fake_svg);
    EXPECT_EQ(create(svg)->packaging, uint32_t(image::SVG));
    // The first three formats are claimed before the hook is asked and keep their own packaging.
    // WebP and JPEG come later in the order, so the accept-all hook takes them.
    for (const row& r : rows) EXPECT_EQ(create(*r.data)->packaging, r.with_svg_hook);
}

TEST(image_create, the_array_form_keeps_the_bytes_as_data) {
    tool::handle<bitmap> b = make_bitmap(1, 1, {0xFF102030});
    tool::array<unsigned char> png;
    ASSERT_GT(b->save(png, image::PNG, 0), 0u);
    tool::handle<image> img = image::create(png, "a.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->data.head(), png.head()); // shared, not copied
    EXPECT_EQ(img->get_data().length, size_t(png.size()));
}

TEST(image_create, raw_bgra_is_exact_and_premultiplied) {
    byte_vector raw{'B', 'G', 'R', 'A', 0, 0, 0, 2, 0, 0, 0, 1, 0x30, 0x20, 0x10, 0xFF, 0x10, 0x20, 0x40, 0x80};
    tool::handle<image> img = create(raw);
    ASSERT_TRUE(img);
    // The second pixel is stored as R 64, G 32, B 16 with alpha 128. Multiplied by 128 / 255 these
    // become 32, 16 and 8, hence 0x80201008.
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(img.get())), (std::vector<argb>{0xFF102030, 0x80201008}));
    raw.push_back(0); // one byte more: not this reader's
    EXPECT_FALSE(bgra_reader(bytes_of(raw), "").read(nullptr));
    // Width × height × 4 is computed in 64 bits and capped before allocating.
    byte_vector huge{'B', 'G', 'R', 'A', 0x40, 0, 0, 0, 0x40, 0, 0, 0};
    EXPECT_FALSE(bgra_reader(bytes_of(huge), "").read(nullptr));
    byte_vector wide{'B', 'G', 'R', 'A', 0, 0, 0x9C, 0x40, 0, 0, 0, 1};
    // Width 0x9C40 is 40000, and the data has exactly the 160000 bytes it calls for. The refusal
    // is thus due to the dimensions, not to a wrong length.
    wide.resize(12 + 40000 * 4);
    EXPECT_FALSE(bgra_reader(bytes_of(wide), "").read(nullptr));
    // Width 0 needs no pixel bytes, so the length fits the header, yet an image without area is
    // still refused.
    byte_vector empty{'B', 'G', 'R', 'A', 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_FALSE(bgra_reader(bytes_of(empty), "").read(nullptr));
}

// ---- PNG

TEST(png, every_colour_type_gives_a_premultiplied_bitmap) {
    static const std::vector<png_color> palette{{255, 0, 0}, {0, 0, 255}};
    const struct {
        const char* name;
        png_layout layout;
        // Premultiplied results. For rgba, 200, 100, 50 at alpha 128 become 100, 50, 25, or
        // 0x643219. For grey 2, 0x1B holds the samples 0, 1, 2, 3, which scale to 0x00, 0x55,
        // 0xAA, 0xFF. 16-bit samples come down to 8 bits, so 0x1234 gives 0x12, and zero alpha
        // clears the colour.
        std::vector<argb> expected;
    } cases[] = {
        {"rgba", {2, 1, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, {255, 0, 0, 255, 200, 100, 50, 128}, {}, {}},
         {0xFFFF0000, 0x80643219}},
        {"palette+tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {0, 1}, palette, {255, 0}}, {0xFFFF0000, 0}},
        {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {0, 200}, {}, {}}, {0xFF000000, 0xFFC8C8C8}},
        {"grey 2", {4, 1, PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE, {0x1B}, {}, {}}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"rgb 16", {1, 1, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}, {}, {}}, {0xFF12ABFF}},
        {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {255, 0}, {}, {}}, {0}},
    };
    for (const auto& c : cases) {
        tool::handle<image> img = create(write_png(c.layout));
        ASSERT_TRUE(img) << c.name;
        EXPECT_EQ(img->packaging, uint32_t(image::PNG));
        EXPECT_EQ(pixels_of(static_cast<bitmap*>(img.get())), c.expected) << c.name;
    }
}

TEST(png, interlaced_files_decode_like_plain_ones) {
    // Adam7 works in 8 × 8 blocks; 9 × 9 goes one pixel past a block in both directions, so
    // partial blocks are decoded too.
    png_layout s{9, 9, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, {}, {}, {}};
    std::vector<argb> expected;
    // The largest channel value is 3 * 80 = 240, so nothing wraps and no two pixels are alike. A
    // pixel put in the wrong place by a pass would show.
    for (int i = 0; i < 81; ++i) {
        s.raw.insert(s.raw.end(), {(unsigned char)i, (unsigned char)(2 * i), (unsigned char)(3 * i)});
        expected.push_back(0xFF000000u | argb(i) << 16 | argb(2 * i) << 8 | argb(3 * i));
    }
    tool::handle<image> img = create(write_png(s));
    ASSERT_TRUE(img);
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(img.get())), expected);
}

TEST(png, saving_and_reading_back_keeps_pixels) {
    // Opaque pixels exactly; a translucent one round-trips through un-premultiplying.
    tool::handle<bitmap> b = make_bitmap(3, 1, {0xFF102030, 0xFFFFFFFF, 0x80402010});
    byte_vector png = save(b, image::PNG, 0);
    tool::handle<image> back = create(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(back.get())), pixels_of(b));
    // The file holds RGBA un-premultiplied.
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    decoded.format = PNG_FORMAT_RGBA;
    byte_vector rgba(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rgba.data(), 0, nullptr));
    // The premultiplied 64, 32, 16 at alpha 128 are divided by 128 / 255 and rounded to 128, 64,
    // 32. Premultiplying those again gives 64, 32, 16, which is why the round trip above is exact
    // for this pixel.
    EXPECT_EQ(rgba, (byte_vector{0x10, 0x20, 0x30, 255, 255, 255, 255, 255, 128, 64, 32, 128}));

    tool::array<unsigned char> out;
    // A bitmap without area cannot be a PNG: the writer reports 0 bytes and leaves the output
    // empty.
    EXPECT_EQ(png_writer(out).write(tool::handle<bitmap>(new bitmap(sizei(0, 0), true)), 0), 0u);
    EXPECT_EQ(out.size(), 0);
}

TEST(png, broken_or_oversized_files_are_nothing) {
    byte_vector png = save(make_bitmap(2, 2, {1, 2, 3, 4}), image::PNG, 0);
    // The cuts fall one byte after the signature, right after IHDR (8 + 25 = 33), one byte into
    // the chunk before the 12-byte IEND, and on the last byte of IEND's own CRC.
    for (size_t cut : {size_t(9), size_t(33), png.size() - 13, png.size() - 1})
        EXPECT_FALSE(png_reader(tool::bytes(png.data(), cut), "").read(nullptr)) << cut;
    // A header claiming 40000 × 1 (its CRC fixed up) is refused before decoding.
    byte_vector wide = png;
    wide[16] = 0, wide[17] = 0, wide[18] = 0x9C, wide[19] = 0x40, wide[20] = 0, wide[21] = 0, wide[22] = 0, wide[23] = 1;
    // IHDR's type starts at offset 12, and type plus data make 4 + 13 = 17 bytes. With the CRC at
    // 29 to 32 matching again, the refusal must come from the width and not from a checksum error.
    uint32_t crc = tool::crc32(tool::bytes(wide.data() + 12, 17));
    wide[29] = (unsigned char)(crc >> 24), wide[30] = (unsigned char)(crc >> 16), wide[31] = (unsigned char)(crc >> 8), wide[32] = (unsigned char)crc;
    EXPECT_FALSE(png_reader(bytes_of(wide), "").read(nullptr));
}

namespace {

// An animated WebP of `frames` copies of a 2 x 2 green frame at the origin
// on a canvas of w x h, looping 4 times. The muxer writes a one-frame
// animation as a still file, so the container is put together here: VP8X
// (animation flag), ANIM, an ANMF around the frame's VP8L chunk per frame.
byte_vector webp_animation(uint32_t w, uint32_t h, int frames) {
    byte_vector still_frame = save(make_bitmap(2, 2, std::vector<argb>(4, 0xFF00FF00)), image::WEBP, 0);
    // Drops the 12-byte RIFF header (tag, size, WEBP) and keeps the VP8L chunk with its own
    // header, which is what an ANMF chunk expects after its frame fields.
    byte_vector vp8l(still_frame.begin() + 12, still_frame.end());
    // Appends the low n bytes of v, lowest first; WebP uses both 3-byte and 4-byte fields.
    auto le = [](byte_vector& o, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) o.push_back((unsigned char)(v >> (8 * i)));
    };
    auto chunk = [&](byte_vector& o, const char* type, const byte_vector& d) {
        o.insert(o.end(), type, type + 4);
        le(o, uint32_t(d.size()), 4);
        o.insert(o.end(), d.begin(), d.end());
        // RIFF chunks start at even offsets. The padding byte is not counted in the size written
        // above.
        if (d.size() & 1) o.push_back(0);
    };
    byte_vector vp8x{0x02, 0, 0, 0}, anim, anmf, body;
    // Canvas sides are stored minus one in 24 bits, so 16383 is written as FE 3F 00.
    le(vp8x, w - 1, 3), le(vp8x, h - 1, 3);
    le(anim, 0, 4), le(anim, 4, 2); // background, 4 loops
    // Frame x, y, width minus one, height minus one and duration, 3 bytes each: a 2 × 2 frame at
    // the origin shown for 70 ms.
    le(anmf, 0, 3), le(anmf, 0, 3), le(anmf, 1, 3), le(anmf, 1, 3), le(anmf, 70, 3);
    anmf.push_back(0x02); // no blending
    anmf.insert(anmf.end(), vp8l.begin(), vp8l.end());
    body = {'W', 'E', 'B', 'P'};
    chunk(body, "VP8X", vp8x);
    chunk(body, "ANIM", anim);
    for (int i = 0; i < frames; ++i) chunk(body, "ANMF", anmf);
    byte_vector file{'R', 'I', 'F', 'F'};
    // The RIFF size counts from the WEBP tag onwards, not the 8 bytes before it.
    le(file, uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

// Files a few dozen bytes long that declare about 16k x 16k pixels: refused
// or failed in time proportional to their bytes, never by first clearing a
// gigabyte (which took seconds).
TEST(image_create, image_bombs_fail_fast) {
    const byte_vector png{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                          0x52, 0x00, 0x00, 0x3f, 0xff, 0x00, 0x00, 0x3f, 0xff, 0x08, 0x06, 0x00, 0x00, 0x00, 0xdb,
                          0xb1, 0x6a, 0xab, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                          0xcf, 0xc0, 0xf0, 0x1f, 0x19, 0x03, 0x00, 0x43, 0xcd, 0x07, 0xf9, 0x5f, 0x10, 0xfc, 0x5c,
                          0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const byte_vector webp{0x52, 0x49, 0x46, 0x46, 0x14, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50,
                           0x56, 0x50, 0x38, 0x4c, 0x08, 0x00, 0x00, 0x00, 0x2f, 0xff, 0xff, 0xff,
                           0x1f, 0x00, 0x00, 0x00};
    // A small JPEG whose frame header now says 16383 x 16383.
    byte_vector jpg = save(make_bitmap(16, 16, std::vector<argb>(256, 0xFF336699)), image::JPG, 90);
    // Looks for the baseline frame header, marker FF C0, after the two bytes that open the file.
    // The height follows at offsets 5 and 6 and the width at 7 and 8; the loop bound keeps all of
    // them inside the file.
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = 0x3f, jpg[i + 6] = 0xff, jpg[i + 7] = 0x3f, jpg[i + 8] = 0xff;
            break;
        }
    // The cast gives the three pointers one type. &jpg alone is a pointer to a non-const vector,
    // and the element type of the list could not be deduced.
    for (const byte_vector* bomb : {&png, &webp, static_cast<const byte_vector*>(&jpg)}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(create(*bomb));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0) << bomb->size() << " bytes";
    }
    // Padded to tens of kilobytes, the bound lets them through; the stores
    // they declare are paid for only as rows decode (a second each or more
    // before). The JPEG then says 5000 x 5000: its scan ends after a few
    // rows, which are kept above clear ones.
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            // 0x1388 is 5000.
            jpg[i + 5] = 0x13, jpg[i + 6] = 0x88, jpg[i + 7] = 0x13, jpg[i + 8] = 0x88;
            break;
        }
    for (const byte_vector* bomb : {&png, &webp, static_cast<const byte_vector*>(&jpg)}) {
        byte_vector padded = *bomb;
        // A fixed linear congruential sequence, so the padding is the same on each run. Unsigned
        // arithmetic wraps by definition, and bits 16 to 23 are taken because the low bits of such
        // a generator repeat quickly.
        for (unsigned i = 0, x = 1; i < 60000; ++i, x = x * 1103515245u + 12345u) padded.push_back((unsigned char)(x >> 16));
        auto start = std::chrono::steady_clock::now();
        tool::handle<image> img = create(padded);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0) << bomb->size() << " bytes";
        // The JPEG is told apart by its address. The PNG and WebP must still fail, as padding
        // after the image supplies none of the missing pixels.
        if (bomb != &jpg) {
            EXPECT_FALSE(img);
            continue;
        }
        ASSERT_TRUE(img);
        auto* b = static_cast<bitmap*>(img.get());
        EXPECT_EQ(b->dim(), sizei(5000, 5000));
        EXPECT_TRUE(b->is_transparent());
        EXPECT_TRUE(near(b->row(0)[0], 0xFF336699, 48)) << std::hex << b->row(0)[0];
        // The last pixel lies far below the decoded rows and must be fully clear, which is also
        // why the bitmap has to count as transparent.
        EXPECT_EQ(b->row(4999)[4999], 0u);
    }
    // Animated WebP composes every frame on the whole canvas: a canvas its
    // data cannot fill, or more frames of it than an animation may hold, is
    // refused before the decoder allocates (seconds and gigabytes before).
    for (auto [w, h, frames] : {std::tuple{16383u, 16383u, 2}, std::tuple{4096u, 4096u, 40}}) {
        // The second case has a canvas of 64 MiB at 4 bytes a pixel, so its 40 frames would come
        // to 2.5 GiB.
        byte_vector anim = webp_animation(w, h, frames);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(create(anim)) << w << " x " << h << ", " << frames << " frames";
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0) << anim.size() << " bytes";
    }
    // The bound leaves real files alone: a 2000 x 1 row of one colour is a
    // few dozen bytes of deflate data.
    byte_vector row = save(make_bitmap(2000, 1, std::vector<argb>(2000, 0xFF00FF00)), image::PNG, 0);
    // 2000 pixels are 8000 bytes at 4 bytes each, so this file packs them by more than 40 to 1. A
    // limit on declared size per file byte has to leave room for that.
    EXPECT_LT(row.size(), 200u);
    tool::handle<image> back = create(row);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dim(), sizei(2000, 1));
}

TEST(apng, frames_delays_disposal_blend_and_loops) {
    tool::handle<bitmap> full = make_bitmap(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    tool::handle<bitmap> dot = make_bitmap(1, 1, {0xFF0000FF});
    tool::handle<bitmap> whole = make_bitmap(2, 2, {0xFF00FF00, 0, 0, 0xFF00FF00});
    byte_vector file = write_apng(2, 2, 7,
                                  {{full, 2, 2, 0, 0, 5, 0, 0, 0},     // 50 ms, dispose none, blend source
                                   {dot, 1, 1, 1, 1, 0, 100, 2, 1},    // 1 ms, dispose previous, blend over
                                   {whole, 0, 0, 0, 0, 3, 1000, 0, 1}}); // width 0: full size; 3 ms
    tool::handle<image> img = create(file);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->packaging, uint32_t(image::PNG));
    auto* a = static_cast<animated_image*>(img.get());
    ASSERT_EQ(a->frame_count(), 3);
    EXPECT_EQ(a->loop_count, 7);
    EXPECT_EQ(a->dim(), sizei(2, 2));
    // The codes differ from the file's. Blend is 1 for source and 0 for over. The disposal on a
    // frame tells what happens to the frame before it: frame 2 has 3 (restore previous) from frame
    // 1's code 2, frame 1 has 1 (keep) from frame 0, and frame 0 has nothing before it.
    static const struct {
        uint32_t delay, disposal, blend;
        pointi offset;
    } expected[] = {{50, 0, 1, {0, 0}}, {1, 1, 0, {1, 1}}, {3, 3, 0, {0, 0}}};
    for (int i = 0; i < 3; ++i) {
        const animated_image::frame& f = a->frame_at(i);
        EXPECT_EQ(f.delay, expected[i].delay) << i;
        EXPECT_EQ(f.disposal, expected[i].disposal) << i;
        EXPECT_EQ(uint32_t(f.blend), expected[i].blend) << i;
        EXPECT_EQ(f.offset, expected[i].offset) << i;
    }
    // The frame control gave width and height 0, which is read as the full canvas.
    EXPECT_EQ(a->frame_at(2).image->dim(), sizei(2, 2));
    EXPECT_EQ(pixels_of(a->frame_at(1).image), (std::vector<argb>{0xFF0000FF}));
    // Frame 2 restores what was under frame 1 and draws over it.
    int owner;
    // With the blue dot undone the canvas is all red again. Frame 2 is green at (0, 0) and (1, 1)
    // and clear elsewhere, so blending over leaves red in the other two corners.
    EXPECT_EQ(pixels_of(a->get_bitmap_for_frame(2, &owner)), (std::vector<argb>{0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00}));
}

TEST(apng, palette_frames_share_the_files_palette) {
    // A palette file whose default image is not a frame; one fdAT frame.
    png_layout s{1, 1, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {1}, {{0, 0, 0}, {0, 255, 0}}, {}};
    byte_vector still = write_png(s);
    byte_vector f(still.begin(), still.begin() + 8), z;
    for (auto& [type, data] : chunks_of(still)) {
        if (type == "IDAT") {
            byte_vector actl, fc, fd;
            put32(actl, 1), put32(actl, 0);
            put_chunk(f, "acTL", actl);
            // No fcTL comes before this IDAT, which is what keeps the default image out of the
            // animation.
            put_chunk(f, "IDAT", data);
            // Sequence number 0, size 1 × 1, offset 0, 0 and a delay of 1/10 second, which must
            // read as 100 ms.
            put32(fc, 0), put32(fc, 1), put32(fc, 1), put32(fc, 0), put32(fc, 0), put16(fc, 1), put16(fc, 10);
            fc.insert(fc.end(), {0, 0});
            put_chunk(f, "fcTL", fc);
            put32(fd, 1);
            fd.insert(fd.end(), data.begin(), data.end());
            put_chunk(f, "fdAT", fd);
        } else {
            // IHDR, PLTE and IEND are copied in their original order, so the palette still
            // precedes the image data.
            put_chunk(f, type.c_str(), data);
        }
    }
    tool::handle<image> img = create(f);
    ASSERT_TRUE(img);
    auto* a = static_cast<animated_image*>(img.get());
    ASSERT_EQ(a->frame_count(), 1);
    EXPECT_EQ(a->frame_at(0).delay, 100u);
    EXPECT_EQ(pixels_of(a->frame_at(0).image), (std::vector<argb>{0xFF00FF00}));

    // Without any frame control the file is its still default image.
    byte_vector plain(f.begin(), f.begin() + 8);
    // acTL stays in and still announces one frame, so the reader has to go by the frames it finds
    // and not by that count.
    for (auto& [type, data] : chunks_of(f))
        if (type != "fcTL" && type != "fdAT") put_chunk(plain, type.c_str(), data);
    img = create(plain);
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->is_bitmap());
}

// ---- JPEG

TEST(jpeg, orientation_6_turns_40_by_30_into_30_by_40) {
    tool::handle<bitmap> b = new bitmap(sizei(40, 30), false);
    // Orientations 5 to 8 exchange width and height; the pixels do not matter here.
    byte_vector jpg = with_orientation(save(b, image::JPG, 80), 6);
    tool::handle<image> img = create(jpg);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->packaging, uint32_t(image::JPG));
    EXPECT_EQ(img->dim(), sizei(30, 40));
}

TEST(jpeg, every_orientation_turns_a_marked_image_upright) {
    const int W = 32, H = 16;
    // The stored image for orientation o: the upright one turned the other way.
    auto stored = [&](int o) {
        // For these orientations the stored image lies on its side, 16 × 32 instead of 32 × 16.
        bool swap = o >= 5;
        int sw = swap ? H : W, sh = swap ? W : H;
        std::vector<argb> px;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                // (ux, uy) is the upright pixel that belongs at stored position (x, y). For
                // orientation 6, stored (0, 0) takes upright (31, 0), the green top right corner.
                // Orientation 1 matches no case and stays as it is.
                int ux = x, uy = y;
                switch (o) {
                case 2: ux = W - 1 - x; break;
                case 3: ux = W - 1 - x, uy = H - 1 - y; break;
                case 4: uy = H - 1 - y; break;
                case 5: ux = y, uy = x; break;
                case 6: ux = W - 1 - y, uy = x; break;
                case 7: ux = W - 1 - y, uy = H - 1 - x; break;
                case 8: ux = y, uy = H - 1 - x; break;
                }
                px.push_back(quadrant_colour(ux, uy, W, H));
            }
        return make_bitmap(sw, sh, px);
    };
    for (int o = 1; o <= 8; ++o) {
        // Even orientations use a big-endian Exif block and odd ones a little-endian block, so
        // both byte orders are read.
        byte_vector jpg = with_orientation(save(stored(o), image::JPG, 95), o, o % 2 == 0);
        tool::handle<image> img = create(jpg);
        ASSERT_TRUE(img) << o;
        ASSERT_EQ(img->dim(), sizei(W, H)) << o;
        auto* b = static_cast<bitmap*>(img.get());
        // The centres of the four quadrants, well away from the edges where JPEG smears colours.
        // Four different colours tell a mirrored image from a rotated one.
        for (pointi p : {pointi(8, 4), pointi(24, 4), pointi(8, 12), pointi(24, 12)})
            EXPECT_TRUE(near(b->row(p.y)[size_t(p.x)], quadrant_colour(p.x, p.y, W, H), 48))
                << "orientation " << o << " at " << p.x << "," << p.y << ": " << std::hex << b->row(p.y)[size_t(p.x)];
    }
}

// A file cut short in its scan keeps the rows it held, opaque, and stops
// there: the rows below stay clear.
TEST(jpeg, a_cut_file_keeps_its_first_rows) {
    std::vector<argb> px;
    // Noise compresses badly, so the scan makes up most of the file and a cut at half its bytes
    // falls inside the scan, not in the headers.
    for (unsigned i = 0, x = 7; i < 64 * 64; ++i, x = x * 1103515245u + 12345u) px.push_back(0xFF000000u | (x >> 8));
    byte_vector whole = save(make_bitmap(64, 64, px), image::JPG, 90);
    tool::handle<image> full = create(whole);
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->is_transparent());
    byte_vector cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    tool::handle<image> img = create(cut);
    ASSERT_TRUE(img);
    auto* b = static_cast<bitmap*>(img.get());
    ASSERT_EQ(b->dim(), sizei(64, 64));
    EXPECT_TRUE(b->is_transparent());
    // Equality is exact despite the lossy format, because both decodes read the same bytes for
    // this row.
    EXPECT_EQ(b->row(0)[0], static_cast<bitmap*>(full.get())->row(0)[0]);
    EXPECT_EQ(b->row(63)[63], 0u);
}

TEST(jpeg, saving_writes_unpremultiplied_colour_and_broken_files_are_nothing) {
    tool::handle<bitmap> b = make_bitmap(8, 8, std::vector<argb>(64, 0x80400000)); // half-transparent red
    byte_vector jpg = save(b, image::JPG, 100);
    tool::handle<image> img = create(jpg);
    ASSERT_TRUE(img);
    // JPEG has no alpha, so the colour is divided by it first: 64 * 255 / 128 is about 128, or
    // 0x80, and the pixel comes back opaque.
    EXPECT_TRUE(near(static_cast<bitmap*>(img.get())->row(4)[4], 0xFF800000, 6));
    EXPECT_FALSE(jpg_reader(tool::bytes(jpg.data(), 20), "").read(nullptr));
    // Start marker, a quantisation table segment with no content and end marker: the markers are
    // valid, but no frame header gives a size.
    byte_vector junk{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
    EXPECT_FALSE(jpg_reader(bytes_of(junk), "").read(nullptr));
}

// ---- WebP

TEST(webp, quality_0_is_lossless_and_other_qualities_are_clamped) {
    std::vector<argb> px;
    for (int i = 0; i < 64; ++i) px.push_back(0xFF000000u | argb(i * 4) << 16 | argb(255 - i) << 8 | argb(i));
    tool::handle<bitmap> b = make_bitmap(8, 8, px);
    byte_vector lossless = save(b, image::WEBP, 0);
    // The first chunk's tag follows the 12-byte RIFF header. VP8L is lossless; the lossy tag is
    // VP8 with a trailing space.
    EXPECT_EQ(std::string((const char*)lossless.data() + 12, 4), "VP8L");
    tool::handle<image> back = create(lossless);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->packaging, uint32_t(image::WEBP));
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(back.get())), px);

    EXPECT_EQ(save(b, image::WEBP, 150), save(b, image::WEBP, 100));
    // Just 0 itself selects lossless. A negative quality is clamped to 0 but stays lossy, so it
    // must equal what libwebp encodes at quality 0.
    byte_vector negative = save(b, image::WEBP, -5);
    EXPECT_EQ(std::string((const char*)negative.data() + 12, 4), "VP8 ");
    uint8_t* direct = nullptr;
    // On a little-endian machine an argb value lies in memory as B, G, R, A. The stride is 8
    // pixels * 4 = 32 bytes.
    size_t n = WebPEncodeBGRA(reinterpret_cast<const uint8_t*>(px.data()), 8, 8, 32, 0, &direct);
    EXPECT_EQ(negative, byte_vector(direct, direct + n));
    // The buffer was allocated by libwebp and has to be released by it, after the comparison has
    // copied the bytes.
    WebPFree(direct);

    // GIF is not written: 0 and the array unchanged.
    tool::array<unsigned char> a;
    a.push(7);
    EXPECT_EQ(b->save(a, image::GIF, 50), 0u);
    EXPECT_EQ(vec(a), byte_vector{7});
}

TEST(webp, translucent_pixels_round_trip_without_darkening) {
    // If premultiplied values were stored as they are, the reader would multiply by alpha a second
    // time, and the red of 64 would come back as 32.
    tool::handle<bitmap> b = make_bitmap(2, 1, {0x80402010, 0xFF102030});
    tool::handle<image> back = create(save(b, image::WEBP, 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels_of(static_cast<bitmap*>(back.get())), pixels_of(b));
}

TEST(webp, one_frame_animation_stays_animated_and_broken_stills_are_nothing) {
    tool::handle<image> img = create(webp_animation(2, 2, 1));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->packaging, uint32_t(image::WEBP));
    // Fatal, because the cast below is valid only for an animated image.
    ASSERT_FALSE(img->is_bitmap());
    auto* a = static_cast<animated_image*>(img.get());
    ASSERT_EQ(a->frame_count(), 1);
    EXPECT_EQ(a->loop_count, 4);
    EXPECT_EQ(uint32_t(a->frame_at(0).blend), uint32_t(animated_image::BLEND_SOURCE));
    EXPECT_EQ(pixels_of(a->frame_at(0).image), (std::vector<argb>(4, 0xFF00FF00)));

    // A still file cut after its header: the features read, the decode fails.
    byte_vector still = save(make_bitmap(8, 8, std::vector<argb>(64, 0xFF336699)), image::WEBP, 50);
    // 12 bytes of RIFF header, 8 of chunk header and 10 of VP8 frame header make 30, so the size
    // can be read but just 4 bytes of compressed data remain.
    byte_vector cut(still.begin(), still.begin() + 34);
    WebPBitstreamFeatures f;
    ASSERT_EQ(WebPGetFeatures(cut.data(), cut.size(), &f), VP8_STATUS_OK);
    EXPECT_FALSE(webp_reader(bytes_of(cut), "").read(nullptr));
}

} // namespace image_codecs_test
