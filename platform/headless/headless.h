#pragma once
// desktop::headless: the desktop when no display opens: one 1920 × 1080
// monitor at scale 1, 24 bits, its work area the whole monitor, no physical
// size, and fixed settings. Tests may replace the monitors.
#include "platform/desktop/backend.h"

namespace desktop {

class headless : public backend {
public:
    headless();
    const char* name() const override { return "headless"; }
    tool::array<screen> screens() override { return monitors; }
    settings desktop_settings() override { return fixed; }

    tool::array<screen> monitors;
    settings fixed;
};

} // namespace desktop
