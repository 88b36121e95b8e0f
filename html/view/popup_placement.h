#pragma once
// Where a popup window goes: the screen rectangle of a popup of a given size
// beside an anchor rectangle, from a placement value, the popup's
// "popup-attachment" and its margins, moved onto the work area of the screen
// and placed a second time on the other side when it had to move.
//
// Placement value: bits 0-15 an anchor keypad point (1..9, 7 top-left, 5
// centre, 3 bottom-right) or a predefined placement (2, 4, 6, 8, 18, 20, 22,
// 23, 24, 25, 32); bits 16-19 the popup's own keypad point put on the anchor
// point (0: the predefined placement; 10..15: no reference point). Bits
// 16-31 all set: the anchor is the point `at`, and bits 0-15 name the
// popup's keypad point put there.
#include <cstdint>
#include "html/view/iwindow.h"

namespace html {

// What placing needs, all in screen pixels.
struct popup_place_input {
    recti anchor;           // the anchor's box
    recti workarea;         // the work area of the container's screen
    sizei size;             // the popup's border box
    recti margins;          // the popup's used margins: s = (left, top), e = (right, bottom)
    pointi at;              // placement 32 and at a point: the point (already on screen)
    uint32_t attachment = 0; // "popup-attachment" 1..12, 0 when the style sets none
    int window_type = 2;
    bool rtl = false;       // the anchor is right-to-left
};

struct popup_place_result {
    recti rect;                  // the popup's border box on screen
    int attachment = 0;          // the attachment finally used (attachment mode)
    const char16_t* hpos = nullptr; // predefined placements: the "hpos" and "vpos" values
    const char16_t* vpos = nullptr;
};

// Places the popup. A predefined placement that had to move and has a
// retry writes the retry value back into `placement`. False for a value
// that names no placement: the rectangle then stays at the origin.
bool place_popup(const popup_place_input& in, uint32_t& placement, popup_place_result& out);

// The "popup-attachment" keyword of 1..12, else null.
const char16_t* popup_attachment_name(int attachment);

// Moves the rectangle into the screen rectangle for tooltips and popups
// (window types 1 and 2), shrinking it where it is larger; true when it did
// not have to move. Other window types stay where placed: false.
bool replace_on_screen(const recti& screen, recti& r, const recti& anchor, int window_type);
// Moves the rectangle into the work area of the window's screen (`area`
// when given, not empty); true when it did not have to move.
bool inscribe_to_screen(iwindow& w, recti& r, const recti& area);

// Puts keypad point n of r on p; a digit outside 1..9 leaves r alone.
void put_point(recti& r, int n, pointi p);
// Keypad point n of r (centres use integer halves); the origin for others.
pointi point_of(const recti& r, int n);

} // namespace html
