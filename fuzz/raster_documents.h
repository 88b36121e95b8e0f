#pragma once
// What the fuzz targets that load and lay out documents need once in a
// process: the engine's debug output kept quiet, the tag and attribute
// symbols, and the raster application (fonts, text measuring, the stock
// behaviors).
#include "html/dom/tag.h"
#include "tool/debug.h"
#include "xgl/application.h"

inline void start_raster_documents() {
    static const bool started = [] {
        tool::setup_debug_output(nullptr, nullptr);
        html::init_symbols(true);
        xgl::app_factory();
        return true;
    }();
    (void)started;
}
