#pragma once
// tool::object: the environment interface of the expression evaluator. Style
// calculations, media queries and element proxies implement it; every operation
// answers false (or does nothing) when it cannot serve the request.
#include "tool/resource.h"

namespace tool {

class value;

// Visits values one by one; answers false to stop.
class enumerator {
public:
    virtual ~enumerator() = default;
    virtual bool operator()(const value& v) = 0;
};

class object : public virtual resource {
public:
    virtual bool get_var(wchars name, value& out) { return false; }
    virtual bool get_attr(wchars name, value& out) { return false; }
    virtual bool set_attr(wchars name, const value& v) { return false; }
    virtual bool get_style_attr(wchars name, value& out) { return false; }
    virtual bool set_style_attr(wchars name, const value& v) { return false; }
    virtual bool get_state(wchars name, value& out) { return false; }
    virtual bool set_state(wchars name, const value& v) { return false; }
    // Calls the named function with argc arguments (the callee excluded).
    virtual bool call(wchars name, unsigned argc, const value* argv, value& result) { return false; }
    // Converts a length value to pixels.
    virtual bool to_pixels(const value& length, int& px) { return false; }
    virtual void enumerate(enumerator& e) {}
    // False once what the object stands for has gone (an element reference
    // that outlived its evaluation).
    virtual bool is_alive() { return true; }
    // Truth of an object value in conditions.
    virtual bool is_true() { return true; }
    virtual unsigned type_code() { return unsigned(reinterpret_cast<uintptr_t>(type_id())); }
    // The engine object behind this one (an element proxy answers its element).
    virtual bool native_object(void*& out) { return false; }
};

} // namespace tool
