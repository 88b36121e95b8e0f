/*
 * Implements the conversions between CSS and device pixels and the desktop provider used when no
 * view is at hand. Lengths going to the device are scaled by the physical density in integers,
 * while those coming back use pixels_per_inch in floats and only when px_as_dip holds.
 */
#include "gool/resolution_provider.h"

namespace gool {

bool treat_px_as_dip = true;

namespace {
// v × ppi / 96 on the magnitude, the sign put back; 64-bit so that large
// lengths at high densities cannot overflow.
int scale_to_device(int v, int ppi) {
    // Widened before negating, since the magnitude of INT32_MIN does not fit an int.
    long long m = v < 0 ? -(long long)v : v;
    // The division drops the fraction: 5 at 120 ppi is 600 / 96, giving 6, and -5 gives -6.
    long long r = m * ppi / 96;
    if (v < 0) r = -r;
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : int(r);
}

// A density of 0 returns the value unchanged instead of dividing by zero; at 144 ppi, 30 becomes
// 20.
float per_inch(float v, int ppi) { return ppi ? v * 96.0f / float(ppi) : v; }

class desktop_provider : public resolution_provider {
public:
    sizei pixels_per_inch() const override { return ppi; }
    // A screen that reports nothing keeps the standard 96.
    void pixels_per_inch(sizei p) override { ppi = sizei(p.x > 0 ? p.x : 96, p.y > 0 ? p.y : 96); }
    void reset_resolution() override { pixels_per_inch(main_screen_ppi ? main_screen_ppi() : sizei(96, 96)); }

private:
    sizei ppi = sizei(96, 96);
};
} // namespace

sizei (*resolution_provider::main_screen_ppi)() = nullptr;

resolution_provider* resolution_provider::desktop() {
    static desktop_provider provider;
    return &provider;
}

sizei resolution_provider::to_device_px(sizei s) const {
    sizei ppi = physical_pixels_per_inch();
    return sizei(scale_to_device(s.x, ppi.x), scale_to_device(s.y, ppi.y));
}

pointf resolution_provider::to_css_px(pointf p) const {
    if (!px_as_dip()) return p;
    sizei ppi = pixels_per_inch();
    return pointf(per_inch(p.x, ppi.x), per_inch(p.y, ppi.y));
}

sizef resolution_provider::to_css_px(sizef s) const {
    if (!px_as_dip()) return s;
    sizei ppi = pixels_per_inch();
    return sizef(per_inch(s.x, ppi.x), per_inch(s.y, ppi.y));
}

} // namespace gool
