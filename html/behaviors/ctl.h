#pragma once
// html::ctl: a behavior attached to an element. Only the operations the
// document model calls are declared so far; the base answers "not handled".
//
// An element's behaviors form a list in attachment order (element::behavior,
// then each behavior's `next`); the first one that handles a request wins.
#include "html/dom/types.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {

class ctl : public tool::resource {
public:
    // Text requests: true when the behavior handled them.
    virtual bool set_text(view& v, element& el, tool::wchars text) { return false; }
    virtual bool get_text(view& v, element& el, tool::ustring& out) { return false; }
    virtual bool set_html(view& v, element& el, tool::bytes html) { return false; }

    tool::handle<ctl> next;
};

} // namespace html
