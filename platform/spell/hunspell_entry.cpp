// Hunspell's entry points, bound on first use (tool/lazy_library.h): only a
// field that checks its spelling needs it.
#include <hunspell/hunspell.h>
#include "tool/lazy_library.h"

namespace {

tool::lazy_library hunspell_library(OSTREL_SONAME_HUNSPELL);

} // namespace

LAZY_ENTRY(hunspell_library, Hunhandle*, Hunspell_create, (const char* affpath, const char* dpath), (affpath, dpath))
LAZY_ENTRY(hunspell_library, void, Hunspell_destroy, (Hunhandle* pHunspell), (pHunspell))
LAZY_ENTRY(hunspell_library, char*, Hunspell_get_dic_encoding, (Hunhandle* pHunspell), (pHunspell))
LAZY_ENTRY(hunspell_library, int, Hunspell_spell, (Hunhandle* pHunspell, const char* word), (pHunspell, word))
LAZY_ENTRY(hunspell_library, int, Hunspell_suggest, (Hunhandle* pHunspell, char*** slst, const char* word), (pHunspell, slst, word))
LAZY_ENTRY(hunspell_library, void, Hunspell_free_list, (Hunhandle* pHunspell, char*** slst, int n), (pHunspell, slst, n))
