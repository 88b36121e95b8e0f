#pragma once
// sh::shandle: caches inside an engine object the host handle that stands for
// it, so that one object always has one handle. The host API creates the
// handle the first time it hands the object out; the entry (with any
// duplicates a host made of it) is freed when the object dies.
#include "sh/handle_table.h"

namespace sh {

template <typename T> class shandle {
public:
    shandle() = default;
    shandle(const shandle&) {} // a copy is another object, without a handle yet
    shandle& operator=(const shandle&) { return *this; }
    ~shandle() {
        if (host_handle) release_object_handle(host_handle);
    }

    void* host_handle = nullptr; // null until the object is first handed to a host
};

} // namespace sh
