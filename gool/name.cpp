#include "gool/name.h"
#include "tool/mutex.h"
#include "tool/ternary_tree.h"

namespace gool {

namespace {
// Room for about a million names (64 MB of nodes); the bound keeps hostile
// content from growing the process without end. A name that no longer fits
// gets `undefined`, and the attribute reader then keeps the name's own text.
constexpr uint32_t max_nodes = 1u << 22;

// note: used only under tool::lock().
tool::ternary_tree<char>& pool() {
    static tool::ternary_tree<char> tree(tool::ternary_tree<char>::letter_case::fold, max_nodes);
    return tree;
}
} // namespace

unsigned name::symbol(const char* s) { return symbol(tool::chars(s)); }

unsigned name::symbol(tool::chars s) {
    tool::critical_section guard(tool::lock());
    unsigned number = pool().find_or_insert(s); // counted from 1, 0 when full
    return number ? number - 1 : undefined;
}

namespace {
// note: used only under tool::lock(). The reserved codes and ids past the
// last name read as id 0.
const char* name_in_pool(unsigned id) {
    return id < unsigned(pool().size()) ? pool().name_of(id + 1) : pool().name_of(1);
}
} // namespace

tool::string name::symbol_name(unsigned id) {
    tool::critical_section guard(tool::lock());
    const char* s = name_in_pool(id);
    return s ? tool::string(s) : tool::string();
}

char name::first_char(unsigned id) {
    tool::critical_section guard(tool::lock());
    const char* s = name_in_pool(id);
    return s ? s[0] : 0;
}

} // namespace gool
