#pragma once
// html::css_content: the generated parts an element's computed style gives
// it: the ::before, ::after, ::marker and ::shade elements (each null when
// absent), made by the style code when a pseudo-element applies.
#include "html/dom/element.h"
#include "html/dom/text.h"

namespace html {

class css_content : public tool::resource {
public:
    ~css_content() override;

    // Clears the styles of ::before, ::after and the content text's block.
    void clear_style();

    tool::handle<element> before;
    tool::handle<element> after;
    tool::handle<element> marker;
    tool::handle<element> shade;
    // Text made from the element's own `content`, in place of its children.
    tool::handle<text> content_text;
    tool::handle<tool::resource> extra; // further state of the style code
};

// The one text argument of an attr() or parent-attr() call (parent_attr
// tells which), else null.
const tool::value* attr_argument(const tool::value& v, bool& parent_attr);
// The element whose attribute attr(n) (parent-attr(n)) reads: the element
// (its parent), where ::before, ::after and ::marker stand for their owner.
const element* attr_source(const element* el, bool parent_attr);
// The text of a content value: text as it is, attr(name) the element's
// attribute (its owner's for a generated part), parent-attr(name) the
// parent's (empty without one); attr() with other arguments its own text;
// empty for anything else.
tool::ustring content_value_text(const tool::value& content, const element* el);
// The tag's content model is 1, or the tag is PRE, DIV, DD, DT, LI, BODY,
// TD or TH: an editable one starts with a text a caret can stand in.
bool shall_contain_text_at_start(const element* el);
// Some content attr() or parent-attr() of the element's generated parts or
// own style, or of a descendant's, reads the attribute.
bool is_used_by_style_content(const element* el, tool::chars attr_name);

} // namespace html
