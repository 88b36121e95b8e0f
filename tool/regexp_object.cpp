/*
 * Runs one compiled pattern over a stored subject and keeps results as pairs of 32-bit offsets
 * into it, packed in 64-bit entries. A search needs an earlier successful compile; without a
 * program it simply finds nothing. exec fills the entries with the groups of one match, while
 * exec_all fills them with group 0 of each match, so the accessors and substitute read whatever
 * the latest search left.
 */
#include "tool/regexp_object.h"
#include "tool/regexp.h"

namespace tool {

namespace {
constexpr uint32_t UNSET = 0xFFFFFFFFu;

// Units of the code point at i: 2 for a surrogate pair, else 1.
uint32_t step_at(slice<char16_t> s, uint32_t i) {
    if (i + 1 < s.length && s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) return 2;
    return 1;
}
} // namespace

wregexp::~wregexp() { rex_free(prog); }

bool wregexp::compile(const ustring& pat, bool icase, bool glob, bool multi) {
    rex_free(prog);
    prog = nullptr;
    pattern = pat;
    ignore_case = icase;
    global = glob;
    multi_line = multi;
    last = start_index = 0;
    subject.clear();
    matches.clear();
    error.clear();
    int flags = (multi ? REX_MULTI_LINE : 0) | (icase ? REX_IGNORE_CASE : 0);
    int code = rex_compile(pattern.c_str(), pattern.length(), flags, &prog, true);
    if (code != REX_OK) {
        prog = nullptr;
        error = ustring(rex_errmsg(code));
        return false;
    }
    return true;
}

bool wregexp::exec(slice<char16_t> text) {
    // The same text goes on from last. With a global "a" over "aba", calls give 0 to 1, then 2 to
    // 3, then fail.
    if (text == subject.chars()) {
        start_index = global ? last : 0;
    } else {
        subject = text;
        start_index = last = 0;
    }
    matches.clear();
    uint32_t n = uint32_t(subject.length());
    rex_loot loot;
    // An empty text, or a start at its end, fails without running the matcher, even for a pattern
    // that could match nothing.
    if (prog && n > 0 && start_index < n &&
        rex_exec_from(prog, subject.c_str(), subject.c_str() + start_index, subject.c_str() + n, &loot) == 0) {
        const char16_t* base = subject.c_str();
        for (int g = 0; g < loot.count; ++g) {
            const rex_loot::pair& p = loot.caps[g];
            if (p.start) matches.push(entry(uint32_t(p.start - base), uint32_t(p.end - base)));
            else matches.push(entry(UNSET, UNSET));
        }
        uint32_t s = uint32_t(matches[0]), e = uint32_t(matches[0] >> 32);
        // After an empty match a global search moves on one character, so
        // that calling exec until it fails always ends.
        last = e > s || !global ? e : e + step_at(subject.chars(), e);
        return true;
    }
    // A failed global search parks at the end, so more calls on this text keep failing until
    // compile, exec_all or another text resets the index.
    last = start_index = global ? n : 0;
    return false;
}

bool wregexp::exec_all(slice<char16_t> text) {
    subject = text;
    last = 0;
    matches.clear();
    slice<char16_t> s = subject.chars();
    uint32_t n = uint32_t(s.length);
    const char16_t* base = subject.c_str();
    rex_loot loot;
    while (prog && last < n) {
        if (rex_exec_from(prog, base, base + last, base + n, &loot) != 0) break;
        uint32_t b = uint32_t(loot.caps[0].start - base), e = uint32_t(loot.caps[0].end - base);
        matches.push(entry(b, e));
        last = e > b ? e : b + step_at(s, b);
    }
    last = 0;
    return !matches.is_empty();
}

int wregexp::get_match_start(int i) const {
    if (!is_matched(i)) return 0;
    // An unset group holds 0xFFFFFFFF, which becomes -1 in the int.
    return int(uint32_t(matches[i]));
}

int wregexp::get_match_end(int i) const {
    if (!is_matched(i)) return 0;
    return int(uint32_t(matches[i] >> 32));
}

slice<char16_t> wregexp::get_match(int i) const {
    if (!is_matched(i)) return slice<char16_t>();
    uint32_t s = uint32_t(matches[i]), e = uint32_t(matches[i] >> 32);
    // Must come before the slicing below, as UNSET is no real offset.
    if (s == UNSET) return slice<char16_t>();
    return subject.chars().sub(s, e);
}

ustring wregexp::substitute(slice<char16_t> tmpl) const {
    ustring out;
    for (size_t i = 0; i < tmpl.length; ++i) {
        char16_t c = tmpl[i];
        if (c != '$') {
            out += c;
            continue;
        }
        if (++i >= tmpl.length) break; // a "$" at the very end is dropped
        c = tmpl[i];
        // A reference takes one digit: "$12" is entry 1 followed by "2". After exec_all, "$1" is
        // the second match, not a group.
        if (c == '&') out += get_match(0);
        else if (c >= '0' && c <= '9') out += get_match(c - '0');
        else out += c; // "$$" and "$x" give the character
    }
    return out;
}

} // namespace tool
