// css_istream::parse_value: a single-token value reader on the stream itself.
#include "html/css/css_istream.h"
#include "gool/color.h"
#include "html/css/size_v.h"
#include "html/css/value_tokens.h"
#include "tool/value.h"

namespace html {

bool css_istream::parse_value(tool::value& out) {
    using V = tool::value;
    out.clear();
    uint32_t t = a_token();
    // A view of the stream's buffer, which the next token overwrites, so it is used before
    // skip_declaration() moves on.
    tool::wchars text = token_text();
    switch (t) {
    case T_END:
        return true;
    case ';':
    case ',':
    case '}':
        // The terminator goes back for the caller to read; T_END needs no push_back(), as nothing
        // was passed.
        push_back();
        return true;
    case T_NAME:
        // The order decides: a colour name wins over a length keyword, and a word that is neither
        // becomes a string.
        if (text == tool::wchars(u"none"))
            out = V::make_null(V::NULL_NONE);
        else if (text == tool::wchars(u"inherit"))
            out = V::make_length(V::INHERIT, size_v::KEYWORD);
        else if (value_tokens::color(text, out)) {
            if (out.raw() == gool::color_v::system(gool::SC_CURRENTCOLOR).word)
                out = V::make_function(tool::ustring(u"currentcolor"));
        } else if (!value_tokens::length(text, out))
            out = V(text);
        return true;
    case T_LIBRARY:
        out = value_tokens::library(text);
        return true;
    case T_COLOR:
        if (value_tokens::color(text, out)) return true;
        break;
    default:
        if (value_tokens::plain_token(t, text, url, true, out)) return true;
        break;
    }
    // A helper that answered false may have written to out.
    out.clear();
    value_tokens::skip_declaration(*this);
    return false;
}

} // namespace html
