#pragma once
// The window tests' common ground: a headless desktop and an application,
// with every window that the test opens made as a `View` (the test's own
// view class). TearDown closes the windows still open, lets the loop take
// what closing left behind, and puts the window maker and desktop back.
#include <gtest/gtest.h>
#include "osx/view.h"
#include "osx/window.h"
#include "platform/headless/headless.h"
#include "xgl/application.h"

namespace osx_test {

template <typename View>
class headless_windows : public ::testing::Test {
protected:
    void SetUp() override {
        desk = new desktop::headless();
        desktop::use(desk.get());
        app = new xgl::application();
        saved_maker = osx::create_window_processor;
        osx::create_window_processor = [](const html::window_params& p) -> osx::view* { return new View(p); };
    }
    void TearDown() override {
        close_windows();
        for (int i = 0; i < 20; ++i) app->turn(0);
        osx::create_window_processor = saved_maker;
        desktop::use(nullptr);
    }
    // Every platform view that still has a window closes it, forced.
    virtual void close_windows() {
        for (int guard = 0; guard < 64; ++guard) {
            osx::view* open = nullptr;
            for (auto& e : html::view::all.elements()) {
                auto* v = dynamic_cast<osx::view*>(e.get());
                if (v && v->native_window()) {
                    open = v;
                    break;
                }
            }
            if (!open) return;
            tool::handle<osx::view> hold(open);
            open->native_window()->close(true);
        }
    }

    tool::handle<desktop::headless> desk;
    tool::handle<xgl::application> app;
    osx::view* (*saved_maker)(const html::window_params&) = nullptr;
};

} // namespace osx_test
