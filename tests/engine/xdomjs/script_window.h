#pragma once
// A script view over a recording platform half, with a manual clock and an
// idle pass the test runs.
#include <map>
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"

namespace xdomjs_test {

// A script view over a recording platform half: script listeners get each
// element event before the behaviors do, as the script view delivers them;
// posted functions and element timers run through the script layer.
class script_window : public qjs::xview {
public:
    html::pointi screen_pos() override { return {100, 100}; }
    html::pointi client_screen_pos() override { return {100, 120}; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return {400, 300}; }
    html::sizei window_dim() override { return {400, 320}; }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return {0, 0, 1920, 1080}; }
    void do_request_idle() override { idle_armed = true; }
    void set_timer(uint64_t uid, uint32_t ms, uint64_t&) override {
        if (ms) armed[uid] = {ms, now + ms};
        else armed.erase(uid);
    }
    uint32_t get_ticks() override { return now; }

    template <class E> bool scripted(html::element* el, E& e) {
        if (!el || !el->doc()) return false;
        e.current = el;
        qjs::xcontext c(el->doc());
        return c.ctx && qjs::deliver_event(c, *el, e);
    }
    bool on_element_event(html::element* el, html::event_mouse& e) override {
        return scripted(el, e) || html::view::on_element_event(el, e);
    }
    bool on_element_event(html::element* el, html::event_key& e) override {
        return scripted(el, e) || html::view::on_element_event(el, e);
    }
    bool on_element_event(html::element* el, html::event_behavior& e) override {
        return scripted(el, e) || html::view::on_element_event(el, e);
    }
    bool on_element_event(html::element* el, html::event_command& e) override {
        return scripted(el, e) || html::view::on_element_event(el, e);
    }
    void handle_posted_event(tool::handle<html::posted_event> e) override {
        if (!qjs::run_posted_function(*this, *e)) html::view::handle_posted_event(e);
    }
    bool on_element_timer(html::element* el, html::timer_def& t) override {
        if (t.kind == html::TIMER_SCRIPT_ELEMENT) return qjs::run_element_timer(*this, el, t);
        return html::view::on_element_timer(el, t);
    }

    // Moves the manual clock on, firing each armed timer as it falls due.
    void advance(uint32_t ms) {
        uint32_t end = now + ms;
        for (;;) {
            uint64_t next = 0;
            uint32_t due = end + 1;
            for (auto& [uid, t] : armed)
                if (t.second <= end && t.second < due) next = uid, due = t.second;
            if (!next) break;
            now = due;
            armed[next].second = now + armed[next].first;
            on_timer(next);
        }
        now = end;
    }
    void run_idle() {
        for (int i = 0; i < 10 && idle_armed; ++i) {
            idle_armed = false;
            if (!on_idle()) idle_armed = true;
        }
    }

    uint32_t now = 0;
    bool idle_armed = false;
    std::map<uint64_t, std::pair<uint32_t, uint32_t>> armed; // interval, due
};

} // namespace xdomjs_test
