#pragma once
// html::popup: a window of its own that shows one element of a view's
// document, its root, usually beside an anchor element (menus, drop-down
// lists, tooltips). The platform popup shows it in a native window and the
// back end paints it.
// todo: the view's popup list, closing, hit testing and user moves come
// with the view's popups; so far the popup holds its elements.
#include "html/view/iwindow.h"
#include "tool/weak.h"

namespace html {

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

    int32_t last_hit = 0;   // the code of the last hit test
    bool replacing = false; // the user moves or sizes the popup

protected:
    tool::handle<element> root_element;
    tool::handle<element> anchor_element;
    tool::weak_handle<element> saved_focus;
};

} // namespace html
