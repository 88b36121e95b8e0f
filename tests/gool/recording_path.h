#pragma once
// A path that records the primitive commands it receives, for tests of the
// composite commands built on them.
#include <cmath>
#include <string>
#include <vector>
#include "gool/path.h"

namespace test {

struct path_cmd {
    path_cmd(std::string op, gool::pointf p = {}, gool::pointf c1 = {}, gool::pointf c2 = {}, float a = 0, float b = 0)
        : op(std::move(op)), p(p), c1(c1), c2(c2), a(a), b(b) {}
    std::string op; // "move", "line", "cubic", "quad", "arc", "close", "even-odd"
    gool::pointf p;       // end point; the centre of arcs
    gool::pointf c1, c2;  // controls of curves; the radii (c1) of arcs
    float a, b;           // start and sweep of arcs; 1 or 0 for "even-odd"
};

class recording_path : public gool::path {
public:
    using gool::path::set;

    bool is_inside(gool::pointf) override { return false; }
    void reset() override { cmds.clear(); }
    void seal() override {}
    void start(gool::pointf p, bool) override { add("move", p); }
    void move_to(gool::pointf p, bool relative) override { add("move", relative ? last + p : p); }
    void line_to(gool::pointf p, bool relative) override { add("line", relative ? last + p : p); }
    void add_arc(gool::pointf centre, gool::sizef radii, float start, float sweep) override {
        cmds.push_back({"arc", centre, gool::pointf(radii.x, radii.y), {}, start, sweep});
        last = gool::pointf(centre.x + radii.x * std::cos(start + sweep), centre.y + radii.y * std::sin(start + sweep));
    }
    void quadratic_to(gool::pointf end, gool::pointf control, bool relative) override {
        gool::pointf o = relative ? last : gool::pointf();
        cmds.push_back({"quad", o + end, o + control});
        last = o + end;
    }
    void cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool relative) override {
        gool::pointf o = relative ? last : gool::pointf();
        cmds.push_back({"cubic", o + end, o + c1, o + c2});
        last = o + end;
    }
    void set_even_odd(bool on) override { cmds.push_back({"even-odd", {}, {}, {}, on ? 1.0f : 0.0f}); }
    void close() override { cmds.push_back({"close", last}); }
    bool is_empty() const override { return cmds.empty(); }
    gool::rectf bounds() const override { return {}; }
    gool::pointf lastp() override { return last; }

    // The commands' names, space-separated: "move line cubic close".
    std::string ops() const {
        std::string s;
        for (const auto& c : cmds) s += (s.empty() ? "" : " ") + c.op;
        return s;
    }

    std::vector<path_cmd> cmds;
    gool::pointf last;

private:
    void add(const char* op, gool::pointf p) {
        cmds.push_back({op, p});
        last = p;
    }
};

} // namespace test
