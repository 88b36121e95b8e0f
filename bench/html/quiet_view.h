#pragma once
// A view whose platform half does nothing, for benchmarks, the SVG image
// fuzz target and tests: what a window's painting and idle passes would apply
// (commit_update, on_idle) is left to its user.
#include "html/view/view.h"

namespace html_bench {

class quiet_view : public html::view {
public:
    html::pointi screen_pos() override { return {}; }
    html::pointi client_screen_pos() override { return {}; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return {800, 600}; }
    html::sizei window_dim() override { return {800, 600}; }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return {}; }
    void do_request_idle() override {}
    void set_timer(uint64_t, uint32_t, uint64_t&) override {}
    void debug_output(unsigned, unsigned, tool::wchars) override {}
};

} // namespace html_bench
