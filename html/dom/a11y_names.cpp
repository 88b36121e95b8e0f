/*
 * Joins the texts of elements listed by id into one string, looking below the given element first
 * and around it only when that finds nothing.
 */
#include "html/dom/a11y_names.h"
#include "html/dom/element.h"

namespace html {

namespace {
// The no-break space, 0xA0, counts as white too.
bool is_white(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0xA0; }
} // namespace

tool::wchars trim_white(tool::wchars s) {
    // What remains is [a, b); for text that is all white both ends meet and the result is empty.
    size_t a = 0, b = s.length;
    while (a < b && is_white(s[a])) ++a;
    while (b > a && is_white(s[b - 1])) --b;
    return s.sub(a, b);
}

bool text_of_ids(view& v, element& el, tool::wchars ids, tool::ustring& out) {
    tool::array<char16_t> text;
    while (ids.length) {
        int sp = ids.index_of(u' ');
        tool::wchars id = sp < 0 ? ids : ids.sub(0, size_t(sp));
        if (!id.length) break;
        element* e = el.find_by_id(id, false, true);
        if (!e) e = el.find_neighbour_id(id, nullptr, false);
        if (e) {
            if (!text.is_empty()) text.push(u' ');
            text.push(trim_white(e->get_text(v).chars()));
        }
        if (sp < 0) break;
        ids = ids.sub(size_t(sp) + 1);
    }
    out = tool::ustring(text.items());
    return !out.chars().is_empty();
}

} // namespace html
