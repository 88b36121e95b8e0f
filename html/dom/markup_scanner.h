#pragma once
// tool::markup::scanner: turns a UTF-16 markup stream into tokens, one per
// call: tag starts, attributes, ends of tags, text, comments, CDATA sections,
// processing instructions, DOCTYPE and entity declarations. Character
// references are replaced on the way. It never builds a tree and never
// reports: malformed markup comes back as TT_ERROR tokens or as text.
//
// Besides plain HTML it reads the system's shorthands inside a start tag:
//   <input|text#user.wide>   type=text, id=user, class=wide ("!" works as "|")
//   <button(ok)>             name=ok
//   <(total)>                an output element whose name is total
//
// U+0086 and U+0087 mark where a selection starts and ends: they are never
// part of a token, they only raise `got_sel_start` and `got_sel_end`. Inside
// text the flags turn into `sel_start_pos` and `sel_end_pos`, offsets into
// the text token; whoever consumes them clears them.
#include <functional>
#include "tool/array.h"
#include "tool/stream.h"
#include "tool/string.h"

namespace tool::markup {

enum token_type : int {
    TT_ERROR = -1,
    TT_EOF = 0,
    TT_TAG_START = 1,
    TT_TAG_END = 2,
    TT_TAG_HEAD_END = 3,  // the ">" that closes a start tag
    TT_EMPTY_TAG_END = 4, // "/>"
    TT_ATTR = 5,
    TT_TEXT = 6,
    TT_COMMENT = 7,
    TT_CDATA = 8,
    TT_PI = 9,
    TT_WORD = 10,
    TT_SPACE = 11,
    TT_DOCTYPE = 12,
    TT_ENTITY = 13,
};

template <typename C> class scanner;

template <> class scanner<char16_t> {
public:
    static constexpr int no_pos = int(0x80000000u);
    static constexpr size_t max_name = 255;
    // Units of resolver text one scanner puts in place of references.
    static constexpr size_t max_expansion = size_t(1) << 22;

    // Supplies the replacement text of an entity name that the standard
    // table does not know; false to leave the reference as written.
    using entity_resolver = std::function<bool(chars name, ustring& out)>;
    // Receives each <!ENTITY name "value"> declaration; without one such
    // declarations are not recognised.
    using entity_registrar = std::function<void(chars name, wchars value)>;

    explicit scanner(instream<char16_t>& in, entity_resolver resolver = {}, entity_registrar registrar = {});

    // The size the token buffer grows to when it must hold length + n units:
    // twice that, at least 64. A size no buffer can have throws
    // std::bad_alloc, as a failed allocation does, never wrapping round to
    // a small buffer that the token would overrun.
    static size_t grown_size(size_t length, size_t n);

    // The next token. Word mode splits text into TT_WORD and TT_SPACE runs.
    token_type get_token(bool word_mode = false);
    // Reads raw element content up to `end_tag` (such as "</script>", any
    // letter case) outside <![CDATA[ ... ]]> sections, and answers TT_CDATA
    // with the content as the value. Content cut short by the end of input is
    // answered the same way; TT_EOF only when nothing was left to read.
    token_type scan_raw_text(wchars end_tag);

    // The text of the current token (NUL-terminated past its length).
    wchars get_value();
    // Tag and attribute names of the current token, 8-bit and NUL-terminated.
    chars get_tag_name() const { return chars(tag_name, tag_name_length); }
    chars get_attr_name() const { return chars(attr_name, attr_name_length); }

    // An input that can hand over runs of plain text faster than unit by
    // unit installs a reader: it copies into `out` (room for `max` units)
    // the ASCII characters at the front of the input, consuming them, and
    // stops before a zero, a CR, any other than ASCII and any that `stop`
    // (128 entries) marks; it answers how many it copied. The scanner then
    // takes text, quoted values, comments and raw content in runs.
    using run_reader = size_t (*)(void* source, char16_t* out, size_t max, const bool* stop);
    void set_run_reader(run_reader r, void* source) {
        take_run = r;
        run_source = source;
    }

    // Called with -1 when a tag or attribute scan begins.
    std::function<void(int)> on_token_start;
    // Called after each token: minus the number of characters held back for
    // the next token (a "<" that starts a tag may hold back two), else 0.
    std::function<void(int)> on_token_end;

    bool got_sel_start = false;
    bool got_sel_end = false;
    int sel_start_pos = no_pos;
    int sel_end_pos = no_pos;

private:
    // A tag's name is read within one call, so tags need no state of their own.
    enum scan_state { BODY, ATTRIBUTES, OUTPUT_SHORTHAND };

    token_type scan_body();
    token_type scan_words(char16_t c);
    token_type scan_tag();
    token_type scan_attribute();
    token_type scan_output_shorthand();
    char16_t skip_to_tag_end(char16_t c);
    token_type scan_until(const char16_t* terminator, token_type result);
    token_type scan_doctype();
    token_type scan_entity_decl();
    token_type scan_value();
    token_type scan_shorthand_value();
    token_type scan_paren_value();
    // After "&": appends the decoded reference, or the text as written.
    void scan_entity();

    char16_t get();
    // Held back characters are read again last in, first out.
    // note: at most two are ever held: a "<" and the character after it.
    void push_back(char16_t c) {
        if (held < 2) pushed[held++] = c;
    }
    void append(char16_t c) {
        if (length == size_t(buffer.size())) grow(1);
        buffer.head()[length++] = c;
    }
    void append(wchars s) {
        if (length + s.length > size_t(buffer.size())) grow(s.length);
        for (char16_t c : s) buffer.head()[length++] = c;
    }
    void grow(size_t n);
    wchars text() const { return wchars(buffer.head(), length); }
    void append_code_point(unsigned cp);
    // Appends the run of plain text the run reader has up to a stop
    // character; nothing without a reader or while characters are held.
    void append_run(const bool* stop);
    void set_attr_name(const char* name);
    void mark_selection();
    bool value_ends_with(wchars s, bool ignore_case = false) const;
    static void add_name_char(char* buf, size_t& len, char16_t c);

    instream<char16_t>& input;
    entity_resolver resolver;
    entity_registrar registrar;
    scan_state state = BODY;
    // The token's text: the first `length` units of `buffer`, which only grows.
    array<char16_t> buffer;
    size_t length = 0;
    char tag_name[max_name + 1];
    size_t tag_name_length = 0;
    char attr_name[max_name + 1];
    size_t attr_name_length = 0;
    char16_t pushed[2] = {};
    unsigned held = 0;
    bool word_mode = false;
    size_t expanded = 0; // resolver text used so far
    run_reader take_run = nullptr;
    void* run_source = nullptr;
};

} // namespace tool::markup
