/*
 * Holds the view, element and style for one evaluation and turns style values into colours and
 * lengths, with colour functions and length() calls resolved before the value is converted. The
 * element is counted: the constructor adds a reference and the destructor releases it. The free
 * functions translate colours to text and back without needing a context.
 */
#include "html/css/element_context.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "tool/function_value.h"
#include "tool/value_text.h"

namespace html {

// The document comes from the element, so a context without an element has a null document even
// when it has a view.
element_context::element_context(view* v, element* e, const style* s)
    : document_context(e ? e->doc() : nullptr, v), el(e), st(s) {
    if (el) el->add_ref();
}

element_context::~element_context() {
    if (el) el->release();
}

gool::argb element_context::color_value(const tool::value& v) const {
    tool::value c = v.is_function() && is_color_function_name(v.get_function()->name.chars())
                        ? resolve_color_function(*this, v)
                        : v;
    gool::color_v word;
    gool::color_v::from_value(c, word);
    return word.to_argb();
}

size_v element_context::length_value(const tool::value& v) const {
    size_v out;
    if (v.is_function() && v.get_function()->name == tool::wchars(u"length"))
        out.set(resolve_length_function(*this, v), size_v::AS_NUMBER);
    else
        out.set(v, size_v::AS_NUMBER);
    return out;
}

tool::ustring to_string(gool::color_v c) {
    if (c.is_undefined()) return tool::ustring();
    if (c.is_literal()) return tool::color_to_string(tool::value::make_color_word(c.word));
    gool::argb a = c.to_argb();
    gool::color_v literal = gool::color_v::literal(gool::red_of(a), gool::green_of(a),
                                                   gool::blue_of(a), gool::alpha_of(a));
    return tool::color_to_string(tool::value::make_color_word(literal.word));
}

void from_string(gool::color_v& out, tool::wchars text) {
    // Reset first, so that a return on unreadable text leaves no colour behind. The two words
    // below are compared before any lowering, so only their lower-case spelling matches.
    out = gool::color_v();
    if (text.is_empty()) return;
    if (text == tool::wchars(u"none")) {
        out = gool::color_v(0xFFFFFFFF);
        return;
    }
    if (text == tool::wchars(u"inherit")) {
        out = gool::color_v::inherit();
        return;
    }
    // Colour text is ASCII: short texts are lowered on the stack, and a
    // character above 127 cannot be part of a colour.
    char lower[64];
    // Texts of up to 63 characters take this path; longer ones are lowered in an allocated copy
    // below.
    if (text.length < sizeof lower) {
        for (size_t i = 0; i < text.length; ++i) {
            char16_t c = text[i];
            if (c > 127) return;
            lower[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        out = gool::parse_color(tool::chars(lower, text.length));
        return;
    }
    tool::ustring folded(text);
    folded.to_lower();
    out = gool::parse_color(tool::string(folded).chars());
}

} // namespace html
