#pragma once
// Style values that carry more than one keyword code: html::flow_v (the
// layout kind with an optional grid template) and html::image_repeat_ev (an
// image layer's repeat mode and flags); and the text forms of the scalar
// style fields.
#include <cstdint>
#include "html/css/keyword_tables.h"
#include "tool/resource.h"

namespace tool {
class function_value;
}

namespace html {

class flow_v {
public:
    // A list goes to the slice form; a "columns" call gives the multi-column
    // kind (13) and "grid" or "row" the grid (5), the call kept as template;
    // anything else sets only the code through flow_from_value.
    bool set(const tool::value& v);
    // Two or more values build a "grid" template of one list per value: a
    // quoted string "1 1 2" becomes the list (1, 1, 2) (words starting with a
    // digit are integers, others strings); other values give an empty list.
    bool set(tool::slice<tool::value> values);

    tool::handle<tool::function_value> tmpl; // the template call, or null
    code_v code;                             // the flow table's code (a layout kind id)
};

// Mode in bits 0 to 3, flags above; UNDEFINED when not set.
class image_repeat_ev {
public:
    enum : uint32_t {
        NO_REPEAT = 0,
        REPEAT = 1,
        REPEAT_X = 2,
        REPEAT_Y = 3,
        STRETCH = 4,
        EXPAND = 5,
        MODE_MASK = 0xF,
        KEEP_RATIO = 0x8000, // no-repeat and stretch
        // Expand flags; stored with the mode bits 5 so that a flag is present
        // when (word & (flag | 5)) == (flag | 5).
        STRETCH_LEFT = 0x10,
        STRETCH_TOP = 0x20,
        STRETCH_RIGHT = 0x40,
        STRETCH_BOTTOM = 0x80,
        STRETCH_MIDDLE = 0x100,
        UNDEFINED = 0x80000000u,
    };

    // Reads a repeat value from the front of the values and consumes it:
    // a word with its following flag words ("no-repeat keep-ratio",
    // "expand stretch-left"), or an "expand", "stretch" or "no-repeat" call.
    // A word that does not fit the mode stays for the next reader. False (and
    // undefined) when the front value is no repeat value.
    bool set(tool::slice<tool::value>& values);
    tool::ustring to_string() const;
    // Undefined, one word as a name, or a list of names.
    tool::value to_value() const;

    bool is_defined() const { return word != UNDEFINED; }
    uint32_t mode() const { return word & MODE_MASK; }
    bool has_expand_flag(uint32_t flag) const {
        return (word & (flag | EXPAND)) == (flag | EXPAND);
    }

    uint32_t word = UNDEFINED;
};

// Scalar fields as text: "%d", empty for the undefined code; a double "%g".
tool::ustring to_string(tool::t_value<int, 0, -32768, -32768> v);
tool::ustring to_string(tool::t_value<int> v);
tool::ustring to_string(double v);
// Each first sets the undefined code; empty text keeps it. The signed types
// take a whole decimal integer; the third type takes a leading integer and
// stores a percentage as its negation ("50%" is -50, "50 %" is 50);
// float_v takes a leading number.
void from_string(tool::t_value<int, 0, -32768, -32768>& out, tool::wchars text);
void from_string(tool::t_value<int>& out, tool::wchars text);
void from_string(tool::t_value<int, 0, 2147483647, 2147483647>& out, tool::wchars text);
void from_string(tool::float_v& out, tool::wchars text);

} // namespace html
