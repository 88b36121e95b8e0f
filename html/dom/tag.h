#pragma once
// html::tag: the process-wide table of element kinds. Every tag name has a
// small id; the 147 static tags hold the fixed ids 0 to 146 (code uses them as
// constants) and names met later get ids from 147 on, in order of first use.
// Per id the table keeps the lower-case name, the layout type, the parsing
// model, the content model and the tag's default declarations.
//
// Names are matched ignoring ASCII case. The reserved ids 0xFFFFFFFE and
// 0xFFFFFFFF read as tag 0 everywhere.
#include "html/dom/types.h"
#include "tool/string.h"

namespace tool {
template <typename T> class array;
template <typename K, typename V> class hash_table;
}

namespace html {

class style_prop_list;

class tag {
public:
    enum TAG_TYPE : unsigned {
        TAG_UNKNOWN = 0,      // registered on demand
        TAG_INLINE_BLOCK = 1, // replaced element, control or SVG shape
        TAG_BLOCK = 2,
        TAG_INLINE = 3,       // text-level element
        TAG_TABLE = 4,
        TAG_TABLE_BODY = 5,
        TAG_TABLE_ROW = 6,
        TAG_TABLE_CELL = 7,
        TAG_INFO = 8,         // not rendered: head content, data, definitions
    };
    enum PMODEL_TYPE : unsigned {
        PMODEL_NORMAL = 0, // the content is markup
        PMODEL_EMPTY = 1,  // void: the start tag ends the element
        PMODEL_CDATA = 2,  // raw text up to the end tag of the same name
    };
    enum CMODEL_TYPE : unsigned {
        CMODEL_BLOCKS = 0,      // block container; only these are canonicalized
        CMODEL_INLINES = 1,     // text-level content only
        CMODEL_TRANSPARENT = 2, // the parent's content model
        CMODEL_TEXT = 3,        // text only, or nothing rendered
        CMODEL_EMPTY = 5,
    };
    // Static tag ids used as constants.
    enum ID : unsigned {
        UNKNOWN = 0,
        BR = 22,
        INPUT = 23,
        OUTPUT = 24,
        BUTTON = 25,
        SELECT = 26,
        TEXTAREA = 27,
        PLAINTEXT = 30,
        TERMINAL = 31,
        P = 32,
        TEXT = 33,
        BEFORE = 34, // "::before"
        AFTER = 35,  // "::after"
        MARKER = 36, // "::marker"
        SHADE = 37,  // "::shade"
        UL = 38,
        OL = 39,
        DL = 40,
        DIR = 41,
        MENU = 42,
        PRE = 43,
        DIV = 44,
        BLOCKQUOTE = 46,
        DD = 47,
        DT = 48,
        LI = 49,
        HR = 51,
        H1 = 53,
        H6 = 58,
        A = 60,
        IMG = 61,
        FONT = 62,
        HTML = 66,
        BODY = 67,
        HEAD = 68,
        TABLE = 69,
        TD = 70,
        TH = 71,
        TBODY = 72,
        THEAD = 73,
        TFOOT = 74,
        TR = 78,
        STYLE = 82,
        META = 83,
        LINK = 84,
        SCRIPT = 85,
        OPTION = 88,
        OPTIONS = 90,
        WIDGET = 91,
        FIELDSET = 94,
        SPAN = 96,
        LABEL = 97,
        IFRAME = 99,
        FRAME = 100,
        POPUP = 102,
        INCLUDE = 103,
        PICTURE = 104,
        ICON = 105,
        FIGURE = 121,
        SVG = 125,
        G = 126,
        PATH = 127,
        RECT = 128,
        CIRCLE = 129,
        ELLIPSE = 130,
        LINE = 131,
        POLYLINE = 132,
        POLYGON = 133,
        SWITCH = 134,
        USE = 135,
        RADIALGRADIENT = 138,
        STOP = 140,
        VIDEO = 141,
        CANVAS = 143,
        FRAGMENT = 145,
        STATIC_COUNT = 147, // the first id given on demand
    };

    // The id of a name; an unknown name is registered when `create` is set
    // and answers 0 otherwise. Holds tool::lock.
    static unsigned symbol(const tool::string& name, bool create);
    static unsigned symbol(tool::chars name, bool create);
    // The lower-case name; ids outside the table give "_unknown" (the empty
    // string while the table is empty).
    static tool::string symbol_name(unsigned id);

    // Ids past the table are inline with both models 0.
    static TAG_TYPE type(unsigned id);
    static PMODEL_TYPE parsing_model(unsigned id);
    static CMODEL_TYPE content_model(unsigned id);

    // The tag's default declarations (not a new reference). An id past the
    // table takes the last tag's. A tag without declarations gets tag 0's
    // unless `exact`, when the answer may be null.
    static style_prop_list* intrinsic_style(unsigned id, bool exact);

    // Appends, in id order, every inline tag but "a": the formatting spans
    // that rich-text editing strips. The array is not cleared first.
    static void all_formatting_spans(tool::array<unsigned>& out);

    // Registers a tag and answers true. A name already defined only gets its
    // declarations replaced (type and models stay) and answers false.
    static bool add_definition(const char* name, TAG_TYPE t, PMODEL_TYPE pm, CMODEL_TYPE cm,
                               style_prop_list* decls);
    // Drops the declarations of every tag.
    static void clear_styles();
    // Registers the static tags; called by init_symbols.
    static void init();

    struct tag_def;

    // Gives every definition a new list of default declarations: those of
    // its type, then the tag's own. Called by init_symbols once the property
    // table is filled. Implementation: html/css/tag_styles.cpp.
    static void init_styles(tool::hash_table<tool::string, tag_def>& defs);
    // Appends the declarations of the type; false, nothing appended, for a
    // type above TAG_INFO.
    static bool setup_tag_style(TAG_TYPE t, style_prop_list* list);
    // The paint declarations of the SVG shapes.
    static void init_svg_child_style(style_prop_list* list);
};

// Fills the process-wide name tables once: tags, then attribute names, then
// CSS properties. With false it clears the per-tag styles and allows a later
// initialisation; names and ids stay.
void init_symbols(bool on);

} // namespace html
