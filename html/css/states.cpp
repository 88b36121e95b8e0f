#include "html/css/states.h"
#include "tool/hash_table.h"

namespace html {

namespace {
const struct {
    const char* name;
    unsigned bit;
} state_names[] = {
    {"link", 0},          {"hover", 1},          {"active", 2},       {"focus", 3},
    {"visited", 4},       {"current", 5},        {"checked", 6},      {"disabled", 7},
    {"read-only", 8},     {"readonly", 8},       {"expanded", 9},     {"collapsed", 10},
    {"incomplete", 11},   {"animating", 12},     {"focusable", 13},   {"anchor", 14},
    {"synthetic", 15},    {"owns-popup", 16},    {"tab-focus", 17},   {"empty", 18},
    {"busy", 19},         {"drag-over", 20},     {"drop-target", 21}, {"drag-source", 24},
    {"drop-marker", 25},  {"popup", 27},         {"ltr", 28},         {"rtl", 29},
    {"ready", 30},        {"unchecked", 31},     {"invalid", 32},     {"selected", 35},
    {"blur-behind", 54},  {"window-root", 55},   {"owns-focus", 56},  {"content-non-editable", 57},
    {"content-editable", 58}, {"node", 59},      {"has-children", 61}, {"has-child", 62},
};

const tool::hash_table<tool::string, uint64_t>& state_table() {
    static const tool::hash_table<tool::string, uint64_t> table = [] {
        tool::hash_table<tool::string, uint64_t> t(32);
        for (const auto& s : state_names) t(tool::string(s.name)) = uint64_t(1) << s.bit;
        return t;
    }();
    return table;
}
} // namespace

bool parse_state_flag(tool::chars name, uint64_t& out) {
    const auto& table = state_table();
    int i = table.find_index(name, tool::elf_hash(name.start, name.length));
    if (i < 0) return false;
    out = table[i];
    return true;
}

bool parse_state_flag(tool::chars name, ui_state& out) { return parse_state_flag(name, out.bits); }

} // namespace html
