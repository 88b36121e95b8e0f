/*
 * Feeds tiny hand-written video frames through the converter for each layout and compares the
 * resulting pixels byte by byte. The local convert() creates the converter, runs it over a
 * destination prefilled with 0xAA and returns raw bytes in the order B, G, R, A. Later tests cover
 * frames that end too early, odd and negative sizes, destinations smaller than the picture, and
 * the layout facts a converter reports.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "gool/color_space.h"

using namespace gool;
using bytes_v = std::vector<unsigned char>;

namespace {
// Converts a frame into a destination of w × h pixels first filled with 0xAA
// bytes, and answers the destination's bytes.
bytes_v convert(unsigned kind, int w, int h, const bytes_v& frame) {
    tool::handle<color_space_converter> c = color_space_converter::create(kind, w, h);
    // The fill value makes untouched pixels visible: a zero in the result must have been written
    // by the converter and cannot be left over.
    std::vector<argb> dst(size_t(w) * h, 0xAAAAAAAA);
    c->convert(tool::bytes(frame.data(), frame.size()), tool::tslice<argb>(dst.data(), dst.size()));
    bytes_v out(dst.size() * 4);
    // Copying the words as bytes gives B, G, R, A on a little-endian machine only; the expected
    // values below assume that.
    std::memcpy(out.data(), dst.data(), out.size());
    return out;
}

bytes_v repeat(const bytes_v& px, int n) {
    bytes_v out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), px.begin(), px.end());
    return out;
}
} // namespace

TEST(color_space, video_range_luma) {
    // A 2 × 2 frame is four luma bytes, then one Cb and one Cr. In video range 16 is black and 235
    // is white, and chroma 128 adds no colour.
    EXPECT_EQ(convert(color_space_converter::YUV420, 2, 2, {16, 16, 16, 16, 128, 128}), repeat({0, 0, 0, 255}, 4));
    EXPECT_EQ(convert(color_space_converter::YUV420, 2, 2, {235, 235, 235, 235, 128, 128}),
              repeat({255, 255, 255, 255}, 4));
}

TEST(color_space, each_layout_finds_its_chroma) {
    // Luma 128 with a strong blue difference: bytes B, G, R, A = 255, 81, 130, 255.
    const bytes_v bluish = {255, 81, 130, 255};
    // In these frames 255 stands only where the layout keeps Cb, with 128 everywhere else. A
    // converter that swapped Cb and Cr would give a reddish pixel. YUY2 has no planes: its bytes
    // run Y, Cb, Y, Cr for two pixels.
    static const struct {
        unsigned kind;
        int w, h;
        bytes_v frame;
    } cases[] = {
        {color_space_converter::YUV420, 2, 2, {128, 128, 128, 128, 255, 128}}, // Y, Cb, Cr
        {color_space_converter::YV12, 2, 2, {128, 128, 128, 128, 128, 255}},   // Y, Cr, Cb
        {color_space_converter::NV12, 2, 2, {128, 128, 128, 128, 255, 128}},   // Y, Cb Cr pairs
        {color_space_converter::YUY2, 2, 2, {128, 255, 128, 128, 128, 255, 128, 128}},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.kind, c.w, c.h, c.frame), repeat(bluish, 4)) << c.kind;
}

TEST(color_space, packed_rgb_layouts) {
    // The 16-bit kinds are little-endian, so {0x00, 0xF8} is 0xF800, red 31. Channels are shifted
    // up without filling the low bits: 31 × 8 = 248 for five bits and 63 × 4 = 252 for six-bit
    // green. The 32-bit kinds carry the fourth byte through as alpha.
    static const struct {
        unsigned kind;
        bytes_v frame, pixel;
    } cases[] = {
        {color_space_converter::RGB565, {0x00, 0xF8}, {0, 0, 248, 255}},
        {color_space_converter::RGB565, {0x1F, 0x00}, {248, 0, 0, 255}},
        {color_space_converter::RGB565, {0xE0, 0x07}, {0, 252, 0, 255}},
        {color_space_converter::RGB555, {0x00, 0x7C}, {0, 0, 248, 255}},
        {color_space_converter::RGB555, {0xE0, 0x03}, {0, 248, 0, 255}},
        {color_space_converter::RGB24, {1, 2, 3}, {3, 2, 1, 255}},
        {color_space_converter::BGR32, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {color_space_converter::RGB32, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.kind, 1, 1, c.frame), c.pixel) << c.kind;

    BGR32_space_converter back(1, 1);
    argb px = 0x04010203; // bytes 3, 2, 1, 4
    bytes_v out(4);
    // Undoes the BGR32 case above: the same pixel goes back to the frame bytes 1, 2, 3, 4.
    back.convert_back(tool::slice<argb>(&px, 1), tool::tslice<unsigned char>(out.data(), 4));
    EXPECT_EQ(out, (bytes_v{1, 2, 3, 4}));
}

TEST(color_space, short_frames_give_whole_pixels_and_zero_the_rest) {
    const bytes_v zero = {0, 0, 0, 0}, black = {0, 0, 0, 255};
    // Seven bytes of RGB24 hold two whole pixels and one stray byte, which is dropped. Planar luma
    // without chroma yields no pixel at all, and an empty frame still clears the destination.
    static const struct {
        unsigned kind;
        int w, h;
        bytes_v frame, out;
    } cases[] = {
        {color_space_converter::RGB24, 2, 2, {1, 2, 3, 4, 5, 6, 7}, {3, 2, 1, 255, 6, 5, 4, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {color_space_converter::BGR32, 2, 1, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 4, 0, 0, 0, 0}},
        {color_space_converter::RGB32, 2, 1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 0, 0, 0, 0}},
        {color_space_converter::RGB565, 2, 1, {0x00, 0xF8, 0x1F}, {0, 0, 248, 255, 0, 0, 0, 0}},
        {color_space_converter::YUY2, 2, 2, {16, 128, 16, 128}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {color_space_converter::YUV420, 2, 2, {16, 16, 16, 16}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {color_space_converter::RGB24, 2, 1, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.kind, c.w, c.h, c.frame), c.out) << c.kind;

    // 4 × 2 planar: the last Cr byte missing loses the right-hand 2 × 2 block only.
    bytes_v frame(12, 16);
    // For 4 × 2 the 12 bytes are eight luma, two Cb and two Cr. Indexes 8 to 10 are made neutral
    // and index 11, the second Cr, is cut off, so columns 0 and 1 turn black and columns 2 and 3
    // stay zero.
    frame[8] = frame[9] = frame[10] = 128;
    bytes_v out = convert(color_space_converter::YUV420, 4, 2, bytes_v(frame.begin(), frame.end() - 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            bytes_v px(out.begin() + (y * 4 + x) * 4, out.begin() + (y * 4 + x) * 4 + 4);
            EXPECT_EQ(px, x < 2 ? black : zero) << x << "," << y;
        }
}

TEST(color_space, odd_sizes_and_short_destinations_stay_in_bounds) {
    // 3 × 3 planar: the last column and row share the chroma of the block before.
    bytes_v frame(9 + 2 + 2, 128);
    frame[9] = 255; // Cb of the only block
    bytes_v out = convert(color_space_converter::YUV420, 3, 3, frame);
    // Byte 0 of each pixel is blue. It is 255 in the third column and row too, so they took the
    // single Cb sample and did not read past it.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i * 4], 255) << i;

    tool::handle<color_space_converter> c = color_space_converter::create(color_space_converter::RGB24, 4, 4);
    argb small[2] = {0xAAAAAAAA, 0xAAAAAAAA};
    bytes_v big(48, 7);
    // The frame is full size, 4 × 4 × 3 = 48 bytes, but the destination has room for 2 of the 16
    // pixels, so writing has to stop at its length.
    c->convert(tool::bytes(big.data(), big.size()), tool::tslice<argb>(small, 2));
    EXPECT_EQ(small[1], 0xFF070707u);
    c = color_space_converter::create(color_space_converter::NV12, -2, 2);
    // Nothing is compared after this call; a negative width must simply not lead to reads or
    // writes out of range.
    c->convert(tool::bytes(big.data(), big.size()), tool::tslice<argb>(small, 2));
}

TEST(color_space, kinds_report_their_layout) {
    static const struct {
        unsigned kind;
        int bpp;
        bool native;
    } cases[] = {
        {1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 2, false}, {5, 3, false},
        {6, 2, false}, {7, 2, false}, {8, 4, true},  {9, 4, true},  {42, 0, false},
    };
    for (const auto& c : cases) {
        // Kind 42 also gets an object and not null, one that reports 0 bytes per pixel and is not
        // native. In this table only kinds with 4 bytes per pixel are native.
        tool::handle<color_space_converter> cv = color_space_converter::create(c.kind, 2, 2);
        EXPECT_EQ(cv->bytes_per_pixel(), c.bpp) << c.kind;
        EXPECT_EQ(cv->is_native(), c.native) << c.kind;
    }
}
