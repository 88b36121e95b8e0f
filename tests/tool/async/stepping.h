#pragma once
// Helpers of the task-queue tests.
#include <chrono>
#include <thread>
#include "tool/async/dispatch.h"

namespace tool::async::test_steps {

// Steps the calling thread's queue until `done` holds, for at most about 5 s.
template <typename F> bool step_until(dispatch* d, F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        d->run_posted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline bool listed(dispatch* d, entity* e) {
    return d->find([e](entity* x) { return x == e; }) != nullptr;
}

} // namespace tool::async::test_steps
