#pragma once
// html::attribute_bag: an element's attributes in the order they were first
// set, with the class attribute pre-split into words. Names are symbols
// (attribute ids); values are UTF-16 text compared unit by unit.
#include <utility>
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/string.h"

namespace html {

// Attribute ids used by the document model.
enum ATTR_ID : unsigned {
    ATTR_UNKNOWN = 0,
    ATTR_CLASS = 1,
    ATTR_STYLE = 2,
    ATTR_NAME = 3,
    ATTR_ID = 4,
    ATTR_KEY = 5,
    ATTR_HREF = 6,
    ATTR_SRC = 7,
    ATTR_SANDBOX = 8,
    ATTR_WIDTH = 9,
    ATTR_HEIGHT = 10,
    ATTR_TYPE = 12,
    ATTR_LANG = 13,
    ATTR_FORLANG = 14,
    ATTR_STYLESET = 15,
    ATTR_BGCOLOR = 17,
    ATTR_BORDER = 20,
    ATTR_CELLSPACING = 23,
    ATTR_FIXEDLAYOUT = 26,
    ATTR_ALIGN = 27,
    ATTR_VALIGN = 28,
    ATTR_ALT = 29,
    ATTR_SIZE = 30,
    ATTR_VALUE = 31,
    ATTR_COLOR = 34,
    ATTR_NOWRAP = 35,
    ATTR_ROWSPAN = 36,
    ATTR_COLSPAN = 37,
    ATTR_FACE = 43,
    ATTR_TABINDEX = 44,
    ATTR_CHECKED = 45,
    ATTR_DISABLED = 47,
    ATTR_READONLY = 48,
    ATTR_ROLE = 58,
    ATTR_DIR = 66,
    ATTR_START = 68,
    ATTR_EXPANDED = 70,
    ATTR_COLLAPSED = 71,
    ATTR_FOR = 74,
    ATTR_REL = 77,
    ATTR_ARIA_LABEL = 78,
    ATTR_ARIA_LABELLEDBY = 79,
    ATTR_ARIA_DESCRIBEDBY = 80,
    ATTR_ARIA_DESCRIPTION = 81,
    ATTR_MEDIA = 82,
    ATTR_RX = 83,
    ATTR_RY = 84,
    ATTR_R = 85,
    ATTR_X = 86,
    ATTR_Y = 87,
    ATTR_VIEWBOX = 88,
    ATTR_D = 89,
    ATTR_X1 = 90,
    ATTR_Y1 = 91,
    ATTR_X2 = 92,
    ATTR_Y2 = 93,
    ATTR_CX = 94,
    ATTR_CY = 95,
    ATTR_TRANSFORM = 120,
    ATTR_POINTS = 121,
    ATTR_AS = 123,
    ATTR_THEME = 124,
    ATTR_WINDOW_STATE = 125,
};

class attribute_bag {
public:
    struct item {
        unsigned name = 0xFFFFFFFFu;
        tool::ustring value;
        // The name as written when the process-wide name table had no room
        // left for it (`name` is then 0xFFFFFFFF); empty otherwise.
        tool::string spelling;
        // Names differ (reserved names reading as 0) or values differ.
        friend bool operator!=(const item& a, const item& b) {
            return symbol_id(a.name) != symbol_id(b.name) || !(a.spelling == b.spelling) || !(a.value == b.value);
        }
    };

    attribute_bag() = default;
    // A copy starts with a cleared cache word.
    attribute_bag(const attribute_bag& b) {
        *this = b;
        version = 0;
    }
    attribute_bag& operator=(const attribute_bag& b);
    // Takes the other bag's items and words as they are (the words keep
    // pointing into the same values); the other is left empty.
    attribute_bag(attribute_bag&& b) noexcept { *this = std::move(b); }
    attribute_bag& operator=(attribute_bag&& b) noexcept;
    // Moves the other bag's items and words into blocks of exactly their
    // size, one each, and empties the other while it keeps its room: for a
    // reader that fills one bag per tag and hands it on.
    void take_exact(attribute_bag& b);

    // The value of the first item with the name, else `def` (empty when null).
    tool::ustring get(unsigned name, const char16_t* def = nullptr) const;
    bool get(unsigned name, tool::ustring& out) const;
    bool exists(unsigned name) const { return find(name) >= 0; }
    // False when the item already holds an equal value.
    bool set(unsigned name, tool::wchars value);
    // Sets an attribute whose name the name table could not take: the item
    // keeps the name's own text and is found by it (ignoring ASCII case),
    // never by an id. False when the item already holds an equal value.
    bool set_unlisted(tool::chars name, tool::wchars value);
    int find_unlisted(tool::chars name) const;
    // Names are the same ignoring ASCII case.
    static bool same_spelling(tool::chars a, tool::chars b);
    // The item's name as written back: its own text or that of its id.
    static tool::string name_of(const item& it);
    // False when absent.
    bool remove(unsigned name);
    void remove_at(int index);

    // A leading number: optional sign, white space, then at least one digit
    // ("12px" gives 12, "- 3" gives -3); else `def`.
    int32_t get_int(unsigned name, int32_t def) const;
    // Absent: `def`; exactly "no", "off" or "false": false; anything else, also "": true.
    bool get_bool(unsigned name, bool def = false) const;
    // 255 absent, 0 false, 1 true (the get_bool rule).
    unsigned char get_tristate(unsigned name) const;

    // The attribute resolved against the base URL: empty when absent or
    // empty, a "#fragment" unchanged, anything else through tool::combine_url.
    tool::string get_url(const tool::string& base, unsigned name) const;
    // The value as UTF-8; empty when absent.
    tool::string get_string(unsigned name) const;

    // Takes the other bag's attributes, from its last to its first: a name
    // already present gets the new value, any other is appended.
    void merge(const attribute_bag& other);
    // " name" or " name=\"value\"" per item, values escaped (emit.cpp).
    void emit(ostream& os) const;

    int size() const { return items.size(); }
    // Out-of-range indexes answer the shared empty item.
    const item& at(int index) const;
    int find(unsigned name) const;

    tool::array<item> items;
    tool::array<tool::wchars> class_words; // slices of the class value, cut at U+0020
    uint32_t version = 0;                  // cache word; every change resets it to 0
    int32_t at_names = 0;                  // items whose name begins with "@"

private:
    void split_class_words();
};

} // namespace html
