// Frames run on every animated screen: one tick of the view's animation
// queue over 1,000 animated elements, and adding plus removing one animation.
#include <benchmark/benchmark.h>
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/paint/animators.h"
#include "html/view/event.h"
#include "quiet_view.h"
#include "rule_sheet.h"

namespace {

// A view bound to a pretend native window, on a manual clock.
class ticking_view : public html_bench::quiet_view {
public:
    // Time moves only when a benchmark adds to now, so the frames do not depend on how fast the
    // machine runs.
    uint32_t get_ticks() override { return now; }
    void attached(void*) override {}
    void detached(void*) override {}
    uint32_t now = 1000;
};

struct animated_document {
    ticking_view v;
    tool::handle<html::document> doc;
    tool::array<html::element*> elements;
    animated_document(int groups) {
        html::init_symbols(true);
        v.add_ref(); // lives here, whatever counts it takes on itself
        // The view's own address serves as the non-null handle; attached() and detached() are
        // empty, so no real window is touched.
        v.set_native_handle(&v);
        doc = bench::document_with_rules(bench::list_document(groups), 0);
        doc->pview(&v);
        for (html::element* e : bench::elements_of(doc)) {
            // Styles are resolved here, before any timing starts.
            e->get_style(v, doc.get());
            elements.push(e);
        }
    }
    ~animated_document() {
        // Animations are removed while the elements and document still exist. The members then go
        // in reverse order, the document before the view.
        v.remove_all_animations();
        v.set_native_handle(nullptr);
    }
};

void do_animation_1000_script_animators(benchmark::State& state) {
    animated_document d(250); // 1,000 elements besides html and body
    long long calls = 0;
    int added = 0;
    for (html::element* e : d.elements) {
        // Caps the animators at 1,000, whatever else elements_of lists.
        if (added == 1000) break;
        tool::handle<html::script_animator> a(new html::script_animator());
        // Counts the call and returns true each time, since calls starts at 0 and is raised before
        // the comparison.
        a->callback = [&calls](html::view&, html::element*, double) { return ++calls > 0; };
        // Equal to the 16 added to the clock per tick; change both together to keep one step due
        // on every tick.
        a->interval = 16;
        d.v.add_animation(e, a.get());
        ++added;
    }
    for (auto _ : state) {
        d.v.now += 16;
        benchmark::DoNotOptimize(d.v.do_animation(d.v.now));
    }
    state.counters["elements"] = double(added);
    // The divisor is one more than the loop's ticks: after 100 iterations, 101,000 calls would
    // read as 1,000 per tick.
    state.counters["steps/tick"] = double(calls) / double(state.iterations() + 1);
}
BENCHMARK(do_animation_1000_script_animators)->Unit(benchmark::kMicrosecond);

void add_and_remove_an_animation(benchmark::State& state) {
    animated_document d(4);
    html::element* e = d.elements[3];
    // One animator serves every pass, so its allocation is not timed, and this handle keeps it
    // alive after each removal.
    tool::handle<html::script_animator> a(new html::script_animator());
    a->callback = [](html::view&, html::element*, double) { return true; };
    for (auto _ : state) {
        d.v.add_animation(e, a.get());
        d.v.remove_animation(e, a.get());
        {
            // Cleared under the view's guard on every pass, or the queue could grow with the
            // iteration count. The clearing is timed too.
            tool::critical_section cs(d.v.guard);
            d.v.posted_events.clear(); // what the idle pass would deliver
        }
    }
}
BENCHMARK(add_and_remove_an_animation)->Unit(benchmark::kNanosecond);

// Transitions run on hover everywhere: every element transitions opacity, a
// transform and background-color; one step writes them all (update_style
// and the change classification included).
void transition_step_1000_elements(benchmark::State& state) {
    html::init_symbols(true);
    ticking_view v;
    v.add_ref();
    v.set_native_handle(&v);
    tool::handle<html::document> doc = bench::document_with_rules(bench::list_document(334), 0);
    // At 16 ms per tick, 100000 ms lasts 6,250 ticks, so the transitions stay under way for that
    // long.
    const std::string css = "li, span { transition: opacity 100000ms linear, transform 100000ms linear,"
                            " background-color 100000ms linear }"
                            ".on { opacity: 0.5; transform: rotate(10deg); background-color: red }";
    tool::ustring text(tool::chars(css.data(), css.size()));
    html::parse_style_sheet(tool::string("B"), text.chars(), doc.get(), tool::string("t.css"), {});
    doc->pview(&v);
    doc->load_state = 1;
    tool::array<html::element*> moving;
    for (html::element* e : bench::elements_of(doc)) {
        // Resolves the style without the class on first, which gives the transitions their
        // starting values.
        e->get_style(v, doc.get());
        if (e->tag_id() == html::tag::LI || e->tag_id() == html::tag::SPAN) moving.push(e);
    }
    int started = 0;
    for (html::element* e : moving) {
        if (started == 1000) break;
        // Nothing is painted here, so the current style is set as the painted one before the class
        // changes it.
        e->painted_style = e->cascaded_style;
        e->atts.set(html::ATTR_CLASS, tool::wchars(u"on"));
        e->reset_styles(v);
        // Counts only elements that really got an animation, so the limit of 1,000 and the
        // reported counter are about running transitions, not elements visited.
        started += e->animations ? 1 : 0;
    }
    for (auto _ : state) {
        v.now += 16;
        benchmark::DoNotOptimize(v.do_animation(v.now));
    }
    state.counters["elements"] = double(started);
    // Done before the locals go out of scope, while the animated elements and the view are both
    // still there.
    v.remove_all_animations();
    v.set_native_handle(nullptr);
}
BENCHMARK(transition_step_1000_elements)->Unit(benchmark::kMicrosecond);

} // namespace
