#pragma once
// A document that records the images and cursors styles ask it for, and a
// reader of declaration values for the image and background tests.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gool/cursor.h"
#include "html/css/css_istream.h"
#include "html/css/value_parser.h"
#include "html/dom/document.h"
#include "value_dump.h"
#include "tool/debug.h"

namespace html_test {

class image_doc : public html::document {
public:
    image_doc() : html::document(tool::string("file:///doc/index.htm")) {}

    html::image_ref register_image(tool::string& url) override { return record("image", url); }
    html::image_ref register_path_image(const tool::string& path) override { return record("path", path); }
    html::image_ref register_icon_image(const tool::string& name) override { return record("icon", name); }
    html::image_ref register_image_fragment(const tool::ustring& map, const tool::ustring& part) override {
        return record("fragment", tool::string(map) + "/" + tool::string(part));
    }
    tool::handle<gool::cursor> load_cursor(const tool::string& url, const gool::geom::size_t<int>* hot) override {
        char spot[32] = "-";
        if (hot) std::snprintf(spot, sizeof spot, "%d,%d", hot->x, hot->y);
        calls.push_back("cursor " + std::string(url.c_str()) + " " + spot);
        return new gool::cursor(url, hot ? *hot : gool::geom::size_t<int>());
    }

    // A record per registration, its URL kept in the record.
    html::image_ref record(const char* kind, const tool::string& url) {
        calls.push_back(std::string(kind) + " " + url.c_str());
        html::image_ref ref;
        ref.rec = new html::image_rec();
        ref.rec->url = url;
        return ref;
    }

    std::vector<std::string> calls;
};

// Collects the diagnostics written while it lives.
struct diagnostics {
    diagnostics() { tool::setup_debug_output(this, collect); }
    ~diagnostics() { tool::setup_debug_output(nullptr, tool::default_debug_printer); }
    static void collect(void* self, unsigned subsystem, unsigned severity, const char16_t* text, unsigned n) {
        auto* d = static_cast<diagnostics*>(self);
        d->lines.push_back(std::to_string(subsystem) + ":" + std::to_string(severity) + " " +
                           tool::string(tool::wchars(text, n)).c_str());
    }
    std::vector<std::string> lines;
};

} // namespace html_test
