// The grammar: statements, conditionals, operator levels, postfix members,
// primary expressions, calls, quasi-calls and function literals, and the code
// each writes.
#include "tool/eval/parser.h"
#include <iterator>
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/opcodes.h"
#include "tool/eval/symbols.h"
#include "tool/text.h"
#include "tool/url.h"
#include "tool/value.h"

namespace tool::eval {

// The emitters of pending values.
void fetch_literal(parser& p, uint32_t index) { p.emit(OP_LITERAL, index); }
void fetch_var(parser& p, uint32_t symbol) {
    uint16_t slot, level;
    if (p.find_local(symbol, slot, level)) p.emit_local(OP_GET_LOCAL, slot, level);
    else p.emit(OP_GET_VAR, symbol);
}
// A name no open scope holds becomes a local of the innermost scope.
void store_var(parser& p, uint32_t symbol) {
    uint16_t slot, level;
    if (!p.find_local(symbol, slot, level)) {
        parser::scope* s = p.current_scope();
        slot = uint16_t(s->names.size());
        level = 0;
        s->names.push(symbol);
    }
    p.emit_local(OP_SET_LOCAL, slot, level);
}
void fetch_attr(parser& p, uint32_t symbol) { p.emit(OP_GET_ATTR, symbol); }
void store_attr(parser& p, uint32_t symbol) { p.emit(OP_SET_ATTR, symbol); }
void fetch_state(parser& p, uint32_t symbol) { p.emit(OP_GET_STATE, symbol); }
void store_state(parser& p, uint32_t symbol) { p.emit(OP_SET_STATE, symbol); }
void fetch_style_attr(parser& p, uint32_t symbol) { p.emit(OP_GET_STYLE, symbol); }
void store_style_attr(parser& p, uint32_t symbol) { p.emit(OP_SET_STYLE, symbol); }
void push(parser& p, uint32_t) { p.emit(OP_PUSH); }

parser::scope::scope(scope* enclosing, parser* owner) : enclosing(enclosing), owner(owner) {
    if (owner) owner->current = this;
}

parser::scope::~scope() {
    if (owner) owner->current = enclosing;
}

parser::parser(conduit& target, const string& url, int first_line, const_resolver* resolver)
    : target(&target), line(first_line), root(nullptr, nullptr), current(&root), resolver(resolver) {
    target.url = url;
}

// --- writing code ------------------------------------------------------------

void parser::code_byte(unsigned char b) { target->code.push(b); }

void parser::code_u32(uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    target->code.push(b, 4);
}

int parser::emit(unsigned char op) {
    if (line != recorded_line) {
        recorded_line = line;
        code_byte(OP_LINE);
        code_u32(uint32_t(line));
    }
    int at = target->code.size();
    code_byte(op);
    return at;
}

int parser::emit(unsigned char op, uint32_t operand) {
    int at = emit(op);
    code_u32(operand);
    return at;
}

int parser::emit(unsigned char op, uint32_t a, uint32_t b) {
    int at = emit(op, a);
    code_u32(b);
    return at;
}

int parser::emit_local(unsigned char op, uint16_t slot, uint16_t level) {
    return emit(op, uint32_t(slot) | (uint32_t(level) << 16));
}

void parser::patch(int at, uint32_t v) {
    unsigned char* p = target->code.head() + at;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Forward jumps of one chain are linked through their placeholders: each holds
// the offset of the previous one, 0 ending the chain (offset 0 is always an
// instruction code, never a placeholder).
uint32_t parser::chain_jump(unsigned char op, uint32_t chain) { return uint32_t(emit(op, chain) + 1); }

void parser::resolve_chain(uint32_t chain) {
    uint32_t to = uint32_t(target->code.size());
    while (chain) {
        const unsigned char* p = target->code.head() + chain;
        uint32_t next = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        patch(int(chain), to);
        chain = next;
    }
}

void parser::fetch(pval& v) {
    if (emitter f = v.fetch) {
        v.fetch = nullptr;
        f(*this, v.operand);
    }
}

void parser::literal(pval& x, const value& v) {
    x = pval();
    x.operand = target->literal_index(v);
    x.fetch = fetch_literal;
}

bool parser::find_local(unsigned symbol, uint16_t& slot, uint16_t& level) const {
    uint16_t l = 0;
    for (const scope* s = current; s; s = s->enclosing, ++l) {
        int i = s->slot_of(symbol);
        if (i >= 0) {
            slot = uint16_t(i);
            level = l;
            return true;
        }
    }
    return false;
}

// Every nesting (powers, parentheses, calls, function bodies, conditionals)
// passes through expr_q or expr2, so bounding their depth bounds the
// compiler's own recursion on hostile text.
parser::nesting::nesting(parser& p) : p(p) {
    if (++p.depth > MAX_DEPTH) p.raise_error(PE_TOO_DEEP);
}

// --- entries -------------------------------------------------------------------

void parser::begin(wchars s) {
    input(s);
    recorded_line = -1; // so the first instruction records the first line, unless it is -1
}

wchars parser::parse(wchars s) {
    begin(s);
    int frame = emit(OP_FRAME, 0);
    for (;;) {
        int t = get_token();
        if (t == ',') continue;
        if (t == T_EOF || t == ';') break;
        push_back(t);
        pval x;
        expr(x);
    }
    patch(frame + 1, uint32_t(root.names.size()));
    emit(OP_RETURN);
    return rest();
}

// A list of or-expressions: true as soon as one is; its value is that one's.
wchars parser::parse_mediaq(wchars s) {
    begin(s);
    int frame = emit(OP_FRAME, 0);
    uint32_t chain = 0;
    pval q;
    expr_or(q);
    int t;
    while ((t = get_token()) == ',') {
        fetch(q);
        chain = chain_jump(OP_JUMP_TRUE, chain);
        q = pval();
        expr_or(q);
    }
    push_back(t);
    fetch(q);
    resolve_chain(chain);
    patch(frame + 1, uint32_t(root.names.size()));
    emit(OP_RETURN);
    return rest();
}

// --- statements and operator levels --------------------------------------------

void parser::assign(pval& x, level rhs) {
    if (!x.store) raise_error(PE_NOT_LVALUE);
    if (x.push) x.push(*this, x.operand);
    pval r;
    (this->*rhs)(r);
    fetch(r);
    x.store(*this, x.operand);
    x = pval();
}

void parser::expr(pval& x) {
    expr_q(x);
    for (;;) {
        int t = get_token();
        if (t == '=') {
            assign(x, &parser::expr_q);
        } else if (t == T_EACH) {
            fetch(x);
            emit(OP_PUSH);
            int f = get_token();
            if (f == T_FUNCTION) {
                expr_func();
            } else if (f == T_NAME) {
                push_back(f);
                pval fn;
                expr_primary(fn);
                fetch(fn);
            } else {
                raise_error(PE_REQUIRED_TOKEN, token_name(f).c_str(),
                            u"function name or function declaration: '(' params ')' statement ");
            }
            emit(OP_EACH);
            x = pval();
        } else {
            fetch(x);
            push_back(t);
            return;
        }
    }
}

// c ? a # b; without "#" a false condition leaves its own value.
void parser::expr_q(pval& x) {
    nesting guard(*this);
    expr_or(x);
    for (;;) {
        int t = get_token();
        if (t != '?') {
            push_back(t);
            return;
        }
        fetch(x);
        uint32_t skip = chain_jump(OP_JUMP_FALSE, 0);
        pval then;
        expr_or(then);
        int a = get_token();
        if (a == '=') assign(then, &parser::expr_or);
        else push_back(a);
        fetch(then);
        int e = get_token();
        if (e == '#') {
            uint32_t over = chain_jump(OP_JUMP, 0);
            resolve_chain(skip);
            pval other;
            expr_q(other);
            fetch(other);
            resolve_chain(over);
        } else {
            push_back(e);
            resolve_chain(skip);
        }
        x = pval();
    }
}

void parser::binary(pval& x, unsigned char op, level right) {
    // An operator needs its right operand: "1px +" is an error, not 1px.
    int t = get_token();
    if (t == T_EOF) raise_error(PE_UNEXPECTED_TOKEN, token_name(t).c_str());
    push_back(t);
    fetch(x);
    emit(OP_PUSH);
    pval r;
    (this->*right)(r);
    fetch(r);
    emit(op);
    x = pval();
}

// The jumps keep the deciding operand in the accumulator: a || b is a when a
// is true, else b.
void parser::short_circuit(pval& x, int token, unsigned char jump, level next) {
    (this->*next)(x);
    uint32_t chain = 0;
    int t;
    while ((t = get_token()) == token) {
        fetch(x);
        chain = chain_jump(jump, chain);
        x = pval();
        (this->*next)(x);
    }
    push_back(t);
    if (chain) {
        fetch(x);
        resolve_chain(chain);
        x = pval();
    }
}

void parser::expr_or(pval& x) { short_circuit(x, T_OR, OP_JUMP_TRUE, &parser::expr_and); }
void parser::expr_and(pval& x) { short_circuit(x, T_AND, OP_JUMP_FALSE, &parser::expr_range); }

void parser::expr_range(pval& x) {
    expr_bor(x);
    int t = get_token();
    if (t == T_RANGE) binary(x, OP_RANGE, &parser::expr_bor);
    else push_back(t);
}

// Operators of one level group to the left: a - b - c is (a - b) - c.
void parser::left_level(pval& x, slice<operator_entry> ops, level next) {
    (this->*next)(x);
    for (;;) {
        int t = get_token();
        const operator_entry* e = ops.begin();
        while (e != ops.end() && e->token != t) ++e;
        if (e == ops.end()) return push_back(t);
        binary(x, e->op, next);
    }
}

void parser::expr_bor(pval& x) {
    static const operator_entry ops[] = {{'|', OP_BIT_OR}};
    left_level(x, {ops, std::size(ops)}, &parser::expr_band);
}

void parser::expr_band(pval& x) {
    static const operator_entry ops[] = {{'&', OP_BIT_AND}};
    left_level(x, {ops, std::size(ops)}, &parser::expr_comp);
}

void parser::expr_comp(pval& x) {
    static const operator_entry ops[] = {{'<', OP_LT},   {T_LE, OP_LE}, {'>', OP_GT},     {T_GE, OP_GE},
                                         {T_EQ, OP_EQ}, {T_NE, OP_NE}, {T_LIKE, OP_LIKE}};
    left_level(x, {ops, std::size(ops)}, &parser::expr0);
}

void parser::expr0(pval& x) {
    static const operator_entry ops[] = {{'+', OP_ADD}, {'-', OP_SUB}};
    left_level(x, {ops, std::size(ops)}, &parser::expr1);
}

void parser::expr1(pval& x) {
    static const operator_entry ops[] = {{'*', OP_MUL}, {'/', OP_DIV}, {'%', OP_MOD}};
    left_level(x, {ops, std::size(ops)}, &parser::expr2);
}

// 2 ^ 3 ^ 2 is 2 ^ (3 ^ 2).
void parser::expr2(pval& x) {
    nesting guard(*this);
    expr3(x);
    int t = get_token();
    if (t == '^') binary(x, OP_POWER, &parser::expr2);
    else push_back(t);
}

void parser::expr3(pval& x) {
    int t = get_token();
    if (t == '-' || t == '!') {
        expr4(x);
        fetch(x);
        emit(t == '-' ? OP_NEG : OP_NOT);
        x = pval();
    } else {
        if (t != '+') push_back(t);
        expr4(x);
    }
}

unsigned parser::name_required() {
    int t = get_token();
    if (t != T_NAME) raise_error(PE_UNEXPECTED_TOKEN, token_name(t).c_str());
    return symbol_id(token_text());
}

// Members: ".name" an attribute or, with "(", a method call; ":name" a state;
// "::name" a style property.
void parser::expr4(pval& x) {
    expr_primary(x);
    for (;;) {
        int t = get_token();
        if (t == '.') {
            unsigned symbol = name_required();
            bool quasi = token_text()[0] == '$';
            fetch(x);
            int n = get_token();
            if (n == '(') {
                expr_call(symbol, quasi, true);
                x = pval();
            } else {
                push_back(n);
                x = pval{symbol, fetch_attr, store_attr, push};
            }
        } else if (t == ':') {
            unsigned symbol = name_required();
            fetch(x);
            x = pval{symbol, fetch_state, store_state, push};
        } else if (t == T_STYLE) {
            unsigned symbol = name_required();
            fetch(x);
            x = pval{symbol, fetch_style_attr, store_style_attr, push};
        } else {
            return push_back(t);
        }
    }
}

// The number at the start of the token text; unit letters before the "s"
// scale it as the value parser reads them, so 100ms is 0.1 s.
void parser::duration_literal(pval& x) {
    ustring t(token_text());
    t += u's';
    value v = value::parse_number_units(t);
    if (v.type() != value::T_DURATION) {
        wchars s = token_text();
        v = value::make_duration(to_double(s, 0));
    }
    literal(x, v);
}

void parser::expr_primary(pval& x) {
    x = pval();
    int t = get_token();
    switch (t) {
    case T_EOF: return;
    case '(':
        // statements up to ")", a "," between them optional
        for (;;) {
            int n = get_token();
            if (n == ',') continue;
            if (n == ')') break;
            if (n == T_EOF) raise_error(PE_REQUIRED_TOKEN, token_name(n).c_str(), u")");
            push_back(n);
            pval s;
            expr(s);
        }
        return;
    case T_NUMBER: return literal(x, value::from_string(ustring(token_text())));
    case T_LENGTH: return literal(x, value::parse_number_units(ustring(token_text())));
    case T_STRING: return literal(x, value(token_text()));
    case T_CHAR: {
        // '^' and a character is a control key: the code with bit 31 set
        wchars c = token_text();
        uint32_t code = c.length == 0 ? 0 : c.length == 1 ? c[0] : (uint32_t(c[1]) | 0x80000000u);
        return literal(x, value(int(code)));
    }
    case T_CONST: {
        value v;
        if (!resolver || !resolver->resolve(token_text(), v)) raise_error(PE_UNKNOWN_CONSTANT, token_name(t).c_str());
        return literal(x, v);
    }
    case T_NAME: {
        wchars name = token_text();
        unsigned symbol = symbol_id(name);
        bool quasi = name[0] == '$';
        bool is_url = name == wchars(u"url");
        int n = get_token();
        if (n != '(') {
            push_back(n);
            x = pval{symbol, fetch_var, store_var, nullptr};
        } else if (is_url) {
            // the raw text keeps its spaces: url( a.png ) escapes " a.png "
            text.size(0);
            scan_string(')');
            literal(x, value(url::escape_file_path(token_text()), value::STRING_URL));
        } else {
            emit(OP_ENVIRONMENT);
            expr_call(symbol, quasi, false);
        }
        return;
    }
    case T_TRUE: emit(OP_TRUE); return;
    case T_FALSE: emit(OP_FALSE); return;
    case T_NULL: emit(OP_UNDEFINED); return;
    case T_CANCEL: emit(OP_CANCEL); return;
    case T_SELF: emit(OP_SELF); return;
    case T_FUNCTION: expr_func(); return;
    case T_RETURN: {
        int n = get_token();
        push_back(n);
        if (n == ';' || n == ',') {
            emit(OP_UNDEFINED);
        } else {
            pval s;
            expr(s);
        }
        emit(OP_RETURN);
        return;
    }
    case T_DURATION: return duration_literal(x);
    default: raise_error(PE_UNEXPECTED_TOKEN, token_name(t).c_str());
    }
}

// The object whose function is called is in the accumulator: the environment
// for a plain call, the receiver for a method call. Arguments are additive
// expressions, so f(a < b) needs its own parentheses.
void parser::expr_call(unsigned symbol, bool quasi, bool method) {
    if (quasi) return expr_quasi_call(symbol);
    uint16_t slot, level;
    if (!method && find_local(symbol, slot, level)) emit_local(OP_GET_LOCAL, slot, level); // a local holds the function
    emit(OP_PUSH);
    uint32_t count = 1;
    int t = get_token();
    if (t != ')') {
        push_back(t);
        for (;;) {
            pval a;
            expr0(a);
            fetch(a);
            emit(OP_PUSH);
            ++count;
            t = get_token();
            if (t == ',') continue;
            if (t == ')' || t == T_EOF) break;
            raise_error(PE_UNEXPECTED_TOKEN, token_name(t).c_str());
        }
    }
    emit(OP_CALL, symbol, count);
}

void parser::raw_text_literal() {
    text.size(0);
    scan_selector_string(1);
    push_back(T_STRING); // read back as a string literal
    pval s;
    expr_primary(s);
    fetch(s);
}

// $f(div.a <n> span) calls $f with one string: the raw text "div.a ", the
// value of n and " span", joined.
void parser::expr_quasi_call(unsigned symbol) {
    emit(OP_PUSH);
    raw_text_literal();
    for (;;) {
        int t = get_token();
        if (t == ')' || t == T_EOF) break;
        if (t == '<') {
            emit(OP_PUSH);
            pval e;
            expr0(e);
            fetch(e);
            emit(OP_ADD);
        } else if (t == '>') {
            emit(OP_PUSH);
            raw_text_literal();
            emit(OP_ADD);
        } else {
            raise_error(PE_UNEXPECTED_TOKEN, token_name(t).c_str());
        }
    }
    emit(OP_PUSH);
    emit(OP_CALL, symbol, 2);
}

// @(params) statement: the body is jumped over and a closure of it is made.
void parser::expr_func() {
    nesting guard(*this); // "x -> @(i) x -> @(i) ..." nests without passing expr_q
    scope s(current, this);
    for (;;) {
        int t = get_token();
        if (t == T_NAME) {
            s.names.push(symbol_id(token_text()));
            int n = get_token();
            if (n != ',') push_back(n);
            continue;
        }
        if (t == ')' || t == T_EOF) break;
        raise_error(PE_REQUIRED_TOKEN, token_name(t).c_str(), u"')'");
    }
    uint32_t over = chain_jump(OP_JUMP, 0);
    int body = emit(OP_FRAME, 0); // note: the frame is always the first instruction of a body
    pval b;
    expr(b);
    patch(body + 1, uint32_t(s.names.size()));
    emit(OP_RETURN);
    resolve_chain(over);
    emit(OP_CLOSURE, uint32_t(body));
}

} // namespace tool::eval
