#pragma once
// Shaping and bidi levels over HarfBuzz and ICU, for the platform's text
// analysis. No library header shows here.
//
//   paragraph_levels: ICU's embedding level of every UTF-16 unit (even left
//   to right, odd right to left) for a paragraph of the given base direction.
//   shape: one item (a range of one font, direction and script) shaped with
//   the whole paragraph as context; glyphs come back in logical order
//   (clusters ascending) also for right-to-left items, offsets with y down.
#include <cstdint>
#include "tool/array.h"
#include "tool/string.h"

namespace fonts {
class scaled_face;
}

namespace shaping {

// False (levels all the base level) when ICU refuses the text.
bool paragraph_levels(tool::wchars text, bool rtl, uint8_t* levels);

// The script of a code point as a HarfBuzz script tag; 0 for the common,
// inherited and unknown scripts, which take their neighbours' script.
uint32_t script_of(unsigned code_point);

struct glyph {
    uint32_t id = 0;
    uint32_t cluster = 0; // the UTF-16 index of the cluster's first unit
    float advance = 0;
    float dx = 0, dy = 0;
};

struct item {
    uint32_t start = 0;
    uint32_t length = 0;
    bool rtl = false;
    uint32_t script = 0;   // 0: let HarfBuzz guess
    bool ligatures = true; // false turns "liga" and "clig" off
    tool::chars language;  // BCP 47, may be empty
};

// Appends the item's glyphs to `out`; a null face appends nothing.
void shape(fonts::scaled_face* face, tool::wchars text, const item& it, tool::array<glyph>& out);

} // namespace shaping
