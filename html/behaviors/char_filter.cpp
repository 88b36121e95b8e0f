// The compiled character filter of the text controls.
#include "html/behaviors/char_filter.h"

namespace html::behavior {

bool char_filter::accepts(const tool::ustring& f, uint32_t c) {
    if (!f.length()) return true;
    if (!table || f.chars() != text.chars()) {
        text = f;
        table = std::make_shared<std::bitset<65536>>();
        tool::wchars s = f.chars();
        size_t i = 0;
        const bool invert = s.length && s[0] == u'^';
        if (invert) {
            table->set();
            i = 1;
        }
        auto mark = [&](char16_t a, char16_t b) {
            for (uint32_t k = a; k <= b; ++k) table->set(k, !invert);
        };
        while (i < s.length) {
            if (i + 2 < s.length && s[i + 1] == u'~') {
                if (s[i + 2] >= s[i]) mark(s[i], s[i + 2]);
                i += 3;
            } else if (s[i] == u'\\') {
                if (i + 1 >= s.length) break;
                mark(s[i + 1], s[i + 1]);
                i += 2;
            } else {
                mark(s[i], s[i]);
                ++i;
            }
        }
    }
    // Characters beyond the table are listed by no range: in the set only when it is inverted.
    if (c > 0xFFFF) return text.length() && text.chars()[0] == u'^';
    return table->test(c);
}

} // namespace html::behavior
