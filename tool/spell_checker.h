#pragma once
// Spell checking through the platform. A factory makes one checker per
// language; a checker reports the misspelled words of a text and suggests
// corrections. The platform's implementation lives in platform/spell/.
#include <functional>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {

// The action a checker reports for a misspelled word.
enum : int { SPELL_CORRECTIVE_ACTION = 3 };

class spell_checker : public resource {
public:
    // (action, start, length, replacement): start and length are UTF-16
    // offsets into the text checked.
    using report = std::function<void(int, int, int, wchars)>;
    // Reports every misspelled word of the text; true when none was.
    virtual bool check(wchars text, const report& r) = 0;
    // At most six suggestions for the word.
    virtual array<ustring> guesses(wchars word) = 0;
};

class spell_checker_factory : public resource {
public:
    // A new factory of the platform's checkers.
    static handle<spell_checker_factory> create_factory();
    // The checker of a language tag ("en-US"; a bare "en" takes the first
    // dictionary of the language); null when the platform has none. One
    // checker per language is made and kept.
    virtual handle<spell_checker> create(wchars language) = 0;
};

} // namespace tool
