#pragma once
// What the task queues need of the document views. A task queue has no wake-up
// of its own: when work arrives for it, it arms the idle timer of the top-level
// view that owns the most recently registered view, and the main thread's next
// idle step polls the queue. The document views install these hooks when they
// start; until then nobody is woken and posted work waits for the main loop's
// own per-turn step.
namespace html {
class view;
}

namespace tool::async {

struct view_hooks {
    // The most recently registered view, read under the view registry's lock,
    // or null when none is registered. The caller gets no reference.
    html::view* (*start_timer_target)();
    // The view of the window that owns `v`, or null for a top-level view.
    html::view* (*owner)(html::view* v);
    // Arms the view's repeating idle timer unless it is armed; any thread.
    void (*request_idle)(html::view* v);
};

// Installs the hooks; null removes them. `hooks` must outlive its use: pass a static.
void set_view_hooks(const view_hooks* hooks);

} // namespace tool::async
