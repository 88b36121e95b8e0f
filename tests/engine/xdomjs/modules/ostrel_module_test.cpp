// The "@ostrel" module: its exports, the byte and text functions, and the
// functions that need a document, with and without one.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/modules/ostrel_module.h"
#include "engine/xdomjs/runtime/bootstrap_context.h"
#include "tool/checksums.h"

namespace {

// The module's namespace as the global "o".
void bind_ostrel(JSContext* ctx) {
    // Only module code may contain an import statement, while the tests evaluate plain global
    // scripts. The small module therefore stores the namespace on globalThis, where those scripts
    // can reach it as o.
    const char src[] = "import * as o from '@ostrel'; globalThis.o = o;";
    qjs::hvalue r(JS_Eval(ctx, src, std::strlen(src), "<bind>", JS_EVAL_TYPE_MODULE));
    JSContext* job_ctx = nullptr;
    // Evaluating a module may leave work in the job queue, so the queue is drained before anyone
    // uses o. The call returns a positive number for each job it ran, zero when none is left and a
    // negative number on an exception, and the loop ends on both of the latter.
    while (JS_ExecutePendingJob(JS_GetRuntime(ctx), &job_ctx) > 0) {}
}

// Only borrows the value; the caller keeps it and frees it.
std::string text(JSContext* ctx, JSValueConst v) { return tool::string(qjs::to_wstring(ctx, v)).c_str(); }

// Evaluates a script and turns the outcome into text, so that a table can hold results and errors
// alike: an exception reads as "throws " followed by its message.
std::string run(JSContext* ctx, const char* src) {
    qjs::hvalue r(JS_Eval(ctx, src, std::strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
    // JS_GetException takes the pending exception out of the context and hands it to the caller,
    // so the holder around it must free it, and the next script starts without a leftover error.
    if (JS_IsException(r.raw())) return "throws " + text(ctx, qjs::hvalue(JS_GetException(ctx)).get());
    return text(ctx, r.get());
}

// Gives each test a fresh context made without a document, with the module bound as o and a helper
// for printing bytes. Functions that need no document must work in it, and the others must refuse
// with an error.
class window_less_ostrel : public ::testing::Test {
protected:
    void SetUp() override {
        c = new qjs::bootstrap_context(nullptr);
        bind_ostrel(c->ctx);
        // The helper prints bytes as two-digit lower-case hex separated by spaces, so 3 reads as
        // 03 and 255 as ff. It accepts a buffer as well as a byte array.
        run(c->ctx, "globalThis.hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0'))"
                    ".join(' ');");
    }
    void TearDown() override {
        c->destroy();
        qjs::hruntime& rt = qjs::hruntime::current();
        // The reference is added before it is given back, so the pair leaves the count as it was
        // and release works on a count this code itself has raised.
        rt.add_ref();
        rt.release();
    }
    std::string eval(const char* src) { return run(c->ctx, src); }
    qjs::bootstrap_context* c = nullptr;
};

} // namespace

TEST_F(window_less_ostrel, exports_in_order) {
    EXPECT_EQ(eval("Object.keys(o).length"), "26");
    // The order is checked on the native table because the keys of a namespace object are sorted
    // by the language and cannot show it.
    tool::slice<JSCFunctionListEntry> def = qjs::Ostrel_def();
    const char* names[] = {"$", "$$", "on", "off", "once", "onGlobalEvent", "offGlobalEvent", "devicePixels",
                           "uuid", "loadLibrary", "encode", "decode", "unicode", "compress", "decompress", "md5",
                           "crc32", "toBase64", "fromBase64", "compileFile", "import", "parseValue",
                           "setModuleUrlResolver", "VERSION", "REVISION", "QUICKJS_VERSION"};
    // Must stop the test on a mismatch: the loop below indexes names with the length of the other
    // table.
    ASSERT_EQ(def.length, std::size(names));
    for (size_t i = 0; i < def.length; ++i) EXPECT_STREQ(def[i].name, names[i]);
    EXPECT_EQ(eval("[o.VERSION, o.REVISION, o.QUICKJS_VERSION, o.once.length, o.on.length].join()"),
              "5.0.2.25,10562,2025-04-26,4,3");
}

// An lzf frame starts with the original length, highest byte first: 1000 is 3 * 256 + 232, hence
// 00 00 03 e8. A first byte of ff instead marks bytes stored as they are, so 'abc' becomes ff 61
// 62 63 and empty input just ff. The method 'gzip' writes a zlib stream starting with 78, and 'gz'
// the real gzip header 1f 8b. A frame declaring 1000 bytes with two bytes of body is refused, and
// 10 00 00 01 declares one byte more than the 256 MB limit.
TEST_F(window_less_ostrel, bytes_and_texts) {
    // crc32 returns a signed number: 0xCBF43926 reads as -873187034. decode respects the offset
    // and length of a view and gives an empty text for a string argument. unicode returns the
    // position of the first character of a class, or -1; it counts whole code points, so the emoji
    // is one step, and counts from the start argument, so position 3 searched from 2 gives 1. A
    // negative start acts as 0. An unknown class matches nothing, and therefore its 'not-' form
    // matches the first character.
    static const struct {
        const char* src;
        const char* out;
    } cases[] = {
        {"hex(o.compress(new ArrayBuffer(0)))", "ff"},
        {"o.decompress(o.compress(new ArrayBuffer(0))).byteLength", "0"},
        {"hex(o.compress(new Uint8Array(1000).fill(0x41)).slice(0, 4))", "00 00 03 e8"},
        {"o.compress(new Uint8Array(1000).fill(0x41)).byteLength < 40", "true"},
        {"new Uint8Array(o.decompress(o.compress(new Uint8Array(1000).fill(0x41)))).every(x => x == 0x41) && "
         "o.decompress(o.compress(new Uint8Array(1000).fill(0x41))).byteLength",
         "1000"},
        {"hex(o.compress(o.encode('abc')))", "ff 61 62 63"},
        {"hex(o.compress(new Uint8Array(100), 'gzip').slice(0, 1))", "78"},
        {"hex(o.compress(new Uint8Array(100), 'gz').slice(0, 2))", "1f 8b"},
        {"['gzip', 'gz', 'lzf'].map(m => o.decode(o.decompress(o.compress(o.encode('héllo '.repeat(50)), m), m)) "
         "== 'héllo '.repeat(50)).join()",
         "true,true,true"},
        // Damaged or lying input is an error, never zeros.
        {"o.decompress(new Uint8Array([0, 0, 3, 0xE8, 1, 2]))", "throws TypeError: damaged compressed data"},
        {"o.decompress(new Uint8Array([0x7F, 0, 0, 0, 0, 0x41]))", "throws TypeError: damaged compressed data"},
        {"o.decompress(new Uint8Array([0, 0, 0, 5, 0xE0, 0xFF]))", "throws TypeError: damaged compressed data"},
        {"o.decompress(new Uint8Array([0, 1]))", "throws TypeError: damaged compressed data"},
        {"o.decompress(new Uint8Array([1, 2, 3]), 'gzip')", "throws TypeError: damaged compressed data"},
        // A frame declaring 256 MB and one byte, its body long enough to yield them.
        {"var lzf = new Uint8Array(3100000); lzf.set([0x10, 0, 0, 1]); o.decompress(lzf)",
         "throws TypeError: decompressed data larger than the 256 MB limit"},
        {"o.decompress(o.compress(o.encode('x'.repeat(99)), 'gz').slice(0, 20), 'gz')",
         "throws TypeError: damaged compressed data"},
        {"o.crc32(o.encode('123456789'))", "-873187034"},
        {"o.crc32(new ArrayBuffer(0))", "0"},
        {"o.md5(o.encode('abc'))", "900150983cd24fb0d6963f7d28e17f72"},
        {"o.toBase64(o.encode('Man'))", "TWFu"},
        {"o.decode(o.fromBase64('TWFu'))", "Man"},
        {"o.decode(o.encode('жук', 'UTF-8'), 'utf8')", "жук"},
        {"o.encode('x', 'klingon')", "throws TypeError: unknown encoding"},
        {"o.decode(new ArrayBuffer(1), 'klingon')", "throws TypeError: unknown encoding"},
        // Well-formed text is read where it lies; a leading byte-order mark
        // goes, malformed bytes read as they always did.
        {"[[0x61, 0, 0x62], [0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80], [0xEF, 0xBB, 0xBF, 0x61],"
         " [0x61, 0xEF, 0xBB, 0xBF], [0x61, 0x80, 0x62], [0xED, 0xA0, 0x80, 0x61], [0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80],"
         " [0xC0, 0x80, 0x61], [0xE2, 0x82], [0xF4, 0x90, 0x80, 0x80], []].map(b =>"
         " Array.from(o.decode(new Uint8Array(b)), c => c.codePointAt(0).toString(16)).join(' ')).join()",
         "61 0 62,e9 20ac 1f600,61,61 feff,61 62,d800 61,1f600,0 61,fffd,fffd,"},
        {"var b = new Uint8Array([0x78, 0x79, 0x7A, 0xC3, 0xA9]);"
         " [o.decode(b.subarray(1)), o.decode(b.subarray(1, 3)), o.decode(b.buffer), o.decode('xyz')].join()",
         "yzé,yz,xyzé,"},
        {"o.unicode('rtl', 'abc\\u05D0')", "3"},
        {"o.unicode('rtl', 'abc')", "-1"},
        {"o.unicode('not-ltr', 'abc!')", "3"},
        {"o.unicode('rtl', '\\u{1F600}a\\u0627', 0)", "2"},
        {"o.unicode('rtl', 'a\\u05D0b\\u05D1', 2)", "1"},
        {"[o.unicode('rtl', 'a\\u05D0', -5), o.unicode('rtl', 'a\\u05D0', 99)].join()", "1,-1"},
        {"[o.unicode('bogus', 'abc'), o.unicode('not-bogus', 'abc')].join()", "-1,0"},
        {"o.uuid().length > 30 && /^[0-9A-F]{16}\\./.test(o.uuid(true))", "true"},
        {"JSON.stringify(o.parseValue('{a: 1, b: [2, \"x\"]}'))", "{\"a\":1,\"b\":[2,\"x\"]}"},
        {"o.setModuleUrlResolver(undefined)", "true"},
    };
    for (const auto& k : cases) EXPECT_EQ(eval(k.src), k.out) << k.src;
}

TEST(ostrel_functions, time_stamps_strictly_increase) {
    // The function remembers the last stamp between calls, and an earlier caller in the same
    // process may have advanced it. The checks are therefore relative: the same clock value twice
    // gives a step of one, and a clock that went back to 0 still gives a later stamp.
    uint64_t first = qjs::next_uuid_stamp(1000);
    uint64_t second = qjs::next_uuid_stamp(1000);
    EXPECT_EQ(second, first + 1);
    EXPECT_GT(qjs::next_uuid_stamp(0), second);
}

TEST(ostrel_functions, decompress_caps_the_declared_length) {
    tool::array<unsigned char> big, out;
    big.size(4096);
    memset(big.head(), 'a', 4096);
    ASSERT_TRUE(qjs::compress_bytes(big.items(), tool::chars(), out));
    tool::array<unsigned char> back;
    // The limit is inclusive: 4096 bytes are refused at 4095 and accepted at 4096. On refusal the
    // output array stays empty, so a caller cannot mistake part of the data for the result.
    EXPECT_FALSE(qjs::decompress_bytes(out.items(), tool::chars(), back, 4095));
    EXPECT_TRUE(back.is_empty());
    EXPECT_TRUE(qjs::decompress_bytes(out.items(), tool::chars(), back, 4096));
    EXPECT_EQ(back.size(), 4096);
    // A stream that inflates past the limit says so, whichever of the two
    // wrappers it has and which of the two names it is handed in under; a
    // damaged one does not.
    static const char* pairs[][2] = {{"gzip", "gzip"}, {"gz", "gz"}, {"gz", "gzip"}, {"gzip", "gz"}};
    // Mixing the names shows that reading goes by the wrapper found in the stream, not by the name
    // given.
    for (auto [made, read] : pairs) {
        big.size(64 * 1024);
        // Zeros pack extremely well, so the packed stream is far smaller than the limit of 8192
        // used below. The excess shows only while inflating, not from the size of the input.
        memset(big.head(), 0, 64 * 1024);
        ASSERT_TRUE(qjs::compress_bytes(big.items(), tool::chars(made), out));
        bool too_large = false;
        EXPECT_TRUE(qjs::decompress_bytes(out.items(), tool::chars(read), back, 1 << 20)) << made << read;
        EXPECT_EQ(back.size(), 64 * 1024);
        EXPECT_FALSE(qjs::decompress_bytes(out.items(), tool::chars(read), back, 8192, &too_large));
        EXPECT_TRUE(too_large) << made << " read as " << read;
        out.size(out.size() / 2);
        // The flag is still true from the call before and is deliberately not reset here: the
        // function itself must clear it when the stream is merely cut short, or a caller would
        // report damage as excess size.
        EXPECT_FALSE(qjs::decompress_bytes(out.items(), tool::chars(read), back, 1 << 20, &too_large));
        EXPECT_FALSE(too_large) << made << " read as " << read;
    }
}

TEST_F(window_less_ostrel, document_functions_need_a_document) {
    static const char* calls[] = {"o.$('p')", "o.$$('p')", "o.on('click', () => 1)", "o.off('click')",
                                  "o.once(null, 'click', () => 1)", "o.onGlobalEvent('x', () => 1)",
                                  "o.offGlobalEvent()", "o.devicePixels(96)", "o.compileFile('x.js')"};
    // Every call here has acceptable arguments, so the missing document is the only reason left to
    // refuse.
    for (const char* call : calls) EXPECT_EQ(eval(call), "throws TypeError: no document") << call;
    // The handler is checked before the document is looked for, so a wrong handler gives the same
    // message with and without a document.
    EXPECT_EQ(eval("o.on('click', 42)"), "throws TypeError: 42 is not an event handler");
    // import hands back the module's namespace at once, not a promise, and resolves a built-in
    // module even with no document to resolve against.
    EXPECT_EQ(eval("o.import('@path').basename('/a/b.txt')"), "b.txt");
}

namespace {
using xdomjs_test::document_test;
}

TEST_F(document_test, ostrel_in_a_document) {
    // Gives the fixture's window the content behind this URL, which compileFile loads below;
    // none.js is left out on purpose to get the load error.
    w->files["file:///app/lib.js"] = "export const x = 1;";
    load("<p class=a>1</p><p class=a>2</p><div></div>");
    // At 192 pixels per inch a CSS pixel, 1/96 inch, is two device pixels. So 96 gives 192, '1in'
    // gives 192 too, and 10.9 gives 21.8, which is cut to 21; cutting before scaling would have
    // given 20.
    w->pixels_per_inch(gool::sizei(192, 192));
    bind_ostrel(ctx);
    static const struct {
        const char* src;
        const char* out;
    } cases[] = {
        {"o.$('p.a').textContent + o.$$('p.a').length + o.$('span')", "12null"},
        {"o.devicePixels(96) + ' ' + o.devicePixels(10.9, 'height') + ' ' + o.devicePixels('1in', 'height')",
         "192 21 192"},
        {"o.devicePixels('abc')", "throws TypeError: not a length"},
        {"o.on('click', 42)", "throws TypeError: 42 is not an event handler"},
        {"o.on('click', 'p', () => 1) === document && o.once(null, 'x', () => 1) === document", "true"},
        {"o.compileFile('file:///app/none.js')", "throws TypeError: could not load 'file:///app/none.js'"},
        {"o.compileFile('file:///app/lib.js').byteLength > 10", "true"},
    };
    // The first row joins three results into one text: the content "1" of the first match, the
    // count 2 of all matches, and null for a selector that matches nothing. The on and once calls
    // return the document, so they can be chained.
    for (const auto& k : cases) EXPECT_EQ(run(ctx, k.src), k.out) << k.src;
}

// Upper bounds of the byte functions' speed (the test build is not
// optimised): MB/s over 4 MB of mixed text.
TEST(ostrel_functions, figures) {
    // Only the round trip is checked; the speeds are printed and no limit is set on them, since
    // they depend on the machine.
    tool::array<unsigned char> in, packed, back;
    in.size(4 << 20);
    // A step of 7 visits all 12 letters before repeating, and i / 13 shifts the pattern every 13
    // bytes. The text therefore has repeats for the compressors to find but is not one short
    // cycle.
    for (int i = 0; i < in.size(); ++i) in[i] = (unsigned char)("abcdefgh ijk"[(i * 7 + i / 13) % 12]);
    // Divides the size of the unpacked input by the time taken, for both directions, so that
    // compressing and decompressing can be compared with each other.
    auto mbps = [&](auto&& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return double(in.size()) / (1 << 20) / s;
    };
    for (const char* method : {"lzf", "gzip"}) {
        // A failed assertion inside the lambda leaves only the lambda, not the test, so the size
        // check below is reached either way.
        double c = mbps([&] { ASSERT_TRUE(qjs::compress_bytes(in.items(), tool::chars(method), packed)); });
        double d = mbps([&] { ASSERT_TRUE(qjs::decompress_bytes(packed.items(), tool::chars(method), back)); });
        EXPECT_EQ(back.size(), in.size());
        std::printf("figures: %s compress %.0f MB/s, decompress %.0f MB/s\n", method, c, d);
    }
    std::printf("figures: md5 %.0f MB/s\n", mbps([&] { (void)tool::md5(in.items()); }));
}
