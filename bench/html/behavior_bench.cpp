// Behaviors: a mouse event walked through an element's three behaviors, the
// three ways a setting is found, and making a behavior by name.
#include <benchmark/benchmark.h>
#include <string>
#include "html/behaviors/ctl_factory.h"
#include "html/css/style_loading.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/view/event.h"
#include "quiet_view.h"

namespace {

using html_bench::quiet_view;

// Counts the mouse events it gets and does nothing else, so the figure is nearly all the cost of
// the walk itself.
class mouse_behavior : public html::ctl {
public:
    mouse_behavior() { subscription = html::HANDLE_MOUSE; }
    // The comma expression bumps the count, then yields false: the event is left unhandled and can
    // go on to the next of the three behaviors.
    bool on(html::view&, html::element*, html::event_mouse&) override { return ++calls, false; }
    long long calls = 0;
};

void mouse_through_three_behaviors(benchmark::State& state) {
    tool::handle<quiet_view> v(new quiet_view());
    tool::handle<html::document> d(new html::document());
    d->pview(v);
    v->root_doc = d;
    tool::handle<html::element> el(new html::element(0));
    d->append(el.get(), nullptr);
    for (int i = 0; i < 3; ++i) el->attach_behavior(*v, new mouse_behavior());
    for (auto _ : state) {
        // Made anew each pass, so nothing one walk writes into the event carries over to the next;
        // making it is part of the time.
        html::event_mouse e(el, 2, {}, 0);
        benchmark::DoNotOptimize(v->on_element_event(el, e));
    }
}
BENCHMARK(mouse_through_three_behaviors);

// x as an attribute (0), a style variable (1), a variable attr(y) (2).
void get_attr(benchmark::State& state) {
    html::init_symbols(true);
    quiet_view v;
    const std::string markup = "<div id=a x=4></div><div id=b></div><div id=c y=3></div>";
    tool::handle<html::document> doc = html::load_html(
        nullptr, tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()),
        tool::string("bench.htm"));
    // Element a has no rule here and keeps its own x=4; b gets 5 from the variable, and c gets 3
    // by way of its attribute y.
    tool::ustring sheet(u"#b { --x: 5 } #c { --x: attr(y) }");
    html::parse_style_sheet(tool::string("A"), sheet.chars(), doc.get(), tool::string("bench.css"), {});
    doc->pview(&v);
    static const char16_t* ids[] = {u"a", u"b", u"c"};
    html::element* el = doc->find_by_id(tool::wchars(ids[state.range(0)]), true, false);
    // Asked for ahead of the loop, so a first computation of the style is not timed.
    el->get_style(v, doc.get());
    html::ctl reader;
    for (auto _ : state) benchmark::DoNotOptimize(reader.get_attr(el, "x", 7));
    // 7 is the fallback and differs from the 4, 5 and 3 set above, so getting it back means the
    // lookup failed.
    if (reader.get_attr(el, "x", 7) == 7) state.SkipWithError("setting not found");
}
BENCHMARK(get_attr)->Arg(0)->Arg(1)->Arg(2);

class bench_factory : public html::ctl_factory {
public:
    bench_factory() : ctl_factory("bench-behavior") {}
    // Does not touch the element, so a null one will do here.
    html::ctl* create(html::element*) override { return new html::ctl(); }
};

void produce(benchmark::State& state) {
    html::ctl_factory::add(new bench_factory());
    for (auto _ : state) benchmark::DoNotOptimize(html::ctl_factory::produce(nullptr, "bench-behavior"));
}
BENCHMARK(produce);

} // namespace

BENCHMARK_MAIN();
