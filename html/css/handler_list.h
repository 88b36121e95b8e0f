#pragma once
// html::handler_list_v: the "aspect" list, script functions to call for an
// element. The style holds it by value: a counted handle to the items (null
// means none, and an empty list is not the same as none) and whether this
// list made the items itself. A copy shares the items; the first push into
// a list that shares them copies them first.
#include "tool/array.h"
#include "tool/function_value.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace html {

class handler_list_v {
public:
    class item : public tool::resource_x<item> {
    public:
        item() = default;
        item(const item& o) : tool::resource(), name(o.name), url(o.url), params(o.params) {}

        tool::string name; // the function to call
        tool::string url;  // where it is defined; may be empty
        tool::value_dictionary params;
    };

    class items : public tool::resource, public tool::array<tool::handle<item>> {
    public:
        items() = default;
        // Shares every handler.
        items(const items& o) : tool::resource(), tool::array<tool::handle<item>>(o) {}
        using tool::resource::add_ref;
        using tool::resource::release;
        // As many items, pairwise the same two texts and equal parameters.
        bool operator==(const items& o) const;
        unsigned hash() const;
    };

    handler_list_v() = default;
    handler_list_v(const handler_list_v& o) : list(o.list) {}
    handler_list_v& operator=(const handler_list_v& o) {
        list = o.list;
        owned = false;
        return *this;
    }
    // Shares the given items (null for none).
    handler_list_v& operator=(items* shared) {
        list = shared;
        owned = false;
        return *this;
    }

    items* get() const { return list.get(); }
    operator items*() const { return list.get(); }
    items* operator->() const { return list.get(); }

    // Adds a handler, or replaces the one of the same name (exact case) when
    // its parameters differ; equal parameters change nothing (the URL is not
    // compared). The list is never cleared by pushing.
    void push(item* it);
    // The handler of the same name and its index; null (index -1) when none.
    item* find(const item& it, int& index) const;

    tool::handle<items> list;
    bool owned = false; // the items are this list's own copy
};

} // namespace html
