#pragma once
// Stopping busy scripts. The engine asks the runtime's interrupt handler
// every few thousand steps of a script. The handler answers from a flag that
// any thread (or a signal watch) may raise, and only while a script has kept
// the thread's loop from turning for a while does it ask the platform, now
// and then, whether the user wants out: a termination signal, a window's
// close button. An answer of yes makes the engine throw its uncatchable
// "interrupted" error, which unwinds the script to the loop.
#include <cstdint>

struct JSRuntime;
struct JSContext;
namespace html {
class view;
}

namespace qjs {

enum class stop_request : int {
    none = 0,
    close = 1, // a window is asked to close: stops the script running now
    quit = 2,  // the application ends: stops every script until clear_quit
};

// Asks the running script to stop; a quit also stops every later script
// until clear_quit. Any thread.
void request_stop(stop_request r);
// The application loop has ended: scripts run again.
void clear_quit();
// Counts a turn of the calling thread's loop: a script starting now is not busy.
void loop_turned();

// A script keeps the loop from turning for busy_ms before the platform is
// asked; then it is asked every poll_ms.
constexpr int64_t busy_ms = 250;
constexpr int64_t poll_ms = 40;
// The platform's answer while a script is busy (none when unset), given the
// view of the running script's document (null without one): a close answers
// only for that view's own window. It may raise a request itself; what it
// answers is raised as well.
extern stop_request (*busy_poll)(html::view* running);

// The engine's interrupt handler (hruntime installs it): cheap in the common
// case, one counter and one flag.
int interrupt_handler(JSRuntime* rt, void* opaque);

// For a script whose native call waited and was cut short because the user
// wants out (html::user_wants_out): raises the engine's uncatchable
// "interrupted" error, the one a busy script gets, so that the script
// unwinds to the loop; the caller answers JS_EXCEPTION.
void throw_interrupted(JSContext* ctx);

} // namespace qjs
