#pragma once
// Trees of elements laid out by hand for layout tests: each element gets a
// private style record that tests fill in field by field, and a text dump of
// a laid-out subtree to compare against.
#include <gtest/gtest.h>
#include <string>
#include "../fake_view.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/layout/block.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "tool/value.h"

namespace layout_test {

using html::size_v;
using html_test::eh;

inline size_v px(int n) { return size_v(n * 1000, size_v::PX); }
inline size_v pct(int n) { return size_v(n * 1000, size_v::PR); }
inline size_v flex(int thousandths) { return size_v(thousandths, size_v::SP); }
inline size_v keyword(int code) { return size_v(code, size_v::KEYWORD); }

// An element with its own style record (display block unless told).
inline eh make(unsigned tag, const char16_t* id = nullptr) {
    eh e(new html_test::styled_element(tag));
    if (id) e->atts.set(html::ATTR_ID, tool::wchars(id));
    e->style = html::style::create();
    e->style->display = 3;
    return e;
}

inline const char* kind_name(html::LAYOUT_KIND k) {
    switch (k) {
    case html::LAYOUT_BLOCK:
        return "block";
    case html::LAYOUT_VERTICAL:
        return "vertical";
    case html::LAYOUT_HORIZONTAL:
        return "horizontal";
    case html::LAYOUT_HORIZONTAL_WRAP:
        return "horizontal-wrap";
    case html::LAYOUT_VERTICAL_WRAP:
        return "vertical-wrap";
    case html::LAYOUT_GRID:
        return "grid";
    case html::LAYOUT_TABLE:
        return "table";
    case html::LAYOUT_TABLE_FIXED:
        return "table-fixed";
    case html::LAYOUT_STACK:
        return "stack";
    case html::LAYOUT_TEXT_BLOCK:
        return "text";
    case html::LAYOUT_TABLE_ROW:
        return "table-row";
    case html::LAYOUT_TABLE_BODY:
        return "table-body";
    case html::LAYOUT_NONE:
        return "none";
    case html::LAYOUT_IMAGE:
        return "image";
    case html::LAYOUT_SVG_ROOT:
        return "svg";
    case html::LAYOUT_SVG_ELEMENT:
        return "svg-element";
    case html::LAYOUT_DETACHED:
        return "detached";
    }
    return "?";
}

inline std::string measure(int32_t v) { return v == html::UNDEFINED_INT ? "-" : std::to_string(v); }

// One line per element of the laid-out subtree, indented by depth:
//   div#a block 0,0 280x0 m=10,0,10,0
// position, content size and margins (left, top, right, bottom); "-" for
// a measure not taken. The children are the layout's (ui_content_children).
inline void dump(const html::element* e, std::string& out, int depth = 0) {
    const html::layout_data& d = *e->layout;
    out += std::string(size_t(depth) * 2, ' ');
    out += e->debug_signature().c_str();
    out += ' ';
    out += kind_name(e->layout_kind());
    out +=
        ' ' + measure(d.x) + ',' + measure(d.y) + ' ' + measure(d.width) + 'x' + measure(d.height);
    out += " m=" + std::to_string(d.margin[0]) + ',' + std::to_string(d.margin[1]) + ',' +
           std::to_string(d.margin[2]) + ',' + std::to_string(d.margin[3]) + '\n';
    tool::array<tool::handle<html::element>> kids;
    e->ui_content_children(kids);
    for (const auto& k : kids)
        dump(k.get(), out, depth + 1);
}

inline std::string dump(const html::element* e) {
    std::string s;
    dump(e, s);
    return s;
}

// The children a block laid out, one word each: the tag and id, or
// "anon(n)" for an anonymous paragraph of n nodes.
inline std::string laid_out_children(const html::element& el) {
    std::string s;
    for (int i = 0; i < html::block::n_ui_children(el); ++i) {
        html::element* c = html::block::ui_child(el, i);
        if (!s.empty()) s += ' ';
        if (c->flags & html::element::ANONYMOUS)
            s += "anon(" + std::to_string(c->children.size()) + ")";
        else
            s += c->debug_signature().c_str();
    }
    return s;
}

// Marks a layout set up by hand as current, so that check_layout keeps it.
inline void settle(html::element* e) {
    e->flags |= html::element::LAYOUT_SET | html::element::LAYOUT_SET_KIND;
    e->layout->content_ready = true;
}

// A view, a document attached to it, and helpers to build block trees.
struct fixture : ::testing::Test {
    html_test::fake_view v;
    tool::handle<html::document> doc;

    fixture() : doc(new html::document()) {
        doc->pview(&v);
        doc->style = html::style::create();
    }
    ~fixture() override { doc->pview(nullptr); }

    // Makes `parent` a block and pushes the children into its layout.
    void lay(html::element* parent, std::initializer_list<html::element*> kids) {
        lay_as(html::block::instance(), parent, kids);
    }
    // The same with `parent` of kind k (children stay blocks).
    template <class List>
    void lay_as(const html::layout_class& k, html::element* parent, const List& kids) {
        k.setup_on(v, *parent);
        settle(parent);
        for (const auto& c : kids) {
            html::element* e = &*c;
            if (!e->parent.ptr()) parent->append(e, nullptr);
            html::block::instance().setup_on(v, *e);
            settle(e);
            parent->layout->push(v, parent, e);
        }
    }
    // Measures the vertical margins of the elements (block layout does it
    // before it asks for gaps).
    void measure_y(std::initializer_list<html::element*> els) {
        for (html::element* e : els)
            e->measure_borders_y(v, {0, 0});
    }
};

} // namespace layout_test
