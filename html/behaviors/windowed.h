#pragma once
// html::behavior::windowed: makes its element the root of a window whose
// native view is a host's (a GtkWidget* here). The element and everything in
// it find that window as theirs; the platform keeps the host's view over the
// element's content box and hides it while the element is not visible. Only
// the host API attaches it (the style name "windowed" makes
// windowed_element). The engine never owns, releases or unparents the
// host's view.
#include "html/behaviors/ctl.h"
#include "html/view/iwindow.h"
#include "tool/weak.h"

namespace html::behavior {

class windowed : public ctl, public iwindow, public tool::resource_x<windowed> {
public:
    // Registers the window in the view's list of windows (under its lock)
    // and makes the element its root.
    windowed(view& v, void* host_view, element* el);

    // --- ctl.
    const char* behavior_name() const override { return " window"; }
    int get_type() const override { return 37; }
    // Style changes never drop it: only the host takes it off.
    bool is_permanent() const override { return true; }
    bool attach(view& v, element* el) override { return true; }
    // Clears the root and takes the window out of the view's list.
    void detach(view& v, element* el) override;

    // --- iwindow: a child window inside its view's window, with the
    // element's geometry.
    element* root() const override { return pel.ptr(); }
    void root(element* el) { pel = el; }
    bool is_child_window() const { return true; }
    void* host_view() const { return hview; }
    // Replaces the host's view; no attach or detach notification.
    void bind_host_view(void* v) { hview = v; }
    pointi screen_pos() override;
    pointi client_screen_pos() override { return screen_pos(); }
    pointi cursor_pos() override;
    sizei client_dim() override;
    sizei window_dim() override { return client_dim(); }
    void invalidate(const recti& r) override;
    void update() override;
    recti screen_workarea() override;

    // --- tool::resource.
    tool::chars class_name() const override { return tool::chars("windowed"); }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return !m || m == marker(); }

private:
    view* owner_view() const;
    void* hview = nullptr;
    // Weak: an element that dies without a detach leaves no dangling root,
    // and the view's next re-placing drops the window.
    tool::weak_handle<element> pel;
};

// The element's first host-view behavior, or null.
windowed* windowed_of(const element* el);
// Gives the element the host's view as its window (a second view replaces
// the first in the one behavior), or with null takes the behavior off; a
// null view for an element without one does nothing. On the view's thread.
void attach_host_view(view& v, element* el, void* host_view);

} // namespace html::behavior
