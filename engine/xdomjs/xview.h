#pragma once
// qjs::xview: the script-enabled view, as far as the host API sets it up.
#include <functional>
#include "tool/array.h"
#include "tool/slice.h"
#include "tool/string.h"

namespace qjs {

struct xview {
    // Runs first in every new document of a script-enabled view (engine
    // option 13); empty for none.
    static tool::string init_script;
};

// How a window-less run reads the bytes of a URL: false when it does not know
// the URL. The view's bootstrap loader has this form.
using url_loader = std::function<bool(tool::chars url, tool::array<unsigned char>& out)>;

// Runs a window-less script application from the URL, reading its bytes with
// the loader first; answers the application's exit code.
int run(const tool::string& url, url_loader loader);

} // namespace qjs
