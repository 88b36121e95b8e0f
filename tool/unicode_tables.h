#pragma once
// The generated tables behind tool/unicode.h (tool/unicode_tables.cpp, written
// by scripts/gen-unicode-tables). Only tool/unicode.cpp reads them.
namespace tool {

// Property p's inclusive {first, last} code point pairs start at value
// _ucprop_offsets[p] of _ucprop_ranges, sorted; 0xFFFF when p has none. The
// last entry is the end of the table.
extern const unsigned short _ucprop_offsets[52];
extern const unsigned _ucprop_ranges[];

// Case triples in three sections, each sorted by its first value: upper-case
// letters {upper, lower, title}, lower-case letters {lower, upper, title},
// title-case letters {title, upper, lower}. _uccase_len holds the lengths (in
// values) of the first two sections, _uccase_size the whole length.
extern const unsigned _uccase_map[];
extern const unsigned short _uccase_len[2];
extern const unsigned _uccase_size;

} // namespace tool
