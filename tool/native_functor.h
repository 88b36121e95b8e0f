#pragma once
// tool::native_functor_holder: a native function that values carry as a
// resource (type 15). Scripts that receive such a value call it as a function;
// hosts make them through the host API.
#include "tool/resource.h"
#include "tool/value.h"

namespace tool {

class native_functor_holder : public resource_x<native_functor_holder> {
public:
    // Calls the function; the result starts undefined.
    virtual value invoke(unsigned argc, const value* argv) = 0;
};

// The native functor a value holds, or null.
inline native_functor_holder* native_functor_of(const value& v) {
    resource* r = v.type() == value::T_RESOURCE ? v.get_resource() : nullptr;
    return r && r->is_of_type(native_functor_holder::marker()) ? dynamic_cast<native_functor_holder*>(r) : nullptr;
}

} // namespace tool
