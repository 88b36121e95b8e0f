#pragma once
// Element trees with hand-set layout data for the element geometry tests:
// every element gets a private style record and layout data the tests fill
// in field by field.
#include <gtest/gtest.h>
#include <vector>
#include "../fake_view.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/document.h"
#include "html/layout/block.h"
#include "html/layout/layout_data.h"

namespace geometry_test {

using html::recti;
using html::pointi;
using html::sizei;
using html::size_v;
using html_test::eh;
using E = html::element;

inline size_v px(int n) { return size_v(n * 1000, size_v::PX); }
inline size_v pct(int n) { return size_v(n * 1000, size_v::PR); }
inline size_v flex(int thousandths) { return size_v(thousandths, size_v::SP); }
inline size_v keyword(int code) { return size_v(code, size_v::KEYWORD); }
enum { KW_AUTO = 11, KW_MIN_CONTENT = 13, KW_MAX_CONTENT = 14 };

using styled = html_test::styled_element;

// A layout kind that records what it is asked and answers fixed sizes.
struct recording_kind : html::layout_class {
    html::LAYOUT_KIND kind() const override { return html::LAYOUT_BLOCK; }
    int layout_width(html::view& v, E& el, int w) const override {
        widths.push_back(w);
        el.layout->width = el.layout->laid_out_width = w;
        // Measured as a real kind measures: its content sizes are known after.
        if (el.layout->min_content_width == html::UNDEFINED_INT) calc_intrinsic_widths(v, el);
        el.layout->min_content_height = el.layout->max_content_height = height;
        return height;
    }
    int layout_height(html::view&, E& el, int h) const override {
        heights.push_back(h);
        el.layout->height = el.layout->laid_out_height = h;
        return el.layout->width;
    }
    int auto_width(html::view&, E&) const override { return auto_w; }
    int auto_height(html::view&, E&) const override { return auto_h; }
    void calc_intrinsic_widths(html::view&, E& el) const override {
        el.layout->min_content_width = min_w;
        el.layout->max_content_width = max_w;
    }
    mutable std::vector<int> widths, heights;
    int height = 0;
    int auto_w = html::UNDEFINED_INT, auto_h = html::UNDEFINED_INT;
    int min_w = 0, max_w = 0;
};

struct fixture : ::testing::Test {
    html_test::fake_view v;
    tool::handle<html::document> doc;
    recording_kind rec;

    fixture() : doc(new html::document()) {
        doc->pview(&v);
        doc->style = html::style::create();
        doc->style->display = 3;
        html::block::instance().setup_on(v, *doc);
        settle(doc.get());
    }
    // Hand-set layouts are current: check_layout keeps them.
    static void settle(E* e) {
        e->flags |= E::LAYOUT_SET | E::LAYOUT_SET_KIND;
        e->layout->content_ready = true;
    }
    ~fixture() override { doc->pview(nullptr); }

    // A block child of `parent` (the document when null) at (x, y), w × h.
    eh add(E* parent, int x, int y, int w, int h, unsigned tag = html::tag::DIV) {
        eh e(new styled(tag));
        e->style = html::style::create();
        e->style->display = 3;
        (parent ? parent : doc.get())->append(e.get(), nullptr);
        html::block::instance().setup_on(v, *e);
        settle(e.get());
        html::layout_data& d = *e->layout;
        d.x = x, d.y = y, d.width = w, d.height = h;
        return e;
    }
    // An element laid out by the recording kind.
    eh recorded(int w, int h) {
        eh e = add(nullptr, 0, 0, w, h);
        e->kind = &rec;
        return e;
    }
    static void set_edges(E* e, int16_t border, int32_t padding, int32_t margin) {
        for (int i = 0; i < 4; ++i) {
            e->layout->border_outer[i] = border;
            e->layout->padding_outer[i] = padding;
            e->layout->margin[i] = margin;
        }
    }
};

inline tool::handle<html::transforms> translation(int x, int y) {
    auto* t = new html::x_translation();
    t->x = px(x);
    t->y = px(y);
    tool::handle<html::transforms> l(new html::transforms());
    l->steps.push(tool::handle<html::transform_t>(t));
    return l;
}

} // namespace geometry_test
