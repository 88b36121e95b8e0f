#pragma once
// Named commands an element can be asked to run or report on ("check:name"
// and "exec:name" to script handlers), and attribute values given as one
// value (a name, a name/value pair or a map of them).
#include "html/dom/types.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class attribute_bag;

// Delivers a check (code 0) of the command to the target; when something took
// it and did not report the command disabled, delivers the run (code 1) and
// answers whether that was handled. Otherwise false, nothing run.
bool exec_command(view& v, element* source, element* target, tool::wchars name, const tool::value& param);

struct command_state {
    bool handled = false;
    tool::value value; // 2 for a disabled command, else the parameter as the handlers left it
};
// Delivers the check alone: unhandled {false, undefined}; disabled {true, 2};
// else {true, the parameter}.
command_state query_command(view& v, element* source, element* target, tool::wchars name, const tool::value& param);

// A string sets that attribute with an empty value; a pair [name, value] sets
// one attribute; a map (or an object) sets one per key. False, nothing set,
// for anything else.
bool value_to_attribute_bag(const tool::value& v, attribute_bag& bag);

} // namespace html
