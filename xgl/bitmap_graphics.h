#pragma once
// The off-screen surfaces of the raster back end, each an xgl::graphics:
// - bitmap_bits_graphics draws straight into a bitmap's own pixels;
// - bitmap_graphics records drawing meant for a bitmap and, when it ends,
//   replays the recording into the bitmap's pixels;
// - command_list_graphics records into a command_list, an image that keeps
//   the recording and replays it, scaled, wherever it is drawn.
// Each surface's end (its destructor) is its commit point; the bitmap ones
// bump the bitmap's change count there.
#include "gool/command_list.h"
#include "platform/cairo/canvas.h"
#include "xgl/graphics.h"

namespace gool {
class bitmap;
}
namespace html {
class iwindow;
}

namespace xgl {

class command_list : public gool::command_list {
public:
    explicit command_list(gool::sizei size) : size(size) {}
    ~command_list() override;

    gool::sizei dim() const override { return size; }
    // Replays the recording with src mapped onto dst (stretched, proportions
    // not kept); nothing without a recording or on a surface of another back end.
    void draw(gool::graphics* g, const gool::geom::rect_t<int>& dst, const gool::geom::rect_t<int>& src,
              uint8_t opacity) override;
    void draw(gool::graphics* g, const gool::geom::rect_t<float>& dst, const gool::geom::rect_t<int>& src,
              uint8_t opacity) override;

    tool::handle<raster::picture> picture; // null until a recording is stored
    gool::sizei size;
};

namespace detail {
// Constructed before the graphics part, so its canvas exists when that part does.
struct recorder_holder {
    raster::recorder recorder;
};
struct bits_holder {
    explicit bits_holder(raster::image* img) : bits_canvas(img) {}
    raster::surface_canvas bits_canvas;
};
} // namespace detail

class command_list_graphics : private detail::recorder_holder, public graphics {
public:
    // Null without a list.
    static tool::handle<command_list_graphics> create(html::iwindow* window, command_list* list);
    // Stores the recording unless it has 3 operations or fewer and the list
    // already holds one (a stray repaint does not wipe the content).
    ~command_list_graphics() override;

    // Forgets the list's stored recording.
    void clear_previous_content() override;
    // Draws the list's stored recording, rasterised and untransformed, into this one.
    void restore_previous_content() override;

private:
    explicit command_list_graphics(command_list* list);
    tool::handle<command_list> list;
};

class bitmap_graphics : private detail::recorder_holder, public graphics {
public:
    // Transparent when bg's alpha is below 255; filled with bg unless it is
    // the no-background marker. Null without a bitmap.
    static tool::handle<bitmap_graphics> create(html::iwindow* window, gool::bitmap* target, gool::argb bg);
    // Replays the recording into the bitmap's pixels and counts the change.
    ~bitmap_graphics() override;
    bool is_bitmap_surface() const override { return true; }

private:
    explicit bitmap_graphics(gool::bitmap* target, gool::argb bg);
    tool::handle<gool::bitmap> target;
};

class bitmap_bits_graphics : private detail::bits_holder, public graphics {
public:
    // As bitmap_graphics::create, drawing into the pixels at once.
    static tool::handle<bitmap_bits_graphics> create(gool::bitmap* target, gool::argb bg);
    // Counts the change of the bitmap's pixels.
    ~bitmap_bits_graphics() override;

private:
    bitmap_bits_graphics(gool::bitmap* target, raster::image* pixels, gool::argb bg);
    tool::handle<gool::bitmap> target;
};

} // namespace xgl
