// Rules of the language that the engine's base release broke: the text of
// big integers, leaving a for-await loop, and WeakRef targets within a job.
#include "engine/quickjs/engine_fixture.h"

namespace {

class quickjs_language : public engine {
protected:
    // Runs every queued job; false when one threw.
    bool run_jobs() {
        JSContext* job_ctx = nullptr;
        int rc;
        while ((rc = JS_ExecutePendingJob(rt, &job_ctx)) > 0) {}
        if (rc < 0) JS_FreeValue(ctx, JS_GetException(ctx));
        return rc == 0;
    }
};

} // namespace

// A value that fills its top limb keeps a zero limb above it for the sign.
TEST_F(quickjs_language, big_integers_with_a_full_top_limb_as_text) {
    static const struct { const char* src; const char* out; } cases[] = {
        { "String(2n ** 64n - 1n)", "18446744073709551615" },
        { "(2n ** 64n - 1n).toString(16)", "ffffffffffffffff" },
        { "(2n ** 64n - 1n).toString(2) === '1'.repeat(64)", "true" },
        { "(-(2n ** 64n - 1n)).toString(7)", "-45012021522523134134601" },
        { "String(-(2n ** 63n))", "-9223372036854775808" },
        { "(-(2n ** 63n)).toString(16)", "-8000000000000000" },
        { "(2n ** 128n - 1n).toString(36)", "f5lxx1zz5pnorynqglhzmsp33" },
        { "(2n ** 64n).toString(2) === '1' + '0'.repeat(64)", "true" },
    };
    for (auto& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
}

// Leaving a for-await loop early waits for the iterator's return(): an async
// generator's finally block has run before the code after the loop.
TEST_F(quickjs_language, leaving_a_for_await_loop_waits_for_return) {
    run("var log = [];"
        "async function* gen() { try { yield 1; yield 2; yield 3; } finally { await null; log.push('cleanup'); } }"
        // an iterator whose return() answers late, or answers what it is given
        "function slow(result) {"
        "  return { i: 0, [Symbol.asyncIterator]() { return this; },"
        "    next() { return Promise.resolve({ value: ++this.i, done: this.i > 3 }); },"
        "    return() { return Promise.resolve().then(() => null).then(() => { log.push('return'); return result; }); } };"
        "}");
    static const struct { const char* body; const char* log; } cases[] = {
        { "for await (const x of gen()) { log.push(x); if (x == 2) break; }", "1,2,cleanup,after" },
        { "outer: for (const a of [1, 2]) { for await (const x of gen()) { continue outer; } }",
          "cleanup,cleanup,after" },
        { "await (async () => { for await (const x of gen()) return x; })()", "cleanup,after" },
        { "for await (const x of slow({})) { break; }", "return,after" },
        // an iterator that is done is not closed
        { "for await (const x of slow({})) { log.push(x); }", "1,2,3,after" },
        { "try { for await (const x of slow(5)) { break; } } catch (e) { log.push(e.name); }",
          "return,TypeError,after" },
    };
    for (const auto& c : cases) {
        std::string src = std::string("log = []; (async () => { ") + c.body + "; log.push('after'); })()";
        run(src.c_str());
        EXPECT_TRUE(run_jobs()) << c.body;
        EXPECT_EQ(run("log.join()"), c.log) << c.body;
    }
}

// The target of a WeakRef made or dereferenced in a job lives at least until
// the job is over, even with nothing else referring to it.
TEST_F(quickjs_language, weak_ref_targets_live_until_the_end_of_the_job) {
    EXPECT_EQ(run("typeof new WeakRef({}).deref()"), "object");
    run("var o = {}, w = new WeakRef(o), s = new WeakRef(Symbol('s')); o = null;");
    EXPECT_EQ(run("typeof w.deref() + ',' + typeof s.deref()"), "object,symbol");
    // Jobs the script queued belong to it as well.
    run("var seen; Promise.resolve().then(() => { seen = typeof w.deref() })");
    EXPECT_TRUE(run_jobs());
    EXPECT_EQ(run("seen"), "object");
    JS_RunGC(rt);
    EXPECT_EQ(run("typeof w.deref() + ',' + typeof s.deref()"), "undefined,undefined");

    // A target dereferenced again in a later job is kept for that job.
    run("var t = {}, v = new WeakRef(t);");
    EXPECT_TRUE(run_jobs());
    run("v.deref(); t = null;");
    EXPECT_EQ(run("typeof v.deref()"), "object");
    EXPECT_TRUE(run_jobs());
    EXPECT_EQ(run("typeof v.deref()"), "undefined");
}
