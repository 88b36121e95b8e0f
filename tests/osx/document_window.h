#pragma once
// A headless frame window at (100, 100) with a 400 × 300 client area showing
// the markup as file:///app/index.htm; null when it could not be made.
#include <string>
#include "html/view/window_params.h"
#include "osx/view.h"
#include "osx/window.h"

namespace osx_test {

inline tool::handle<osx::view> open_document(const std::string& markup) {
    html::window_params p(html::FRAME_WINDOW);
    p.x = 100, p.y = 100, p.width = 400, p.height = 300;
    p.url = "file:///app/index.htm";
    p.html = tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size());
    return osx::create_frame(p);
}

} // namespace osx_test
