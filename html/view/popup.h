#pragma once
// html::popup: a window of its own that shows one element of a view's
// document, its root, usually beside an anchor element (menus, drop-down
// lists, tooltips). The platform popup shows it in a native window and the
// back end paints it.
#include "html/view/iwindow.h"
#include "tool/weak.h"

namespace html {

class view;

class popup : public iwindow {
public:
    popup();
    ~popup() override;

    element* root() const override;
    virtual void root(element* el);
    element* anchor() const override;
    void anchor(element* el) override;
    element* pfocus() const override;
    virtual void pfocus(element* el);

    // Popups have no frame type, cannot be activated, minimised or maximised.
    bool set_frame_type(int type) override { return false; }
    bool activate(bool bring_to_front) override { return false; }
    bool set_minimizable(bool on) override { return false; }
    bool set_maximizable(bool on) override { return false; }
    bool set_enabled(bool on) override { return false; }
    // A native window drag never moves a popup; the size is the element's.
    virtual bool perform_window_move() { return false; }
    virtual bool perform_window_size(int edge) { return false; }

    // The window code at the point (window coordinates): the root answers
    // "mousehittest" with a number or a name; 18 "auto" makes the outline
    // band around the root the resize borders. 0 without an answer.
    int hit_test(view& v, pointi p);
    // The user starts / ends moving or sizing the window: "replacementstart"
    // / "replacementend" posted to the root with "move" after a caption hit,
    // else "size".
    virtual void on_start_ui_replacement();
    virtual void on_end_ui_replacement();
    // Blur-behind codes: a value without blur stores 0; one without a
    // placement bit gets 0x100. False when nothing changed.
    bool set_blurbehind(uint32_t code) override;
    // Popups of element-window mode 3 leave their anchor free (it does not
    // get owns-popup).
    virtual bool owns_anchor() const { return mode != 3; }

    // From the root's content box out to the window's edges: its outline
    // box, or its border box alone where the window leaves the outline and
    // shadow out (a screen without a compositor would show them black).
    recti window_distance(view& v) const;

    int mode = 0;           // the element-window mode it was shown with
    int32_t last_hit = 0;   // the code of the last hit test
    bool replacing = false; // the user moves or sizes the popup
    bool border_box_only = false;

protected:
    tool::handle<element> root_element;
    tool::handle<element> anchor_element;
    tool::weak_handle<element> saved_focus;
};

// The element still stands in its document (each link up to it held): an
// element a script has since replaced has no place to show a popup at.
bool still_in_document(const element* el);

// Closes every menu or tooltip of the view that neither holds the element
// nor is anchored where it is: a press elsewhere ends them.
void close_popups_apart_from(view& v, element* el);

} // namespace html
