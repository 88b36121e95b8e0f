#pragma once
// Owning handles of script values, atoms and contexts: qjs::hvalue,
// qjs::hatom and qjs::hcontext hide the engine's manual reference counts and
// release through the calling thread's runtime. qjs::exec runs work on the
// thread that owns a context.
//
// note: the handles belong to the thread whose runtime made what they hold;
// their counts are plain integers. Only qjs::exec may be called elsewhere.
#include <functional>
#include <utility>
#include "quickjs.h"

namespace qjs {

// One script value. "Nothing" is its own empty state, distinct from
// undefined; it never reaches a script: handed over, it reads as undefined.
class hvalue {
public:
    hvalue() : v(JS_UNINITIALIZED) {}
    // Takes over the value's reference.
    explicit hvalue(JSValue taken) : v(taken) {}
    // Adds a reference of its own.
    hvalue(JSContext*, JSValueConst val) : v(dup(val)) {}
    hvalue(const hvalue& h) : v(dup(h.v)) {}
    hvalue(hvalue&& h) noexcept : v(h.v) { h.v = JS_UNINITIALIZED; }
    ~hvalue() { release(v); }

    hvalue& operator=(const hvalue& h);
    hvalue& operator=(hvalue&& h) noexcept;

    // Releases and becomes nothing.
    void clear();
    // Gives the reference to the caller and becomes nothing; nothing gives undefined.
    JSValue tearoff();
    // A new reference for the caller; nothing gives undefined.
    JSValue copy() const { return is_nothing() ? JS_UNDEFINED : dup(v); }
    // The value without a reference; nothing reads as undefined.
    JSValueConst get() const { return is_nothing() ? JS_UNDEFINED : v; }
    operator JSValueConst() const { return get(); }
    // The value as held, nothing included.
    JSValueConst raw() const { return v; }

    bool is_nothing() const { return JS_VALUE_GET_TAG(v) == JS_TAG_UNINITIALIZED; }
    bool is_null() const { return JS_VALUE_GET_TAG(v) == JS_TAG_NULL; }
    // Neither nothing nor undefined (null, false and 0 are defined).
    bool is_defined() const {
        int tag = JS_VALUE_GET_TAG(v);
        return tag != JS_TAG_UNINITIALIZED && tag != JS_TAG_UNDEFINED;
    }
    explicit operator bool() const { return is_defined(); }
    bool operator!() const { return !is_defined(); }

    static JSValue dup(JSValueConst val) {
        if (JS_VALUE_HAS_REF_COUNT(val)) ++static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(val))->ref_count;
        return val;
    }
    // Drops one reference through the calling thread's runtime; after the
    // runtime's thread-exit teardown the value is left as it is.
    static void release(JSValue val) {
        if (JS_VALUE_HAS_REF_COUNT(val)) release_counted(val);
    }

private:
    static void release_counted(JSValue val);
    JSValue v;
};

// One atom; 0 is none.
class hatom {
public:
    hatom() = default;
    // Takes the atom over.
    explicit hatom(JSAtom a) : atom(a) {}
    hatom(JSContext* ctx, const char* name, size_t length) : atom(JS_NewAtomLen(ctx, name, length)) {}
    hatom(const hatom& h);
    hatom(hatom&& h) noexcept : atom(h.atom) { h.atom = 0; }
    ~hatom() { clear(); }
    hatom& operator=(const hatom& h);
    hatom& operator=(hatom&& h) noexcept;

    void clear();
    operator JSAtom() const { return atom; }
    JSAtom get() const { return atom; }

private:
    JSAtom atom = 0;
};

// One script context; null is none.
class hcontext {
public:
    hcontext() = default;
    // Adds a context reference.
    explicit hcontext(JSContext* c) : ctx(c ? JS_DupContext(c) : nullptr) {}
    hcontext(const hcontext& h) : hcontext(h.ctx) {}
    hcontext(hcontext&& h) noexcept : ctx(h.ctx) { h.ctx = nullptr; }
    ~hcontext() { clear(); }

    hcontext& operator=(const hcontext& h);
    hcontext& operator=(hcontext&& h) noexcept;
    // A document replacing its script context: the held context is torn down
    // first (see qjs::context::teardown); the raw context is taken over
    // without a new reference.
    hcontext& operator=(JSContext* taken);

    void clear();
    JSContext* get() const { return ctx; }
    operator JSContext*() const { return ctx; }

private:
    JSContext* ctx = nullptr;
};

// Runs the work on the context's thread: at once on that thread (with or
// without a view); from another thread on the context's view, waiting for it
// as the view's cross-thread calls wait. False when it did not run (no
// context, another thread without a view, a timed-out wait); otherwise the
// work's answer on the context's thread, true after a wait.
// note: the work owns what it captures; after a time-out it never runs.
bool exec(const hcontext& cx, std::function<bool()> work);

} // namespace qjs
