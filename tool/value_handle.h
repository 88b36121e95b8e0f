#pragma once
// tool::value_handle: a counted handle held by a style field (a gradient, a
// shadow list). Null means none. Copies share the object; `is_identical`
// compares by the object's own equality where the object has one.
#include "tool/resource.h"

namespace tool {

template <typename T> class value_handle : public handle<T> {
public:
    using handle<T>::handle;
    value_handle() = default;
    value_handle(const handle<T>& h) : handle<T>(h) {}

    bool is_defined() const { return !this->is_null(); }
    bool is_undefined() const { return this->is_null(); }
    void clear() { this->reset(); }

    // Same object, both null, or (when T has one) T's own is_identical.
    bool is_identical(const value_handle& o) const {
        if (this->get() == o.get()) return true;
        if (!this->get() || !o.get()) return false;
        if constexpr (requires(const T& a, const T& b) { a.is_identical(b); })
            return this->get()->is_identical(*o.get());
        else
            return false;
    }
};

} // namespace tool
