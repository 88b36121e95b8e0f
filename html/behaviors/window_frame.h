#pragma once
// html::behavior::window_frame_ctl ("window-frame"): the behavior a view
// attaches to itself when its document draws the window's frame. Elements
// play the frame by their role: "window-caption" moves the window (and
// toggles maximising on a double click), "window-icon" is the system menu,
// "window-corner" the resize grip, buttons whose role matches "window-min*"
// and "window-max*" minimise and maximise, "window-close" asks the window to
// close; the document's edge is the resize band.
//
// Hit-test codes: 1 client, 2 caption, 3 system menu, 9 maximise button,
// 10 left, 11 right, 12 top, 13 top-left, 14 top-right, 15 bottom,
// 16 bottom-left, 17 bottom-right.
#include "html/behaviors/ctl.h"
#include "html/view/iwindow.h"

namespace html::behavior {

class window_frame_ctl : public ctl {
public:
    window_frame_ctl();
    const char* behavior_name() const override { return "window-frame"; }
    int get_type() const override { return 1; }
    bool attach(view& v, element* el) override { return true; }
    void detach(view& v, element* el) override {}

    // The code at the view point `p`; `h` is the element there (null: found).
    // The band is only for a resizable window that is not full screen; an
    // element with a behavior of its own for the mouse, and everything in it,
    // is client area.
    virtual int hittest(view& v, element* el, pointi p, element* h);
    // The resize band: the root's "window-resizable" when it is a length,
    // else 4 pixels at 96 pixels per inch.
    virtual sizei border_band(view& v, element* el);

    using ctl::on;
    bool on(view& v, element* el, event_mouse& e) override;
    bool on(view& v, element* el, event_behavior& e) override;

    // Moves the window with the pointer until the button is released: the
    // view is replacing its UI meanwhile and the target holds the mouse
    // strictly. The loop's answer.
    bool drag_loop(view& v, event_mouse& e);
    // The same for a resize: the document holds the mouse, e's cursor shows.
    bool size_loop(view& v, event_mouse& e);

    bool moving = false;
    pointi move_start; // the press, view coordinates

private:
    // The nested loop of a move or resize, `captor` holding the mouse.
    bool replacement_loop(view& v, element* captor);
};

} // namespace html::behavior
