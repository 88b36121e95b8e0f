#pragma once
// Font matching over fontconfig. fontconfig always answers something (it
// substitutes a neighbour for a name it does not have), so a match by name
// counts only when the face's family is the name asked, case ignored.
// Faces are opened once per file and kept for the process.
#include <functional>
#include "platform/fonts/face.h"
#include "tool/string.h"

namespace fonts {

// Starts reading the font configuration and the installed fonts' caches, and
// opening the faces of "sans-serif" and "monospace" (some milliseconds), on a
// helper thread, so that a process can set up its windows meanwhile; the
// first lookup waits for it. Without this call the first lookup reads them.
void load_in_background();
// Returns once that helper has finished (at once when none started): until
// then it reads the environment, which must not change meanwhile.
void wait_for_background_load();
// Whether a family of that name is installed. Answers are remembered by
// name (case ignored) until forget_families.
bool family_exists(tool::chars family);
// Drops the remembered answers of family_exists, match_family and
// generic_family: the set of installed fonts changed.
void forget_families();
// The installed face of that family nearest the weight and italic flag; null
// when the family is not installed. Remembered as family_exists's answers are.
tool::handle<face> match_family(tool::chars family, int weight, bool italic);
// The face fontconfig's "sans-serif" matches, nearest the style: the last resort.
tool::handle<face> match_default(int weight, bool italic);
// The family fontconfig chooses for a generic name ("sans-serif", "cursive"...);
// empty when none is installed. Remembered as family_exists's answers are.
tool::ustring generic_family(tool::chars generic);
// A face that has the character, chosen by character coverage, then the
// language (e.g. "zh-tw", may be empty), then the style; null when no
// installed face has it.
tool::handle<face> match_character(int weight, bool italic, tool::chars language, unsigned code_point);
// Every installed family once, sorted; stops when `accept` answers true and
// answers that.
bool each_family(const std::function<bool(tool::chars)>& accept);

} // namespace fonts
