#pragma once
// html::element_context: the view, element and style against which colour
// functions, length() and var() references are evaluated. Built on the stack
// for one evaluation; it holds the element alive meanwhile.
//
// Colour functions: rgb, rgba, hsl, hsv, tint, morph, color and currentcolor
// (names compared exactly). Implementation: element_context.cpp (the context,
// colour text), color_functions.cpp (the functions).
#include "gool/color.h"
#include "html/dom/context.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace html {

class size_v;

struct element_context : public document_context {
    element_context(view* v, element* el, const style* st = nullptr);
    element_context(view& v, element* el, const style* st = nullptr)
        : element_context(&v, el, st) {}
    ~element_context() override;
    element_context(const element_context&) = delete;
    element_context& operator=(const element_context&) = delete;

    virtual element* pelement() const { return el; }
    virtual const style* pstyle() const { return st; }

    // A colour function is evaluated first; then the colour now, 0 for none.
    gool::argb color_value(const tool::value& v) const;
    // A length() call is evaluated first; then the length (numbers as numbers).
    size_v length_value(const tool::value& v) const;

    element* el; // counted
    const style* st;
};

// A colour (tag 19), the undefined value, or the call itself when it cannot be
// evaluated here ("rgb" with unreadable channels, "currentcolor" without a
// style), so that a later context with a style can do it.
tool::value resolve_color_function(const element_context& ctx, const tool::value& call);
// length(--name, default): the variable's value, else the default.
tool::value resolve_length_function(const element_context& ctx, const tool::value& call);
// A colour value, or a call of one of the colour functions.
bool is_color_value(const tool::value& v);
// True when the call's name is one of the colour functions.
bool is_color_function_name(tool::wchars name);

// "transparent", "rgb(r,g,b)" or "rgba(r,g,b,NN%)" (system colours print
// their current channels); empty for no colour.
tool::ustring to_string(gool::color_v c);
// "none" is transparent white, "inherit" the inherit word, anything else is
// lower-cased and read as colour text; `out` is no colour when it fails.
void from_string(gool::color_v& out, tool::wchars text);

} // namespace html
