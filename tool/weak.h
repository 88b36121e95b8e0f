#pragma once
// Weak references: an object that derives from tool::weakable can be observed
// through tool::weak_handle<T> without being kept alive. All weak handles of an
// object share one counted proxy; the object holds one reference to it and
// clears its target when it dies.
// note: proxies are made, resolved and dropped on the object's own thread.
#include <atomic>
#include "tool/resource.h"

namespace tool {

class weakable;

namespace weak {
class proxy {
public:
    explicit proxy(weakable* t) : target(t) {}
    virtual ~proxy() = default;
    virtual void finalize() { delete this; }
    virtual long long release() {
        long long n = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) finalize();
        return n;
    }
    virtual long long add_ref() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }

    long long get_ref_count() const { return count.load(std::memory_order_relaxed); }

    std::atomic<long long> count{0};
    weakable* target; // null once the object is destroyed
};
} // namespace weak

class weakable {
public:
    weakable() = default;
    weakable(const weakable&) {} // a copy is observed separately
    weakable& operator=(const weakable&) { return *this; }
    ~weakable() {
        if (p) {
            p->target = nullptr;
            p->release();
            p = nullptr;
        }
    }
    // The object's proxy, created on first use, with one count for the caller;
    // null for a null object.
    static weak::proxy* get_proxy(weakable* obj) {
        if (!obj) return nullptr;
        if (!obj->p) {
            obj->p = new weak::proxy(obj);
            obj->p->add_ref(); // the object's own reference
        }
        obj->p->add_ref();
        return obj->p;
    }

private:
    weak::proxy* p = nullptr;
};

template <typename T> class weak_handle {
public:
    weak_handle() = default;
    weak_handle(T* obj) : p(weakable::get_proxy(obj)) {}
    weak_handle(const handle<T>& h) : weak_handle(h.get()) {}
    weak_handle(const weak_handle& w) : p(w.p) {
        if (p) p->add_ref();
    }
    ~weak_handle() { reset(); }

    weak_handle& operator=(T* obj) {
        weak::proxy* np = weakable::get_proxy(obj);
        if (p) p->release();
        p = np;
        return *this;
    }
    weak_handle& operator=(const handle<T>& h) { return *this = h.get(); }
    weak_handle& operator=(const weak_handle& w) {
        if (w.p) w.p->add_ref();
        if (p) p->release();
        p = w.p;
        return *this;
    }

    void reset() {
        if (p) p->release();
        p = nullptr;
    }
    // A counted reference to the object, or null once it is gone.
    handle<T> get() const { return handle<T>(ptr()); }
    // The object without a count; null once it is gone.
    T* ptr() const { return p && p->target ? static_cast<T*>(p->target) : nullptr; }
    bool is_null() const { return ptr() == nullptr; }
    const weak::proxy* proxy() const { return p; }

private:
    weak::proxy* p = nullptr;
};

} // namespace tool
