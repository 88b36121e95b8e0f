/*
 * Cuts text into tokens by testing each byte against replaceable character sets, and builds two
 * readers of key and value pairs on that. token() is a small state machine: it starts between
 * tokens, enters a word or a string, and leaves its result in the text, state and break character
 * that token_value() and get_break_char() read afterwards. Those belong to the latest call, so
 * callers must take a value before asking for the next token. Both readers set their character
 * sets before the first token and store each pair as soon as it is complete.
 */
#include "tool/tokenizer.h"

namespace tool {

tokenz::tokenz(const char* text, size_t length, cvt_flag cvt) : tokenz(text, text + (text ? length : 0), cvt) {}

// A null begin makes the range empty, so the first token() answers TT_END.
tokenz::tokenz(const char* begin, const char* end, cvt_flag cvt)
    : cvt(cvt), input_start(begin), input_end(begin ? end : begin), pos(begin), token_start(begin),
      last_pos(begin) {}

int tokenz::sindex(char c, const char* set) {
    // A zero byte belongs to no set, so one inside the input counts as an ordinary word character.
    if (!c || !set) return -1;
    for (int i = 0; set[i]; ++i)
        if (set[i] == c) return i;
    return -1;
}

int tokenz::token() {
    last_pos = pos;
    if (pos >= input_end) return TT_END;
    break_char = 0;
    last_quote = 0;
    text.clear();
    state = between;
    while (pos < input_end) {
        char c = *pos;
        // Comments are looked for only between tokens: in "a//b" the slashes are part of the word.
        if (state == between && (line_comments || block_comments)) {
            if (int kind = is_comment_start()) {
                skip_comment(kind);
                continue;
            }
        }
        // Inside quotes a separator is plain text. After a word it stays unread, so "a:" gives the
        // word with break character ':' and then the separator itself.
        if (sindex(c, break_chars.c_str()) >= 0) {
            if (state == in_string) {
                text += c;
                ++pos;
                continue;
            }
            break_char = c;
            if (state == in_word) return TT_WORD; // the separator is read next
            ++pos;
            return TT_SEPARATOR;
        }
        if (sindex(c, quote_chars.c_str()) >= 0) {
            if (state == in_word) {
                break_char = c;
                return TT_WORD;
            }
            ++pos;
            // Only the quote that opened the string closes it, so "it's" in double quotes keeps
            // its apostrophe. Two quotes in a row give an empty TT_STRING.
            if (state == between) {
                state = in_string;
                quote = last_quote = c;
                token_start = pos;
                continue;
            }
            if (c == quote) {
                state = between;
                return TT_STRING;
            }
            text += c;
            continue;
        }
        if (sindex(c, white_chars.c_str()) >= 0) {
            ++pos;
            // White space that ends a word is consumed and leaves the break character 0.
            if (state == in_word) return TT_WORD;
            if (state == in_string) text += c;
            continue;
        }
        // The next byte is taken without any test, so an escaped separator, quote or space joins
        // the token. As the last byte of the input, the escape character stands for itself.
        if (escape_char && c == escape_char && pos + 1 < input_end) {
            if (state == between) {
                state = in_word;
                token_start = pos;
            }
            text += pos[1];
            pos += 2;
            continue;
        }
        if (state == between) {
            state = in_word;
            token_start = pos;
        }
        text += c;
        ++pos;
    }
    // An unterminated string keeps the state in_string, by which token_value() knows to leave its
    // case alone.
    return state == between ? TT_END : TT_WORD;
}

string tokenz::token_value() const {
    if (state == in_string || cvt == cvt_keep) return text;
    string s = text;
    if (cvt == cvt_upper) s.to_upper();
    else s.to_lower();
    return s;
}

int tokenz::is_comment_start() {
    if (input_end - pos < 2 || pos[0] != '/') return 0;
    if (line_comments && pos[1] == '/') {
        pos += 2;
        return 1;
    }
    if (block_comments && pos[1] == '*') {
        pos += 2;
        return 2;
    }
    return 0;
}

void tokenz::skip_comment(int kind) {
    if (kind == 1) {
        while (pos < input_end && *pos != '\n') ++pos;
        // The newline stays unread because it may be a separator, as it is in the default set.
        return;
    }
    while (pos < input_end) {
        if (input_end - pos >= 2 && pos[0] == '*' && pos[1] == '/') {
            pos += 2;
            return;
        }
        ++pos;
    }
}

style_parser::style_parser(const char* text, size_t length) : tokenz(text, length) {
    set_break_chars("{}:;");
    set_white_chars(" \t\r\n");
}

// `t` is always one token ahead: joining a value reads up to the first separator, which the next
// round then judges. For "margin: 1 2;" the value becomes "12" and `t` holds the ';'. An empty
// pair of braces is a valid definition, while a key without a value fails.
bool style_parser::parse_style_def(string& name, dictionary<string, string>& table) {
    if (token() != TT_WORD) return false;
    name = token_value();
    if (token() != TT_SEPARATOR || get_break_char() != '{') return false;
    int t = token();
    for (;;) {
        if (t == TT_END) return false;
        if (t == TT_SEPARATOR) {
            if (get_break_char() == '}') return true;
            if (get_break_char() != ';') return false;
            t = token();
            continue;
        }
        string key = token_value();
        if (token() != TT_SEPARATOR || get_break_char() != ':') return false;
        t = token();
        if (t != TT_WORD && t != TT_STRING) return false;
        string value = token_value();
        while ((t = token()) == TT_WORD || t == TT_STRING) value += token_value();
        table[key] = value;
    }
}

namespace {
// Reads pairs with `store(key, value)`; true when the text ended cleanly.
template <typename F> bool read_named_values(chars text, const char* quotes, F&& store) {
    tokenz tz(text.start, text.length);
    tz.set_break_chars(";:{}");
    tz.set_white_chars(" \t\r\n");
    tz.set_quote_chars(quotes);
    tz.set_escape_char('\x01');
    for (;;) {
        int t = tz.token();
        if (t == tokenz::TT_END) return true;
        if (t == tokenz::TT_SEPARATOR && tz.get_break_char() == ';') continue;
        if (t != tokenz::TT_WORD) return false;
        string key = tz.token_value();
        if (tz.token() != tokenz::TT_SEPARATOR || tz.get_break_char() != ':') return false;
        t = tz.token();
        if (t != tokenz::TT_WORD && t != tokenz::TT_STRING) return false;
        store(key, tz.token_value());
    }
}
} // namespace

bool parse_named_values(chars text, dictionary<string, string>& table) {
    // With no quote characters set, quotes are ordinary parts of a word and do not protect spaces.
    return read_named_values(text, "", [&](const string& k, const string& v) { table[k] = v; });
}

bool parse_named_values(wchars text, dictionary<string, ustring>& table) {
    // The tokenizer keeps pointers into this copy, so it must live until the parse is done.
    string utf8(text);
    return read_named_values(utf8.chars(), "'\"", [&](const string& k, const string& v) { table[k] = ustring(v); });
}

} // namespace tool
