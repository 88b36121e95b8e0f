// The script view: a one-script page loaded, a click
// delivered to a script listener of the view, and a script timer started and
// fired on the manual clock of the recording window.
#include <benchmark/benchmark.h>
#include <cstring>
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/hruntime.h"
#include "engine/xdomjs/script_classes.h"
#include "engine/xdomjs/subscription.h"
#include "engine/xdomjs/xview.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/headless_window.h"

namespace {

using window = html_test::headless_window_over<qjs::xview>;

struct scene {
    scene() {
        w = new window();
        w->dispatch_behavior_events = true;
        w->deliver_element_timers = true;
        w->init_media_vars();
    }
    ~scene() { w->stop(); }
    void load(const char* markup) {
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(markup), std::strlen(markup)),
                     tool::string("file:///bench/index.htm"));
        ctx = qjs::xcontext(w->doc()).ctx;
    }
    qjs::hvalue eval(const char* src) {
        return qjs::hvalue(JS_Eval(ctx, src, std::strlen(src), "<bench>", JS_EVAL_TYPE_GLOBAL));
    }
    tool::handle<window> w;
    JSContext* ctx = nullptr;
};

// From load start through the page's one script (the document parsed, its
// context made, the script run, "ready" posted).
void BM_load_one_script_page(benchmark::State& state) {
    scene s;
    for (auto _ : state) s.load("<body><p>one script</p><script>globalThis.n = 1</script></body>");
}
BENCHMARK(BM_load_one_script_page)->Unit(benchmark::kMillisecond);

void BM_click_to_script_listener(benchmark::State& state) {
    scene s;
    s.load("<body><button>b</button><script>globalThis.clicks = 0</script></body>");
    auto* sub = new qjs::subscription();
    sub->parse(tool::wchars(u"click"));
    sub->handler = s.eval("e => { clicks++ }");
    s.w->subscriptions.push(tool::handle<html::subscription>(sub));
    for (auto _ : state) {
        html::event_behavior click(s.w->doc(), s.w->doc(), 0x16, 0);
        s.w->send_behavior_event(click);
    }
    state.counters["clicks"] = double(JS_VALUE_GET_INT(s.eval("clicks").get()));
}
BENCHMARK(BM_click_to_script_listener)->Unit(benchmark::kMicrosecond);

void BM_timer_start_and_fire(benchmark::State& state) {
    scene s;
    s.load("<body><script>globalThis.fired = 0; globalThis.f = () => { fired++ }</script></body>");
    for (auto _ : state) {
        s.eval("setTimeout(f, 1)");
        s.w->advance(1);
    }
    state.counters["fired"] = double(JS_VALUE_GET_INT(s.eval("fired").get()));
}
BENCHMARK(BM_timer_start_and_fire)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    html::init_symbols(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
