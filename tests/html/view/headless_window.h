#pragma once
// A view whose platform half records what the view asks of it: a manual clock
// drives its timers, idle requests arm a flag that `run_idle` serves like the
// platform's 1/60 s idle timer, invalidations are kept, and a bitmap of the
// client size stands for the drawing surface.
#include <atomic>
#include <map>
#include <string>
#include <vector>
#include "gool/bitmap.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html_test {

// Over the document view, or over a view layer built on it (the script view).
template <class Base> class headless_window_over : public Base {
public:
    headless_window_over() = default;
    explicit headless_window_over(const html::window_params& p) : Base(p) {}

    // Platform half.
    html::pointi screen_pos() override { return {100, 100}; }
    html::pointi client_screen_pos() override { return {100, 120}; }
    html::pointi cursor_pos() override { return cursor; }
    html::sizei client_dim() override { return this->client_size; }
    html::sizei window_dim() override { return {this->client_size.x, this->client_size.y + 20}; }
    void invalidate(const html::recti& r) override { invalidated.push_back(r); }
    void update() override {}
    html::recti screen_workarea() override { return {0, 0, 1920, 1080}; }
    void on_size(html::sizei sz) override {
        Base::on_size(sz);
        pixels = new gool::bitmap(sz, true);
    }
    void do_request_idle() override {
        ++idle_requests;
        idle_armed = true;
    }
    void set_timer(uint64_t uid, uint32_t ms, uint64_t& platform_handle) override {
        if (ms) armed[uid] = {ms, now + ms};
        else armed.erase(uid);
        timer_calls.push_back({uid, ms});
    }
    uint32_t get_ticks() override { return now; }
    int get_window_state() override { return window_state; }
    bool check_mouse(bool force) override {
        ++mouse_checks;
        return fake_mouse ? false : Base::check_mouse(force);
    }
    bool close_window() override {
        closed = true;
        return true;
    }
    bool is_at_position(html::pointi p) override { return window_on_top; }
    bool handle_mouse(int cmd, unsigned buttons, unsigned alts, html::pointi pos, unsigned source) override {
        mouse.push_back(cmd);
        return fake_mouse ? mouse_handled : Base::handle_mouse(cmd, buttons, alts, pos, source);
    }
    void set_cursor(gool::cursor* c) override { cursors.push_back(c); }
    bool send_behavior_event(html::event_behavior& e) override {
        sent.push_back({e.event_code(), e.target.get(), unsigned(e.reason())});
        return dispatch_behavior_events && Base::send_behavior_event(e);
    }
    bool on_element_timer(html::element* el, html::timer_def& t) override {
        element_timers.push_back(t.id);
        return deliver_element_timers ? Base::on_element_timer(el, t) : keep_element_timers;
    }

    // One tick of the platform idle timer: false when it was not armed.
    bool run_idle() {
        if (!idle_armed) return false;
        if (this->on_idle()) idle_armed = false;
        return true;
    }
    // Moves the clock on, firing each armed timer as often as it falls due.
    void advance(uint32_t ms) {
        uint32_t end = now + ms;
        for (;;) {
            uint64_t next_uid = 0;
            uint32_t next_due = end + 1;
            for (auto& [uid, t] : armed)
                if (t.due <= end && t.due < next_due) next_uid = uid, next_due = t.due;
            if (!next_uid) break;
            now = next_due;
            armed[next_uid].due = now + armed[next_uid].interval;
            this->on_timer(next_uid);
        }
        now = end;
    }

    struct armed_timer {
        uint32_t interval, due;
    };
    struct sent_event {
        int code;
        html::element* target;
        unsigned reason;
        bool operator==(const sent_event&) const = default;
    };

    uint32_t now = 0;
    std::map<uint64_t, armed_timer> armed;
    std::vector<std::pair<uint64_t, uint32_t>> timer_calls;
    std::atomic<bool> idle_armed{false};
    std::atomic<int> idle_requests{0};
    std::vector<html::recti> invalidated;
    std::vector<int> mouse;
    std::vector<sent_event> sent;
    bool dispatch_behavior_events = false; // sent events also reach the document
    std::vector<uint64_t> element_timers;
    tool::handle<gool::bitmap> pixels;
    html::pointi cursor;
    bool closed = false;
    int window_state = 1;
    int mouse_checks = 0;
    bool window_on_top = true;
    bool mouse_handled = false;
    // Mouse commands are only recorded (answering mouse_handled) unless
    // cleared: then the view's own mouse handling runs after the record.
    bool fake_mouse = true;
    std::vector<gool::cursor*> cursors;
    bool keep_element_timers = true;
    bool deliver_element_timers = false; // element timers reach the view's own delivery
};

using headless_window = headless_window_over<html::view>;
using hw = tool::handle<headless_window>;

// A registered window; the caller detaches it.
inline hw make_window(void* native) {
    hw w(new headless_window());
    w->set_native_handle(native);
    return w;
}

} // namespace html_test
