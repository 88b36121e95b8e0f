/*
 * Opens one frame window, loads the page into its view and then takes one of two ways: the
 * application's loop, or a single forced draw whose pixels can be saved.
 */
#include "window.h"
#include <cstdio>
#include <cstring>
#include "osx/application.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/cairo/image.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless_window.h"

namespace render {

int show_in_window(const tool::string& url, const char* png, int width, int height) {
    osx::app_factory();
    desktop::backend* desk = desktop::current();
    // The cast to headless_window further down rests on this test.
    const bool headless = !desk || std::strcmp(desk->name(), "headless") == 0;
    html::recti client(100, 100, 100 + width, 100 + height);
    osx::native_view* nv = osx::create_window(0x86, &client); // titled, resizable, main
    if (!nv || !nv->engine()) {
        std::fprintf(stderr, "render-html: no window could be made\n");
        return 1;
    }
    tool::handle<osx::view> v(nv->engine());
    v->set_window_title(tool::ustring(url));
    // A load that has not finished is only reported; the window is shown all the same.
    if (!v->load_url(url, false)) std::fprintf(stderr, "render-html: %s did not load at once\n", url.c_str());
    v->set_window_state(1);
    if (!headless) return osx::application::instance->run();

    auto* w = static_cast<desktop::headless_window*>(nv->window());
    w->draw();
    int code = 0;
    if (png && (!w->pixels || !w->pixels->write_png(png))) {
        std::fprintf(stderr, "render-html: cannot write %s\n", png);
        code = 1;
    }
    // Closed last, since the pixels are read through the window.
    w->close(true);
    return code;
}

} // namespace render
