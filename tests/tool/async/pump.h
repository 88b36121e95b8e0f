#pragma once
// Stepping the calling thread's task queue in the file-system and process tests.
#include "tool/async/stepping.h"

namespace test {

// Steps until `done` holds, for at most about 5 s; answers `done`.
template <typename F> bool pump(F done) {
    return tool::async::test_steps::step_until(tool::async::dispatch::local(), done);
}

// Steps a little longer, for what must not happen.
inline void settle() {
    int steps = 0;
    tool::async::test_steps::step_until(tool::async::dispatch::local(), [&] { return ++steps > 20; });
}

} // namespace test
