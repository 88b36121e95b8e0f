#pragma once
// html::filter_v: the value of "filter" and "backdrop-filter", a counted list
// of the accepted filter calls (blur(), sepia(), drop-shadow()...) kept as
// they were given; painting builds its filter graph from them. A null list:
// the property was never set; an empty list: "none".
#include <cstdint>
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

namespace tool {
class function_value;
}

namespace html {

class filter_v {
public:
    class list_t : public tool::resource {
    public:
        // The same calls in the same order.
        virtual bool is_identical(const list_t& o) const;
        virtual unsigned hash() const;

        tool::array<tool::value> items;
    };

    bool is_defined() const { return !list.is_null(); }
    bool is_none() const { return list && list->items.is_empty(); }
    // Both none, the same list, or lists with equal steps.
    bool operator==(const filter_v& o) const {
        if (list.get() == o.list.get()) return true;
        return list && o.list && list->is_identical(*o.list);
    }
    unsigned hash() const { return list ? list->hash() : 0; }

    tool::handle<list_t> list;
};

// Reads a list of filter calls: every one valid replaces the list with
// copies of the calls; "none" where a call is expected replaces it with an
// empty list. False, and the filter unchanged, for an invalid list. An empty
// list changes nothing.
bool filter_value(filter_v& out, tool::slice<tool::value> values);
// The positional arguments of a filter call, a space-separated list given
// as one argument counted item by item.
tool::array<tool::value> filter_call_arguments(const tool::function_value& f);
// The printed form: always empty text.
tool::ustring filter_string(const filter_v& f);

} // namespace html
