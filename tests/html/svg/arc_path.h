#pragma once
// A recording path that keeps endpoint arcs as they are given (not as their
// cubic pieces) and knows the bounds of the points it received.
#include <algorithm>
#include "gool/recording_path.h"

namespace svg_test {

class arc_path : public test::recording_path {
public:
    void arc_to(gool::pointf end, gool::sizef radii, float rotation, bool large, bool sweep, bool) override {
        cmds.push_back({"svg-arc", end, gool::pointf(radii.x, radii.y), {}, rotation, float(large * 2 + sweep)});
        last = end;
    }
    void set(gool::pointf origin, gool::sizef size) override {
        cmds.push_back({"rect", origin, gool::pointf(size.x, size.y)});
    }
    void set(gool::pointf origin, gool::sizef size, gool::sizef tl, gool::sizef, gool::sizef, gool::sizef) override {
        cmds.push_back({"round-rect", origin, gool::pointf(size.x, size.y), gool::pointf(tl.x, tl.y)});
    }
    // The points received; rectangles by their corners.
    gool::rectf bounds() const override {
        gool::rectf b;
        bool any = false;
        auto add = [&](gool::pointf p) {
            if (!any) b = gool::rectf(p, p);
            any = true;
            b.s = gool::pointf(std::min(b.s.x, p.x), std::min(b.s.y, p.y));
            b.e = gool::pointf(std::max(b.e.x, p.x), std::max(b.e.y, p.y));
        };
        for (const auto& c : cmds) {
            if (c.op == "even-odd") continue;
            add(c.p);
            if (c.op == "rect" || c.op == "round-rect") add(c.p + c.c1);
        }
        return b;
    }
};

} // namespace svg_test
