#pragma once
// html::handler_list_v: the "aspect" list, script functions to call for an
// element. A style holds the items by a counted handle; null means none, and
// an empty list is not the same as none.
// todo: push and the owned flag come with the handler-list issue.
#include "tool/array.h"
#include "tool/function_value.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {

class handler_list_v {
public:
    class item : public tool::resource_x<item> {
    public:
        tool::string name; // the function to call
        tool::string url;  // where it is defined; may be empty
        tool::value_dictionary params;
    };

    class items : public tool::resource, public tool::array<tool::handle<item>> {
    public:
        using tool::resource::add_ref;
        using tool::resource::release;
        // As many items, pairwise the same two texts and equal parameters.
        bool operator==(const items& o) const;
        unsigned hash() const;
    };
};

} // namespace html
