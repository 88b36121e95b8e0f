/*
 * Answers questions about code points by binary search in sorted tables. Property queries go from
 * ucprops through held, which tests each requested bit separately, to has_property, which searches
 * the ranges of one property. Case mapping looks in one or two of three table sections, chosen by
 * the case the input may have, and script lookup searches a table of its own. Nothing here is
 * modified after start-up, and a code point that a search does not find gets the neutral answer:
 * false, itself, or WS_OTHER.
 */
#include "tool/unicode.h"
#include "tool/unicode_tables.h"

namespace tool {

namespace {

// Binary search over property p's sorted {first, last} pairs.
bool has_property(unsigned p, unsigned cp) {
    unsigned begin = _ucprop_offsets[p];
    // 0xFFFF marks a property without ranges. Such entries are also skipped when looking for the
    // end, so the table needs a real offset after the last property to stop the loop.
    if (begin == 0xFFFF) return false;
    unsigned end = 0xFFFF;
    for (unsigned q = p + 1; end == 0xFFFF; ++q) end = _ucprop_offsets[q];
    // Offsets count single numbers and a range takes two.
    unsigned lo = 0, hi = (end - begin) / 2;
    const unsigned* pairs = _ucprop_ranges + begin;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (pairs[2 * mid + 1] < cp) lo = mid + 1;
        else if (pairs[2 * mid] <= cp) return true;
        else hi = mid;
    }
    return false;
}

// The properties of `mask` (bit b standing for property base + b) that cp has.
unsigned held(unsigned cp, unsigned mask, unsigned base) {
    unsigned r = 0;
    // The test of b comes before the shift because shifting by 32 is undefined. Bits beyond the
    // last property are ignored, so they cannot index outside the offsets.
    for (unsigned b = 0; b < 32 && mask >> b; ++b)
        if ((mask >> b & 1) && base + b < UC_PROPERTY_COUNT && has_property(base + b, cp)) r |= 1u << b;
    return r;
}

enum case_section { UPPER, LOWER, TITLE };

// Field f (1 or 2) of the triple in `section` that starts with cp; cp itself
// when there is none.
unsigned case_lookup(case_section section, unsigned cp, unsigned f) {
    // The sections lie one after another, and their lengths count single numbers, three to an
    // entry. After the code point itself come lower and title in UPPER, upper and title in LOWER,
    // upper and lower in TITLE; the callers' field numbers depend on this.
    unsigned begin = section == UPPER ? 0 : section == LOWER ? _uccase_len[0] : _uccase_len[0] + _uccase_len[1];
    unsigned end = section == UPPER ? _uccase_len[0] : section == LOWER ? begin + _uccase_len[1] : _uccase_size;
    unsigned lo = 0, hi = (end - begin) / 3;
    const unsigned* triples = _uccase_map + begin;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        unsigned first = triples[3 * mid];
        if (first == cp) return triples[3 * mid + f];
        if (first < cp) lo = mid + 1;
        else hi = mid;
    }
    return cp;
}

// A section holds only letters of its own case, so finding cp there is the
// same as asking for that case first.
unsigned map_case(unsigned cp, case_section a, unsigned fa, case_section b, unsigned fb) {
    unsigned r = case_lookup(a, cp, fa);
    return r != cp ? r : case_lookup(b, cp, fb);
}

struct script_range {
    WRITING_SCRIPT script;
    unsigned first, last;
};

// Ranges must stay sorted by code point and must not overlap, or the binary search in
// writing_script misses some. One script may own several ranges.
const script_range _range_defs[] = {
    {WS_CYRILLIC, 0x0400, 0x04FF},  {WS_HEBREW, 0x0590, 0x05FF},    {WS_ARABIC, 0x0600, 0x06FF},
    {WS_HANGUL, 0x1100, 0x11FF},    {WS_SYMBOLS, 0x25FB, 0x25FE},   {WS_SYMBOLS, 0x2600, 0x27EF},
    {WS_SYMBOLS, 0x2B00, 0x2BFF},   {WS_KANA, 0x3040, 0x309F},      {WS_KANA, 0x30A0, 0x30FF},
    {WS_HANGUL, 0x3130, 0x318F},    {WS_KANA, 0x31F0, 0x31FF},      {WS_HANGUL, 0x3200, 0x32FF},
    {WS_HAN, 0x3400, 0x4DFF},       {WS_HAN, 0x4E00, 0x9FFF},       {WS_HANGUL, 0xA960, 0xA97F},
    {WS_HANGUL, 0xAC00, 0xD7AF},    {WS_HANGUL, 0xD7B0, 0xD7FF},    {WS_HAN, 0xF900, 0xFAFF},
    {WS_HAN, 0xFF00, 0xFF64},       {WS_KANA, 0xFF65, 0xFF9F},      {WS_HANGUL, 0xFFA0, 0xFFDC},
    {WS_HAN, 0xFFE0, 0xFFEE},       {WS_KANA, 0x1B000, 0x1B001},    {WS_SYMBOLS, 0x1F000, 0x1FFFF},
    {WS_HAN, 0x20000, 0x2A6DF},     {WS_HAN, 0x2F800, 0x2FA1F},
};

} // namespace

bool ucprops(unsigned cp, unsigned mask1, unsigned mask2, unsigned* out1, unsigned* out2) {
    // This early return leaves the outs unwritten.
    if (!mask1 && !mask2) return false;
    unsigned r1 = held(cp, mask1, 0), r2 = held(cp, mask2, 32);
    if (out1) *out1 = r1;
    if (out2) *out2 = r2;
    return r1 || r2;
}

bool ucisprop(unsigned cp, unsigned mask1, unsigned mask2) { return ucprops(cp, mask1, mask2); }

unsigned uctolower(unsigned cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    // The TITLE section serves letters such as U+01C5, whose lower case is U+01C6.
    return map_case(cp, UPPER, 1, TITLE, 2);
}

unsigned uctoupper(unsigned cp) {
    if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    return map_case(cp, LOWER, 1, TITLE, 1);
}

unsigned uctotitle(unsigned cp) {
    if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    // A letter already in title case is in neither section searched and comes back unchanged.
    return map_case(cp, UPPER, 2, LOWER, 2);
}

WRITING_SCRIPT writing_script(unsigned cp) {
    unsigned lo = 0, hi = sizeof _range_defs / sizeof _range_defs[0];
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (_range_defs[mid].last < cp) lo = mid + 1;
        else if (_range_defs[mid].first <= cp) return _range_defs[mid].script;
        else hi = mid;
    }
    // Code points in the gaps between ranges end here, as do those before the first range, such as
    // Latin letters.
    return WS_OTHER;
}

} // namespace tool
