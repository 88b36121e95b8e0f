#pragma once
// tool::eval::parser compiles expression text into a conduit's byte code.
// One parser serves one compilation and lives on the caller's stack:
//
//     handle<conduit> c = new conduit();
//     parser p(*c, url, first_line, resolver);
//     p.parse(text);              // throws parse_error
//
// Split by topic: parser_tokens.cpp reads tokens, parser.cpp holds the
// grammar and writes the code.
#include <cstdint>
#include "tool/array.h"
#include "tool/string.h"

namespace tool {
class value;
}

namespace tool::eval {

class conduit;

// Answers constants ("@" and a name) while compiling.
class const_resolver {
public:
    virtual ~const_resolver() = default;
    // Fills `out` and answers true when the constant exists.
    virtual bool resolve(wchars name, value& out) = 0;
};

// True for an ASCII letter or digit, a letter or decimal digit of the
// Unicode tables above U+007F, "$", "-" and "_".
bool is_nmtoken_char(char16_t c);

class parser {
public:
    // 0 is the end of the input, 1 to 255 a one-character token, 256 and up:
    enum token_t : int {
        T_EOF = 0,
        T_NUMBER = 256,
        T_LENGTH = 257,
        T_STRING = 258,
        T_CHAR = 260,
        T_CONST = 261,
        T_NAME = 262,
        T_TRUE = 263,
        T_FALSE = 264,
        T_NULL = 265,
        T_CANCEL = 266,
        T_SELF = 267,
        T_EACH = 268,   // ->
        T_LE = 269,     // <=
        T_GE = 270,     // >=
        T_EQ = 271,     // ==
        T_NE = 272,     // !=
        T_FUNCTION = 274, // @(
        T_AND = 275,    // && and
        T_OR = 276,     // || or
        T_RETURN = 277,
        T_STYLE = 278,  // ::
        T_RANGE = 279,  // ..
        T_DURATION = 280,
        T_LIKE = 282,
    };

    // Sets the conduit's url; the first line number may be -1 (no line
    // records in the code). The resolver may be null.
    parser(conduit& target, const string& url, int first_line, const_resolver* resolver = nullptr);
    parser(const parser&) = delete;
    parser& operator=(const parser&) = delete;

    // Compiles statements up to ";" or the end; answers the text after the
    // ";" (empty at the end).
    wchars parse(wchars text);
    // Compiles a comma-separated media-query list; answers the text after the
    // last token read.
    wchars parse_mediaq(wchars text);

    // Reading tokens (parser_tokens.cpp). `input` sets the text to read.
    void input(wchars text);
    int get_token();
    void push_back(int token) { pending = token; }
    wchars token_text() const { return text.items(); }
    int current_line() const { return line; }
    // The token's printable name: "<eof>", the character, a kind name or "<?>".
    static ustring token_name(int token);

    [[noreturn]] void raise_error(unsigned code, ...);

    // A name's place in the scopes: the innermost scope is level 0.
    struct scope {
        scope(scope* enclosing, parser* owner);
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;
        int slot_of(unsigned symbol) const { return names.index_of(symbol); }

        scope* enclosing;
        parser* owner; // null for the root scope
        array<unsigned> names;
    };

    // What an expression just parsed stands for until its value is needed.
    // Fetching writes the code that loads it into the accumulator (once);
    // storing writes the code that stores the accumulator into it; push saves
    // the object of a member on the stack before a right-hand side.
    using emitter = void (*)(parser&, uint32_t);
    struct pval {
        uint32_t operand = 0;
        emitter fetch = nullptr;
        emitter store = nullptr;
        emitter push = nullptr;
    };

    // Code writing, for the emitters. Each answers the offset of its
    // instruction code; a change of line first writes a line instruction.
    int emit(unsigned char op);
    int emit(unsigned char op, uint32_t operand);
    int emit(unsigned char op, uint32_t a, uint32_t b);
    int emit_local(unsigned char op, uint16_t slot, uint16_t level);
    void fetch(pval& v);
    // Looks a name up in the open scopes; false when no scope holds it.
    bool find_local(unsigned symbol, uint16_t& slot, uint16_t& level) const;
    scope* current_scope() const { return current; }

private:
    // tokens
    int scan_nmtoken();
    int scan_number();
    int scan_string(char16_t closing);
    int scan_char();
    int scan_attribute();
    int scan_selector_string(int depth);
    char16_t take_text_char();
    bool skip_space_and_comments();
    char16_t peek(int ahead = 0) const { return cursor + ahead < end ? cursor[ahead] : char16_t(0); }
    bool has(int ahead) const { return cursor + ahead < end; }

    // grammar
    using level = void (parser::*)(pval&);
    struct operator_entry {
        int token;
        unsigned char op;
    };
    void begin(wchars text);
    wchars rest() const { return wchars(cursor, size_t(end - cursor)); }
    void code_byte(unsigned char b);
    void code_u32(uint32_t v);
    void expr(pval& x);
    void expr_q(pval& x);
    void assign(pval& x, level rhs);
    void short_circuit(pval& x, int token, unsigned char jump, level next);
    void left_level(pval& x, slice<operator_entry> ops, level next);
    void expr_or(pval& x);
    void expr_and(pval& x);
    void expr_range(pval& x);
    void expr_bor(pval& x);
    void expr_band(pval& x);
    void expr_comp(pval& x);
    void expr0(pval& x);
    void expr1(pval& x);
    void expr2(pval& x);
    void expr3(pval& x);
    void expr4(pval& x);
    void expr_primary(pval& x);
    void expr_call(unsigned symbol, bool quasi, bool method);
    void expr_quasi_call(unsigned symbol);
    void raw_text_literal();
    void expr_func();
    void binary(pval& x, unsigned char op, level right);
    void literal(pval& x, const value& v);
    void duration_literal(pval& x);
    uint32_t chain_jump(unsigned char op, uint32_t chain);
    void resolve_chain(uint32_t chain);
    void patch(int at, uint32_t operand);
    unsigned name_required();

    conduit* target;
    const char16_t* start = nullptr;
    const char16_t* end = nullptr;
    const char16_t* cursor = nullptr;
    int line;
    int recorded_line = -1;
    array<char16_t> text;
    int pending = 0;
    scope root;
    scope* current;
    static constexpr int MAX_DEPTH = 400; // about 200 parentheses
    int depth = 0; // of nested operands
    struct nesting {
        explicit nesting(parser& p);
        ~nesting() { --p.depth; }
        parser& p;
    };
    const_resolver* resolver;
};

} // namespace tool::eval
