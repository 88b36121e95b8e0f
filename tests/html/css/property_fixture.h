#pragma once
// A document, a fresh style and an element context over them, for tests that
// apply declarations straight to the family handlers of html/css/property_apply.h.
// Values are read from text by the value parser, as style sheets read them.
#include <gtest/gtest.h>
#include "gool/fake_application.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"
#include "html/css/value_parser.h"
#include "html/dom/document.h"
#include "value_dump.h"

namespace html_test {

struct property_fixture : test::with_application {
    tool::handle<html::document> doc{new html::document()};
    html::element_context ctx{nullptr, doc.get()};
    tool::handle<html::style> st{html::style::create()};

    using handler = bool (*)(const html::element_context&, html::style&, unsigned,
                             tool::slice<tool::value>, html::style_bag*);
    bool apply(handler h, unsigned id, const char16_t* text, html::style_bag* bag = nullptr) {
        tool::array<tool::value> v = declared(text);
        return apply(h, id, v.items(), bag);
    }
    bool apply(handler h, unsigned id, tool::slice<tool::value> v, html::style_bag* bag = nullptr) {
        return h(ctx, *st, id, v, bag);
    }
    bool font(unsigned id, const char16_t* text) {
        return apply(html::set_font_text_property, id, text);
    }
    bool anim(unsigned id, const char16_t* text, html::style_bag* bag = nullptr) {
        return apply(html::set_animation_property, id, text, bag);
    }
    void fresh() { st = html::style::create(); }
};

inline std::string utf8(const tool::ustring& s) { return tool::string(s.chars()).c_str(); }

} // namespace html_test
