// The at-rules of html::style_parser: conditions (@media, @supports, @if),
// @import, named sets, constants, mixins and @include; and the operations
// that put what they define into style bags.
#include <cstdio>
#include <charconv>
#include <memory>
#include "gool/application.h"
#include "html/css/element_context.h"
#include "html/css/font_values.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/property_apply.h"
#include "html/css/stock_styles.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_loading.h"
#include "html/css/style_parser.h"
#include "html/css/value_parser.h"
#include "html/css/variables.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/url.h"

namespace html {

namespace {

using T = css_istream;

// Covers the space and the codes 9 to 13, tab through carriage return. A no-break space does not
// count, so trimmed() leaves it in place.
bool is_space(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Narrows the slice from both ends and copies no characters, so the result points into the same
// text as the argument. A text of nothing but spaces comes back empty, which callers test for.
tool::wchars trimmed(tool::wchars s) {
    while (s.length && is_space(s[0]))
        s.prune(1);
    while (s.length && is_space(s[s.length - 1]))
        --s.length;
    return s;
}

// Compares the whole name, and case counts: "Media" does not match u"media". The length is taken
// from the literal's terminating zero.
bool named(tool::wchars name, const char16_t* what) {
    return name == tool::wchars(what, std::char_traits<char16_t>::length(what));
}

// Whether the last scan_until stopped at `c` (else it ran to the end).
bool scanned_to(const css_istream& in, char16_t c) { return in.pos > in.start && in.pos[-1] == c; }

} // namespace

// Turns condition text into a conduit, or returns null after reporting with the caller's message,
// which must take a string and an int in that order. It does not touch the stream's position or
// the `condition` member, so callers decide what to skip and whether to evaluate.
tool::handle<tool::eval::conduit> style_parser::parse_condition(tool::wchars text,
                                                                const char* message) {
    // The new conduit is constructed from the condition now in force, which is null outside
    // conditional sections.
    tool::handle<tool::eval::conduit> c(new tool::eval::conduit(condition.get()));
    try {
        tool::eval::parser p(*c, base_url, stream.line, bag);
        // parse_mediaq hands back the text it did not use. Anything but space left over is an
        // error, so a condition with trailing junk is refused as a whole instead of being cut
        // short.
        tool::wchars rest = trimmed(p.parse_mediaq(text));
        if (rest.is_empty()) return c;
        report(1, message, base_url.c_str(), stream.line);
    } catch (const tool::eval::parse_error&) {
        // The expression parser counts its own lines; the rule's is clearer.
        report(1, message, base_url.c_str(), stream.line);
    }
    return nullptr;
}

// Error recovery for a rule given up halfway. `depth` is the number of blocks already opened: with
// 0 the rule may still end at a ';' or have its block ahead, while above 0 the reading is inside
// the block and a ';' there ends nothing.
void style_parser::skip_at_rule(int depth) {
    if (depth > 0) return skip_block(depth);
    for (;;) {
        uint32_t t = stream.b_token();
        if (t == T::T_END || t == ';') return;
        // The brace has just been consumed, so one block is open and the count starts at 1.
        if (t == '{') return skip_block(1);
        if (t == '}') return stream.push_back(); // it closes the enclosing block
    }
}

// Returns true when the name was recognized, even if its rule was faulty or dropped, because the
// text is then already consumed. False means nothing after the name was read and the caller must
// deal with it. Inside a set (`in_set`) the names tested after that check are refused, while @set,
// @media, @const, @mixin and @keyframes work in both places.
bool style_parser::parse_at_rule(tool::wchars name, const tool::string& base_key,
                                 tool::string& key, uint32_t& counter, style_bag* target,
                                 bool in_set) {
    // Tested before the dispatch, so these five are dropped at any nesting. The other rules of
    // such a sheet, @import and @font-face among them, go on to their parsers.
    if (lower && (named(name, u"set") || named(name, u"const") || named(name, u"mixin") ||
                  named(name, u"include") || named(name, u"image-map"))) {
        report(2, "at-rule of a sheet of lower trust dropped at (%s(%d))\n", base_url.c_str(), stream.line);
        // Depth 0, since only the name has been read. The rule must still be consumed, or its body
        // would be taken for rules of the enclosing block.
        skip_at_rule(0);
        return true;
    }
    if (named(name, u"set"))
        (void)parse_set_block(target);
    else if (named(name, u"media"))
        parse_media_section(target);
    else if (named(name, u"const"))
        parse_const_declaration(target);
    else if (named(name, u"mixin"))
        parse_mixin_declaration(target);
    else if (named(name, u"keyframes"))
        parse_keyframes_declaration(target);
    else if (in_set)
        return false;
    else if (named(name, u"supports"))
        parse_supports_section(base_key, key, counter, target);
    else if (named(name, u"if"))
        parse_if_section(base_key, key, counter, target);
    else if (named(name, u"import"))
        parse_import_statement(key);
    else if (named(name, u"include"))
        parse_include_statement();
    else if (named(name, u"font-face"))
        parse_font_face_statement();
    else if (named(name, u"image-map"))
        parse_image_map_statement();
    else
        return false;
    return true;
}

void style_parser::parse_media_section(style_bag* target) {
    // Taken before the scan, which can run to the end of the text when the brace is missing; the
    // message should point at the rule itself.
    int line = stream.line;
    tool::wchars text = stream.scan_until(u"{");
    // Without a '{' the scan has used up the rest of the text, so there is nothing left to skip
    // before returning.
    if (!scanned_to(stream, '{')) {
        report(1, "invalid @media declaration at (%s(%d))\n", base_url.c_str(), line);
        return;
    }
    text = trimmed(text);
    // A query left empty is read as the literal false, the opposite of @if, which reads its block
    // when no condition is given.
    if (text.is_empty()) text = tool::wchars(u"false", 5);
    // A condition that does not parse skips its block as one that is false.
    if (!parse(text, true, target)) skip_block(1);
}

// Decides while reading: the condition is evaluated once against the document's view, and then
// either this block or that of a following @else is read. The condition is not stored in
// `condition`, so rules read here do not carry it along. `key` and `counter` pass through by
// reference, so rules after the section continue from where the block left them.
void style_parser::parse_if_section(tool::string base_key, tool::string& key, uint32_t& counter,
                                    style_bag* target) {
    int line = stream.line;
    tool::wchars text = trimmed(stream.scan_until(u"{"));
    if (!scanned_to(stream, '{')) {
        report(1, "invalid @if declaration at (%s(%d))\n", base_url.c_str(), line);
        return;
    }
    if (text.is_empty()) {
        // Nothing to test: the block's rules are read as they stand.
        (void)read_rules(base_key, key, counter, target, false);
        return;
    }
    tool::handle<tool::eval::conduit> c =
        parse_condition(text, "error parsing if expression at (%s(%d))\n");
    view* v = doc ? doc->pview() : nullptr;
    // Without a document or a view, or when the condition did not parse, this is false, so the
    // block is skipped and an @else block is read.
    bool holds = c && v && v->eval_media_query(doc, c.get());
    if (holds)
        (void)read_rules(base_key, key, counter, target, false);
    else
        skip_block(1);
    // One token of lookahead past the block. If it is not @else it belongs to the next rule and
    // has to be pushed back.
    uint32_t t = stream.s_token(true, false);
    if (t != T::T_AT_NAME || !named(stream.token_text(), u"else")) {
        stream.push_back();
        return;
    }
    line = stream.line;
    (void)stream.scan_until(u"{"); // the text after @else is not examined
    if (!scanned_to(stream, '{')) {
        report(1, "invalid @else declaration at (%s(%d))\n", base_url.c_str(), line);
        return;
    }
    // The block that was not chosen still has to be consumed up to its closing brace, or its rules
    // would be read as following ones.
    if (holds)
        skip_block(1);
    else
        (void)read_rules(base_key, key, counter, target, false);
}

// Reads terms joined by "and" and "or" straight from the stream and consumes the '{' after them,
// which at_brace tells the caller. "and" binds tighter: in `(a:1) or (b:2) and (c:3)` the first
// term goes into `any`, the next two are combined in `all`, giving a or (b and c). Malformed input
// throws tool::error, whereas a property or value that is merely not accepted gives false.
bool style_parser::parse_supports_expr(bool& at_brace) {
    at_brace = false;
    // term := "not" primary | primary; every term is evaluated.
    auto primary = [&](auto& self) -> bool {
        // Each primary owns its parentheses. Within them stands either `name: value` or another
        // parenthesized primary, as in `((color: red))`.
        if (stream.b_token() != '(') throw tool::error("expecting (");
        uint32_t t = stream.b_token();
        bool result;
        if (t == '(') {
            // The inner call expects to read its own opening parenthesis, so it is given back
            // first.
            stream.push_back();
            result = self(self);
        } else if (t == T::T_NAME) {
            tool::string name(stream.token_text());
            if (stream.b_token() != ':') throw tool::error("expecting ':'");
            tool::value v;
            // Stays false if the value cannot be read. The closing parenthesis is still required
            // below, so reading can go on with the next term.
            result = false;
            if (parse_custom_attribute_value(doc, base_url, stream, v, bag)) {
                // Support is tested by trying: the value is applied to a throwaway style, and
                // whether set_attribute_value takes it is the answer. No real element or rule is
                // changed.
                tool::handle<style> scratch(style::create());
                element_context ctx(doc ? doc->pview() : nullptr, doc);
                tool::slice<tool::value> values(&v, 1);
                // A value of several parts arrives as one array with units 0 and is passed as its
                // separate items; any other value is passed as a list of one.
                if (v.is_array() && v.units() == 0) values = v.get_array()->items.items();
                result = set_attribute_value(ctx, *scratch, cssa::symbol(name.chars()), values,
                                             bag);
            }
        } else {
            throw tool::error("bad paren expression");
        }
        if (stream.b_token() != ')') throw tool::error("expecting ')'");
        return result;
    };
    auto term = [&]() -> bool {
        uint32_t t = stream.b_token();
        if (t == T::T_NAME && named(stream.token_text(), u"not")) return !primary(primary);
        // Not a "not", so the token is the parenthesis that primary reads for itself.
        stream.push_back();
        return primary(primary);
    };
    bool any = false;
    for (;;) {
        bool all = term();
        uint32_t t;
        for (;;) {
            t = stream.b_token();
            if (t != T::T_NAME || !named(stream.token_text(), u"and")) break;
            // term() must stand on the left. With `all && term()` a false first term would
            // short-circuit, leave the second unread in the stream and upset the parsing of what
            // follows.
            all = term() && all;
        }
        // `all` is complete here, since the inner loop stopped at a token other than "and". This
        // closes one group of the "or" list.
        any = any || all;
        if (t == T::T_NAME && named(stream.token_text(), u"or")) continue;
        // The end of the text is accepted as an end of the expression with at_brace left false;
        // the section parser turns that into its own error.
        if (t == '{') at_brace = true;
        else if (t != T::T_END) throw tool::error("unrecognized token");
        return any;
    }
}

void style_parser::parse_supports_section(tool::string base_key, tool::string& key,
                                          uint32_t& counter, style_bag* target) {
    int line = stream.line;
    bool holds;
    try {
        bool at_brace = false;
        // On a normal return with at_brace set, the block's '{' is already consumed. That is why
        // the false case below skips with a depth of 1.
        holds = parse_supports_expr(at_brace);
        if (!at_brace) throw tool::error("expecting '{'");
    } catch (const tool::error& e) {
        report(1, "@supports: %s at (%s(%d))\n", e.what(), base_url.c_str(), line);
        skip_block(0);
        return;
    }
    if (holds)
        (void)read_rules(base_key, key, counter, target, false);
    else
        skip_block(1);
}

void style_parser::parse_import_statement(tool::string& key) {
    uint32_t t = stream.a_token();
    if (t != T::T_URL && t != T::T_STRING) {
        report(2, "in @import statement at (%s(%d))\n", base_url.c_str(), stream.line);
        skip_statement();
        return;
    }
    // Copied out of the stream before scan_until reads on for the media text.
    tool::string url(stream.token_text());
    int line = stream.line;
    // Everything between the URL and the ';' is the media text, handed on unparsed. It is scanned
    // before the check below, so a refused import is fully consumed as well.
    tool::wchars media = stream.scan_until(u";");
    // A sheet already being read in this chain of imports would import itself
    // without end.
    if (is_importing(tool::combine_url(base_url, url))) {
        report(2, "in @import statement at (%s(%d))\n", base_url.c_str(), line);
        return;
    }
    (void)load_style_sheet(key, url, media);
    // Moved on whatever the load returned, so what follows the import has a different, later key
    // than the one the imported sheet was given: after an import under "A", the next key is "B".
    key = step_origin_key(key);
}

bool style_parser::is_importing(const tool::string& url) const {
    const style_parser* p = this;
    for (; p; p = p->importer)
        if (p->base_url == url) return true;
    // The loop has an empty body: it leaves p at the outermost parser, the one without an
    // importer.
    for (p = this; p->importer; p = p->importer) {}
    for (const tool::string& u : p->importers)
        if (u == url) return true;
    return false;
}

// Expects a quoted type, then a URL or string, then optional names up to ';' or the end of the
// text. The resource is loaded after the whole statement has proved well formed, so a faulty one
// loads nothing.
void style_parser::parse_include_statement() {
    auto fail = [&] {
        report(2, "in @include statement at (%s(%d)):\n", base_url.c_str(), stream.line);
        skip_statement();
    };
    if (stream.a_token() != T::T_STRING) return fail();
    tool::string type(stream.token_text());
    uint32_t t = stream.a_token();
    if (t != T::T_URL && t != T::T_STRING) return fail();
    // Relative URLs count from the sheet's own address, not from the document's.
    tool::string url = tool::combine_url(base_url, tool::string(stream.token_text()));
    for (;;) {
        t = stream.a_token();
        if (t == T::T_NAME) continue; // names after the URL are read and not used
        if (t == ';' || t == T::T_END) break;
        return fail();
    }
    (void)load_resource(url, type);
}

// Works in two modes. With an enclosing bag it reads `name { ... }` or `name < parent { ... }` and
// registers the result there; with null it reads bare rules to the end of the text and returns an
// unnamed set. Null comes back on an error, and a set that failed is not registered.
tool::handle<style_bag> style_parser::parse_set_block(style_bag* enclosing) {
    tool::string name;
    tool::string parent_name;
    if (enclosing) {
        uint32_t t = stream.s_token(true, false);
        bool ok = t == T::T_NAME;
        if (ok) {
            name = tool::string(stream.token_text());
            t = stream.s_token(true, false);
            if (t == '<') {
                ok = stream.s_token(true, false) == T::T_NAME;
                if (ok) {
                    parent_name = tool::string(stream.token_text());
                    t = stream.s_token(true, false);
                }
            }
        }
        // t is checked besides ok because a well-formed name may be followed by something other
        // than the block. When the failing token is itself the brace, it is given back so that
        // skip_block sees the block from its start.
        if (!ok || t != '{' || name.is_empty()) {
            report(2, "in @set statement at (%s(%d))\n", base_url.c_str(), stream.line);
            if (t == '{') stream.push_back(); // skip the set's own block
            skip_block(0);
            return nullptr;
        }
    }
    tool::handle<style_bag> set(new style_bag(enclosing));
    // While the set's rules are read, `bag` is the new set, so conditions and @supports values
    // inside it are parsed against that set. It must be restored before any return below, or later
    // rules would refer to the wrong bag.
    style_bag* saved_bag = bag;
    bag = set.get();
    if (!parent_name.is_empty()) {
        // `enclosing` cannot be null here: a parent name is read in that mode alone.
        style_bag* parent = enclosing->get_named_set(parent_name.chars());
        // A document's sets may derive from the stock sets.
        document* stock = application::stock_styles_doc();
        // The enclosing bag is asked first, so a document's own set hides a stock set of the same
        // name. The stock sheet itself is excluded from the fallback, as its bag is the one just
        // searched.
        if (!parent && !(stock && stock->get_style_bag() == enclosing))
            parent = application::stock_styles()->get_named_set(parent_name.chars());
        // Inheriting has to come before read_rules, because inherit_style_set overwrites the rules
        // and constants of the set. A missing parent is reported, and the set is then read without
        // one.
        if (parent)
            inherit_style_set(set.get(), parent);
        else
            report(2, "in @set statement, parent set %s not found at (%s(%d)) \n",
                   parent_name.c_str(), base_url.c_str(), stream.line);
    }
    uint32_t counter = 'A';
    tool::string base_key = origin_key;
    uint32_t end = read_rules(base_key, origin_key, counter, set.get(), true);
    bag = saved_bag;
    // In the unnamed mode no brace was opened, so a '}' is an error there; in the named mode it is
    // the proper end, and running out of text is the error.
    if (end == '}') {
        if (!enclosing) {
            report(1, "unexpected token in style block at (%s(%d))\n", base_url.c_str(),
                   stream.line);
            return nullptr;
        }
        // Reordered before it is registered, so the enclosing bag receives the set in its finished
        // state.
        set->reorder();
        register_style_set(enclosing, name, set.get());
        return set;
    }
    if (enclosing) {
        report(1, "premature end of style block at (%s(%d))\n", base_url.c_str(), stream.line);
        return nullptr;
    }
    set->reorder();
    return set;
}

// Reads any number of `name: value` pairs up to ';', the end of the text or the enclosing block's
// '}'. Each pair is defined as soon as it is read, so those ahead of a faulty one stay defined.
void style_parser::parse_const_declaration(style_bag* target) {
    int line = stream.line;
    for (;;) {
        uint32_t t = stream.b_token();
        if (t == ',') continue;
        if (t == ';' || t == T::T_END) return;
        if (t == '}') {
            stream.push_back(); // it closes the enclosing block
            return;
        }
        tool::array<tool::value> values;
        bool important = false;
        tool::string name;
        if (t == T::T_NAME) name = tool::string(stream.token_text());
        // The order of the tests matters: for a token that is not a name, neither the colon nor a
        // value is read before skipping.
        if (t != T::T_NAME || stream.b_token() != ':' ||
            !crack_attribute_value(doc, base_url, stream, values, important, nullptr,
                                   CAV_NORMAL)) {
            report(1, "wrong @const declaration at (%s(%d))\n", base_url.c_str(), line);
            skip_statement();
            return;
        }
        // A single value is stored as itself and several as an array: `w: 10px` gives a length,
        // `m: 1px 2px` an array of two.
        tool::value v = values.size() == 1 ? values[0] : tool::value::make_array(values.items());
        (void)define_const(target, tool::ustring(name), v, origin_key);
    }
}

// Reads the whole mixin into a fresh object and puts it in the bag at the very end, so an error
// halfway leaves the bag unchanged.
void style_parser::parse_mixin_declaration(style_bag* target) {
    int line = stream.line;
    tool::handle<mixin> m(new mixin());
    int depth = 0; // of the blocks open when an error stops reading
    // Returns null on success or the text of the error. Together with `depth` this lets one place
    // report the error and skip the rest.
    auto read = [&]() -> const char* {
        if (stream.b_token() != T::T_NAME) return "name expected";
        m->name = tool::ustring(stream.token_text());
        uint32_t t = stream.b_token();
        if (t == '(') {
            for (;;) {
                t = stream.b_token();
                // The end of the text leaves the list too; the next token is then not '{', which
                // yields the error below.
                if (t == ')' || t == T::T_END) break;
                if (t == ',') return "'{' expected"; // names are separated by spaces
                if (t != T::T_NAME) return "name expected";
                m->parameters.push(tool::ustring(stream.token_text()));
            }
            t = stream.b_token();
        }
        if (t != '{') return "'{' expected";
        // From here an error must skip to the closing brace and not stop at the next ';'.
        depth = 1;
        for (;;) {
            t = stream.b_token();
            if (t == ';') continue;
            if (t == '}') return nullptr;
            if (t == T::T_NAME) {
                tool::string name(stream.token_text());
                if (stream.b_token() != ':') return "':' expected";
                tool::array<tool::value> values;
                bool important = false;
                if (!crack_attribute_value(doc, base_url, stream, values, important, nullptr,
                                           CAV_NORMAL))
                    return "mixin property value";
                (void)mixin_append(m.get(), name, values.items());
                continue;
            }
            if (t == T::T_AT_NAME) {
                // Another mixin used in the body is expanded now: its declarations are copied in
                // with the given parameters replaced. It must therefore be defined earlier, and
                // this mixin keeps no link to it.
                tool::ustring name(stream.token_text());
                mixin_params params(32);
                int given = 0;
                tool::handle<mixin> used = read_mixin_call(name.chars(), stream.line, params, given);
                // A call that yields no mixin is passed over, and the rest of the body is still
                // read.
                if (!used) continue;
                for (const mixin::declaration& d : used->declarations)
                    (void)mixin_append(m.get(), d.name,
                                       given ? substitute_params(d.values.items(), params).items()
                                             : d.values.items());
                continue;
            }
            return "name expected";
        }
    };
    if (const char* error = read()) {
        report(1, "wrong @mixin declaration: %s at (%s(%d))\n", error, base_url.c_str(), line);
        skip_at_rule(depth);
        return;
    }
    // A mixin under a media condition that does not hold now is not defined.
    if (condition) {
        // Checked after reading, since the body has to be consumed in either case. With no view to
        // evaluate against, the mixin is not defined.
        view* v = doc ? doc->pview() : nullptr;
        if (!v || !v->eval_media_query(doc, condition.get())) return;
    }
    (void)define_mixin(target, m.get());
}

// Collects frames with positions from 0 to 1 and defines the set when its closing brace is reached
// without errors. If the text ends early, nothing is defined.
void style_parser::parse_keyframes_declaration(style_bag* target) {
    tool::handle<keyframes> k(new keyframes());
    int depth = 0; // of the blocks open when an error stops reading
    // Errors that drop the statement at once.
    auto read = [&]() -> const char* {
        if (stream.b_token() != T::T_NAME) return "name expected";
        k->name = tool::ustring(stream.token_text());
        if (stream.b_token() != '{') return "'{' expected";
        depth = 1;
        // A bad position does not stop the reading, so that further ones are reported in the same
        // pass, but a count above 0 keeps the set from being defined.
        int errors = 0;
        for (;;) {
            uint32_t t = stream.a_token();
            if (t == ';') continue;
            if (t == '}') {
                if (!errors) define_keyframes(target, k.get());
                return nullptr;
            }
            if (t == T::T_END) return nullptr;
            // A list of positions sharing one block of declarations.
            int list_line = stream.line;
            // Index of the first frame of this list, needed to hand the shared declarations back
            // to it once the block has been read.
            int first = k->frames.size();
            for (;;) {
                keyframes::frame f;
                tool::wchars text = stream.token_text();
                // A percentage arrives as a length token whose text ends in '%'; the sign is cut
                // off before the number is converted.
                if (t == T::T_LENGTH && text.length && text[text.length - 1] == '%') {
                    tool::string number(text.sub(0, text.length - 1));
                    float v = 0; // locale-free
                    (void)std::from_chars(number.c_str(), number.c_str() + number.length(), v);
                    v /= 100.0f;
                    // Clamped to the range: "25%" gives 0.25 and "150%" gives 1.
                    f.position = v < 0 ? 0 : v > 1 ? 1 : v;
                } else if (t == T::T_NAME && named(text, u"from")) {
                    f.position = 0;
                } else if (t == T::T_NAME && named(text, u"to")) {
                    f.position = 1;
                } else {
                    report(1, "keyframes: unrecognized position value at (%s(%d))\n",
                           base_url.c_str(), list_line);
                    // A placeholder that keeps the list going; the error count ensures it is not
                    // used.
                    f.position = 1;
                    ++errors;
                }
                k->frames.push(std::move(f));
                t = stream.b_token();
                if (t != ',') break;
                t = stream.a_token();
            }
            if (t != '{') {
                report(1, "keyframes: expecting '{' at (%s(%d))\n", base_url.c_str(), stream.line);
                for (;;) {
                    t = stream.b_token();
                    if (t == '}' || t == T::T_END) return nullptr;
                }
            }
            depth = 2;
            // The reference stays valid because no frame is pushed until this block is done.
            keyframes::frame& last = k->frames.last();
            for (;;) {
                t = stream.b_token();
                if (t == ';') continue;
                if (t == '}') break;
                if (t != T::T_NAME) return "name expected";
                keyframes::declaration d;
                d.id = cssa::symbol(tool::string(stream.token_text()).chars());
                if (!d.id || d.id == cssa::no_property) return "unknown property"; // a full table
                if (stream.b_token() != ':') return "':' expected";
                bool important = false;
                if (!crack_attribute_value(doc, base_url, stream, d.values, important, nullptr,
                                           CAV_NORMAL))
                    return "property value";
                last.declarations.push(std::move(d));
            }
            depth = 1;
            // Declarations were gathered in the last frame of the list and are copied to the
            // others: for `0%, 50% { ... }` with first 0, frame 1 holds them and frame 0 gets a
            // copy.
            for (int i = first; i < k->frames.size() - 1; ++i)
                k->frames[i].declarations = last.declarations;
        }
    };
    if (const char* error = read()) {
        report(1, "keyframes: %s at (%s(%d))\n", error, base_url.c_str(), stream.line);
        skip_at_rule(depth);
    }
}

// Reads the block, then requests the font and installs it from a callback, which may run during
// this call or long after it. A family and a source are required; weight and style have defaults.
// Other properties must still parse but are ignored.
void style_parser::parse_font_face_statement() {
    int line = stream.line;
    tool::ustring family;
    tool::string url;
    code_v weight; // unset until given
    code_v style_code;
    int depth = 0; // 1 once the block is open
    auto fail = [&] {
        report(2, "in @font-face statement at (%s(%d))\n", base_url.c_str(), stream.line);
        skip_at_rule(depth);
    };
    if (stream.b_token() != '{') return fail();
    depth = 1;
    for (;;) {
        uint32_t t = stream.b_token();
        if (t == ';') continue;
        if (t == '}' || t == T::T_END) break;
        if (t != T::T_NAME) return fail();
        tool::string name(stream.token_text());
        tool::value v;
        if (stream.b_token() != ':' || !stream.parse_value(v)) return fail();
        if (name == "font-family") {
            if (!v.is_string()) return fail();
            family = tool::ustring(v.get_chars());
        } else if (name == "src") {
            if (!v.is_string()) return fail();
            url = v.units() == 3 ? value_to_url(v)
                                 : tool::combine_url(base_url, tool::string(v.get_chars()));
        } else if (name == "font-weight") {
            if (!font_weight(weight, v)) return fail();
        } else if (name == "font-style") {
            if (!font_style_from_value(style_code, v)) return fail();
        }
    }
    if (family.is_empty() || url.is_empty()) {
        report(2, "in @font-face statement, declaration is not complete at (%s(%d))\n",
               base_url.c_str(), stream.line);
        return;
    }
    // Request and callback come after the completeness check, so an incomplete rule fetches
    // nothing.
    tool::handle<request> rq(new request(url.chars(), RT_DATA_FONT));
    rq->element = doc;
    // A font is read as a browser reads one: a page of lower trust uses
    // another origin's only when that server shares it.
    keep_to_origin_of(rq, doc);
    // Held weakly because the data can arrive after the document is gone. The callback copes with
    // a null owner, and its other captures are copies since this function's locals are gone by
    // then.
    tool::weak_handle<element> owner(doc);
    tool::string sheet_url = base_url;
    // A weight that was not given counts as 400, the normal weight.
    int w = weight.is_undefined() ? 400 : int(weight.val(400));
    bool italic = !style_code.is_undefined() && style_code.val(0) != 0;
    // Shared, since the callback may outlive this function. It turns true on the last line, so a
    // font installed during the call causes no restyle, while a later one does.
    auto later = std::make_shared<bool>(false); // not while the sheet is read
    rq->set_callback([owner, sheet_url, line, family, w, italic, later](request* r) {
        element* d = owner.ptr();
        view* v = d ? d->pview() : nullptr;
        // No data means the load failed or brought nothing; it is reported and no install is
        // tried.
        if (r->data.is_empty()) {
            debug_printf(v, 2, 1,
                         "in @font-face statement font resource, %s is not available at (%s(%d))\n",
                         r->url.c_str(), sheet_url.c_str(), line);
        } else {
            gool::application* a = gool::app();
            if (!a || !a->install_font(family, w, italic, tool::bytes(r->data.head(), r->data.size())))
                debug_printf(v, 2, 1, "in @font-face statement, failed to install font at (%s(%d))\n",
                             sheet_url.c_str(), line);
            // A font that came while the page showed (a page of lower trust
            // waits for none) lays its text out again.
            else if (*later && v)
                if (document* dd = d->doc()) dd->restyle_for_arrival(*v);
        }
        return true;
    });
    // Data there at once (also without a view) is installed now; data that
    // arrives later runs the callback on arrival.
    if ((load_data_sync(rq.get(), doc ? doc->pview() : nullptr, !doc || may_wait_for_loads(doc)) || rq->is_done()) &&
        !rq->is_consumed())
        (void)rq->run_callbacks();
    *later = true;
}

// Gathers sources, grid and items, and registers them with the document in one step at the end, so
// a rule that fails halfway registers nothing. A name and at least one source are required;
// `cells` and `items` may be missing.
void style_parser::parse_image_map_statement() {
    int depth = 0; // 1 once the block is open
    auto fail = [&] {
        report(2, "in @image-map statement at (%s(%d))\n", base_url.c_str(), stream.line);
        skip_at_rule(depth);
    };
    if (stream.b_token() != T::T_NAME) return fail();
    tool::ustring name(stream.token_text());
    if (stream.b_token() != '{') return fail();
    depth = 1;
    tool::array<document::image_map_source> sources;
    gool::geom::size_t<int> grid(0, 0);
    tool::array<tool::value> items;
    auto is_url = [](const tool::value& v) { return v.is_string() && v.units() == 3; };
    auto is_int = [](const tool::value& v) { return v.type() == tool::value::T_INT; };
    // A one-value group counts as its value.
    auto single = [](const tool::value& g) -> const tool::value& {
        // Returns a reference into the group itself, so the result may be used only while the
        // group is alive.
        return g.is_array() && g.get_array()->items.size() == 1 ? g.get_array()->items[0] : g;
    };
    auto add = [&](const tool::value& u, int resolution) {
        document::image_map_source s;
        s.url = tool::combine_url(base_url, value_to_url(u));
        s.resolution = resolution;
        sources.push(std::move(s));
    };
    for (;;) {
        uint32_t t = stream.b_token();
        if (t == ';') continue;
        if (t == '}' || t == T::T_END) break;
        if (t != T::T_NAME) return fail();
        tool::string prop(stream.token_text());
        if (stream.b_token() != ':') return fail();
        // These two are read as lists, one entry per group; `cells` is read as a plain run of
        // values.
        bool list = prop == "src" || prop == "items";
        tool::array<tool::value> values;
        bool important = false;
        if (!crack_attribute_value(doc, base_url, stream, values, important, nullptr,
                                   list ? CAV_LIST : CAV_NORMAL))
            continue; // an unreadable value is ignored
        if (prop == "cells") {
            // An unreadable value was passed over above, but one that was read and has the wrong
            // form drops the whole statement.
            if (values.size() != 2 || !is_int(values[0]) || !is_int(values[1])) return fail();
            grid = gool::geom::size_t<int>(values[0].get_int(), values[1].get_int());
        } else if (prop == "src") {
            for (const tool::value& group : values) {
                // Accepts a URL alone, stored with resolution 0, or a URL and an integer in either
                // order: `url(a.png) 200` and `200 url(a.png)` both store 200.
                const tool::value& item = single(group);
                if (is_url(item)) {
                    add(item, 0);
                    continue;
                }
                if (!item.is_array() || item.get_array()->items.size() != 2) return fail();
                const tool::value& a = item.get_array()->items[0];
                const tool::value& b = item.get_array()->items[1];
                if (is_url(a) && is_int(b))
                    add(a, b.get_int());
                else if (is_url(b) && is_int(a))
                    add(b, a.get_int());
                else
                    return fail();
            }
        } else if (prop == "items") {
            for (const tool::value& group : values)
                items.push(single(group));
        }
    }
    if (name.is_empty() || sources.is_empty()) {
        report(2, "in @image-map statement, declaration is not complete at (%s(%d))\n",
               base_url.c_str(), stream.line);
        return;
    }
    // Without a document the statement is still read and checked, but there is nowhere to register
    // it.
    if (doc && !doc->register_image_map(name, sources.items(), grid, items.items()))
        report(1, "in @image-map statement, failed to parse items at (%s(%d))\n", base_url.c_str(),
               stream.line);
}

// A later definition of the same name takes the place of the earlier one, unlike define_mixin.
void define_keyframes(style_bag* bag, keyframes* k) { bag->key_frames(k->name) = k; }

// Replaces what the set holds with the parent's, so it belongs before the set's own rules are
// read. The rule counter is taken over too, so own rules are numbered on from the inherited ones.
// Mixins and keyframes are not taken over here.
void inherit_style_set(style_bag* set, style_bag* parent) {
    set->rules = parent->rules;
    set->rules_changed();
    set->named_sets = parent->named_sets;
    set->constants = parent->constants;
    set->rule_counter = parent->rule_counter;
    set->level = parent->level + 1;
}

// Links both ways: the enclosing bag holds the set under its name, and the set's parent points
// back. A second set of the same name takes the entry over.
void register_style_set(style_bag* enclosing, const tool::string& name, style_bag* set) {
    enclosing->named_sets(name) = set;
    set->parent = enclosing;
}

bool define_const(style_bag* bag, const tool::ustring& name, const tool::value& v,
                  const tool::string& origin_key) {
    return bag->add_const(tool::string(name.chars()), v, origin_key);
}

// The first definition of a name wins. A later one leaves the slot as it is and returns false.
bool define_mixin(style_bag* bag, mixin* m) {
    bool created = false;
    tool::handle<mixin>& slot = bag->mixins.get_ref(m->name, created);
    if (created) slot = m;
    return created;
}

// Appends without looking for an earlier declaration of the same name, so duplicates stay in
// order. Returns the index of the new entry.
int mixin_append(mixin* m, const tool::string& name, tool::slice<tool::value> values) {
    mixin::declaration d;
    d.name = name;
    d.values.push(values);
    m->declarations.push(std::move(d));
    return m->declarations.size() - 1;
}

// Gives the next key, which compares greater byte by byte: "A" becomes "B", and so on up to "~".
// After "~" the last character is replaced by 0x7F and ten zeros, and the number counts up from
// there. An empty key starts at "A".
tool::string step_origin_key(const tool::string& key) {
    tool::chars k = key.chars();
    if (k.is_empty()) return tool::string("A");
    size_t n = k.length;
    tool::string out;
    // The numbered form: 0x7F and ten digits at the end.
    if (n >= 11 && k[n - 11] == '\x7F') {
        // This form has to be recognized before the plain step below, because its last character
        // is a digit and would be bumped as a character, '9' turning into ':'.
        unsigned number = 0;
        for (size_t i = n - 10; i < n; ++i)
            number = number * 10 + unsigned(k[i] - '0');
        // The number is padded to ten digits, so comparing the text gives the same order as
        // comparing the numbers.
        out.format("%s\x7F%010u", tool::string(k.sub(0, n - 11)).c_str(), number + 1);
        return out;
    }
    if (k[n - 1] < '~') {
        out = key;
        out.format("%s%c", tool::string(k.sub(0, n - 1)).c_str(), k[n - 1] + 1);
        return out;
    }
    // 0x7F is the code right after '~', so the first numbered key still sorts behind the plain one
    // it follows.
    out.format("%s\x7F%010u", tool::string(k.sub(0, n - 1)).c_str(), 0u);
    return out;
}

} // namespace html
