#pragma once
// html::tag: what the document model asks of the tag table: a tag's name,
// its layout type and its content model, by id. Ids of the static tags are
// fixed; code uses them as constants.
// todo: tags registered by name, parsing models and per-tag default styles.
#include "html/dom/types.h"
#include "tool/string.h"

namespace html {

class tag {
public:
    enum TAG_TYPE : unsigned {
        TAG_UNKNOWN = 0,
        TAG_INLINE_BLOCK = 1,
        TAG_BLOCK = 2,
        TAG_INLINE = 3,
        TAG_TABLE = 4,
        TAG_TABLE_BODY = 5,
        TAG_TABLE_ROW = 6,
        TAG_TABLE_CELL = 7,
        TAG_INFO = 8,
    };
    enum CMODEL_TYPE : unsigned {
        CMODEL_BLOCKS = 0,
        CMODEL_INLINES = 1,
        CMODEL_TRANSPARENT = 2,
        CMODEL_TEXT = 3,
        CMODEL_EMPTY = 5,
    };
    // Static tag ids used by the model.
    enum ID : unsigned {
        UNKNOWN = 0,
        BR = 22,
        BUTTON = 25,
        PLAINTEXT = 30,
        TERMINAL = 31,
        P = 32,
        TEXT = 33,
        BEFORE = 34, // "::before"
        AFTER = 35,  // "::after"
        MARKER = 36, // "::marker"
        SHADE = 37,  // "::shade"
        DIV = 44,
        HTML = 66,
        BODY = 67,
        TD = 70,
        TH = 71,
        OPTION = 88,
        SPAN = 96,
        POPUP = 102,
        SVG = 125,
        FRAGMENT = 145,
    };

    // The lower-case name; ids outside the table answer tag 0's name.
    static tool::string symbol_name(unsigned id);
    // Ids outside the table are inline with block content models.
    static TAG_TYPE type(unsigned id);
    static CMODEL_TYPE content_model(unsigned id);
};

} // namespace html
