// The regular-expression engine: lexer, recursive-descent parser to a small
// tree, compiler to a program of instructions, backtracking matcher, and the
// replacement-template expansion.
#include "tool/regexp.h"
#include <cstdio>
#include <new>
#include "tool/array.h"
#include "tool/text.h"
#include "tool/unicode.h"

namespace tool {

namespace {

// matcher::run executes these. An instruction that does not fit the text sends run to its fail
// label, which resumes the newest saved alternative. The others consume text, test a position
// without moving, or change the program counter and the state.
enum opcode : uint8_t {
    OP_MATCH = 10,
    OP_ANY = 11,       // any code point but 0 and line terminators
    OP_ANY_ALL = 12,   // any code point but 0 (the search prefix)
    OP_BOL = 13,
    OP_CHAR = 14,
    OP_EOL = 15,
    OP_EOS = 16,
    OP_JMP = 17,
    OP_LOOK = 18,
    OP_NLOOK = 19,
    OP_SAVE_START = 20,
    OP_BACKREF = 21,
    OP_COUNT = 22,
    OP_SET_COUNT = 23,
    OP_SAVE_END = 24,
    OP_CLASS = 25,
    OP_NCLASS = 26,
    OP_SPLIT = 27,
    OP_WORDB = 28,
    OP_NWORDB = 29,
    // A loop whose body holds a back reference may match empty at run time
    // (an unset group matches the empty string): the body's start is marked
    // and an iteration that consumed nothing leaves the loop.
    OP_MARK = 30,
    OP_PROGRESS = 31,
};

// x and y: two addresses, or a value (x), or a slot and an address, or the
// two counters of a counted loop.
struct inst {
    uint8_t op;
    uint16_t slot;
    // What x holds depends on op: the code point for OP_CHAR, a class index for OP_CLASS and
    // OP_NCLASS, a group number for OP_BACKREF and the two save instructions, the required count
    // for OP_SET_COUNT, and a program address for jumps, splits, look-aheads, OP_COUNT and
    // OP_PROGRESS.
    int32_t x;
    int32_t y;
};

// {first, last}: a character (c, c), a range, or a named set (SET_BASE + k, 0).
struct class_entry {
    uint32_t first;
    uint32_t last;
};

// Lies above the highest code point, 0x10FFFF, so a set entry cannot collide with a character:
// "\d" inside brackets is stored as 0x80000000 and "\W" as 0x80000005.
constexpr uint32_t SET_BASE = 0x80000000u;
// The character of a malformed escape: matches nothing.
constexpr uint32_t NO_CHAR = 0xFFFFFFFFu;
// Marks an open-ended repeat. Being negative it is smaller than any minimum, so code that compares
// max with min has to test for INF first, as lex_count does.
constexpr int INF = -1;
// Groups are numbered 1 to 63; number 0 is the whole match, so a program has at most 64 capture
// pairs.
constexpr int MAX_GROUPS = 63;
// Bounds the recursion of the parser and, since a tree grows deeper only through groups, also that
// of can_be_empty, has_backref, size_of, emit_node and the nested runs for look-aheads.
constexpr int MAX_DEPTH = 200;
// Tested after each digit, so a long run of digits stops before the number can overflow: 65534 is
// accepted, 65535 is an error.
constexpr int MAX_COUNT = 65534;
// Instructions of one program (48 MiB of them).
constexpr long long MAX_CODE = 1 << 22;

// A range has last >= first, so a zero last beside a first at or above SET_BASE can only come from
// a named set. The entry of a malformed escape has NO_CHAR in both fields and is not taken for a
// set.
bool is_named(class_entry e) { return e.first >= SET_BASE && e.last == 0 && e.first != NO_CHAR; }

// Carriage return and line feed count one by one, not as a pair: with REX_MULTI_LINE, "^" and "$"
// also match between the two units of a CR LF.
bool is_line_terminator(uint32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

// Property masks of the named sets: decimal digits, space separators, letters
// and digits, letters. Tab and line breaks are not space separators, and "_"
// is not a letter.
enum : unsigned { PROP_DIGIT = 0x8, PROP_SPACE = 0x2040, PROP_WORD = 0x7C008, PROP_LETTER = 0x7C000 };

bool has_prop(uint32_t c, unsigned mask) { return ucisprop(c, mask, 0); }

} // namespace

// The compiled form, independent of the pattern text. Instructions refer to classes by index and
// to each other by address, so neither array may be reordered on its own. Matching reads a program
// without changing it; the working state belongs to the matcher and its caller.
struct rex_prog {
    array<inst> code;
    array<array<class_entry>> classes;
    uint32_t ncap = 1;
    int32_t flags = 0;
    uint32_t nslots = 0; // counter and mark slots, two ints each
};

namespace {

// ---------------------------------------------------------------- parse tree

enum node_kind : uint8_t {
    N_EMPTY, N_CHAR, N_ANY, N_BOL, N_EOL, N_EOS, N_CLASS, N_BACKREF, N_WORDB, N_NWORDB,
    N_CAT, N_ALT, N_GROUP, N_LOOK, N_NLOOK, N_REPEAT,
};

// Nodes refer to their children by index into compiler::nodes, not by pointer, because that array
// may move when it grows. Children are added before their parent, so a child's index is the
// smaller one and the tree has no cycles.
struct node {
    node_kind kind = N_EMPTY;
    bool negated = false; // N_CLASS
    bool lazy = false;    // N_REPEAT
    bool guarded = false; // N_REPEAT: an open-ended loop over a back reference
    uint32_t value = 0;   // character, class index, group number
    int min = 0, max = 0; // N_REPEAT
    int child = -1;       // N_GROUP, N_LOOK, N_NLOOK, N_REPEAT
    array<int> kids;      // N_CAT, N_ALT
};

enum token_kind {
    T_END, T_CHAR, T_OP, T_OPEN, T_BRACKET, T_COUNT, T_EOS, T_BACKREF, T_WORDB, T_NWORDB, T_SET,
};
enum open_kind { OPEN_GROUP, OPEN_PLAIN, OPEN_LOOK, OPEN_NLOOK };

struct token {
    token_kind kind = T_END;
    uint32_t value = 0; // character, operator, open kind, group, set code
    int min = 0, max = 0;
};

// Parses with one token of look-ahead: tok is the token to be examined and pos already stands
// behind it. The first error stays in error and makes next() answer T_END, which ends the parsing
// loops. Parse methods answer a node index, or -1 after setting error. Emission runs afterwards
// over the finished tree and adds no nodes.
struct compiler {
    const char16_t* pos;
    const char16_t* end;
    bool syntax;
    int error = REX_OK;
    token tok;
    array<node> nodes;
    array<array<class_entry>> classes;
    int groups = 0;
    // Set when the group's ")" has been parsed. A back reference is accepted only to a closed
    // group, so "(a\1)" and "\1(a)" are REX_BAD_BACKREF.
    bool closed[MAX_GROUPS + 1] = {};
    // Whether the contents of a closed group can match the empty string, kept so that can_be_empty
    // can judge a back reference by number without finding the group's node.
    bool group_empty[MAX_GROUPS + 1] = {};
    bool group_has_backref[MAX_GROUPS + 1] = {};
    int depth = 0;
    // Handed out during emission, not parsing: a loop body that is emitted twice gets separate
    // slots for each copy. The total is therefore known only after emit_node has returned for the
    // root.
    uint32_t nslots = 0;

    // A 0 unit ends the pattern even when the given length goes on beyond it.
    bool at_end() const { return pos >= end || *pos == 0; }

    // Must not be called at the end. A surrogate pair becomes one code point, and a surrogate
    // without its partner is returned as it stands.
    uint32_t read_cp() {
        uint32_t c = *pos++;
        if (c >= 0xD800 && c <= 0xDBFF && pos < end && *pos >= 0xDC00 && *pos <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*pos++ - 0xDC00);
        return c;
    }

    // n hexadecimal digits; NO_CHAR when fewer are there (those read are consumed).
    uint32_t read_hex(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            int d = at_end() ? -1 : hex_digit_value(*pos);
            if (d < 0) return NO_CHAR;
            ++pos;
            v = v * 16 + uint32_t(d);
        }
        return v;
    }
    // The character of an escape whose meaning is the same in and out of
    // brackets; the backslash and the escape letter `e` are consumed.
    uint32_t escaped_char(uint32_t e) {
        switch (e) {
        case 'f': return 0x0C;
        case 'n': return 0x0A;
        case 'r': return 0x0D;
        case 't': return 0x09;
        case 'v': return 0x0B;
        case 'c':
            // A control character: "\cJ" is 10.
            if (at_end()) return 'c';
            // The low five bits make the control character: "J" is 0x4A, and 0x4A & 0x1F is 0x0A.
            return read_cp() & 0x1F;
        case 'x': return read_hex(2);
        case 'u': {
            // "\uD83D\uDE00" is one code point, as the text is read.
            uint32_t v = read_hex(4);
            if (v >= 0xD800 && v <= 0xDBFF && end - pos >= 6 && pos[0] == '\\' && pos[1] == 'u') {
                const char16_t* back = pos;
                pos += 2;
                uint32_t lo = read_hex(4);
                if (lo >= 0xDC00 && lo <= 0xDFFF) return 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                // The second escape was no low surrogate: go back to its backslash so that it is
                // read again as a character of its own.
                pos = back;
            }
            return v;
        }
        default: return e;
        }
    }

    // Codes come in pairs: an even code is a set and the next odd one its opposite. set_class and
    // in_set rely on this order. "\a" and "\A" name sets only inside brackets; outside they fall
    // through to escaped_char and mean the letters themselves.
    static int set_code(uint32_t e, bool in_brackets) {
        switch (e) {
        case 'd': return 0;
        case 'D': return 1;
        case 's': return 2;
        case 'S': return 3;
        case 'w': return 4;
        case 'W': return 5;
        case 'a': return in_brackets ? 6 : -1;
        case 'A': return in_brackets ? 7 : -1;
        default: return -1;
        }
    }

    // Entered with the backslash consumed. These escapes are recognized even when syntax is off,
    // so a plain-text pattern can still use "\d" or "\b".
    void lex_escape(token& t) {
        if (at_end()) {
            t.kind = T_CHAR;
            t.value = NO_CHAR;
            return;
        }
        uint32_t e = read_cp();
        int set = set_code(e, false);
        if (set >= 0) {
            t.kind = T_SET;
            t.value = uint32_t(set);
        } else if (e == '0') {
            t.kind = T_EOS;
        } else if (e >= '1' && e <= '9') {
            t.kind = T_BACKREF;
            t.value = e - '0';
            // Up to two digits are taken, whatever the number of groups: "\12" refers to group 12,
            // and "\123" is group 12 followed by the character "3". With a single group "\10" is
            // an error, not group 1 and a "0".
            if (!at_end() && *pos >= '0' && *pos <= '9') t.value = t.value * 10 + (*pos++ - '0');
        } else if (e == 'b') {
            t.kind = T_WORDB;
        } else if (e == 'B') {
            t.kind = T_NWORDB;
        } else {
            t.kind = T_CHAR;
            t.value = escaped_char(e);
        }
    }

    // "{m}", "{m,}", "{m,n}", "{,n}"; the "{" is consumed.
    void lex_count(token& t) {
        t.kind = T_COUNT;
        long v[2] = {0, 0};
        bool seen[2] = {false, false};
        int part = 0;
        while (!at_end() && *pos != '}') {
            char16_t c = *pos++;
            if (c == ',' && part == 0) {
                part = 1;
                continue;
            }
            // Anything but a digit counts as the digit 1.
            long d = c >= '0' && c <= '9' ? c - '0' : 1;
            v[part] = v[part] * 10 + d;
            seen[part] = true;
            if (v[part] > MAX_COUNT) {
                error = REX_NUMERIC_OVERFLOW;
                return;
            }
        }
        if (!at_end()) ++pos; // the "}"
        t.min = int(v[0]);
        // No comma: an exact count, "{3}" gives 3 and 3. A comma with nothing behind it leaves the
        // end open, "{2,}" gives 2 and INF. Without a minimum v[0] is still 0, so "{,4}" gives 0
        // and 4.
        t.max = part == 0 ? t.min : seen[1] ? int(v[1]) : INF;
        if (t.max != INF && t.max < t.min) error = REX_BAD_QUANTIFIER;
    }

    // Replaces tok by the token at pos. After an error, or at the end, the fresh token stays
    // T_END, so callers need not test for errors before each call.
    void next() {
        token t;
        if (error || at_end()) {
            tok = t;
            return;
        }
        uint32_t c = read_cp();
        if (c == '\\') {
            lex_escape(t);
        } else if (!syntax) {
            t.kind = T_CHAR;
            t.value = c;
        } else {
            switch (c) {
            case '$': case ')': case '*': case '+': case '.': case '?': case '^': case '|':
                t.kind = T_OP;
                t.value = c;
                break;
            case '(':
                t.kind = T_OPEN;
                t.value = OPEN_GROUP;
                // Only "?:", "?=" and "?!" are taken as part of the opening. Otherwise the "?" is
                // left for the next token, where parse_atom rejects it: "(?<a)" ends as
                // REX_SYNTAX.
                if (end - pos >= 2 && pos[0] == '?') {
                    if (pos[1] == ':') t.value = OPEN_PLAIN;
                    else if (pos[1] == '=') t.value = OPEN_LOOK;
                    else if (pos[1] == '!') t.value = OPEN_NLOOK;
                    if (t.value != OPEN_GROUP) pos += 2;
                }
                break;
            case '[': t.kind = T_BRACKET; break;
            case '{': lex_count(t); break;
            default:
                t.kind = T_CHAR;
                t.value = c;
            }
        }
        tok = t;
    }

    // May move the node array, so a reference to a node must not be held across a call.
    int add(node&& n) {
        nodes.push(std::move(n));
        return nodes.size() - 1;
    }
    int leaf(node_kind k, uint32_t value = 0) {
        node n;
        n.kind = k;
        n.value = value;
        return add(std::move(n));
    }

    // Decides whether an open-ended loop over this node could run without consuming anything;
    // parse_repeat refuses such loops. Assertions and look-aheads count as empty because they do
    // not move the position.
    bool can_be_empty(int i) const {
        const node& n = nodes[i];
        switch (n.kind) {
        case N_CHAR: case N_ANY: case N_CLASS: return false;
        // Tells about a group that took part in the match. An unset group also matches empty,
        // which cannot be known here; the run-time guard of emit_star and emit_plus covers that
        // case.
        case N_BACKREF: return group_empty[n.value];
        case N_GROUP: return can_be_empty(n.child);
        case N_REPEAT: return n.min == 0 || can_be_empty(n.child);
        case N_CAT:
            for (int k : n.kids)
                if (!can_be_empty(k)) return false;
            return true;
        case N_ALT:
            for (int k : n.kids)
                if (can_be_empty(k)) return true;
            return false;
        default: return true; // empty, assertions, look-aheads
        }
    }
    // Searches the whole subtree, because a back reference deep inside a loop body needs the guard
    // just as one at its top does.
    bool has_backref(int i) const {
        const node& n = nodes[i];
        if (n.kind == N_BACKREF) return true;
        if (n.child >= 0 && has_backref(n.child)) return true;
        for (int k : n.kids)
            if (has_backref(k)) return true;
        return false;
    }

    // One class item: a character, or a named set (set >= 0). False at the end.
    bool class_item(uint32_t& c, int& set) {
        set = -1;
        if (at_end()) return false;
        c = read_cp();
        if (c != '\\') return true;
        if (at_end()) {
            c = NO_CHAR;
            return true;
        }
        uint32_t e = read_cp();
        set = set_code(e, true);
        // "\b" is a backspace and "\0" the character 0 here, unlike outside brackets, where they
        // are assertions. For a named set c has no meaning; escaped_char consumes nothing for the
        // set letters, so calling it then is harmless.
        if (e == 'b') c = 8;
        else if (e == '0') c = 0;
        else c = escaped_char(e);
        return true;
    }

    // After "[": entries up to "]".
    int parse_class() {
        array<class_entry> entries;
        bool negated = false;
        if (!at_end() && *pos == '^') {
            negated = true;
            ++pos;
        }
        for (;;) {
            if (at_end()) {
                error = REX_MALFORMED_CHARSET;
                return -1;
            }
            if (*pos == ']') {
                ++pos;
                break;
            }
            uint32_t c1 = 0, c2 = 0;
            int s1, s2;
            class_item(c1, s1);
            if (s1 >= 0) {
                entries.push(class_entry{SET_BASE + uint32_t(s1), 0});
                continue;
            }
            // "a-z"; a "-" before "]" or the end is a member itself.
            if (!(end - pos >= 2 && pos[0] == '-' && pos[1] != ']' && pos[1] != 0)) {
                entries.push(class_entry{c1, c1});
                continue;
            }
            ++pos;
            class_item(c2, s2);
            // A named set or a malformed escape cannot bound a range, so the "-" becomes a member:
            // "[a-\d]" holds "a", "-" and the digits.
            if (s2 >= 0 || c1 == NO_CHAR || c2 == NO_CHAR) {
                entries.push(class_entry{c1, c1});
                entries.push(class_entry{'-', '-'});
                entries.push(s2 >= 0 ? class_entry{SET_BASE + uint32_t(s2), 0} : class_entry{c2, c2});
                continue;
            }
            // Compares code points, so "[z-a]" is refused while "[a-a]" is a valid range of one
            // character.
            if (c2 < c1) {
                error = REX_BAD_RANGE;
                return -1;
            }
            entries.push(class_entry{c1, c2});
        }
        classes.push(std::move(entries));
        node n;
        n.kind = N_CLASS;
        n.negated = negated;
        n.value = uint32_t(classes.size() - 1);
        return add(std::move(n));
    }

    // \d, \s, \w and their opposites outside brackets: \D is a negated class
    // holding the positive set.
    int set_class(uint32_t code) {
        array<class_entry> entries;
        entries.push(class_entry{SET_BASE + (code & ~1u), 0});
        classes.push(std::move(entries));
        node n;
        n.kind = N_CLASS;
        n.negated = (code & 1) != 0;
        n.value = uint32_t(classes.size() - 1);
        return add(std::move(n));
    }

    // Works on a copy of tok because next() overwrites it before the leaf is built. A quantifier,
    // a "|" or a ")" where an atom should start falls out of the switch and becomes REX_SYNTAX, as
    // in "*a" or "{2}a".
    int parse_atom() {
        token t = tok;
        switch (t.kind) {
        case T_CHAR: next(); return leaf(N_CHAR, t.value);
        case T_EOS: next(); return leaf(N_EOS);
        case T_WORDB: next(); return leaf(N_WORDB);
        case T_NWORDB: next(); return leaf(N_NWORDB);
        case T_SET: next(); return set_class(t.value);
        case T_BACKREF:
            if (t.value < 1 || t.value > MAX_GROUPS || !closed[t.value]) {
                error = REX_BAD_BACKREF;
                return -1;
            }
            next();
            return leaf(N_BACKREF, t.value);
        case T_BRACKET: {
            int n = parse_class();
            if (n >= 0) next();
            return n;
        }
        case T_OP:
            if (t.value == '$' || t.value == '^' || t.value == '.') {
                next();
                return leaf(t.value == '$' ? N_EOL : t.value == '^' ? N_BOL : N_ANY);
            }
            break;
        case T_OPEN: return parse_group(open_kind(t.value));
        default: break;
        }
        error = REX_SYNTAX;
        return -1;
    }

    int parse_group(open_kind k) {
        int number = 0;
        if (k == OPEN_GROUP) {
            if (groups == MAX_GROUPS) {
                error = REX_TOO_MANY_CAPTURES;
                return -1;
            }
            // Numbered at the "(", before the contents are parsed, so an outer group comes before
            // its inner ones: in "((a)b)" the outer group is 1 and "(a)" is 2.
            number = ++groups;
        }
        if (++depth > MAX_DEPTH) {
            error = REX_SYNTAX;
            return -1;
        }
        next();
        int inner = parse_alt();
        --depth;
        if (inner < 0) return -1;
        if (!(tok.kind == T_OP && tok.value == ')')) {
            error = REX_UNMATCHED_LPAREN;
            return -1;
        }
        next();
        // "(?:...)" needs no node, since it only groups while parsing. It still counted toward the
        // depth limit.
        if (k == OPEN_PLAIN) return inner;
        node n;
        n.child = inner;
        n.kind = k == OPEN_GROUP ? N_GROUP : k == OPEN_LOOK ? N_LOOK : N_NLOOK;
        n.value = uint32_t(number);
        if (k == OPEN_GROUP) {
            // Done after the contents have been parsed, so a reference from inside the group to
            // itself was already refused.
            closed[number] = true;
            group_empty[number] = can_be_empty(inner);
        }
        return add(std::move(n));
    }

    bool is_quantifier() const {
        return tok.kind == T_COUNT || (tok.kind == T_OP && (tok.value == '*' || tok.value == '+' || tok.value == '?'));
    }

    int parse_repeat() {
        int atom = parse_atom();
        if (atom < 0 || !is_quantifier()) return atom;
        node n;
        n.kind = N_REPEAT;
        n.child = atom;
        if (tok.kind == T_COUNT) {
            n.min = tok.min;
            n.max = tok.max;
        } else {
            n.min = tok.value == '+' ? 1 : 0;
            n.max = tok.value == '?' ? 1 : INF;
        }
        next();
        if (tok.kind == T_OP && tok.value == '?') {
            n.lazy = true;
            next();
        }
        if (error) return -1;
        // Quantifiers do not stack: "a+*" and "a{2}{3}" are errors. Repeating a repeat takes a
        // group around it.
        if (is_quantifier()) {
            error = REX_SYNTAX;
            return -1;
        }
        // Such a loop could go round forever without advancing, so "(a*)*" is an error. A bounded
        // repeat of the same body, as in "(a*){2,3}", ends by its count and is allowed.
        if (n.max == INF && can_be_empty(atom)) {
            error = REX_EMPTY_LOOP;
            return -1;
        }
        // In "(a)|\1*" the second branch runs with group 1 unset, where "\1" matches empty
        // although the group itself cannot. The test above lets that loop pass, so it gets a
        // run-time check instead.
        n.guarded = n.max == INF && has_backref(atom);
        return add(std::move(n));
    }

    bool ends_sequence() const {
        return tok.kind == T_END || (tok.kind == T_OP && (tok.value == ')' || tok.value == '|'));
    }

    // Ends at "|", ")" or the end without consuming it; the caller decides whether that token
    // belongs there. A single item is returned as it is, and no items give N_EMPTY, so "a|" and
    // "()" are valid.
    int parse_cat() {
        node n;
        n.kind = N_CAT;
        while (!error && !ends_sequence()) {
            int r = parse_repeat();
            if (r < 0) return -1;
            n.kids.push(r);
        }
        // The lexer may have set error while reading the token after a good item, so a valid node
        // index alone does not mean success.
        if (error) return -1;
        if (n.kids.size() == 1) return n.kids[0];
        if (n.kids.is_empty()) return leaf(N_EMPTY);
        return add(std::move(n));
    }

    int parse_alt() {
        int first = parse_cat();
        if (first < 0 || !(tok.kind == T_OP && tok.value == '|')) return first;
        node n;
        n.kind = N_ALT;
        n.kids.push(first);
        while (tok.kind == T_OP && tok.value == '|') {
            next();
            int r = parse_cat();
            if (r < 0) return -1;
            n.kids.push(r);
        }
        return add(std::move(n));
    }

    int parse() {
        next();
        int root = parse_alt();
        if (error) return -1;
        // parse_alt stops at a ")" that no open group is waiting for; at the top level that is a
        // closing parenthesis too many.
        if (tok.kind == T_OP && tok.value == ')') error = REX_UNMATCHED_RPAREN;
        else if (tok.kind != T_END) error = REX_SYNTAX;
        return error ? -1 : root;
    }

    // ------------------------------------------------------------ emitting

    // Instructions that emit_node writes, at most MAX_CODE + 1: a loop with a
    // counted minimum emits its body twice, so nesting them doubles the size.
    long long size_of(int i) const {
        const node& n = nodes[i];
        auto cap = [](long long s) { return s > MAX_CODE ? MAX_CODE + 1 : s; };
        switch (n.kind) {
        case N_EMPTY: return 0;
        case N_CAT: {
            long long s = 0;
            for (int k : n.kids) s = cap(s + size_of(k));
            return s;
        }
        case N_ALT: {
            long long s = 2 * (n.kids.size() - 1);
            for (int k : n.kids) s = cap(s + size_of(k));
            return s;
        }
        case N_GROUP: case N_LOOK: case N_NLOOK: return cap(size_of(n.child) + 2);
        case N_REPEAT: {
            long long b = size_of(n.child);
            if (n.max == INF) {
                int g = n.guarded ? 2 : 0;
                if (n.min == 0) return cap(b + g + 2);
                if (n.min == 1) return cap(b + g + 1);
                return cap(b + 4 + b + g + 2); // counted minimum, then a star
            }
            if (n.max == 0) return 0;
            if (n.min == 1 && n.max == 1) return b;
            return cap(b + 4);
        }
        default: return 1;
        }
    }

    array<inst>* code = nullptr;

    int here() const { return code->size(); }
    // Answers the address of the new instruction. Callers keep that address, not a reference, to
    // fill in targets that are not known yet.
    int emit(uint8_t op, int32_t x = 0, int32_t y = 0, uint16_t slot = 0) {
        code->push(inst{op, slot, x, y});
        return code->size() - 1;
    }

    // "a*" becomes 0: split 1, 3; 1: char a; 2: jump 0. OP_SPLIT tries x first and saves y, so
    // swapping the two targets is the whole difference between greedy and lazy.
    void emit_star(const node& n) {
        int split = emit(OP_SPLIT);
        int slot = n.guarded ? int(nslots++) : 0;
        int body = here();
        if (n.guarded) emit(OP_MARK, 0, 0, uint16_t(slot));
        emit_node(n.child);
        int progress = n.guarded ? emit(OP_PROGRESS, 0, 0, uint16_t(slot)) : -1;
        emit(OP_JMP, split);
        int exit = here();
        (*code)[split].x = n.lazy ? exit : body;
        (*code)[split].y = n.lazy ? body : exit;
        if (progress >= 0) (*code)[progress].x = exit;
    }

    // The body stands in front of the split, so it runs once without a choice: "a+" becomes 0:
    // char a; 1: split 0, 2. In a guarded loop an iteration that consumed nothing jumps behind the
    // split and leaves.
    void emit_plus(const node& n) {
        int slot = n.guarded ? int(nslots++) : 0;
        int body = here();
        if (n.guarded) emit(OP_MARK, 0, 0, uint16_t(slot));
        emit_node(n.child);
        int progress = n.guarded ? emit(OP_PROGRESS, 0, 0, uint16_t(slot)) : -1;
        int split = emit(OP_SPLIT);
        int exit = here();
        (*code)[split].x = n.lazy ? exit : body;
        (*code)[split].y = n.lazy ? body : exit;
        if (progress >= 0) (*code)[progress].x = exit;
    }

    // set count (min, extra); count (exit); split (contents, exit); contents; jump count.
    void emit_counted(const node& n, int min, int extra) {
        uint16_t slot = uint16_t(nslots++);
        emit(OP_SET_COUNT, min, extra, slot);
        int count = emit(OP_COUNT, 0, 0, slot);
        int split = emit(OP_SPLIT);
        int body = here();
        emit_node(n.child);
        emit(OP_JMP, count);
        int exit = here();
        (*code)[count].x = exit;
        (*code)[split].x = n.lazy ? exit : body;
        (*code)[split].y = n.lazy ? body : exit;
    }

    void emit_node(int i) {
        const node& n = nodes[i];
        switch (n.kind) {
        case N_EMPTY: break;
        case N_CHAR: emit(OP_CHAR, int32_t(n.value)); break;
        case N_ANY: emit(OP_ANY); break;
        case N_BOL: emit(OP_BOL); break;
        case N_EOL: emit(OP_EOL); break;
        case N_EOS: emit(OP_EOS); break;
        case N_WORDB: emit(OP_WORDB); break;
        case N_NWORDB: emit(OP_NWORDB); break;
        case N_BACKREF: emit(OP_BACKREF, int32_t(n.value)); break;
        case N_CLASS: emit(n.negated ? OP_NCLASS : OP_CLASS, int32_t(n.value)); break;
        case N_CAT:
            for (int k : n.kids) emit_node(k);
            break;
        // "a|b" becomes 0: split 1, 3; 1: char a; 2: jump 4; 3: char b. Branches are tried from
        // left to right, and the jumps are patched last because their common target lies behind
        // the final branch.
        case N_ALT: {
            array<int> jumps;
            for (int j = 0; j < n.kids.size(); ++j) {
                if (j == n.kids.size() - 1) {
                    emit_node(n.kids[j]);
                    break;
                }
                int split = emit(OP_SPLIT, 0);
                (*code)[split].x = here();
                emit_node(n.kids[j]);
                jumps.push(emit(OP_JMP));
                (*code)[split].y = here();
            }
            for (int j : jumps) (*code)[j].x = here();
            break;
        }
        case N_GROUP:
            emit(OP_SAVE_START, int32_t(n.value));
            emit_node(n.child);
            emit(OP_SAVE_END, int32_t(n.value));
            break;
        // The body ends in its own OP_MATCH, which returns from the nested run; y is where the
        // outer run goes on afterwards.
        case N_LOOK: case N_NLOOK: {
            int look = emit(n.kind == N_LOOK ? OP_LOOK : OP_NLOOK, 0);
            (*code)[look].x = here();
            emit_node(n.child);
            emit(OP_MATCH);
            (*code)[look].y = here();
            break;
        }
        case N_REPEAT:
            if (n.max == INF) {
                if (n.min == 0) emit_star(n);
                else if (n.min == 1) emit_plus(n);
                else {
                    // The required rounds come first, as a counted loop without optional ones,
                    // then a star for the rest. Both copies of the body write to the same capture
                    // groups, so the last round that ran decides the captures.
                    emit_counted(n, n.min, 0);
                    emit_star(n);
                }
            } else if (n.max == 0) {
            } else if (n.min == 1 && n.max == 1) {
                emit_node(n.child);
            } else {
                emit_counted(n, n.min, n.max - n.min);
            }
            break;
        default: break;
        }
    }
};

// ---------------------------------------------------------------- matching

struct matcher {
    const rex_prog& prog;
    const char16_t* text;
    int length;
    int width;      // ints of one state: capture pairs, then slot pairs
    int slot_base;  // index of the first slot int
    bool ignore_case;
    bool multi_line;
    bool out_of_memory = false;
    array<int32_t> stack; // frames {pc, sp, state}

    // note: bounds the saved alternatives (128 MiB) so a pathological pattern
    // reports no match instead of exhausting memory.
    static constexpr size_t MAX_STACK_INTS = size_t(1) << 25;

    matcher(const rex_prog& p, const char16_t* t, int n)
        : prog(p), text(t), length(n), width(int(2 * p.ncap + 2 * p.nslots)), slot_base(int(2 * p.ncap)),
          ignore_case(p.flags & REX_IGNORE_CASE), multi_line(p.flags & REX_MULTI_LINE) {}

    // Needs sp < length. n receives the units consumed, 2 for a surrogate pair; a pair cut by the
    // end of the text is read as a single surrogate.
    uint32_t cp_at(int sp, int& n) const {
        uint32_t c = text[sp];
        n = 1;
        if (c >= 0xD800 && c <= 0xDBFF && sp + 1 < length && text[sp + 1] >= 0xDC00 && text[sp + 1] <= 0xDFFF) {
            n = 2;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[sp + 1] - 0xDC00);
        }
        return c;
    }
    // Needs sp > 0. Reads a whole pair backwards so that a word test sees the same code point from
    // either side.
    uint32_t cp_before(int sp) const {
        uint32_t c = text[sp - 1];
        if (c >= 0xDC00 && c <= 0xDFFF && sp >= 2 && text[sp - 2] >= 0xD800 && text[sp - 2] <= 0xDBFF)
            c = 0x10000 + ((text[sp - 2] - 0xD800) << 10) + (c - 0xDC00);
        return c;
    }
    // Word boundaries count "_" as part of a word, whereas set 4 in in_set tests PROP_WORD alone.
    static bool is_word(uint32_t c) { return c == '_' || has_prop(c, PROP_WORD); }
    // Outside the text counts as no word, so in an empty text "\b" fails and "\B" succeeds.
    bool at_word_boundary(int sp) const {
        bool before = sp > 0 && is_word(cp_before(sp));
        int n;
        bool after = sp < length && is_word(cp_at(sp, n));
        return before != after;
    }

    static bool in_set(uint32_t k, uint32_t c) {
        switch (k) {
        case 0: return has_prop(c, PROP_DIGIT);
        case 1: return !has_prop(c, PROP_DIGIT);
        case 2: return has_prop(c, PROP_SPACE);
        case 3: return !has_prop(c, PROP_SPACE);
        case 4: return has_prop(c, PROP_WORD);
        case 5: return !has_prop(c, PROP_WORD);
        case 6: return has_prop(c, PROP_LETTER);
        case 7: return !has_prop(c, PROP_LETTER);
        default: return false;
        }
    }
    // With ignore case a range holds c when some code point of it lowers to
    // the same letter as c. The likely partners are tried first; the range is
    // walked only when it is small enough for that to stay cheap.
    static bool range_holds_folded(uint32_t first, uint32_t last, uint32_t c) {
        // Range A-Z and character "k": the lowercase "k" is outside, its uppercase "K" is inside
        // and lowers to "k" again, so the range holds it. The walk below is limited to ranges of
        // at most 0x801 code points; in a wider one only the five partners are tried.
        uint32_t lc = uctolower(c);
        uint32_t partners[] = {c, lc, uctoupper(lc), uctotitle(lc), uctoupper(c)};
        for (uint32_t p : partners)
            if (p >= first && p <= last && uctolower(p) == lc) return true;
        if (last - first > 0x800) return false;
        for (uint32_t x = first; x <= last; ++x)
            if (uctolower(x) == lc) return true;
        return false;
    }
    // Answers plain membership. Negation is applied by run, which compares the answer with the
    // opcode.
    bool class_holds(int index, uint32_t c) const {
        for (const class_entry& e : prog.classes[index]) {
            if (is_named(e)) {
                if (in_set(e.first - SET_BASE, ignore_case ? uctolower(c) : c)) return true;
            } else if (ignore_case) {
                if (range_holds_folded(e.first, e.last, c)) return true;
            } else if (c >= e.first && c <= e.last) {
                return true;
            }
        }
        return false;
    }

    bool same_char(uint32_t a, uint32_t b) const {
        return a == b || (ignore_case && uctolower(a) == uctolower(b));
    }

    // The text of group g again at sp; an unset or empty group matches empty.
    bool back_reference(int g, int& sp, const int32_t* state) const {
        // Moves sp only on success. Comparing code units is enough for an exact match, and the
        // length test comes first so that no unit beyond the text is read.
        int s = state[2 * g], e = state[2 * g + 1];
        if (s < 0 || e <= s) return true;
        if (!ignore_case) {
            if (length - sp < e - s) return false;
            for (int i = 0; i < e - s; ++i)
                if (text[s + i] != text[sp + i]) return false;
            sp += e - s;
            return true;
        }
        // Two letters that fold together may differ in their number of units, so the two positions
        // advance separately and the end of the text is tested for each character.
        int p = sp;
        while (s < e) {
            if (p >= length) return false;
            int na, nb;
            uint32_t a = cp_at(s, na), b = cp_at(p, nb);
            if (uctolower(a) != uctolower(b)) return false;
            s += na;
            p += nb;
        }
        sp = p;
        return true;
    }

    // The state belongs to the caller and does not lie in the stack, so growing the stack cannot
    // move it during the copy. With one group and no loop slots a frame takes 4 + 2 ints, which
    // allows about 5.5 million frames.
    bool push(int pc, int sp, const int32_t* state) {
        size_t n = size_t(stack.size());
        size_t frame = size_t(width) + 2;
        if (n + frame > MAX_STACK_INTS) return no_memory();
        try {
            stack.size((long long)(n + frame));
        } catch (const std::bad_alloc&) {
            return no_memory();
        }
        int32_t* f = stack.head() + n;
        f[0] = pc;
        f[1] = sp;
        if (width) std::memcpy(f + 2, state, size_t(width) * sizeof(int32_t));
        return true;
    }
    // Drops the saved alternatives and sets the flag that makes run and search give up. Without
    // the flag a negative look-ahead would take the failed nested run for a success.
    bool no_memory() {
        std::fputs("re_match: no memory for thread!\n", stderr);
        out_of_memory = true;
        stack.clear();
        return false;
    }

    // Runs from pc at sp; on success `state` holds the captures and slots of
    // the match. Alternatives saved here are dropped before returning.
    bool run(int pc, int sp, int32_t* state) {
        // A nested run for a look-ahead shares the stack. It takes back only frames above base, so
        // the alternatives of the outer run stay untouched.
        int base = stack.size();
        const inst* code = prog.code.head();
        for (;;) {
            const inst& in = code[pc];
            int n;
            switch (in.op) {
            case OP_MATCH:
                stack.size(base);
                return true;
            case OP_ANY: case OP_ANY_ALL: {
                if (sp >= length) goto fail;
                uint32_t c = cp_at(sp, n);
                // A 0 unit stops even the search prefix, so a search does not look for matches
                // beyond one.
                if (c == 0 || (in.op == OP_ANY && is_line_terminator(c))) goto fail;
                sp += n;
                ++pc;
                break;
            }
            case OP_BOL:
                if (!(sp == 0 || (multi_line && is_line_terminator(text[sp - 1])))) goto fail;
                ++pc;
                break;
            case OP_EOL:
                // Without REX_MULTI_LINE "$" holds only at the very end, not in front of a final
                // line break. OP_EOS is the same test with the flag ignored.
                if (!(sp == length || (multi_line && is_line_terminator(text[sp])))) goto fail;
                ++pc;
                break;
            case OP_EOS:
                if (sp != length) goto fail;
                ++pc;
                break;
            case OP_CHAR: {
                if (sp >= length) goto fail;
                uint32_t c = cp_at(sp, n), want = uint32_t(in.x);
                // A 0 in the text matches only when the pattern asks for it, as with "\x00"; the
                // test comes before case folding.
                if ((c == 0 && want != 0) || !same_char(c, want)) goto fail;
                sp += n;
                ++pc;
                break;
            }
            case OP_CLASS: case OP_NCLASS: {
                if (sp >= length) goto fail;
                uint32_t c = cp_at(sp, n);
                if (c == 0 || class_holds(in.x, c) != (in.op == OP_CLASS)) goto fail;
                sp += n;
                ++pc;
                break;
            }
            case OP_BACKREF:
                if (!back_reference(in.x, sp, state)) goto fail;
                ++pc;
                break;
            case OP_WORDB: case OP_NWORDB:
                if (at_word_boundary(sp) != (in.op == OP_WORDB)) goto fail;
                ++pc;
                break;
            case OP_JMP: pc = in.x; break;
            case OP_SPLIT:
                // Saves the second choice before taking the first. A false answer means memory ran
                // out, so run returns at once instead of going to fail.
                if (!push(in.y, sp, state)) return false;
                pc = in.x;
                break;
            case OP_SAVE_START: state[2 * in.x] = sp; ++pc; break;
            case OP_SAVE_END: state[2 * in.x + 1] = sp; ++pc; break;
            case OP_SET_COUNT:
                // Runs on each entry into the loop, so an inner counted loop starts again with
                // full counters in every round of an outer one.
                state[slot_base + 2 * in.slot] = in.x;
                state[slot_base + 2 * in.slot + 1] = in.y;
                ++pc;
                break;
            case OP_COUNT: {
                // c[0] counts the required rounds left and c[1] the optional ones. "a{2,4}" on
                // "aaa": two required rounds, one optional round, then a second optional round
                // that fails on the text and falls back to the saved exit with three characters
                // matched.
                int32_t* c = state + slot_base + 2 * in.slot;
                if (c[0] > 0) {
                    --c[0];
                    pc += 2; // a required repetition skips the split
                } else if (c[1] > 0) {
                    --c[1];
                    ++pc;
                } else {
                    pc = in.x;
                }
                break;
            }
            case OP_MARK: state[slot_base + 2 * in.slot] = sp; ++pc; break;
            case OP_PROGRESS: pc = state[slot_base + 2 * in.slot] == sp ? in.x : pc + 1; break;
            case OP_LOOK: case OP_NLOOK: {
                // The nested run works on its own state, so a failed look-ahead, or a negative
                // one, leaves no captures behind.
                array<int32_t> copy(slice<int32_t>(state, size_t(width)));
                bool ok = run(in.x, sp, copy.head());
                if (out_of_memory) return false;
                if (ok != (in.op == OP_LOOK)) goto fail;
                // Only the capture pairs are taken over; loop slots keep their values from before.
                // The nested run has dropped its alternatives, so a later failure does not try
                // another way through the look-ahead.
                if (ok) std::memcpy(state, copy.head(), size_t(slot_base) * sizeof(int32_t));
                pc = in.y;
                break;
            }
            default: goto fail;
            }
            continue;
        fail:
            // No alternative of this run is left. Frames below base belong to the caller.
            if (stack.size() <= base) return false;
            {
                size_t frame = size_t(width) + 2;
                const int32_t* f = stack.head() + stack.size() - frame;
                pc = f[0];
                sp = f[1];
                if (width) std::memcpy(state, f + 2, size_t(width) * sizeof(int32_t));
                stack.size((long long)(stack.size() - frame));
            }
        }
    }

    // One search from `from`; fills the first ncap pairs of `caps` (offsets).
    bool search(int from, int32_t* state) {
        // Captures start as -1, meaning unset, which back_reference and store_pairs test for. They
        // are reset for each search, so a global match does not carry groups over from the
        // previous one.
        for (int i = 0; i < width; ++i) state[i] = i < slot_base ? -1 : 0;
        bool ok = run(0, from, state);
        stack.size(0);
        return ok && !out_of_memory;
    }
};

void clear_loot(rex_loot* loot) {
    if (!loot) return;
    loot->count = 0;
    for (auto& p : loot->caps) p = {nullptr, nullptr};
}

// Writes ncap pairs from index at on. An unset group becomes a pair of null pointers, while a
// group that matched empty keeps two equal pointers into the text, so callers can tell them apart.
void store_pairs(rex_loot* loot, int at, const int32_t* state, int ncap, const char16_t* text) {
    for (int g = 0; g < ncap; ++g) {
        int s = state[2 * g], e = state[2 * g + 1];
        if (s >= 0 && e >= s) loot->caps[at + g] = {text + s, text + e};
        else loot->caps[at + g] = {nullptr, nullptr};
    }
}

} // namespace

// On success *out receives a program that the caller releases with rex_free; on an error it is
// null. With a null out the pattern is only checked. A null pattern compiles as an empty one, and
// a program over MAX_CODE instructions is reported as REX_SYNTAX.
int rex_compile(const char16_t* pattern, size_t length, int flags, rex_prog** out, bool syntax) {
    if (out) *out = nullptr;
    compiler c;
    c.pos = pattern;
    c.end = pattern ? pattern + length : pattern;
    c.syntax = syntax;
    int root;
    try {
        root = c.parse();
    } catch (const std::bad_alloc&) {
        return REX_SYNTAX;
    }
    if (root < 0) return c.error;
    long long size = c.size_of(root);
    if (size > MAX_CODE) return REX_SYNTAX;
    if (!out) return REX_OK;

    auto* prog = new rex_prog;
    prog->code.reserve(size_t(size) + 6);
    c.code = &prog->code;
    // The search prefix: try the pattern at address 3 here, and if that fails take one code point
    // and start over at 0. The leftmost match therefore wins. With the two saves and the final
    // match these are the six instructions added to size above.
    c.emit(OP_SPLIT, 3, 1);
    c.emit(OP_ANY_ALL);
    c.emit(OP_JMP, 0);
    c.emit(OP_SAVE_START, 0);
    c.emit_node(root);
    c.emit(OP_SAVE_END, 0);
    c.emit(OP_MATCH);
    prog->classes = std::move(c.classes);
    prog->ncap = uint32_t(c.groups + 1);
    prog->flags = flags;
    // Read after emission, which is where the slots are handed out.
    prog->nslots = c.nslots;
    *out = prog;
    return REX_OK;
}

void rex_free(rex_prog* prog) { delete prog; }
int rex_get_flags(const rex_prog* prog) { return prog ? prog->flags : 0; }
// ncap includes the whole match, which is not a group of the pattern.
int rex_get_captures(const rex_prog* prog) { return prog ? int(prog->ncap) - 1 : 0; }

// The texts are indexed by error code, so their order is tied to the numbers of the REX_
// constants. rex_replace answers its error negated; change the sign before asking here.
const char* rex_errmsg(int code) {
    static const char* const texts[] = {
        "no error",
        "invalid decimal digit",
        "invalid hex digit",
        "invalid escape character",
        "invalid unterminated escape sequence",
        "syntax error",
        "unmatched left parenthesis",
        "unmatched right parenthesis",
        "numeric overflow",
        "infinite loop empty string",
        "invalid charset range",
        "malformed charset",
        "invalid back reference",
        "too many captures",
        "invalid quantifier",
        "bad character after $",
    };
    if (code < 0 || code >= int(sizeof texts / sizeof *texts)) return "invalid error code";
    return texts[code];
}

// Answers 0 for a match and 1 for none or for unusable arguments. The text still starts at begin,
// so "^", "\b" and the like see what precedes from. The pairs in loot point into the caller's
// text, which has to outlive them.
int rex_exec_from(rex_prog* prog, const char16_t* begin, const char16_t* from, const char16_t* end,
                  rex_loot* loot) {
    clear_loot(loot);
    static const char16_t nothing[1] = {0};
    // Two null pointers mean an empty subject. The array is static because loot may point to it
    // after the return.
    if (!begin && !end) begin = from = end = nothing;
    if (!prog || !begin || from < begin || from > end) return 1;
    matcher m(*prog, begin, int(end - begin));
    array<int32_t> state;
    state.size(m.width);
    if (!m.search(int(from - begin), state.head())) return 1;
    if (loot) {
        loot->count = int(prog->ncap);
        store_pairs(loot, 0, state.head(), int(prog->ncap), begin);
    }
    return 0;
}

// With global set, loot receives the pairs of all matches one after another: match k starts at
// index k * ncap, and count is the number of pairs, not of matches. Matches that no longer fit are
// left out, and the answer is still 0 if one was found.
int rex_exec(rex_prog* prog, int global, const char16_t* start, const char16_t* end, rex_loot* loot) {
    if (!global) return rex_exec_from(prog, start, start, end, loot);
    clear_loot(loot);
    static const char16_t nothing[1] = {0};
    if (!start && !end) start = end = nothing;
    if (!prog || !start || end < start) return 1;
    matcher m(*prog, start, int(end - start));
    array<int32_t> state;
    state.size(m.width);
    int ncap = int(prog->ncap), pos = 0, found = 0, used = 0;
    while (pos <= m.length) {
        // The table is full: stop appending rather than write past it.
        if (loot && used + ncap > rex_loot::MAX_PAIRS) break;
        if (!m.search(pos, state.head())) break;
        ++found;
        if (loot) {
            store_pairs(loot, used, state.head(), ncap, start);
            used += ncap;
            loot->count = used;
        }
        // "a*" on "aab" gives 0..2, then an empty match at 2, then one at 3, where the loop ends.
        // Without the extra step after an empty match the same one would be found again forever.
        int s = state[0], e = state[1];
        if (e > s) {
            pos = e;
            continue;
        }
        // An empty match: move on one code point, never past a 0 unit.
        if (e >= m.length || start[e] == 0) break;
        int n;
        m.cp_at(e, n);
        pos = e + n;
    }
    return found ? 0 : 1;
}

// Compiles, runs once and frees the program. A compile error is returned as its code with loot
// emptied; otherwise the answer is that of rex_exec. The results refer to subject, not to the
// program, so they outlast it.
int rex_match(const char16_t* pattern, size_t plen, int flags, const char16_t* subject, size_t slen,
              rex_loot* loot) {
    rex_prog* prog = nullptr;
    int err = rex_compile(pattern, plen, flags, &prog, true);
    if (err) {
        clear_loot(loot);
        return err;
    }
    int r = rex_exec(prog, prog->flags & REX_GLOBAL, subject, subject + slen, loot);
    rex_free(prog);
    return r;
}

// Expands the template into a list of pieces that point into subject and tmpl, without copying,
// and answers their total length in units. Both texts have to outlive out, and out must not be the
// same object as match because it is cleared first. "ab$1cd" with group 1 "xy" gives "ab", "xy",
// "cd" and 6.
int rex_replace(const rex_loot* match, const char16_t* subject, size_t slen, const char16_t* tmpl, size_t tlen,
                rex_loot* out) {
    clear_loot(out);
    int total = 0;
    auto piece = [&](const char16_t* s, const char16_t* e) {
        // Unset and empty groups add no piece. A piece that does not fit in the table is not
        // counted in total either.
        if (!s || e <= s || out->count >= rex_loot::MAX_PAIRS) return;
        out->caps[out->count++] = {s, e};
        total += int(e - s);
    };
    auto group = [&](int g) {
        if (match && g < match->count) piece(match->caps[g].start, match->caps[g].end);
    };
    const rex_loot::pair whole = match && match->count > 0 ? match->caps[0] : rex_loot::pair{nullptr, nullptr};
    const char16_t* t = tmpl;
    const char16_t* tend = tmpl ? tmpl + tlen : tmpl;
    bool extend = false; // the last piece is template text that ends at t
    while (t < tend && *t) {
        if (*t != '$') {
            // Neighbouring template characters grow one piece instead of using a table entry each.
            // The pointer test also covers a full table, where the last stored piece does not end
            // at t.
            if (extend && out->count > 0 && out->caps[out->count - 1].end == t) {
                ++out->caps[out->count - 1].end;
                ++total;
            } else {
                int before = out->count;
                piece(t, t + 1);
                extend = out->count > before;
            }
            ++t;
            continue;
        }
        extend = false;
        char16_t c = t + 1 < tend ? t[1] : 0;
        t += 2;
        if (c == '$') {
            // The second "$" itself is the piece, so following text can be joined to it: "$$a"
            // yields the single piece "$a".
            piece(t - 1, t);
            extend = true;
        } else if (c == '&') {
            piece(whole.start, whole.end);
        } else if (c == '`') {
            if (whole.start) piece(subject, whole.start);
        } else if (c == '\'') {
            if (whole.end) piece(whole.end, subject + slen);
        } else if (c == '0') {
            // "$0" followed by a digit names that group, so "$07" is group 7; alone it is the
            // whole match. Without the zero one digit is taken, so "$12" is group 1 followed by
            // "2".
            if (t < tend && *t >= '0' && *t <= '9') group(*t++ - '0');
            else piece(whole.start, whole.end);
        } else if (c >= '1' && c <= '9') {
            group(c - '0');
        } else {
            // Also reached by a "$" at the end of the template, where c is 0. The pieces collected
            // so far remain in out.
            return -REX_BAD_DOLLAR;
        }
    }
    return total;
}

// Compares code units, not code points: a character above 0xFFFF starts with a surrogate and so
// sorts before 0xFF21. Stops at a 0 unit that both share; n of 0 compares equal.
int strncmp(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) break;
    }
    return 0;
}

} // namespace tool
