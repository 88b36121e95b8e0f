// SVG path data: the input, read as UTF-16 code units, is parsed into a path
// that checks every point it receives is finite, and read number by number by
// the number reader, which must always advance or report no number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "gool/path.h"
#include "html/svg/path_data.h"

namespace {

void check(gool::pointf p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
}

class checking_path : public gool::path {
public:
    bool is_inside(gool::pointf) override { return false; }
    void reset() override {}
    void seal() override {}
    void start(gool::pointf p, bool) override { check(p); }
    void move_to(gool::pointf p, bool) override { check(p); last = p; }
    void line_to(gool::pointf p, bool) override { check(p); last = p; }
    void add_arc(gool::pointf c, gool::sizef, float, float) override { check(c); }
    void quadratic_to(gool::pointf e, gool::pointf c, bool) override { check(e); check(c); last = e; }
    void cubic_to(gool::pointf e, gool::pointf c1, gool::pointf c2, bool) override {
        check(e);
        check(c1);
        check(c2);
        last = e;
    }
    void set_even_odd(bool) override {}
    void close() override {}
    bool is_empty() const override { return false; }
    gool::rectf bounds() const override { return {}; }
    gool::pointf lastp() override { return last; }
    gool::pointf last;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes widen to code units one by one, so the grammar's ASCII is reached.
    std::vector<char16_t> text(data, data + size);
    checking_path p;
    html::parse_d_path(p, tool::wchars(text.data(), text.size()));
    tool::wchars t(text.data(), text.size());
    while (t.length) {
        size_t before = t.length;
        html::number_scanner(t, 0);
        if (t.length > before) std::abort();
        if (t.length == before) t.prune(1);
    }
    return 0;
}
