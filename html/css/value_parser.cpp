/*
 * Turns CSS tokens into tool::value items, from single literals up to whole declarations. The
 * small converters at the top each take the text of one token. Two readers build on them, one for
 * a single value with its function parameters and one for a declaration, and they treat plain
 * words, unknown constants and reals with trailing text differently. The function and parameter
 * readers call each other and pass on a depth that bounds nesting. The readers share one token
 * stream, so a token that ends an item is pushed back for the caller that acts on it.
 */
#include "html/css/value_parser.h"
#include <climits>
#include <cmath>
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/size_v.h"
#include "html/css/style_bag.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_readers.h"
#include "html/css/value_tokens.h"
#include "html/dom/document.h"
#include "html/view/view.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/parser.h"
#include "tool/function_value.h"
#include "tool/text.h"
#include "tool/url.h"
#include "tool/value_number.h"

namespace html {

using V = tool::value;
using T = css_istream;

namespace value_tokens {

// Clamps to the int range instead of wrapping, and gives 0 when no number can be read. The
// negative side reaches one further: "-2147483648" has n = 2147483648, passes the test and becomes
// INT_MIN, while the same digits without the sign become INT_MAX.
V integer(tool::wchars text) {
    bool negative = false, overflow = false;
    uint64_t n = 0;
    if (!tool::value_number::read_integer(text, negative, n, overflow)) return V(0);
    if (overflow || n > uint64_t(INT_MAX) + (negative ? 1 : 0))
        return V(negative ? INT_MIN : INT_MAX);
    // The sign is applied in 64 bits because 2147483648 does not fit an int before it is negated.
    return V(negative ? int(-int64_t(n)) : int(n));
}

// to_double moves text past the number, so whatever remains is trailing text. With strict that
// remainder turns the value into 0; without it the number is kept and the remainder ignored.
V real(tool::wchars text, bool strict) {
    double d = tool::to_double(text, 0.0);
    if (strict && !text.is_empty()) d = 0;
    return V(d);
}

// The unit is what to_double leaves in text, and only its first letter is looked at: "200ms"
// leaves "ms" and gives 0.2, while "2s" stays 2, so the value is in seconds.
V duration(tool::wchars text) {
    double d = tool::to_double(text, 0.0);
    if (!text.is_empty() && text[0] == 'm') d /= 1000;
    return V::make_duration(d);
}

// Converts to radians, by the exact unit left after the number: "90deg" becomes 90 * 2pi / 360,
// about 1.571, and "0.5turn" about 3.142. A missing or different unit fails and leaves out
// unchanged.
bool angle(tool::wchars text, V& out) {
    double d = tool::to_double(text, 0.0);
    const double pi2 = 6.283185307179586;
    if (text == tool::wchars(u"deg"))
        d *= pi2 / 360;
    else if (text == tool::wchars(u"grad"))
        d *= pi2 / 400;
    else if (text == tool::wchars(u"turn"))
        d *= pi2;
    else if (text != tool::wchars(u"rad"))
        return false;
    out = V::make_angle(d);
    return true;
}

V resolution(tool::wchars text) {
    return V::make_int(tool::value_number::saturate_int32(tool::to_double(text, 0.0)), 1);
}

V url(const tool::string& base_url, tool::wchars text) {
    return V(tool::combine_url(base_url, text), V::STRING_URL);
}

V library(tool::wchars text) { return V(tool::value_number::trim(text), 5); }

// An undefined colour is the sign of failure, and out is then left alone. Callers rely on this to
// try a word as a colour first and go on to other readings.
bool color(tool::wchars text, V& out) {
    gool::color_v c;
    from_string(c, text);
    if (c.is_undefined()) return false;
    out = V::make_color_word(c.word);
    return true;
}

bool length(tool::wchars text, V& out) {
    size_v s;
    from_string(s, text, SFS_PPX);
    if (s.is_undefined()) return false;
    out = s.to_value();
    return true;
}

// Handles the token kinds that both readers convert alike. The strict flag matters only for reals,
// and a kind not listed here fails without touching out.
bool plain_token(uint32_t kind, tool::wchars text, const tool::string& base_url, bool strict,
                 V& out) {
    switch (kind) {
    case T::T_STRING:
    case T::T_SELECTOR:
        out = V(text);
        return true;
    case T::T_NUMBER:
        out = integer(text);
        return true;
    case T::T_REAL:
        out = real(text, strict);
        return true;
    case T::T_DURATION:
        out = duration(text);
        return true;
    case T::T_RESOLUTION:
        out = resolution(text);
        return true;
    case T::T_URL:
        out = url(base_url, text);
        return true;
    case T::T_PATH:
        out = V(tool::string(text), 6);
        return true;
    case T::T_ICON:
        out = V(tool::string(text), 7);
        return true;
    default:
        return false;
    }
}

// An explicit bag wins over the document's. With neither a bag nor a document the result is
// undefined, which callers have to test for.
V constant(document* doc, style_bag* bag, tool::wchars name) {
    if (!bag && doc) bag = doc->get_style_bag();
    if (!bag) return V();
    return bag->get_const(tool::string(name).chars());
}

void skip_declaration(css_istream& in) {
    for (;;) {
        uint32_t t = in.a_token();
        // The end of the text stops the scan as well, so a declaration without a terminator cannot
        // loop forever.
        if (t == T::T_END || t == ';') return;
        if (t == '}') {
            in.push_back();
            return;
        }
    }
}

bool parse_value(document* doc, const tool::string& base_url, css_istream& in, V& out, int depth) {
    uint32_t t = in.a_token();
    tool::wchars text = in.token_text();
    switch (t) {
    case T::T_NAME:
        // A word is tried as a colour, then as a length, and only then kept as a plain string; the
        // string case accepts anything, so it has to stay last. Unlike in a declaration, none,
        // auto and inherit get no null marker here.
        if (text == tool::wchars(u"true") || text == tool::wchars(u"false"))
            out = V(text == tool::wchars(u"true"));
        else if (text == tool::wchars(u"null"))
            out = V::make_null();
        else if (!color(text, out) && !length(text, out))
            out = V(text);
        return true;
    case T::T_AT_NAME:
        // No bag is passed, so the constant comes from the document's bag. An unknown constant
        // fails the read.
        out = constant(doc, nullptr, text);
        return !out.is_undefined();
    case T::T_LENGTH:
        return length(text, out);
    case T::T_ANGLE:
        return angle(text, out);
    case T::T_LIBRARY:
        out = library(text);
        return true;
    case T::T_FUNCTION:
        return parse_function_value(doc, base_url, in, out, depth + 1);
    case T::T_COLOR:
        return color(text, out);
    default:
        return plain_token(t, text, base_url, false, out);
    }
}

namespace {

// A parameter's items: one is itself, several a list (units 1), none undefined.
V one_or_list(tool::array<V>& items) {
    if (items.size() == 0) return V();
    if (items.size() == 1) return items[0];
    return V::make_array(items.items(), 1);
}

// Collects items until "," or ")", which goes back to the stream because the function reader
// decides on it. Empty input succeeds with an undefined value.
bool parse_parameter(document* doc, const tool::string& base_url, css_istream& in,
                     tool::ustring& name, V& out, int depth) {
    if (depth > max_depth) return false;
    tool::array<V> items;
    for (;;) {
        uint32_t t = in.a_token();
        if (t == ',' || t == ')') {
            in.push_back();
            break;
        }
        if (t == T::T_END) return false;
        V item;
        if (t == T::T_NAME) {
            // The word is copied before b_token reads on, because both branches still need it
            // after that.
            tool::ustring text(in.token_text());
            if (in.b_token() == ':') {
                name = text;
                if (!parse_value(doc, base_url, in, item, depth)) return false;
            } else {
                in.push_back();
                // The qualification is needed: inside value_tokens the local parse_value hides the
                // one-argument overload in html.
                item = html::parse_value(text);
            }
            items.push(item);
        } else if (t == T::T_AT_NAME) {
            // A constant holding an array adds its elements one by one. An unknown constant is
            // dropped without an error, so a parameter made of nothing else ends up undefined.
            V c = constant(doc, nullptr, in.token_text());
            if (tool::array_value* a = c.get_array())
                items.push(a->items.items());
            else if (!c.is_undefined())
                items.push(c);
        } else if (t == '/') {
            // The slash takes everything collected so far as its left side, and the recursive call
            // takes the rest of the parameter as its right. "1 2 / 3 / 4" therefore gives a pair
            // of the list (1 2) and the pair (3, 4). A name found on the right side is not passed
            // on.
            V left = one_or_list(items), right;
            tool::ustring right_name;
            if (!parse_parameter(doc, base_url, in, right_name, right, depth + 1)) return false;
            V pair[2] = {left, right};
            items.size(0);
            items.push(V::make_array(tool::slice<V>(pair, 2), 3));
        } else {
            in.push_back();
            if (!parse_value(doc, base_url, in, item, depth)) return false;
            items.push(item);
        }
    }
    out = one_or_list(items);
    return true;
}

} // namespace

// The current token must be the function token, since its text becomes the name. out is written
// only after the closing ")", so a failed call leaves it unchanged.
bool parse_function_value(document* doc, const tool::string& base_url, css_istream& in, V& out,
                          int depth) {
    if (depth > max_depth) return false;
    V call = V::make_function(tool::ustring(in.token_text()));
    tool::function_value* f = call.get_function();
    for (;;) {
        uint32_t t = in.a_token();
        // Commas are simply passed over, so "f(a,,b)" has two parameters, not three.
        if (t == ',') continue;
        if (t == ')') break;
        if (t == T::T_END) return false;
        in.push_back();
        tool::ustring name;
        V param;
        if (!parse_parameter(doc, base_url, in, name, param, depth)) return false;
        if (name.is_empty())
            f->push(param);
        else
            f->set(V(name, V::STRING_SYMBOL), param);
    }
    out = call;
    return true;
}

} // namespace value_tokens

using namespace value_tokens;

// May succeed without adding an item: at a terminator, at an unknown constant and at "!important".
// The flag is only ever set here, so the caller must start it as false.
bool crack_attribute_value_1(document* doc, const tool::string& base_url, css_istream& in,
                             tool::array<V>& group, bool& important, style_bag* bag) {
    uint32_t t = in.a_token();
    tool::wchars text = in.token_text();
    V item;
    switch (t) {
    case T::T_END:
        return true;
    case ';':
    case ',':
    case '}':
        in.push_back();
        return true;
    case T::T_NAME:
        if (text == tool::wchars(u"none"))
            item = V::make_null(V::NULL_NONE);
        else if (text == tool::wchars(u"inherit"))
            item = V::make_null(V::NULL_INHERIT);
        else if (text == tool::wchars(u"auto"))
            item = V::make_null(V::NULL_AUTO);
        else if (tool::equal_ignore_case(text, tool::wchars(u"currentcolor")))
            item = V::make_function(tool::ustring(u"currentcolor"));
        else if (!color(text, item) && !length(text, item))
            item = V(text, V::STRING_SYMBOL);
        break;
    case T::T_AT_NAME: {
        // note: a group of 32 items takes no more constants, so that constants
        // spliced into each other cannot grow a value without bound.
        if (group.size() > 31) return true;
        V c = constant(doc, bag, text);
        if (tool::array_value* a = c.get_array())
            group.push(a->items.items());
        else if (!c.is_undefined())
            group.push(c);
        return true;
    }
    case T::T_LENGTH:
        if (!length(text, item)) {
            skip_declaration(in);
            return false;
        }
        break;
    case T::T_LIBRARY:
        item = library(text);
        break;
    case T::T_CALC: {
        // This branch returns directly because parse_calc_value appends to the group itself;
        // falling through would push an empty item too.
        tool::ustring calc(text);
        return parse_calc_value(doc, bag, base_url, in, calc.chars(), group);
    }
    case T::T_FUNCTION:
        if (!value_tokens::parse_function_value(doc, base_url, in, item, 1)) {
            skip_declaration(in);
            return false;
        }
        break;
    case T::T_COLOR:
        if (!color(text, item)) {
            skip_declaration(in);
            return false;
        }
        break;
    case T::T_IMPORTANT:
        important = true;
        return true;
    default:
        if (plain_token(t, text, base_url, true, item)) break;
        skip_declaration(in);
        return false;
    }
    group.push(item);
    return true;
}

bool crack_attribute_value(document* doc, const tool::string& base_url, css_istream& in,
                           tool::array<V>& out, bool& important, style_bag* bag, CAV_MODE mode) {
    out.size(0);
    tool::array<V> group;
    // A nonzero count makes the last group get wrapped below. "a b, c" gives two arrays, (a b)
    // with units 0 and (c) with units 1; in CAV_LIST mode "a b" alone gives one array with units
    // 1.
    int commas = mode == CAV_LIST ? 1 : 0;
    for (;;) {
        uint32_t t = in.a_token();
        if (t == ',') {
            out.push(V::make_array(group.items(), 0));
            group.size(0);
            ++commas;
            continue;
        }
        if (t == '/') {
            if (group.size() == 0) break;
            tool::array<V> pair;
            // Only the last item joins the pair, unlike in function parameters: "1 2 / 3" gives 1
            // and the pair (2, 3). Repeated slashes nest to the left, so "1 / 2 / 3" pairs (1, 2)
            // with 3.
            pair.push(group.remove(group.size() - 1));
            bool pair_important = false;
            // The separate flag lets an "!important" standing directly after the slash be refused
            // instead of being taken as the right side.
            if (!crack_attribute_value_1(doc, base_url, in, pair, pair_important, bag) ||
                pair_important) {
                out.size(0);
                return false;
            }
            group.push(V::make_array(pair.items(), 3));
            continue;
        }
        if (t == ';' || t == '}') {
            in.push_back();
            break;
        }
        if (t == T::T_END) break;
        in.push_back();
        if (!crack_attribute_value_1(doc, base_url, in, group, important, bag)) {
            out.size(0);
            return false;
        }
    }
    if (commas != 0) out.push(V::make_array(group.items(), 1));
    // out is still empty only when there was no comma and no list mode; the items then become the
    // result directly, without a wrapping array.
    if (out.size() == 0) out = group;
    return true;
}

// Starts at depth 0, so an outermost function is read at depth 1, the same as through the entry
// point below.
bool parse_value(document* doc, const tool::string& base_url, css_istream& in, V& out) {
    return value_tokens::parse_value(doc, base_url, in, out, 0);
}

bool parse_function_value(document* doc, const tool::string& base_url, css_istream& in, V& out) {
    return value_tokens::parse_function_value(doc, base_url, in, out, 1);
}

bool parse_function_parameter_value(document* doc, const tool::string& base_url, css_istream& in,
                                    tool::ustring& name, V& out) {
    return parse_parameter(doc, base_url, in, name, out, 1);
}

bool parse_calc_value(document* doc, style_bag* bag, const tool::string& base_url, css_istream& in,
                      tool::wchars text, tool::array<V>& group) {
    tool::handle<tool::eval::conduit> expr = new tool::eval::conduit();
    // Only syntax errors are caught. The group is extended after the parse, so a failed expression
    // adds nothing to it.
    try {
        tool::eval::parser p(*expr, base_url, in.line, bag);
        p.parse(text);
    } catch (const tool::eval::parse_error& e) {
        debug_printf(doc ? doc->pview() : nullptr, 1, 2, "%s at (%s(%d)\n", e.what(),
                     base_url.c_str(), in.line);
        return false;
    }
    group.push(V(static_cast<tool::object*>(expr.get())));
    return true;
}

int parse_attribute_value(document* doc, style_prop_map& map, css_istream& in, unsigned prop,
                          style_bag* bag) {
    tool::array<V> values;
    bool important = false;
    // A failed read returns before map.set, so the map keeps what it held for the property.
    if (!crack_attribute_value(doc, doc ? doc->url : tool::string(), in, values, important, bag))
        return 2;
    V stored = values.size() == 1  ? values[0]
               : values.size() > 1 ? V::make_array(values.items(), 0)
                                   : V();
    map.set(prop, stored);
    return 0;
}

// Reads just the first value and does not check for text after it: "10px 20px" succeeds with 10px.
bool parse_css_value(const context& ctx, tool::wchars text, V& out) {
    document* doc = ctx.pdoc();
    tool::string url = doc ? doc->url : tool::string();
    css_istream in(text, url, 1);
    return parse_value(doc, url, in, out);
}

bool parse_css_value(const context& ctx, tool::chars utf8, V& out) {
    // The converted text is held in a local because the overload below receives only a slice of
    // it.
    tool::ustring text(
        tool::bytes(reinterpret_cast<const unsigned char*>(utf8.start), utf8.length));
    return parse_css_value(ctx, text.chars(), out);
}

} // namespace html
