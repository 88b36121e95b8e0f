#pragma once
// desktop::headless: the desktop when no display opens: one 1920 × 1080
// monitor at scale 1, 24 bits, its work area the whole monitor, no physical
// size, fixed settings and a fixed light colour theme; cursors are only
// recorded (gool::cursor::current) and there are no file icons. Tests may
// replace the monitors.
#include "platform/desktop/backend.h"

namespace desktop {

class headless : public backend {
public:
    headless();
    const char* name() const override { return "headless"; }
    tool::array<screen> screens() override { return monitors; }
    settings desktop_settings() override { return fixed; }
    bool theme_color(const char* name, uint32_t& argb) override;

    tool::array<screen> monitors;
    settings fixed;
};

} // namespace desktop
