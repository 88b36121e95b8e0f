// The value, atom and context handles and qjs::exec.
#include <atomic>
#include <thread>
#include "engine/xdomjs/script_fixture.h"

namespace xdomjs_test {
namespace {

using handles = script_test;

int count_of(JSValueConst v) { return static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(v))->ref_count; }

TEST_F(handles, hvalue_counts_and_states) {
    qjs::hvalue obj = eval("({a: 1})");
    int start = count_of(obj.raw());
    {
        qjs::hvalue copy(obj);
        EXPECT_EQ(count_of(obj.raw()), start + 1);
        qjs::hvalue moved(std::move(copy));
        EXPECT_TRUE(copy.is_nothing());
        EXPECT_EQ(count_of(obj.raw()), start + 1);
        moved = obj; // the same value: no change
        EXPECT_EQ(count_of(obj.raw()), start + 1);
    }
    EXPECT_EQ(count_of(obj.raw()), start);
    obj = obj;
    EXPECT_EQ(count_of(obj.raw()), start);

    // tearoff hands the same value over and releases nothing.
    JSValue raw = JS_NewObject(ctx);
    qjs::hvalue taken(raw);
    EXPECT_EQ(count_of(raw), 1);
    JSValue back = taken.tearoff();
    EXPECT_EQ(JS_VALUE_GET_PTR(back), JS_VALUE_GET_PTR(raw));
    EXPECT_TRUE(taken.is_nothing());
    EXPECT_EQ(count_of(raw), 1);
    JS_FreeValue(ctx, back);

    static const struct {
        const char* src; // null: nothing
        bool defined, null;
    } states[] = {
        {nullptr, false, false}, {"undefined", false, false}, {"null", true, true},
        {"false", true, false},  {"0", true, false},          {"''", true, false},
    };
    for (const auto& s : states) {
        qjs::hvalue v = s.src ? eval(s.src) : qjs::hvalue();
        EXPECT_EQ(v.is_defined(), s.defined) << (s.src ? s.src : "nothing");
        EXPECT_EQ(bool(v), s.defined);
        EXPECT_EQ(!v, !s.defined);
        EXPECT_EQ(v.is_null(), s.null);
    }
    // Nothing never reaches a script: it is handed over as undefined.
    qjs::hvalue nothing;
    EXPECT_TRUE(JS_IsUndefined(nothing.get()));
    EXPECT_TRUE(JS_IsUndefined(nothing.copy()));
    EXPECT_EQ(qjs::xcontext(ctx).value_type(nothing.raw()), tool::string("void"));
}

TEST_F(handles, hatom_and_hcontext_counts) {
    qjs::hatom a(ctx, "some_name", 9);
    qjs::hatom b(a);
    qjs::hatom c;
    c = b;
    EXPECT_EQ(c.get(), a.get());
    c.clear();
    EXPECT_EQ(c.get(), 0u);

    qjs::hcontext h(ctx);
    qjs::hcontext h2(h);
    h2 = h; // rebinding to the same context leaves it alive
    EXPECT_EQ(h2.get(), ctx);
    h2.clear();
    EXPECT_EQ(h2.get(), nullptr);
}

TEST_F(handles, replacing_the_held_context_tears_it_down) {
    view->set_debug_output(cx);
    EXPECT_EQ(view->console_output.get(), static_cast<html::view_debug_output*>(cx));
    qjs::hvalue keep = eval("({})");
    tool::value proxy = unwrap("[1]");
    auto* p = static_cast<qjs::object_proxy*>(proxy.get_proxy());
    EXPECT_TRUE(p->is_live());

    qjs::context* next = new qjs::context(view.get(), nullptr);
    holder = next->ctx;
    EXPECT_EQ(view->console_output.get(), nullptr);
    EXPECT_FALSE(p->is_live()); // the old context let go of its proxies
    EXPECT_EQ(p->size(), 0u);
    cx = next;
    ctx = next->ctx;
    keep.clear(); // values outlive the teardown until their last release
}

TEST_F(handles, exec_on_the_contexts_thread_and_from_others) {
    qjs::hcontext h(ctx);
    int runs = 0;
    EXPECT_TRUE(qjs::exec(h, [&] { return ++runs == 1; }));
    EXPECT_EQ(runs, 1);

    // A window-less context works on its own thread, but other threads
    // cannot reach it.
    holder = nullptr;
    make_context(nullptr);
    qjs::hcontext lone(ctx);
    EXPECT_TRUE(qjs::exec(lone, [&] { return ++runs > 0; }));
    EXPECT_EQ(runs, 2);
    bool ran_elsewhere = true;
    std::thread([&] { ran_elsewhere = qjs::exec(lone, [] { return true; }); }).join();
    EXPECT_FALSE(ran_elsewhere);
    EXPECT_FALSE(qjs::exec(qjs::hcontext(), [] { return true; }));
}

} // namespace
} // namespace xdomjs_test
