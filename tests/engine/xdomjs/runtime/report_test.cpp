// Console lines, their formatting, and the reports of uncaught exceptions and
// unhandled rejections, with and without a script's own handlers.
#include "engine/xdomjs/document_fixture.h"

namespace xdomjs_test {
namespace {

// Feeds script array literals through the context's format, log and report_exception and compares
// the results with exact text. The fixture loads a small page so that a context exists, evaluates
// a literal, passes its items on as engine values and then frees them. Lines that get as far as
// the view are read from out->lines as subsystem, colon, severity, space, text. The later tests
// put script handlers on cx and check which lines still arrive there.
class script_output : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<p>x</p>");
    }
    // The items of the script array as arguments.
    std::vector<JSValue> items(const qjs::hvalue& arr) {
        // JS_GetPropertyUint32 returns an owned reference for each item, so the caller hands the
        // vector to free() when done.
        std::vector<JSValue> out;
        int64_t n = 0;
        JS_GetPropertyLength(ctx, &n, arr.get());
        for (int64_t i = 0; i < n; ++i) out.push_back(JS_GetPropertyUint32(ctx, arr.get(), uint32_t(i)));
        return out;
    }
    void free(std::vector<JSValue>& v) {
        for (JSValue x : v) JS_FreeValue(ctx, x);
    }
    // format(first, rest...) of a script array literal.
    std::string format(const char* array_src) {
        qjs::hvalue arr = eval(array_src);
        std::vector<JSValue> a = items(arr);
        // The literal needs at least one item: a[0] is the format, and the slice length a.size() -
        // 1 would wrap for an empty vector.
        std::string s = tool::string(qjs::xcontext(ctx).format(
            qjs::to_wstring(ctx, a[0]).chars(), tool::slice<JSValue>(a.data() + 1, a.size() - 1))).c_str();
        free(a);
        return s;
    }
    void log(unsigned severity, const char* array_src) {
        qjs::hvalue arr = eval(array_src);
        std::vector<JSValue> a = items(arr);
        qjs::xcontext(ctx).log(severity, tool::slice<JSValue>(a.data(), a.size()));
        free(a);
    }
};

TEST_F(script_output, format) {
    // '%*d' takes its width from the arguments: 6 then 42 gives four spaces and 42. A missing
    // argument reads as undefined, which '%s' prints and '%d' turns into <NaN>. '%-5d' is not
    // understood, so it stays as text and its unused 1 follows after a space.
    static const struct {
        const char* args;
        const char* out;
    } cases[] = {
        {"['%d items', 3]", "3 items"},
        {"['%5.1f|', 3.14159]", "  3.1|"},
        {"['%s and %s', 'a']", "a and undefined"},
        {"['%d', undefined]", "<NaN>"},
        {"['%d']", "<NaN>"},
        {"['%x', 255]", "ff"},
        {"['100%%']", "100%"},
        {"['%q']", "%q"},
        {"['%-5d', 1]", "%-5d 1"},
        {"['%*d', 6, 42]", "    42"},
        {"['%*d', 0, 42]", "42"},
        {"['%S', '<b>']", "&lt;b&gt;"},
        {"['%v', {a: 1}]", "{\"a\":1}"},
        {"['%V', {a: 1}]", "{\n  \"a\": 1\n}"},
        {"['%f', 'x']", "#NAN"},
        {"['%f', Infinity]", "<NaN>"},
        {"['a', 1, 2]", "a 1 2"},
        {"['', 1]", "1"},
        {"['x%5']", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.args), c.out) << c.args;
    // Widths are capped: no line of a billion spaces.
    EXPECT_EQ(format("['%999999999d', 1]").size(), 4096u);
    EXPECT_EQ(format("['%*d', 99999999, 1]").size(), 4096u);
    EXPECT_EQ(format("['%.99999f', 1]").substr(0, 4), "1.00");
    // The width argument must become a number, and a Symbol cannot; the script error surfaces as a
    // C++ exception.
    EXPECT_THROW(format("['%*d', Symbol(), 1]"), qjs::om::type_error);
}

TEST_F(script_output, console_lines_go_to_the_view) {
    log(0, "[1, true]");
    log(2, "['%d items', 3]");
    log(1, "[]");
    // An empty argument list still makes a line, holding only its newline.
    EXPECT_EQ(out->lines, (std::vector<std::string>{"3:0 1 true\n", "3:2 3 items\n", "3:1 \n"}));
}

TEST_F(script_output, a_console_handler_sees_lines_first) {
    w->set_debug_output(cx);
    // The handler gets subsystem, severity and the text with its newline. Answering true keeps the
    // line from the view.
    cx->console_output_handler = eval("globalThis.seen = []; (s, v, t) => { seen.push(s + ':' + v + ' ' + t); "
                                      "if (t == 'boom\\n') throw new Error('handler'); return t == 'mine\\n'; }");
    log(0, "['mine']");
    log(1, "['yours']");
    log(0, "['boom']");
    EXPECT_EQ(eval_text("seen.join('|')"), "3:0 mine\n|3:1 yours\n|3:0 boom\n");
    // Three calls, three lines: 'mine' is swallowed, 'yours' passes, and 'boom' gives two, the
    // handler's error and then the line itself.
    ASSERT_EQ(out->lines.size(), 3u);
    EXPECT_EQ(out->lines[0], "3:1 yours\n");
    EXPECT_EQ(out->lines[1].substr(0, 19), "3:2 Error: handler\n"); // the handler's own error, reported
    EXPECT_EQ(out->lines[2], "3:0 boom\n");
}

TEST_F(script_output, uncaught_exceptions_reach_the_view_and_never_a_script_console) {
    w->set_debug_output(cx);
    cx->console_output_handler = eval("globalThis.seen = 0; () => { ++seen; return true; }");
    qjs::hvalue r = eval("function thrower() { throw new Error('x'); } thrower()");
    // The failed eval leaves its exception pending in the context, where report_exception()
    // without an argument picks it up.
    ASSERT_TRUE(JS_IsException(r.raw()));
    std::string reported = tool::string(qjs::xcontext(ctx).report_exception()).c_str();
    EXPECT_EQ(reported.substr(0, 9), "Error: x\n");
    EXPECT_NE(reported.find("thrower"), std::string::npos); // the stack
    ASSERT_EQ(out->lines.size(), 1u);
    EXPECT_EQ(out->lines[0], "3:2 " + reported);
    EXPECT_EQ(eval_text("seen"), "0");

    // A value passed in is reported itself; a plain string has no stack, so the text is the string
    // alone.
    qjs::hvalue s(JS_NewString(ctx, "plain"));
    EXPECT_EQ(tool::string(qjs::xcontext(ctx).report_exception(s.get())), tool::string("plain"));
}

TEST_F(script_output, an_unhandled_exception_handler_answering_true_keeps_the_report_quiet) {
    // The second argument tells a rejected promise from a thrown value. Answering true silences
    // the view, but report_exception still returns its text.
    cx->unhandled_exception_handler = eval("globalThis.got = []; (e, rejected) => { got.push(String(e), !!rejected); "
                                           "return true; }");
    qjs::hvalue s(JS_NewString(ctx, "quiet"));
    EXPECT_EQ(tool::string(qjs::xcontext(ctx).report_exception(s.get())), tool::string("quiet"));
    eval("Promise.reject('later')");
    run_jobs();
    EXPECT_TRUE(out->lines.empty());
    EXPECT_EQ(eval_text("got.join()"), "quiet,false,later,true");
    EXPECT_FALSE(cx->unhandled_exception_handler.is_nothing()); // put back after each report
}

TEST_F(script_output, unhandled_rejections) {
    eval("Promise.reject('boom'); Promise.reject(new Error('bad'))");
    run_jobs();
    // The string rejection gives one line and the Error two.
    ASSERT_EQ(out->lines.size(), 3u);
    EXPECT_EQ(out->lines[0], "3:2 Unhandled rejection:boom\n");
    EXPECT_EQ(out->lines[1], "3:2 Unhandled rejection:Error: bad\n");
    EXPECT_EQ(out->lines[2].substr(0, 8), "3:2     "); // its stack, a line of its own
}

} // namespace
} // namespace xdomjs_test
