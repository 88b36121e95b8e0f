// The start of the shell's built-in application as a whole process: the desktop
// back end chosen as the shell chooses it (GTK when DISPLAY is set, else
// headless), the application, a main window on the about page, and the loop
// turned until the first frame is presented (under GTK, until the X server
// has drawn it); then the process ends at once.
// Time it from outside for the whole process (wall time and peak RSS); with
// --phases it prints on stderr where the time, the memory and the page faults
// went:
//   start_bench [--phases]
#include <gdk/gdk.h>
#include <sys/resource.h>
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "bench/process_status.h"
#include "osx/application.h"
#include "osx/view.h"
#include "osx/window.h"
#include "platform/desktop/backend.h"
#include "xgl/backend_device.h"
#include "xgl/window.h"

namespace {

using bench::clock_ms;
using bench::now_ms;
using bench::process_start_ms;
// The process's CPU time: on a loaded machine the wall time says little.
double cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
// The main thread's alone: helpers may work beside it.
double main_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }
// Page faults so far: on a loaded machine (or a virtual one, where each
// fault is dear) a steadier measure of set-up work than either time.
long faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

struct phases {
    bool print = false;
    double start = 0, last = 0, last_cpu = 0, last_main = 0;
    long last_rss = 0, last_faults = 0;
    void mark(const char* what) {
        if (!print) return;
        double t = now_ms(), c = cpu_ms(), m = main_cpu_ms();
        long rss = bench::status_kib("VmRSS:"), f = faults();
        std::fprintf(stderr,
                     "%-26s wall %7.1f ms (+%6.1f)  cpu %6.1f ms (+%6.1f, main +%6.1f)  RSS %6.1f MiB (+%5.1f)  "
                     "faults %5ld (+%4ld)\n",
                     what, t - start, t - last, c, c - last_cpu, m - last_main, rss / 1024.0,
                     (rss - last_rss) / 1024.0, f, f - last_faults);
        last = t;
        last_cpu = c;
        last_main = m;
        last_rss = rss;
        last_faults = f;
    }
};

} // namespace

int main(int argc, char** argv) {
    phases p;
    p.print = argc > 1 && std::strcmp(argv[1], "--phases") == 0;
    p.start = process_start_ms();
    p.last = p.start;
    p.mark("libraries, static set-up");

    desktop::backend* b = desktop::choose();
    p.mark(b->name());
    osx::app_factory();
    p.mark("application");
    osx::native_view* nv = osx::create_window(0x96, nullptr);
    p.mark("window");
    osx::view* v = nv->engine();
    v->load_url(tool::string("file://") + tool::string(ABOUT_PAGE), false);
    p.mark("document loaded");
    v->set_window_state(1);
    p.mark("shown");
    auto* xw = dynamic_cast<xgl::window*>(v);
    if (!xw) {
        std::fprintf(stderr, "the window is no raster window\n");
        return 1;
    }
    while (!(xw->device() && xw->device()->buffer())) osx::application::instance->turn();
    // The frame is on the screen once the server has drawn what it was sent.
    if (std::strcmp(b->name(), "gtk") == 0)
        if (GdkDisplay* d = gdk_display_get_default()) gdk_display_sync(d);
    p.mark("first frame");
    if (p.print) std::fprintf(stderr, "peak RSS %.1f MiB\n", bench::status_kib("VmHWM:") / 1024.0);
    std::fflush(stderr);
    std::_Exit(0); // the first frame is the end of the measure
}
