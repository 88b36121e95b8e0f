#pragma once
// tool::eval::vm runs a conduit's code: an accumulator machine with one value
// register, a value stack for left operands, callees and arguments, and a
// stack of frames for the locals of running functions. Whatever the language
// cannot answer itself is asked of tool::object environments.
//
//     vm m(code, environment, second);   // environments may be null
//     m.eval();                          // throws eval_runtime_error
//     use(m.accumulator());
//
// Split by topic: vm.cpp runs the code (instructions, frames, closures,
// calls, each); vm_operators.cpp gives the operators their value semantics.
#include "tool/array.h"
#include "tool/object.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace tool::eval {

class conduit;

class vm {
public:
    class frame;
    class closure;

    // Takes counted references to all three.
    vm(conduit* code, object* environment, object* second);
    ~vm();
    vm(const vm&) = delete;
    vm& operator=(const vm&) = delete;

    // Runs the whole code; true when the outermost function returned.
    bool eval();
    const value& accumulator() const { return acc; }

    // Calls a closure value from native code; undefined for any other value.
    value call(const value& fn, unsigned argc, const value* argv);
    // The local-slot count of a closure value's function; 0 for other values.
    unsigned func_num_vars(const value& fn) const;

    [[noreturn]] void raise_error(unsigned code, ...);

    object* environment() const { return env.get(); }

    // Pixels of a number or a length (the environment converts lengths, so
    // without one a length fails); 0 for any other value.
    bool to_pixels(const value& v, int& px);
    // Arithmetic on values: strings join, floats win over lengths, lengths
    // (in pixels) over integers, integers wrap in 32 bits. A length the
    // environment cannot convert raises error 7; operands that are neither
    // numbers nor lengths raise error 1 from all but add. Division or
    // remainder by zero gives undefined.
    value add(const value& a, const value& b);
    value sub(const value& a, const value& b);
    value mul(const value& a, const value& b);
    value div(const value& a, const value& b);
    value mod(const value& a, const value& b);
    value power(const value& a, const value& b);
    value neg(const value& v);
    static value bnot(const value& v);
    // Comparison instructions (OP_LT to OP_NE); undefined when either side is.
    static value cmp(unsigned op, const value& a, const value& b);
    // The truth of conditions: the empty string is true here, unlike for "!".
    static bool to_bool(const value& v);

private:
    bool _eval(int pc);
    int pixels(const value& v);
    value pop();
    frame* frame_at(unsigned level) const;
    void enter_frame(uint32_t slots);
    void call_native(uint32_t symbol, uint32_t count);
    void each();
    struct member_kind;
    static const member_kind ATTRIBUTE, STATE, STYLE;
    void get_member(const member_kind& kind, uint32_t symbol);
    void set_member(const member_kind& kind, uint32_t symbol);

    // Calls nested deeper than this raise "too much recursion": a function
    // that calls itself without end must not exhaust memory or the stack.
    static constexpr int MAX_FRAMES = 1000;

    handle<conduit> code;
    handle<object> env;
    handle<object> second;
    array<value> stack;
    int line = 0;
    value acc;
    array<handle<frame>> frames;
    int args = 0;       // stack index of the callee of the call being entered
    int argc = 0;       // values there: the callee and its arguments
    int return_pos = 0; // code offset the next frame returns to
    frame* live = nullptr; // every frame of this evaluator that still exists
};

// The order of min, max and limit: numbers by value, strings by text.
bool is_less(const value& a, const value& b);
// The integer part, plus one when the fraction (fmod by 1) is at least 0.5.
int rounded_int(double d);

} // namespace tool::eval
