#pragma once
// The stock style bag: the rules every document gets before its own, kept by
// a process-wide stock document.
#include "tool/string.h"

namespace html {

class style_bag;

struct application {
    // The stock bag, made (and its sheet parsed) on first use.
    static style_bag* stock_styles();
    // Appends to (append) or replaces the stock sheet with UTF-8 text.
    static void set_stock_styles(tool::chars text, bool append);
    // Releases the stock document.
    static void destroy_stock_styles();
};

} // namespace html
