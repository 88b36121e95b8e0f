// NativeFunctor: a host value's native function called from script.
#include "engine/xdomjs/os_modules_fixture.h"
#include "tool/native_functor.h"

namespace xdomjs_test {
namespace {

// Records its calls' arguments and answers their count times ten.
class recording_functor : public tool::native_functor_holder {
public:
    // Counts pile up over calls while args holds the latest call alone, so a check on args must
    // directly follow the call it is about.
    tool::value invoke(unsigned argc, const tool::value* argv) override {
        counts.push_back(argc);
        args.clear();
        for (unsigned i = 0; i < argc; ++i) args.push_back(argv[i]);
        return tool::value(int(argc) * 10);
    }
    std::vector<unsigned> counts;
    std::vector<tool::value> args;
};

using native_functor = os_modules;

TEST_F(native_functor, a_host_functor_is_called_with_its_arguments) {
    tool::handle<recording_functor> f(new recording_functor());
    {
        qjs::hvalue v(qjs::conv<tool::value>::wrap(ctx, tool::value(static_cast<tool::resource*>(f.get()))));
        // JS_SetPropertyStr consumes the reference it is given, so the global gets a copy and v
        // still releases its own at the end of the block.
        JS_SetPropertyStr(ctx, qjs::hvalue(JS_GetGlobalObject(ctx)).get(), "f", v.copy());
    }
    static const script_case cases[] = {
        {"typeof f", "function"},
        {"Object.prototype.toString.call(f)", "[object NativeFunctor]"},
        {"f instanceof NativeFunctor", "true"},
        {"f()", "0"},
        {"Function.prototype.call.call(f, {}, 'a', 2)", "20"},
        {"f(1, 2, 3, 4, 5, 6, 7, 8, 'nine')", "90"},
        {"new f(1)", "10"},
        {"new NativeFunctor()", "throw null"},
        {"NativeFunctor()", "throw TypeError: must be called with new"},
    };
    run_all(cases);
    // Only four cases reach invoke: f() with 0, call.call with 2 (the receiver {} is not counted),
    // the nine-argument call and new f(1).
    EXPECT_EQ(f->counts, (std::vector<unsigned>{0, 2, 9, 1}));
    // Called again because new f(1) has since replaced the recorded arguments.
    run("f(1, 2, 3, 4, 5, 6, 7, 8, 'nine')");
    // the nine-argument call passed all of them, in order
    ASSERT_EQ(f->args.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f->args[i].get_int(), i + 1);
    EXPECT_EQ(tool::string(f->args[8].get(u"")), "nine");
    run("f = undefined");
    // QuickJS frees by reference count; this pass also collects leftover cycles while the handle f
    // still holds the functor.
    JS_RunGC(JS_GetRuntime(ctx));
}

} // namespace
} // namespace xdomjs_test
