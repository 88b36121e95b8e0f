/*
 * Turns the text of a style sheet or style attribute into rules and property values. The parse
 * method settles the media condition and the target bag, then read_rules collects the selectors
 * before each '{', and parse_body fills one property list that is added to the bag once per
 * selector. These steps share one token stream, so each must stop exactly where the next one
 * starts, and the skip functions bring the stream back to such a point after an error. The
 * condition and the bag are fields that parse replaces for its own run and puts back on return.
 */
#include "html/css/style_parser.h"
#include <cstdarg>
#include <utility>
#include "html/css/properties.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_parser.h"
#include "html/css/variables.h"
#include "html/dom/document.h"
#include "html/dom/inert_content.h"
#include "html/view/view.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/function_value.h"
#include "tool/scope_exit.h"

namespace html {

namespace {

using T = css_istream;

// Restores a parser field when a nested section ends, also on an error.
template <typename V> class restore_on_exit {
public:
    explicit restore_on_exit(V& field) : field(field), saved(field) {}
    ~restore_on_exit() { field = saved; }

private:
    V& field;
    V saved;
};

// Blocks nest through at-rules (@media, @if, @supports, @set), and reading
// them recurses as deep as they nest: past this depth a block is skipped.
constexpr int max_block_depth = 256;
// Shared by all parsers on a thread: a sheet parsed while another is being read adds to the same
// count.
thread_local int block_depth = 0;

// '>' is not in this set, so a rule in a sheet cannot begin with it, although style_def::parse
// accepts a leading one.
bool starts_selector(uint32_t t) {
    switch (t) {
    case '(':
    case '*':
    case '[':
    case T::T_NAME:
    case T::T_HASH:
    case T::T_COLON_NAME:
    case T::T_DCOLON_NAME:
    case T::T_DOT_NAME:
        return true;
    default:
        return false;
    }
}

} // namespace

style_parser::style_parser(const tool::string& key, tool::wchars text, document* d)
    : stream(text, d ? d->url : tool::string(), 1), base_url(d ? d->url : tool::string()), doc(d),
      origin_key(key), bag(d ? d->get_style_bag() : nullptr) {}

style_parser::style_parser(const tool::string& key, tool::wchars text, document* d,
                           const tool::string& url, int first_line)
    : stream(text, url, first_line), base_url(url), doc(d), origin_key(key),
      bag(d ? d->get_style_bag() : nullptr), lower(url_of_lower_trust(d, url.chars())) {}

style_parser::~style_parser() = default;

void style_parser::report(unsigned severity, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    tool::string text;
    text.format_args(fmt, args);
    va_end(args);
    // The finished text is passed through "%s", so a '%' inside it is not read as a format.
    debug_printf(doc ? doc->pview() : nullptr, 2, severity, "%s", text.c_str());
}

// An empty media text means no condition. One that does not hold drops the text, unless
// keep_unmatched is set: then the rules are still read and carry the condition. Without a view no
// condition holds. False means no bag, a malformed media text or a dropped one.
bool style_parser::parse(tool::wchars media, bool keep_unmatched, style_bag* target) {
    if (!target) target = doc ? doc->get_style_bag() : nullptr;
    if (!target) return false;
    restore_on_exit<tool::handle<tool::eval::conduit>> keep_condition(condition);
    restore_on_exit<style_bag*> keep_bag(bag);
    bag = target;
    bool constants_aside = false;
    tool::hash_table<tool::ustring, tool::handle<style_bag::const_def>> saved_constants(32);
    if (!media.is_empty()) {
        tool::handle<tool::eval::conduit> c =
            parse_condition(media, "error parsing media section at (%s(%d))\n");
        if (!c) return false;
        view* v = doc ? doc->pview() : nullptr;
        bool holds = v && v->eval_media_query(doc, c.get());
        if (!holds) {
            if (!keep_unmatched) return false;
            // Constants defined in a section that does not hold must not show outside it, so the
            // table is saved here and put back once the rules are read.
            saved_constants = target->constants;
            constants_aside = true;
        }
        condition = c;
    }
    // Copied before origin_key is rewritten: a key "x" becomes "xA", and the counter goes on from
    // 'B'.
    tool::string base_key = origin_key;
    if (!keep_unmatched) origin_key.format("%s%c", base_key.c_str(), 'A');
    uint32_t counter = keep_unmatched ? 'A' : 'B';
    parse_rules(base_key, origin_key, counter, target);
    if (constants_aside) target->constants = saved_constants;
    if (doc && doc->get_style_bag()) doc->get_style_bag()->reorder();
    if (target != (doc ? doc->get_style_bag() : nullptr)) target->reorder();
    return true;
}

bool style_parser::parse_rules(tool::string base_key, tool::string& key, uint32_t& counter,
                               style_bag* target) {
    (void)read_rules(base_key, key, counter, target, false);
    return true;
}

// Reads rules up to a '}' or the end of the text and returns which of the two it met. key is a
// reference, so a change made to it while an at-rule is handled applies to the rules added
// afterwards.
uint32_t style_parser::read_rules(const tool::string& base_key, tool::string& key,
                                  uint32_t& counter, style_bag* target, bool in_set) {
    tool::scope_exit level([] { --block_depth; });
    if (++block_depth > max_block_depth) {
        report(1, "css block nested too deeply at (%s(%d))\n", base_url.c_str(), stream.line);
        // The block to skip is already open, hence depth 1; returning '}' tells the caller that it
        // was closed.
        skip_block(1);
        return '}';
    }
    tool::array<tool::handle<style_def>> selectors;
    int line = stream.line;
    auto fail = [&] {
        // The exchange also resets too_deep, or the next ordinary error would be reported as a
        // nesting one.
        report(1, std::exchange(stream.too_deep, false) ? "css selector nested too deeply at (%s(%d))\n"
                                                        : "unrecognized css selector at (%s(%d))\n",
               base_url.c_str(), line);
        selectors.clear();
        skip_block(0);
    };
    for (;;) {
        uint32_t t = stream.s_token(true, false);
        if (t == T::T_END || t == '}') return t;
        if (starts_selector(t)) {
            stream.push_back();
            line = stream.line;
            if (!style_def::parse_list(target, stream, selectors)) fail();
        } else if (t == '{' && !selectors.is_empty()) {
            tool::handle<style_prop_list> list(new style_prop_list());
            list->owner = target;
            // The result is not needed: if the body stops early, the declarations read so far
            // still count. All selectors of the rule share this one list.
            parse_body(list.get());
            for (const tool::handle<style_def>& s : selectors) {
                s->media = condition;
                target->add_rule(key, s.get(), list.get());
            }
            selectors.clear();
        } else if (t == T::T_AT_NAME) {
            selectors.clear();
            tool::ustring name(stream.token_text());
            if (!parse_at_rule(name.chars(), base_key, key, counter, target, in_set) && in_set) {
                report(2, "AT-rule is not acceptable in this context, at (%s(%d))\n",
                       base_url.c_str(), stream.line);
                skip_block(0);
            }
            // Elsewhere an unknown at-name is dropped by itself; a block after
            // it is then a rule without selector.
        } else {
            line = stream.line;
            // skip_block(0) has to count this '{' itself; otherwise, in "{ a { } }", it would take
            // the inner '}' for the end.
            if (t == '{') stream.push_back();
            fail();
        }
    }
}

// True means a '}' closed the body, false that the text ended or a declaration had no ':'. What
// was set before stays in the list. A value that does not parse is reported and reading goes on.
bool style_parser::parse_body(style_prop_list* list) {
    for (;;) {
        uint32_t t = stream.b_token();
        switch (t) {
        case T::T_END:
            return false;
        case '}':
            return true;
        case ';':
            continue;
        case T::T_NAME:
        case T::T_VAR:
        case T::T_ATTR: {
            tool::string name(stream.token_text());
            int line = stream.line;
            if (stream.b_token() != ':') {
                skip_block(1);
                const char* what = t == T::T_NAME  ? "property"
                                   : t == T::T_VAR ? "variable"
                                                   : "attribute";
                report(2, "bad %s declaration syntax of '%s' at (%s(%d))\n", what, name.c_str(),
                       base_url.c_str(), line);
                return false;
            }
            bool ok;
            if (t == T::T_NAME) {
                tool::array<tool::value> values;
                bool important = false;
                ok = crack_attribute_value(doc, base_url, stream, values, important, bag,
                                           CAV_NORMAL);
                const unsigned id = cssa::symbol(name.chars());
                // The value is read in full even when it is not stored, which keeps the stream in
                // step. With lower set, only names that inert_property accepts are stored, and
                // variables and custom attributes are not.
                if (ok && (!lower || inert_property(id))) list->set(id, values.items(), important);
            } else {
                tool::value v;
                if (t == T::T_VAR) {
                    ok = parse_variable_value(doc, base_url, stream, v, bag);
                    if (ok && !lower) list->set_var(name, v);
                } else {
                    ok = parse_custom_attribute_value(doc, base_url, stream, v, bag);
                    if (ok && !lower) list->set_custom(name, v);
                }
            }
            if (!ok)
                report(1, "unrecognized property syntax of '%s' at (%s(%d))\n", name.c_str(),
                       base_url.c_str(), line);
            continue;
        }
        case T::T_AT_NAME: {
            tool::ustring name(stream.token_text());
            apply_mixin(list, name.chars(), stream.line);
            continue;
        }
        default:
            report(1, "unrecognized property name syntax at (%s(%d))\n", base_url.c_str(),
                   stream.line);
            for (;;) {
                uint32_t a = stream.a_token();
                if (a == T::T_END) return false;
                if (a == '}') return true;
                if (a == ';') break;
            }
        }
    }
}

// Binds arguments to parameters by position and counts them in given. A call without '(' is valid.
// Surplus or malformed arguments are reported, yet the mixin is still returned with what was bound
// until then.
tool::handle<mixin> style_parser::read_mixin_call(tool::wchars name, int line,
                                                  mixin_params& params, int& given) {
    tool::handle<mixin> m = find_mixin(bag, name);
    if (!m) {
        report(1, "unknown mixin '%S' at (%s(%d))\n", tool::ustring(name).c_str(), base_url.c_str(),
               line);
        return nullptr;
    }
    given = 0;
    if (stream.b_token() == '(') {
        for (;;) {
            uint32_t a = stream.a_token();
            // Commas are skipped, not counted, so "(1,,2)" fills the first two parameters.
            if (a == ',') continue;
            if (a == T::T_END || a == ')') break;
            stream.push_back();
            if (given == m->parameters.size()) {
                report(1, "too many mixin parameters at (%s(%d))\n", base_url.c_str(), stream.line);
                skip_arguments();
                break;
            }
            tool::value v;
            // A failed argument has skipped its declaration already.
            if (!parse_mixin_argument(doc, base_url, stream, v, bag)) {
                report(1, "unrecognized mixin parameter syntax at (%s(%d))\n", base_url.c_str(),
                       stream.line);
                break;
            }
            params(m->parameters[given++]) = v;
        }
    } else {
        stream.push_back();
    }
    return m;
}

void style_parser::apply_mixin(style_prop_list* list, tool::wchars name, int line) {
    mixin_params params(32);
    int given = 0;
    tool::handle<mixin> m = read_mixin_call(name, line, params, given);
    if (!m) return;
    for (const mixin::declaration& d : m->declarations) {
        unsigned id = cssa::symbol(d.name.chars());
        // The document's own mixins bind what its own rules may.
        if (lower && !inert_property(id)) continue;
        // With no arguments the stored values are used unchanged. With some, a parameter left
        // unbound keeps its placeholder.
        if (given)
            list->set(id, substitute_params(d.values.items(), params).items(), false);
        else
            list->set(id, d.values.items(), false);
    }
}

// Starts inside an open bracket. In "3, f(4), 5)" the function raises depth to 1, its ')' brings
// it back to 0, and the last ')' returns. A ';' or '}' goes back so that parse_body still sees it.
void style_parser::skip_arguments() {
    for (int depth = 0;;) {
        uint32_t t = stream.a_token();
        if (t == T::T_END) return;
        if (t == ';' || t == '}') {
            stream.push_back();
            return;
        }
        if (t == '(' || t == T::T_FUNCTION)
            ++depth;
        else if (t == ')' && depth-- == 0)
            return;
    }
}

// depth is the number of blocks already open: 0 skips ahead through the next block, 1 to the end
// of the current one. For "{ { } }" from 0 the depth goes 1, 2, 1, and the last '}' returns.
void style_parser::skip_block(int depth) {
    for (;;) {
        uint32_t t = stream.b_token();
        if (t == T::T_END) return;
        if (t == '{')
            ++depth;
        else if (t == '}') {
            if (depth <= 1) return;
            --depth;
        }
    }
}

void style_parser::skip_statement() {
    for (;;) {
        uint32_t t = stream.a_token();
        if (t == T::T_END || t == ';' || t == '}') return;
    }
}

// Builds new values and leaves v alone, because it belongs to the mixin and later calls use it
// again. A string with units 0xFFFF is looked up as a parameter name. Containers are rebuilt item
// by item, so placeholders nested inside them are found too.
tool::value substitute_params(const tool::value& v, const mixin_params& params) {
    if (v.is_string() && v.units() == 0xFFFF) {
        int i = params.get_index(tool::ustring(v.get_chars()));
        return i >= 0 ? params[i] : v;
    }
    if (v.is_array()) {
        tool::array<tool::value> items = substitute_params(v.get_array()->items.items(), params);
        return tool::value::make_array(items.items(), v.units());
    }
    if (v.is_map() || v.is_function()) {
        const tool::function_value* f = v.get_function();
        tool::value out =
            v.is_map() ? tool::value::make_map() : tool::value::make_function(f->name);
        tool::function_value* g = out.get_function();
        for (const auto& it : f->params.items())
            g->set(it.key, substitute_params(it.value, params));
        return out;
    }
    return v;
}

tool::array<tool::value> substitute_params(tool::slice<tool::value> values,
                                           const mixin_params& params) {
    tool::array<tool::value> out;
    out.reserve(values.length);
    for (const tool::value& v : values)
        out.push(substitute_params(v, params));
    return out;
}

// Returns 0 once the property is set, or 2 with list unchanged if the value does not parse.
int parse_attribute_value_to(css_istream& in, document* doc, const tool::string& base_url,
                             tool::chars name, style_bag* bag, style_prop_list* list) {
    tool::array<tool::value> values;
    bool important = false;
    if (!crack_attribute_value(doc, base_url, in, values, important, bag, CAV_NORMAL)) return 2;
    list->set(cssa::symbol(name), values.items(), important);
    return 0;
}

} // namespace html
