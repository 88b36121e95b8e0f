#pragma once
// Containers of a row kind (or any kind) with leaf children whose intrinsic
// widths the test gives.
#include <map>
#include "html/dom/tag.h"
#include "layout_fixture.h"

namespace layout_test {

struct rows : fixture {
    rows() { doc->style->display = 3; } // visible all the way up
    // Makes `parent` of the kind and pushes the children (blocks) into it.
    void lay_kind(const html::layout_class& k, html::element* parent,
                  std::initializer_list<html::element*> kids) {
        if (!parent->parent.ptr()) doc->append(parent, nullptr);
        k.setup_on(v, *parent);
        settle(parent);
        for (html::element* c : kids) {
            if (!c->parent.ptr()) parent->append(c, nullptr);
            html::block::instance().setup_on(v, *c);
            settle(c);
            parent->layout->push(v, parent, c);
            auto i = widths.find(c);
            if (i != widths.end()) {
                c->layout->min_content_width = i->second.first;
                c->layout->max_content_width = i->second.second;
            }
        }
    }
    // A leaf whose min- and max-content widths are given.
    eh leaf(const char16_t* id, int min, int max, int h = 10) {
        eh c = make(html::tag::DIV, id);
        c->style->height = px(h);
        widths[c.get()] = {min, max};
        return c;
    }
    std::map<html::element*, std::pair<int, int>> widths;
    std::string run(html::element* el, int width) {
        el->layout_width(v, width);
        el->layout_height(v, el->layout->min_content_height);
        return dump(el);
    }
};

} // namespace layout_test
