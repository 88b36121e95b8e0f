// The unit value classes Length, Angle and Duration in script contexts over
// a view (at 96 and 192 pixels per inch) and without one.
#include "engine/xdomjs/graphics/units.h"
#include <chrono>
#include "engine/xdomjs/script_fixture.h"
#include "html/css/size_v.h"
#include "html/css/style.h"

namespace xdomjs_test {

namespace {

// Tests the unit values by running small scripts, including literals such as `10px`, and comparing
// their text with a table. The fixture registers the three classes in its context, and a test that
// swaps the context for one without a view or with a document has to register them again. Most
// tables cover parsing, rounding, arithmetic and comparison, and some repeat the length cases at
// another pixel density or without a window. Further tests pass values between the engine's own
// value type and script, and print what the operators cost.
class units : public script_test {
protected:
    // The base makes the context that registration writes to, so it has to run first.
    void SetUp() override {
        script_test::SetUp();
        register_units();
    }
    // Registration applies to the context in `cx` at the time of the call. It is separate from
    // `SetUp` so that a test which replaces the context can repeat it; otherwise `Length` and the
    // other names would be missing there.
    void register_units() {
        qjs::init_Length_class(*cx);
        qjs::init_Angle_class(*cx);
        qjs::init_Duration_class(*cx);
    }
    // Without view and document.
    void go_windowless() {
        // The old context is let go before its successor is made, and the classes are registered
        // last, in the new one.
        holder = nullptr;
        make_context(nullptr);
        register_units();
    }
    // The completion value as text; a thrown value as "throw " and its text.
    std::string run(const char* src) {
        // No block is put round the source here, so the cases of a table share one global scope.
        // That is harmless for `var`, which may be repeated, but a `class` or `let` name can be
        // declared only once per context.
        qjs::hvalue v = eval(src);
        if (!JS_IsException(v.raw())) return text(v.get());
        // Taking the exception also clears it, so it cannot leak into the next case.
        qjs::hvalue e(JS_GetException(ctx));
        return "throw " + text(e.get());
    }
    void run_all(const script_case* cases, size_t n) {
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(run(cases[i].src), cases[i].out) << cases[i].src;
    }
    template <size_t N> void run_all(const script_case (&cases)[N]) { run_all(cases, N); }
};

} // namespace

// A wrong number of constructor arguments throws the value null and not an error object, so these
// cases catch it and print "null". A call without `new` is a TypeError.
TEST_F(units, classes_share_one_frame) {
    // `units` and `quantity` turn up in `for in` but not in `Object.keys`, since they are
    // inherited and not the object's own. Text that reads as a length takes part in `+` as one:
    // '1em' + 2px is 1 + 2 / 16 = 1.125em with a 16 pixel font. A subclass keeps its own prototype
    // when it goes through `super`.
    static const script_case cases[] = {
        {"Object.prototype.toString.call(Length.px(1))", "[object Length]"},
        {"Object.prototype.toString.call(Angle.deg(1))", "[object Angle]"},
        {"Object.prototype.toString.call(Duration.ms(1))", "[object Duration]"},
        {"try { new Length(10) } catch (e) { String(e) }", "null"},
        {"try { new Length(10, 'px', 1) } catch (e) { String(e) }", "null"},
        {"try { new Duration() } catch (e) { String(e) }", "null"},
        {"Length(10, 'px')", "throw TypeError: must be called with new"},
        {"Object.keys(10px).length", "0"},
        {"var names = []; for (var k in 10px) names.push(k); names.join()", "units,quantity"},
        {"10px % 3", "throw TypeError: operator %: no function defined"},
        {"45deg ** 2", "throw TypeError: operator **: no function defined"},
        {"~300ms", "throw TypeError: no overloaded operator ~"},
        {"var s = 5px + '10px'; [Object.prototype.toString.call(s), s].join(' ')", "[object Length] 15px"},
        // so a string on either side of + is read as a length, not joined to it
        {"String('1em' + 2px)", "1.125em"},
        // while text that is no length is joined to the length's text
        {"var t = 'a ' + 384px; [typeof t, t].join(' ')", "string a 384px"},
        {"[384px + ' wide', '' + 1.5em].join()", "384px wide,1.5em"},
        {"[10px instanceof Length, 45deg instanceof Angle, 300ms instanceof Duration].join()", "true,true,true"},
        {"Length.prototype.toString.call('10px')", "10px"},
        {"Length.prototype.toString.call(true)", "throw TypeError: Cannot coerce the value to length"},
        {"Angle.prototype.valueOf.call(null)", "throw TypeError: Cannot coerce the value to angle"},
        {"Duration.prototype.toString.call({})", "throw TypeError: Cannot coerce the value to duration"},
        {"Length.px(Symbol())", "throw TypeError: number expected"},
        {"new Length(Symbol(), 'px')", "throw TypeError: number expected"},
        {"[Length.length, Length.px.length, Length.morph.length, Length.prototype.toString.length].join()", "2,1,4,0"},
        {"var d = Object.getOwnPropertyDescriptor(globalThis, 'Angle'); [d.writable, d.enumerable, d.configurable].join()",
         "false,false,true"},
        {"Duration.prototype.constructor === Duration && Object.getPrototypeOf(1s) === Duration.prototype", "true"},
        {"class Wide extends Length { constructor() { super(2, 'em') } }; var w = new Wide(); "
         "[w instanceof Wide, w].join(' ')",
         "true 2em"},
    };
    run_all(cases);
}

TEST_F(units, length_values_and_text) {
    // The thousandths saturate at the limits of a 32-bit integer, so 2e6 * 10 stops at
    // 2147483.647. For percentages `units` contains the amount without its fraction, hence 12% for
    // 12.5. The constructor does not accept the factory name 'fx' as a unit and falls back to px,
    // while '%%' gives the flexible unit that prints as `*`.
    static const script_case cases[] = {
        {"Length.px(0.0004).quantity", "0"},
        {"Length.px(0.0005).quantity", "0.001"},
        {"Length.px(-0.0005).quantity", "-0.001"},
        {"Length.px(1/3).toString()", "0.333px"},
        {"Length.px(10).toString()", "10px"},
        {"Length.em(1.5).toString()", "1.5em"},
        {"Length.percent(12.5).toString()", "12.5%"},
        {"Length.percent(12.5).units", "12%"},
        {"[Length.pct(50).units, Length.pct(50).quantity].join(' ')", "50% 50"},
        {"Length.percentOfWidth(50).toString()", "width(50%)"},
        {"Length.percentOfHeight(50).units", "height(50%)"},
        {"[Length.fx(2), Length.ch(1), Length.vmax(3)].join(' ')", "2* 1ch 3vmax"},
        {"new Length(5, 'em').toString()", "5em"},
        {"new Length(5, 'fx').units", "px"},
        {"[new Length(5, ''), new Length(5, 'ppx')].join(' ')", "5ppx 5ppx"},
        {"new Length(5, '%%').units", "*"},
        {"new Length(5, '#').toString()", "5#"},
        {"Length.px().quantity", "0"},
        // quantities saturate instead of wrapping
        {"[Length.px(1e10).quantity, Length.px(-1e10).quantity].join(' ')", "2147483.647 -2147483.648"},
        {"(Length.px(2e6) * 10).quantity", "2147483.647"},
        {"10px.valueOf() + 1", "11"},
    };
    run_all(cases);
}

// A mixed sum is worked out in pixels and expressed in the unit of the left operand: with 1em =
// 16px, 10px + 1em is 26px, but 1em + 8px is 1.5em. Increment and decrement step by one of the
// value's own unit.
TEST_F(units, length_arithmetic_and_order) {
    // A left operand worth 0 pixels offers no ratio for converting the sum back, so the result is
    // in ppx. This covers `0px` as well as units that have no pixel value here, such as `fx`.
    // Comparison goes by pixels, which makes 72pt equal to 1in and 10px equal to the number 10. A
    // divisor of 0.0001 is still accepted, 0.00001 is not.
    static const script_case cases[] = {
        {"[(1em + 10px).units, (10px + 1em).units].join(' ')", "em px"},
        {"String(10px + 1em)", "26px"},
        {"String(1em + 8px)", "1.5em"},
        {"[2 * 10px, 10px * 2].join(' ')", "20px 20px"},
        {"Length.px(10) / 0.00001", "throw RangeError: divisor is too small"},
        {"String(Length.px(10) / 0.0001)", "100000px"},
        {"var a = 10px; a++; String(a)", "11px"},
        {"var b = 1.5em; --b; String(b)", "0.5em"},
        {"[-Length.em(2), +Length.em(2)].join(' ')", "-2em 2em"},
        {"[Length.px(10) < Length.px(20), Length.px(-5) < Length.px(3), Length.px(3) < Length.px(-5)].join()",
         "true,true,false"},
        {"[10px <= 10px, 10px >= 11px, 11px > 10px, 10px != 10px].join()", "true,false,true,false"},
        {"[1in == 96px, 72pt == 1in, 10px == '10px', 10px == 10].join()", "true,true,true,true"},
        // equal units add their quantities, not rounded pixels
        {"String(Length.px(0.3) + Length.px(0.5))", "0.8px"},
        {"String(Length.em(0.25) - Length.em(1))", "-0.75em"},
        // a left operand of no pixels gives the pixel sum in ppx
        {"String(0px + 1em)", "16ppx"},
        {"String(Length.rem(2) + 10px)", "10ppx"},
        {"String(Length.fx(1) - 4px)", "-4ppx"},
        {"[Length.rem(2).valueOf(), Length.ch(1).valueOf(), Length.fx(1).valueOf()].join()", "0,0,0"},
    };
    run_all(cases);
}

// The position is limited to 0..1, so -1 gives the start value. Equal units are mixed directly. A
// percentage or flexible start against another unit is only scaled, 50% at 0.5 giving 25%, and
// other mixed pairs are mixed as ppx: half way from 1in to 0px is 48ppx.
TEST_F(units, length_morph) {
    static const script_case cases[] = {
        {"String(Length.morph(Length.px(0), Length.px(10), 0.5))", "5px"},
        {"String(Length.morph(Length.px(10), Length.px(10), 2))", "10px"},
        {"String(Length.morph(Length.px(0), Length.px(10), -1))", "0px"},
        {"String(Length.morph(Length.px(-10), Length.px(10), 0.5))", "0px"},
        {"String(Length.morph(Length.pct(50), Length.px(10), 0.5))", "25%"},
        {"String(Length.morph(Length.fx(2), 1in, 0.5))", "1*"},
        {"String(Length.morph(1in, Length.px(0), 0.5))", "48ppx"},
        {"String(Length.morph(Length.px(0), Length.px(10), 0.5, null))", "5px"},
        {"Length.morph(1px, 2px, 0.5, {})", "throw TypeError: Element expected"},
    };
    run_all(cases);
}

TEST_F(units, lengths_at_192_ppi) {
    // At 192 pixels per inch one px covers 192 / 96 = 2 ppx. The density must be set before the
    // cases run, as they convert through this view.
    view->pixels_per_inch(gool::sizei(192, 192));
    // `valueOf` still answers in px, so 10ppx reads as 5 and 10px + 10ppx is 15px. Mixing in ppx
    // shows the density: half of 1in is now 96ppx.
    static const script_case cases[] = {
        {"[2 * 10px, 10px * 2].join(' ')", "20px 20px"},
        {"[10px.valueOf(), 1in.valueOf(), 10ppx.valueOf()].join(' ')", "10 96 5"},
        {"[1in == 96px, 1in == 96ppx, 1in == 192ppx].join()", "true,false,true"},
        {"String(10px + 10ppx)", "15px"},
        {"String(Length.morph(1in, Length.px(0), 0.5))", "96ppx"},
    };
    run_all(cases);
}

// With no view to ask, em counts as 16 pixels and ex as 8, while percentages and viewport units
// are worth 0. That zero is why 50% + 10px ends up as 10ppx.
TEST_F(units, lengths_without_a_window) {
    go_windowless();
    static const script_case cases[] = {
        {"[10px.valueOf(), 1in.valueOf(), 1em.valueOf(), 1ex.valueOf()].join()", "10,96,16,8"},
        {"[Length.pct(50).valueOf(), 10vw.valueOf(), 10vmax.valueOf()].join()", "0,0,0"},
        {"[1in == 96px, 1em == 16px].join()", "true,true"},
        {"[10px + 1em, 2 * 10px].join(' ')", "26px 20px"},
        {"String(Length.pct(50) + 10px)", "10ppx"},
        {"String(Length.morph(Length.px(0), Length.em(1), 0.5))", "8ppx"},
        {"String(Length.morph(Length.pct(50), Length.px(10), 0.5))", "25%"},
    };
    run_all(cases);
}

TEST_F(units, lengths_against_the_document) {
    tool::handle<html::document> doc(new html::document());
    // The old context is released first. Both `holder` and `ctx` must then be set to the new one,
    // because `run` reads the pending exception through `ctx`.
    holder = nullptr;
    cx = new qjs::context(view.get(), doc.get());
    holder = cx->ctx;
    ctx = cx->ctx;
    register_units();
    html::style* st = doc->get_style(*view);
    // A fatal check, since the style pointer is dereferenced just below.
    ASSERT_NE(st, nullptr);
    // The expected size comes from the document's own font through the engine's conversion, so the
    // test does not depend on a particular default font size. The 1000 is 1em in thousandths.
    int font_px = html::size_v(1000, html::size_v::EM).pixels(st->font_size, gool::sizei(), false, view.get());
    // Without this, the comparison below could pass with 0 on both sides and prove nothing about
    // the font.
    EXPECT_GT(font_px, 0);
    EXPECT_EQ(run("1em.valueOf()"), std::to_string(font_px));
    EXPECT_EQ(run("String(1em + 1em)"), "2em");
}

// Factors are exact enough for 90deg to equal 100grad and 0.25turn, but `Math.PI / 2` radians
// differs in its last digits and compares unequal. Unit names are case-sensitive, so 'DEG' is
// refused.
TEST_F(units, angles) {
    // 30deg reads back as 30.0000019, the single-precision number next to 30, while its text is
    // rounded to 30deg. A plain number is taken as radians, whereas text without a unit gives
    // 0rad. `t--` subtracts a whole turn, so 0.5turn becomes -0.5turn.
    static const script_case cases[] = {
        {"[Angle.deg(45), Angle.turn(0.5), Angle.grad(100), Angle.rad(1)].join()", "45deg,0.5turn,100grad,1rad"},
        {"[Angle.deg(30).quantity, Angle.deg(30)].join(' ')", "30.000001907348633 30deg"},
        {"[Angle.deg(90) == Angle.grad(100), Angle.deg(90) == Angle.turn(0.25), "
         "Angle.deg(90) == Angle.rad(Math.PI / 2)].join()",
         "true,true,false"},
        {"[(Angle.deg(30) + Angle.rad(1)).units, (Angle.rad(1) + Angle.deg(30)).units].join(' ')", "deg rad"},
        {"var a = 45deg; a++; String(a)", "46deg"},
        {"var t = 0.5turn; t--; String(t)", "-0.5turn"},
        {"[-Angle.deg(10), Angle.deg(10) * 2, Angle.deg(10) / 2].join(' ')",
         "-10deg 20deg 5deg"},
        {"Angle.deg(10) / 0", "throw RangeError: divisor is too small"},
        {"new Angle(1, 'DEG')", "throw TypeError: unknown angle unit: DEG"},
        {"new Angle(1, 'turn').toString()", "1turn"},
        {"[Angle.prototype.toString.call('45deg'), Angle.prototype.toString.call('45'), "
         "Angle.prototype.toString.call(1)].join()",
         "45deg,0rad,1rad"},
        {"[Angle.deg(10) < Angle.deg(20), 1rad > 2rad, Angle.rad(1) == 1].join()", "true,false,true"},
        {"Angle.deg(180).valueOf().toFixed(5)", "3.14159"},
    };
    run_all(cases);
}

// Durations count whole milliseconds: 7.9 is cut to 7, and 10ms / 4 is 2ms. The factories and the
// arithmetic stop at 0, so 10ms - 20ms is 0ms.
TEST_F(units, durations) {
    // Text converted to a duration keeps its sign, so '-2s' prints as -2s although
    // `Duration.s(-1)` is 0. A plain number means milliseconds, but the text '12' without a unit
    // gives 0. 3e6 seconds would be 3e9 milliseconds and is held at 2147483647.
    static const script_case cases[] = {
        {"[Duration.s(1.5), Duration.s(0.001), Duration.s(0), Duration.s(2), Duration.ms(300)].join()",
         "1.5s,0.001s,0s,2s,300ms"},
        {"String(Duration.s(1.05))", "1.05s"},
        {"[Duration.ms(7.9).valueOf(), Duration.ms(-5).valueOf(), Duration.s(-1).valueOf()].join()", "7,0,0"},
        {"[Duration.s(1.5).quantity, Duration.s(1.5).units, Duration.ms(1500).quantity].join(' ')", "1.5 s 1500"},
        {"[Duration.ms(10) - Duration.ms(20), Duration.ms(100) * 2.5, Duration.ms(100) * -1].join()", "0ms,250ms,0ms"},
        {"String(Duration.s(1) + Duration.ms(500))", "1.5s"},
        {"[Duration.s(1) == Duration.ms(1000), Duration.ms(5) <= Duration.ms(5), Duration.ms(5) < Duration.ms(5), "
         "Duration.ms(4) < Duration.ms(5)].join()",
         "true,true,false,true"},
        {"Duration.ms(10) / 0", "throw RangeError: divisor is too small"},
        {"String(Duration.ms(10) / 4)", "2ms"},
        {"[Duration.prototype.valueOf.call('2s'), Duration.prototype.valueOf.call('250ms'), "
         "Duration.prototype.valueOf.call('12'), Duration.prototype.valueOf.call(12)].join()",
         "2000,250,0,12"},
        {"Duration.prototype.toString.call('-2s')", "-2s"},
        {"new Duration(1, 'sec')", "throw TypeError: unknown duration unit: sec"},
        {"[new Duration(1.5, 's'), new Duration(20, 'ms')].join(' ')", "1.5s 20ms"},
        {"-Duration.ms(5)", "throw TypeError: no overloaded operator neg"},
        {"var d = 5ms; d++", "throw TypeError: no overloaded operator ++"},
        {"[+Duration.ms(5), Duration.ms(5) + 10].join(' ')", "5ms 15ms"},
        // saturated at the largest count of milliseconds
        {"[Duration.s(3e6).valueOf(), (Duration.ms(2e9) + Duration.ms(2e9)).valueOf()].join()",
         "2147483647,2147483647"},
    };
    run_all(cases);
}

TEST_F(units, engine_values_cross_both_ways) {
    // The engine's duration is in seconds, and the second argument selects the unit shown: 0.25
    // with 1 prints as 250ms, while the call further down without it prints seconds.
    tool::value d = tool::value::make_duration(0.25, 1);
    EXPECT_EQ(script_text(d, "x => [Object.prototype.toString.call(x), x].join(' ')"), "[object Duration] 250ms");
    // Wrapping and unwrapping must preserve both the amount and the display unit, which the next
    // checks read separately.
    qjs::hvalue dv(qjs::conv<tool::value>::wrap(ctx, d));
    tool::value back = qjs::conv<tool::value>::unwrap(ctx, dv.get());
    EXPECT_EQ(back.type(), tool::value::T_DURATION);
    EXPECT_EQ(back.units(), 1u);
    EXPECT_DOUBLE_EQ(back.get_double(0), 0.25);
    EXPECT_EQ(script_text(tool::value::make_duration(-2)), "-2s");

    // The angle is given in radians and displayed in degrees: 1.5707963 is about a quarter turn,
    // 90deg.
    EXPECT_EQ(script_text(tool::value::make_angle(1.5707963, 1), "x => [x instanceof Angle, x].join(' ')"), "true 90deg");

    // A style length comes back a Length, and a Length goes to the engine as its value.
    tool::value len = tool::value::make_length(12500, tool::value::PX);
    // The 12500 thousandths arrive as 12.5px, and adding 10px shows that the wrapped value is a
    // full operand and not just text.
    EXPECT_EQ(script_text(len, "x => [x instanceof Length, x, x + 10px].join(' ')"), "true 12.5px 22.5px");
    tool::value out = unwrap("Length.em(1.5)");
    html::size_v expected(1500, html::size_v::EM);
    // The value is compared with one built by the engine, where 1.5em is 1500 thousandths, so unit
    // and amount both have to match.
    EXPECT_TRUE(out.equal(expected.to_value(), false));
    EXPECT_TRUE(unwrap("Length.percentOfWidth(50)").equal(html::size_v(50000, html::size_v::PR_WIDTH).to_value(), false));
}

// Not a check: what the operators cost, printed for the record.
TEST_F(units, timings) {
    auto ns_per = [&](const char* loop, int n) {
        auto t0 = std::chrono::steady_clock::now();
        qjs::hvalue v = eval(loop);
        auto t1 = std::chrono::steady_clock::now();
        EXPECT_FALSE(JS_IsException(v.raw())) << loop;
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
    };
    // Must stay equal to the 20000 written inside the two script loops, because the elapsed time
    // is divided by it.
    const int n = 20000;
    // Inside a function `r` and `i` are locals, so the figure is not swamped by global variable
    // lookups.
    double add = ns_per("(function () { var r; for (var i = 0; i < 20000; ++i) r = 10px + 1em; return r })()", n);
    double literal = ns_per("(function () { var r; for (var i = 0; i < 20000; ++i) r = 10px; return r })()", n);
    html::size_v len(12500, html::size_v::PX);
    auto t0 = std::chrono::steady_clock::now();
    // The wrappers are released at the end of each pass, so the figure includes freeing both
    // script objects.
    for (int i = 0; i < n; ++i) {
        qjs::hvalue obj(qjs::new_length(ctx, len));
        tool::value v = qjs::conv<tool::value>::unwrap(ctx, obj.get());
        qjs::hvalue again(qjs::conv<tool::value>::wrap(ctx, v));
    }
    double round_trip = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
    std::printf("[ timing ] 10px + 1em: %.0f ns, unit literal: %.0f ns, Length -> value -> Length: %.0f ns\n", add,
                literal, round_trip);
}

} // namespace xdomjs_test
