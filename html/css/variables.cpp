/*
 * Reads the values of variables, custom attributes and mixin arguments from the token stream, and
 * later replaces the references inside them. The three parse functions differ only in their
 * value_kind: read_value loops over read_item, which turns one token at a time into an item and
 * adds it to the value. resolve_var gives a finished value to a resolver, which alternates between
 * resolve, following a chain of references, and rebuild, copying arrays, maps and calls with their
 * parts resolved. needs_resolving walks the same shapes beforehand, so that a plain value can be
 * used without that copying.
 */
#include "html/css/variables.h"
#include "gool/name.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/value_tokens.h"
#include "html/dom/element.h"
#include "tool/function_value.h"

namespace html {

using V = tool::value;
using T = css_istream;
using namespace value_tokens;

// A first item that is itself an array becomes the list, and later items are pushed into that same
// array instead of beside it.
void accumulate_value(V& value, const V& item) {
    if (value.is_undefined())
        value = item;
    else if (value.is_array())
        value.push(item);
    else {
        V pair[2] = {value, item};
        value = V::make_array(tool::slice<V>(pair, 2), 0);
    }
}

namespace {

enum class value_kind { variable, custom_attribute, argument };

// The item of one token; false when the value fails. `done` ends the value
// after the item (a custom attribute's constant or function).
bool read_item(document* doc, const tool::string& base_url, css_istream& in, style_bag* bag,
               value_kind kind, V& value, bool& done) {
    uint32_t t = in.a_token();
    tool::wchars text = in.token_text();
    V item;
    switch (t) {
    // Only a variable may run to the end of text; the other kinds need a closing token.
    case T::T_END:
        done = true;
        return kind == value_kind::variable;
    case ';':
        done = true;
        return true;
    case ',':
        // Between mixin arguments a comma separates, so it goes back to the stream for the caller,
        // as ")" does; in the other kinds it makes the value fail.
        if (kind != value_kind::argument) return false;
        [[fallthrough]];
    case ')':
    case '}':
        in.push_back();
        done = true;
        return true;
    case T::T_NAME:
        if (text == tool::wchars(u"none"))
            item = V::make_null(V::NULL_NONE);
        else if (!color(text, item))
            item = V(text, V::STRING_SYMBOL);
        break;
    case T::T_AT_NAME: {
        // The constant replaces what was read; a copy, so that appending to
        // it never changes the constant kept by the style bag.
        V c = constant(doc, bag, text);
        if (tool::array_value* a = c.get_array()) c = V::make_array(a->items.items(), c.units());
        value = c;
        done = kind == value_kind::custom_attribute;
        return true;
    }
    case T::T_LENGTH:
        if (!length(text, item)) return false;
        break;
    case T::T_ANGLE:
        if (kind == value_kind::custom_attribute || !angle(text, item)) return false;
        break;
    case T::T_FUNCTION:
        if (!value_tokens::parse_function_value(doc, base_url, in, item, 1)) return false;
        // The call replaces any items read before it, since accumulate_value is passed by.
        if (kind == value_kind::custom_attribute) {
            value = item;
            done = true;
            return true;
        }
        break;
    case T::T_COLOR:
        if (!color(text, item)) item = V(text.sub(1));
        break;
    case T::T_ERROR:
        // "#zz" is no colour token; like a hash that is no colour, its text stays.
        if (in.token_start < in.end && *in.token_start == '#') {
            in.pos = in.token_start + 1;
            in.scan_name();
            item = V(in.token_text());
            break;
        }
        return false;
    default:
        if (!plain_token(t, text, base_url, true, item)) return false;
    }
    accumulate_value(value, item);
    return true;
}

bool read_value(document* doc, const tool::string& base_url, css_istream& in, V& out,
                style_bag* bag, value_kind kind) {
    // The value is gathered in a local, so `out` changes only on success. On failure the rest of
    // the declaration is skipped so that reading can go on after it. An immediate ";" succeeds
    // with an undefined value.
    V value;
    for (bool done = false; !done;)
        if (!read_item(doc, base_url, in, bag, kind, value, done)) {
            skip_declaration(in);
            return false;
        }
    out = value;
    return true;
}

// References met while resolving one value: chains are followed at most 32
// hops, a name already being resolved (a cycle) ends its chain, and the whole
// value looks up at most 1024 variables and nests at most 64 deep, so that
// variables doubling each other's references stay bounded.
struct resolver {
    const element_context& ctx;
    // Names on the chain being followed, those of enclosing values included.
    tool::array<unsigned> active;
    int lookups = 0;
    int depth = 0;

    // The first argument has to be a string: color(--main) is a reference, a call starting with a
    // number is not.
    static bool is_reference(const V& v) {
        tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
        if (!f || f->params.size() == 0 || !f->params.value(0).is_string()) return false;
        return f->name == tool::wchars(u"var") || f->name == tool::wchars(u"color") ||
               f->name == tool::wchars(u"length");
    }

    V resolve(V v) {
        if (depth >= max_depth) return V();
        int marks = active.size();
        V fallback;
        for (int hops = 0; is_reference(v); ++hops) {
            tool::function_value* f = v.get_function();
            // The latest fallback on the chain wins: for var(--a, 1px) with --a holding var(--b),
            // a missing --b gives 1px; var(--b, 2px) would give 2px.
            if (f->params.size() > 1) fallback = f->params.value(1);
            tool::wchars n = f->params.value(0).get_chars();
            // var(--x) and var(x) look up the same symbol.
            if (n.starts_with(tool::wchars(u"--"))) n.prune(2);
            unsigned sym = gool::name::symbol(tool::string(n));
            V found;
            bool cycle = hops >= 32 || ++lookups > 1024 || active.index_of(sym) >= 0;
            if (cycle || !ctx.el || !ctx.el->get_var(ctx, sym, found, ctx.st)) {
                v = fallback;
                break;
            }
            active.push(sym);
            v = found;
        }
        // The chain's names stay active while the parts are rebuilt, so a variable whose array
        // refers back to it is noticed; they are dropped afterwards so that a sibling may use the
        // same variable.
        ++depth;
        V out = rebuild(v);
        --depth;
        active.size(marks);
        return out;
    }

    V rebuild(const V& v) {
        if (tool::array_value* a = v.get_array()) {
            tool::array<V> items;
            for (const V& item : a->items)
                items.push(resolve(item));
            return V::make_array(items.items(), v.units());
        }
        if (!v.is_function() && !v.is_map()) return v;
        tool::function_value* f = v.get_function();
        // A fresh map or call takes the resolved parts, so the value passed in is left unchanged.
        V copy = v.is_map() ? V::make_map() : V::make_function(f->name);
        tool::function_value* c = copy.get_function();
        for (int i = 0; i < f->params.size(); ++i)
            c->set(f->params.key(i), resolve(f->params.value(i)));
        if (v.is_map()) return copy;
        if (is_color_function_name(f->name.chars())) return resolve_color_function(ctx, copy);
        if (f->name == tool::wchars(u"length")) return resolve_length_function(ctx, copy);
        return copy;
    }
};

} // namespace

bool parse_variable_value(document* doc, const tool::string& base_url, css_istream& in, V& out,
                          style_bag* bag) {
    return read_value(doc, base_url, in, out, bag, value_kind::variable);
}

bool parse_custom_attribute_value(document* doc, const tool::string& base_url, css_istream& in,
                                  V& out, style_bag* bag) {
    return read_value(doc, base_url, in, out, bag, value_kind::custom_attribute);
}

bool parse_mixin_argument(document* doc, const tool::string& base_url, css_istream& in, V& out,
                          style_bag* bag) {
    return read_value(doc, base_url, in, out, bag, value_kind::argument);
}

static bool needs_resolving_at(const V& v, int depth) {
    // Too deep a value counts as needing work, so that it goes to resolve, which cuts it at the
    // same depth.
    if (depth >= max_depth) return true;
    if (tool::array_value* a = v.get_array()) {
        for (const V& item : a->items)
            if (needs_resolving_at(item, depth + 1)) return true;
        return false;
    }
    if (!v.is_function() && !v.is_map()) return false;
    tool::function_value* f = v.get_function();
    // These are the calls that resolve or rebuild would change; the test has to keep pace with
    // both.
    if (!v.is_map() && (resolver::is_reference(v) || is_color_function_name(f->name.chars()) ||
                        f->name == tool::wchars(u"length")))
        return true;
    for (int i = 0; i < f->params.size(); ++i)
        if (needs_resolving_at(f->params.value(i), depth + 1)) return true;
    return false;
}

bool needs_resolving(const V& v) { return needs_resolving_at(v, 0); }

V resolve_var(const element_context& ctx, const V& v) {
    resolver r{ctx, {}, 0, 0};
    return r.resolve(v);
}

} // namespace html
