// requestAnimationFrame and cancelAnimationFrame on the view's manual clock:
// the test steps the view's animations itself.
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/window/frame_animator.h"
#include "html/dom/document.h"
#include "html/view/event.h"

namespace xdomjs_test {
namespace {

class animation_frames : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<body></body>");
        eval("globalThis.log = []");
        while (w->run_idle()) {
        }
        w->sent.clear();
    }
    // Steps the view's animations at the clock value.
    void step(uint32_t now) {
        w->now = now;
        w->do_animation(now);
    }
    qjs::script_frame_animator* animator() {
        return html::find_animation<qjs::script_frame_animator>(w->doc()->animations.get());
    }
    int animation_starts() {
        while (w->run_idle()) {
        }
        int n = 0;
        for (const auto& e : w->sent)
            n += e.code == html::ANIMATION && e.reason == 1;
        return n;
    }
};

TEST_F(animation_frames, callbacks_run_once_per_request_on_the_next_step) {
    EXPECT_EQ(eval_text("function f(t) { log.push('f' + t) }"
                        "const k1 = requestAnimationFrame(f), k2 = requestAnimationFrame(f);"
                        "typeof k1 + ' ' + (k1 === k2)"),
              "bigint true");
    // One step runs every callback with the same clock value; requests made
    // by a callback wait for the next step, 16 ms later.
    eval("function g(t) { log.push('g' + t); if (!g.again) { g.again = 1; requestAnimationFrame(g) "
         "} }"
         "requestAnimationFrame(g);"
         "const kc = requestAnimationFrame(t => log.push('cancelled'));"
         "globalThis.cancels = [cancelAnimationFrame(kc), cancelAnimationFrame(kc), "
         "cancelAnimationFrame(0)];");
    EXPECT_EQ(eval_text("cancels.join()"), "true,false,false");
    EXPECT_EQ(animation_starts(), 1);
    step(8 - 1); // not due yet
    EXPECT_EQ(eval_text("log.join()"), "");
    step(16);
    EXPECT_EQ(eval_text("log.join()"), "f16,g16");
    step(32);
    EXPECT_EQ(eval_text("log.join()"), "f16,g16,g32");

    // A step with nothing pending ends the animator; the next request
    // attaches a new one, which posts a new start.
    ASSERT_TRUE(animator());
    step(48);
    EXPECT_FALSE(animator());
    EXPECT_FALSE(cx->frame_animator);
    eval("requestAnimationFrame(f)");
    ASSERT_TRUE(animator());
    EXPECT_EQ(animation_starts(), 2);
    step(64);
    EXPECT_EQ(eval_text("log.join()"), "f16,g16,g32,f64");
}

TEST_F(animation_frames, a_throwing_callback_is_reported_and_the_others_run) {
    eval("requestAnimationFrame(() => { throw new Error('boom') }); requestAnimationFrame(t => "
         "log.push(t))");
    step(16);
    EXPECT_EQ(eval_text("log.join()"), "16");
    bool reported = false;
    for (const std::string& l : out->lines)
        reported |= l.find("boom") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(animation_frames, bad_arguments_throw_type_errors) {
    static const struct {
        const char* src;
        const char* error;
    } cases[] = {
        {"requestAnimationFrame(5)", "TypeError: requestAnimationFrame: not a function"},
        {"requestAnimationFrame()", "TypeError: requestAnimationFrame: not a function"},
        {"cancelAnimationFrame('x')", "TypeError: int64 expected"},
    };
    for (const auto& c : cases) {
        qjs::hvalue v = eval(c.src);
        EXPECT_TRUE(JS_IsException(v.raw())) << c.src;
        EXPECT_EQ(pending_error(), c.error) << c.src;
    }
    EXPECT_EQ(eval_text("cancelAnimationFrame(7) + ' ' + cancelAnimationFrame(7n)"), "false false");
}

TEST_F(animation_frames, the_context_going_lets_go_of_pending_callbacks) {
    eval("requestAnimationFrame(t => log.push(t))");
    ASSERT_TRUE(animator());
    w->doc()->script_context = nullptr;
    EXPECT_FALSE(animator());
    step(16); // nothing to run, nothing to crash on
}

TEST_F(animation_frames, a_step_of_100_callbacks_is_quick) {
    eval("globalThis.n = 0; for (let i = 0; i < 100; ++i) requestAnimationFrame(t => n++)");
    auto t0 = std::chrono::steady_clock::now();
    step(16);
    auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_EQ(eval_text("n"), "100");
    std::printf("frame step with 100 callbacks: %lld us\n", (long long)us);
    EXPECT_LT(us, 200000); // an upper bound only
}

} // namespace
} // namespace xdomjs_test
