// Escaping text for markup.
#include "html/dom/markup_escape.h"

namespace html {

namespace {

void append(tool::array<char16_t>& out, const char* ascii) {
    while (*ascii) out.push(char16_t(*ascii++));
}

} // namespace

void escape_markup_text(tool::wchars text, tool::array<char16_t>& out) {
    for (char16_t c : text) {
        switch (c) {
        case u'"': append(out, "&quot;"); break;
        case u'&': append(out, "&amp;"); break;
        case u'\'': append(out, "&apos;"); break;
        case u'<': append(out, "&lt;"); break;
        case u'>': append(out, "&gt;"); break;
        default:
            if (c < 32) {
                // Units here are 0 to 31, so the longest form, `&#31;`, fills five of the eight
                // chars and the zeros after it end the string for append. A tab (9) skips the tens
                // digit and gives `&#9;`.
                char ref[8] = {'&', '#', 0, 0, 0, 0, 0, 0};
                int n = 2;
                if (c >= 10) ref[n++] = char('0' + c / 10);
                ref[n++] = char('0' + c % 10);
                ref[n] = ';';
                append(out, ref);
            } else {
                out.push(c);
            }
        }
    }
}

tool::ustring escape_markup_text(tool::wchars text) {
    tool::array<char16_t> out;
    // Only a lower bound: each unit yields at least one, and entities make the array grow past it.
    out.reserve(int(text.length));
    escape_markup_text(text, out);
    return tool::ustring(tool::wchars(out.head(), size_t(out.size())));
}

} // namespace html
