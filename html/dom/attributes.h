#pragma once
// html::attr: attribute names are symbols of the global name table
// (gool::name), compared ignoring ASCII case. init() interns the built-in
// attribute names first, so that they hold the fixed ids 0 ("UNKNOWN") to 125
// ("window-state") that code uses as constants: 1 "class", 13 "lang",
// 82 "media", 88 "viewbox". Any other name gets the next id when first met.

namespace html::attr {

// Interns the built-in names in id order; called by init_symbols. Nothing may
// intern a name in gool::name before it runs.
void init();

} // namespace html::attr
