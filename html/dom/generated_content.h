#pragma once
// html::css_content: the generated parts an element's computed style gives
// it: the ::before, ::after, ::marker and ::shade elements (each null when
// absent), made by the style code when a pseudo-element applies.
#include "html/dom/element.h"

namespace html {

class css_content : public tool::resource {
public:
    ~css_content() override;

    tool::handle<element> before;
    tool::handle<element> after;
    tool::handle<element> marker;
    tool::handle<element> shade;
    tool::handle<tool::resource> extra; // further state of the style code
};

} // namespace html
