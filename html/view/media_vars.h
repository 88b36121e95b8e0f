#pragma once
// The process-wide default media variables that every new view copies.
// todo: the defaults themselves and media queries come with the media variables.
#include "tool/hash_table.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

struct media_vars_provider {
    // The defaults, made on first use. note: change them under tool::lock().
    static tool::dictionary<tool::string, tool::value>& media_vars();
};

} // namespace html
