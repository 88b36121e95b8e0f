// Selector parsing: lists, complex selectors, compounds, attribute
// conditions, pseudo-classes and pseudo-elements. Every read goes through
// the token stream's selector reader.
#include <cstring>
#include "gool/name.h"
#include "html/css/css_istream.h"
#include "html/css/style_def.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/tag.h"
#include "tool/scope_exit.h"

namespace html {

namespace {

using T = css_istream;

tool::string narrow(tool::wchars s) { return tool::string(s); }

// The length test comes first: it rejects "afterwards" when "after" is wanted and keeps the loop
// inside the token.
bool text_is(const css_istream& in, const char* s) {
    tool::wchars t = in.token_text();
    size_t n = strlen(s);
    if (t.length != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (t.start[i] != char16_t((unsigned char)s[i])) return false;
    return true;
}

// Decimal digits, saturating far below overflow.
int32_t digits_value(tool::wchars s) {
    // The 64-bit sum is capped after each digit, so it cannot overflow, and the result stays small
    // enough for parse_nth to negate in 32 bits. Text that does not start with a digit gives 0.
    int64_t v = 0;
    for (char16_t c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > 1000000000) return 1000000000;
    }
    return int32_t(v);
}

unsigned tag_symbol(tool::wchars name) { return symbol_id(tag::symbol(narrow(name).chars(), true)); }

// Reads tokens up to ',' or '{' (left in the stream) or the end; false.
// Selectors nest through :not(). Parsing, matching and releasing a selector
// recurse as deep as it nests, so past this depth the selector fails.
constexpr int max_not_depth = 256;
thread_local int not_depth = 0;

// The result is false on every path, so a failing step can return it directly. The '{' stays in
// the stream because style_parser::read_rules then skips the block of the broken selector and has
// to count its opening.
bool recover(css_istream& in) {
    for (;;) {
        uint32_t t = in.s_token(true, false);
        if (t == T::T_END) return false;
        if (t == ',' || t == '{') {
            in.push_back();
            return false;
        }
    }
}

enum pseudo_kind : unsigned char {
    PC_STATE,      // sets `bit`, clears `clears` when not 0
    PC_LINK,
    PC_FIRST_CHILD,
    PC_LAST_CHILD,
    PC_NTH_CHILD,
    PC_NTH_LAST_CHILD,
    PC_ONLY_CHILD,
    PC_FIRST_OF_TYPE,
    PC_LAST_OF_TYPE,
    PC_ONLY_OF_TYPE,
    PC_HAS_CHILD_OF_TYPE,
    PC_HAS_CHILDREN_OF_TYPE,
    PC_LANG,
    PC_THEME,
    PC_NOT,
    PC_HAS_BOUND_ATTRIBUTES,
};

struct pseudo_class {
    const char* name;
    pseudo_kind kind;
    // A bit number from 0 to 63 in the 64-bit state mask, not a mask itself: hover holds 1 and so
    // sets the value 2.
    unsigned char bit;
    unsigned char clears; // 0: none (bit 0 is never a partner)
};

// Names are compared whole, so "has" and "has-child" may stand in any order. Opposites such as
// checked (6, 31) and unchecked (31, 6) name each other in the last column, so both rows of a pair
// must change together.
const pseudo_class pseudo_classes[] = {
    {"link", PC_LINK, 0, 0},
    {"hover", PC_STATE, 1, 0},
    {"active", PC_STATE, 2, 0},
    {"focus", PC_STATE, 3, 0},
    {"visited", PC_STATE, 4, 0},
    {"current", PC_STATE, 5, 0},
    {"checked", PC_STATE, 6, 31},
    {"unchecked", PC_STATE, 31, 6},
    {"disabled", PC_STATE, 7, 0},
    {"read-only", PC_STATE, 8, 0},
    {"expanded", PC_STATE, 9, 10},
    {"collapsed", PC_STATE, 10, 9},
    {"incomplete", PC_STATE, 11, 0},
    {"animating", PC_STATE, 12, 0},
    {"focusable", PC_STATE, 13, 0},
    {"anchor", PC_STATE, 14, 0},
    {"synthetic", PC_STATE, 15, 0},
    {"owns-popup", PC_STATE, 16, 0},
    {"tab-focus", PC_STATE, 17, 0},
    {"empty", PC_STATE, 18, 0},
    {"busy", PC_STATE, 19, 0},
    {"drag-over", PC_STATE, 20, 0},
    {"drop-target", PC_STATE, 21, 0},
    {"drag-source", PC_STATE, 24, 0},
    {"drop-marker", PC_STATE, 25, 0},
    {"popup", PC_STATE, 27, 0},
    {"ltr", PC_STATE, 28, 29},
    {"rtl", PC_STATE, 29, 28},
    {"ready", PC_STATE, 30, 0},
    {"invalid", PC_STATE, 32, 0},
    {"selected", PC_STATE, 35, 0},
    {"blur-behind", PC_STATE, 54, 0},
    {"window-root", PC_STATE, 55, 0},
    {"owns-focus", PC_STATE, 56, 0},
    {"content-non-editable", PC_STATE, 57, 58},
    {"content-editable", PC_STATE, 58, 57},
    {"node", PC_STATE, 59, 0},
    {"has-children", PC_STATE, 61, 0},
    {"has-child", PC_STATE, 62, 0},
    {"root", PC_STATE, 63, 0},
    {"first-child", PC_FIRST_CHILD, 0, 0},
    {"last-child", PC_LAST_CHILD, 0, 0},
    {"nth-child", PC_NTH_CHILD, 0, 0},
    {"nth-last-child", PC_NTH_LAST_CHILD, 0, 0},
    {"only-child", PC_ONLY_CHILD, 0, 0},
    {"first-of-type", PC_FIRST_OF_TYPE, 0, 0},
    {"last-of-type", PC_LAST_OF_TYPE, 0, 0},
    {"only-of-type", PC_ONLY_OF_TYPE, 0, 0},
    {"has-child-of-type", PC_HAS_CHILD_OF_TYPE, 0, 0},
    {"has-children-of-type", PC_HAS_CHILDREN_OF_TYPE, 0, 0},
    {"has", PC_HAS_CHILDREN_OF_TYPE, 0, 0},
    {"lang", PC_LANG, 0, 0},
    {"theme", PC_THEME, 0, 0},
    {"not", PC_NOT, 0, 0},
    {"has-bound-attributes", PC_HAS_BOUND_ATTRIBUTES, 0, 0},
};

} // namespace

// Succeeds only when the list ends at a '{', which stays in the stream for the caller. One bad
// selector empties the whole list, so "a, b:nosuch" does not keep "a". At the end of the text the
// result is false as well, though out still holds the selectors read.
bool style_def::parse_list(style_bag* bag, css_istream& in, tool::array<tool::handle<style_def>>& out) {
    out.clear();
    for (;;) {
        tool::handle<style_def> d = parse(bag, in);
        if (!d) {
            out.clear();
            return false;
        }
        out.push(d);
        uint32_t t = in.s_token(true, false);
        if (t == T::T_END) return false;
        if (t == '{') {
            in.push_back();
            return true;
        }
    }
}

// Builds a chain from left to right and returns its rightmost compound, with prev leading back.
// For "ul > li" it makes ul, raises its child_levels to 1 at the '>', then makes li with prev at
// ul and returns li. A combinator is thus stored on the compound to its left.
tool::handle<style_def> style_def::parse(style_bag* bag, css_istream& in) {
    const char16_t* from = in.pos;
    int line = in.line;
    tool::handle<style_def> last;
    if (in.s_token(false, false) == '>') {
        // A leading '>' is relative to the search root: an empty compound
        // that only the scope matches, with this '>' after it.
        last = new style_def();
        last->state_mask = ROOT_FLAG;
        last->child_levels = 1;
    } else
        in.push_back();
    for (;;) {
        uint32_t t = in.s_token(false, false);
        switch (t) {
        case '>':
        case '+':
        case '~':
            // A leading '+' or '~' has no compound on its left to be stored on, so the selector
            // fails.
            if (!last) return {};
            if (t == '>')
                ++last->child_levels;
            else
                last->sibling_combinator = t == '+' ? 1 : 2;
            continue;
        // White space records nothing: in "ul li" the left compound just keeps child_levels 0.
        case T::T_SPACE: continue;
        case T::T_NAME:
        case T::T_HASH:
        case T::T_DOT_NAME:
        case T::T_COLON_NAME:
        case T::T_DCOLON_NAME:
        case '[':
        case '(':
        case '*': {
            in.push_back();
            tool::handle<style_def> n(new style_def());
            n->prev = last;
            if (!n->parse_single(bag, in, true)) return {};
            last = n;
            continue;
        }
        case ',':
        case '{': in.push_back(); break;
        case T::T_END: break;
        default: in.push_back(); return {};
        }
        // Leaves the token loop; the break above it only left the switch.
        break;
    }
    // No compound was read, as between the commas of "a,,b".
    if (!last) return {};
    // Only the returned compound gets the source details, not the ones behind prev.
    last->url = in.url;
    last->line_no = line;
    last->selector_text = tool::ustring(tool::wchars(from, size_t(in.pos - from)));
    return last;
}

// Reads one compound: an optional tag or '*', then conditions with no space between them. A space
// that ends it is consumed, while a ')', combinator, ',' or '{' goes back for parse or parse_not
// to act on.
bool style_def::parse_single(style_bag* bag, css_istream& in, bool allow_pseudo_elements) {
    tag = 0;
    int count = 0;
    uint32_t t = in.s_token(true, false);
    if (t == T::T_NAME) {
        tag_name = narrow(in.token_text());
        tag = symbol_id(tag::symbol(tag_name.chars(), true));
        count = 1;
        t = in.s_token(false, false);
    } else if (t == '*') {
        tag = UNIVERSAL;
        count = 1;
        t = in.s_token(false, false);
    }
    child_levels = 0;
    // count is 1 after a tag and grows with each condition, so "p.note" ends with 2. A compound
    // that ends with 0 is empty and fails.
    for (;; ++count, t = in.s_token(false, false)) {
        switch (t) {
        case T::T_END:
        case T::T_SPACE: return count > 0;
        case ')':
        case ',':
        case '+':
        case '>':
        case '~':
        case '{': in.push_back(); return count > 0;
        case T::T_HASH: id = tool::ustring(in.token_text()); break;
        case T::T_DOT_NAME: attr_conditions.push({ATTR_CLASS, tool::ustring(in.token_text()), '~'}); break;
        case '[':
            if (!parse_attr(in)) return recover(in);
            break;
        case '(':
            // (v): name="v", no white space inside.
            if (in.s_token(false, false) != T::T_NAME) return recover(in);
            {
                tool::ustring v(in.token_text());
                if (in.s_token(false, false) != ')') return recover(in);
                attr_conditions.push({ATTR_NAME, v, '='});
            }
            break;
        case '|':
            // "input|text" is short for a type="text" condition. The count test demands something
            // in front of the '|'.
            if (count == 0 || in.s_token(false, false) != T::T_NAME) return recover(in);
            attr_conditions.push({gool::name::symbol("type"), tool::ustring(in.token_text()), '='});
            break;
        case T::T_COLON_NAME:
            // CSS 2 wrote these two with a single colon, so they are taken out before the
            // pseudo-class table is searched, which does not hold them.
            if (text_is(in, "after") || text_is(in, "before")) {
                if (!(allow_pseudo_elements && parse_pseudo_element(bag, in))) return recover(in);
            } else if (!parse_pseudo_class(bag, in))
                return recover(in);
            break;
        case T::T_DCOLON_NAME:
            if (!(allow_pseudo_elements && parse_pseudo_element(bag, in))) return recover(in);
            break;
        default: return false;
        }
    }
}

// Reads from after the '[' through the ']'. A bare [name] stores operator 0 and no value;
// [type="text"] stores '=' and the text. On failure the bracket may be half read or the condition
// already pushed, so the caller has to give up the whole compound.
bool style_def::parse_attr(css_istream& in) {
    if (!in.scan_nmtoken(css_istream::NMTOKEN_AT)) return false;
    unsigned sym = gool::name::symbol(narrow(in.token_text()).chars());
    uint32_t t = in.s_token(true, false);
    if (t == ']') {
        attr_conditions.push({sym, tool::ustring(), 0});
        return true;
    }
    unsigned op;
    switch (t) {
    case '=': op = '='; break;
    case T::T_TILDE_EQ: op = '~'; break;
    case T::T_PERCENT_EQ: op = '%'; break;
    case T::T_BAR_EQ: op = '|'; break;
    case T::T_CARET_EQ: op = '^'; break;
    case T::T_DOLLAR_EQ: op = '$'; break;
    case T::T_STAR_EQ: op = '*'; break;
    case T::T_EQ_EQ: op = '#'; break;
    default: return false;
    }
    t = in.s_token(true, false);
    if (t != T::T_NAME && t != T::T_STRING && t != T::T_NUMBER) return false;
    attr_conditions.push({sym, tool::ustring(in.token_text()), op});
    return in.s_token(true, false) == ']';
}

bool style_def::parse_pseudo_class(style_bag* bag, css_istream& in) {
    const pseudo_class* pc = nullptr;
    for (const pseudo_class& p : pseudo_classes)
        if (text_is(in, p.name)) {
            pc = &p;
            break;
        }
    if (!pc) return false;
    switch (pc->kind) {
    case PC_STATE:
        // 1ull makes the shift 64 bits wide, which bit 63 (root) needs. Clearing the partner lets
        // the last of two opposites win: ":checked:unchecked" ends with bit 31 set and bit 6
        // clear.
        state_mask |= 1ull << pc->bit;
        if (pc->clears) state_mask &= ~(1ull << pc->clears);
        return true;
    case PC_LINK: attr_conditions.push({ATTR_HREF, tool::ustring(), 0}); return true;
    case PC_FIRST_CHILD:
        nth_child_a = 0;
        nth_child_b = 1;
        nth_child_set = true;
        return true;
    case PC_LAST_CHILD:
        nth_last_child_a = 0;
        nth_last_child_b = 1;
        nth_last_child_set = true;
        return true;
    case PC_NTH_CHILD: return nth_child_set = parse_nth(in, nth_child_a, nth_child_b);
    case PC_NTH_LAST_CHILD: return nth_last_child_set = parse_nth(in, nth_last_child_a, nth_last_child_b);
    case PC_ONLY_CHILD: only_child = true; return true;
    case PC_FIRST_OF_TYPE: first_of_type = true; return true;
    case PC_LAST_OF_TYPE: last_of_type = true; return true;
    case PC_ONLY_OF_TYPE: only_of_type = true; return true;
    case PC_HAS_CHILD_OF_TYPE: return parse_child_type(in, has_child_of_type);
    case PC_HAS_CHILDREN_OF_TYPE: return parse_child_type(in, has_children_of_type);
    case PC_LANG: return parse_named(in, lang);
    case PC_THEME: return parse_named(in, theme);
    case PC_NOT: return parse_not(bag, in);
    case PC_HAS_BOUND_ATTRIBUTES: has_bound_attributes = true; return true;
    }
    return false;
}

// A token other than '(' already belongs to the next part of the selector, so it goes back. With
// brackets the tag symbol must not be 0, because 0 in tag_out stands for no test.
bool style_def::parse_child_type(css_istream& in, unsigned& tag_out) {
    tag_out = 0;
    if (in.s_token(false, false) != '(') {
        in.push_back(); // no argument: accepted, tests nothing
        return true;
    }
    if (in.s_token(true, false) != T::T_NAME) return false;
    tag_out = tag_symbol(in.token_text());
    if (in.s_token(true, false) != ')') return false;
    return tag_out != 0;
}

// Unlike parse_child_type, this requires its argument. The token put back may be the rule's '{',
// which recover must still meet.
bool style_def::parse_named(css_istream& in, tool::ustring& out) {
    out = tool::ustring();
    if (in.s_token(false, false) != '(') {
        in.push_back();
        return false;
    }
    if (in.s_token(true, false) != T::T_NAME) return false;
    out = tool::ustring(in.token_text());
    return in.s_token(true, false) == ')' && !out.chars().is_empty();
}

// Each :not() adds one compound to the front of the negations list, so ":not(.a):not(.b)" leaves
// .b first with prev at .a. Since prev serves as the list link here, the argument can only be a
// single compound, with no combinators; pseudo-elements are refused too.
bool style_def::parse_not(style_bag* bag, css_istream& in) {
    if (in.s_token(false, false) != '(') return false;
    // Set up before the count is raised, so the too-deep return gives its level back as well.
    tool::scope_exit level([] { --not_depth; });
    if (++not_depth > max_not_depth) {
        in.too_deep = true;
        return false;
    }
    tool::handle<style_def> n(new style_def());
    n->prev = negations;
    negations = n;
    return n->parse_single(bag, in, false) && in.s_token(true, false) == ')';
}

// Turns the argument into a step a and an offset b: "3" gives 0 and 3, "2n+1" gives 2 and 1,
// "-n+3" gives -1 and 3.
bool style_def::parse_nth(css_istream& in, int32_t& a, int32_t& b) {
    a = b = 0;
    if (in.s_token(false, false) != '(') return false;
    bool minus = false, has_number = false;
    int32_t n = 0;
    uint32_t t = in.s_token(true, true);
    if (t == '-') {
        minus = true;
        t = in.s_token(true, true);
    }
    if (t == T::T_NUMBER) {
        n = digits_value(in.token_text());
        has_number = true;
        t = in.s_token(true, true);
    }
    if (t == ')') {
        b = has_number ? (minus ? -n : n) : (minus ? -1 : 0);
        return true;
    }
    if (t != T::T_NAME) return false;
    if (text_is(in, "n")) {
        // A missing number counts as 1, so "n" gives 1 and "-n" gives -1.
        int32_t k = has_number ? (minus ? -n : n) : (minus ? -1 : 1);
        t = in.s_token(true, true);
        if (t == ')') {
            // With no offset written, b takes the step: "3n" gives 3 and 3, which describes
            // positions 3, 6, 9.
            a = b = k;
            return true;
        }
        if (t != '+' && t != '-') return false;
        bool plus = t == '+';
        if (in.s_token(true, true) != T::T_NUMBER) return false;
        int32_t m = digits_value(in.token_text());
        if (in.s_token(true, true) != ')') return false;
        a = k;
        b = plus ? m : ~m;
        return true;
    }
    if (text_is(in, "odd") || text_is(in, "even")) {
        a = 2;
        b = text_is(in, "odd") ? 1 : 2;
        return in.s_token(true, true) == ')';
    }
    return false;
}

// Fails without a bag or when the compound has a pseudo-element already. The mark form returns
// early: it fills mark and leaves pseudo_element as it was.
bool style_def::parse_pseudo_element(style_bag* bag, css_istream& in) {
    if (!bag || pseudo_element != PSEUDO_NONE) return false;
    if (text_is(in, "before"))
        pseudo_element = PSEUDO_BEFORE;
    else if (text_is(in, "after"))
        pseudo_element = PSEUDO_AFTER;
    else if (text_is(in, "shade"))
        pseudo_element = PSEUDO_SHADE;
    else if (text_is(in, "marker"))
        pseudo_element = PSEUDO_MARKER;
    else if (text_is(in, "mark") || text_is(in, "highlight"))
        return parse_span_pseudo_element(bag, in, mark);
    else
        return false;
    return true;
}

// Gathers the bracketed names into one mark, skipping spaces and commas, so "(a, b)" adds two
// classes. out is written only at the ')', so a failure leaves it alone.
bool style_def::parse_span_pseudo_element(style_bag* bag, css_istream& in, char_mark_t& out) {
    if (in.s_token(false, false) != '(') return false;
    char_mark_t m = 0;
    for (;;) {
        uint32_t t = in.s_token(false, false);
        if (t == T::T_SPACE || t == ',') continue;
        if (t == T::T_NAME) {
            m = add_span_class_id(m, span_class_idx(narrow(in.token_text()).chars()));
            continue;
        }
        if (t != ')') return false;
        out = m;
        return true;
    }
}

} // namespace html
