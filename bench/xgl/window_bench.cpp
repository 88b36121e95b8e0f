// A 1920 × 1080 frame of a generated document through the window road: the
// native window's draw handler, the window's device (back buffer cleared,
// the view's paint entry, present). Headless by default; with a display
// (DISPLAY set, e.g. under Xvfb) the GTK window draws and presents into the
// X server, and `frame` includes that copy. `present` alone copies the back
// buffer into the headless window's pixels. `first_present` shows a whole
// client image in a new headless window of 1, 4 and 16 times 480 × 270
// pixels (what a window's first frame presents). `about_first_frame` times the
// shell's built-in page from a new window to its first presented frame
// (read from its source folder; the process's peak RSS is in the label).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <cstdlib>
#include <string>
#include "osx/view.h"
#include "osx/window.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"
#include "platform/headless/headless.h"
#include "platform/cairo/image.h"
#include "xgl/application.h"
#include "xgl/backend_device.h"
#include "xgl/window.h"

namespace {

// Rows of coloured cards, each with a heading and a line of text.
std::string generated_page() {
    std::string doc = "<html style='background:#f4f1ea'><body style='margin:0;padding:10px'>";
    static const char* colours[] = {"#c0392b", "#27ae60", "#2980b9", "#8e44ad", "#d4ac0d", "#16a085"};
    for (int i = 0; i < 240; ++i) {
        std::string n = std::to_string(i);
        doc += "<div style='float:left;width:140px;height:60px;margin:4px;padding:4px;border:2px solid #333;"
               "border-radius:6px;background:" + std::string(colours[i % 6]) + ";color:white'>"
               "<b>Card " + n + "</b><br>text of card " + n + "</div>";
    }
    return doc + "</body></html>";
}

osx::native_view* window() {
    static osx::native_view* nv = [] {
        if (!std::getenv("DISPLAY")) {
            auto* h = new desktop::headless();
            h->draws_frames = true; // as zelto's headless desktop
            desktop::use(h);
        }
        new xgl::application();
        html::recti client(0, 0, 1920, 1080);
        osx::native_view* w = osx::create_window(0x6, &client);
        std::string page = generated_page();
        w->engine()->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()),
                               tool::string("bench:page"));
        w->engine()->set_window_state(1);
        for (int i = 0; i < 20; ++i) osx::application::instance->turn();
        return w;
    }();
    return nv;
}

void frame(benchmark::State& state) {
    osx::native_view* nv = window();
    desktop::window* w = nv->window();
    for (auto _ : state) {
        w->invalidate(html::recti(0, 0, 1920, 1080));
        w->update();
    }
    state.SetLabel(desktop::current()->name());
}
BENCHMARK(frame)->Unit(benchmark::kMillisecond)->MinTime(2);

void present(benchmark::State& state) {
    osx::native_view* nv = window();
    auto* xw = static_cast<xgl::window*>(nv->engine());
    if (!xw->device() || !xw->device()->buffer()) {
        state.SkipWithError("no frame drawn");
        return;
    }
    for (auto _ : state) xw->device()->present();
    state.SetLabel(desktop::current()->name());
}
BENCHMARK(present)->Unit(benchmark::kMillisecond)->MinTime(1);

void first_present(benchmark::State& state) {
    window();
    const int k = state.range(0) == 16 ? 4 : state.range(0) == 4 ? 2 : 1;
    const int w = 480 * k, h = 270 * k;
    desktop::window_spec spec;
    spec.client = desktop::recti(0, 0, w, h);
    tool::handle<raster::image> img = raster::image::make(w, h);
    for (auto _ : state) {
        state.PauseTiming();
        tool::handle<desktop::window> win = desktop::current()->create_window(spec, nullptr);
        state.ResumeTiming();
        win->present(nullptr, img, desktop::recti(0, 0, w, h));
        state.PauseTiming();
        win->close(true);
        win = nullptr;
        state.ResumeTiming();
    }
    state.counters["pixels"] = double(w) * h;
}
BENCHMARK(first_present)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void about_first_frame(benchmark::State& state) {
    window();
    const tool::string url = tool::string("file://") + tool::string(ABOUT_PAGE);
    for (auto _ : state) {
        html::recti client(100, 100, 1820, 980);
        osx::native_view* nv = osx::create_window(0x6, &client);
        osx::view* v = nv->engine();
        v->load_url(url, false);
        v->set_window_state(1);
        auto* xw = static_cast<xgl::window*>(v);
        while (!(xw->device() && xw->device()->buffer())) osx::application::instance->turn();
        state.PauseTiming();
        nv->window()->close(true);
        state.ResumeTiming();
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.SetLabel(std::string(desktop::current()->name()) + ", peak RSS " + std::to_string(use.ru_maxrss / 1024) + " MiB");
}
BENCHMARK(about_first_frame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
