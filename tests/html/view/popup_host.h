#pragma once
// A headless window whose platform makes a recording popup window for each
// popup the view shows, placed where the view asks: popups open, take their
// place and close as on a desktop, with no native window behind them.
#include <functional>
#include <vector>
#include "headless_window.h"
#include "html/view/popup.h"

namespace html_test {

class test_popup : public html::popup {
public:
    html::pointi screen_pos() override { return frame.s; }
    html::pointi client_screen_pos() override { return frame.s; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return frame.size(); }
    html::sizei window_dim() override { return frame.size(); }
    void invalidate(const html::recti&) override {}
    void update() override {}
    html::recti screen_workarea() override { return {0, 0, 1920, 1080}; }
    void dismiss() override { ++dismissed; }
    html::recti frame;
    int dismissed = 0;
};

class popup_window : public headless_window {
public:
    tool::handle<html::iwindow> create_window(html::element* el, html::element* anchor, int type, int mode,
                                              std::function<html::recti()> place) override {
        if (refuse_windows) return nullptr;
        tool::handle<test_popup> p(new test_popup());
        p->set_window_type(uint8_t(type & 0xFF));
        p->root(el);
        p->anchor(anchor);
        p->pfocus(focus_element.ptr());
        popup_windows.push(p);
        p->frame = place();
        made.push_back(p);
        return p;
    }
    std::vector<tool::handle<test_popup>> made;
    bool refuse_windows = false;
};

} // namespace html_test
