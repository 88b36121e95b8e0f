#pragma once
// A document shown in a recording view, with helpers to parse sheets into
// its bag and to resolve an element's cascade input as the style assembly does.
#include <string>
#include "../fake_view.h"
#include "html/css/element_context.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"

namespace html_test {

struct sheet_fixture {
    sheet_fixture() : doc(new html::document(tool::string("URL"))) { doc->pview(&view); }

    html::style_bag& bag() { return *doc->get_style_bag(); }
    void parse(const char16_t* text, const char* key = "A") {
        html::parse_style_sheet(tool::string(key), tool::wchars(text), doc.get(),
                                tool::string("URL"), {});
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : view.messages)
            out.push_back(m.text);
        return out;
    }

    fake_view view;
    tool::handle<html::document> doc;
};

inline unsigned prop(const char* name) { return html::cssa::lookup(name); }
inline int64_t red() { return gool::color_v::literal(255, 0, 0).word; }
inline int64_t blue() { return gool::color_v::literal(0, 0, 255).word; }

// The normal declarations of every item, then (when asked and present) the
// important ones, onto a fresh style.
inline tool::handle<html::style> apply(const html::style_list& list, html::element* e,
                                       bool important) {
    tool::handle<html::style> st(html::style::create());
    html::element_context ctx(nullptr, e);
    for (const auto& it : list.items)
        it.bag->apply_variables(ctx, *st);
    for (const auto& it : list.items)
        it.bag->apply_to(ctx, *st, it.parts, false);
    if (important && list.important_count)
        for (const auto& it : list.items)
            it.bag->apply_to(ctx, *st, it.parts, true);
    return st;
}

} // namespace html_test
