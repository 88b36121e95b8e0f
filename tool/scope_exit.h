#pragma once
// tool::scope_exit: runs a callable when its scope ends, by return or by an
// exception; for state that a function sets and must put back on every exit.
#include <utility>

namespace tool {

template <typename F> class scope_exit {
public:
    explicit scope_exit(F f) : fn(std::move(f)) {}
    ~scope_exit() { fn(); }
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;

private:
    F fn;
};

} // namespace tool
