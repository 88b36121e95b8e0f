#include "html/dom/tag.h"

namespace html {

namespace {
struct tag_row {
    const char* name; // lower case
    unsigned char type;
    unsigned char content_model;
};

// The static tags in id order.
const tag_row rows[] = {
    {"_unknown", 3, 1}, // 0
    {"tt", 3, 1}, // 1
    {"i", 3, 1}, // 2
    {"b", 3, 1}, // 3
    {"u", 3, 1}, // 4
    {"strike", 3, 1}, // 5
    {"s", 3, 1}, // 6
    {"q", 3, 1}, // 7
    {"del", 3, 2}, // 8
    {"ins", 3, 2}, // 9
    {"big", 3, 1}, // 10
    {"small", 3, 1}, // 11
    {"sub", 3, 1}, // 12
    {"sup", 3, 1}, // 13
    {"em", 3, 1}, // 14
    {"strong", 3, 1}, // 15
    {"dfn", 3, 1}, // 16
    {"code", 3, 1}, // 17
    {"samp", 3, 1}, // 18
    {"kbd", 3, 1}, // 19
    {"var", 3, 1}, // 20
    {"cite", 3, 1}, // 21
    {"br", 3, 5}, // 22
    {"input", 1, 5}, // 23
    {"output", 1, 1}, // 24
    {"button", 1, 0}, // 25
    {"select", 1, 0}, // 26
    {"textarea", 1, 3}, // 27
    {"htmlarea", 2, 0}, // 28
    {"richtext", 2, 0}, // 29
    {"plaintext", 2, 3}, // 30
    {"terminal", 2, 3}, // 31
    {"p", 2, 1}, // 32
    {"text", 2, 1}, // 33
    {"::before", 3, 1}, // 34
    {"::after", 3, 1}, // 35
    {"::marker", 3, 1}, // 36
    {"::shade", 2, 0}, // 37
    {"ul", 2, 0}, // 38
    {"ol", 2, 0}, // 39
    {"dl", 2, 0}, // 40
    {"dir", 2, 0}, // 41
    {"menu", 2, 0}, // 42
    {"pre", 2, 1}, // 43
    {"div", 2, 0}, // 44
    {"center", 2, 0}, // 45
    {"blockquote", 2, 0}, // 46
    {"dd", 2, 0}, // 47
    {"dt", 2, 0}, // 48
    {"li", 2, 0}, // 49
    {"form", 2, 0}, // 50
    {"hr", 2, 0}, // 51
    {"splitter", 2, 0}, // 52
    {"h1", 2, 1}, // 53
    {"h2", 2, 1}, // 54
    {"h3", 2, 1}, // 55
    {"h4", 2, 1}, // 56
    {"h5", 2, 1}, // 57
    {"h6", 2, 1}, // 58
    {"address", 2, 0}, // 59
    {"a", 3, 2}, // 60
    {"img", 1, 5}, // 61
    {"font", 3, 1}, // 62
    {"basefont", 8, 3}, // 63
    {"map", 8, 0}, // 64
    {"area", 8, 0}, // 65
    {"html", 2, 0}, // 66
    {"body", 2, 0}, // 67
    {"head", 8, 0}, // 68
    {"table", 4, 0}, // 69
    {"td", 7, 0}, // 70
    {"th", 7, 0}, // 71
    {"tbody", 5, 0}, // 72
    {"thead", 5, 0}, // 73
    {"tfoot", 5, 0}, // 74
    {"caption", 2, 0}, // 75
    {"col", 8, 5}, // 76
    {"colgroup", 8, 0}, // 77
    {"tr", 6, 0}, // 78
    {"title", 8, 3}, // 79
    {"isindex", 8, 3}, // 80
    {"base", 8, 3}, // 81
    {"style", 8, 3}, // 82
    {"meta", 8, 3}, // 83
    {"link", 8, 3}, // 84
    {"script", 8, 3}, // 85
    {"component", 8, 3}, // 86
    {"reactor", 8, 3}, // 87
    {"option", 2, 0}, // 88
    {"optgroup", 2, 0}, // 89
    {"options", 2, 0}, // 90
    {"widget", 2, 0}, // 91
    {"param", 8, 3}, // 92
    {"object", 1, 0}, // 93
    {"fieldset", 2, 0}, // 94
    {"legend", 2, 0}, // 95
    {"span", 3, 1}, // 96
    {"label", 3, 0}, // 97
    {"nobr", 3, 0}, // 98
    {"iframe", 2, 0}, // 99
    {"frame", 2, 0}, // 100
    {"frameset", 2, 0}, // 101
    {"popup", 2, 0}, // 102
    {"include", 2, 3}, // 103
    {"picture", 2, 0}, // 104
    {"icon", 1, 0}, // 105
    {"section", 2, 0}, // 106
    {"article", 2, 0}, // 107
    {"aside", 2, 0}, // 108
    {"hgroup", 2, 0}, // 109
    {"header", 2, 0}, // 110
    {"footer", 2, 0}, // 111
    {"main", 2, 0}, // 112
    {"pageframe", 2, 0}, // 113
    {"pagebox", 2, 0}, // 114
    {"nav", 2, 0}, // 115
    {"toolbar", 2, 0}, // 116
    {"mark", 3, 1}, // 117
    {"progress", 1, 0}, // 118
    {"meter", 1, 0}, // 119
    {"time", 3, 0}, // 120
    {"figure", 2, 0}, // 121
    {"figcaption", 2, 0}, // 122
    {"details", 2, 0}, // 123
    {"summary", 2, 0}, // 124
    {"svg", 1, 0}, // 125
    {"g", 1, 0}, // 126
    {"path", 1, 0}, // 127
    {"rect", 1, 0}, // 128
    {"circle", 1, 0}, // 129
    {"ellipse", 1, 0}, // 130
    {"line", 1, 0}, // 131
    {"polyline", 1, 0}, // 132
    {"polygon", 1, 0}, // 133
    {"switch", 1, 0}, // 134
    {"use", 1, 0}, // 135
    {"defs", 8, 0}, // 136
    {"mask", 8, 0}, // 137
    {"radialgradient", 1, 0}, // 138
    {"lineargradient", 1, 0}, // 139
    {"stop", 1, 0}, // 140
    {"video", 2, 0}, // 141
    {"source", 8, 3}, // 142
    {"canvas", 2, 3}, // 143
    {"_service", 8, 0}, // 144
    {"_fragment", 8, 0}, // 145
    {"_total", 3, 0}, // 146
};
constexpr unsigned row_count = sizeof(rows) / sizeof(rows[0]);
static_assert(row_count == tag::FRAGMENT + 2);
} // namespace

tool::string tag::symbol_name(unsigned id) {
    id = symbol_id(id);
    return tool::string(rows[id < row_count ? id : 0].name);
}

tag::TAG_TYPE tag::type(unsigned id) {
    id = symbol_id(id);
    return id < row_count ? TAG_TYPE(rows[id].type) : TAG_INLINE;
}

tag::CMODEL_TYPE tag::content_model(unsigned id) {
    id = symbol_id(id);
    return id < row_count ? CMODEL_TYPE(rows[id].content_model) : CMODEL_BLOCKS;
}

} // namespace html
