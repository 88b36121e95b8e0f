#pragma once
// Unicode character properties and case mapping from the system's own tables
// (generated from the Unicode Character Database), independent of the
// platform locale. Code points above U+10FFFF have no properties and map to
// themselves.
namespace tool {

// Property numbers: bit p of the first mask for p below 32, bit p - 32 of the
// second mask otherwise (so Zs is 0x40 of the first mask, AL 0x20000 of the second).
enum uc_property : unsigned {
    UC_MN, UC_MC, UC_ME, UC_ND, UC_NL, UC_NO, UC_ZS, UC_ZL, UC_ZP, UC_CC, UC_CF,
    UC_ABOVE_BMP,            // U+10000 to U+10FFFF
    UC_CO,                   // private use
    UC_CN,                   // never true: test !UC_ASSIGNED instead
    UC_LU, UC_LL, UC_LT, UC_LM, UC_LO, UC_PC, UC_PD, UC_PS, UC_PE, UC_PO,
    UC_SM, UC_SC, UC_SK, UC_SO,
    // bidirectional classes
    UC_BIDI_L, UC_BIDI_R, UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_ET, UC_BIDI_AN, UC_BIDI_CS,
    UC_BIDI_B, UC_BIDI_S, UC_BIDI_WS, UC_BIDI_ON,
    UC_DECOMPOSABLE,         // has a canonical decomposition
    UC_ASSIGNED = 46,
    UC_PI, UC_PF,
    UC_BIDI_AL,
    UC_CASED_LETTER,         // a letter with a case mapping
    UC_PROPERTY_COUNT
};

// True when the code point has any property selected by the two masks; the
// outs, when given, receive each mask restricted to the properties it has.
// Both masks 0 answer false.
bool ucprops(unsigned cp, unsigned mask1, unsigned mask2, unsigned* out1 = nullptr, unsigned* out2 = nullptr);
bool ucisprop(unsigned cp, unsigned mask1, unsigned mask2);

// Simple (one to one) case mappings; a code point without one maps to itself,
// so uctoupper(U+00DF) is U+00DF.
unsigned uctolower(unsigned cp);
unsigned uctoupper(unsigned cp);
unsigned uctotitle(unsigned cp);

// The script families that text layout picks fallback fonts by.
enum WRITING_SCRIPT : unsigned {
    WS_OTHER = 0,
    WS_CYRILLIC = 1,
    WS_HAN = 2,      // CJK ideographs and full-width forms
    WS_KANA = 3,
    WS_ARABIC = 4,
    WS_HEBREW = 5,
    WS_HANGUL = 6,
    WS_SYMBOLS = 7,  // symbols, pictographs and emoji
};
WRITING_SCRIPT writing_script(unsigned cp);

} // namespace tool
