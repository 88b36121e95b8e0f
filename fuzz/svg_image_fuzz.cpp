// Bytes to SVG image: the document is parsed in a host page's view, laid
// out, rasterised and drawn through a fragment, then its queued changes run.
// (The bitmap decoders have their own, much faster target: image_create_fuzz.)
#include <cstdint>
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/dom/document.h"
#include "html/svg/svg_image.h"
#include "../bench/html/quiet_view.h"
#include "tool/debug.h"
#include "xgl/application.h"

namespace {

// A view without a window: what SVG documents are parsed and laid out in.
using html_bench::quiet_view;

// Rasterising is costly for big pictures; sizes stay small.
void exercise_svg(html::svg_image* svg) {
    gool::sizei d = svg->dim();
    gool::sizei at(d.x > 0 && d.x < 64 ? d.x : 16, d.y > 0 && d.y < 64 ? d.y : 16);
    (void)svg->get_bitmap(nullptr, at);
    tool::handle<gool::image> part = svg->get_fragment("a");
    if (part) (void)part->get_drawable(nullptr, gool::sizei(8, 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Held for the life of the process and never released: releasing at exit
    // would run after the locks the view's application needs are gone.
    static html::document* host = nullptr;
    static quiet_view* view = nullptr;
    static const bool ready = [] {
        tool::setup_debug_output(nullptr, nullptr);
        xgl::app_factory();
        html::install_svg_reader();
        view = new quiet_view();
        view->add_ref();
        host = new html::document(tool::string("file:///fuzz/page.htm"));
        host->add_ref();
        host->pview(view);
        return true;
    }();
    (void)ready;
    tool::handle<gool::image> img = gool::image::create(tool::bytes(data, size), "file:///fuzz/image.svg", host);
    auto* svg = dynamic_cast<html::svg_image*>(img.get());
    if (!svg) return 0;
    exercise_svg(svg);
    img = nullptr;
    // What a window's painting and idle passes do: queued changes and
    // posted events hold the document's elements until they run, and a
    // view without a window never runs them.
    view->commit_update(false);
    view->on_idle();
    return 0;
}
