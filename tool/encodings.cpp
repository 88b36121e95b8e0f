/*
 * Resolves encoding names and HTML character references, and converts between bytes and UTF-16 as
 * UTF-8 whatever encoding is asked for. Both kinds of name go through one binary search,
 * find_sorted, so each table must stay sorted by byte order or rows become unreachable.
 * get_lang_id folds its name to lower case first to suit the encoding table, while entity names
 * are searched as given. Numeric references skip the tables of names: they are parsed, and 128 to
 * 159 are then mapped through MSCP1252.
 */
#include "tool/encodings.h"
#include <cstring>
#include "tool/array.h"
#include "tool/string.h"
#include "tool/utf8.h"

namespace tool {

// The rows must be in byte order of their names and the count must match them, since find_sorted
// relies on both.
extern const html_entity_def html_entity_table[];
extern const unsigned html_entity_count;

namespace {

// Sorted by name (byte order). Some rows differ from the usual numbers on
// purpose: "iso-8859-1" and "us-ascii" give 1252, "system" 0 and "oem" 1.
const html_encoding_def encoding_table[] = {
    {"asmo-708", 708}, {"big5", 950}, {"cp1026", 1026}, {"cp866", 866}, {"cp870", 870},
    {"csiso2022jp", 50221}, {"dos-720", 720}, {"dos-862", 862}, {"ebcdic-cp-us", 37},
    {"euc-cn", 51936}, {"euc-jp", 51932}, {"euc-kr", 51949}, {"gb2312", 936}, {"gbk", 936},
    {"hz-gb-2312", 52936}, {"ibm437", 437}, {"ibm737", 737}, {"ibm775", 775}, {"ibm850", 850},
    {"ibm852", 852}, {"ibm857", 857}, {"ibm861", 861}, {"ibm869", 869}, {"iso-2022-jp", 50222},
    {"iso-2022-kr", 50225}, {"iso-8859-1", 1252}, {"iso-8859-15", 28605}, {"iso-8859-2", 28592},
    {"iso-8859-3", 28593}, {"iso-8859-4", 28594}, {"iso-8859-5", 28595}, {"iso-8859-6", 28596},
    {"iso-8859-7", 28597}, {"iso-8859-8", 28598}, {"iso-8859-8-i", 38598}, {"iso-8859-9", 28599},
    {"johab", 1361}, {"koi8-r", 20866}, {"koi8-u", 21866}, {"ks_c_5601-1987", 949},
    {"macintosh", 10000}, {"oem", 1}, {"shift_jis", 932}, {"system", 0}, {"us-ascii", 1252},
    {"utf-16be", 1201}, {"utf-16le", 1200}, {"utf-7", 65000}, {"utf-8", 65001},
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"windows-874", 874}, {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002}, {"x-ebcdic-arabic", 20420}, {"x-ebcdic-cp-us-euro", 1140},
    {"x-ebcdic-cyrillicrussian", 20880}, {"x-ebcdic-cyrillicserbianbulgarian", 21025},
    {"x-ebcdic-denmarknorway", 20277}, {"x-ebcdic-denmarknorway-euro", 1142},
    {"x-ebcdic-finlandsweden", 20278}, {"x-ebcdic-finlandsweden-euro", 1143},
    {"x-ebcdic-france-euro", 1147}, {"x-ebcdic-germany", 20273}, {"x-ebcdic-germany-euro", 1141},
    {"x-ebcdic-greek", 20423}, {"x-ebcdic-greekmodern", 875}, {"x-ebcdic-hebrew", 20424},
    {"x-ebcdic-icelandic", 20871}, {"x-ebcdic-icelandic-euro", 1149},
    {"x-ebcdic-international-euro", 1148}, {"x-ebcdic-italy", 20280}, {"x-ebcdic-italy-euro", 1144},
    {"x-ebcdic-japaneseandjapaneselatin", 50939}, {"x-ebcdic-japaneseandkana", 50930},
    {"x-ebcdic-japaneseanduscanada", 50931}, {"x-ebcdic-japanesekatakana", 20290},
    {"x-ebcdic-koreanandkoreanextended", 50933}, {"x-ebcdic-koreanextended", 20833},
    {"x-ebcdic-simplifiedchinese", 50935}, {"x-ebcdic-spain", 20284}, {"x-ebcdic-spain-euro", 1145},
    {"x-ebcdic-thai", 20838}, {"x-ebcdic-traditionalchinese", 50937}, {"x-ebcdic-turkish", 20905},
    {"x-ebcdic-uk", 20285}, {"x-ebcdic-uk-euro", 1146}, {"x-europa", 29001}, {"x-ia5", 20105},
    {"x-ia5-german", 20106}, {"x-ia5-norwegian", 20108}, {"x-ia5-swedish", 20107},
    {"x-iscii-as", 57006}, {"x-iscii-be", 57003}, {"x-iscii-de", 57002}, {"x-iscii-gu", 57010},
    {"x-iscii-ka", 57008}, {"x-iscii-ma", 57009}, {"x-iscii-or", 57007}, {"x-iscii-pa", 57011},
    {"x-iscii-ta", 57004}, {"x-iscii-te", 57005}, {"x-mac-arabic", 10004}, {"x-mac-ce", 10029},
    {"x-mac-chinesesimp", 10008}, {"x-mac-chinesetrad", 10002}, {"x-mac-cyrillic", 10007},
    {"x-mac-greek", 10006}, {"x-mac-hebrew", 10005}, {"x-mac-icelandic", 10079},
    {"x-mac-japanese", 10001}, {"x-mac-korean", 10003}, {"x-mac-turkish", 10081},
};

// The row named exactly `name` in a table sorted by name.
template <typename Row> const Row* find_sorted(const Row* rows, size_t count, const char* name, unsigned length) {
    // A null name finds nothing. A zero length finds nothing either: every row then compares equal
    // over no characters but still has a name left, so the search keeps moving down until the
    // range is empty.
    if (!name) return nullptr;
    size_t lo = 0, hi = count;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const char* n = rows[mid].name;
        // Compares at most `length` characters, so the name needs no terminator; get_lang_id
        // passes a buffer without one.
        int c = std::strncmp(n, name, length);
        // Equal so far may mean that the name is just the beginning of the row's. Searching
        // "iso-8859-1" (length 10) against "iso-8859-15" finds '5' at n[10], so the row counts as
        // greater and the search goes on below it.
        if (c == 0) c = n[length] ? 1 : 0;
        if (c == 0) return &rows[mid];
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

// The value of `digits` in `base` (10 or 16), or 0 when empty or when some
// character is no digit. Values past U+10FFFF stop growing at 0x110000.
unsigned parse_reference_number(chars digits, unsigned base) {
    // Reached with no digits for a reference such as "#x", whose prefix is all there is.
    if (digits.is_empty()) return 0;
    unsigned v = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9') d = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
        else return 0;
        v = v * base + d;
        // Holding the value here also keeps the next step within 32 bits: 0x110000 * 16 + 15 is
        // 0x110000F. Without it a long run of digits could wrap round to an ordinary character.
        if (v > 0x110000) v = 0x110000;
    }
    return v;
}

} // namespace

// The zeros stand at 129, 141, 143, 144 and 157; for these html_unescape answers 0, the same as
// for an unknown name.
const char16_t MSCP1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

const html_encoding_def* html_encodings::find_def(const char* name, unsigned length) {
    // The count comes from the array itself, so a new encoding needs only a row, in lower case and
    // at its sorted place.
    return find_sorted(encoding_table, sizeof(encoding_table) / sizeof(encoding_table[0]), name, length);
}

const html_entity_def* html_entities::find_def(const char* name, unsigned length) {
    return find_sorted(html_entity_table, html_entity_count, name, length);
}

unsigned get_lang_id(chars name) {
    char lower[40];
    // Names of 40 characters or more are turned away before they reach the buffer. The longest
    // names in the table have 33, so a longer entry must still fit below this limit.
    if (name.is_empty() || name.length >= sizeof lower) return 0;
    for (size_t i = 0; i < name.length; ++i) {
        char c = name[i];
        // Folds ASCII letters only and does not depend on the C locale.
        lower[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    const html_encoding_def* row = html_encodings::find_def(lower, unsigned(name.length));
    // The row "system" also has code page 0, so a caller can't tell it from an unknown name.
    return row ? row->code_page : 0;
}

unsigned html_unescape(chars name) {
    // Also covers a lone "#", and makes sure that name[1] exists below.
    if (name.length < 2) return '?';
    if (name[0] == '#') {
        unsigned n = name[1] == 'x' ? parse_reference_number(name.sub(2), 16)
                                    : parse_reference_number(name.sub(1), 10);
        // "#x96" parses to 150, and MSCP1252[22] is U+2013. Other numbers come back unchanged and
        // may need two UTF-16 units: "#128512" gives 0x1F600.
        return n >= 128 && n <= 159 ? MSCP1252[n - 128] : n;
    }
    const html_entity_def* row = html_entities::find_def(name.start, unsigned(name.length));
    return row ? row->value : 0;
}

namespace u16 {
ustring cvt(unsigned, bytes in) { return ustring(in); }
string cvt(unsigned, wchars in) { return string(in); }
} // namespace u16

// Answers true whatever the input holds, so the result doesn't tell whether the bytes were well
// formed.
bool decode_bytes(bytes in, ustring& out, chars) {
    out = ustring(in);
    return true;
}

bool encode_bytes(wchars in, array<unsigned char>& out, chars) {
    int at = out.size();
    // The array grows by the exact encoded length first, because encode then writes straight into
    // the new space behind the existing bytes.
    out.size(at + (long long)u8::encoded_length(in));
    u8::encode(in, out.head() + at);
    return true;
}

} // namespace tool

size_t utf8_to_wstr(const char* in, size_t length, char16_t* out, size_t capacity) {
    tool::array<char16_t> text;
    tool::u8::to_utf16(tool::bytes(reinterpret_cast<const unsigned char*>(in), length), text, false);
    // With 5 decoded units and a capacity of 3, 3 are copied and 3 is returned, so an answer equal
    // to `capacity` doesn't show whether text was cut. A null `out` copies nothing but gets the
    // same count.
    size_t n = size_t(text.size()) < capacity ? size_t(text.size()) : capacity;
    if (out && n) std::memcpy(out, text.head(), n * sizeof(char16_t));
    return n;
}
