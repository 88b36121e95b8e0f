// Engine values to script values and back, the small conversions, the value
// tests and box parts.
#include <cmath>
#include <cstdlib>
#include <limits>
#include "engine/xdomjs/script_fixture.h"
#include "gool/color.h"
#include "html/css/size_v.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "tool/function_value.h"

namespace xdomjs_test {
namespace {

using conv = script_test;

// A number next to a string, so that the table's JSON row shows both that each element is
// converted by its own type and that their order is kept.
tool::value pair_array() {
    tool::value a = tool::value::make_array();
    a.push(tool::value(1));
    a.push(tool::value(tool::ustring(u"b")));
    return a;
}

// Each row pairs an engine value with a script function that receives it; the text of the
// function's result is compared. Testing inside the script catches what a C++ comparison could
// miss, such as the sign of -0 or an int64 arriving as a bigint rather than a number.
TEST_F(conv, wrap_by_type) {
    static const struct {
        tool::value v;
        const char* fn;
        const char* out;
    } cases[] = {
        {tool::value(3.0), "x => typeof x + (Number.isInteger(x) ? ' int' : '')", "number int"},
        {tool::value(3.5), "x => String(x)", "3.5"},
        {tool::value(-0.0), "x => Object.is(x, -0)", "true"},
        {tool::value::make_null(tool::value::NULL_AUTO), "x => x", "auto"},
        {tool::value::make_null(tool::value::NULL_INHERIT), "x => x", "inherit"},
        {tool::value::make_null(5), "x => x === null", "true"},
        {tool::value::make_int64(1LL << 40), "x => typeof x + ' ' + x", "bigint 1099511627776"},
        {tool::value::make_bytes(tool::bytes(reinterpret_cast<const unsigned char*>("abc"), 3)),
         "x => x instanceof ArrayBuffer && x.byteLength", "3"},
        {tool::value::make_bytes(tool::bytes()), "x => x.byteLength", "0"},
        {pair_array(), "x => JSON.stringify(x)", "[1,\"b\"]"},
        {tool::value::from_pairs({{"b", tool::value(1)}, {"a", tool::value(2)}}), "x => Object.keys(x).join()", "b,a"},
        {tool::value::make_date(116444736000000000LL, 0x10), "x => x.getTime()", "0"},
        {tool::value::make_function(tool::ustring(u"rgb")), "x => typeof x", "string"},
        // A resource of no script class is undefined, not a black colour.
        {tool::value(new tool::resource()), "x => String(x)", "undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(script_text(c.v, c.fn), c.out) << c.fn;

    // An error string becomes a pending TypeError with its text.
    qjs::hvalue err(qjs::conv<tool::value>::wrap(ctx, tool::value::make_error("bad thing")));
    ASSERT_TRUE(JS_IsException(err.raw()));
    // JS_GetException takes the error out of the context and clears the pending state, so the
    // conversions below start with nothing pending. The handle owns the reference it returns.
    qjs::hvalue e(JS_GetException(ctx));
    EXPECT_EQ(text(e.get()), "TypeError: bad thing");

    // Typed values become objects of their classes.
    qjs::hvalue d(qjs::conv<tool::value>::wrap(ctx, tool::value::make_duration(0.25, 1)));
    // JS_GetOpaque gives null for an object of another class, so the null check below is also the
    // test of the class.
    auto* dr = static_cast<qjs::duration*>(JS_GetOpaque(d.get(), qjs::Duration_class_id));
    ASSERT_NE(dr, nullptr);
    EXPECT_EQ(dr->unit, 1u);
    // The engine value counts seconds and the script object milliseconds: 0.25 becomes 250. The
    // unit is carried over unchanged and does not scale the number.
    EXPECT_EQ(dr->milliseconds, 250);
    qjs::hvalue len(qjs::conv<tool::value>::wrap(ctx, tool::value::make_length(12500, tool::value::PX)));
    auto* lr = static_cast<html::size_v*>(JS_GetOpaque(len.get(), qjs::Length_class_id));
    ASSERT_NE(lr, nullptr);
    EXPECT_EQ(lr->unit, uint32_t(html::size_v::PX));
    // The payload counts thousandths of the unit, so 12500 is 12.5px. It passes through as it is,
    // with no scaling by the wrap.
    EXPECT_EQ(lr->payload, 12500);
    uint32_t word = uint32_t(gool::color_v::literal(1, 2, 3, 255).word);
    qjs::hvalue col(qjs::conv<tool::value>::wrap(ctx, tool::value::make_color(word)));
    void* opaque = nullptr;
    // A colour object has no allocated data: its 32-bit word is stored in the opaque pointer
    // itself. The pointer must never be dereferenced, and it is null for a word of 0, so the class
    // is told by its id and not by a null check.
    EXPECT_EQ(JS_GetClassID(col.get(), &opaque), qjs::Color_class_id);
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(opaque)), word);
}

// The reverse direction: each source is run and its result, or what it throws, is turned into an
// engine value.
TEST_F(conv, unwrap_by_kind) {
    EXPECT_EQ(unwrap("7"), tool::value(7));
    EXPECT_EQ(unwrap("1.5"), tool::value(1.5));
    EXPECT_EQ(unwrap("'s'"), tool::value(tool::ustring(u"s")));
    EXPECT_EQ(unwrap("true"), tool::value(true));
    EXPECT_EQ(unwrap("null"), tool::value::make_null());
    EXPECT_TRUE(unwrap("undefined").is_undefined());
    // The number needs more than 32 bits, so a conversion that went through an int would show
    // here.
    EXPECT_EQ(unwrap("12345678901234n"), tool::value::make_int64(12345678901234LL));
    // Script refuses to turn a symbol into a string implicitly, so the conversion has to produce
    // this descriptive text without failing.
    EXPECT_EQ(unwrap("Symbol('q')"), tool::value(tool::ustring(u"Symbol(q)")));

    // Dates at the epoch, and back to the same Date.
    tool::value date = unwrap("new Date(0)");
    EXPECT_EQ(date.type(), tool::value::T_DATE);
    EXPECT_EQ(date.units(), 0x10u);
    // The same tick count and 0x10 units as the date row of the wrap table, so the two directions
    // agree on where the epoch lies.
    EXPECT_EQ(date.raw(), 116444736000000000LL);
    EXPECT_EQ(script_text(date, "x => x.getTime()"), "0");
    // An invalid Date has no time; a time beyond what the ticks hold (with
    // room for a zone's offset) clamps to their ends, which read back.
    EXPECT_TRUE(unwrap("new Date(NaN)").is_undefined());
    // These are the furthest times a script Date can hold. At 10000 ticks a millisecond, 8.64e15
    // ms would be 8.64e19 ticks, beyond the 9.2e18 or so of a signed 64-bit count, so an unclamped
    // product would overflow.
    for (const char* far : {"new Date(8.64e15)", "new Date(-8.64e15)"}) {
        tool::value v = unwrap(far);
        EXPECT_EQ(v.type(), tool::value::T_DATE) << far;
        EXPECT_LE(std::llabs(v.raw()), 1LL << 62) << far;
        // The margin of 10000 ticks is one millisecond: the clamped value may lose the fraction
        // below a whole millisecond, but no more.
        EXPECT_GT(std::llabs(v.raw()), (1LL << 62) - 10000) << far;
        EXPECT_EQ(script_text(v, "x => Math.abs(x.getUTCFullYear()) > 12000"), "true") << far;
    }
    // This value is built directly and so never went through the clamp of unwrap; wrap has to cope
    // with the smallest count by itself. NaN is a number too, so the row asks only for a Date
    // whose getTime() answers.
    EXPECT_EQ(script_text(tool::value::make_date(std::numeric_limits<long long>::min(), 0), "x => typeof x.getTime()"),
              "number");

    // Thrown values become error strings and leave nothing pending.
    tool::value err = unwrap("throw new Error('x')");
    ASSERT_TRUE(err.is_error());
    std::string t = tool::string(err.get()).c_str();
    // The text starts with the bare message, without the "Error: " in front, and the newline
    // separates it from the stack.
    EXPECT_EQ(t.rfind("x\n", 0), 0u) << t;
    EXPECT_NE(t.find("<test>"), std::string::npos) << t; // the stack follows
    EXPECT_FALSE(JS_HasException(ctx));
    tool::value thrown = unwrap("throw 'boom'");
    // A thrown value that is no Error gives the fixed text "exception"; the thrown string itself
    // is not carried over.
    EXPECT_EQ(thrown, tool::value(tool::ustring(u"exception"), tool::value::STRING_ERROR));
    // An Error object that is merely the result, not thrown, becomes an error value as well.
    tool::value not_thrown = unwrap("new RangeError('r')");
    EXPECT_TRUE(not_thrown.is_error());

    // Tuples.
    tool::value url = unwrap("[url:'a']");
    // A url tuple with one element turns into a string marked as a URL. With two elements, as at
    // the end of this group, it stays a function value like other tuples.
    EXPECT_EQ(url, tool::value(tool::ustring(u"a"), tool::value::STRING_URL));
    tool::value rgb = unwrap("[rgb:1,2,3]");
    ASSERT_TRUE(rgb.is_function());
    EXPECT_EQ(rgb.get_function()->name, tool::ustring(u"rgb"));
    EXPECT_EQ(rgb.get_function()->params.size(), 3);
    // The index counts from zero, so 2 is the third parameter.
    EXPECT_EQ(rgb.nth_element(2), tool::value(3));
    EXPECT_TRUE(unwrap("[url:'a','b']").is_function());

    // Objects.
    tool::value arr = unwrap("[1,2]");
    // Arrays, functions and plain objects all arrive as object proxies; the units tell them apart:
    // 0 for an array, 1 for a plain object, 4 for a function.
    EXPECT_EQ(arr.type(), tool::value::T_OBJECT_PROXY);
    EXPECT_EQ(arr.units(), 0u);
    EXPECT_EQ(unwrap("(function(){})").units(), 4u);
    EXPECT_EQ(unwrap("({})").units(), 1u);
    tool::value bytes = unwrap("new Uint8Array([1,2,3]).buffer");
    EXPECT_EQ(bytes.type(), tool::value::T_BYTES);
    EXPECT_EQ(bytes.get_bytes().length, 3u);

    // Objects of the script classes give their engine values.
    tool::value dur = unwrap("250ms");
    EXPECT_EQ(dur.type(), tool::value::T_DURATION);
    // The inverse of the wrap above: 250 milliseconds are given back as 0.25 seconds.
    EXPECT_DOUBLE_EQ(dur.get_numeric(), 0.25);
    tool::value len = unwrap("10px");
    EXPECT_EQ(len.type(), tool::value::T_LENGTH);
    EXPECT_EQ(len.units(), unsigned(tool::value::PX));
    tool::value ang = unwrap("90deg");
    EXPECT_EQ(ang.type(), tool::value::T_ANGLE);
    EXPECT_EQ(ang.units(), 1u);
    // Angles are read in radians whatever unit was written: 90deg gives half of pi, compared with
    // a tolerance because of rounding.
    EXPECT_NEAR(ang.get_numeric(), M_PI / 2, 1e-6);
    tool::handle<html::element> el = new html::element(html::tag::DIV);
    qjs::hvalue obj(qjs::wrap_element(ctx, el.get()));
    tool::value back = qjs::conv<tool::value>::unwrap(ctx, obj.get());
    EXPECT_EQ(back.get_resource(), static_cast<tool::resource*>(el.get()));
    el->clear_expando(); // the element in no document keeps its object until told
}

// The class ids that the runtime declares as constants must equal the ones the engine gives to
// real objects. Each is checked on an object made by script, so a changed numbering in the engine
// fails here rather than as a wrong cast elsewhere.
TEST_F(conv, the_engines_class_ids_of_buffers_typed_arrays_and_proxies) {
    qjs::hvalue ab = eval("new ArrayBuffer(1)");
    EXPECT_EQ(JS_GetClassID(ab.get(), nullptr), qjs::array_buffer_class_id);
    qjs::hvalue sab = eval("new SharedArrayBuffer(1)");
    EXPECT_EQ(JS_GetClassID(sab.get(), nullptr), qjs::shared_array_buffer_class_id);
    // The typed arrays are described by their first and last id, so both ends are checked; a range
    // test between them is only right while these two classes are the ends.
    qjs::hvalue first = eval("new Uint8ClampedArray(1)");
    EXPECT_EQ(JS_GetClassID(first.get(), nullptr), qjs::first_typed_array_class_id);
    qjs::hvalue last = eval("new Float64Array(1)");
    EXPECT_EQ(JS_GetClassID(last.get(), nullptr), qjs::last_typed_array_class_id);
    qjs::hvalue proxy = eval("new Proxy({}, {})");
    EXPECT_EQ(JS_GetClassID(proxy.get(), nullptr), qjs::proxy_class_id);
}

TEST_F(conv, small_conversions) {
    // A view of four bytes at offset 4 in a buffer holding 0 to 15 must give 4, 5, 6, 7. Ignoring
    // the offset would start at 0, and ignoring the length would return more than four bytes.
    qjs::hvalue view_of = eval("new Uint8Array(new Uint8Array([0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]).buffer, 4, 4)");
    tool::array<unsigned char> b = qjs::conv<tool::array<unsigned char>>::unwrap(ctx, view_of.get());
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 7);
    // A value that is no buffer gives an empty array instead of an error, so the caller cannot
    // tell it from an empty buffer.
    EXPECT_EQ(qjs::conv<tool::array<unsigned char>>::unwrap(ctx, JS_NewInt32(ctx, 1)).size(), 0);

    // Undefined and uninitialized mean "not given" and yield the smallest int as a marker. Null is
    // a given value and converts to 0.
    EXPECT_EQ(qjs::to_optional_int(ctx, JS_UNDEFINED), int(0x80000000));
    EXPECT_EQ(qjs::to_optional_int(ctx, JS_UNINITIALIZED), int(0x80000000));
    EXPECT_EQ(qjs::to_optional_int(ctx, JS_NULL), 0);
    // Here null does mean none, and the marker is -1, so a script's own -1 cannot be told from it.
    EXPECT_EQ(qjs::to_int_or_none(ctx, JS_NULL), -1);
    EXPECT_EQ(qjs::to_int_or_none(ctx, JS_NewInt32(ctx, 4)), 4);
    // 255 is a third state beside 0 and 1. Other values are reduced to those two by truth, as 2
    // becomes 1.
    EXPECT_EQ(qjs::to_optional_bool(ctx, JS_UNDEFINED), 255);
    EXPECT_EQ(qjs::to_optional_bool(ctx, JS_NewInt32(ctx, 2)), 1);
    // For floats null counts as absent and gives infinity, unlike the int version above, where it
    // is 0.
    EXPECT_TRUE(std::isinf(qjs::to_optional_float(ctx, JS_NULL)));

    qjs::hvalue sym = eval("Symbol()");
    try {
        qjs::conv<int>::unwrap(ctx, sym.get());
        ADD_FAILURE() << "no error";
    } catch (const qjs::om::type_error& e) {
        EXPECT_STREQ(e.what(), "int expected");
    }
    // The C++ exception is the only report of the failure: an error left pending in the context
    // would surface in a later, unrelated call.
    EXPECT_FALSE(JS_HasException(ctx));
    EXPECT_THROW(qjs::conv<double>::unwrap(ctx, sym.get()), qjs::om::type_error);
    // The fraction is cut off, not rounded.
    EXPECT_EQ(qjs::to_int64(ctx, JS_NewFloat64(ctx, 5.9)), 5);
    qjs::hvalue str(JS_NewString(ctx, "x"));
    EXPECT_THROW(qjs::to_int64(ctx, str.get()), qjs::om::type_error);
    EXPECT_FALSE(JS_HasException(ctx));
    // A value without text reads as "[object]".
    qjs::hvalue no_text = eval("({toString() { throw 1 }})");
    EXPECT_EQ(qjs::to_wstring(ctx, no_text.get()), tool::ustring(u"[object]"));
}

// The tests answer whether a value is of a kind and write the converted value to their second
// argument.
TEST_F(conv, value_tests) {
    qjs::xcontext xc(ctx);
    int i = 0;
    float f = 0;
    EXPECT_TRUE(xc.is_int(JS_NewInt32(ctx, 3), i));
    EXPECT_FALSE(xc.is_int(JS_NewFloat64(ctx, 3.5), i));
    EXPECT_TRUE(xc.is_float(JS_NewFloat64(ctx, 3.5), f));
    EXPECT_FLOAT_EQ(f, 3.5f);
    qjs::hvalue big = eval("1n");
    EXPECT_TRUE(xc.is_number(big.get()));

    // The word holds red in its lowest byte and, in its highest, the opposite of alpha: #01020380
    // has alpha 0x80, and 255 - 128 = 127 gives 0x7F030201, while opaque red has 0 there. A number
    // is taken as the word itself, but "|0" makes 0xFFAFAFAF a negative int, which is refused.
    static const struct {
        const char* src;
        bool colour;
        uint32_t word;
    } colours[] = {
        {"'red'", true, 0x000000FFu},
        {"'#01020380'", true, 0x7F030201u},
        {"'no colour'", false, 0},
        {"0xFFAFAFAF|0", false, 0},
        {"255", true, 255u},
        {"undefined", false, 0},
    };
    for (const auto& c : colours) {
        gool::color_v out;
        qjs::hvalue v = eval(c.src);
        EXPECT_EQ(xc.is_color(v.get(), out), c.colour) << c.src;
        if (c.colour) EXPECT_EQ(uint32_t(out.word), c.word) << c.src;
    }

    html::size_v len;
    EXPECT_TRUE(xc.is_length(JS_NewFloat64(ctx, 1.5), len));
    EXPECT_EQ(len.unit, uint32_t(html::size_v::PX));
    // A bare number means pixels, held in thousandths: 1.5 gives 1500.
    EXPECT_EQ(len.payload, 1500);
    qjs::hvalue s = eval("'2em'");
    EXPECT_TRUE(xc.is_length(s.get(), len));
    EXPECT_EQ(len.unit, uint32_t(html::size_v::EM));
    qjs::hvalue lobj = eval("3pt");
    EXPECT_TRUE(xc.is_length(lobj.get(), len));
    EXPECT_EQ(len.unit, uint32_t(html::size_v::PT));
    // Numbers, strings and Length objects are lengths; null is not, and does not count as zero.
    EXPECT_FALSE(xc.is_length(JS_NULL, len));

    EXPECT_EQ(xc.value_type(JS_NewInt32(ctx, 1)), tool::string("integer"));
    EXPECT_EQ(xc.value_type(JS_NewFloat64(ctx, 1.5)), tool::string("float"));
    EXPECT_EQ(xc.value_type(big.get()), tool::string("big int"));
    qjs::hvalue d = eval("new Date(0)");
    EXPECT_EQ(xc.value_type(d.get()), tool::string("Date"));
}

TEST_F(conv, box_parts) {
    qjs::xcontext xc(ctx);
    gool::geom::rect_t<int> rc(10, 20, 110, 70);
    // 192 pixels per inch make two device pixels to each dip, so the 100 pixels of width read as
    // 50 dips below. The rectangle is given by its edges: 110 - 10 = 100 wide and 70 - 20 = 50
    // high.
    view->pixels_per_inch(gool::sizei(192, 192));
    EXPECT_EQ(text(xc.box_part(view.get(), tool::chars("width"), rc, qjs::xcontext::BOX_PIXELS).get()), "100");
    EXPECT_EQ(text(xc.box_part(view.get(), tool::chars("width"), rc, qjs::xcontext::BOX_DIPS).get()), "50");
    EXPECT_EQ(text(xc.box_part(view.get(), tool::chars("rectw"), rc, qjs::xcontext::BOX_PIXELS).get()), "10,20,100,50");
    // An odd edge of 3 pixels shows that the division keeps its fraction.
    EXPECT_EQ(text(xc.box_part(view.get(), tool::chars("left"), gool::geom::rect_t<int>(3, 0, 4, 0),
                               qjs::xcontext::BOX_DIPS)
                       .get()),
              "1.5");
    // A name that is not known falls back to the four edges, whereas "rectw" gave the origin with
    // width and height.
    EXPECT_EQ(text(xc.box_part(view.get(), tool::chars("other"), rc, qjs::xcontext::BOX_PIXELS).get()), "10,20,110,70");
    qjs::hvalue size = xc.box_part(view.get(), tool::chars("Size"), rc, qjs::xcontext::BOX_PIXELS);
    EXPECT_EQ(JS_GetClassID(size.get(), nullptr), qjs::Size_class_id);
}

} // namespace
} // namespace xdomjs_test

namespace xdomjs_test {
namespace {

// What a report at the stack's limit makes of an error: its text, kept by
// the first catching level deep enough that a native call still fits.
std::string deepest_text;
// The native function is called again by outer levels as the stack unwinds; the check for empty
// text keeps the result of the first call that succeeded.
JSValue text_at_depth(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    if (deepest_text.empty()) deepest_text = tool::string(qjs::to_wstring(ctx, argv[0])).c_str();
    return JS_UNDEFINED;
}

// An error met at the stack's limit, where its toString no longer fits, is
// still written as its name and message.
TEST_F(conv, an_error_at_the_stack_limit_converts_to_its_name_and_message) {
    JSValue fn = JS_NewCFunction(ctx, text_at_depth, "textAtDepth", 1);
    // JS_SetPropertyStr takes over the reference to the function, so it is not freed here; the
    // temporary handle releases the global object.
    JS_SetPropertyStr(ctx, qjs::hvalue(JS_GetGlobalObject(ctx)).get(), "textAtDepth", fn);
    // The text outlives a single run of the test, so a repeated run would otherwise compare the
    // old one.
    deepest_text.clear();
    // The innermost catch tries the native call. If that overflows too, the new error is dropped
    // and the first one is thrown on to the next level out, which has a little more stack, until a
    // call fits.
    eval("function deep() { try { deep(); } catch (e) { try { textAtDepth(e); } catch (again) { throw e; } } } deep();");
    EXPECT_EQ(deepest_text, "InternalError: stack overflow");
}

} // namespace
} // namespace xdomjs_test
