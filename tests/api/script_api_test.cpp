// The host's calls into a window's scripts, over a real script view (its
// calls reach the view's thread the way the engine carries them): results and
// errors as values, names that are no function, variables before any
// document, and the time one evaluation takes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <gtest/gtest.h>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/view/headless_window.h"
#include "sdk/eom_passport.h"

namespace script_api_test {

namespace {

using script_window = html_test::headless_window_over<qjs::xview>;

// Going through the function table tests its entries as well as the functions they point to.
const OSTREL_API* api() { return OstrelAPI(); }

// Runs each test against a real script view that has no native window. Window handles normally
// resolve through the view_of_window hook, so the fixture swaps that hook for one that knows a
// single made-up handle.
class script_api : public ::testing::Test {
protected:
    void SetUp() override {
        current = this;
        saved = ostrel::api::view_of_window;
        // The hook is a plain function pointer, so the lambda can capture nothing and finds the
        // fixture through the static current. Any other handle, or a call before w is made, gets
        // an empty view handle.
        ostrel::api::view_of_window = [](HWINDOW h) {
            return h == hwnd() && current->w ? tool::handle<html::view>(current->w.get()) : tool::handle<html::view>();
        };
        w = new script_window();
        w->init_media_vars();
    }
    // The order matters: the hook goes back first, so no call can reach a view that is being taken
    // apart. The script context is then unhooked from the document, the view is dropped, and the
    // collection frees the script objects before the next test starts.
    void TearDown() override {
        ostrel::api::view_of_window = saved;
        w->stop(); // the document strays: its elements and their objects let go of each other
        if (w->doc()) w->doc()->script_context = nullptr;
        w = nullptr;
        current = nullptr;
        JS_RunGC(qjs::hruntime::current().runtime);
    }
    // The number is only compared in the hook and passed through the API, so it needs no real
    // window behind it.
    static HWINDOW hwnd() { return reinterpret_cast<HWINDOW>(0x2000); }
    void load(const char* html) {
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(html), std::strlen(html)),
                     tool::string("file:///app/index.htm"));
    }
    // Reads the VALUE in place as the engine's own value, which works only while the two types
    // share one layout.
    static std::string text(const VALUE& v) {
        tool::ustring s = reinterpret_cast<const tool::value&>(v).get(u"");
        return tool::string(s).c_str();
    }

    static inline script_api* current = nullptr;
    tool::handle<script_window> w;
    tool::handle<html::view> (*saved)(HWINDOW);
};

// Goes through the outcomes in turn: an integer, a date, undefined, a thrown error, the receiver
// of a dotted call, and two names that cannot be called.
TEST_F(script_api, evaluation_and_calls_answer_values_and_error_strings) {
    load("<body><script>"
         "function boom() { throw new Error('boom') }"
         "var app = { start() { return this === globalThis } };"
         "var notfn = 1;"
         "</script></body>");
    VALUE r;
    api()->ValueInit_api(&r);
    UINT type = 0, units = 0;

    // The length is given in characters and the script is not read up to a terminator, so 3 must
    // match "1+2".
    ASSERT_TRUE(api()->OstrelEval_api(hwnd(), u"1+2", 3, &r));
    api()->ValueType_api(&r, &type, &units);
    INT n = 0;
    api()->ValueIntData_api(&r, &n);
    EXPECT_EQ(type, 3u); // integer
    EXPECT_EQ(n, 3);

    ASSERT_TRUE(api()->OstrelEval_api(hwnd(), u"new Date(0)", 11, &r));
    api()->ValueType_api(&r, &type, &units);
    INT64 ticks = 0;
    api()->ValueInt64Data_api(&r, &ticks);
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(units, 0x10u);
    // Dates come back as 100-nanosecond ticks since 1601, so the 1970 epoch is 11,644,473,600
    // seconds times 10,000,000.
    EXPECT_EQ(ticks, 116444736000000000ll);

    // Empty source is still a successful evaluation, with undefined as its value.
    ASSERT_TRUE(api()->OstrelEval_api(hwnd(), u"", 0, &r));
    api()->ValueType_api(&r, &type, &units);
    EXPECT_EQ(type, 0u); // undefined

    // A function that throws still answers true: the call was made, and the error arrives as a
    // string marked by units 1. The text begins with the message and a line break, which rfind
    // from position 0 checks as a prefix.
    ASSERT_TRUE(api()->OstrelCall_api(hwnd(), "boom", 0, nullptr, &r));
    api()->ValueType_api(&r, &type, &units);
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(units, 1u);
    EXPECT_EQ(text(r).rfind("boom\n", 0), 0u) << text(r);

    // The path app.start finds the function, yet the function sees globalThis as its receiver and
    // not app, hence "true".
    ASSERT_TRUE(api()->OstrelCall_api(hwnd(), "app.start", 0, nullptr, &r));
    EXPECT_EQ(text(r), "true");

    // 77 is a marker: a refused call must not write to the result, not even undefined.
    api()->ValueIntDataSet_api(&r, 77, 3, 0);
    EXPECT_FALSE(api()->OstrelCall_api(hwnd(), "undefined_name", 0, nullptr, &r));
    EXPECT_FALSE(api()->OstrelCall_api(hwnd(), "notfn", 0, nullptr, &r));
    api()->ValueIntData_api(&r, &n);
    EXPECT_EQ(n, 77); // untouched
    api()->ValueClear_api(&r);
}

// No load here, so the view exists but has no document. Evaluation and calls answer false, reading
// a variable answers code 4, and the 9 stored beforehand survives all three.
TEST_F(script_api, no_document_answers_false_and_leaves_the_result) {
    VALUE r;
    api()->ValueInit_api(&r);
    api()->ValueIntDataSet_api(&r, 9, 3, 0);
    EXPECT_FALSE(api()->OstrelEval_api(hwnd(), u"1", 1, &r));
    EXPECT_FALSE(api()->OstrelCall_api(hwnd(), "f", 0, nullptr, &r));
    EXPECT_EQ(api()->OstrelGetVariable_api(hwnd(), "x", &r), 4u);
    INT n = 0;
    api()->ValueIntData_api(&r, &n);
    EXPECT_EQ(n, 9);
}

TEST_F(script_api, a_variable_set_before_any_document_is_a_global_of_the_first) {
    VALUE v;
    api()->ValueInit_api(&v);
    api()->ValueIntDataSet_api(&v, 5, 3, 0);
    // Without a window the variable goes to the runtime's globals, from which the document loaded
    // next takes it: x is 5, so its script computes 10.
    EXPECT_EQ(api()->OstrelSetVariable_api(nullptr, "x", &v), 0u);
    load("<body><script>globalThis.seen = x * 2</script></body>");
    EXPECT_EQ(api()->OstrelGetVariable_api(hwnd(), "seen", &v), 0u);
    EXPECT_EQ(text(v), "10");
    api()->ValueIntDataSet_api(&v, 6, 3, 0);
    // With a window the variable lands in the document already loaded, so the next evaluation sees
    // y as 6 and gives 7.
    EXPECT_EQ(api()->OstrelSetVariable_api(hwnd(), "y", &v), 0u);
    ASSERT_TRUE(api()->OstrelEval_api(hwnd(), u"y + 1", 5, &v));
    EXPECT_EQ(text(v), "7");
    api()->ValueClear_api(&v);
    // The runtime's globals outlive this view, and x would otherwise show up in the documents of
    // later tests.
    qjs::hruntime::current().globals.clear();
}

// Figures: one evaluation on the view's thread, and from another thread
// while the view's thread serves its posted queue.
TEST_F(script_api, evaluation_time_on_and_off_the_views_thread) {
    load("<body></body>");
    VALUE r;
    api()->ValueInit_api(&r);
    constexpr int rounds = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) ASSERT_TRUE(api()->OstrelEval_api(hwnd(), u"1+2", 3, &r));
    // The total in microseconds divided by the rounds gives the mean time of one call.
    double same = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;

    constexpr int across = 200;
    std::atomic<bool> done{false};
    int answered = 0;
    double other = 0;
    std::thread host([&] {
        VALUE out;
        api()->ValueInit_api(&out);
        auto s = std::chrono::steady_clock::now();
        for (int i = 0; i < across; ++i) answered += api()->OstrelEval_api(hwnd(), u"1+2", 3, &out) ? 1 : 0;
        other = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s).count() / across;
        api()->ValueClear_api(&out);
        // Set last, so the loop below keeps serving the queue until the host thread has made its
        // final call.
        done = true;
    });
    // Each call from the host thread waits for this thread to run the work posted to it. Joining
    // straight away would leave both threads waiting for each other.
    while (!done) {
        w->process_posted_things(false);
        std::this_thread::yield();
    }
    host.join();
    EXPECT_EQ(answered, across);
    std::printf("OstrelEval_api(\"1+2\"): %.2f us on the view's thread, %.2f us from another thread\n", same, other);
    api()->ValueClear_api(&r);
}

} // namespace

namespace {

// A counted asset whose passport is named "GlobalFoo"; none when bare.
struct global_test_asset : eom_asset_t {
    // The count starts at one for the test's own hold. Releasing only counts down and deletes
    // nothing, because the assets live on the stack.
    long refs = 1;
    bool bare = false;
    static long add_ref(eom_asset_t* a) { return ++static_cast<global_test_asset*>(a)->refs; }
    static long release(eom_asset_t* a) { return --static_cast<global_test_asset*>(a)->refs; }
    static bool query(eom_asset_t*, const char*, void**) { return false; }
    // The passport is shared by all assets of this type, which is what gives first and second the
    // same name. The name is filled in on first use because the symbol comes from the runtime.
    static eom_passport_t* passport(eom_asset_t* a) {
        static eom_passport_t p{};
        if (!p.name) p.name = qjs::hruntime::current().symbol_of(tool::chars("GlobalFoo"));
        return static_cast<global_test_asset*>(a)->bare ? nullptr : &p;
    }
    static constexpr eom_asset_class_t table = {add_ref, release, query, passport};
    global_test_asset() { isa = &table; }
};

} // namespace

TEST(global_assets, the_second_of_a_name_wins_and_goes_once) {
    global_test_asset first, second, bare;
    bare.bare = true;
    qjs::hruntime& rt = qjs::hruntime::current();
    uint32_t name = rt.symbol_of(tool::chars("GlobalFoo"));
    EXPECT_FALSE(OstrelSetGlobalAsset_api(nullptr));
    EXPECT_FALSE(OstrelSetGlobalAsset_api(&bare));
    EXPECT_TRUE(OstrelSetGlobalAsset_api(&first));
    // Setting the second asset under the same name replaces the first and lets go of it: first
    // goes from 1 to 2 and back to 1, while second ends at 2.
    EXPECT_TRUE(OstrelSetGlobalAsset_api(&second));
    tool::value held;
    ASSERT_TRUE(rt.globals.find(name, held));
    EXPECT_EQ(held.get_asset(), &second);
    // Cleared before the counts are read, so that a reference held by this local value cannot
    // disturb them.
    held.clear();
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 2);
    EXPECT_TRUE(OstrelReleaseGlobalAsset_api(&second));
    // The asset has already been taken out, so a second release finds nothing and must not lower
    // the count again. It stays at 1, the test's own hold.
    EXPECT_FALSE(OstrelReleaseGlobalAsset_api(&second));
    EXPECT_FALSE(OstrelReleaseGlobalAsset_api(&bare));
    EXPECT_EQ(second.refs, 1);
}

} // namespace script_api_test
