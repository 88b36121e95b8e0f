#pragma once
// tool::eval::conduit: a compiled expression. The parser fills it once; after
// that it is only read, by evaluators and by the style code that stores it
// inside lengths and media rules (which also keep its hash, generation and
// last result).
#include "tool/value.h" // note: before pool.h, whose traits look tool::hash(value) up at definition
#include "tool/array.h"
#include "tool/object.h"
#include "tool/pool.h"
#include "tool/string.h"

namespace tool::eval {

class conduit : public object {
public:
    explicit conduit(conduit* parent = nullptr) : parent(parent) {}

    unsigned type_code() override { return 0xFFFFFFFFu; }

    // The index of a literal equal to `v` (strict equality), added when new.
    unsigned literal_index(const value& v);
    // A copy of literal i; undefined for an index out of range.
    value literal(int i) const { return literals[i]; }

    pool<value, pool_traits<value>> literals{36};
    array<unsigned char> code;
    unsigned hash = 0;     // 0: not computed yet
    int generation = -1;   // of the last media evaluation
    bool result = false;   // of the last media evaluation
    handle<conduit> parent; // an enclosing condition
    string url;
};

} // namespace tool::eval
