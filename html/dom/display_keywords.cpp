#include "html/dom/display_keywords.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

namespace {
const struct {
    const char16_t* word;
    int32_t code;
} display_words[] = {
    {u"none", 0},
    {u"inline", 1},
    {u"inline-block", 2},
    {u"block", 3},
    {u"contents", 4},
    {u"list-item", 5},
    {u"table", 6},
    {u"inline-table", 7},
    {u"table-body", 8},
    {u"table-row-group", 8},
    {u"table-header-group", 8},
    {u"table-footer-group", 8},
    {u"table-row", 9},
    {u"table-cell", 10},
};

const tool::value::enum_row float_rows[] = {{0, u"none"}, {1, u"left"}, {2, u"right"}};
const tool::value::enum_def float_def = {u"float", float_rows, 3};
} // namespace

bool parse_display(tool::wchars text, int32_t& code) {
    if (tool::equal_ignore_case(text, u"inherit")) {
        code = INHERIT_INT;
        return true;
    }
    for (const auto& w : display_words)
        if (tool::equal_ignore_case(text, w.word)) {
            code = w.code;
            return true;
        }
    return false;
}

tool::value float_to_value(int32_t code) {
    if (code == INHERIT_INT) return tool::value::make_null(tool::value::NULL_INHERIT);
    if (code == UNDEFINED_INT) return tool::value();
    return tool::value::make_enum(&float_def, unsigned(code));
}

} // namespace html
