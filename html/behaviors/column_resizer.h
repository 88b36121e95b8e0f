#pragma once
// "column-resizer": on an element holding a table (or on the table), the
// trailing edges of the table head's cells become grips. Over a grip the
// pointer shows the horizontal-resize cursor; dragging one sets the cell's
// width as a runtime style in physical pixels, lays the table out again and
// posts "statechange" (149) from the cell. The drag runs the view's nested
// event loop with the mouse captured by the cell, so timers and painting go
// on meanwhile. A double (triple) click on a grip sends "doubleclick-gap"
// ("tripleclick-gap") to the cell, so that a script may fit the column.
#include "html/behaviors/buttons.h"

namespace html::behavior {

class column_resizer_ctl : public ctl {
public:
    enum : int { STATE_CHANGED = 149, CUSTOM = 0xF0 };

    column_resizer_ctl() { subscription = HANDLE_ALL_BUT_SIZE; }

    using ctl::on;
    const char* behavior_name() const override;
    void detach(view& v, element* el) override { cell.reset(); }
    bool on(view& v, element* el, event_mouse& e) override;
    // Every mouse event while a drag runs.
    virtual bool on_tracking(view& v, element* el, event_mouse& e);
    element* get_reconciliation_target(element* el) override { return el; }

    // Whether a grip lies under the event's pointer; one found becomes `cell`.
    bool find_grip(view& v, element* el, event_mouse& e);

    bool tracking = false;
    tool::handle<element> cell;
    int32_t grab_offset = 0;

private:
    // The drag's loop: true when it ended by mouse-up or by the loop's own end.
    bool start_drag(view& v, element* el);
    // Applies the width wanted for `cell`; false when the table was not found.
    bool resize_to(view& v, element* el, int content_width);
};

OSTREL_CTL_FACTORY(column_resizer_ctl, column_resizer_ctl_factory, "column-resizer");

} // namespace html::behavior
