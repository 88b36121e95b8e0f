#pragma once
// A fetch that waits (a script's synchronous fetch, a style sheet or script
// read in place) holds the window's thread: the loop does not turn while it
// waits, so the wait itself asks now and then whether the user wants out.
namespace html {

class view;

// Whether the wait for the view's fetch must end before its data: the view's
// window was asked to close, or the application ends. Installed by the
// platform; null: waits run their course (view::fetch_wait_ms).
extern bool (*fetch_wait_ends)(view* v);

} // namespace html
