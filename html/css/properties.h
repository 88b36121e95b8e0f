#pragma once
// html::cssa: the process-wide table of CSS property names. Ids are fixed for
// the registered properties, 0 ("direction") to 240 ("zoom"), and code uses
// them as constants; names met later (properties of no known name in style
// sheets) get the next ids. Names are compared exactly: "Display" is not
// "display". Each id carries the STYLE_CHANGE_TYPE that a change of the
// property causes.
#include "html/dom/types.h"
#include "tool/string.h"

namespace html {

class cssa {
public:
    static constexpr unsigned no_property = 0xFFFFFFFF;

    // The id of a name, interning it when new (with CHANGE_NONE); an existing
    // name keeps its change type. no_property when the table is full. Holds
    // tool::lock.
    static unsigned symbol(const char* name);
    // The same for a name that need not be followed by a NUL.
    static unsigned symbol(tool::chars name);
    // The same, then the change type becomes `t`.
    static unsigned symbol(const char* name, STYLE_CHANGE_TYPE t);
    // The id without interning; no_property when the name is unknown.
    static unsigned lookup(const char* name);
    static unsigned lookup(tool::chars name);
    // The name of an id; an id past the table gives the name of id 0, and
    // no_property the empty string.
    static tool::string symbol_name(unsigned id);
    // CHANGE_NONE for ids outside the table.
    static STYLE_CHANGE_TYPE symbol_change_type(unsigned id);
    // Registers the built-in properties; called by init_symbols.
    static void init();
};

} // namespace html
