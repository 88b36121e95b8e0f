#pragma once
// The regular-expression engine over UTF-16 text: a compiler from pattern text
// to a program (rex_compile), a backtracking matcher (rex_exec), a one-call
// compile-and-match (rex_match) and the expansion of replacement templates
// (rex_replace). Script syntax: alternation, capturing and non-capturing groups,
// look-ahead, back references, greedy and lazy quantifiers, classes, anchors and
// word boundaries. tool::wregexp (tool/regexp_object.h) wraps it in an object.
#include <cstddef>
#include <cstdint>

namespace tool {

struct rex_prog;

enum rex_flags : int {
    REX_GLOBAL = 1,
    REX_IGNORE_CASE = 2,
    REX_MULTI_LINE = 4,
};

enum rex_error : int {
    REX_OK = 0,
    REX_BAD_DECIMAL = 1, // not raised
    REX_BAD_HEX = 2,     // not raised
    REX_BAD_ESCAPE = 3,  // not raised
    REX_UNTERMINATED_ESCAPE = 4, // not raised
    REX_SYNTAX = 5,
    REX_UNMATCHED_LPAREN = 6,
    REX_UNMATCHED_RPAREN = 7,
    REX_NUMERIC_OVERFLOW = 8,
    REX_EMPTY_LOOP = 9,
    REX_BAD_RANGE = 10,
    REX_MALFORMED_CHARSET = 11,
    REX_BAD_BACKREF = 12,
    REX_TOO_MANY_CAPTURES = 13,
    REX_BAD_QUANTIFIER = 14,
    REX_BAD_DOLLAR = 15,
};

// A capture table: `count` pairs in use out of 64; pairs of groups that took
// no part in a match stay null. Also the output table of rex_replace.
struct rex_loot {
    enum { MAX_PAIRS = 64 };
    struct pair {
        const char16_t* start;
        const char16_t* end;
    };
    int count = 0;
    pair caps[MAX_PAIRS] = {};
};

// Compiles the pattern; answers REX_OK and sets *out (when out is not null),
// or an error code and no program. With `syntax` false every unit except an
// escape is a literal character.
int rex_compile(const char16_t* pattern, size_t length, int flags, rex_prog** out, bool syntax);
void rex_free(rex_prog* prog);
int rex_get_flags(const rex_prog* prog);
// The number of groups (group 0, the whole match, not counted).
int rex_get_captures(const rex_prog* prog);
// The text of an error code; "invalid error code" for an unknown one.
const char* rex_errmsg(int code);

// Searches [start, end); answers 0 when it matched and 1 when not. Without
// `global` the table gets the capture pairs of the first match; with it the
// pairs of every match, one run after another, until the table is full.
// note: a program serves one search at a time.
int rex_exec(rex_prog* prog, int global, const char16_t* start, const char16_t* end, rex_loot* loot);
// One search that starts at `from` inside [begin, end): anchors and word
// boundaries still see the text before `from`.
int rex_exec_from(rex_prog* prog, const char16_t* begin, const char16_t* from, const char16_t* end,
                  rex_loot* loot);
// Compiles with script syntax, searches with the pattern's global flag, frees
// the program; answers the compile error or the rex_exec result.
int rex_match(const char16_t* pattern, size_t plen, int flags, const char16_t* subject, size_t slen,
              rex_loot* loot);

// Expands a template against the capture table of a match: fills `out` with
// the pieces of the replacement text (at most 64; further pieces are dropped)
// and answers their total length in units, or -REX_BAD_DOLLAR for a "$"
// followed by a character it does not know.
int rex_replace(const rex_loot* match, const char16_t* subject, size_t slen, const char16_t* tmpl,
                size_t tlen, rex_loot* out);

// Compares at most n units, stopping after a 0 unit: -1, 0 or 1.
int strncmp(const char16_t* a, const char16_t* b, size_t n);

} // namespace tool
