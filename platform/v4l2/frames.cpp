/*
 * Sorts V4L2 pixel formats and widens uncompressed frames to packed B, G, R, A rows with alpha
 * 255. One table of bytes per pixel decides both which uncompressed formats are taken and how long
 * their lines are. The converter branches on the format again, so a new format with another layout
 * needs a case there too, or it falls to the 32-bit default. No state is kept between calls.
 */
#include "platform/v4l2/frames.h"
#include <linux/videodev2.h>

namespace desktop {

namespace {

int bytes_per_pixel(uint32_t format) {
    switch (format) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24: return 3;
    case V4L2_PIX_FMT_YUYV: return 2;
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32: return 4;
    default: return 0;
    }
}

inline unsigned char clamp8(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }

// One YUV pixel (BT.601, studio range) as B, G, R, A.
inline void yuv_to_bgra(int y, int u, int v, unsigned char* to) {
    // The factors are scaled by 256; adding 128 rounds before the shift. Y 16 with U and V 128
    // gives 0, and Y 235 gives (65262 + 128) >> 8 = 255.
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    to[0] = clamp8((c + 516 * d + 128) >> 8);
    to[1] = clamp8((c - 100 * d - 208 * e + 128) >> 8);
    to[2] = clamp8((c + 409 * e + 128) >> 8);
    to[3] = 255;
}

} // namespace

bool frame_is_jpeg(uint32_t format) { return format == V4L2_PIX_FMT_MJPEG || format == V4L2_PIX_FMT_JPEG; }

bool frame_format_taken(uint32_t format) { return bytes_per_pixel(format) || frame_is_jpeg(format); }

size_t frame_line_bytes(uint32_t format, int width) { return size_t(width) * size_t(bytes_per_pixel(format)); }

bool frame_to_bgra(uint32_t format, const unsigned char* src, size_t used, int width, int height, size_t line,
                   unsigned char* bgra) {
    // A zero `line`, as JPEG has, is refused before the division. YUYV at 640 × 480 with 1280-byte
    // lines needs 614400 bytes; one byte less gives 479 lines and fails.
    if (!line || used / line < size_t(height)) return false; // a short frame
    unsigned char* to = bgra;
    for (int y = 0; y < height; ++y, src += line) {
        const unsigned char* s = src;
        switch (format) {
        case V4L2_PIX_FMT_BGR24:
            for (int x = 0; x < width; ++x, s += 3, to += 4) to[0] = s[0], to[1] = s[1], to[2] = s[2], to[3] = 255;
            break;
        case V4L2_PIX_FMT_RGB24:
            for (int x = 0; x < width; ++x, s += 3, to += 4) to[0] = s[2], to[1] = s[1], to[2] = s[0], to[3] = 255;
            break;
        case V4L2_PIX_FMT_YUYV:
            for (int x = 0; x < width; x += 2, s += 4) {
                yuv_to_bgra(s[0], s[1], s[3], to);
                to += 4;
                if (x + 1 < width) {
                    yuv_to_bgra(s[2], s[1], s[3], to);
                    to += 4;
                }
            }
            break;
        default: // 32 bits, B, G, R first
            for (int x = 0; x < width; ++x, s += 4, to += 4) to[0] = s[0], to[1] = s[1], to[2] = s[2], to[3] = 255;
            break;
        }
    }
    return true;
}

} // namespace desktop
