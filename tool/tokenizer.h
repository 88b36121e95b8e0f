#pragma once
// tool::tokenz splits 8-bit text into words, separator characters and quoted
// strings with replaceable character sets; tool::style_parser and
// tool::parse_named_values read configuration-style definitions with it:
//   box { margin: 1 2; color: red }      name box, margin = "12", color = "red"
//   color: red; size: 12px               color = "red", size = "12px"
#include "tool/hash_table.h"
#include "tool/string.h"

namespace tool {

class tokenz {
public:
    enum cvt_flag { cvt_keep = 0, cvt_upper = 1, cvt_lower = 2 };
    enum token_type { TT_END = 0, TT_SEPARATOR = 1, TT_WORD = 2, TT_STRING = 3 };

    // note: the text is not copied and must outlive the tokenizer.
    tokenz(const char* text, size_t length, cvt_flag cvt = cvt_keep);
    tokenz(const char* begin, const char* end, cvt_flag cvt = cvt_keep);
    virtual ~tokenz() = default;

    // The next token: TT_END at the end of the input, TT_SEPARATOR (the
    // character is get_break_char()), TT_WORD or TT_STRING. An unterminated
    // string at the end of the input comes back as a word.
    int token();
    // The text of the last token, case-converted unless it is an
    // unterminated string.
    string token_value() const;
    // The next token() reads the last token again.
    void push_back() { pos = last_pos; }

    // The separator of the last token, or the separator or quote that ended
    // the last word; 0 otherwise.
    char get_break_char() const { return break_char; }
    char get_quote_char() const { return last_quote; }

    void set_white_chars(const char* set) { white_chars = set; }
    void set_break_chars(const char* set) { break_chars = set; }
    void set_quote_chars(const char* set) { quote_chars = set; }
    void set_escape_char(char c) { escape_char = c; }
    // "//" to the end of the line, "/*" to "*/"; both off unless set.
    void set_comments(bool line, bool block) {
        line_comments = line;
        block_comments = block;
    }

    // The index of c in the zero-terminated set, or -1.
    static int sindex(char c, const char* set);

    // At an enabled comment opener: consumes it and answers 1 for a line
    // comment, 2 for a block comment; else 0.
    int is_comment_start();
    // Skips the rest of a comment of that kind.
    void skip_comment(int kind);

private:
    enum { between = 0, in_word = 1, in_string = 2 };
    int state = between;
    cvt_flag cvt;
    char quote = 0; // the quote that opened the current string
    string text;
    const char* input_start;
    const char* input_end;
    const char* pos;
    const char* token_start;
    const char* last_pos; // where the last token() began
    string white_chars{" \t\r"};
    string break_chars{",;=\n"};
    string quote_chars{"'\""};
    char escape_char = 0;
    char break_char = 0;
    char last_quote = 0;
    bool line_comments = false;
    bool block_comments = false;
};

// Reads named definitions: a name, then key and value pairs in braces; the
// words and strings of a value are joined without spaces.
class style_parser : public tokenz {
public:
    style_parser(const char* text, size_t length);
    // True when a definition ending in "}" was read; the pairs read before a
    // malformed part stay in the table.
    bool parse_style_def(string& name, dictionary<string, string>& table);
};

// "key: value; key: value": one word or string per value. True when the
// parse reached the end of the text; pairs read before a stop stay stored.
bool parse_named_values(chars text, dictionary<string, string>& table);
bool parse_named_values(wchars text, dictionary<string, ustring>& table);

} // namespace tool
