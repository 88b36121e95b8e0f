#pragma once
// The built-in resource archive: the project's own style sheets, documents,
// icons and scripts, packed from resources/ into constant data of the program
// when it is built.
#include "tool/slice.h"
#include "tool/string.h"

// The bytes of the named item of the built-in archive (letter case does not
// matter), or an empty slice when there is no such item. The bytes live as
// long as the process.
tool::bytes get_resource(const char16_t* name);

// The stock style sheet: the bytes of "ux-master.css" and that name. The
// bytes are empty when the archive lacks it.
struct stock_style_resource {
    tool::bytes data;
    const char16_t* name;
};
stock_style_resource get_stock_style_resource();
