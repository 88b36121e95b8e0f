// Host calls: a call carried to a view's thread (the caller is the view's
// thread, or another thread waits for it), copying a value and turning a value
// into JSON text; a mouse event sent to a host's element procedure; a
// load-data round trip (notification, data-ready, parse).
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include "api/api_functions.h"
#include "api/ext_ctl.h"
#include "api/marshal.h"
#include "html/view/event.h"
#include "sh/handle_table.h"
#include "html/fake_view.h"

namespace {

// The benchmarks act as the host: they put their own functions into the engine's view_of_window
// and exec_in_view hooks, then go in through the public calls. One static view with its document
// stands behind the single window handle. The value benchmarks need neither, and the mouse
// benchmark hands its event straight to the ext_ctl object.
class bench_view : public html_test::fake_view {
public:
    html::document* doc() const override { return document.get(); }
    tool::handle<html::document> document = new html::document();
};

// A made-up handle that is only compared in the hook below, never followed as a pointer here.
HWINDOW window() { return reinterpret_cast<HWINDOW>(0x1000); }

tool::handle<bench_view>& the_view() {
    // Built on first use, hence after main has filled the symbol tables; a global object would
    // make its document before main starts.
    static tool::handle<bench_view> v = new bench_view();
    return v;
}

void install_window() {
    ostrel::api::view_of_window = [](HWINDOW h) {
        return h == window() ? tool::handle<html::view>(the_view().get()) : tool::handle<html::view>();
    };
}

void marshalled_call_same_thread(benchmark::State& state) {
    install_window();
    // Runs the call in place, so the figure holds the cost of marshalling without a change of
    // thread.
    ostrel::api::exec_in_view = [](html::view*, std::function<bool()> f) { return f(); };
    HELEMENT root;
    for (auto _ : state) benchmark::DoNotOptimize(OstrelGetRootElement_api(window(), &root));
}
BENCHMARK(marshalled_call_same_thread);

// A view thread that spins on a one-slot mailbox; the caller yields while it waits.
std::atomic<std::function<bool()>*> mailbox{nullptr};
std::atomic<bool> done{false}, stop{false};

void marshalled_call_other_thread(benchmark::State& state) {
    install_window();
    stop = false;
    std::thread view_thread([] {
        while (!stop) {
            // The exchange takes the call and empties the slot in one step, so each posted call
            // runs once.
            if (std::function<bool()>* f = mailbox.exchange(nullptr)) {
                (*f)();
                done = true;
            } else {
                std::this_thread::yield();
            }
        }
    });
    ostrel::api::exec_in_view = [](html::view*, std::function<bool()> f) {
        // Must be cleared before the call is posted. In the other order the view thread could
        // finish first, its true would be overwritten, and the caller would wait for ever.
        done = false;
        // The address of a parameter is enough, because this function does not return until the
        // view thread has set done.
        mailbox = &f;
        while (!done) std::this_thread::yield();
        return true;
    };
    HELEMENT root;
    for (auto _ : state) benchmark::DoNotOptimize(OstrelGetRootElement_api(window(), &root));
    // By now the last call has returned, so the slot is empty. The join is needed because
    // destroying a joinable std::thread ends the process.
    stop = true;
    view_thread.join();
}
// Wall-clock time, since part of each call is spent on the other thread.
BENCHMARK(marshalled_call_other_thread)->UseRealTime();

void make(VALUE* v) {
    const char16_t text[] = u"{name:\"ostrel\", sizes:[1,2,3,4px], nested:{a:true, b:null, c:1.5}}";
    ValueInit_api(v);
    // Bytes to UTF-16 units, less the terminating zero: a three-letter literal takes 8 bytes, and
    // 8 / 2 - 1 gives 3.
    ValueFromString_api(v, text, sizeof(text) / 2 - 1, 1);
}

void value_copy(benchmark::State& state) {
    VALUE a, b;
    make(&a);
    ValueInit_api(&b);
    for (auto _ : state) benchmark::DoNotOptimize(ValueCopy_api(&b, &a));
    ValueClear_api(&a);
    ValueClear_api(&b);
}
BENCHMARK(value_copy);

void value_to_json(benchmark::State& state) {
    VALUE a, b;
    make(&a);
    ValueInit_api(&b);
    for (auto _ : state) {
        // The conversion is handed b itself, so b is copied afresh on each pass; the figure
        // therefore includes one copy, which value_copy measures alone.
        ValueCopy_api(&b, &a);
        benchmark::DoNotOptimize(ValueToString_api(&b, 1));
    }
    ValueClear_api(&a);
    ValueClear_api(&b);
}
BENCHMARK(value_to_json);

INT counting_proc(void* tag, HELEMENT, UINT group, void*) {
    // The tag is the address of the counter given to ext_ctl; other event groups are not counted.
    if (group == GROUP_MOUSE) ++*static_cast<unsigned*>(tag);
    return 0;
}

void mouse_event_to_procedure(benchmark::State& state) {
    sh::initialize();
    unsigned seen = 0;
    tool::handle<html::element> el = new html::element(0);
    tool::handle<ostrel::api::ext_ctl> c = new ostrel::api::ext_ctl(tool::chars("b"), &counting_proc, &seen);
    html::event_mouse m(el, 2, {10, 10}, 0);
    for (auto _ : state) benchmark::DoNotOptimize(c->on(*the_view(), el, m));
}
BENCHMARK(mouse_event_to_procedure);

const char page[] = "<html><body><h1>Title</h1><p class=a>Some <b>text</b> here.</p><ul><li>one<li>two</ul></body></html>";

uint32_t serving_host(OSTREL_CALLBACK_NOTIFICATION* n, void*) {
    // The host answers from inside the notification, so the data is delivered before the callback
    // returns. The length leaves out the literal's terminating zero.
    if (n->code == OSTREL_SC_LOAD_DATA)
        (void)OstrelDataReady_api(window(), nullptr, reinterpret_cast<const BYTE*>(page), sizeof page - 1);
    return 0;
}

void load_data_round_trip(benchmark::State& state) {
    install_window();
    OstrelSetCallback_api(window(), &serving_host, nullptr);
    for (auto _ : state) {
        // A new request for each pass, so none starts out with the data of the one before.
        tool::handle<html::request> rq = new html::request(tool::chars("app://index.htm"), html::RT_DATA_HTML);
        rq->destination_view = the_view().get();
        benchmark::DoNotOptimize(the_view()->do_load_data(rq));
        benchmark::DoNotOptimize(the_view()->load(rq));
    }
}
BENCHMARK(load_data_round_trip);

} // namespace

int main(int argc, char** argv) {
    html::init_symbols(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
