#pragma once
// The instruction codes of compiled expressions. Operands follow the code in
// little-endian order at any alignment: u32 unless noted.
namespace tool::eval {

enum opcode : unsigned char {
    OP_LINE = 0,          // u32 line
    OP_PUSH = 1,          // push acc
    OP_POP = 2,           // acc = pop, when the stack is not empty
    OP_ADD = 3,           // acc = pop + acc
    OP_SUB = 4,
    OP_MUL = 5,
    OP_DIV = 6,
    OP_MOD = 7,
    OP_POWER = 8,
    OP_NEG = 9,           // acc = -acc
    OP_NOT = 10,          // acc = !acc
    OP_LITERAL = 11,      // u32 literal index
    OP_TRUE = 12,
    OP_FALSE = 13,
    OP_UNDEFINED = 14,    // the keyword null
    OP_CANCEL = 15,
    OP_ENVIRONMENT = 16,  // acc = the environment object
    OP_SELF = 17,         // acc = the second object
    OP_GET_CONST = 18,    // u32 symbol; never written by the parser
    OP_GET_ATTR = 19,     // u32 symbol
    OP_SET_ATTR = 20,     // u32 symbol
    OP_GET_STATE = 21,    // u32 symbol
    OP_SET_STATE = 22,    // u32 symbol
    OP_GET_LOCAL = 23,    // u16 slot, u16 level
    OP_SET_LOCAL = 24,    // u16 slot, u16 level
    OP_CALL = 25,         // u32 symbol, u32 count (callee and arguments)
    OP_RETURN = 26,
    OP_EACH = 27,
    OP_JUMP_FALSE = 28,   // u32 target
    OP_JUMP_TRUE = 29,    // u32 target
    OP_JUMP = 30,         // u32 target
    OP_LT = 31,
    OP_LE = 32,
    OP_GT = 33,
    OP_GE = 34,
    OP_EQ = 35,
    OP_NE = 36,
    OP_BIT_OR = 37,
    OP_BIT_AND = 38,
    OP_FRAME = 39,        // u32 local slots
    OP_CLOSURE = 40,      // u32 code offset of the function's OP_FRAME
    OP_GET_STYLE = 41,    // u32 symbol
    OP_SET_STYLE = 42,    // u32 symbol
    OP_RANGE = 43,
    OP_GET_VAR = 44,      // u32 symbol
    OP_LIKE = 45,
    OP_LAST = OP_LIKE,
};

} // namespace tool::eval
