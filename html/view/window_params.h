#pragma once
// html::window_params: the parameters of a new window or view, built on the
// stack by a window creator and read by the view's constructor and `start`.
#include <cstdint>
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class view;

struct window_params {
    explicit window_params(uint16_t type = 5) : window_type(type) {}

    view* parent = nullptr;  // the owner window; null for a top-level one
    int32_t option = 255;    // creation flag 0x400 sets it to 1
    int32_t debug_mode = 255; // 1 on, 0 off, 255 inherit (the owner's, else the process default)
    int32_t third_option = 255; // the view keeps whether it is set
    tool::value parameters;   // the "parameters" value handed to a script window
    tool::value second_value; // a value of the creating script
    tool::value content;      // a JSX tree given as the window's "html"
    uint16_t window_type;    // a WINDOW_TYPE value
    int32_t state = 0;       // the initial window state
    int32_t direct = 255;
    uint8_t implicit_owner = 0; // the owner was taken from the creating script's window
    tool::ustring caption;
    tool::string url;        // the start URL
    tool::bytes html;        // start HTML text (not owned)
    int32_t x = int32_t(0x80000000u), y = int32_t(0x80000000u);
    int32_t width = int32_t(0x80000000u), height = int32_t(0x80000000u);
    int32_t alignment = 0;
    int32_t screen = int32_t(0x80000000u);
    uint8_t client = 0;      // the placement is of the client area
    uint8_t layered = 0;     // the view becomes layered at start
    uint8_t further_option = 0; // passed to the view at start
    uint8_t main_window = 0; // the application's main window
    int32_t features = -1;   // the most its documents' scripts may reach (html/dom/trust.h); -1 all
};

} // namespace html
