#pragma once
// qjs::hruntime: the calling thread's script runtime, as far as the host API
// asks it for atoms. todo: the script runtime fills this in.
#include <cstdint>
#include "tool/string.h"
#include "tool/value.h"

namespace qjs {

class hruntime {
public:
    // The calling thread's runtime, made on first use.
    static hruntime& current();
    // The atom of the UTF-8 name, made when new; 0 when the runtime has none.
    uint32_t symbol_of(tool::chars name);
    // The whole UTF-8 name of the atom; empty when the runtime has none.
    tool::string symbol_name_a(uint32_t atom);
    // The runtime's global variables, seen by every context of the thread:
    // set (replacing an earlier value of the name) / remove; false when the
    // runtime cannot / had no such global.
    bool set_global_variable(tool::chars name, const tool::value& v);
    bool remove_global_variable(tool::chars name);
};

} // namespace qjs
