#pragma once
// Counted objects: tool::resource and the intrusive pointer tool::handle<T>.
// A new object has count 0; the first handle that takes it raises it to 1, and
// the release that brings it back to 0 finalizes (final_release, then delete).
#include <atomic>
#include "tool/slice.h"

namespace tool {

class resource {
public:
    resource() = default;
    resource(const resource&) : count(0) {} // a copy is a new object
    resource& operator=(const resource&) { return *this; }
    virtual ~resource() = default;

    // Atomic decrement; at 0 calls finalize. Answers the new count.
    virtual long long release();
    virtual long long add_ref();
    // A new reference unless the count already fell to 0 (the object is being
    // destroyed); answers whether it took one.
    bool add_ref_if_alive();
    // Clean-up that needs the object whole, run just before deletion.
    virtual void final_release() {}
    // Runs final_release, then deletes; overridden to postpone or replace deletion.
    virtual void finalize();
    // Address of a per-class marker; null for classes without one.
    virtual const void* type_id() const { return nullptr; }
    virtual bool is_of_type(const void* marker) const { return marker == type_id(); }
    virtual bool has_class_name(chars name) const { return name == class_name(); }
    virtual chars class_name() const { return chars("[native resource]"); }
    // On a match stores this object through `out` (when not null) and answers true.
    virtual bool is_of_class(chars name, resource** out);

    long long get_ref_count() const { return count.load(std::memory_order_relaxed); }

private:
    std::atomic<long long> count{0};
};

// A resource tagged with a concrete type T.
template <typename T> class resource_x : public virtual resource {
public:
    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override { return m == marker(); }
    chars class_name() const override { return chars("[native x-object]"); }
};

template <typename T> class handle {
public:
    handle() = default;
    handle(T* p) : ptr(p) {
        if (ptr) ptr->add_ref();
    }
    handle(const handle& h) : handle(h.ptr) {}
    handle(handle&& h) noexcept : ptr(h.ptr) { h.ptr = nullptr; }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    handle(const handle<U>& h) : handle(h.get()) {}
    ~handle() { reset(); }

    handle& operator=(T* p) {
        if (p != ptr) {
            if (p) p->add_ref();
            T* old = ptr;
            ptr = p;
            if (old) old->release();
        }
        return *this;
    }
    handle& operator=(const handle& h) { return *this = h.ptr; }
    handle& operator=(handle&& h) noexcept {
        if (this != &h) {
            T* old = ptr;
            ptr = h.ptr;
            h.ptr = nullptr;
            if (old) old->release();
        }
        return *this;
    }

    void reset() {
        if (ptr) {
            T* old = ptr;
            ptr = nullptr;
            old->release();
        }
    }
    // Gives up the held count without releasing it; the caller takes it over.
    T* detach() {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }
    // Takes over a count the caller already holds.
    void attach(T* p) {
        reset();
        ptr = p;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    operator T*() const { return ptr; }
    bool is_null() const { return ptr == nullptr; }

    // The shared empty handle for accessors that have nothing to return.
    static const handle& null_handle() {
        static const handle h;
        return h;
    }

private:
    T* ptr = nullptr;
};

} // namespace tool
