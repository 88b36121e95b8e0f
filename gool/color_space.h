#pragma once
// Colour-space converters: one frame of source pixels of a known layout
// (planar or packed YUV, 16-, 24- or 32-bit RGB) into a bitmap's 32-bit
// pixels, bytes B, G, R, A in memory. Video sources make one converter per
// frame format.
//
// A frame shorter than its width × height needs gives only the whole pixels it
// holds; the destination pixels after them become 0 (transparent black).
// A destination shorter than width × height receives only what fits.
#include "gool/color.h"
#include "tool/resource.h"
#include "tool/slice.h"

namespace gool {

// The base copies the bytes as they are.
class color_space_converter : public tool::resource {
public:
    // The frame formats by the codes video sources use.
    enum KIND : unsigned {
        YV12 = 1,
        YUV420 = 2,
        NV12 = 3,
        YUY2 = 4,
        RGB24 = 5,
        RGB555 = 6,
        RGB565 = 7,
        RGB32 = 8,
        BGR32 = 9,
    };

    color_space_converter(int width, int height) : width(width), height(height) {}

    // The converter of a kind; any other code gives the base, which copies.
    static tool::handle<color_space_converter> create(unsigned kind, int width, int height);

    // Whether the source is already 32 bits per pixel.
    virtual bool is_native() const { return false; }
    virtual void convert(tool::bytes src, tool::tslice<argb> dst) const;
    // Source bytes per pixel; 0 for the base and the planar layouts.
    virtual int bytes_per_pixel() const { return 0; }

    // width × height, 0 when either is not positive.
    size_t pixel_count() const;

    int width;
    int height;
};

// The planar YUV layouts: a luma plane, then chroma at a quarter resolution
// (one sample per 2 × 2 pixels). BT.601 video range: luma 16 is black, 235 white.
class yv_base_converter : public color_space_converter {
public:
    yv_base_converter(int width, int height);

protected:
    // Writes one pixel B, G, R, 255 from luma and the two chroma samples.
    static void put(unsigned char* px, unsigned y, unsigned cb, unsigned cr);
    // Converts a planar frame whose chroma sample for the 2 × 2 block (cx, cy)
    // lies at base + cy × stride + cx × step; a pixel without its three bytes
    // becomes 0.
    void convert_planar(tool::bytes src, tool::tslice<argb> dst, size_t cb_base, size_t cr_base, size_t stride,
                        size_t step) const;

    size_t second_section; // width × height
    size_t third_section;  // width × height + width × height / 4
};

// Luma, then red-difference (Cr), then blue-difference (Cb) planes.
class YV12_space_converter : public yv_base_converter {
public:
    using yv_base_converter::yv_base_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
};

// Luma, then Cb, then Cr planes (I420).
class YUV420_space_converter : public yv_base_converter {
public:
    using yv_base_converter::yv_base_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
};

// Luma, then one plane of interleaved Cb, Cr pairs.
class NV12_space_converter : public yv_base_converter {
public:
    using yv_base_converter::yv_base_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
};

// Packed Y0, Cb, Y1, Cr for each pair of pixels.
class YUY2_space_converter : public yv_base_converter {
public:
    using yv_base_converter::yv_base_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
    int bytes_per_pixel() const override { return 2; }
};

// Three bytes per pixel, reversed into the destination: b0, b1, b2 give b2, b1, b0, 255.
class RGB24_space_converter : public color_space_converter {
public:
    using color_space_converter::color_space_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
    int bytes_per_pixel() const override { return 3; }
};

// 16-bit words 0RRRRRGGGGGBBBBB.
class RGB555_space_converter : public color_space_converter {
public:
    using color_space_converter::color_space_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
    int bytes_per_pixel() const override { return 2; }
};

// 16-bit words RRRRRGGGGGGBBBBB.
class RGB565_space_converter : public color_space_converter {
public:
    using color_space_converter::color_space_converter;
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
    int bytes_per_pixel() const override { return 2; }
};

// Four bytes per pixel, copied as they are.
class RGB32_space_converter : public color_space_converter {
public:
    using color_space_converter::color_space_converter;
    bool is_native() const override { return true; }
    int bytes_per_pixel() const override { return 4; }
};

// Four bytes per pixel R, G, B, A into B, G, R, A (and back).
class BGR32_space_converter : public color_space_converter {
public:
    using color_space_converter::color_space_converter;
    bool is_native() const override { return true; }
    void convert(tool::bytes src, tool::tslice<argb> dst) const override;
    int bytes_per_pixel() const override { return 4; }
    // Pixels back to R, G, B, A bytes: as many pixels as both sides hold.
    void convert_back(tool::slice<argb> pixels, tool::tslice<unsigned char> out) const;
};

} // namespace gool
