#pragma once
// The process's one spell-checker factory, shared by the text editors: made
// on first use over the platform's checkers (tool::spell_checker_factory).
#include "tool/spell_checker.h"

namespace html::behavior {

// The command of a context menu's suggestion: its text replaces the word the
// menu was opened on.
constexpr const char16_t* REPLACE_WORD_COMMAND = u"edit:replace-word";

tool::spell_checker_factory* get_spell_checker_factory();
// The checker of the language; null when the platform has no dictionary.
tool::handle<tool::spell_checker> spell_checker_for(tool::wchars language);

} // namespace html::behavior
