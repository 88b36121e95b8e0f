#pragma once
// qjs::xview: the script-enabled view, as far as the host API sets it up.
#include <functional>
#include "tool/slice.h"
#include "tool/string.h"

namespace qjs {

struct xview {
    // Runs first in every new document of a script-enabled view (engine
    // option 13); empty for none.
    static tool::string init_script;
};

// Runs a window-less script application from the URL, reading its bytes with
// the loader first; answers the application's exit code.
int run(const tool::string& url, std::function<tool::bytes(const tool::string& url)> loader);

} // namespace qjs
