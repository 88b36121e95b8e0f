#pragma once
// gool::exif: the EXIF orientation of a JPEG file, so that the decoded bitmap
// can be turned upright. Walks the marker segments up to the compressed scan
// and reads the first orientation tag of an APP1 "Exif" block; nothing else of
// EXIF is read. Every read stays inside the segment's bytes.
#include <cstddef>
#include <cstdint>
#include "tool/slice.h"

namespace gool {

// One byte from the front of the slice; 0 when it is empty.
unsigned char read_byte(tool::slice<unsigned char>& data);

// Numbers in the EXIF block's byte order (big-endian when the flag is set).
unsigned Get16u(const void* p, bool big_endian);
int Get32s(const void* p, bool big_endian);
unsigned Get32u(const void* p, bool big_endian);
// A directory entry's value as a number: formats 1 to 12 as TIFF defines them
// (rationals 0 when the denominator is 0); other formats answer 100.
double ConvertAnyFormat(const void* value, int format, bool big_endian);

class exif {
public:
    // Directories a block may lead to; links that revisit directories end there.
    static constexpr int max_directories = 32;

    // Sets `orientation` to the first orientation tag found (1 to 8; 0 when
    // there is none or it is out of range). True when the scan reached the
    // start of the compressed data; false when the data is not JPEG, ends
    // early or reaches the end-of-image marker first (a found orientation
    // stays).
    bool get_orientation(tool::slice<unsigned char>& data, int& orientation);

    // One APP1 block: `exif` is the segment's content (after its length
    // bytes), `segment_length` the length the segment declares. False when
    // the block is too short or its first-directory offset is refused.
    bool process_EXIF(tool::slice<unsigned char> exif, int segment_length, int* orientation);

    // Walks the directory at `dir` (inside `base`, which holds `length` bytes
    // from the TIFF header on) and its sub-directories below depth 5.
    // `count` counts orientation tags; `dirs_left` limits the directories walked.
    void process_EXIF_dir(const unsigned char* dir, const unsigned char* base, size_t length, int depth,
                          bool big_endian, int* count, int* orientation, int* dirs_left);
};

} // namespace gool
