#include "html/behaviors/passport.h"
#include "api/ostrel.h"
#include "html/view/view.h"

namespace html {

uint64_t passport_atom(const char* name) {
    const OSTREL_API* api = view::plugin_api;
    return api && api->OstrelAtomValue_api && name ? api->OstrelAtomValue_api(name) : 0;
}

} // namespace html
