#pragma once
// html::block_vertical: children stacked top to bottom, the height shared
// among them by flex weights (documents are vertical containers); and
// html::null_layout, the manual kind whose children behaviors or scripts place.
#include "html/layout/block.h"

namespace html {

class block_vertical : public block {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_VERTICAL; }
    // Only itself: re-typing a vertical container to a block must change it.
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    // The flex height pass, unless nothing takes a share: every child placed
    // as a plain box with a height of its own, under the top of a box whose
    // own edges are fixed. Then the height is recorded as a block's is, and
    // children appended to thousands lay out only themselves.
    int layout_height(view& v, element& el, int height) const override;
    static const block_vertical& instance();
};

class null_layout : public block {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_NONE; }
    // Only itself: re-typing a vertical container to a block must change it.
    bool is_of_kind(const layout_class& k) const override { return &k == this; }
    // Stores the width; the content is 0 high and the intrinsic heights
    // unknown, the min-content width 0. Answers 0.
    int layout_width(view& v, element& el, int width) const override;
    // Stores the height; answers the used width.
    int layout_height(view& v, element& el, int height) const override;
    static const null_layout& instance();
};

} // namespace html
