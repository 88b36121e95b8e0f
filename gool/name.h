#pragma once
// gool::name: the process-wide pool of interned 8-bit names. Names compare
// case-insensitively ("Foo" and "foo" are one name) and keep the spelling
// seen first. Ids count from 0 in order of first insertion.
#include "tool/string.h"

namespace gool {

class name {
public:
    static constexpr unsigned undefined = 0xFFFFFFFF;
    static constexpr unsigned special = 0xFFFFFFFE; // a marker some tables use

    // The id of a name, inserting it when unknown; `undefined` when the pool is full.
    static unsigned symbol(const char* s);
    static unsigned symbol(tool::chars s);
    static unsigned symbol(const tool::string& s) { return symbol(s.chars()); }
    // The name of an id as first spelled; the reserved codes and ids past the
    // last name give the name of id 0, an empty pool the empty string.
    static tool::string symbol_name(unsigned id);
    // The first character of symbol_name(id), without copying the name; 0
    // for an empty name.
    static char first_char(unsigned id);
};

} // namespace gool
