/*
 * Converts bytes to and from Base64 and quoted-printable text and finds a byte pattern in memory.
 * Both Base64 directions go through `batch`, which passes output to the stream in blocks, and
 * share one alphabet from which the reverse table is built at compile time. Base64 decoding skips
 * foreign characters, so strictness has to come from is_base64. qp_decode carries on past a
 * malformed escape and reports it in its result.
 */
#include "tool/codecs.h"
#include <cstring>
#include "tool/array.h"
#include "tool/stream.h"
#include "tool/text.h"
#include "tool/string.h"

namespace tool {

namespace {

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
constexpr unsigned char not_base64 = 0xFF;

struct base64_table {
    unsigned char value[256];
    constexpr base64_table() : value() {
        for (unsigned i = 0; i < 256; ++i) value[i] = not_base64;
        // Stops before the alphabet's 65th character, so '=' stays not_base64.
        for (unsigned i = 0; i < 64; ++i) value[(unsigned char)base64_alphabet[i]] = (unsigned char)i;
    }
};
constexpr base64_table base64_values;

// Collects output and hands it to the stream in blocks.
template <typename T> class batch {
public:
    explicit batch(stream_o<T>& out) : out(out) {}
    void put(T c) {
        if (n == sizeof buf / sizeof buf[0]) flush();
        buf[n++] = c;
    }
    // A failed write is remembered while later blocks are still tried. The destructor does not
    // flush, so the owner must call this last.
    bool flush() {
        if (n && !out.write(buf, n)) ok = false;
        n = 0;
        return ok;
    }

private:
    stream_o<T>& out;
    T buf[512];
    size_t n = 0;
    bool ok = true;
};

template <typename C> bool base64_decode_units(slice<C> text, stream_o<unsigned char>& out) {
    batch<unsigned char> put(out);
    unsigned acc = 0, bits = 0;
    for (C c : text) {
        unsigned u = unsigned(c);
        // A negative char turns into a huge unsigned value, so it is skipped like a wide character
        // above 255 and never indexes the table.
        unsigned char v = u < 256 ? base64_values.value[u] : not_base64;
        if (v == not_base64) continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // In "QQ==" the two digits of value 16 make the 12 bits 1040; shifting out 4 gives 65,
            // and those 4 bits are never written.
            put.put((unsigned char)(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return put.flush();
}

// The codes from 0x89 on are tab, line feed, carriage return and space with the high bit set,
// which qp_decode masks off.
inline bool is_qp_trailing(unsigned char c) {
    switch (c) {
    case '\t': case '\n': case '\r': case ' ': case 0x89: case 0x8A: case 0x8D: case 0xA0: return true;
    default: return false;
    }
}

// A hexadecimal digit's value; other characters give their own code and
// mark the escape as malformed.
inline unsigned qp_digit(unsigned char c, bool& ok) {
    int d = hex_digit_value(c);
    if (d >= 0) return unsigned(d);
    ok = false;
    return c;
}

} // namespace

void base64_encode(bytes data, stream_o<char>& out) {
    batch<char> put(out);
    const unsigned char* p = data.start;
    size_t n = data.length, line = 0;
    for (; n >= 3; n -= 3, p += 3) {
        unsigned g = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
        for (int shift = 18; shift >= 0; shift -= 6) put.put(base64_alphabet[(g >> shift) & 0x3F]);
        // `line` leaves out the group just written, so the break follows the twentieth group, at
        // 80 characters.
        if (line >= 76) {
            put.put('\n');
            line = 0;
        } else {
            line += 4;
        }
    }
    if (n) {
        unsigned g = unsigned(p[0]) << 16 | (n == 2 ? unsigned(p[1]) << 8 : 0);
        put.put(base64_alphabet[g >> 18]);
        put.put(base64_alphabet[(g >> 12) & 0x3F]);
        put.put(n == 2 ? base64_alphabet[(g >> 6) & 0x3F] : '=');
        put.put('=');
    }
    put.flush();
}

bool base64_decode(chars text, stream_o<unsigned char>& out) { return base64_decode_units(text, out); }
bool base64_decode(wchars text, stream_o<unsigned char>& out) { return base64_decode_units(text, out); }

bool is_base64(chars text) {
    size_t digits = 0, fill = 0;
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') continue;
        if (c == '=') {
            if (++fill > 2) return false;
        } else if (base64_values.value[c] == not_base64 || fill) {
            return false;
        } else {
            ++digits;
        }
    }
    if (digits % 4 == 1) return false;
    // Padding may be missing, but must complete a group of four if present: "QQ" and "QQ==" pass,
    // "QQ=" does not.
    return !fill || (digits + fill) % 4 == 0;
}

bool qp_decode(const char* text, uint32_t length, array<unsigned char>& out) {
    if (!text || !length) return false;
    out.size(0);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = strnlen(text, length);
    if (n == 0) return false;
    // Decoding never lengthens the text, so this covers it and the closing zero.
    out.reserve(n + 1);
    bool ok = true;
    for (size_t pos = 0; pos < n;) {
        size_t eol = pos;
        while (eol < n && s[eol] != '\n') ++eol;
        // Dropping trailing blanks also drops the CR of a CRLF, so lines end in a plain LF.
        size_t end = eol;
        while (end > pos && is_qp_trailing(s[end - 1])) --end;
        bool soft_break = false;
        for (size_t i = pos; i < end;) {
            unsigned char c = s[i] & 0x7F;
            if (c != '=') {
                out.push(c);
                ++i;
            } else if (i + 1 == end) { // "=" ending the line joins it to the next
                soft_break = true;
                ++i;
            } else if (i + 2 == end) { // "=" and one character: drop the "="
                ok = false;
                ++i;
            } else {
                unsigned hi = qp_digit(s[i + 1] & 0x7F, ok), lo = qp_digit(s[i + 2] & 0x7F, ok);
                // A bad digit still yields a byte: "=4G" gives 4 * 16 + 71 = 135.
                out.push((unsigned char)((hi * 16 + lo) & 0xFF));
                i += 3;
            }
        }
        if (eol < n && !soft_break) out.push((unsigned char)'\n');
        pos = eol + 1;
    }
    // The zero counts in the array's size.
    out.push((unsigned char)0);
    return ok;
}

string qp_encode(const unsigned char* data, uint32_t length) {
    if (!data || !length) return string();
    static const char hex[] = "0123456789ABCDEF";
    array<char> out;
    out.reserve(size_t(length) + length / 2);
    auto crlf_at = [&](size_t i) { return i + 1 < length && data[i] == '\r' && data[i + 1] == '\n'; };
    size_t line = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = data[i];
        if (b == '.' && line == 0) {
            out.push("=2E", 3);
            line = 3;
        } else if ((b >= 33 && b <= 60) || (b >= 62 && b <= 126)) {
            out.push(char(b));
            ++line;
        } else if (b == ' ' && !(i + 1 == length || data[i + 1] == '\n' || crlf_at(i + 1))) {
            out.push(' ');
            ++line;
        } else if (crlf_at(i)) {
            out.push("\r\n", 2);
            ++i;
            line = 0;
        } else {
            const char esc[3] = {'=', hex[b >> 4], hex[b & 15]};
            out.push(esc, 3);
            line += 3;
        }
        // At 72 characters an escape still fits: 75 plus the "=" makes 76, the format's limit. A
        // CRLF coming next ends the line by itself.
        if (line >= 73 && !crlf_at(i + 1)) {
            out.push("=\r\n", 3);
            line = 0;
        }
    }
    return string(out.items());
}

void play_sound(bytes) {}

} // namespace tool

const void* mem_lookup(const void* text, uint64_t text_length, const void* pattern, uint64_t pattern_length) {
    const unsigned char* t = static_cast<const unsigned char*>(text);
    const unsigned char* p = static_cast<const unsigned char*>(pattern);
    uint64_t n = pattern_length;
    if (n == 0) return text;
    if (!t || !p || text_length < n) return nullptr;
    // Boyer-Moore-Horspool: shift by how far the byte under the pattern's end
    // lies from the pattern's end.
    uint64_t skip[256];
    for (uint64_t& s : skip) s = n;
    // The last pattern byte is left out, as it would give a shift of 0 and stall the search. For
    // "abc" the shifts are a 2, b 1, others 3.
    for (uint64_t k = 0; k + 1 < n; ++k) skip[p[k]] = n - 1 - k;
    // A shift is at most n, and n bytes remained, so pos cannot pass text_length and the
    // subtraction cannot wrap.
    for (uint64_t pos = 0; text_length - pos >= n; pos += skip[t[pos + n - 1]]) {
        if (t[pos + n - 1] == p[n - 1] && std::memcmp(t + pos, p, size_t(n - 1)) == 0) return t + pos;
    }
    return nullptr;
}

const char* str_in_str(const char* text, const char* pattern) {
    if (!text || !pattern) return nullptr;
    return static_cast<const char*>(mem_lookup(text, std::strlen(text), pattern, std::strlen(pattern)));
}
