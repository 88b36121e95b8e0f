#pragma once
// A painter that writes down what layout asks it to paint, one line per
// call: "draw div#a 10,20", "background tr 0,0", "foreground tr 0,0",
// "outline div#a 10,20", "z-lower div#b 0,0",
// "z-upper ...", "outlines div#b 0,0". Installed for the life of the object.
#include <string>
#include <vector>
#include "html/dom/element.h"
#include "html/paint/element_painter.h"

namespace layout_test {

struct recording_painter : html::element_painter {
    recording_painter() { html::set_painter(this); }
    ~recording_painter() override { html::set_painter(nullptr); }

    void draw(html::view&, gool::graphics&, html::element& el, pointi p, bool) override {
        note("draw", el, p);
    }
    void draw_background_layer(html::view&, gool::graphics&, html::element& el, pointi p) override {
        note("background", el, p);
    }
    void draw_foreground_layer(html::view&, gool::graphics&, html::element& el, pointi p) override {
        note("foreground", el, p);
    }
    void draw_outline(html::view&, gool::graphics&, html::element& el, pointi p) override {
        note("outline", el, p);
    }
    void draw_outlines(html::view&, gool::graphics&, html::element& el, pointi p, bool, bool,
                       bool) override {
        note("outlines", el, p);
    }
    void draw_z(html::view&, gool::graphics&, html::element& el, pointi p, bool upper) override {
        note(upper ? "z-upper" : "z-lower", el, p);
    }
    bool has_z_items(const html::element& el) const override { return z_items; }

    void note(const char* what, html::element& el, pointi p) {
        lines.push_back(std::string(what) + " " + el.debug_signature().c_str() + " " +
                        std::to_string(p.x) + "," + std::to_string(p.y));
    }
    // The lines starting with `what`.
    std::vector<std::string> of(const std::string& what) const {
        std::vector<std::string> r;
        for (const std::string& l : lines)
            if (l.compare(0, what.size() + 1, what + " ") == 0) r.push_back(l);
        return r;
    }

    std::vector<std::string> lines;
    bool z_items = false;
};

} // namespace layout_test
