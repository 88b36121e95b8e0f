// Built-in functions and string members, recognised by their fixed symbol ids.
#include "tool/eval/builtins.h"
#include "tool/eval/errors.h"
#include "tool/eval/symbols.h"
#include "tool/eval/value_math.h"
#include "tool/eval/vm.h"
#include "tool/url.h"

namespace tool::eval {

namespace {

// Keeps the low eight bits of the integer, so a channel outside 0..255 wraps instead of clamping:
// 256 gives 0 and -1 gives 255.
uint32_t low_byte(const value& v) { return uint32_t(v.get_int(0)) & 0xFF; }

// Alpha 0..1 becomes the transparency byte 255 - alpha * 255 (0 is opaque).
uint32_t transparency(const value& alpha) {
    return (255u - uint32_t(saturated(alpha.get_double(0) * 255))) & 0xFF;
}

} // namespace

bool call_intrinsic_function(vm& m, unsigned symbol, const value&, unsigned n, const value* argv, value& result) {
    switch (symbol) {
    case SYM_LENGTH:
        if (n == 0) result = ppx(0);
        else if (argv[0].is_string()) result = value::parse_number_units(argv[0].get());
        else result = ppx(argv[0].get_int(0));
        return true;
    case SYM_INT: {
        int px = 0;
        if (n == 0) result = value(0);
        else if (argv[0].is_length() && m.environment() && m.environment()->to_pixels(argv[0], px)) result = value(px);
        else result = value(argv[0].get_int(0));
        return true;
    }
    case SYM_FLOAT: result = value(n ? argv[0].get_double(0) : 0.0); return true;
    case SYM_MIN:
    case SYM_MAX: {
        if (n == 0) {
            result.clear();
            return true;
        }
        const value* r = &argv[0];
        // The comparison is strict, so the earliest of equal arguments wins. `r` points into argv
        // and the value is copied once, after the loop: max(3, 7, 5) moves to 7 and stays there.
        for (unsigned i = 1; i < n; ++i)
            if (symbol == SYM_MIN ? is_less(argv[i], *r) : is_less(*r, argv[i])) r = &argv[i];
        result = *r;
        return true;
    }
    case SYM_LIMIT: {
        const value* r;
        if (n == 3) {
            // limit(value, low, high): the upper bound is applied first and the lower one last, so
            // the lower bound wins when they cross; limit(5, 8, 3) drops to 3, then rises to 8.
            r = &argv[0];
            if (is_less(argv[2], *r)) r = &argv[2];
            if (is_less(*r, argv[1])) r = &argv[1];
        } else if (n == 2) {
            r = is_less(argv[0], argv[1]) ? &argv[1] : &argv[0];
        } else {
            // `r` is still unset on this branch, so the code relies on raise_error throwing and
            // not returning.
            m.raise_error(RE_WRONG_ARGUMENT_COUNT);
        }
        result = *r;
        return true;
    }
    case SYM_RGB:
    case SYM_RGBA: {
        if (n != (symbol == SYM_RGB ? 3u : 4u)) m.raise_error(RE_WRONG_ARGUMENT_COUNT);
        // The first channel lands in the lowest byte: rgb(255, 128, 0) gives 0x000080FF. With
        // three arguments the top byte stays 0, which is opaque.
        uint32_t word = low_byte(argv[0]) | low_byte(argv[1]) << 8 | low_byte(argv[2]) << 16;
        if (n == 4) word |= transparency(argv[3]) << 24;
        result = value::make_color(word);
        return true;
    }
    case SYM_PIXELS: {
        int px = 0;
        result = value(n && m.to_pixels(argv[0], px) ? px : 0);
        return true;
    }
    default: return false;
    }
}

bool call_string_function(unsigned symbol, const value& s, unsigned n, const value* argv, value& result) {
    wchars text = s.get_chars();
    switch (symbol) {
    case SYM_TO_UPPER:
    case SYM_TO_LOWER: {
        ustring r(text);
        if (symbol == SYM_TO_UPPER) r.to_upper();
        else r.to_lower();
        result = value(r);
        return true;
    }
    case SYM_SUBSTR: {
        // substr(start, count): a negative start counts from the end, a
        // negative count means the rest, a count past the end gives ""
        long long len = (long long)text.length;
        // 64-bit arithmetic keeps sums of extreme script integers from overflowing. For "abcdef",
        // substr(-2) gives from = 4, count becomes 2, and units 4 up to 6 yield "ef".
        long long from = n > 0 ? argv[0].get_int(0) : 0;
        long long count = n > 1 ? argv[1].get_int(-1) : -1;
        if (from < 0) from += len;
        if (from < 0 || from >= len || count > len - from) {
            result = value(wchars());
        } else {
            if (count < 0) count = len - from;
            result = value(text.sub(size_t(from), size_t(from + count)));
        }
        return true;
    }
    case SYM_COMPARE:
        // False here reports the function as not handled, the same answer as for an unknown
        // symbol.
        if (n == 0 || !argv[0].is_string()) return false;
        result = value(compare_strings(text, argv[0].get_chars(),
                                       n > 1 && argv[1].type() == value::T_BOOL && argv[1].get_bool(false)));
        return true;
    case SYM_TO_URL: result = value(url::escape_file_path(text), value::STRING_URL); return true;
    default: return false;
    }
}

bool get_string_attribute(unsigned symbol, const value& s, value& result) {
    if (symbol != SYM_LENGTH) return false;
    result = value(int(s.get_chars().length));
    return true;
}

// Refuses every symbol, "length" included: strings have no writable attribute.
bool set_string_attribute(unsigned, const value&, const value&) { return false; }

} // namespace tool::eval
