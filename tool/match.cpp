#include "tool/match.h"

namespace tool {

namespace {

// Whether `c` is in the set that starts just after a "[" at `p`; `p` is left
// after the closing "]" (or at the end of the pattern when there is none).
bool in_set(const char*& p, const char* end, unsigned char c) {
    bool negate = p < end && *p == '^';
    if (negate) ++p;
    bool found = false;
    if (p < end && *p == '-') {
        found = c == '-';
        ++p;
    }
    while (p < end && *p != ']') {
        unsigned char lo = (unsigned char)*p++;
        if (p + 1 < end && *p == '-' && p[1] != ']') {
            unsigned char hi = (unsigned char)p[1];
            p += 2;
            if (lo <= c && c <= hi) found = true;
        } else if (lo == c) {
            found = true;
        }
    }
    if (p < end) ++p; // the "]"
    return found != negate;
}

} // namespace

bool match(chars text, chars pattern) {
    if (text.is_empty()) return false;
    const char *t = text.begin(), *te = text.end();
    const char *p = pattern.begin(), *pe = pattern.end();
    const char *star = nullptr, *star_text = nullptr;
    while (t < te) {
        if (p < pe && *p == '*') {
            star = ++p;
            star_text = t;
            continue;
        }
        if (p < pe) {
            const char* next = p + 1;
            bool ok = *p == '?' || (*p == '[' ? in_set(next, pe, (unsigned char)*t) : *p == *t);
            if (ok) {
                p = next;
                ++t;
                continue;
            }
        }
        if (!star) return false;
        // Let the last star take one more character and try again after it.
        p = star;
        t = ++star_text;
    }
    while (p < pe && *p == '*') ++p;
    return p == pe;
}

const char* match(const char* text, const char* pattern) {
    return match(chars(text), chars(pattern)) ? text : nullptr;
}

} // namespace tool
