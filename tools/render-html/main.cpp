// render-html: renders an HTML file through the parser, the cascade with the
// stock sheets, layout and painting into a PNG.
//   render-html in.htm out.png [width height]      (800 × 600 by default)
//   render-html --window in.htm [out.png] [width height]
// The second form shows the page in a frame window through the window's
// device; without a display it writes that window's first frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "render.h"
#include "window.h"
#include "tool/url.h"

namespace {

int window_mode(int argc, char** argv) {
    // --window in.htm [out.png] [width height]
    const char* png = argc == 4 || argc == 6 ? argv[3] : nullptr;
    const int sized = argc == 5 ? 3 : argc == 6 ? 4 : 0;
    const int width = sized ? std::atoi(argv[sized]) : 800;
    const int height = sized ? std::atoi(argv[sized + 1]) : 600;
    if (argc < 3 || argc > 6 || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "usage: render-html --window in.htm [out.png] [width height]\n");
        return 2;
    }
    return render::show_in_window(render::file_url(argv[2]), png, width, height);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--window") == 0) return window_mode(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: render-html in.htm out.png [width height]\n");
        return 2;
    }
    const int width = argc == 5 ? std::atoi(argv[3]) : 800;
    const int height = argc == 5 ? std::atoi(argv[4]) : 600;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "render-html: the size must be 1 to 8192 pixels a side\n");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "render-html: cannot read %s\n", argv[1]);
        return 1;
    }
    tool::array<unsigned char> bytes;
    unsigned char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.push(buf, n);
    std::fclose(f);

    tool::string messages;
    tool::handle<raster::image> img =
        render::render_html(bytes.items(), render::file_url(argv[1]), width, height, &messages);
    if (!messages.is_empty()) std::fputs(messages.c_str(), stderr);
    if (!img || !img->write_png(argv[2])) {
        std::fprintf(stderr, "render-html: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
