// Running compiled code: the instruction loop, frames and closures, calls,
// the each-operator and runtime errors.
#include "tool/eval/vm.h"
#include <cstdarg>
#include <cstdio>
#include "tool/eval/builtins.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/opcodes.h"
#include "tool/eval/symbols.h"
#include "tool/printf.h"
#include "tool/wildcard.h"

namespace tool::eval {

// A function's locals. note: frames link themselves into their evaluator's
// list of live frames, so that the evaluator can break the cycle a closure
// makes when it is stored in a local of the frame it captured.
class vm::frame : public resource {
public:
    explicit frame(vm* owner) : owner(owner), next(owner->live) {
        if (next) next->prev = this;
        owner->live = this;
    }
    ~frame() override { unlink(); }
    void unlink() {
        if (!owner) return;
        if (prev) prev->next = next;
        else owner->live = next;
        if (next) next->prev = prev;
        owner = nullptr;
        prev = next = nullptr;
    }

    int ret = 0;         // code offset to continue at after the return
    value callee;        // the closure being run: leads to the enclosing frames
    array<value> locals; // one value per local slot
    vm* owner;
    frame* prev = nullptr;
    frame* next;
};

// A function value: its code offset, the code that offset belongs to and the
// frame in which it was made.
class vm::closure : public resource {
public:
    closure(int offset, frame* outer, conduit* code) : offset(offset), outer(outer), code(code) {}
    static const void* marker() {
        static const char m = 0;
        return &m;
    }
    const void* type_id() const override { return marker(); }

    int offset;
    handle<frame> outer;
    handle<conduit> code;
};

namespace {

const unsigned CLOSURE_UNITS = 0xF000;

// A closure made by running `code`. One made by another expression (stored in
// an object by one, read by another) is no function here: its offset means
// nothing in this code.
vm::closure* as_closure(const value& v, const conduit* code) {
    if (v.type() != value::T_RESOURCE || v.units() != CLOSURE_UNITS) return nullptr;
    resource* r = v.get_resource();
    if (!r || r->type_id() != vm::closure::marker()) return nullptr;
    auto* c = static_cast<vm::closure*>(r);
    return c->code.get() == code ? c : nullptr;
}

bool is_cancel(const value& v) { return v.equal(value::make_null(value::NULL_CANCEL)); }

bool is_nothing(const value& v) { return v.is_undefined() || v.is_null(); }

uint32_t read_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class each_enumerator : public enumerator {
public:
    each_enumerator(vm& m, const value& fn) : m(m), fn(fn) {}
    bool operator()(const value& item) override { return !is_cancel(m.call(fn, 1, &item)); }

private:
    vm& m;
    value fn;
};

} // namespace

// Every restyle runs evaluators, so each thread keeps the blocks of its last
// finished evaluator's stack and frames for the next one instead of
// allocating them anew.
template <typename T> struct spare_block {
    array<T>& items() {
        thread_local array<T> kept;
        return kept;
    }
    void lend(array<T>& to) {
        array<T>& kept = items();
        if (to.capacity() == 0 && kept.capacity() != 0) to.take(kept);
    }
    void give_back(array<T>& from) {
        from.size(0);
        array<T>& kept = items();
        if (from.capacity() > kept.capacity()) kept.take(from);
    }
};

vm::vm(conduit* code, object* environment, object* second) : code(code), env(environment), second(second) {
    spare_block<value>().lend(stack);
    spare_block<handle<frame>>().lend(frames);
}

vm::~vm() {
    // Break closure cycles: hold every live frame, detach them all, then drop
    // what they hold.
    array<handle<frame>> all;
    for (frame* f = live; f; f = f->next) all.push(handle<frame>(f));
    for (handle<frame>& f : all) f->unlink();
    for (handle<frame>& f : all) {
        f->locals.clear();
        f->callee.clear();
    }
    all.clear();
    acc.clear();
    spare_block<value>().give_back(stack);
    spare_block<handle<frame>>().give_back(frames);
}

void vm::raise_error(unsigned err, ...) {
    char message[1024];
    va_list args;
    va_start(args, err);
    format_error_message(message, runtime_error_format(runtime_error_e(err)), args);
    va_end(args);
    throw eval_runtime_error(runtime_error_e(err), message, code ? code->url : string(), line + 1);
}

bool vm::eval() {
    stack.reserve(128);
    acc.clear();
    if (!code || code->code.is_empty()) return false;
    acc = value(new closure(0, nullptr, code), CLOSURE_UNITS);
    args = 0;
    argc = 0;
    return_pos = code->code.size();
    return _eval(0);
}

value vm::call(const value& fn, unsigned n, const value* argv) {
    closure* c = as_closure(fn, code.get());
    if (!c) return value();
    value f = fn; // fn may be the accumulator itself
    unsigned slots = func_num_vars(f);
    if (n > slots) n = slots;
    array<value> copies; // arguments that live in the stack move when it grows
    if (n && argv >= stack.head() && argv < stack.head() + stack.size()) {
        copies = slice<value>(argv, n);
        argv = copies.head();
    }
    acc = f;
    stack.push(env ? value(env.get()) : value());
    for (unsigned i = 0; i < n; ++i) stack.push(argv[i]);
    argc = int(n) + 1;
    args = stack.size() - argc;
    _eval(c->offset);
    return acc;
}

unsigned vm::func_num_vars(const value& fn) const {
    closure* c = as_closure(fn, code.get());
    if (!c || !code) return 0;
    const array<unsigned char>& bytes = code->code;
    if (c->offset < 0 || c->offset > bytes.size() - 5 || bytes[c->offset] != OP_FRAME) return 0;
    return read_u32(bytes.head() + c->offset + 1);
}

value vm::pop() {
    int n = stack.size();
    if (!n) return value();
    value v(std::move(stack[n - 1]));
    stack.size(n - 1);
    return v;
}

vm::frame* vm::frame_at(unsigned level) const {
    frame* f = frames.is_empty() ? nullptr : frames.last().get();
    for (; f && level; --level) {
        closure* c = as_closure(f->callee, code.get());
        f = c ? c->outer.get() : nullptr;
    }
    return f;
}

// The callee and its arguments wait on the stack: arguments go to the first
// slots (more arguments than slots make more slots), then all are popped.
void vm::enter_frame(uint32_t slots) {
    if (frames.size() >= MAX_FRAMES) raise_error(RE_TOO_DEEP);
    handle<frame> f(new frame(this));
    f->ret = return_pos;
    f->callee = acc;
    if (slots) {
        f->locals.size(slots);
        if (argc >= 2) {
            if (f->locals.size() < argc - 1) f->locals.size(argc - 1);
            const array<value>& s = stack;
            for (int i = 0; i < argc - 1; ++i) f->locals[i] = s[args + 1 + i];
        }
    }
    frames.push(std::move(f));
    stack.size(stack.size() - (argc < stack.size() ? argc : stack.size()));
    argc = 0;
}

// A call of something that is not a closure, dispatched by the callee's kind.
void vm::call_native(uint32_t symbol, uint32_t count) {
    const value callee = stack[args];
    unsigned n = count - 1;
    const value* argv = n ? stack.head() + args + 1 : nullptr;
    bool ok = true;
    switch (callee.type()) {
    case value::T_OBJECT: {
        object* o = callee.get_object();
        ok = o == env.get() && call_intrinsic_function(*this, symbol, callee, n, argv, acc);
        if (!ok) ok = o && o->call(symbol_name(int(symbol)), n, argv, acc);
        break;
    }
    case value::T_STRING: ok = call_string_function(symbol, callee, n, argv, acc); break;
    case value::T_OBJECT_PROXY:
        // an element proxy stands for no object here
        if (callee.units() == 1) ok = !env && call_intrinsic_function(*this, symbol, callee, n, argv, acc);
        break;
    default: break; // nothing to call: the result stays null
    }
    if (!ok) raise_error(RE_FUNCTION_NOT_FOUND, symbol_name(int(symbol)).c_str());
    stack.size(stack.size() - int(count));
}

// The three kinds of members: attributes (obj.name), states (obj:name) and
// style properties (obj::name).
struct vm::member_kind {
    runtime_error_e on_null, not_found, read_only;
    bool (object::*get)(wchars, value&);
    bool (object::*set)(wchars, const value&);
};
const vm::member_kind vm::ATTRIBUTE = {RE_ATTRIBUTE_ON_NULL, RE_ATTRIBUTE_NOT_FOUND, RE_ATTRIBUTE_READ_ONLY,
                                       &object::get_attr, &object::set_attr};
const vm::member_kind vm::STATE = {RE_STATE_ON_NULL, RE_STATE_NOT_FOUND, RE_STATE_READ_ONLY, &object::get_state,
                                   &object::set_state};
const vm::member_kind vm::STYLE = {RE_PROPERTY_ON_NULL, RE_ATTRIBUTE_NOT_FOUND, RE_ATTRIBUTE_READ_ONLY,
                                   &object::get_style_attr, &object::set_style_attr};

// acc = acc's member; strings have the attribute "length".
void vm::get_member(const member_kind& kind, uint32_t symbol) {
    value obj(std::move(acc));
    acc.clear();
    ustring name = symbol_name(int(symbol));
    if (is_nothing(obj)) raise_error(kind.on_null, name.c_str());
    bool ok = false;
    if (obj.type() == value::T_OBJECT) ok = (obj.get_object()->*kind.get)(name, acc);
    else if (&kind == &ATTRIBUTE && obj.is_string()) ok = get_string_attribute(symbol, obj, acc);
    if (!ok) raise_error(kind.not_found, name.c_str());
}

// The popped object's member = acc.
void vm::set_member(const member_kind& kind, uint32_t symbol) {
    value obj = pop();
    ustring name = symbol_name(int(symbol));
    if (is_nothing(obj)) raise_error(kind.on_null, name.c_str());
    if (obj.type() != value::T_OBJECT || !(obj.get_object()->*kind.set)(name, acc))
        raise_error(kind.read_only, name.c_str());
}

// left -> fn: calls fn with each unit of a string, each number of a range
// or each item of an object, until fn answers cancel.
void vm::each() {
    value left = pop();
    value fn = acc;
    if (!as_closure(fn, code.get())) raise_error(RE_NOT_A_FUNCTION);
    switch (left.type()) {
    case value::T_STRING: {
        ustring s = left.get();
        for (char16_t c : s) {
            value item{int(c)};
            acc = call(fn, 1, &item);
            if (is_cancel(acc)) break;
        }
        break;
    }
    case value::T_RANGE: {
        uint64_t w = uint64_t(left.raw());
        long long from = int32_t(w >> 32), to = int32_t(uint32_t(w));
        for (long long i = from; i <= to; ++i) {
            value item{int(i)};
            acc = call(fn, 1, &item);
            if (is_cancel(acc)) break;
        }
        break;
    }
    case value::T_OBJECT: {
        if (object* o = left.get_object()) {
            each_enumerator e(*this, fn);
            o->enumerate(e);
        }
        acc = value(true);
        break;
    }
    default: raise_error(RE_NOT_ENUMERABLE);
    }
}

bool vm::_eval(int pc) {
    const int base = frames.size();
    const unsigned char* bytes = code->code.head();
    const int end = code->code.size();
    uint32_t a = 0, b = 0;
    // Operands past the end of the code end the run.
    auto operand = [&](uint32_t& out) {
        if (pc + 4 > end) return false;
        out = read_u32(bytes + pc);
        pc += 4;
        return true;
    };
    while (unsigned(pc) < unsigned(end)) { // a target outside the code ends the run
        unsigned char op = bytes[pc++];
        switch (op) {
        case OP_LINE:
            if (!operand(a)) return false;
            line = int(a);
            break;
        case OP_PUSH: stack.push(acc); break;
        case OP_POP:
            if (stack.size()) acc = pop();
            break;
        case OP_ADD: acc = add(pop(), acc); break;
        case OP_SUB: acc = sub(pop(), acc); break;
        case OP_MUL: acc = mul(pop(), acc); break;
        case OP_DIV: acc = div(pop(), acc); break;
        case OP_MOD: acc = mod(pop(), acc); break;
        case OP_POWER: acc = power(pop(), acc); break;
        case OP_NEG: acc = neg(acc); break;
        case OP_NOT: acc = bnot(acc); break;
        case OP_LITERAL:
            if (!operand(a)) return false;
            acc = code->literal(int(a));
            break;
        case OP_TRUE: acc = value(true); break;
        case OP_FALSE: acc = value(false); break;
        case OP_UNDEFINED: acc.clear(); break;
        case OP_CANCEL: acc = value::make_null(value::NULL_CANCEL); break;
        case OP_ENVIRONMENT: acc = env ? value(env.get()) : value(); break;
        case OP_SELF: acc = second ? value(second.get()) : value(); break;
        case OP_GET_CONST:
            if (!operand(a)) return false;
            acc.clear();
            if (!env || !env->get_var(symbol_name(int(a)), acc)) raise_error(RE_CONSTANT_NOT_FOUND, symbol_name(int(a)).c_str());
            break;
        case OP_GET_ATTR:
        case OP_GET_STATE:
        case OP_GET_STYLE:
            if (!operand(a)) return false;
            get_member(op == OP_GET_ATTR ? ATTRIBUTE : op == OP_GET_STATE ? STATE : STYLE, a);
            break;
        case OP_SET_ATTR:
        case OP_SET_STATE:
        case OP_SET_STYLE:
            if (!operand(a)) return false;
            set_member(op == OP_SET_ATTR ? ATTRIBUTE : op == OP_SET_STATE ? STATE : STYLE, a);
            break;
        case OP_GET_LOCAL: {
            if (!operand(a)) return false;
            frame* f = frame_at(a >> 16);
            if (f) acc = f->locals[int(a & 0xFFFF)]; // beyond the locals: undefined
            else acc.clear();
            break;
        }
        case OP_SET_LOCAL: {
            if (!operand(a)) return false;
            if (frame* f = frame_at(a >> 16)) {
                int slot = int(a & 0xFFFF);
                if (slot >= f->locals.size()) f->locals.size(slot + 1);
                f->locals[slot] = acc;
            }
            break;
        }
        case OP_CALL: {
            if (!operand(a) || !operand(b)) return false;
            if (b == 0 || b > uint32_t(stack.size())) b = 0; // no callee: a null result
            args = stack.size() - int(b);
            argc = int(b);
            acc = value::make_null();
            if (!b) break;
            if (closure* c = as_closure(stack[args], code.get())) {
                return_pos = pc;
                acc = stack[args];
                pc = c->offset;
                break;
            }
            call_native(a, b);
            break;
        }
        case OP_RETURN: {
            if (frames.is_empty()) {
                if (base == 0) return true;
                break;
            }
            handle<frame> f = frames.remove(frames.size() - 1);
            if (frames.size() <= base) return true;
            pc = f->ret;
            break;
        }
        case OP_EACH: each(); break;
        case OP_JUMP_FALSE:
            if (!operand(a)) return false;
            if (!to_bool(acc)) pc = int(a);
            break;
        case OP_JUMP_TRUE:
            if (!operand(a)) return false;
            if (to_bool(acc)) pc = int(a);
            break;
        case OP_JUMP:
            if (!operand(a)) return false;
            pc = int(a);
            break;
        case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE:
            acc = cmp(op, pop(), acc);
            break;
        case OP_BIT_OR: acc = value(pop().get_int(0) | acc.get_int(0)); break;
        case OP_BIT_AND: acc = value(pop().get_int(0) & acc.get_int(0)); break;
        case OP_FRAME:
            if (!operand(a)) return false;
            enter_frame(a);
            break;
        case OP_CLOSURE:
            if (!operand(a)) return false;
            acc = value(new closure(int(a), frames.is_empty() ? nullptr : frames.last().get(), code), CLOSURE_UNITS);
            break;
        case OP_RANGE: {
            int from = pop().get_int(0);
            acc = value::make_range(from, acc.get_int(0));
            break;
        }
        case OP_GET_VAR:
            if (!operand(a)) return false;
            if (!env || !env->get_var(symbol_name(int(a)), acc)) acc.clear();
            break;
        case OP_LIKE: {
            ustring text = pop().get(u"");
            ustring pattern = acc.get(u"");
            acc = value(wildcard_match(text.chars(), pattern.c_str()) >= 0);
            break;
        }
        default: {
            char message[48];
            do_snprintf(message, sizeof message, "unknown bytecode=%d\n", int(op));
            std::fputs(message, stdout);
            break;
        }
        }
    }
    return false;
}

} // namespace tool::eval
