#pragma once
// What the window tests read from their X server while zelto runs as
// another process: a connection, the mapped windows, and waits for a state
// to come. A loaded machine may take seconds to map a window or paint a
// frame, so every wait asks again and again until a generous deadline: a
// fault still fails, only later.
#include <X11/Xlib.h>
#include <chrono>
#include <thread>
#include <vector>

namespace screen_test {

// Asks `done` every 20 ms until it answers true or `seconds` have passed;
// answers done().
template <class Done> bool wait_until(Done done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A connection to the tests' server: a busy server may refuse for a moment.
inline Display* open_display() {
    Display* d = nullptr;
    wait_until([&] { return (d = XOpenDisplay(nullptr)) != nullptr; }, 10);
    return d;
}

// The mapped top-level windows of the server, bottom to top (a toolkit's
// leader window, 10 px wide and never mapped, is not one).
inline std::vector<Window> mapped_windows(Display* d) {
    std::vector<Window> out;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes at{};
        if (XGetWindowAttributes(d, children[i], &at) && at.map_state == IsViewable && at.width > 10)
            out.push_back(children[i]);
    }
    XFree(children);
    return out;
}

} // namespace screen_test
