#pragma once
// html::behavior::highlighted_ctl: the "highlighter" the view attaches to the
// element that inspection tools point at. It paints the stock image
// "highlight.png" scaled over the element's border box; text painting lays
// the same image over the element's text runs (highlighter_image_of).
// Each view makes its own highlighter on first use; no style attaches it.
#include "html/behaviors/ctl.h"
#include "tool/weak.h"

namespace gool {
class image;
}

namespace html::behavior {

class highlighted_ctl : public ctl {
public:
    highlighted_ctl();
    ~highlighted_ctl() override;
    const char* behavior_name() const override;
    bool is_external() const override { return true; }
    bool is_atomic_box() const override { return false; }
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    // The image over the border box; false, so the element's own foreground follows.
    bool draw_foreground(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) override;
    // The decoded image, loaded on first use; null while it cannot be had
    // (the next call tries again).
    gool::image* get_fore();

    tool::handle<gool::image> fore_image;
    tool::weak_handle<element> el; // the element marked, or none
};

// The image of the view's highlighter, decoded on first use; null without one.
gool::image* highlighter_image_of(view& v);

} // namespace html::behavior
