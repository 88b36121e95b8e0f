#pragma once
// Work a test schedules on the application's main context: it runs from the
// test's own turns and from inside the nested loops of the code under test.
#include <glib.h>
#include <functional>

namespace osx_test {

// Runs `f` once after `ms`.
inline void later(unsigned ms, std::function<void()> f) {
    auto* held = new std::function<void()>(std::move(f));
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
    }, held, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Runs `f` every 2 ms until it answers true, for at most 2 s (or the seconds
// given: a window on a busy machine may take longer to show).
inline void poll(std::function<bool()> f, int seconds = 2) {
    struct polled {
        std::function<bool()> f;
        gint64 end;
    };
    auto* held = new polled{std::move(f), g_get_monotonic_time() + gint64(seconds) * 1000000};
    g_timeout_add_full(G_PRIORITY_DEFAULT, 2, [](gpointer p) -> gboolean {
        auto* q = static_cast<polled*>(p);
        return q->f() || g_get_monotonic_time() > q->end ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }, held, [](gpointer p) { delete static_cast<polled*>(p); });
}

} // namespace osx_test
