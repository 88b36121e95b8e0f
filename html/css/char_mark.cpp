#include "html/css/char_mark.h"
#include "tool/ternary_tree.h"

namespace html {

tool::ternary_tree<char>& span_class_vocabulary() {
    static tool::ternary_tree<char> names; // ignores case
    return names;
}

unsigned char span_class_idx(tool::chars name) {
    unsigned id = span_class_vocabulary().find_or_insert(name);
    return id < 255 ? (unsigned char)id : 0;
}

bool mark_has_class_id(char_mark_t m, unsigned char id) {
    for (; m && id; m >>= 8)
        if ((m & 0xFF) == id) return true;
    return false;
}

int span_class_count(char_mark_t m) {
    int n = 0;
    for (; m & 0xFF; m >>= 8) ++n;
    return n;
}

char_mark_t add_span_class_id(char_mark_t m, unsigned char id) {
    if (id == 0 || (m >> 56) != 0 || mark_has_class_id(m, id)) return m;
    return (m << 8) | id;
}

char_mark_t remove_span_class_id(char_mark_t m, unsigned char id) {
    if (id == 0) return m;
    for (int p = 0; p < 8; ++p) {
        unsigned b = unsigned(m >> (8 * p)) & 0xFF;
        if (b == 0) break;
        if (b == id) {
            char_mark_t below = p ? m & ((char_mark_t(1) << (8 * p)) - 1) : 0;
            char_mark_t above = p < 7 ? (m >> (8 * (p + 1))) << (8 * p) : 0;
            return below | above;
        }
    }
    return m;
}

char_mark_t apply_span_class(char_mark_t m, tool::slice<tool::chars> names) {
    for (tool::chars n : names) m = add_span_class_id(m, span_class_idx(n));
    return m;
}

char_mark_t remove_span_class(char_mark_t m, tool::slice<tool::chars> names) {
    if (names.is_empty()) return 0;
    for (tool::chars n : names) m = remove_span_class_id(m, span_class_idx(n));
    return m;
}

bool mark_id_contains_class(char_mark_t m, tool::chars name) {
    if (m == 0) return false;
    return mark_has_class_id(m, span_class_idx(name));
}

tool::array<tool::string> span_class_names(char_mark_t m) {
    tool::array<tool::string> out;
    for (; m & 0xFF; m >>= 8) {
        const char* s = span_class_vocabulary().name_of(unsigned(m & 0xFF));
        out.push(s ? tool::string(s) : tool::string());
    }
    return out;
}

} // namespace html
