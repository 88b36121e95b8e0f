#pragma once
// html::behavior::highlighted_ctl: the "highlighter" the view attaches to the
// element that inspection tools point at. It only remembers that element;
// drawing the mark over it is the behaviors' own work.
// todo: the stock "highlight.png" overlay comes with the behaviors.
#include "html/behaviors/ctl.h"
#include "tool/weak.h"

namespace html::behavior {

class highlighted_ctl : public ctl {
public:
    const char* behavior_name() const override { return "highlighter"; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    bool is_external() const override { return true; }

    tool::weak_handle<element> el; // the element marked, or none
};

} // namespace html::behavior
