#pragma once
// Renders an HTML document to pixels: the real parser, the cascade with the
// stock sheets, layout and element painting, into a raster image of the
// client size. The view it uses is headless, with real fonts and shaping.
#include "platform/cairo/image.h"
#include "tool/string.h"

namespace render {

// The document of the UTF-8 bytes at `url`, painted over white into a new
// width × height image; null when no image of that size can be made.
// `messages` receives the view's diagnostics, one per line.
// The "file:" URL of a path as given on a command line: a relative path is
// made absolute against the current folder, so that the page's own relative
// URLs ("../img.png") resolve beside it; a URL stays as it is.
tool::string file_url(const char* path);

tool::handle<raster::image> render_html(tool::bytes html, const tool::string& url, int width, int height,
                                        tool::string* messages = nullptr);

} // namespace render
