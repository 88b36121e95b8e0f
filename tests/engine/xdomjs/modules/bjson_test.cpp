// BJSON records: the framing, reassembly across chunks, failures that
// leave later records deliverable, and values that share objects.
#include "engine/xdomjs/os_modules_fixture.h"

namespace xdomjs_test {
namespace {

class bjson : public os_modules {
protected:
    void SetUp() override {
        os_modules::SetUp();
        // got: what the callback received, as JSON-ish text; feed(chunk): unpack's answer.
        run("var b = new BJSON(), got = [];"
            "var keep = v => { got.push(v === undefined ? 'undefined' : typeof v === 'string' ? v : JSON.stringify(v)); };"
            "var feed = (bytes) => b.unpack(new Uint8Array(bytes).buffer, keep);"
            "var rec = v => Array.from(new Uint8Array(b.pack(v)));"
            "var hex = a => a.map(x => x.toString(16).padStart(2, '0')).join(' ');");
    }
};

TEST_F(bjson, a_record_is_its_length_then_the_payload) {
    static const script_case cases[] = {
        {"hex(rec(undefined))", "00 00 00 03 04 00 02"},
        // every record's header is its length minus the header, big-endian
        {"[1, 'x'.repeat(300), {a: [1, 2.5, null]}, new Date(0), new Uint16Array([1, 2])].every(v => {"
         "  const r = rec(v); return ((r[0] << 24 | r[1] << 16 | r[2] << 8 | r[3]) >>> 0) === r.length - 4; })",
         "true"},
        {"String(b) + ' ' + BJSON.prototype.pack.length + BJSON.prototype.unpack.length", "[object BJSON] 12"},
        {"BJSON()", "throw TypeError: must be called with new"},
        {"BJSON.prototype.pack.call({}, 1)", "throw TypeError: BJSON was deleted"},
        {"b.unpack(5)", "throw TypeError: ArrayBuffer is expected"},
        {"b.unpack(new Uint8Array(4))", "throw TypeError: ArrayBuffer is expected"},
        {"b.unpack(new ArrayBuffer(0), keep) + ' ' + got.length", "true 0"},
    };
    run_all(cases);
}

TEST_F(bjson, values_round_trip) {
    static const script_case cases[] = {
        {"feed(rec(function f() {})); got.pop()", "function f() {}"},
        {"feed(rec({r: /x+/g, e: new Error('no'), m: new Map([[1, 2]])})); got.pop()",
         "{\"r\":\"/x+/g\",\"e\":\"Error: no\",\"m\":\"[object Map]\"}"},
        {"feed(rec({a: 1, b: 'two', c: [true, null, 2.5]})); got.pop()", "{\"a\":1,\"b\":\"two\",\"c\":[true,null,2.5]}"},
        // one object twice, and a cycle, come back as such
        {"var o = {n: 1}; b.unpack(b.pack({x: o, y: o}), v => { got.push(v.x === v.y && v.x.n === 1) }); got.pop()", "true"},
        {"var c = {}; c.self = c; b.unpack(b.pack(c), v => { got.push(v.self === v) }); got.pop()", "true"},
        // big numbers come back of their kind, to the last digit
        {"b.unpack(b.pack([BigFloat(1) / 3, BigDecimal('-1.25'), BigFloat(-Infinity), BigFloat(NaN)]), v => {"
         "  got.push([v[0] == BigFloat(1) / 3, v[1] == BigDecimal('-1.25'), String(v[1]), v[2], v[3],"
         "            Object.prototype.toString.call(v[0]), Object.prototype.toString.call(v[1])].join()) }); got.pop()",
         "true,true,-1.25,-Infinity,NaN,[object BigFloat],[object BigDecimal]"},
        // they are values, and an object wrapping one travels as the value
        {"b.unpack(b.pack({f: 1.5l, d: Object(2.50m)}), v => {"
         "  got.push([typeof v.f, v.f === 1.5l, typeof v.d, v.d === 2.5m].join()) }); got.pop()",
         "bigfloat,true,bigdecimal,true"},
        {"b.pack(Symbol())", "throw InternalError: unsupported tag (-8)"},
        {"b.pack({get g() { return 1 }})", "throw TypeError: only value properties are supported"},
        // a string conversion that throws is the pack's exception
        {"b.pack({f: Object.assign(() => 0, {toString() { throw new RangeError('mine') }})})", "throw RangeError: mine"},
    };
    run_all(cases);
}

TEST_F(bjson, records_cut_anywhere_are_delivered_once_when_whole) {
    static const script_case cases[] = {
        // one byte at a time: true until the last byte delivers it
        {"var r = rec(undefined), answers = r.map(x => feed([x])); answers.join() + ' ' + got.join()",
         "true,true,true,true,true,true,true undefined"},
        // two and a half records, then the rest
        {"got = []; var all = [...rec(1), ...rec('two'), ...rec([3])]; var cut = all.length - 3;"
         "feed(all.slice(0, cut)) + ' ' + got.join('|')", "true 1|two"},
        {"feed(all.slice(cut)) + ' ' + got.join('|')", "true 1|two|[3]"},
        // a header split 1 + 3
        {"got = []; r = rec(42); feed(r.slice(0, 1)) + ' ' + feed(r.slice(1, 4)) + ' ' + got.length + ' ' +"
         "feed(r.slice(4)) + ' ' + got.join()", "true true 0 true 42"},
        // a push from inside the callback: the bytes queue behind those still buffered
        {"got = []; var inner = rec('in'); b.unpack(new Uint8Array([...rec('out'), ...rec('after')]).buffer,"
         "  v => { got.push(v); if (v === 'out') b.unpack(new Uint8Array(inner).buffer, w => got.push(w)); });"
         "got.join()", "out,after,in"},
    };
    run_all(cases);
}

// A property name that repeats drops the first value while a later
// back-reference still names it: the reference must find it alive.
TEST_F(bjson, a_value_replaced_by_a_repeated_name_stays_for_its_back_references) {
    run("var named = (v, from, to) => { const r = rec(v); r[r.indexOf(from.charCodeAt(0), 5)] = to.charCodeAt(0); return r; };"
        "var t = new Uint8Array([7, 8]), d = new Date(0), o = {k: 1};");
    static const script_case cases[] = {
        // "b" renamed "a": {a: t, a: 1, c: t}
        {"got = []; feed(named({a: t, b: 1, c: t}, 'b', 'a')) + ' ' + got.join()", "true {\"a\":1,\"c\":{\"0\":7,\"1\":8}}"},
        {"got = []; feed(named({a: o, b: 2, c: [o, o]}, 'b', 'a')) + ' ' + got.join()", "true {\"a\":2,\"c\":[{\"k\":1},{\"k\":1}]}"},
        {"got = []; feed(named({a: d, b: t, c: d}, 'b', 'a')) + ' ' + got.join()", "true {\"a\":{\"0\":7,\"1\":8},\"c\":\"1970-01-01T00:00:00.000Z\"}"},
        // the fuzzer's input, in its chunks of 53 bytes: both records are refused later on
        {"got = []; var all = [52,0,0,0,66,4,5,4,117,56,2,102,4,97,98,2,115,2,110,8,5,2,14,2,3,0,15,3,1,2,3,4,14,10,2,0,15,16,0,26,0,0,0,19,4,3,2,120,2,110,2,121,8,2,2,8,1,4,5,2,6,19,1,18,7,2,136,10,18,5,6,0,0,0,21,4,2,4,6,9,4,1,6,0,0,2,2,247,253,250,249,19,0,4,19,0],"
         "    answers = [];"
         "for (let at = 1; at < all.length; at += all[0] + 1) answers.push(feed(all.slice(at, at + all[0] + 1)));"
         "answers.push(feed([])); answers.join() + ' ' + got.length", "true,false,false 0"},
    };
    run_all(cases);
}

TEST_F(bjson, a_failed_record_is_reported_and_the_next_still_comes) {
    run("var two = [...rec('first'), ...rec('second')];"
        "var once = true, thrower = v => { if (once) { once = false; throw new Error('cb ' + v) } got.push(v) };");
    EXPECT_EQ(run("b.unpack(new Uint8Array(two).buffer, thrower)"), "false");
    EXPECT_EQ(run("got.length"), "0");
    EXPECT_EQ(run("b.unpack(new ArrayBuffer(0), thrower) + ' ' + got.join()"), "true second");
    ASSERT_FALSE(out->lines.empty());
    EXPECT_NE(out->lines.back().find("cb first"), std::string::npos) << out->lines.back();

    // a payload that does not decode (a bad version byte), then a good record
    out->lines.clear();
    EXPECT_EQ(run("got = []; var bad = rec(1); bad[4] = 9; feed([...bad, ...rec(2)]) + ' ' + got.join()"), "false ");
    ASSERT_FALSE(out->lines.empty());
    EXPECT_NE(out->lines.back().find("invalid version"), std::string::npos) << out->lines.back();
    EXPECT_EQ(run("feed([]) + ' ' + got.join()"), "true 2");

    // a typed array whose buffer refers to the typed array itself
    EXPECT_EQ(run("got = []; feed([0, 0, 0, 8, 4, 0, 0x0e, 2, 0, 0, 0x13, 0, ...rec(3)]) + ' ' + feed([]) + ' ' + got.join()"),
              "false true 3");
    // a property without a name holding the object itself
    EXPECT_EQ(run("got = []; feed([0, 0, 0, 7, 4, 0, 8, 1, 0, 0x13, 0, ...rec(4)]) + ' ' + feed([]) + ' ' + got.join()"),
              "false true 4");

    // a header declaring more than 256 MiB drops what is buffered
    out->lines.clear();
    EXPECT_EQ(run("got = []; feed([0x10, 0, 0, 1, 1, 2, 3])"), "false");
    ASSERT_FALSE(out->lines.empty());
    EXPECT_NE(out->lines.back().find("record too large"), std::string::npos) << out->lines.back();
    EXPECT_EQ(run("feed(rec(5)) + ' ' + got.join()"), "true 5");
    // a callback that is no function: the record is consumed
    EXPECT_EQ(run("b.unpack(b.pack(6), 7) + ' ' + feed(rec(8)) + ' ' + got.join()"), "false true 5,8");
}

} // namespace
} // namespace xdomjs_test
