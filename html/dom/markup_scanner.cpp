#include "html/dom/markup_scanner.h"
#include <cstdint>
#include <new>
#include "tool/encodings.h"
#include "tool/unicode.h"
#include "tool/utf16.h"

namespace tool::markup {

namespace {
constexpr char16_t SEL_START = 0x86;
constexpr char16_t SEL_END = 0x87;
constexpr size_t max_entity_name = 511;
constexpr size_t max_short_value = 256;

// VT is not white space in markup.
bool is_space(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_letter(char16_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ucisprop(c, 1u << UC_LU | 1u << UC_LL | 1u << UC_LT | 1u << UC_LM | 1u << UC_LO, 0);
}

bool is_digit(char16_t c) {
    if (c < 128) return c >= '0' && c <= '9';
    return ucisprop(c, 1u << UC_ND, 0);
}

bool is_entity_name_char(char16_t c) {
    return is_letter(c) || is_digit(c) || c == '#' || c == '-' || c == '.' || c == ':' || c == '_';
}

// Ends a shorthand value (and is left for the next token).
bool ends_shorthand(char16_t c) {
    return c == '!' || c == '#' || c == '(' || c == '.' || c == '/' || c == '>' || c == '|';
}

// What may follow "<" in a tag, a comment, a declaration or an instruction;
// after anything else the "<" is text.
bool starts_tag(char16_t c) { return is_letter(c) || c == '!' || c == '/' || c == '?' || c == '('; }

char16_t fold(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c - 'A' + 'a') : c; }

// The ASCII characters that end a run of plain text for the run reader.
struct stop_set {
    bool at[128] = {};
};

template <size_t N> constexpr stop_set stops(const char (&chars)[N]) {
    stop_set s;
    for (size_t i = 0; i + 1 < N; ++i) s.at[static_cast<unsigned char>(chars[i])] = true;
    return s;
}

constexpr stop_set text_stops = stops("<&");
constexpr stop_set double_quoted_stops = stops("\"&");
constexpr stop_set single_quoted_stops = stops("'&");
constexpr stop_set unquoted_stops = stops(" \t\n\f/>&");
constexpr stop_set markup_end_stops = stops(">");

bool equal_ascii_ignore_case(chars a, const char* b) {
    size_t n = 0;
    for (; b[n]; ++n)
        if (n >= a.length || fold(char16_t(a[n])) != fold(char16_t(b[n]))) return false;
    return n == a.length;
}

// Appends the UTF-8 bytes of a UTF-16 unit to a name buffer of `cap` bytes
// (a terminating zero included); a unit that does not fit whole is dropped.
void add_utf8(char* buf, size_t& len, size_t cap, char16_t c) {
    char b[3];
    size_t n;
    if (c < 0x80) b[0] = char(c), n = 1;
    else if (c < 0x800) b[0] = char(0xC0 | c >> 6), b[1] = char(0x80 | (c & 0x3F)), n = 2;
    else b[0] = char(0xE0 | c >> 12), b[1] = char(0x80 | ((c >> 6) & 0x3F)), b[2] = char(0x80 | (c & 0x3F)), n = 3;
    if (len + n >= cap) return;
    for (size_t i = 0; i < n; ++i) buf[len++] = b[i];
    buf[len] = 0;
}
} // namespace

scanner<char16_t>::scanner(instream<char16_t>& in, entity_resolver resolver, entity_registrar registrar)
    : input(in), resolver(std::move(resolver)), registrar(std::move(registrar)) {
    tag_name[0] = 0;
    attr_name[0] = 0;
}

char16_t scanner<char16_t>::get() {
    for (;;) {
        char16_t c = held ? pushed[--held] : input.get_char();
        if (c == SEL_START) got_sel_start = true;
        else if (c == SEL_END) got_sel_end = true;
        else return c;
    }
}

void scanner<char16_t>::mark_selection() {
    if (got_sel_start) {
        sel_start_pos = int(length);
        got_sel_start = false;
    }
    if (got_sel_end) {
        sel_end_pos = int(length);
        got_sel_end = false;
    }
}

bool scanner<char16_t>::value_ends_with(wchars s, bool ignore_case) const {
    if (s.length > length) return false;
    const char16_t* tail = buffer.head() + (length - s.length);
    for (size_t i = 0; i < s.length; ++i)
        if (ignore_case ? fold(tail[i]) != fold(s[i]) : tail[i] != s[i]) return false;
    return true;
}

void scanner<char16_t>::add_name_char(char* buf, size_t& len, char16_t c) { add_utf8(buf, len, max_name + 1, c); }

void scanner<char16_t>::set_attr_name(const char* name) {
    attr_name_length = 0;
    while (name[attr_name_length]) attr_name[attr_name_length] = name[attr_name_length], ++attr_name_length;
    attr_name[attr_name_length] = 0;
}

void scanner<char16_t>::append_code_point(unsigned cp) {
    char16_t units[2];
    unsigned n = tool::u16::putc(cp, units);
    if (n == 0) append(char16_t(0xFFFD));
    for (unsigned i = 0; i < n; ++i) append(units[i]);
}

size_t scanner<char16_t>::grown_size(size_t length, size_t n) {
    // The buffer's size is a signed count, and its bytes must be countable.
    constexpr size_t most = size_t(INT64_MAX) / sizeof(char16_t);
    size_t need;
    if (__builtin_add_overflow(length, n, &need) || need > most) throw std::bad_alloc();
    size_t want = need > most / 2 ? most : need * 2;
    return want < 64 ? 64 : want;
}

void scanner<char16_t>::grow(size_t n) { buffer.size((long long)grown_size(length, n)); }

void scanner<char16_t>::append_run(const bool* stop) {
    if (!take_run || held) return;
    // Room for a good run; the reader stops where the room ends.
    if (size_t(buffer.size()) - length < 64) grow(64);
    length += take_run(run_source, buffer.head() + length, size_t(buffer.size()) - length, stop);
}

wchars scanner<char16_t>::get_value() {
    if (length == 0) return wchars();
    if (length == size_t(buffer.size())) grow(1);
    buffer.head()[length] = 0;
    return wchars(buffer.head(), length);
}

token_type scanner<char16_t>::get_token(bool words) {
    word_mode = words;
    token_type t;
    switch (state) {
    case ATTRIBUTES: t = scan_attribute(); break;
    case OUTPUT_SHORTHAND: t = scan_output_shorthand(); break;
    default: t = scan_body(); break;
    }
    if (on_token_end) on_token_end(-int(held));
    return t;
}

token_type scanner<char16_t>::scan_body() {
    length = 0;
    char16_t c = get();
    if (c == 0) return TT_EOF;
    if (word_mode) return c == '<' ? scan_tag() : scan_words(c);
    // Text runs on over every "<" that starts no tag ("a < b", a code
    // listing): one token, and so one text node, per run of text.
    while (c) {
        if (c == '<') {
            char16_t next = get();
            if (starts_tag(next)) {
                push_back(next);
                if (length == 0) return scan_tag();
                push_back(u'<');
                break;
            }
            mark_selection();
            append(u'<');
            c = next;
            continue;
        }
        mark_selection();
        if (c == '&') scan_entity();
        else append(c);
        if (take_run && !held) {
            // A marker the entity read is placed before the run, as before
            // the character that would have come next.
            mark_selection();
            append_run(text_stops.at);
        }
        c = get();
    }
    mark_selection();
    return TT_TEXT;
}

token_type scanner<char16_t>::scan_words(char16_t c) {
    bool space = is_space(c);
    for (;;) {
        mark_selection();
        if (c == '&' && !space) scan_entity();
        else append(c);
        c = get();
        if (c == 0) break;
        if (c == '<' || is_space(c) != space) {
            push_back(c);
            break;
        }
    }
    mark_selection();
    return space ? TT_SPACE : TT_WORD;
}

token_type scanner<char16_t>::scan_tag() {
    tag_name_length = 0;
    tag_name[0] = 0;
    if (on_token_start) on_token_start(-1);
    char16_t c = get();
    if (c == '(') {
        static const char output[] = "output";
        for (tag_name_length = 0; output[tag_name_length]; ++tag_name_length) tag_name[tag_name_length] = output[tag_name_length];
        tag_name[tag_name_length] = 0;
        state = OUTPUT_SHORTHAND;
        return TT_TAG_START;
    }
    if (c == '?') return scan_until(u"?>", TT_PI);

    bool end = c == '/';
    bool named;
    if (end) {
        c = get();
        named = is_letter(c) || is_digit(c) || c == '!' || c == '-' || c == '_';
    } else {
        named = is_letter(c) || c == '!';
        if (!named) { // a "<" that starts no tag is text
            append(u'<');
            push_back(c);
            return TT_TEXT;
        }
    }
    if (named) {
        bool bang = c == '!';
        for (;;) {
            size_t before = tag_name_length;
            add_name_char(tag_name, tag_name_length, c);
            if (bang && !end && tag_name_length != before) {
                chars name = get_tag_name();
                if (name == chars("!--")) return scan_until(u"-->", TT_COMMENT);
                if (name == chars("![CDATA[")) return scan_until(u"]]>", TT_CDATA);
                if (equal_ascii_ignore_case(name, "!DOCTYPE")) return scan_doctype();
                if (registrar && equal_ascii_ignore_case(name, "!ENTITY")) return scan_entity_decl();
            }
            c = get();
            if (!(is_letter(c) || is_digit(c) || c == '-' || c == ':' || c == '_' || (bang && c == '['))) break;
        }
    }
    if (end) {
        // White space and attributes may stand before the ">" of an end tag
        // ("</p >", "</p class=x>"); they are read and ignored.
        if (named && (is_space(c) || c == '/')) c = skip_to_tag_end(c);
        return c == '>' ? TT_TAG_END : TT_ERROR; // the character after the name is consumed
    }
    push_back(c);
    state = ATTRIBUTES;
    return TT_TAG_START;
}

// Skips to the ">" that closes a tag, over quoted values that may hold one;
// answers ">" or 0 at the end of the input.
char16_t scanner<char16_t>::skip_to_tag_end(char16_t c) {
    for (char16_t quote = 0; c; c = get()) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    return c;
}

// Collects characters until the value ends with `terminator`, which is dropped.
token_type scanner<char16_t>::scan_until(const char16_t* terminator, token_type result) {
    wchars t(terminator);
    for (;;) {
        append_run(markup_end_stops.at); // every terminator ends in ">"
        char16_t c = get();
        if (c == 0) return TT_EOF; // unterminated: the construct is dropped
        append(c);
        if (c == t.last() && value_ends_with(t)) {
            length -= t.length;
            return result;
        }
    }
}

token_type scanner<char16_t>::scan_doctype() {
    for (char16_t c = get(); c && c != '>'; c = get()) append(c);
    return TT_DOCTYPE;
}

// <!ENTITY name "value">. On any deviation nothing is registered and what was
// read comes back as text.
token_type scanner<char16_t>::scan_entity_decl() {
    char name[max_name + 1];
    size_t name_length = 0;
    name[0] = 0;
    char16_t c;
    do c = get();
    while (is_space(c));
    for (; is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == ':' || c == '_'; c = get())
        add_utf8(name, name_length, sizeof name, c);
    while (is_space(c)) c = get();
    if (name_length && (c == '"' || c == '\'')) {
        char16_t quote = c;
        for (c = get(); c && c != quote; c = get()) {
            if (c == '&') scan_entity();
            else append(c);
        }
        if (c == quote) {
            do c = get();
            while (is_space(c));
            if (c == '>') {
                registrar(chars(name, name_length), text());
                return TT_ENTITY;
            }
        }
    }
    array<char16_t> text;
    for (char k : get_tag_name()) text.push(char16_t(k));
    text.push(u' ');
    ustring n(chars(name, name_length));
    text.push(n.chars());
    text.push(this->text());
    length = 0;
    append(text.items());
    push_back(c);
    return TT_TEXT;
}

token_type scanner<char16_t>::scan_attribute() {
    char16_t c;
    do c = get();
    while (is_space(c));
    attr_name_length = 0;
    attr_name[0] = 0;
    length = 0;
    if (on_token_start) on_token_start(-1);
    switch (c) {
    case 0: return TT_EOF;
    case '>': state = BODY; return TT_TAG_HEAD_END;
    case '/':
        c = get();
        if (c == '>') {
            state = BODY;
            return TT_EMPTY_TAG_END;
        }
        push_back(c);
        return TT_ERROR;
    case '#': set_attr_name("id"); return scan_shorthand_value();
    case '.': set_attr_name("class"); return scan_shorthand_value();
    case '|':
    case '!': set_attr_name("type"); return scan_shorthand_value();
    case '(': set_attr_name("name"); return scan_paren_value();
    }
    for (;; c = get()) {
        if (c == '=') return scan_value();
        if (is_space(c)) {
            do c = get();
            while (is_space(c));
            if (c == '=') return scan_value();
            push_back(c);
            return TT_ATTR;
        }
        if (c == 0) return TT_ATTR;
        if (c == '/' || c == '>' || (attr_name_length && (c == '!' || c == '#' || c == '(' || c == '.'))) {
            push_back(c);
            return TT_ATTR;
        }
        if (c == '<') return TT_ERROR;
        add_name_char(attr_name, attr_name_length, c);
    }
}

// The value after "=": quoted, empty before ">", or unquoted up to white
// space, "/" or ">" (its first character may be "/": href=/x).
token_type scanner<char16_t>::scan_value() {
    char16_t c;
    do c = get();
    while (is_space(c));
    if (c == 0) return TT_ERROR;
    if (c == '>') {
        push_back(c);
        return TT_ATTR;
    }
    if (c == '"' || c == '\'') {
        char16_t quote = c;
        const bool* run_stops = quote == '"' ? double_quoted_stops.at : single_quoted_stops.at;
        for (c = get(); c != quote; c = get()) {
            if (c == 0) return TT_ERROR;
            if (c == '&') scan_entity();
            else append(c);
            append_run(run_stops);
        }
        return TT_ATTR;
    }
    for (bool first = true;; c = get(), first = false) {
        if (c == 0) return TT_ERROR;
        if (is_space(c)) return TT_ATTR;
        if (!first && (c == '/' || c == '>')) {
            push_back(c);
            return TT_ATTR;
        }
        if (c == '&') scan_entity();
        else append(c);
        append_run(unquoted_stops.at);
    }
}

token_type scanner<char16_t>::scan_shorthand_value() {
    for (;;) {
        char16_t c = get();
        if (c == 0) return TT_ERROR;
        if (is_space(c)) return TT_ATTR;
        if (ends_shorthand(c)) {
            push_back(c);
            return TT_ATTR;
        }
        if (length >= max_short_value) {
            push_back(c);
            return TT_ERROR;
        }
        if (c == '&') scan_entity();
        else append(c);
    }
}

// Up to the matching ")", counting nested parentheses; no entities.
token_type scanner<char16_t>::scan_paren_value() {
    for (int depth = 1;;) {
        char16_t c = get();
        if (c == 0) return TT_EOF;
        if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return TT_ATTR;
        if (length >= max_short_value) return TT_ERROR;
        append(c);
    }
}

token_type scanner<char16_t>::scan_output_shorthand() {
    set_attr_name("name");
    length = 0;
    token_type t = scan_paren_value();
    state = ATTRIBUTES;
    return t;
}

void scanner<char16_t>::scan_entity() {
    // The reference is appended as written while its name is read, and
    // replaced once it resolves.
    size_t start = length;
    append(u'&');
    char name[max_entity_name * 3 + 1];
    size_t name_length = 0, count = 0;
    bool terminated = false;
    while (count < max_entity_name) {
        char16_t c = get();
        if (c == ';') {
            terminated = true;
            break;
        }
        if (!is_entity_name_char(c)) {
            // Not a reference: it stays as written, and the character that
            // ended it is read again by the caller (it may close a value or
            // start a tag).
            push_back(c);
            return;
        }
        append(c);
        add_utf8(name, name_length, sizeof name, c);
        ++count;
    }
    chars n(name, name_length);
    if (unsigned cp = html_unescape(n)) {
        length = start;
        append_code_point(cp);
        return;
    }
    ustring replacement;
    // Declared entities may refer to each other, each use multiplying the
    // text: what one scanner takes from the resolver is bounded, past that
    // the references stay as written.
    if (resolver && resolver(n, replacement) && replacement.length() <= max_expansion - expanded) {
        expanded += replacement.length();
        length = start;
        append(replacement.chars());
        return;
    }
    if (terminated) append(u';');
}

token_type scanner<char16_t>::scan_raw_text(wchars end_tag) {
    static const wchars cdata_open(u"<![CDATA[");
    static const wchars cdata_close(u"]]>");
    length = 0;
    bool in_cdata = false;
    // Runs stop at every character the checks below look at.
    stop_set run_stops = stops("[>\t\n\f ");
    if (end_tag.length && end_tag.last() < 128) {
        run_stops.at[end_tag.last()] = true;
        run_stops.at[fold(end_tag.last())] = true;
        if (end_tag.last() >= 'a' && end_tag.last() <= 'z') run_stops.at[end_tag.last() - 'a' + 'A'] = true;
    }
    for (;;) {
        append_run(run_stops.at);
        char16_t c = get();
        if (c == 0) { // cut short: what was read is the content
            state = BODY;
            return length == 0 ? TT_EOF : TT_CDATA;
        }
        append(c);
        if (in_cdata) {
            if (c == '>' && value_ends_with(cdata_close)) {
                length -= cdata_close.length;
                in_cdata = false;
            }
        } else if (c == '[' && value_ends_with(cdata_open)) {
            length -= cdata_open.length;
            in_cdata = true;
        } else if (end_tag.length && fold(c) == fold(end_tag.last()) && value_ends_with(end_tag, true)) {
            length -= end_tag.length;
            state = BODY;
            return TT_CDATA;
        } else if (is_space(c) && end_tag.length > 1 && end_tag.last() == '>') {
            // "</script >" ends the content too; what follows the name is skipped.
            wchars name = end_tag.sub(0, end_tag.length - 1);
            --length;
            if (value_ends_with(name, true)) {
                skip_to_tag_end(c);
                length -= name.length;
                state = BODY;
                return TT_CDATA;
            }
            ++length;
        }
    }
}

} // namespace tool::markup
