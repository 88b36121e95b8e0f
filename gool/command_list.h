#pragma once
// gool::command_list: an image that holds recorded drawing and replays it,
// scaled, wherever it is drawn (the image buffers painting and scripts draw
// into). A back end derives from it and keeps the recording.
#include "gool/image.h"

namespace gool {

class command_list : public image {
public:
    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker() || image::is_of_type(m); }
    tool::chars class_name() const override { return tool::chars("command_list"); }

    // Both sides positive.
    bool is_valid() const override { return dim().x > 0 && dim().y > 0; }
    bool is_transparent() const override { return true; }
    tool::handle<image> get_drawable(graphics* g, sizei size) override { return this; }
    // A command list has no pixels.
    tool::handle<bitmap> get_bitmap(graphics* g, sizei size) override { return {}; }
    bool is_recorded() const override { return true; }
};

} // namespace gool
