// Event names, subscriptions and delivery along a deep element path.
#include <benchmark/benchmark.h>
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/event_table.h"
#include "html/view/view.h"
#include "quiet_view.h"

namespace {

using html_bench::quiet_view;

class counting_behavior : public html::ctl {
public:
    counting_behavior() { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior&) override {
        ++calls;
        return false;
    }
    long long calls = 0;
};

// One lookup per iteration, cycling over names in mixed case.
void event_name_lookup(benchmark::State& state) {
    static const char16_t* names[] = {u"click", u"MouseDown", u"keyup", u"DOMContentLoaded", u"video-frame-ready", u"nonesuch"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(html::get_event_def(tool::wchars(names[i++ % 6])));
    }
}
BENCHMARK(event_name_lookup);

// A namespaced subscription against a namespaced behavior event.
void subscription_match(benchmark::State& state) {
    html::subscription s;
    s.parse(tool::wchars(u"change.menu.main"));
    html::event_behavior e(tool::wchars(u"change.main"));
    for (auto _ : state) benchmark::DoNotOptimize(s.match(e));
}
BENCHMARK(subscription_match);

// A bubbling behavior event to the bottom of a 20-deep path whose elements
// carry two behaviors each; reported per element visited (sinking and
// bubbling count one visit each).
void deliver_20_deep(benchmark::State& state) {
    tool::handle<quiet_view> v(new quiet_view());
    tool::handle<html::document> d(new html::document());
    d->pview(v);
    v->root_doc = d;
    html::element* at = d;
    for (int i = 0; i < 20; ++i) {
        tool::handle<html::element> el(new html::element(0));
        el->behavior = new counting_behavior();
        el->behavior->next = new counting_behavior();
        at->append(el.get(), nullptr);
        at = el;
    }
    for (auto _ : state) {
        html::event_behavior e(at, at, html::CHANGE, 0);
        html::event_dispatch ctx(*v);
        benchmark::DoNotOptimize(ctx.send(at, e, false));
    }
    state.SetItemsProcessed(state.iterations() * 2 * 21);
}
BENCHMARK(deliver_20_deep);

} // namespace
