#pragma once
// html::size_change_notifier: posted work that tells the view an element's
// client area changed size. At most one is queued per element (the
// element's SIZE_NOTIFICATION flag), so a burst of size changes before it
// runs gives one notification.
#include "html/dom/element.h"
#include "tool/functor.h"

namespace html {

class size_change_notifier : public tool::functor {
public:
    size_change_notifier(view* v, element* el) : pview(v), el(el) {}

    // Posts a notifier for the element unless one is queued already.
    static void post(view& v, element& el);

    // Does nothing and answers false (not run) while the element's window is
    // busy (dragged, resized or rendering); otherwise notifies the view when
    // the element's layout is set up and answers true.
    bool operator()() override;

    view* pview;
    tool::handle<element> el;
};

} // namespace html
