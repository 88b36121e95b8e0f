#pragma once
// Counted callables: work posted to another thread or a later loop turn.
#include <functional>
#include <tuple>
#include "tool/resource.h"

namespace tool {

class functor : public virtual resource {
public:
    virtual bool operator()() = 0;
};

// Runs a function returning bool; then sets `done` to 1, which a posting thread may poll.
class function_functor : public functor {
public:
    explicit function_functor(std::function<bool()> f) : fn(std::move(f)) {}
    // An empty function throws std::bad_function_call and leaves `done` at 0.
    bool operator()() override {
        bool r = fn();
        done.exchange(1);
        return r;
    }
    std::function<bool()> fn;
    std::atomic<long long> done{0};
};

class void_function_functor : public functor {
public:
    explicit void_function_functor(std::function<void()> f) : fn(std::move(f)) {}
    bool operator()() override {
        fn();
        done.exchange(1);
        return true;
    }
    std::function<void()> fn;
    std::atomic<long long> done{0};
};

namespace delegate_impl {
// Binds a counted object, a member function and its arguments.
template <typename T, typename... A> class delegate_impl : public functor {
public:
    using method = bool (T::*)(A...);
    delegate_impl(T* obj, method m, A... args) : object(obj), fn(m), data(std::move(args)...) {}
    bool operator()() override {
        return std::apply([this](auto&... a) { return (object.get()->*fn)(a...); }, data);
    }

private:
    handle<T> object;
    method fn;
    std::tuple<A...> data;
};
} // namespace delegate_impl

template <typename T, typename... A>
handle<functor> delegate(T* obj, bool (T::*m)(A...), A... args) {
    return handle<functor>(new delegate_impl::delegate_impl<T, A...>(obj, m, std::move(args)...));
}

} // namespace tool
