#pragma once
// xgl::popup: a popup window of the raster back end. It always draws through
// a raster device, made when its native window is attached and released
// when it is detached. A frame paints the popup's root element so that the
// root's border box starts at the window's origin.
#include "osx/popup.h"

namespace xgl {

class BackendDevice;
class graphics;

class popup : public osx::popup {
public:
    popup();
    ~popup() override;

    gool::graphics* surface() override { return current; }
    // The device, made first when there is none (may still be null).
    gool::backend_device* backend_device() override;
    // A new raster device replaces the held one; answers its attach.
    bool setup_backend();
    void attached(void* native) override { setup_backend(); }
    void detached(void* native) override;
    bool render(void* ctx, const html::recti& area) override;
    // Without a device: false (none is made).
    bool render_layered(void* ctx, const html::recti& area) override;
    // Paints the root shown as a popup, offset by its outline distance; a
    // root no longer shown as one draws nothing. The dirty area is cleared
    // either way; false when the root belongs to no view.
    bool render_on(gool::graphics* g, const html::recti& area);
    BackendDevice* device() const { return dev.get(); }

private:
    tool::handle<BackendDevice> dev;
    gool::graphics* current = nullptr; // the graphics of the frame being drawn
};

} // namespace xgl
