/*
 * Turns path data, given as text or as a path(...) value, into move, line, curve, arc and close
 * calls on a gool::path. Both parse_d_path overloads find a command letter and hand it to
 * d_path_builder::step, which pulls the operands it needs from a text or value source. Between
 * commands the builder keeps the current point, the subpath start and the last control point,
 * which relative and smooth commands depend on. A failed parse leaves the segments added so far in
 * the path.
 */
#include "html/svg/path_data.h"
#include <cmath>
#include <limits>
#include "gool/path.h"
#include "tool/array.h"
#include "tool/debug.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace html {

namespace {

using gool::pointf;
using gool::sizef;

bool is_space(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

void skip_space(tool::wchars& t) {
    while (t.length && is_space(t[0])) t.prune(1);
}

// The 20 command letters, upper-cased; 0 for anything else.
char16_t command_of(char16_t c) {
    char16_t u = (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    switch (u) {
    case 'M': case 'L': case 'H': case 'V': case 'C': case 'S': case 'Q': case 'T': case 'A': case 'Z':
        return u;
    default:
        return 0;
    }
}

// Operands can be infinite and sums can overflow, so each point is checked before it reaches the
// path or the builder's state.
bool finite(pointf p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The path-building state of one parse, fed by a source of operands: the text
// or a flattened value list. Source needs number(float&) and flag(bool&).
class d_path_builder {
public:
    explicit d_path_builder(gool::path& p) : path(p) {}
    // Reporting from the destructor covers every way out of a parse, failures included.
    ~d_path_builder() { report_dropped_segments(dropped); }

    // One command with its operands; `cmd` is upper case and may change (a
    // moveto repeats as a lineto, a closepath as a moveto). False fails the parse.
    template <typename Source> bool step(Source& s, char16_t& cmd, bool rel) {
        // The offset is taken once, before the current point moves, so all points of one command
        // are relative to where it began.
        pointf o = rel ? cur : pointf();
        switch (cmd) {
        case 'M': {
            pointf p;
            if (!pair(s, p)) return false;
            p = p + o;
            if (!finite(p)) return false;
            if (room()) path.move_to(p, false);
            // The state advances even when room() refused the segment, so later relative commands
            // and the limit's count stay consistent.
            cur = start = refl = p;
            cmd = 'L';
            return true;
        }
        case 'L': {
            pointf p;
            if (!pair(s, p)) return false;
            return line(p + o);
        }
        case 'H': {
            float x;
            if (!s.number(x)) return false;
            // Only x takes the offset; y is already absolute in the current point.
            return line(pointf(x + o.x, cur.y));
        }
        case 'V': {
            float y;
            if (!s.number(y)) return false;
            return line(pointf(cur.x, y + o.y));
        }
        case 'C': case 'S': {
            // The default first control point mirrors the last one about the current point: at
            // (10,0) with refl (8,4) it is (12,-4). After a move, line, arc or close, refl equals
            // the current point, so the mirror falls on it too. 'C' overwrites this default with
            // its own operand.
            pointf c1 = cur + cur - refl, c2, e;
            if (cmd == 'C') {
                if (!pair(s, c1)) return false;
                c1 = c1 + o;
            }
            if (!pair(s, c2) || !pair(s, e)) return false;
            c2 = c2 + o;
            e = e + o;
            if (!finite(c1) || !finite(c2) || !finite(e)) return false;
            if (room()) path.cubic_to(e, c1, c2, false);
            cur = e;
            refl = c2;
            return true;
        }
        case 'Q': case 'T': {
            pointf c = cur + cur - refl, e;
            if (cmd == 'Q') {
                if (!pair(s, c)) return false;
                c = c + o;
            }
            if (!pair(s, e)) return false;
            e = e + o;
            if (!finite(c) || !finite(e)) return false;
            if (room()) path.quadratic_to(e, c, false);
            cur = e;
            // The mirrored point itself is stored, so a chain of 'T' commands keeps reflecting
            // from one curve to the next.
            refl = c;
            return true;
        }
        case 'A': {
            pointf r, e;
            float rotation;
            bool large = false, sweep = false;
            // Missing radii fail the whole parse, unlike missing later operands.
            if (!pair(s, r)) return false;
            // An arc missing its later operands is dropped; the parse goes on.
            if (!s.number(rotation) || !s.flag(large) || !s.flag(sweep) || !pair(s, e)) return true;
            e = e + o;
            float radians = rotation / 180.0f * 3.1415927f;
            if (!finite(r) || !finite(e) || !std::isfinite(radians)) return false;
            // An arc ending where it starts adds nothing, and since room() is tested last it
            // doesn't use up a segment either.
            if ((e.x != cur.x || e.y != cur.y) && room())
                path.arc_to(e, sizef(r.x, r.y), radians, large, sweep, false);
            cur = refl = e;
            return true;
        }
        default: // 'Z'
            if (room()) path.close();
            // Closing returns to the subpath start, so a relative command after it counts from
            // there.
            cur = refl = start;
            cmd = 'M';
            return true;
        }
    }

private:
    template <typename Source> static bool pair(Source& s, pointf& p) { return s.number(p.x) && s.number(p.y); }

    bool line(pointf p) {
        if (!finite(p)) return false;
        if (room()) path.line_to(p, false);
        cur = refl = p;
        return true;
    }

    // Whether one more segment fits; past the limit the rest are counted,
    // not added, and the path keeps what it has.
    bool room() {
        if (segments < max_path_segments) return ++segments, true;
        ++dropped;
        return false;
    }

    gool::path& path;
    pointf cur, start, refl;
    int segments = 0;
    unsigned long long dropped = 0;
};

struct text_source {
    // A reference to the parser's own slice, so reading an operand also moves the parser forward.
    tool::wchars& text;

    bool number(float& out) {
        skip_separators(text);
        // A returned 0 may be a real zero, so the shrinking of the text, not the value, tells
        // whether something was read.
        size_t before = text.length;
        out = number_scanner(text, 0);
        return text.length != before;
    }
    bool flag(bool& out) {
        skip_separators(text);
        if (text.length && (text[0] == '+' || text[0] == '-')) text.prune(1);
        skip_space(text);
        if (!text.length || !is_digit(text[0])) return false;
        out = false;
        for (; text.length && is_digit(text[0]); text.prune(1))
            if (text[0] != '0') out = true;
        return true;
    }
};

struct value_source {
    const tool::array<tool::value>& items;
    // Moves on only after a successful read, so a command letter found where an arc operand was
    // expected is still there to be read as the next command.
    int at = 0;

    bool more() const { return at < items.size(); }
    const tool::value& item() const { return items[at]; }
    bool number(float& out) {
        if (!more()) return false;
        const tool::value& v = item();
        switch (v.type()) {
        case tool::value::T_INT:
            out = float(v.get_int());
            break;
        case tool::value::T_FLOAT:
            out = float(v.get_double());
            break;
        case tool::value::T_BIG_INT:
            out = float(v.get_int64());
            break;
        default:
            return false;
        }
        ++at;
        return true;
    }
    bool flag(bool& out) {
        // Only integers serve as flags; a float is refused even when it is 1.0.
        if (!more() || item().type() != tool::value::T_INT) return false;
        out = item().get_int() != 0;
        ++at;
        return true;
    }
};

// Nested arrays and calls give their items in order; false when nested deeper
// than any real path needs (a value that holds itself).
bool flatten(const tool::value& v, tool::array<tool::value>& out, int depth) {
    if (depth > 32) return false;
    if (v.type() == tool::value::T_ARRAY) {
        for (const tool::value& x : v.get_array()->items)
            if (!flatten(x, out, depth + 1)) return false;
        return true;
    }
    if (v.type() == tool::value::T_MAP || v.type() == tool::value::T_FUNCTION) {
        const tool::value_dictionary& d = v.get_function()->params;
        for (int i = 0; i < d.size(); ++i)
            if (!flatten(d.value(i), out, depth + 1)) return false;
        return true;
    }
    out.push(v);
    return true;
}

// Powers of ten up to 10^511 by squaring; beyond that the callers have
// already decided zero or infinity.
double pow10(int e) {
    double r = 1, p = 10;
    // For e = 5, binary 101, r takes 10 and then 10^4, giving 10^5. Above 308 the result is
    // infinity, which makes the caller's product infinite and its quotient 0.
    for (; e; e >>= 1, p *= p)
        if (e & 1) r *= p;
    return r;
}

} // namespace

void skip_separators(tool::wchars& t) {
    while (t.length && (is_space(t[0]) || t[0] == ',')) t.prune(1);
}

// Reads one number from the front of text and leaves the text just behind it. Digits gather in a
// mantissa while the exponent tracks the decimal point: 12.5 becomes 125 with exponent -1. Without
// any digit the result is def.
float number_scanner(tool::wchars& text, float def) {
    skip_space(text);
    bool negative = false;
    if (text.length && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.prune(1);
    }
    // Digits beyond what a double holds exactly only move the exponent, so
    // any run of digits keeps a finite mantissa.
    constexpr double FULL = 1e17;
    double mantissa = 0;
    long exponent = 0;
    bool digits = false;
    for (; text.length && is_digit(text[0]); text.prune(1)) {
        digits = true;
        if (mantissa < FULL) mantissa = mantissa * 10 + (text[0] - '0');
        else ++exponent;
    }
    bool look_for_exponent = true;
    if (text.length && text[0] == '.') {
        // A dot that ends the text is consumed, so "5." reads as 5. A dot followed by another dot
        // is left alone.
        if (text.length == 1) {
            text.prune(1);
            look_for_exponent = false;
        } else if (text[1] != '.') {
            text.prune(1);
            // The fraction stops at a second dot, so "1.5.5" yields 1.5 and leaves ".5" as the
            // next number. Digits past the mantissa's limit are skipped without touching the
            // exponent.
            for (; text.length && is_digit(text[0]); text.prune(1)) {
                digits = true;
                if (mantissa < FULL) {
                    mantissa = mantissa * 10 + (text[0] - '0');
                    --exponent;
                }
            }
        }
    }
    if (!digits) return def;
    if (look_for_exponent && text.length >= 2 && (text[0] == 'e' || text[0] == 'E')) {
        size_t k = 1;
        bool minus = false;
        if (text[k] == '+' || text[k] == '-') minus = text[k++] == '-';
        // The exponent is consumed only if a digit follows, so in "2em" the number is 2 and "em"
        // stays in the text.
        if (k < text.length && is_digit(text[k])) {
            long e = 0;
            for (; k < text.length && is_digit(text[k]); ++k)
                if (e < 100000) e = e * 10 + (text[k] - '0');
            exponent += minus ? -e : e;
            text.prune(k);
        }
    }
    double r = 0;
    // A zero mantissa skips the scaling, so "0e999" is 0 and not zero times infinity, which would
    // be NaN.
    if (mantissa != 0) {
        if (exponent > 400) r = std::numeric_limits<double>::infinity();
        else if (exponent >= -400) r = exponent >= 0 ? mantissa * pow10(int(exponent)) : mantissa / pow10(int(-exponent));
    }
    // Converting a double beyond float's range is undefined, so it is made infinity first; the
    // builder's finite checks then reject the point.
    if (r > std::numeric_limits<float>::max()) r = std::numeric_limits<double>::infinity();
    float f = float(r);
    return negative ? -f : f;
}

void report_dropped_segments(unsigned long long dropped) {
    if (dropped)
        tool::debug_printf(0, 1, "SVG path: %llu segments past the limit of %d dropped\n", dropped, max_path_segments);
}

bool parse_d_path(gool::path& path, tool::wchars text) {
    // Empty text is a valid, empty path, but text of spaces alone fails below because no command
    // was seen.
    if (!text.length) return true;
    d_path_builder b(path);
    text_source src{text};
    char16_t cmd = 0;
    bool rel = true;
    for (;;) {
        skip_space(text);
        if (!text.length) return cmd != 0;
        // Without a new letter the previous command repeats with the same rel: "m 1 1 2 2" moves
        // to (1,1) and then draws a line to (3,3). Each round consumes a letter or an operand or
        // else fails, so the loop ends.
        if (char16_t c = command_of(text[0])) {
            rel = text[0] != c;
            cmd = c;
            text.prune(1);
        } else if (!cmd) {
            return false;
        }
        if (!b.step(src, cmd, rel)) return false;
    }
}

bool parse_d_path(gool::path& path, const tool::value& v) {
    if (v.type() != tool::value::T_FUNCTION || v.get_function()->name != u"path") return false;
    // Nested arrays and calls are flattened first, so letters and operands can be read as one
    // sequence however they were grouped.
    tool::array<tool::value> items;
    if (!flatten(v, items, 0)) return false;
    d_path_builder b(path);
    value_source src{items};
    char16_t cmd = 0;
    bool rel = true;
    while (src.more()) {
        // Here each command needs its own one-letter string; a further group of operands without
        // one fails, so the command that step leaves behind for repeating is not used.
        if (!src.item().is_string()) return false;
        tool::wchars s = src.item().get_chars();
        char16_t c = s.length == 1 ? command_of(s[0]) : 0;
        if (!c) return false;
        rel = s[0] != c;
        cmd = c;
        ++src.at;
        if (!b.step(src, cmd, rel)) return false;
    }
    return true;
}

} // namespace html
