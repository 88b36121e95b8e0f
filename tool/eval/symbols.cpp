/*
 * Maps names to ids and back through one shared pool, filled with the built-in names on first use.
 */
#include "tool/eval/symbols.h"
#include "tool/pool.h"

namespace tool::eval {

namespace {

using symbol_pool = pool<ustring, pool_traits<ustring>>;

symbol_pool& symbols() {
    static symbol_pool* p = [] {
        static symbol_pool pool(36);
        // Order must match symbol_e: "length" is second, so it gets id 1, SYM_LENGTH.
        static const char16_t* const fixed[] = {
            u"unknown", u"length", u"toUpper", u"toLower", u"int",    u"float",   u"min",   u"max",
            u"limit",   u"substr", u"rgb",     u"rgba",    u"pixels", u"compare", u"toUrl",
        };
        for (const char16_t* name : fixed) pool.intern(ustring(name));
        return &pool;
    }();
    return *p;
}

} // namespace

void init_symbols() { symbols(); }

unsigned symbol_id(wchars name) {
    symbol_pool& p = symbols();
    ustring key(name);
    // Held across lookup and insertion, so threads adding the same name get one id.
    critical_section cs(p.guard);
    return unsigned(p.get_index(key, true));
}

ustring symbol_name(int id) { return symbols()[id]; }

} // namespace tool::eval
