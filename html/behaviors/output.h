#pragma once
// "output": shows a value as text in its element, formatted by the element's
// "type" ("text", "integer", "decimal"/"number", "currency", "date",
// "date-local", "time", "time-local", "enum"). A value its format cannot
// show gives the "novalue" (else "placeholder") text and :invalid; a
// negative number sets the attribute "negative". Settings are read at each
// set_value: changing them later shows only with the next value.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class output_ctl : public ctl {
public:
    output_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }
    const char* behavior_name() const override;
    int get_type() const override { return 38; }
    // A non-empty "value" attribute is the first value, as a string.
    bool attach(view& v, element* el) override;
    bool set_value(view& v, element* el, const tool::value& val) override;
    bool get_value(view& v, element* el, tool::value& out) override;
    // The element's only content becomes the text; queued for update only
    // when it changed.
    bool set_text(view& v, element& el, tool::wchars text) override;
    // Stores the value and shows it by the type's formatter.
    void output(view& v, element* el, const tool::value& val, tool::wchars type);

    tool::value value; // as set_value received it, unconverted
};

OSTREL_CTL_FACTORY(output_ctl, output_ctl_factory, "output");

} // namespace html::behavior
