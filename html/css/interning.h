#pragma once
// Interning of the texts that computed styles hold, so that equal texts share
// one string and styles compare them by pointer.
#include "tool/pool.h"
#include "tool/string.h"

namespace html {

// A document's pool of font-family lists, compared ignoring letter case.
using family_pool = tool::pool<tool::ustring, tool::ustring_ignore_case>;

// The pooled list equal to `family` ignoring case, stored first when missing:
// the first form stored wins. Holds the pool's mutex throughout.
inline tool::ustring intern_family(family_pool& pool, const tool::ustring& family) {
    return pool.intern(family);
}

} // namespace html
