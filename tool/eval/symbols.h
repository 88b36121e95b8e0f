#pragma once
// Names in compiled code are symbol ids: indexes into one process-wide pool
// of interned UTF-16 names. Ids never change and the pool only grows. The
// first fifteen ids are fixed because the evaluator recognises the built-in
// functions and string members by number.
#include "tool/string.h"

namespace tool::eval {

enum symbol_e : unsigned {
    SYM_UNKNOWN = 0,
    SYM_LENGTH = 1,
    SYM_TO_UPPER = 2,
    SYM_TO_LOWER = 3,
    SYM_INT = 4,
    SYM_FLOAT = 5,
    SYM_MIN = 6,
    SYM_MAX = 7,
    SYM_LIMIT = 8,
    SYM_SUBSTR = 9,
    SYM_RGB = 10,
    SYM_RGBA = 11,
    SYM_PIXELS = 12,
    SYM_COMPARE = 13,
    SYM_TO_URL = 14,
};

// Makes sure the fixed names hold their ids. note: the pool is built, fixed
// names first, by a thread-safe static initialisation, so no other name can
// take one of their ids whatever thread asks first.
void init_symbols();

// The id of the name (exact, case-sensitive), interned when new.
unsigned symbol_id(wchars name);
// The id's name; the empty string for an id never issued.
ustring symbol_name(int id);

} // namespace tool::eval
