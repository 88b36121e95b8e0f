#include "tool/wildcard.h"
#include <cstring>

namespace tool {

template <typename C> void wildcard_charset<C>::parse(const C*& p) {
    bool negate = *p == C('^');
    if (negate) {
        std::memset(bits, 0xFF, sizeof bits);
        ++p;
    } else {
        std::memset(bits, 0, sizeof bits);
    }
    bool on = !negate;
    if (*p == C('-')) mark(code(C('-')), on), ++p;
    while (*p && *p != C(']')) {
        unsigned c = code(*p++);
        if (c == code(C('\\'))) {
            if (!*p) break;
            mark(code(*p++), on);
        } else if (p[0] == C('-') && p[1] && p[1] != C(']')) {
            // "a-b" takes every character from a to b; "b-a" takes none.
            unsigned last = code(p[1]);
            p += 2;
            for (unsigned x = c; x <= last; ++x) mark(x, on);
        } else {
            mark(c, on);
        }
    }
    if (*p == C(']')) ++p;
}

template struct wildcard_charset<char>;
template struct wildcard_charset<char16_t>;

namespace {

// Matches one text character at pattern position `p` (which is not "*" and not
// the end); on success moves `p` past what it used.
template <typename C> bool match_one(const C*& p, C c) {
    switch (*p) {
    case C('?'):
        ++p;
        return true;
    case C('#'):
        ++p;
        return c >= C('0') && c <= C('9');
    case C('['):
        if (p[1] == C(']')) {
            // "[]" is no set: the "[" stands for itself, the "]" is matched next.
            ++p;
            return c == C('[');
        } else {
            ++p;
            wildcard_charset<C> set;
            set.parse(p);
            return set.has(c);
        }
    case C('\\'):
        if (p[1]) ++p;
        [[fallthrough]];
    default:
        return *p++ == c;
    }
}

template <typename C> int match(slice<C> text, const C* p) {
    const C* t = text.begin();
    const C* end = text.end();
    for (const C* z = t; z < end; ++z)
        if (!*z) { end = z; break; }
    static const C no_pattern[1] = {0};
    if (!p) p = no_pattern;

    const C* star_p = nullptr; // pattern position after the last "*"
    const C* star_t = nullptr; // text position that star's run ends at
    for (;;) {
        if (*p == C('*')) {
            star_p = ++p;
            star_t = t;
            continue;
        }
        if (t == end) {
            if (!*p) return 0;
            return -1; // text used up, pattern is not: no star can give back text
        }
        if (*p) {
            const C* q = p;
            if (match_one(q, *t)) {
                p = q;
                ++t;
                continue;
            }
        }
        // A mismatch: let the last star swallow one more character and retry.
        if (!star_p) return -1;
        t = ++star_t;
        p = star_p;
    }
}

} // namespace

int wildcard_match(slice<char> text, const char* pattern) { return match(text, pattern); }
int wildcard_match(slice<char16_t> text, const char16_t* pattern) { return match(text, pattern); }

} // namespace tool
