#pragma once
// html::style_prop_list: one block of declarations, held by counted handles.
// todo: the declarations and their operations; so far only the counted
// object that the tag table keeps per tag, and a shell of the run-time map
// that the value parser fills.
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace html {

class style_prop_list : public tool::resource {};

// todo: shell of an element's run-time style until the declaration
// containers land with their full interface.
class style_prop_map : public tool::resource {
public:
    struct item {
        unsigned id = 0; // the CSS property symbol
        tool::value val;
    };
    // Replaces the property's declaration and moves it to the end; undefined
    // removes it. True when the map changed.
    virtual bool set(unsigned id, const tool::value& v, bool important = false) {
        for (int i = 0; i < declarations.size(); ++i)
            if (declarations[i].id == id) {
                if (declarations[i].val == v) return false;
                declarations.remove(i);
                break;
            }
        if (!v.is_undefined()) declarations.push(item{id, v});
        return true;
    }

    tool::array<item> declarations;
};

} // namespace html
