// Script output and formatted text: the console's lines and raw output,
// assertions, printf and scanf, the navigator object and the engine's
// version, in a document's context over the recording headless window.
#include <cmath>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/modules/printf_scanf.h"
#include "engine/xdomjs/script_fixture.h"
#include "fake_pump.h"
#include "html/dom/markup_escape.h"
#include "servers.h"
#include "tool/debug.h"
#include "tool/environment.h"
#include "tool/net/http_client.h"
#include "tool/version.h"

namespace xdomjs_test {
namespace {

// Runs short scripts in a loaded page's context and compares either the text of their value or the
// lines that reached the window's recorded output. The fixture loads a one-paragraph page before a
// test body, and its run helper folds a thrown exception into text, so one table can expect values
// and errors alike. Recorded lines read "subsystem:severity text" and pile up in out->lines, so a
// test that checks them twice clears them in between. Tests that swap process-wide state, such as
// the global output or the user agent, put it back before they end.
class script_console : public document_test {
protected:
    void SetUp() override {
        document_test::SetUp();
        load("<p>x</p>");
    }
    // The script's value, or its exception's text.
    std::string run(const char* src) {
        qjs::hvalue v = eval(src);
        // The exception value is a bare marker without text; the thrown object waits in the
        // context and has to be fetched from there.
        if (JS_IsException(v.raw())) return pending_error();
        return text(v.raw());
    }
};

TEST_F(script_console, log_levels_and_formats) {
    EXPECT_EQ(run("console.log(1, 'a')"), "undefined");
    run("console.info('i'); console.warn('w', {}); console.error('e'); console.log('%d items', 3); console.log()");
    // Log and info share severity 0, warn is 1 and error is 2. Arguments are joined with a space
    // unless the first is a format, so ('%d items', 3) gives "3 items", and a call without
    // arguments still writes its newline.
    EXPECT_EQ(out->lines, (std::vector<std::string>{"3:0 1 a\n", "3:0 i\n", "3:1 w [object Object]\n", "3:2 e\n",
                                                    "3:0 3 items\n", "3:0 \n"}));
    // A format whose "*" gets no integer is the caller's error.
    EXPECT_EQ(run("console.log('%*d', Symbol(), 1)"), "TypeError: int expected");
}

TEST_F(script_console, print_and_out_write_raw_lines) {
    EXPECT_EQ(run("console.print('a', 'b')"), "true");
    EXPECT_EQ(run("console.print('', 'b')"), "true");
    EXPECT_EQ(run("console.print()"), "true");
    EXPECT_EQ(run("console.out(3, 2, [1, 'x'])"), "true");
    EXPECT_EQ(run("console.out(3, 0, ['%s!', 'hi'])"), "true");
    EXPECT_EQ(run("console.out(0, 1, ['%s!'])"), "true"); // one element: no format
    // The array's items are joined with a space, print's arguments with a comma. An empty first
    // argument brings no comma: print('', 'b') is "b", not ",b".
    EXPECT_EQ(out->lines, (std::vector<std::string>{"3:0 a,b\n", "3:0 b\n", "3:0 \n", "3:2 1 x\n", "3:0 hi!\n",
                                                    "0:1 %s!\n"}));
    // Cleared so that the last check sees just what the failing calls below wrote.
    out->lines.clear();
    // A length of 4e9 is legal for a script array but exceeds a signed 32-bit int, hence the
    // RangeError. An item whose toString throws is printed as "[object]" and the call still
    // answers true, while an error thrown on reading the array itself, as by the proxy's trap,
    // reaches the script.
    static const script_case errors[] = {
        {"console.out(3, 0, 'x')", "TypeError: Array expected"},
        {"console.out(3, 0)", "TypeError: Array expected"},
        {"console.out(Symbol(), 0, [])", "TypeError: int expected"},
        {"console.out(3, Symbol(), [])", "TypeError: int expected"},
        {"console.out(3, 0, Object.assign([], {length: 4e9}))", "RangeError: Array too long"},
        {"console.out(3, 0, [1, {toString() { throw new Error('own') }}])", "true"},
        {"console.out(3, 0, new Proxy([], {get() { throw new Error('trap') }}))", "Error: trap"},
    };
    for (const script_case& c : errors) EXPECT_EQ(run(c.src), c.out) << c.src;
    EXPECT_EQ(out->lines, (std::vector<std::string>{"3:0 1 [object]\n"}));
}

// A context without any view (a window-less run) writes every line to the
// process-wide output.
TEST_F(script_console, without_a_view_lines_go_to_the_global_output) {
    // Static because the printer below is a plain function pointer and its lambda can capture
    // nothing. It outlives the test body, so it is emptied before use.
    static std::vector<std::string> lines;
    lines.clear();
    // Replaces the process-wide printer until the default one is put back below; left in place, it
    // would swallow the output of later tests.
    tool::setup_debug_output(nullptr, [](void*, unsigned subsystem, unsigned severity, const char16_t* text,
                                         unsigned length) {
        lines.push_back(std::to_string(subsystem) + ":" + std::to_string(severity) + " " +
                        tool::string(tool::wchars(text, length)).c_str());
    });
    {
        // Both the view and the document are null, so the context has no window to write to.
        JSContext* c = (new qjs::context(nullptr, nullptr))->ctx;
        qjs::hcontext bare;
        bare = c;
        const char src[] = "console.log('%d items', 2); console.error('e'); console.print('p'); console.out(3, 1, ['o'])";
        // The size leaves out the terminating NUL, which the engine wants behind the source but
        // not counted in its length.
        qjs::hvalue r(JS_Eval(c, src, sizeof src - 1, "<bare>", JS_EVAL_TYPE_GLOBAL));
        // The value is that of the last statement, console.out, which answers true. An exception
        // is no boolean, so this also shows that no call threw.
        EXPECT_TRUE(JS_IsBool(r.raw()));
    }
    tool::setup_debug_output(nullptr, tool::default_debug_printer);
    EXPECT_EQ(lines, (std::vector<std::string>{"3:0 2 items\n", "3:2 e\n", "3:0 p\n", "3:1 o\n"}));
    // The fixture's window exists all the while and must not receive another context's lines.
    EXPECT_TRUE(out->lines.empty());
}

TEST_F(script_console, assert_throws_with_its_message) {
    // A false condition throws only when something follows it: assert(false) and assert() pass
    // quietly. A leading string serves as a format, so ('%d of %s', 2, 'x') gives "2 of x"; other
    // values are joined with ", ". Objects are spelled out one level with unquoted strings, and a
    // getter that throws shows as "[object]".
    static const script_case cases[] = {
        {"console.assert(false)", "undefined"},
        {"console.assert()", "undefined"},
        {"console.assert(1, 'fine')", "undefined"},
        {"console.assert(0, 'bad')", "Assertion failed|bad"},
        {"console.assert(0, {a: 1, b: 'x'})", "Assertion failed|{a: 1, b: x }"},
        {"console.assert(0, {})", "Assertion failed|{ }"},
        {"console.assert(0, 1, 2)", "Assertion failed|1, 2"},
        {"console.assert('', '%d of %s', 2, 'x')", "Assertion failed|2 of x"},
        {"console.assert(0, {get a() { throw 1 }})", "Assertion failed|{a: [object] }"},
    };
    for (const script_case& c : cases) {
        // The value of the try statement is that of the branch that ran: "undefined" when the
        // assertion passes, name and message when it throws, as in "Assertion failed|bad".
        std::string src = std::string("try { String(") + c.src + ") } catch (e) { e.name + '|' + e.message }";
        EXPECT_EQ(run(src.c_str()), c.out) << c.src;
    }
    EXPECT_EQ(run("try { console.assert(0, 'x') } catch (e) { e instanceof Error }"), "true");
}

TEST_F(script_console, the_class_is_reached_only_through_console) {
    EXPECT_EQ(run("typeof Console"), "undefined");
    // typeof binds tighter than +, so the declared lengths 1, 3 and 2 are appended as digits to
    // "function".
    EXPECT_EQ(run("typeof console.log + console.log.length + console.out.length + console.assert.length"),
              "function132");
    // The methods need no native console: any object, a new one, serves.
    EXPECT_EQ(run("console.log.call({}, 'plain'); new console.constructor().print('made')"), "true");
    EXPECT_EQ(run("console.constructor()"), "TypeError: must be called with new");
    EXPECT_EQ(out->lines, (std::vector<std::string>{"3:0 plain\n", "3:0 made\n"}));
}

TEST_F(script_console, printf) {
    // A missing argument counts as 0, and an unknown directive is copied without using up an
    // argument: 'a%q%d' with 1 gives "a%q1". A directive cut off by the end of the format is
    // dropped. A negative precision from "*" means none, so 2.5 prints with six decimals. Integers
    // are 32 bits wide: -1 is 4294967295 under %u and 32 ones under %b.
    static const script_case cases[] = {
        {"printf('%d%%', 5)", "5%"},
        {"printf('%*d', 4, 42)", "  42"},
        {"printf('%5.2f|%-3d', 3.14159, 7)", " 3.14|%-3d"},
        {"printf('%d %d', 1)", "1 0"},
        {"printf('%S', \"<a href='x'>\\t\")", "&lt;a href=&apos;x&apos;&gt;&#9;"},
        {"printf('%s|%5s|%.2s', 'a', 'bc', 'def')", "a|   bc|de"},
        {"printf('%c%C', 72, 105)", "Hi"},
        {"printf('%x %X %o %u %i', 255, 255, 8, -1, 7)", "ff FF 10 4294967295 7"},
        {"printf('%b|%08b|%.4b|%b', 5, 5, 1, -1)", "101|00000101|0001|11111111111111111111111111111111"},
        {"printf('%05d|%.*f|%.*f', 42, 1, 2.26, -1, 2.5)", "00042|2.3|2.500000"},
        {"printf('a%5')", "a"},
        {"printf('a%')", "a"},
        {"printf('a%q%d', 1)", "a%q1"},
        {"printf('%v', function () {})", "undefined"},
        {"var o = {}; o.o = o; printf('%v', o)", "[object]"},
        {"printf('%s', Symbol())", "[object]"},
        {"printf()", ""},
        {"printf('x\\0%d', 1)", "x"},
        {"printf(5)", "5"},
        {"printf('%d', 'x')", "0"},
        {"printf('%d', Symbol())", "TypeError: int expected"},
        {"printf('%*d', Symbol(), 1)", "TypeError: int expected"},
        {"printf('%c', {valueOf() { throw 1 }})", "TypeError: int expected"},
        {"printf('%f', Symbol())", "TypeError: number expected"},
    };
    for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    // The JSON directives are JSON.stringify's text.
    EXPECT_EQ(run("var x = {a: [1, 'b', null], c: {d: true}}; "
                  "[printf('%v', x) == JSON.stringify(x), printf('%V', x) == JSON.stringify(x, null, 2), "
                  "printf('%O', [1]) == JSON.stringify([1], null, 2), printf('%v', 'q') == '\"q\"']"),
              "true,true,true,true");
    // Widths and precisions are capped, whether written or taken from "*".
    EXPECT_EQ(run("printf('%*d', 1e9, 1).length"), "4096");
    // The written width does not fit a 32-bit int, so its digits have to be capped while they are
    // read; it ends at the same 4096 as the width taken from "*".
    EXPECT_EQ(run("printf('%99999999999d', 1).length"), "4096");
    EXPECT_EQ(run("printf('%-*d|', 1e9, 1)"), "%-*d|"); // a flag is no part of a directive
    // A negative width from "*" does align left, although a written "-" is not understood: width 5
    // leaves 'a' followed by four spaces.
    EXPECT_EQ(run("printf('%*s', -5, 'a') + '|'"), "a    |");
}

TEST_F(script_console, scanf) {
    // Reading stops at the first mismatch and keeps what came before, so '7 x' under '%d %d' gives
    // [7]. Integers keep their low 32 bits as signed: 4294967295 becomes -1, and 4294967298, which
    // is 2^32 + 2, becomes 2. %f passes through a float and shows its rounding, %lf does not, and
    // %*d reads a number without returning it.
    static const script_case cases[] = {
        {"scanf('%d %s %f', '12 abc 1.5')", "[12,\"abc\",1.5]"},
        {"scanf('%u', '4294967295')", "[-1]"},
        {"scanf('%ld', '4294967298')", "[2]"},
        {"scanf('%f', '0.1')", "[0.10000000149011612]"},
        {"scanf('%lf', '0.1')", "[0.1]"},
        {"scanf('%*d %d', '1 2')", "[2]"},
        {"scanf('%d', 'x')", "[]"},
        {"scanf('%d %d', '7 x')", "[7]"},
        {"scanf('%x,%c', 'ff,z')", "[255,\"z\"]"},
        {"scanf('%d', '5\\u00007')", "[5]"},
        {"scanf('%s', 'caf\\u00e9 x')", "[\"caf\\u00e9\"]"},
        {"scanf()", "[]"},
        {"scanf('%d')", "[]"},
    };
    for (const script_case& c : cases) {
        std::string src = std::string("JSON.stringify(") + c.src + ")";
        std::string expected = c.out;
        // The table spells the accented letter as an escape, but JSON.stringify leaves it as a
        // character, which arrives here as two UTF-8 bytes.
        if (expected.find("\\u00e9") != std::string::npos) expected = "[\"caf\xc3\xa9\"]";
        EXPECT_EQ(run(src.c_str()), expected) << c.src;
    }
    EXPECT_EQ(run("typeof scanf('%d', '1')[0] + scanf.length + printf.length"), "number22");
}

TEST_F(script_console, navigator) {
    // vendor and platform can be read but are missing from Object.keys, which lists the other five
    // names.
    static const script_case cases[] = {
        {"navigator.vendor", "Ostrel.JS"},
        {"navigator.platform", "Linux"},
        {"navigator.cookieEnabled", "true"},
        {"String(navigator.credentials) + navigator.geolocation", "nullnull"},
        {"var d = Object.getOwnPropertyDescriptor(globalThis, 'navigator'); "
         "[d.configurable, d.enumerable, d.writable]",
         "true,false,false"},
        {"Object.keys(navigator).join()", "cookieEnabled,credentials,geolocation,language,userAgent"},
    };
    for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    // The expected language comes from the environment, so the test holds under any locale.
    tool::ustring lang, country;
    tool::environment::used_lang_country(lang, country, true);
    EXPECT_EQ(run("navigator.language"), tool::string(lang.chars()).c_str());
    std::string ua = run("navigator.userAgent");
    EXPECT_EQ(ua, html::pump::get_user_agent().c_str());
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(ua.rfind("Ostrel.JS/5.0.2.25 (Linux;", 0), 0u) << ua;
}

// The user agent is process-wide: set in one window's script, read in
// another's, sent with the next request.
TEST_F(script_console, a_user_agent_set_by_script_is_everyone_s) {
    tool::handle<serving_window> other(new serving_window());
    tool::handle<html::document> second_doc(new html::document(tool::string("file:///app/other.htm")));
    qjs::context* second = qjs::context::create(other.get(), second_doc);
    run("navigator.userAgent = 'Tester/1.0'");
    qjs::hvalue seen(JS_Eval(second->ctx, "navigator.userAgent", 19, "<other>", JS_EVAL_TYPE_GLOBAL));
    EXPECT_EQ(text(seen.raw()), "Tester/1.0");

    tool::net::init();
    bool internal = html::pump::use_internal_http_client;
    // The switch is process-wide; its former value is put back once the request is done.
    html::pump::use_internal_http_client = true;
    net_test::http_server server([](const std::string&, int) {
        return net_test::reply{net_test::response("200 OK", "ok", "")};
    });
    net_test::fake_pump pump;
    pump.run(net_test::make_request("http://127.0.0.1:" + std::to_string(server.port()) + "/ua"));
    ASSERT_EQ(server.requests().size(), 1u);
    // The line breaks on both sides make the match cover the whole header line, not a part of a
    // longer value.
    EXPECT_NE(server.requests()[0].find("\r\nUser-Agent: Tester/1.0\r\n"), std::string::npos)
        << server.requests()[0];
    net_test::drain(tool::async::dispatch::local());
    html::pump::use_internal_http_client = internal;

    run("navigator.userAgent = {toString() { throw 1 }}");
    // The failed conversion leaves a placeholder text as the user agent instead of the previous
    // one.
    EXPECT_EQ(run("navigator.userAgent"), "[object]");
    run("navigator.userAgent = ''"); // the pump's own again
    EXPECT_EQ(run("navigator.userAgent").rfind("Ostrel.JS/", 0), 0u);
    // Emptying the slot tears the second context down while its window and document are still
    // held.
    second_doc->script_context = nullptr;
}

TEST(engine_version, one_set_of_numbers_everywhere) {
    // The first four are the numbers that the user agent shows as 5.0.2.25.
    const unsigned expected[] = {5, 0, 2, 25, 10562, 0, 0};
    for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(module_version(i), expected[i]) << i;
    // An index past the table answers 0, even the largest unsigned one.
    EXPECT_EQ(module_version(~0u), 0u);
}

TEST_F(script_console, the_media_variables_carry_the_version) {
    EXPECT_EQ(w->get_media_vars()[tool::string("engine-version-major")].get_int(), int(module_version(0)));
    // The minor media variable is the fourth number, 25, not the second.
    EXPECT_EQ(w->get_media_vars()[tool::string("engine-version-minor")].get_int(), int(module_version(3)));
}

TEST(markup_escape, entities_and_control_references) {
    static const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"\"&'<>", u"&quot;&amp;&apos;&lt;&gt;"},
        {u"a\tb\nc\x1f", u"a&#9;b&#10;c&#31;"},
        {u"plain \u00e9", u"plain \u00e9"},
        {u"", u""},
    };
    // Both overloads must agree. The appending one keeps what the array already holds: the ">" put
    // there first stays unescaped in front of the result.
    for (const auto& c : cases) {
        EXPECT_EQ(html::escape_markup_text(tool::wchars(c.in)), tool::ustring(c.out));
        tool::array<char16_t> appended;
        appended.push(u'>');
        html::escape_markup_text(tool::wchars(c.in), appended);
        EXPECT_EQ(tool::ustring(tool::wchars(appended.head(), size_t(appended.size()))),
                  tool::ustring(u">") + tool::ustring(c.out));
    }
    // The NUL unit is a control too.
    EXPECT_EQ(html::escape_markup_text(tool::wchars(u"a\0b", 3)), tool::ustring(u"a&#0;b"));
}

} // namespace
} // namespace xdomjs_test
