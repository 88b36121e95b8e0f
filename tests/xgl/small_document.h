#pragma once
// The small document the window tests show: a coloured page, a coloured
// block and a line of text, with the pixels where each colour must be.
#include <cstdint>

namespace test {

inline constexpr char small_document[] =
    "<html style='background:#336699'><body style='margin:0;padding:20px'>"
    "<div style='width:100px;height:50px;background:#cc3322'></div>"
    "<p style='margin:0;color:#ffffff;font-size:20px'>Hello window</p>"
    "</body></html>";

inline constexpr struct {
    int x, y;
    uint32_t argb;
} small_document_pixels[] = {
    {5, 5, 0xFF336699},     // the page
    {300, 250, 0xFF336699}, // the page, far from the content
    {20, 20, 0xFFCC3322},   // the block's corner
    {119, 69, 0xFFCC3322},  // and its opposite corner
    {120, 70, 0xFF336699},  // just outside it
};

} // namespace test
