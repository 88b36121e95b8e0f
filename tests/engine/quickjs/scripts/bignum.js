// BigFloat, BigFloatEnv, BigDecimal and Operators, run as a script file by
// the engine's own interpreter (with --bignum --std). Each case is a text
// evaluated on its own and the text of its result, or "!" with the kind and
// message of what it threw.
import * as std from "std";

let failures = 0;
function check(cases) {
    for (const [src, expected] of cases) {
        let got;
        try {
            got = String((0, eval)(src));
        } catch (e) {
            got = "!" + e.name + ": " + e.message;
        }
        if (got !== expected) {
            failures++;
            print("FAIL: " + src + "\n  expected " + expected + "\n  got      " + got);
        }
    }
}

// Arithmetic rounds to the context's precision: 113 bits by default, what
// setPrec gives for the length of its call, and back however the call ends.
check([
    ["BigFloat(1) / 3", "0.3333333333333333333333333333333333"],
    ["BigFloat('0.1') + BigFloat('0.2')", "0.30000000000000000000000000000000004"],
    ["BigFloat(0.1) + 0.2", "0.3000000000000000166533453693773481"],
    ["BigFloat(2) ** 0.5 == BigFloat.sqrt(2)", "true"],
    ["BigFloatEnv.setPrec(() => String(BigFloat(1) / 3), 20)", "0.3333335"],
    ["BigFloatEnv.setPrec(() => String(BigFloat.PI), 200)",
     "3.141592653589793238462643383279502884197169399375105820974944"],
    ["try { BigFloatEnv.setPrec(() => { throw 1; }, 20) } catch (e) {} BigFloatEnv.prec", "113"],
    ["[BigFloatEnv.prec, BigFloatEnv.expBits].join()", "113,15"],
    ["BigFloat(12345678901234567890123456789n) - 1", "12345678901234567890123456788"],
    ["let x = BigFloat(1); x++; x += 2; -x", "-4"],
    ["[BigFloat(1) / 0, -BigFloat(1) / 0, BigFloat(0) / 0, BigFloat(7) % 4].join()",
     "Infinity,-Infinity,NaN,3"],
]);

// Printing: radix, fixed, precision and exponent forms, the zero's sign.
check([
    ["BigFloat(255.5).toString(16)", "ff.8"],
    ["BigFloat('123.456').toFixed(2)", "123.46"],
    ["BigFloat('123.456').toPrecision(4)", "123.5"],
    ["BigFloat('123.456').toExponential(2)", "1.23e+2"],
    ["BigFloat(2.5).toFixed(0, BigFloatEnv.RNDZ)", "2"],
    ["BigFloat(-0)", "0"],
    ["BigFloat('  -Infinity ') + ' ' + BigFloat('NaN') + ' ' + BigFloat('0x10') + ' ' + BigFloat('')",
     "-Infinity NaN 16 0"],
    ["'x' + BigFloat(1.5) + 'y'", "x1.5y"],
    ["Object.prototype.toString.call(BigFloat(1)) + Number(BigFloat(2.5))", "[object BigFloat]2.5"],
    ["BigFloat(1).toFixed(-1)", "!RangeError: invalid number of digits"],
    ["BigFloat(1).toString(37)", "!RangeError: radix must be between 2 and 36"],
]);

// Comparisons, with numbers and strings next to a big float.
check([
    ["[BigFloat(10) < 11, BigFloat(10) > 11, BigFloat(10) <= 10, 9 >= BigFloat(10)].join()",
     "true,false,true,false"],
    ["[BigFloat(10) == 10, BigFloat(10) == '10', BigFloat(10) != 10, BigFloat(1) == 'one'].join()",
     "true,true,false,false"],
    ["[BigFloat(NaN) < 1, 1 < BigFloat(NaN), BigFloat(NaN) == BigFloat(NaN)].join()", "false,false,false"],
    ["[BigFloat(NaN) >= 1, BigFloat(NaN) <= 1, 1 >= BigFloat(NaN), 1m >= '1.0', 2m <= 1.5l].join()",
     "false,false,false,true,false"],
    ["[BigFloat.isNaN(BigFloat(NaN)), BigFloat.isFinite(BigFloat(1)), BigFloat.isFinite(1)].join()",
     "true,true,false"],
]);

// An environment of its own: precision, rounding and the status it collects;
// results print at the context's precision.
check([
    ["var e = new BigFloatEnv(10, BigFloatEnv.RNDZ); [BigFloat.div(2, 3, e), e.inexact, e.prec].join()",
     "0.666015625,true,10"],
    ["var e = new BigFloatEnv(); BigFloat.div(1, 0, e); [e.divideByZero, e.inexact].join()", "true,false"],
    ["var e = new BigFloatEnv(); e.inexact = true; e.clearStatus(); e.inexact", "false"],
    ["new BigFloatEnv(0)", "!RangeError: invalid precision"],
    ["new BigFloatEnv(10, 9)", "!RangeError: invalid rounding mode"],
    ["BigFloat.parseFloat('1.5e3xyz', 10) + ' ' + BigFloat.parseFloat('zz', 10)", "1500 NaN"],
    ["BigFloat.parseFloat(' 0x10') + ' ' + BigFloat.parseFloat('ff', 16)", "16 255"],
]);

// Values that are no big float, and the two kinds mixed.
check([
    ["BigFloat('1.5x')", "!SyntaxError: invalid bigfloat literal"],
    ["BigFloat(null)", "!TypeError: cannot convert to bigfloat"],
    ["new BigFloat(1)", "!TypeError: not a constructor"],
    ["BigFloat(1) + BigDecimal(1)", "!TypeError: cannot mix bigfloat and bigdecimal"],
    ["BigFloat.prototype.toString.call({})", "!TypeError: not a bigfloat"],
]);

// BigDecimal is exact: a division that would round needs a rounding.
check([
    ["BigDecimal('0.1') + BigDecimal('0.2')", "0.3"],
    ["BigDecimal(0.1) * 3 + ' ' + (BigDecimal(1) - 0.9)", "0.3 0.1"],
    ["BigDecimal(1) / 4", "0.25"],
    ["BigDecimal(1) / 3", "!RangeError: invalid operation"],
    ["BigDecimal(1) / 0", "!RangeError: division by zero"],
    ["BigDecimal.div(1, 3, {roundingMode: 'half-even', maximumSignificantDigits: 5})", "0.33333"],
    ["BigDecimal.div(2, 3, {roundingMode: 'down', maximumFractionDigits: 2})", "0.66"],
    ["BigDecimal.round('2.345', {roundingMode: 'half-up', maximumFractionDigits: 2})", "2.35"],
    ["BigDecimal.div(1, 3, {roundingMode: 'sideways', maximumFractionDigits: 2})",
     "!TypeError: invalid rounding mode"],
    ["BigDecimal.div(1, 3, {roundingMode: 'up'})", "!TypeError: precision must be present"],
    ["BigDecimal(2) ** 100", "1267650600228229401496703205376"],
    ["BigDecimal(2) ** -1", "!RangeError: invalid operation"],
    ["BigDecimal(-7) % 3 + ' ' + -BigDecimal('1.50')", "-1 -1.5"],
    ["BigDecimal('1.005').toFixed(2) + ' ' + BigDecimal('1.005').toFixed(2, 'floor')", "1.01 1.00"],
    ["BigDecimal('123.456').toPrecision(4) + ' ' + BigDecimal('123.456').toExponential(1)", "123.5 1.2e+2"],
    ["[BigDecimal(2) < 3, BigDecimal('2.0') == 2, BigDecimal(2) == 'x'].join()", "true,true,false"],
    ["BigDecimal('0x10')", "!SyntaxError: invalid bigdecimal literal"],
    ["BigDecimal(undefined)", "!TypeError: cannot convert to bigdecimal"],
]);

// Big floats and big decimals are values: their own typeof, === and
// same-value by value within a kind, ordering and == by value with numbers,
// big integers and numeric text, mixing with numbers and big integers, a
// wrapper object that stands for its value, and JSON refusing them.
check([
    ["[typeof 1.5l, typeof 1.5m, typeof BigFloat(1), typeof BigDecimal(1), typeof Object(1.5l)].join()",
     "bigfloat,bigdecimal,bigfloat,bigdecimal,object"],
    ["[1.5l === 1.5l, BigFloat(1) / 3 === BigFloat(1) / 3, 1.5m === BigDecimal('1.50'), 1.5l === 1.5, 1.5m === 1.5l].join()",
     "true,true,true,false,false"],
    ["[0l === -0l, Object.is(0l, -0l), Object.is(0m, -0m), BigFloat(NaN) === BigFloat(NaN), Object.is(BigFloat(NaN), BigFloat(NaN))].join()",
     "true,false,false,false,true"],
    ["[[1.5l].includes(BigFloat('1.5')), [2m].indexOf(2m), new Set([1.5l, 1.5l, 1.5m]).size, new Map([[0l, 'a']]).get(-0l)].join()",
     "true,0,2,a"],
    ["new Set([1l, BigFloatEnv.setPrec(() => BigFloat(1) / 4 * 4, 500), 1.000l, 1m, 1.00m, BigDecimal(3) / 3]).size", "2"],
    ["[2n + 1.5l, 1.5m * 2n, typeof (1n + 1l), typeof (1 + 1m), 10n > 9.5l, 3n == 3m].join()",
     "3.5,3,bigfloat,bigdecimal,true,true"],
    ["[1.5m == 1.5l, 1.5l < 1.6m, 2m > '1.5', 2l <= '2', 1l < 'x', 1l == 'x', 1l == null, 1l < undefined].join()",
     "true,true,true,true,false,false,false,false"],
    ["[Object(1.5l) == 1.5l, Object(1.5l) === 1.5l, Object(1.5m) + 1, Object(2l).valueOf() === 2l].join()",
     "true,false,2.5,true"],
    ["[!!0l, !!0m, !!BigFloat(NaN), !!0.5l, !!0.5m, `${1.5l}|${1.5m}`].join()",
     "false,false,false,true,true,1.5|1.5"],
    ["let y = 1.5m; y++; --y; y--; [y, -y, +1.5l, typeof +1.5m].join()", "0.5,-0.5,1.5,bigdecimal"],
    ["Math.sqrt(2l)", "!TypeError: cannot convert bigfloat to number"],
    ["1m | 0", "!TypeError: cannot convert bigdecimal to number"],
    ["[Number(2.5l), Number(2.5m), isNaN(Number(BigFloat(NaN)))].join()", "2.5,2.5,true"],
    ["JSON.stringify({a: 1.5l})", "!TypeError: Do not know how to serialize a BigFloat"],
    ["JSON.stringify([Object(1.5m)])", "!TypeError: Do not know how to serialize a BigDecimal"],
    ["BigFloat.prototype.toJSON = function () { return String(this); }; try { JSON.stringify({a: 1.5l}) } finally { delete BigFloat.prototype.toJSON }",
     '{"a":"1.5"}'],
    ["1l + 1m", "!TypeError: cannot mix bigfloat and bigdecimal"],
    ["[BigInt(4l), BigInt(-0l), BigInt(1e30l), BigInt(-12m), typeof BigInt(2m)].join()",
     "4,0,1000000000000000000000000000000,-12,bigint"],
    ["BigInt(1.5l)", "!RangeError: cannot convert to BigInt: not an integer"],
    ["BigInt(0.5m)", "!RangeError: cannot convert to BigInt: not an integer"],
    ["BigInt(BigFloat(Infinity))", "!RangeError: cannot convert NaN or Infinity to BigInt"],
    ["Symbol() < 1l", "!TypeError: cannot convert symbol to number"],
]);

// Operators: classes with sets of their own, tables between classes (the
// set made later decides), numbers named by their class, and the errors.
class Vec extends Operators({
    "+"(a, b) { return new Vec(a.x + b.x, a.y + b.y); },
    "=="(a, b) { return a.x === b.x && a.y === b.y; },
    "neg"(a) { return new Vec(-a.x, -a.y); },
}, {
    left: Number,
    "*"(a, b) { return new Vec(a * b.x, a * b.y); },
}, {
    right: Number,
    "*"(a, b) { return new Vec(a.x * b, a.y * b); },
}) {
    constructor(x, y) { super(); this.x = x; this.y = y; }
    toString() { return "(" + this.x + "," + this.y + ")"; }
}
class Tag {}
Tag.prototype[Symbol.operatorSet] = Operators.create(
    { "+"() { return "tag+any"; } },
    { left: Vec, "+"() { return "vec+tag"; } },
    { right: Vec, "-"() { return "tag-vec"; } });
// big decimals next to a class of its own, named by their class in its tables
class Money extends Operators({
    "+"(a, b) { return new Money(a.v + b.v); },
}, {
    left: BigDecimal,
    "*"(a, b) { return new Money(a * b.v); },
}, {
    right: BigDecimal,
    "*"(a, b) { return new Money(a.v * b); },
}) {
    constructor(v) { super(); this.v = v; }
    toString() { return "M" + this.v; }
}
globalThis.Money = Money;
globalThis.Vec = Vec;
globalThis.Tag = Tag;
std.gc(); // the sets hold their functions
check([
    ["new Vec(1, 2) + new Vec(3, 4)", "(4,6)"],
    ["`${2 * new Vec(1, 2)} ${new Vec(1, 2) * '3'} ${-new Vec(1, 2)}`", "(2,4) (3,6) (-1,-2)"],
    ["[new Vec(1, 2) == new Vec(1, 2), new Vec(1, 2) != new Vec(1, 2)].join()", "true,false"],
    ["new Vec(1, 2) * new Vec(1, 2)", "!TypeError: operator *: no function defined"],
    ["new Vec(1, 2) - 1", "!TypeError: operator -: no function defined"],
    ["new Vec(1, 2) + new Tag() + ' ' + (new Tag() + new Vec(1, 2)) + ' ' + (new Tag() - new Vec(1, 2))",
     "vec+tag tag+any tag-vec"],
    ["new Number(2) + 1", "3"],
    ["Operators.create({}, {})", "!TypeError: left or right property must be present"],
    ["Operators.create({}, {left: Object})", "!TypeError: the class has no operator set"],
    ["Operators.create({'+': 1})", "!TypeError: operator '+': not a function"],
    ["Object.getOwnPropertySymbols(Number.prototype).length", "1"],
    ["[Number, BigFloat, BigDecimal].map(c => Object.getOwnPropertySymbols(c.prototype).length).join()", "1,2,2"],
    ["`${2m * new Money(1.25m)} ${new Money(1.5m) * 2m} ${new Money(1m) + new Money(2.5m)}`", "M2.5 M3 M3.5"],
    ["new Money(1m) * 2l", "!TypeError: operator *: no function defined"],
    ["Number.prototype[Symbol.operatorSet] = null; typeof Number.prototype[Symbol.operatorSet]", "object"],
]);

if (failures) throw new Error(failures + " checks failed");
