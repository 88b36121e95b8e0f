#include <gtest/gtest.h>
#include "codec_helpers.h"
#include "gool/exif.h"

using namespace gool;
using test::byte_vector;
using test::exif_block;
using test::segment;

namespace {
const byte_vector soi{0xFF, 0xD8};
const byte_vector sos = segment(0xDA, {1, 2, 3});

// SOI, the segments, then a start of scan unless `scan` is false.
byte_vector jpeg_of(const std::vector<byte_vector>& segments, bool scan = true) {
    byte_vector o = soi;
    for (const byte_vector& s : segments) o.insert(o.end(), s.begin(), s.end());
    if (scan) o.insert(o.end(), sos.begin(), sos.end());
    return o;
}

struct result {
    bool ok;
    int orientation;
};
result scan(const byte_vector& data) {
    tool::bytes in(data.data(), data.size());
    int o = -1;
    bool ok = exif().get_orientation(in, o);
    return {ok, o};
}

byte_vector app1(const byte_vector& block) { return segment(0xE1, block); }
} // namespace

TEST(exif, orientation_tags_in_both_byte_orders_and_formats) {
    static const struct {
        bool big_endian;
        unsigned format;
        uint32_t value;
        int expected;
    } cases[] = {
        {false, 3, 6, 6}, {true, 3, 6, 6}, {false, 3, 9, 0}, {false, 4, 6, 6}, {true, 4, 8, 8}, {false, 3, 1, 1},
    };
    for (const auto& c : cases) {
        result r = scan(jpeg_of({app1(exif_block(c.big_endian, {{0x0112, c.format, 1, c.value}}))}));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.orientation, c.expected) << c.big_endian << " " << c.format << " " << c.value;
    }
}

TEST(exif, scan_results) {
    byte_vector six = app1(exif_block(false, {{0x0112, 3, 1, 6}}));
    EXPECT_FALSE(scan({0x00, 0xD8, 0xFF, 0xDA}).ok); // not a JPEG
    EXPECT_EQ(scan({0x00, 0xD8}).orientation, 0);
    // End of image before the scan: false, the orientation stays.
    byte_vector eoi{0xFF, 0xD9, 0, 2};
    result r = scan(jpeg_of({six, eoi}, false));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.orientation, 6);
    // Data that ends between segments, or inside one.
    EXPECT_FALSE(scan(jpeg_of({six}, false)).ok);
    byte_vector cut = jpeg_of({six});
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(scan(cut).ok);
    EXPECT_FALSE(scan({0xFF, 0xD8, 0xFF, 0xE0, 0, 1}).ok); // length below 2
    // Other segments are passed over; the first orientation counts.
    r = scan(jpeg_of({segment(0xE0, {'J', 'F', 'I', 'F', 0}), six, app1(exif_block(false, {{0x0112, 3, 1, 3}}))}));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.orientation, 3);
}

TEST(exif, first_directory_offset_is_checked_against_the_segment) {
    exif e;
    // A 30-byte segment: 28 bytes of content.
    byte_vector block = exif_block(false, {{0x0112, 3, 1, 6}});
    block.resize(28);
    auto run = [&](uint32_t first) {
        block[10] = (unsigned char)first;
        int o = 0;
        bool ok = e.process_EXIF(tool::bytes(block.data(), block.size()), 30, &o);
        return std::make_pair(ok, o);
    };
    EXPECT_EQ(run(20), std::make_pair(false, 0));
    EXPECT_EQ(run(8), std::make_pair(true, 6));
    // Blocks shorter than the TIFF header are refused.
    int o = 0;
    EXPECT_FALSE(e.process_EXIF(tool::bytes(block.data(), 13), 15, &o));
}

TEST(exif, entries_and_directories_outside_the_block_are_skipped) {
    exif e;
    // An entry count far beyond the block: the walk stays inside it.
    byte_vector block = exif_block(false, {{0x0112, 3, 1, 6}});
    block[14] = 0xFF, block[15] = 0xFF;
    int o = 0;
    EXPECT_TRUE(e.process_EXIF(tool::bytes(block.data(), block.size()), int(block.size() + 2), &o));
    EXPECT_EQ(o, 6);
    // A value offset beyond the block (format 4, 2 components: 8 bytes) is skipped.
    block = exif_block(false, {{0x0112, 4, 2, 0x7FFFFFF0}, {0x0112, 3, 1, 5}});
    EXPECT_TRUE(e.process_EXIF(tool::bytes(block.data(), block.size()), int(block.size() + 2), &o));
    EXPECT_EQ(o, 5);
    // A sub-directory offset past the end is not walked.
    block = exif_block(false, {{0x8769, 4, 1, 0xFFFFFFF0}});
    o = 0;
    EXPECT_TRUE(e.process_EXIF(tool::bytes(block.data(), block.size()), int(block.size() + 2), &o));
    EXPECT_EQ(o, 0);
}

TEST(exif, sub_directories_are_read_below_depth_5) {
    // Directory k at offset 8 + 18k holds one link to directory k + 1; the
    // last holds the orientation. Depth 4 is read, depth 5 is not.
    auto chain = [](int links) {
        byte_vector o = exif_block(false, {}, 8);
        o.resize(6 + 8); // header only; directories follow
        for (int k = 0; k < links; ++k) {
            uint32_t next = uint32_t(8 + 18 * (k + 1));
            byte_vector d{1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, (unsigned char)next, 0, 0, 0, 0, 0, 0, 0};
            o.insert(o.end(), d.begin(), d.end());
        }
        byte_vector last{1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
        o.insert(o.end(), last.begin(), last.end());
        return o;
    };
    exif e;
    for (int links : {4, 5}) {
        byte_vector block = chain(links);
        int o = 0;
        EXPECT_TRUE(e.process_EXIF(tool::bytes(block.data(), block.size()), int(block.size() + 2), &o));
        EXPECT_EQ(o, links == 4 ? 6 : 0) << links;
    }
}

TEST(exif, directories_that_link_to_themselves_end_quickly) {
    // 200 entries, every one a link back to the same directory.
    byte_vector block = exif_block(false, std::vector<test::exif_entry>(200, {0x8769, 4, 1, 8}));
    exif e;
    int o = 0;
    EXPECT_TRUE(e.process_EXIF(tool::bytes(block.data(), block.size()), int(block.size() + 2), &o));
    EXPECT_EQ(o, 0);
}

TEST(exif, numbers_in_each_format) {
    unsigned char le[8] = {0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(ConvertAnyFormat(le, 1, false), 6);
    EXPECT_EQ(ConvertAnyFormat(le, 3, false), 6);
    EXPECT_EQ(ConvertAnyFormat(le, 4, false), 6);
    EXPECT_EQ(ConvertAnyFormat(le, 5, false), 3); // 6 / 2
    EXPECT_EQ(ConvertAnyFormat(le, 2, false), 100);
    unsigned char zero_den[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ConvertAnyFormat(zero_den, 10, false), 0);
    unsigned char neg[2] = {0xFF, 0xFE};
    EXPECT_EQ(ConvertAnyFormat(neg, 8, true), -2);
    EXPECT_EQ(Get16u(neg, true), 0xFFFEu);
    EXPECT_EQ(Get32u(le, true), 0x06000000u);
}
