// The host-view behavior: an element whose window is a host's native view.
#include "html/behaviors/windowed.h"
#include "html/dom/element.h"
#include "html/view/view.h"

namespace html::behavior {

// The window joins the view's list before it has a root. Until root(el) runs, owner_view() is null
// and the geometry methods answer with empty values.
windowed::windowed(view& v, void* host_view, element* el) : hview(host_view) {
    window_type = HOSTED_VIEW;
    v.add_window(this);
    root(el);
}

void windowed::detach(view& v, element* el) {
    root(nullptr);
    // A counted reference to itself keeps the object alive to the end of this method, whatever
    // references remove_window drops.
    tool::handle<windowed> self(this);
    v.remove_window(this);
}

// Null when the weak root is gone or its element has no view. The callers test the result before
// they touch pel, which may be null in the same case.
view* windowed::owner_view() const {
    element* el = pel.ptr();
    return el ? el->pview() : nullptr;
}

pointi windowed::screen_pos() {
    view* v = owner_view();
    if (!v) return pointi();
    pointi p = pel.ptr()->content_box(*v, element::TO_VIEW).s;
    return p + v->client_screen_pos();
}

pointi windowed::cursor_pos() {
    view* v = owner_view();
    if (!v) return pointi();
    // Both points are in view coordinates: a cursor at (120, 80) over a content box starting at
    // (100, 50) gives (20, 30).
    return v->cursor_pos() - pel.ptr()->content_box(*v, element::TO_VIEW).s;
}

sizei windowed::client_dim() {
    view* v = owner_view();
    return v ? pel.ptr()->content_box(*v, element::TO_VIEW).size() : sizei();
}

void windowed::invalidate(const recti& r) {
    if (view* v = owner_view()) v->refresh(pel.ptr(), recti());
}

void windowed::update() {
    if (view* v = owner_view()) v->update();
}

recti windowed::screen_workarea() {
    view* v = owner_view();
    return v ? v->screen_workarea() : recti();
}

windowed* windowed_of(const element* el) {
    // The type marker decides, because get_type() cannot: windowed_element answers 37 as well, and
    // the static_cast would then be wrong.
    for (ctl* c = el ? el->behavior.get() : nullptr; c; c = c->next.get())
        if (c->is_of_type(tool::resource_x<windowed>::marker())) return static_cast<windowed*>(c);
    return nullptr;
}

void attach_host_view(view& v, element* el, void* host_view) {
    windowed* w = windowed_of(el);
    // Rebinding keeps the list entry and the root, so the window is not removed and added again.
    if (w && host_view) w->bind_host_view(host_view);
    else if (w) el->detach_behavior(v, w);
    else if (host_view) el->attach_behavior(v, new windowed(v, host_view, el));
}

} // namespace html::behavior
