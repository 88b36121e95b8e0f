#pragma once
// html::layer_ctx: an element's cached content layer, held by value in its
// layout data. An element whose "layer" is "force" paints its content once
// into an image at the window's device scale and then repaints from it, as
// long as the layer's size and scale stay and nothing drops the layer.
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/resource.h"
#include "tool/weak.h"

namespace gool {
class graphics;
class image;
} // namespace gool

namespace html {

struct layer_ctx {
    layer_ctx();
    // A copy starts without a layer: an image belongs to one element.
    layer_ctx(const layer_ctx&);
    layer_ctx& operator=(const layer_ctx&);
    ~layer_ctx();

    // Paints the element's content, its border when it clips its overflow,
    // and its scrollbars with the content origin at `origin`: from the
    // cached layer when it fits, else drawn into a new one first. When no
    // layer image or surface can be had the content is drawn directly
    // (`animate` is then passed on).
    void draw_content(view& v, element& el, gool::graphics* g, gool::geom::point_t<int> origin, bool animate);
    // Forgets the layer: the next paint draws the content again.
    void drop();
    bool is_cached() const { return held != nullptr; }
    // The cached image; null without a layer.
    gool::image* image() const;
    // Holds the image as the element's layer, whose top left lies at `at`
    // from the content origin.
    void keep(element& owner, gool::image* img, gool::geom::point_t<int> at);

private:
    friend void drop_content_layers(element* el);
    // Made only while a layer is cached: few elements ever have one, and
    // every element's layout data carries this context.
    struct layer;
    layer* held = nullptr;
};

// The element's content changed for painting (it is refreshed, restyled or
// laid out anew): the cached layers that show it go, its own, its
// ancestors' and its descendants' (whose content may have been restyled
// with it).
void drop_content_layers(element* el);

} // namespace html
