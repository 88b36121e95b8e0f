#pragma once
// tool::object_proxy: the counted proxy through which a value refers to one
// script object. The script runtime implements it; values read items through
// it, set keyed items, compare proxies, visit pairs and ask for the plain data
// the object stands for. The runtime keeps its proxies in a list per script
// context, so that a context going away can make each one let go of its value.
#include <functional>
#include "tool/l2elem.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {

class value;

class object_proxy : public resource, public l2elem<object_proxy> {
public:
    using visitor = std::function<bool(const value& key, const value& val)>;

    using resource::class_name;
    // The object's text (an array gives its items joined by commas).
    virtual ustring class_name() = 0;
    virtual unsigned size() = 0;
    // Undefined when absent.
    virtual value get_by_index(unsigned index) = 0;
    virtual bool set_by_index(unsigned index, const value& v) = 0;
    virtual value get_by_key(const value& key) = 0;
    virtual bool set_by_key(const value& key, const value& v) = 0;
    // The element behind a proxy whose value has units 1.
    virtual value get_user_data() = 0;
    virtual bool set_user_data(const value& v) = 0;
    virtual bool equal(object_proxy* other) = 0;
    // Calls the object as a function with `self` as this; undefined when it
    // cannot be called.
    virtual value invoke(const value& self, unsigned argc, const value* argv);
    // Calls the visitor per key and value until it answers false.
    virtual bool visit(const visitor& v) = 0;
    // The plain value the object yields: arrays and maps of plain values.
    virtual value isolate() = 0;
    // Lets go of the object and leaves its list; every operation then
    // answers empty.
    virtual void free_reference() = 0;
};

} // namespace tool
