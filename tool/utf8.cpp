#include "tool/utf8.h"
#include <cstdint>
#include <cstring>
#include "tool/array.h"
#include "tool/string.h"

namespace tool::u8 {

namespace {

// Bytes a sequence starting with `lead` occupies, 0 for bytes that start none.
inline unsigned sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0; // stray continuation byte
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 0;
}

inline bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

inline unsigned units_for(unsigned n, unsigned cp) { return n == 4 && cp >= 0x10000 && cp <= 0x10FFFF ? 2 : 1; }

// Reads the sequence of `n` bytes at `p` (a lead byte, p < end): answers the
// bytes it takes and sets `cp`. A sequence cut short by a byte that is no
// continuation byte, or by the end, takes the lead and the continuation bytes
// before the break, gives U+FFFD and turns `ok` false.
inline unsigned read_sequence(const unsigned char* p, const unsigned char* end, unsigned n, unsigned& cp, bool& ok) {
    static const unsigned char lead_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    cp = p[0] & lead_mask[n];
    for (unsigned i = 1; i < n; ++i) {
        if (p + i >= end || !is_continuation(p[i])) {
            ok = false;
            cp = 0xFFFD;
            return i;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return n;
}

// The one decoding step of `decode` and `to_utf16`: reads the character at
// `p`, moves past its bytes and writes its units to `out`. Answers the number
// of units written (0 for a byte that starts no sequence); `ok` turns false
// when the sequence is malformed.
inline unsigned decode_one(const unsigned char*& p, const unsigned char* end, char16_t* out, bool& ok) {
    unsigned n = sequence_length(*p);
    if (n == 0) { ok = false; ++p; return 0; }
    unsigned cp;
    unsigned taken = read_sequence(p, end, n, cp, ok);
    p += taken;
    if (taken == 4 && units_for(n, cp) == 2) {
        cp -= 0x10000;
        out[0] = char16_t(0xD800 + (cp >> 10));
        out[1] = char16_t(0xDC00 + (cp & 0x3FF));
        return 2;
    }
    // A four-byte sequence beyond U+10FFFF has no UTF-16 form.
    out[0] = char16_t(cp > 0xFFFF ? 0xFFFD : cp);
    return 1;
}

// ASCII, the bulk of most texts, goes eight bytes (or four units) at a time:
// a text of a hundred megabytes converts in a fraction of the time.
constexpr uint64_t high_bits = 0x8080808080808080ull;
constexpr uint64_t beyond_ascii_units = 0xFF80FF80FF80FF80ull;

// The bytes of the ASCII run at p, in steps of eight.
inline size_t ascii_run(const unsigned char* p, const unsigned char* end) {
    const unsigned char* at = p;
    for (uint64_t w; end - at >= 8; at += 8) {
        std::memcpy(&w, at, 8);
        if (w & high_bits) break;
    }
    return size_t(at - p);
}

// The units of the ASCII run at p, in steps of four.
inline size_t ascii_units(const char16_t* p, const char16_t* end) {
    const char16_t* at = p;
    for (uint64_t w; end - at >= 4; at += 4) {
        std::memcpy(&w, at, 8);
        if (w & beyond_ascii_units) break;
    }
    return size_t(at - p);
}

} // namespace

size_t decoded_length(bytes in) {
    size_t units = 0;
    const unsigned char *p = in.start, *end = in.start + in.length;
    bool ok = true;
    while (p < end) {
        size_t run = ascii_run(p, end);
        units += run;
        p += run;
        if (p == end) break;
        unsigned n = sequence_length(*p);
        if (n == 0) { ++p; continue; }
        unsigned cp;
        unsigned taken = read_sequence(p, end, n, cp, ok);
        units += taken == 4 ? units_for(n, cp) : 1;
        p += taken;
    }
    return units;
}

bool decode(bytes in, char16_t* out) {
    const unsigned char *p = in.start, *end = in.start + in.length;
    bool ok = true;
    while (p < end) {
        size_t run = ascii_run(p, end);
        for (size_t i = 0; i < run; ++i) out[i] = char16_t(p[i]);
        out += run;
        p += run;
        if (p < end) out += decode_one(p, end, out, ok);
    }
    return ok;
}

bool well_formed(bytes in) {
    const unsigned char *p = in.start, *end = in.start + in.length;
    while (p < end) {
        p += ascii_run(p, end);
        if (p == end) break;
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The lead's length and the least value of that length; C0, C1 and
        // F5..FF start no shortest form.
        unsigned n, least;
        if (lead >= 0xC2 && lead < 0xE0) n = 2, least = 0x80;
        else if (lead >= 0xE0 && lead < 0xF0) n = 3, least = 0x800;
        else if (lead >= 0xF0 && lead < 0xF5) n = 4, least = 0x10000;
        else return false;
        if (size_t(end - p) < n) return false;
        unsigned cp;
        bool ok = true;
        read_sequence(p, end, n, cp, ok);
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += n;
    }
    return true;
}

bool to_utf16(bytes in, array<char16_t>& out, bool strict) {
    if (in.is_empty()) return true;
    out.reserve(size_t(out.size()) + in.length);
    const unsigned char *p = in.start, *end = in.start + in.length;
    bool ok = true;
    while (p < end) {
        bool was_empty = out.is_empty();
        bool seq_ok = true;
        char16_t units[2];
        unsigned n = decode_one(p, end, units, seq_ok);
        out.push(units, n);
        if (was_empty && n == 1 && units[0] == 0xFEFF) out.size(0);
        if (!seq_ok) {
            ok = false;
            if (strict) break;
        }
    }
    return ok;
}

namespace {
inline bool is_pair(const char16_t* p, const char16_t* end) {
    return p[0] >= 0xD800 && p[0] <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
}
} // namespace

size_t encoded_length(wchars in) {
    size_t n = 0;
    const char16_t *p = in.start, *end = in.start + in.length;
    while (p < end) {
        size_t run = ascii_units(p, end);
        n += run;
        p += run;
        if (p == end) break;
        if (*p < 0x80) n += 1;
        else if (*p < 0x800) n += 2;
        else if (is_pair(p, end)) { n += 4; ++p; }
        else n += 3;
        ++p;
    }
    return n;
}

void encode(wchars in, unsigned char* out) {
    const char16_t *p = in.start, *end = in.start + in.length;
    while (p < end) {
        size_t run = ascii_units(p, end);
        for (size_t i = 0; i < run; ++i) out[i] = (unsigned char)p[i];
        out += run;
        p += run;
        if (p == end) break;
        unsigned c = *p;
        if (c < 0x80) {
            *out++ = (unsigned char)c;
        } else if (c < 0x800) {
            *out++ = (unsigned char)(0xC0 | (c >> 6));
            *out++ = (unsigned char)(0x80 | (c & 0x3F));
        } else if (is_pair(p, end)) {
            unsigned cp = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
            *out++ = (unsigned char)(0xF0 | (cp >> 18));
            *out++ = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
            *out++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
            *out++ = (unsigned char)(0x80 | (cp & 0x3F));
        } else {
            *out++ = (unsigned char)(0xE0 | (c >> 12));
            *out++ = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            *out++ = (unsigned char)(0x80 | (c & 0x3F));
        }
        ++p;
    }
}

void putc(unsigned cp, array<unsigned char>& out) {
    unsigned char b[4];
    size_t n;
    if (cp < 0x80) {
        b[0] = (unsigned char)cp, n = 1;
    } else if (cp < 0x800) {
        b[0] = (unsigned char)(0xC0 | (cp >> 6)), n = 2;
    } else if (cp <= 0xFFFF) {
        b[0] = (unsigned char)(0xE0 | (cp >> 12)), n = 3;
    } else if (cp <= 0x1FFFFF) {
        b[0] = (unsigned char)(0xF0 | (cp >> 18)), n = 4;
    } else {
        return;
    }
    for (size_t i = 1; i < n; ++i) b[i] = (unsigned char)(0x80 | ((cp >> (6 * (n - 1 - i))) & 0x3F));
    out.push(b, n);
}

unsigned getc(bytes& in) {
    if (in.is_empty()) return 0;
    const unsigned char* p = in.start;
    const unsigned char* end = in.start + in.length;
    int lead = *p++;
    unsigned cp = detail::read_char(lead, [&] { return p < end ? int(*p) : -1; }, [&] { ++p; }, 4, 0xFFFD);
    in.prune(size_t(p - in.start));
    return cp;
}

unsigned getc(bytes in, int& pos) {
    if (pos < 0 || size_t(pos) >= in.length) return 0;
    size_t i = size_t(pos);
    int lead = in[i++];
    unsigned cp = detail::read_char(lead, [&] { return i < in.length ? int(in[i]) : -1; }, [&] { ++i; }, 3, '?');
    pos = int(i);
    return cp;
}

} // namespace tool::u8

namespace tool {

string utf8(wchars text, bool bom) {
    size_t skip = bom ? 3 : 0;
    string s;
    if (!s.set_length(skip + u8::encoded_length(text), false)) return s;
    unsigned char* p = reinterpret_cast<unsigned char*>(s.target().start);
    if (bom) p[0] = 0xEF, p[1] = 0xBB, p[2] = 0xBF;
    u8::encode(text, p + skip);
    return s;
}

} // namespace tool
