// The drawing value classes Color, Rect, Point and Size through script:
// constructors, members, operators, the geometry and colour conversions and
// their errors.
#include <chrono>
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/script_fixture.h"

namespace xdomjs_test {

namespace {

// Checks the drawing value classes by evaluating short scripts and comparing their results as
// text. The fixture puts aliases and two formatting helpers into the script's global scope. The
// table tests then pass pairs of source and expected text to `run_all`, which evaluates them one
// at a time through `run` and compares a thrown error as text like a result. The conversion test
// goes below script and calls the C++ functions that turn script values into points, sizes,
// rectangles and colours and back. The timing test reports the cost of frequent operations and
// fails only far above a normal figure.
class graphics_values : public script_test {
protected:
    // The base `SetUp` has to come first, because the `eval` below needs its script context. These
    // declarations are evaluated without the braces that `run` adds, so they are globals and stay
    // visible to the cases of the test. `Color` gets no alias, being a global already.
    void SetUp() override {
        script_test::SetUp();
        // `xy` prints the constructor's name as well, so a case fails if a Size comes back where a
        // Point is due, even with equal numbers. `ltrb` prints the four edges, while a rectangle's
        // own `toString` prints x, y, width and height: edges 10,20,30,40 come out there as
        // 10,20,20,20.
        eval("var G = Graphics, Rect = G.Rect, Point = G.Point, Size = G.Size;"
             "function xy(p) { return p.constructor.name + ' ' + p.x + ',' + p.y }"
             "function ltrb(r) { return [r.left, r.top, r.right, r.bottom].join() }");
    }
    // The completion value of the script in a block of its own (so that its
    // declarations stay its own) as text; a thrown value as "throw " and its
    // text.
    std::string run(const char* src) {
        // The braces let many cases of one table declare the same `let` name without a
        // redeclaration error. The block still yields the value of its last expression statement,
        // so a case may declare first and end with the expression to check.
        qjs::hvalue v = eval(("{" + std::string(src) + "}").c_str());
        if (!JS_IsException(v.raw())) return text(v.get());
        // `JS_GetException` hands over the pending exception and clears it in the context, so the
        // next case of the table starts without one.
        qjs::hvalue e(JS_GetException(ctx));
        return "throw " + text(e.get());
    }
    // The array reference lets the compiler deduce the number of cases. `EXPECT_EQ` does not stop
    // the loop, so one run reports the failing cases together, with the script source naming each
    // of them.
    template <size_t N> void run_all(const script_case (&cases)[N]) {
        for (const script_case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;
    }
    // Nanoseconds per run of the loop body, over n runs.
    double ns_per(const char* body, int n) {
        // The loop is part of the script, so the measured time includes parsing it and counting
        // `i`. Calling this with an empty body gives that share for comparison; it is not
        // subtracted here.
        std::string src = "for (let i = 0; i < " + std::to_string(n) + "; ++i) { " + body + " }";
        auto t0 = std::chrono::steady_clock::now();
        qjs::hvalue v = eval(src.c_str());
        auto t1 = std::chrono::steady_clock::now();
        // A body that throws would end the loop early and yield a figure far too small, so the
        // exception is reported as a failure of its own.
        EXPECT_FALSE(JS_IsException(v.raw())) << body;
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
    }
};

// The format name is case-sensitive: 'RGBA' and 'RGB' give hex digits, the lower-case names the
// functional form, and an unknown name or an explicit `undefined` gives empty text. With no
// argument, alpha is appended only when the colour is not opaque.
TEST_F(graphics_values, color_text_and_channels) {
    // The number behind a colour has red in its lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
    // The top byte holds the inverse of alpha, so an opaque colour is a plain positive number and
    // one with alpha 0 is negative. Lower-case `r` and `a` are fractions of 255: 10 / 255 = 0.0392
    // and 128 / 255 = 0.502.
    static const script_case cases[] = {
        {"Color.RGB(10,20,30).toString('RGBA')", "#0a141eff"},
        {"Color.RGB(10,20,30).toString('rgba')", "rgba(10,20,30,1)"},
        {"Color.RGB(10,20,30).toString('rgb')", "rgb(10,20,30)"},
        {"Color.RGB(10,20,30).toString('RGB')", "#0a141e"},
        {"Color.RGB(10,20,30).toString('Rgb') + '|' + Color.RGB(10,20,30).toString(undefined)", "|"},
        {"Color.RGB(10,20,30).toString()", "#0a141e"},
        {"Color.RGB(10,20,30,128).toString() + ' ' + Color.RGB(10,20,30,128).toString('rgba')",
         "#0a141e80 rgba(10,20,30,0.502)"},
        {"Color.RGB(10,20,30).valueOf()", "1971210"},
        {"Color.RGB(1,2,3,0).valueOf() < 0", "true"},
        {"let c = Color.RGB(200,100,50,7); let d = Color(c.valueOf()); [d.R,d.G,d.B,d.A].join()", "200,100,50,7"},
        {"let h = Color.RGB(10,20,30,128); [h.r, h.a].join()", "0.0392156862745098,0.5019607843137255"},
        {"Color.RGB(255,0,0,128).hsv.join()", "0,1,1,0.501960813999176"},
        {"Color.RGB(0,255,0).hsl.join()", "120,1,0.49803921580314636,1"},
        {"Color.prototype.toString.call(255)", "#ff0000"},
        {"Color.prototype.toString.call('blue')", "#0000ff"},
        {"Object.prototype.toString.call(Color())", "[object Graphics.Color]"},
        {"Color === Graphics.Color", "true"},
        {"let d = Object.getOwnPropertyDescriptor(globalThis, 'Color'); [d.enumerable, d.writable, d.configurable].join()",
         "false,false,true"},
        {"Color.prototype.R", "throw TypeError: Cannot coerce value to color"},
        {"Color.prototype.toString.call([1])", "throw TypeError: Cannot coerce value to color"},
    };
    run_all(cases);
}

TEST_F(graphics_values, color_construction) {
    // In `Color.RGB` an alpha of -1 or null means opaque, while -2 is clamped to 0. Hue is clamped
    // as well, so 400 equals 359.99 and does not turn round to 40. `morph` limits its position to
    // 0..1, and half way from 0,0,0 to 200,100,50 is 100,50,25, or #643219.
    static const script_case cases[] = {
        {"Color(0.5,0.5,0.5).R", "128"},
        {"Color.rgb(0.5,0.5,0.5).R", "127"},
        {"Color(2,0,0).R", "254"},
        {"new Color(0,0,1,0.5).toString()", "#0000ff80"},
        {"Color(255).toString()", "#ff0000"},
        {"Color(-16777216).A", "0"},
        {"Color(1,2).toString('RGBA') + Color(1,2,3,4,5).toString('RGBA') + Color().toString('RGBA')",
         "#000000ff#000000ff#000000ff"},
        {"Color(NaN,Infinity,1e300).toString('RGBA')", "#000000ff"},
        {"Color('red').R", "255"},
        {"let c = Color('nosuchcolor'); [c.A, c.R].join()", "0,255"},
        {"Color(Color('#102030')).toString()", "#102030"},
        {"Color(null)", "throw TypeError: Cannot coerce value to color"},
        {"Color(undefined)", "throw TypeError: Cannot coerce value to color"},
        {"Color([1,2,3])", "throw TypeError: Cannot coerce value to color"},
        {"Color(Symbol(), 1, 1)", "throw TypeError: number expected"},
        {"Color.RGB(1,2,3,-2).A + ',' + Color.RGB(1,2,3,null).A + ',' + Color.RGB(1,2,3,-1).A", "0,255,255"},
        {"Color.RGB(257, 2).toString('RGBA')", "#010200ff"},
        {"Color.RGB(Symbol())", "throw TypeError: int expected"},
        {"Color.rgb(1,0,0,'x').A + ',' + Color.rgb(1,0,0,0.5).A", "255,127"},
        {"Color.hsv(400,2,2).valueOf() === Color.hsv(359.99,1,1).valueOf()", "true"},
        {"Color.hsv(0,0,0.5).R", "127"},
        {"Color.hsv(NaN,NaN,NaN).toString()", "#000000"},
        {"Color.hsl(120,1,0.5).toString()", "#00ff00"},
        {"let a = Color.RGB(0,0,0), b = Color.RGB(200,100,50);"
         "[Color.morph(a,b,-1).toString(), Color.morph(a,b,2).toString(), Color.morph(a,b,0.5).toString()].join()",
         "#000000,#c86432,#643219"},
        {"class C extends Color { hi() { return 'hi' } }; let c = new C('red'); c.hi() + c.R", "hi255"},
    };
    run_all(cases);
}

// Four separate numbers are x, y, width and height, but an array of four holds the edges:
// `Rect(10,20,30,40)` has its right edge at 40, `Rect([10,20,30,40])` at 30. `Rect.make` with four
// numbers takes edges too, and `makeXYWH` takes the extent.
TEST_F(graphics_values, rect_construction_and_reading) {
    // An array as second argument is read according to the first: after a Point it is a size, so
    // 1,2 with [3,4] ends at 4,6, and after a Size it is the far corner. Array elements are
    // converted as script converts numbers, so 'abc' gives NaN and a Symbol throws. Only a length
    // of four is accepted, which also refuses the array of length 1e9. A rectangle with swapped
    // edges counts as empty although its width reads 4.
    static const script_case cases[] = {
        {"let r = new Rect(10,20,30,40); [r.right, r.bottom, r.width, r.height].join()", "40,60,30,40"},
        {"Rect([10,20,30,40]).toString()", "[10.000000,20.000000,20.000000,20.000000]"},
        {"ltrb(Rect())", "0,0,0,0"},
        {"ltrb(Rect(Size(3,4)))", "0,0,3,4"},
        {"ltrb(Rect(Point(3,4)))", "3,4,3,4"},
        {"ltrb(Rect(Rect([1,2,3,4])))", "1,2,3,4"},
        {"ltrb(Rect(Point(1,2), Size(3,4))) + ' ' + ltrb(Rect(Point(1,2), [3,4]))", "1,2,4,6 1,2,4,6"},
        {"ltrb(Rect(Point(1,2), Point(5,7)))", "1,2,5,7"},
        {"ltrb(Rect(Size(1,2), [5,7]))", "1,2,5,7"},
        {"Rect(1,2,3)", "throw TypeError: wrong constructor parameters"},
        {"Rect(1,2,3,4,5)", "throw TypeError: wrong constructor parameters"},
        {"Rect('x')", "throw TypeError: rectangle or size"},
        {"Rect(true,false)", "throw TypeError: point,size or point,point"},
        {"Rect(Point(1,2), 3)", "throw TypeError: point,size or point,point"},
        {"Rect([1,2])", "throw TypeError: Cannot coerce the value to rect"},
        {"Rect([1,2,'abc',4]).right", "NaN"},
        {"Rect(['1',2,3,4]).left", "1"},
        {"Rect([1,2,{valueOf() { return 7 }},4]).right", "7"},
        {"Rect([1,2,Symbol(),4])", "throw TypeError: number expected"},
        {"let big = []; big.length = 1e9; Rect(big)", "throw TypeError: Cannot coerce the value to rect"},
        {"Rect(new Proxy([1,2,3,4], {})).right", "3"},
        {"let r = Rect([5,5,1,1]); [r.width, r.isEmpty(), ltrb(r.normalize())].join()", "4,true,1,1,5,5"},
        {"let r = Rect([1,2,4,6]); [xy(r.size), xy(r.start), xy(r.end), xy(r.origin), xy(r.corner)].join()",
         "Size 3,4,Point 1,2,Point 4,6,Point 1,2,Point 4,6"},
        {"Rect.prototype.left", "throw TypeError: Cannot coerce the value to rect"},
        {"Rect.prototype.toString.call([1,2,3,4])", "[1.000000,2.000000,2.000000,2.000000]"},
        {"Object.prototype.toString.call(Rect())", "[object Rect]"},
        {"['Color', 'Point', 'Rect', 'Size'].every(n => Object.getOwnPropertyNames(G).includes(n))", "true"},
        {"[Color.length, Rect.length, Point.length, Size.length, Rect.prototype.inflate.length].join()", "4,2,2,2,10"},
        {"let d = Object.getOwnPropertyDescriptor(G, 'Rect'); [d.enumerable, d.writable, d.configurable].join()",
         "false,false,true"},
        {"ltrb(Rect.make(1,2,3,4)) + ' ' + ltrb(Rect.makeXYWH(1,2,3,4)) + ' ' + ltrb(Rect.makeXYWH())",
         "1,2,3,4 1,2,4,6 0,0,0,0"},
        {"let r = Rect.makeLTRB(Point(0,0),[2,3]); [r.width, r.height].join()", "2,3"},
        {"ltrb(Rect.makeLTRB(Point(1,1), Point(4,5))) + ' ' + ltrb(Rect.make(Point(1,1), Size(2,2)))", "1,1,4,5 1,1,3,3"},
        {"Rect.makeLTRB(Point(0,0))", "throw TypeError: point or size"},
        {"Rect.makeLTRB(Point(0,0), 5)", "throw TypeError: point or size"},
        {"class R2 extends Rect {}; let r = new R2([1,2,3,4]); (r instanceof R2) + ' ' + r.right", "true 3"},
    };
    run_all(cases);
}

// Edges count as inside for `contains` and `overlaps`, but rectangles that merely touch have a
// null `intersection`. Intersecting with a point gives back the very same object when the point
// lies inside. `distance` measures to the nearest point of the rectangle and is 0 within it: from
// 0,0 to the corner 3,4 it is 5.
TEST_F(graphics_values, rect_members) {
    // Anchor numbers are laid out like a numeric keypad: 1 is bottom left, 3 bottom right, 5 the
    // centre and 8 the middle of the top edge. Moving a 10 by 20 rectangle to 50,50 by anchor 3
    // therefore gives 40,30,50,50. `inscribe` shifts a rectangle into the other and cuts it where
    // it is too wide. `union()` without arguments joins with the empty rectangle at 0,0, which is
    // why 2,2,3,3 grows to 0,0,3,3.
    static const script_case cases[] = {
        {"Rect([3,4,10,10]).distance(0,0) + ' ' + Rect([3,4,10,10]).distance(5,5)", "5 0"},
        {"Rect([0,0,10,10]).distance(Point(13,14))", "5"},
        {"let a = Rect([0,0,10,10]), b = Rect([10,0,20,10]); a.overlaps(b) + ' ' + a.intersection(b)", "true null"},
        {"ltrb(Rect([0,0,10,10]).intersection([5,5,20,20]))", "5,5,10,10"},
        {"let p = Point(5,5); Rect([0,0,10,10]).intersection(p) === p", "true"},
        {"Rect([0,0,10,10]).intersection(Point(11,5))", "null"},
        {"Rect([0,0,10,10]).intersection(5)", "throw TypeError: incompatible operand"},
        {"Rect([0,0,10,10]).intersection()", "throw TypeError: incompatible operand"},
        {"let r = Rect([0,0,10,10]); [r.contains(Point(10,0)), r.contains([0,0,10,10]), r.contains(Point(11,0))].join()",
         "true,true,false"},
        {"Rect([0,0,10,10]).contains()", "throw TypeError: rectangle or point"},
        {"ltrb(Rect([0,0,10,10]).moveTo(10,20))", "0,0,10,10"},
        {"ltrb(Rect([0,0,10,20]).moveTo(Point(5,5)))", "5,5,15,25"},
        {"ltrb(Rect([0,0,10,20]).moveTo([50,50], 5)) + ' ' + ltrb(Rect([0,0,10,20]).moveTo([50,50], 3))",
         "45,40,55,60 40,30,50,50"},
        {"ltrb(Rect([0,0,10,20]).moveTo([50,50], null))", "0,0,10,20"},
        {"xy(Rect([0,0,10,20]).pointOf(5)) + ' ' + xy(Rect([0,0,10,20]).pointOf()) + ' ' + xy(Rect([0,0,10,20]).pointOf(3))",
         "Point 5,10 Point 0,0 Point 10,20"},
        {"xy(Rect([0,0,10,20]).pointOf(8)) + ' ' + xy(Rect([0,0,10,20]).pointOf(1))", "Point 5,0 Point 0,20"},
        {"ltrb(Rect([0,0,10,10]).inflate(2)) + ' ' + ltrb(Rect([0,0,10,10]).inflate([1,2]))", "-2,-2,12,12 -1,-2,11,12"},
        {"ltrb(Rect([0,0,10,10]).inflate(2, 3)) + ' ' + ltrb(Rect([0,0,10,10]).deflate(Size(1,2)))", "-2,-2,12,12 1,2,9,8"},
        {"Rect([0,0,10,10]).inflate(2, 'x')", "throw TypeError: Cannot coerce the value to size"},
        {"ltrb(Rect([-5,0,5,10]).inscribe([0,0,100,100])) + ' ' + ltrb(Rect([95,0,105,10]).inscribe(0,0,100,100))",
         "0,0,10,10 90,0,100,10"},
        {"ltrb(Rect([0,0,200,10]).inscribe([0,0,100,100]))", "0,0,100,10"},
        {"ltrb(Rect([0,0,1,1]).union([5,5,6,6])) + ' ' + ltrb(Rect([2,2,3,3]).union())", "0,0,6,6 0,0,3,3"},
        {"Rect([0,0,1,1]).overlaps(Point(1,1), Size(1,1))", "true"},
        {"Rect([0,0,1,1]).union(1,2,3)", "throw TypeError: Cannot coerce paremters to rect"},
    };
    run_all(cases);
}

// `<<` moves the four edges inwards and `>>` moves them outwards. A Point divisor works per axis:
// 2,4,6,8 divided by 2,4 is 1,1,3,2. The left operand must convert to a rectangle, so `2 * Rect`
// throws where `Rect * 2` works.
TEST_F(graphics_values, rect_operators) {
    // Equality allows a small difference, since 1e-8 still counts as equal and 1e-6 does not.
    // Comparing with text that is no rectangle throws instead of giving false. An array beside `+`
    // does not reach the rectangle's operator, and the result is ordinary joined text.
    static const script_case cases[] = {
        {"ltrb(Rect([0,0,10,10]) << 2)", "2,2,8,8"},
        {"ltrb(Rect([0,0,10,10]) >> 2)", "-2,-2,12,12"},
        {"ltrb(Rect([1,2,3,4]) * 2) + ' ' + ltrb(Rect([2,4,6,8]) / Point(2,4))", "2,4,6,8 1,1,3,2"},
        {"ltrb(Rect([1,2,3,4]) + Point(1,1)) + ' ' + ltrb(Rect([1,2,3,4]) - Size(1,2))", "2,3,4,5 0,0,2,2"},
        {"2 * Rect([1,2,3,4])", "throw TypeError: Cannot coerce the value to rect"},
        {"Rect([0,0,1,1]) == Rect([1e-8,0,1,1])", "true"},
        {"Rect([0,0,1,1]) == Rect([1e-6,0,1,1])", "false"},
        {"Rect([0,0,1,1]) != Rect([1e-6,0,1,1])", "true"},
        {"ltrb(Rect([0,0,1,1]) | Rect([2,2,3,3]))", "0,0,3,3"},
        {"ltrb(Rect([0,0,4,4]) & Rect([2,2,6,6])) + ' ' + (Rect([0,0,1,1]) & Rect([1,1,2,2]))", "2,2,4,4 null"},
        {"typeof (Rect([0,0,1,1]) + [1,2])", "string"},
        {"Rect([0,0,1,1]) % 2", "throw TypeError: operator %: no function defined"},
        {"Rect([0,0,1,1]) == 'x'", "throw TypeError: Cannot coerce the value to rect"},
    };
    run_all(cases);
}

// The constructors read an array as the four edges of a rectangle, so `Point([1,2])` throws
// although [1,2] serves as a point in arguments such as those of `dot`. From 1,2,5,7 a Point takes
// the start, 1,2, and a Size the extent, 4,5.
TEST_F(graphics_values, point_and_size) {
    // `distanceToLineSegment` returns the distance and the nearest point. That point stays on the
    // segment, so from 0,0 to the segment 2,0 to 4,0 it is the end 2,0, and a segment of no length
    // gives its single point. A plain number stands for both coordinates: 2 dot 3 is 2 * 3 + 2 * 3
    // = 12.
    static const script_case cases[] = {
        {"Point([1,2])", "throw TypeError: Cannot coerce the value to rect"},
        {"xy(Point([1,2,3,4])) + ' ' + xy(Size([1,2,5,7]))", "Point 1,2 Size 4,5"},
        {"xy(Point()) + ' ' + xy(new Size()) + ' ' + xy(Point(Size(3,4))) + ' ' + xy(Size(Point(3,4)))",
         "Point 0,0 Size 0,0 Point 3,4 Size 3,4"},
        {"let p = Point(1,2); let q = Point(p); (p !== q) + ' ' + xy(q)", "true Point 1,2"},
        {"Point('x')", "throw TypeError: rectangle or size"},
        {"Size(1,2,3)", "throw TypeError: wrong constructor parameters"},
        {"let s = Size(3,4); [s.width, s.height, s.x, s.length, s.toString()].join(' ')", "3 4 3 5 [3.000000,4.000000]"},
        {"let r = Point(0,0).distanceToLineSegment(Point(1,-1), 1, 1); r[0] + ' ' + xy(r[1])", "1 Point 1,0"},
        {"let r = Point(0,0).distanceToLineSegment([2,0], Point(4,0)); r[0] + ' ' + xy(r[1])", "2 Point 2,0"},
        {"let r = Point(0,0).distanceToLineSegment([3,4], [3,4]); r[0] + ' ' + xy(r[1])", "5 Point 3,4"},
        {"xy(Point(20,-5).inscribe(Rect([0,0,10,10])))", "Point 10,0"},
        {"Point(1,2).dot(3,4) + ' ' + Point(3,4).distance() + ' ' + Point(3,4).distance(Point(3,0))", "11 5 4"},
        {"Point.prototype.dot.call(Size(1,2), [3,4]) + ' ' + Point.prototype.dot.call(2, 3)", "11 12"},
        {"Size.prototype.isEmpty.call(Point(1,1))", "throw TypeError: Cannot coerce the value to size"},
        {"Size(0,5).isEmpty() + ' ' + Size(-1,5).isEmpty() + ' ' + Size(1,5).isEmpty()", "true true false"},
        {"xy(Size(-1,5).normalize())", "Size 0,5"},
        {"Point(3,4).length + ' ' + Point(1.5,2).x", "5 1.5"},
        {"xy(Point.make()) + ' ' + xy(Size.make(2))", "Point 0,0 Size 2,0"},
        {"Object.prototype.toString.call(Point()) + Object.prototype.toString.call(Size())", "[object Point][object Size]"},
    };
    run_all(cases);
}

// The result has the class of the left operand, and a Point accepts a Size on its right but not
// the other way round. With a number on the left, the class comes from the right operand: 6 /
// Size(2,3) is Size 3,2.
TEST_F(graphics_values, point_and_size_operators) {
    // Negating a coordinate of 0 gives -0, which `==` cannot tell from 0, hence `Object.is`. Unary
    // plus makes a new object with the same values. Division by zero gives Infinity here and does
    // not throw.
    static const script_case cases[] = {
        {"xy(Point(1,2) * 2) + ' ' + xy(2 * Point(1,2))", "Point 2,4 Point 2,4"},
        {"(Point(1,2) * 2).toString()", "[2.000000,4.000000]"},
        {"xy(Point(1,2) + Size(10,20)) + ' ' + xy(Point(1,2) - Point(1,1)) + ' ' + xy(Point(4,2) / Point(2,2))",
         "Point 11,22 Point 0,1 Point 2,1"},
        {"Size(1,2) + Point(1,1)", "throw TypeError: Cannot coerce the value to size"},
        {"xy(Size(1,2) + Size(1,1)) + ' ' + xy(Size(2,2) * 3) + ' ' + xy(6 / Size(2,3))", "Size 2,3 Size 6,6 Size 3,2"},
        {"Object.is((-Point(0,5)).x, -0) + ' ' + (-Point(0,5)).y", "true -5"},
        {"let p = Point(1,2); let q = +p; (q !== p) + ' ' + xy(q) + ' ' + xy(-Size(1,2))", "true Point 1,2 Size -1,-2"},
        {"(Point(1,2) == Point(1,2)) + ' ' + (Point(1,2) == Point(1,2.001)) + ' ' + (Point(1,2) != Point(1,3))",
         "true false true"},
        {"Point(1,1) == 1", "true"},
        {"xy(Point(1,2) / 0)", "Point Infinity,Infinity"},
        {"Point(1,2) == 'abc'", "throw TypeError: Cannot coerce the value to point"},
        {"typeof (Point(1,2) + [1,2])", "string"},
    };
    run_all(cases);
}

// Exercises the C++ side directly, because script constructors apply rules of their own before a
// value reaches these conversions.
TEST_F(graphics_values, conversions) {
    using pointf = gool::geom::point_t<float>;
    using rectf = gool::geom::rect_t<float>;
    using sizef = gool::geom::size_t<float>;
    auto val = [&](const char* src) { return eval(src); };
    // Fails when `f` returns normally, and otherwise compares the message of the type error. Only
    // `type_error` is caught, so an exception of another type leaves the test body and fails the
    // test.
    auto throws = [&](auto f, const char* msg) {
        try {
            f();
            ADD_FAILURE() << "no error, expected " << msg;
        } catch (const qjs::om::type_error& e) {
            EXPECT_STREQ(e.message.c_str(), msg);
        }
    };
    // A number is a point and a size, not a rectangle.
    qjs::hvalue five = val("5");
    // One number fills both coordinates, so 5 becomes 5,5 as a point and as a size.
    EXPECT_EQ(qjs::conv<pointf>::unwrap(ctx, five), pointf(5, 5));
    EXPECT_EQ(qjs::conv<sizef>::unwrap(ctx, five), sizef(5, 5));
    throws([&] { qjs::conv<rectf>::unwrap(ctx, five); }, "Cannot coerce the value to rect");
    // [1, 2] is a point and a size; [1, 2, 3] nothing.
    qjs::hvalue two = val("[1, 2]"), three = val("[1, 2, 3]");
    EXPECT_EQ(qjs::conv<pointf>::unwrap(ctx, two), pointf(1, 2));
    EXPECT_EQ(qjs::conv<sizef>::unwrap(ctx, two), sizef(1, 2));
    throws([&] { qjs::conv<pointf>::unwrap(ctx, three); }, "Cannot coerce the value to point");
    throws([&] { qjs::conv<sizef>::unwrap(ctx, three); }, "Cannot coerce the value to size");
    throws([&] { qjs::conv<rectf>::unwrap(ctx, three); }, "Cannot coerce the value to rect");
    // Numeric text is no number where one value may be a number.
    qjs::hvalue text5 = val("'5'");
    // This is stricter than for array elements, where the text '1' is converted to a number.
    throws([&] { qjs::conv<pointf>::unwrap(ctx, text5); }, "Cannot coerce the value to point");
    // A Point is no size, but the empty rectangle at it.
    qjs::hvalue pt = val("Point(3, 4)");
    throws([&] { qjs::conv<sizef>::unwrap(ctx, pt); }, "Cannot coerce the value to size");
    // The position is kept and the extent is zero, so both corners are 3,4.
    EXPECT_EQ(qjs::conv<rectf>::unwrap(ctx, pt), rectf(3, 4, 3, 4));
    // Argument lists: two numbers, else the first value; four numbers are x, y, width, height.
    qjs::hvalue args = val("[1, 2, 3, 4, Point(7, 8), 9]");
    JSValue items[6];
    // `JS_GetPropertyUint32` returns a new reference for each element, so the six values must be
    // freed once the calls below are done with them.
    for (uint32_t i = 0; i < 6; ++i) items[i] = JS_GetPropertyUint32(ctx, args, i);
    EXPECT_EQ(qjs::point_from_args(ctx, 2, items), pointf(1, 2));
    // From index 4 the list is Point(7, 8), 9. The first value is no number, so it alone gives the
    // point and the 9 is ignored.
    EXPECT_EQ(qjs::point_from_args(ctx, 2, items + 4), pointf(7, 8));
    EXPECT_EQ(qjs::size_from_args(ctx, 2, items + 2), sizef(3, 4));
    // The end is computed from the extent: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(qjs::rect_from_args(ctx, 4, items), rectf(1, 2, 4, 6));
    // Here the 9 after the Point is a size of 9,9, so the end is 7 + 9 = 16 and 8 + 9 = 17. The
    // `Rect` constructor is stricter and refuses a number after a Point.
    EXPECT_EQ(qjs::rect_from_args(ctx, 2, items + 4).e, pointf(16, 17));
    throws([&] { qjs::rect_from_args(ctx, 3, items); }, "Cannot coerce paremters to rect");
    throws([&] { qjs::point_from_args(ctx, 0, items); }, "Cannot coerce the value to point");
    // The checks above do not end the test when they fail, so the references are released in that
    // case too.
    for (JSValue v : items) JS_FreeValue(ctx, v);
    // Makers.
    qjs::xcontext xc(ctx);
    qjs::hvalue r(qjs::make(xc, rectf(1, 2, 3, 4)));
    EXPECT_EQ(qjs::conv<rectf>::unwrap(ctx, r), rectf(1, 2, 3, 4));
    // The packed colour has to come back bit for bit, including its partly transparent top byte.
    qjs::hvalue c(qjs::new_color(ctx, 0x80102030u));
    EXPECT_EQ(qjs::conv<gool::argb>::unwrap(ctx, c), 0x80102030u);
}

// Figures for the hot paths; only a wild regression fails. The bound leaves
// room for a sanitizer build on a loaded machine (about 15 us each there).
TEST_F(graphics_values, timings) {
    // Evaluated as globals and ahead of the timed loops, so making these operands does not count
    // in the figures.
    eval("var r0 = Rect([0,0,10,10]), p0 = Point(1,2), c0 = Color.RGB(1,2,3);");
    const int n = 50000;
    // The initialisers run in the order written, the empty loop last. From here on the local
    // `text` hides the fixture's function of that name.
    double rect = ns_per("Rect(1,2,3,4);", n), add = ns_per("r0 + p0;", n), color = ns_per("Color(0.1,0.2,0.3);", n),
           text = ns_per("c0.toString();", n), loop = ns_per("", n);
    std::printf("ns per run (empty loop %.0f): Rect(1,2,3,4) %.0f, r + p %.0f, Color(r,g,b) %.0f, toString() %.0f\n",
                loop, rect, add, color, text);
    // The figures are nanoseconds, so the bound is 200 microseconds per run, more than ten times
    // the time given above for a slow machine.
    EXPECT_LT(rect, 200000);
    EXPECT_LT(add, 200000);
    EXPECT_LT(color, 200000);
    EXPECT_LT(text, 200000);
}

} // namespace

} // namespace xdomjs_test
