#pragma once
// Work on the window's thread that takes long (a fetch that waits, a huge
// markup parsed, a huge text shaped) holds the loop: the loop does not turn
// meanwhile, so the work itself asks now and then whether the user wants out,
// and ends early when so.
namespace html {

class view;

// Whether the user wants out of the view's work: its window was asked to
// close, or the application ends. Installed by the platform; null: work runs
// its course.
extern bool (*user_wants_out)(view* v);
// For the loops of long work: asks user_wants_out at most every 40 ms, the
// clock read once 256 steps were done since it was last read (a call counts
// `steps`: a loop over big pieces counts each as many); in between, the last
// answer for the same view.
bool long_work_cut(view* v, unsigned steps = 1);
// The loop turns (the close request it held is answered): the next
// long_work_cut asks afresh.
void long_work_resumes();

} // namespace html
