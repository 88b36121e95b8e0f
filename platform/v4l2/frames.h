#pragma once
// A camera frame in the pixel format its device streams, widened to the
// B, G, R, A rows the capture hands its sink. Motion JPEG, the only format
// many cameras offer at useful sizes, goes to the sink as it comes: the sink
// decodes the frames it keeps.
#include <cstddef>
#include <cstdint>

namespace desktop {

// Whether frames of that V4L2 pixel format can be handed on.
bool frame_format_taken(uint32_t format);
// Whether its frames are JPEG images, handed on undecoded.
bool frame_is_jpeg(uint32_t format);
// Bytes a line of the format holds at least, for `width` pixels; 0 for the
// compressed formats, whose frames have no lines.
size_t frame_line_bytes(uint32_t format, int width);
// Converts a frame of `used` bytes (lines `line` bytes apart) into `bgra`,
// width × height × 4 bytes; false for a short frame and a JPEG one.
bool frame_to_bgra(uint32_t format, const unsigned char* src, size_t used, int width, int height, size_t line,
                   unsigned char* bgra);

} // namespace desktop
