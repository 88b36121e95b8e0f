#pragma once
// A view for benchmarks whose platform half does nothing.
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
};

} // namespace html_bench
