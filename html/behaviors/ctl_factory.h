#pragma once
// html::ctl_factory: makes behaviors of one name. The registry holds one
// factory per name; registering a name again replaces the earlier factory.
#include "html/behaviors/ctl.h"
#include "tool/hash_table.h"
#include "tool/string.h"

namespace html {

class ctl_factory : public tool::resource {
public:
    explicit ctl_factory(tool::chars name) : name(name) {}
    // A null name gives the empty one.
    explicit ctl_factory(const char* name) : name(name ? tool::chars(name) : tool::chars()) {}
    // A new behavior for the element, or null.
    virtual ctl* create(element* el) = 0;

    // Registers f under its name, with a count on it. The factory the name
    // held before is released; adding the registered factory again changes
    // nothing. Names are case-sensitive.
    static void add(ctl_factory* f);
    static void remove(tool::chars name);
    // Empties the registry.
    static void clear();
    // The number of names registered.
    static int count();
    // A new, unattached behavior from the factory of that name (held while
    // it creates), or null: no factory, or the factory made none.
    static tool::handle<ctl> produce(element* el, tool::chars name);

    tool::string name;
};

} // namespace html
