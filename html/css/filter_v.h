#pragma once
// html::filter_v: the value of "filter" and "backdrop-filter", a counted list
// of filter steps; null when none is set.
// todo: the steps, their parsing and printing come with the filters issue.
#include <cstdint>
#include "tool/resource.h"

namespace html {

class filter_v {
public:
    class list_t : public tool::resource {
    public:
        virtual bool is_identical(const list_t& o) const { return this == &o; }
        virtual unsigned hash() const { return unsigned(reinterpret_cast<uintptr_t>(this) >> 4); }
    };

    bool is_defined() const { return !list.is_null(); }
    // Both none, the same list, or lists with equal steps.
    bool operator==(const filter_v& o) const {
        if (list.get() == o.list.get()) return true;
        return list && o.list && list->is_identical(*o.list);
    }
    unsigned hash() const { return list ? list->hash() : 0; }

    tool::handle<list_t> list;
};

} // namespace html
