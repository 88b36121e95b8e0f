#pragma once
// Runs work that must not throw into a loop step or through libuv's C frames:
// an exception (an empty function included) is reported to the debug output
// with `what` and goes no further.
#include <functional>

namespace tool::async {

void run_guarded(const std::function<void()>& f, const char* what);

} // namespace tool::async
