#pragma once
// A window for the host functions: a fake view behind a made-up handle, and a
// choice of how calls reach the view's thread.
#include <gtest/gtest.h>
#include <functional>
#include <thread>
#include <vector>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "html/fake_view.h"

namespace api_test {

class api_view : public html_test::fake_view {
public:
    html::document* doc() const override { return document.get(); }
    void set_debug_mode(bool on) override { debug_mode = on ? 1 : 0; }
    tool::handle<html::document> document;
};

// How the fixture's exec_in_view behaves.
enum class view_thread {
    same,      // the caller is the view's thread: run at once
    other,     // a thread of its own runs the work while the caller waits
    times_out, // the wait runs out before the work ran; the work is kept
};

class api_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = this;
        view = new api_view();
        saved_view_of = ostrel::api::view_of_window;
        saved_exec = ostrel::api::exec_in_view;
        ostrel::api::view_of_window = [](HWINDOW h) {
            return h == fixture->window() ? tool::handle<html::view>(fixture->view.get()) : tool::handle<html::view>();
        };
        ostrel::api::exec_in_view = [](html::view* v, std::function<bool()> f) {
            ++fixture->calls;
            switch (fixture->mode) {
            case view_thread::same: return f();
            case view_thread::other: {
                bool result = false;
                std::thread t([&] { result = f(); });
                t.join();
                return result;
            }
            case view_thread::times_out: fixture->late.push_back(std::move(f)); return false;
            }
            return false;
        };
    }
    void TearDown() override {
        late.clear();
        ostrel::api::view_of_window = saved_view_of;
        ostrel::api::exec_in_view = saved_exec;
        fixture = nullptr;
    }

    HWINDOW window() const { return reinterpret_cast<HWINDOW>(0x1000); }

    // Runs the work of calls that timed out, as a late view thread would.
    void run_late_work() {
        for (auto& f : late) f();
        late.clear();
    }

    static inline api_fixture* fixture = nullptr;
    tool::handle<api_view> view;
    view_thread mode = view_thread::same;
    std::vector<std::function<bool()>> late;
    int calls = 0;

private:
    tool::handle<html::view> (*saved_view_of)(HWINDOW);
    bool (*saved_exec)(html::view*, std::function<bool()>);
};

} // namespace api_test
