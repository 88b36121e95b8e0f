#pragma once
// gool::resolution_provider: converts lengths between CSS pixels and device
// pixels for a view (or for the desktop when no view is at hand).
#include "gool/geom.h"

namespace gool {

using pointi = geom::point_t<int>;
using sizei = geom::size_t<int>;
using pointf = geom::point_t<float>;
using sizef = geom::size_t<float>;

// Whether CSS px are device-independent pixels (1/96 inch) rather than device
// pixels; engine option 16, true unless the host says otherwise.
extern bool treat_px_as_dip;

class resolution_provider {
public:
    virtual ~resolution_provider() = default;

    // The process-wide provider for lengths resolved without a view, made on
    // first use: 96 × 96 pixels per inch until the platform layer sets the
    // main screen's figures through pixels_per_inch(sizei). Never null.
    static resolution_provider* desktop();
    // The main screen's pixels per inch, installed by the platform layer; the
    // desktop provider's reset_resolution goes back to it (96 × 96 without).
    static sizei (*main_screen_ppi)();

    // Horizontal and vertical pixels per inch of the screen drawn on.
    virtual sizei pixels_per_inch() const = 0;
    virtual void pixels_per_inch(sizei ppi) = 0;
    virtual void reset_resolution() = 0;
    virtual bool px_as_dip() const { return treat_px_as_dip; }
    virtual sizei physical_pixels_per_inch() const { return pixels_per_inch(); }
    // Device-independent pixels to device pixels: each coordinate × physical
    // pixels per inch / 96, truncated toward zero: (-10, 10) at 144 ppi is (-15, 15).
    virtual sizei to_device_px(sizei s) const;
    // Pixels of a system length keyword (thin, medium, thick...).
    virtual int get_window_metrics(int length_special_value) const { return 10; }
    // The client size viewport units resolve against.
    virtual sizei client_dim() const { return sizei(300, 150); }

    // Device pixels to CSS pixels: × 96 / pixels per inch of each axis when
    // px are device-independent, otherwise unchanged.
    pointf to_css_px(pointf p) const;
    sizef to_css_px(sizef s) const;
    pointf to_css_px(pointi p) const { return to_css_px(pointf(p)); }
    sizef to_css_px(sizei s) const { return to_css_px(sizef(s)); }
};

} // namespace gool
