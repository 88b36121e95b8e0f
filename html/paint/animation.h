#pragma once
// html::animation: a running animation of an element, one link of the
// element's chain (element::animations). Style resolution asks whether it
// changes the style and lets the chain update a private copy.
// todo: painting and animation build the animations; this is the shell
// that the element's style code calls.
#include "tool/resource.h"

namespace html {

class view;
class element;
class style;

class animation : public tool::resource {
public:
    // The kind of animation (a running kind on a parent hides the children
    // from input searches); 0 here.
    virtual int type() const { return 0; }
    // True when the animation writes into the element's style.
    virtual bool changes_style() const { return false; }
    // Updates the style, then passes the call to the next animation.
    virtual void update_style(view& v, element& el, style& st) {
        if (next) next->update_style(v, el, st);
    }

    tool::handle<animation> next;
};

} // namespace html
