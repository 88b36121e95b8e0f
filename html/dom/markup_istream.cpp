/*
 * Turns bytes into code points through the current decoder and code points into UTF-16 units in
 * get_char; take_ascii is a bulk path beside it that keeps the same line count and recording. Both
 * consume the front of `rest`, the unread part of the data in hand. push_include saves the reading
 * state on a linked stack and points `rest` at its own copy, and next_code_point restores the
 * state when that copy runs out. Only get_char gets there, so 0 from take_ascii does not mean the
 * end of input.
 */
#include "html/dom/markup_istream.h"
#include "tool/utf16.h"
#include "tool/utf8.h"

namespace html {

namespace {
constexpr unsigned replacement = 0xFFFD;

unsigned get_char_utf16_ordered(tool::bytes& in, bool big_endian) {
    auto unit = [&](size_t i) {
        return big_endian ? unsigned(in[i]) << 8 | in[i + 1] : unsigned(in[i + 1]) << 8 | in[i];
    };
    if (in.length == 0) return 0;
    if (in.length == 1) { // half a unit at the end
        in.prune(1);
        return replacement;
    }
    unsigned u = unit(0);
    in.prune(2);
    // The first unit is already pruned, so unit(0) is now the second one. D83D DE00 gives 0x10000
    // + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is returned as it is, and the
    // unit after it stays unread.
    if (tool::u16::is_high_surrogate(u) && in.length >= 2 && tool::u16::is_low_surrogate(unit(0))) {
        u = 0x10000 + ((u - 0xD800) << 10) + (unit(0) - 0xDC00);
        in.prune(2);
    }
    return u;
}

// Skips a byte-order mark and takes the code page and decoder it names;
// false when the bytes start with none.
bool read_bom(tool::bytes& b, unsigned& code_page, char_decoder& decoder) {
    if (b.length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        b.prune(3);
        code_page = istream::CP_UTF8;
        decoder = get_char_utf8;
        return true;
    }
    if (b.length >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        b.prune(2);
        code_page = istream::CP_UTF16;
        decoder = get_char_utf16;
        return true;
    }
    return false;
}
} // namespace

unsigned get_char_utf8(unsigned, tool::bytes& in) {
    unsigned cp = tool::u8::getc(in);
    return cp > 0x10FFFF ? replacement : cp;
}

unsigned get_char_multibyte(unsigned code_page, tool::bytes& in) { return get_char_utf8(code_page, in); }

unsigned get_char_utf16(unsigned, tool::bytes& in) { return get_char_utf16_ordered(in, false); }

unsigned get_char_utf16be(unsigned, tool::bytes& in) { return get_char_utf16_ordered(in, true); }

// The state of the input that an include suspended, and the included data,
// which lives until the include is read to the end.
struct istream::include_state {
    unsigned code_page;
    tool::bytes rest;
    tool::string url;
    char_decoder decoder;
    int line;
    tool::array<unsigned char> data;
    include_state* next;
};

istream::istream(const tool::string& url, tool::bytes data, bool record)
    : tool::instream<char16_t>(url), whole(data), recording(record) {
    choose_decoder();
}

istream::~istream() { drop_includes(); }

void istream::choose_decoder() {
    rest = whole;
    pushed = 0;
    line = 1;
    code_page = 0;
    decoder = get_char_multibyte;
    if (read_bom(rest, code_page, decoder)) return;
    // Nothing is pruned here: the zero is half of the first character, not a mark.
    if (rest.length >= 2 && rest[0] == 0 && rest[1] != 0) {
        // UTF-16 without a byte-order mark: markup starts with an ASCII
        // character, whose high byte comes first in big-endian text.
        code_page = CP_UTF16;
        decoder = get_char_utf16be;
    }
}

void istream::drop_includes() {
    // Newest first, so `url` ends as that of the outermost input.
    while (include_state* s = includes) {
        includes = s->next;
        url = s->url;
        delete s;
    }
}

void istream::rewind() {
    drop_includes();
    choose_decoder();
}

void istream::push_include(const tool::string& doc_url, const tool::string& inc_url, tool::bytes data) {
    bool cyclic = inc_url == doc_url;
    for (include_state* s = includes; s && !cyclic; s = s->next) cyclic = inc_url == s->url;
    // The outer state must be saved before the lines below overwrite `url`, `line` and `rest`.
    auto* s = new include_state{code_page, rest, url, decoder, line, {}, includes};
    if (cyclic) {
        tool::string text;
        text.format("<p style='color:red'>ERROR: cyclic INCLUDE of url %s</p>", inc_url.c_str());
        s->data.push(reinterpret_cast<const unsigned char*>(text.c_str()), text.length());
    } else {
        s->data.push(data);
    }
    includes = s;
    url = inc_url;
    line = 1;
    // `rest` points into the state's own array, so the state may be deleted only after `rest` has
    // been replaced.
    rest = s->data.items();
    read_bom(rest, code_page, decoder); // without a mark the outer decoder goes on
}

unsigned istream::next_code_point() {
    for (;;) {
        // A loop, because the outer data may itself be used up: several includes can end at the
        // same point.
        if (rest.length == 0) {
            include_state* s = includes;
            if (!s) return 0;
            includes = s->next;
            code_page = s->code_page;
            rest = s->rest;
            url = s->url;
            decoder = s->decoder;
            line = s->line;
            delete s;
            continue;
        }
        unsigned cp = decoder(code_page, rest);
        if (cp) return cp;
        // Ends only the data in hand: after a zero inside an include the next round goes back to
        // the outer input.
        rest = tool::bytes(); // a zero character ends the data
    }
}

size_t istream::take_ascii(char16_t* out, size_t max, const bool* stop) {
    // Only 8-bit text decodes an ASCII byte to itself.
    if (pushed || (decoder != get_char_multibyte && decoder != get_char_utf8)) return 0;
    const unsigned char* p = rest.start;
    size_t n = rest.length < max ? rest.length : max, i = 0;
    int lines = 0;
    for (; i < n; ++i) {
        unsigned char c = p[i];
        // The subtraction wraps for 0, so only 1 to 127 pass, which also keeps `stop[c]` within
        // its table. CR is left to get_char, which joins it with a following LF.
        if (c - 1u >= 0x7Fu || c == '\r' || stop[c]) break;
        lines += c == '\n';
        out[i] = char16_t(c);
    }
    rest.prune(i);
    line += lines;
    if (recording) recorded.push(out, i);
    return i;
}

char16_t istream::get_char() {
    char16_t u;
    if (pushed) {
        u = pushed;
        pushed = 0;
    } else {
        unsigned cp;
        // ASCII is most of markup: read it without the decoder.
        if (rest.length && rest[0] - 1u < 0x7Fu && (decoder == get_char_multibyte || decoder == get_char_utf8)) {
            cp = rest[0];
            rest.prune(1);
        } else {
            cp = next_code_point();
            if (cp == 0) return 0;
        }
        if (cp > 0xFFFF) {
            char16_t pair[2];
            tool::u16::putc(cp, pair);
            u = pair[0];
            // U+1F600 returns D83D now and keeps DE00 for the next call, which reads no bytes.
            pushed = pair[1];
        } else {
            u = char16_t(cp);
        }
        if (u == '\n') {
            ++line;
        } else if (u == '\r') {
            // Decoding moves only this copy, so a lone CR leaves the next character unread. The
            // look ahead stays within the data in hand: a CR that ends an include is not joined
            // with an LF outside it.
            tool::bytes ahead = rest;
            if (ahead.length && decoder(code_page, ahead) == '\n') {
                rest = ahead;
                u = '\n';
                ++line;
            }
        }
    }
    // The 0 at the end of input returns earlier and is not recorded.
    if (recording) recorded.push(u);
    return u;
}

} // namespace html
