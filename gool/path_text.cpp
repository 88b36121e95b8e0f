// Reading path text (gool/path_image.h): numbers, flags, size-relative
// coordinates and the command letters.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "gool/path_image.h"

namespace gool {

namespace {

// Turns path text into drawing calls on a path through one forward pass over the text.
// parse_path_text empties the path and runs a path_reader, whose read loop picks the command
// letter and hands each set of arguments to command. The arguments come from number, flag and
// coordinate, which consume the text from the front, and absolute or relative values are mapped to
// surface points just before they are drawn. Current point, figure start, last control point and
// last command carry over between commands, so segments must be read in order.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Groups deeper than this fail the path: untrusted text must not exhaust the stack.
constexpr int max_group_depth = 32;

// Serves one parse: text shrinks as it is read, and size_dependent, once set, stays set.
class path_reader {
public:
    path_reader(tool::chars text, sizei size, pointi offset) : text(text), size(size), offset(offset) {}

    bool read(path* p);

    bool size_dependent = false;

private:
    enum axis { X, Y };

    char peek() const { return text.length ? text[0] : 0; }
    // Skips white space; answers whether text remains.
    bool skip_spaces() {
        while (text.length && is_space(text[0])) text.prune(1);
        return text.length != 0;
    }
    void skip_separators() {
        while (text.length && (is_space(text[0]) || text[0] == ',')) text.prune(1);
    }
    // Whether a number starts here (after separators).
    bool number_ahead() {
        // Skipping here is harmless even if no number follows, as read ignores spaces and commas
        // between commands too.
        skip_separators();
        char c = peek();
        return is_digit(c) || c == '+' || c == '-' || c == '.' || c == '(';
    }
    bool number(float& out);
    bool flag(int& out);
    bool term(axis a, float& out);
    bool coordinate(axis a, float& out, int depth = 0);
    bool point(pointf& out) { return coordinate(X, out.x) && coordinate(Y, out.y); }
    pointf map(pointf p) const;
    // Absolute x -4 in a box 24 wide with offset 3 gives -4 + 24 + 3 = 23. A relative value adds
    // no offset because cur already contains it, and a negative one simply moves back.
    float map_x(float x) const { return relative ? cur.x + x : (x < 0 ? x + size.x : x) + offset.x; }
    float map_y(float y) const { return relative ? cur.y + y : (y < 0 ? y + size.y : y) + offset.y; }
    bool command(path* p, char cmd);

    tool::chars text;
    sizei size;
    pointi offset;
    // All three are mapped points, offset included.
    pointf cur, start, last_control;
    char last_cmd = 0;
    bool relative = false;
};

// Copies the number into a terminated buffer for strtod and removes it from text only on success.
// A sign or point without digits fails.
bool path_reader::number(float& out) {
    skip_separators();
    char buf[64];
    size_t n = 0, i = 0;
    auto take = [&] {
        if (n < sizeof buf - 1) buf[n++] = text[i];
        ++i;
    };
    if (i < text.length && (text[i] == '+' || text[i] == '-')) take();
    size_t digits = 0;
    while (i < text.length && is_digit(text[i])) take(), ++digits;
    if (i < text.length && text[i] == '.') {
        take();
        while (i < text.length && is_digit(text[i])) take(), ++digits;
    }
    if (!digits) return false;
    if (i < text.length && (text[i] == 'e' || text[i] == 'E')) {
        // An exponent only when digits follow: "2E" leaves the E to be a command.
        size_t j = i + 1;
        if (j < text.length && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.length && is_digit(text[j])) {
            take();
            while (i < j) take();
            while (i < text.length && is_digit(text[i])) take();
        }
    }
    // take stops storing at 63 characters while i runs on, so a full buffer may hold a truncated
    // number.
    if (n >= sizeof buf - 1) return false; // a number that long is no coordinate
    buf[n] = 0;
    double v = std::strtod(buf, nullptr);
    if (!std::isfinite(v) || !std::isfinite(float(v))) return false;
    out = float(v);
    text.prune(i);
    return true;
}

bool path_reader::flag(int& out) {
    skip_separators();
    bool negative = false;
    if (peek() == '+') text.prune(1);
    else if (peek() == '-') {
        negative = true;
        text.prune(1);
        skip_spaces();
    }
    int v = 0, digits = 0;
    while (is_digit(peek())) {
        // Stops accumulating at nine digits, so v stays within int; further digits are still
        // consumed.
        if (v < 100000000) v = v * 10 + (peek() - '0');
        text.prune(1);
        ++digits;
    }
    out = negative ? -v : v;
    return digits > 0;
}

// The star must directly follow the number. In a box 24 wide and 10 high, "0.5*" as an x is 12,
// while "0.5*Y" is 5 on either axis.
bool path_reader::term(axis a, float& out) {
    float n;
    if (!number(n)) return false;
    double v = n;
    if (peek() == '*') {
        size_dependent = true;
        text.prune(1);
        char u = peek();
        if (u == 'X' || u == 'x') v *= size.x, text.prune(1);
        else if (u == 'Y' || u == 'y') v *= size.y, text.prune(1);
        else v *= a == X ? size.x : size.y;
    }
    if (!std::isfinite(float(v))) return false;
    out = float(v);
    return true;
}

// Reads a plain term or a bracketed sum. For "(1*-8)" at width 24, the first term gives 24, the
// minus is taken as the operator, and 24 - 8 = 16 is returned, still unmapped.
bool path_reader::coordinate(axis a, float& out, int depth) {
    skip_separators();
    if (peek() != '(') return term(a, out);
    // depth counts the groups already open, so 32 may nest and the next one fails.
    if (depth >= max_group_depth) return false;
    size_dependent = true;
    text.prune(1);
    double sum;
    float v;
    if (!coordinate(a, v, depth + 1)) return false;
    sum = v;
    for (;;) {
        skip_spaces();
        char c = peek();
        if (c == ')') {
            text.prune(1);
            break;
        }
        if (c != '+' && c != '-') return false;
        text.prune(1);
        if (!coordinate(a, v, depth + 1)) return false;
        sum += c == '+' ? v : -v;
    }
    // The sum is kept in double, so a total too large for float is caught here.
    if (!std::isfinite(float(sum))) return false;
    out = float(sum);
    return true;
}

pointf path_reader::map(pointf p) const { return pointf(map_x(p.x), map_y(p.y)); }

bool path_reader::read(path* p) {
    char cmd = 0;
    while (skip_spaces()) {
        char c = peek();
        if (c == ',') {
            text.prune(1);
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            // The path built so far is kept, since this counts as success.
            if (!std::strchr("EMmLlHhVvCcSsQqTtAaZz", c)) return true; // the end of what we read
            text.prune(1);
            cmd = c;
            if (c == 'E') {
                // last_cmd is left alone, so an S after "C ... E" still reflects the curve's
                // control point.
                size_dependent = true;
                continue;
            }
        } else if (!cmd) {
            return false; // numbers before the first command
        } else if (cmd == 'M') {
            cmd = 'L'; // further pairs after a move are lines
        } else if (cmd == 'm') {
            cmd = 'l';
        } else if (cmd == 'Z' || cmd == 'z') {
            cmd = cmd == 'Z' ? 'M' : 'm'; // a number after a close starts a new figure
        } else if (cmd == 'E') {
            return false;
        }
        // A stray symbol also ends up here under the previous command; its arguments fail to read,
        // which ends the loop instead of spinning on it.
        if (!command(p, cmd)) return false;
        // Set only after the call, because command reads the previous letter from it.
        last_cmd = cmd;
        if (cmd == 'Z' || cmd == 'z') continue;
        // Repeated arguments repeat the command.
        while (number_ahead()) {
            if (cmd == 'M') cmd = 'L';
            else if (cmd == 'm') cmd = 'l';
            if (!command(p, cmd)) return false;
            last_cmd = cmd;
        }
    }
    return true;
}

bool path_reader::command(path* p, char cmd) {
    relative = cmd >= 'a' && cmd <= 'z';
    char up = relative ? char(cmd - 'a' + 'A') : cmd;
    // Upper-cased so that relative and absolute curves count alike for S and T.
    char prev = last_cmd >= 'a' ? char(last_cmd - 'a' + 'A') : last_cmd;
    pointf a, b, c;
    switch (up) {
    case 'M':
        if (!point(a)) return false;
        // start is remembered for Z, which returns there.
        cur = start = map(a);
        p->move_to(cur, false);
        break;
    case 'L':
        if (!point(a)) return false;
        cur = map(a);
        p->line_to(cur, false);
        break;
    case 'H': {
        float x;
        if (!coordinate(X, x)) return false;
        cur.x = map_x(x);
        p->line_to(cur, false);
        break;
    }
    case 'V': {
        float y;
        if (!coordinate(Y, y)) return false;
        cur.y = map_y(y);
        p->line_to(cur, false);
        break;
    }
    case 'C':
        if (!point(a) || !point(b) || !point(c)) return false;
        // All three points are mapped before cur moves, so relative ones share the segment's
        // starting point.
        a = map(a), b = map(b), c = map(c);
        p->cubic_to(c, a, b, false);
        last_control = b;
        cur = c;
        break;
    case 'S':
        if (!point(b) || !point(c)) return false;
        // Mirrors the last control point about cur: cur (10, 10) and control (8, 6) give (12, 14).
        // After any other command the control point is cur itself.
        a = prev == 'C' || prev == 'S' ? cur * 2 - last_control : cur;
        b = map(b), c = map(c);
        p->cubic_to(c, a, b, false);
        last_control = b;
        cur = c;
        break;
    case 'Q':
        if (!point(a) || !point(c)) return false;
        a = map(a), c = map(c);
        p->quadratic_to(c, a, false);
        last_control = a;
        cur = c;
        break;
    case 'T':
        if (!point(c)) return false;
        a = prev == 'Q' || prev == 'T' ? cur * 2 - last_control : cur;
        c = map(c);
        p->quadratic_to(c, a, false);
        // The derived point is stored too, so a chain of T commands keeps reflecting.
        last_control = a;
        cur = c;
        break;
    case 'A': {
        float rx, ry, angle;
        int large, sweep;
        // Radii go through coordinate, so they may follow the box size, but they are never mapped:
        // no offset or far edge applies, and the sign is dropped below.
        if (!coordinate(X, rx) || !coordinate(Y, ry) || !number(angle) || !flag(large) || !flag(sweep) || !point(c))
            return false;
        c = map(c);
        if (c == cur) break; // an arc to where it starts draws nothing
        p->arc_to(c, sizef(std::fabs(rx), std::fabs(ry)), float(angle * M_PI / 180), large != 0, sweep != 0, false);
        cur = c;
        break;
    }
    case 'Z':
        p->close();
        // A relative command after the close counts from the figure's start.
        cur = start;
        break;
    }
    return true;
}

} // namespace

bool parse_path_text(path* p, tool::chars text, sizei size, pointi offset, bool& size_dependent) {
    p->reset();
    path_reader reader(text, size, offset);
    bool ok = reader.read(p);
    // Commands draw straight into p, so a late error would otherwise leave a partial shape.
    if (!ok) p->reset();
    size_dependent = ok && reader.size_dependent;
    return ok;
}

} // namespace gool
