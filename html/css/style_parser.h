#pragma once
// html::style_parser: the recursive-descent parser of style sheets. It reads
// one sheet through a css_istream and fills a style bag with rules, each a
// selector bound to a declaration list. A parser lives on its caller's stack
// for one parse. It never throws and never stops a sheet on a bad construct:
// each error prints one diagnostic (subsystem 2, "... at (URL(LINE))") and
// the parser resynchronises at the end of the block or statement.
//
// Origin keys order sheets: a sheet parsed with key K gives its rules K+"A";
// an imported sheet gets the importing sheet's current key, whose last
// character then steps, so imported rules sort before the importer's later
// rules whatever order the data arrives in.
//
// The core is in style_parser.cpp; fetching sheets and the entry points from
// documents and elements in style_loading.cpp.
#include <cstdint>
#include "html/css/css_istream.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace tool::eval {
class conduit;
}

namespace html {

class document;
class keyframes;
class mixin;
class style_bag;
class style_prop_list;

using mixin_params = tool::hash_table<tool::ustring, tool::value>;

class style_parser {
public:
    // Reads the text with the document's URL from line 1.
    style_parser(const tool::string& origin_key, tool::wchars text, document* doc);
    style_parser(const tool::string& origin_key, tool::wchars text, document* doc,
                 const tool::string& url, int first_line);
    ~style_parser();
    style_parser(const style_parser&) = delete;
    style_parser& operator=(const style_parser&) = delete;

    // Parses the whole sheet into the bag (null: the document's). A media
    // text that does not hold drops the sheet (false) unless keep-unmatched
    // is set: then the rules stay, under the condition, and the constants the
    // sheet defines are dropped. Without media text the answer is true.
    bool parse(tool::wchars media, bool keep_unmatched, style_bag* bag);
    // Rules and at-rules up to the end or a '}' closing the enclosing block
    // (consumed). Always true.
    bool parse_rules(tool::string base_key, tool::string& key, uint32_t& counter, style_bag* bag);
    // Declarations after '{' up to its '}' (true) or the end of text (false);
    // a style attribute's text is read to its end this way.
    bool parse_body(style_prop_list* list);
    // Skips to the end of the block the parser is in (depth 1), or of the
    // next block (depth 0; the first '}' when none opens).
    void skip_block(int depth);
    // Skips up to and including the first ';' or '}', or to the end.
    void skip_statement();

    // Fetches and parses an imported sheet under `key`; false when its data
    // is not there yet: the request keeps key, media text and the chain of
    // importers, and the document parses it when it arrives.
    bool load_style_sheet(const tool::string& key, const tool::string& url, tool::wchars media);
    // Hands an included script resource to the view; false for other types.
    bool load_resource(const tool::string& url, const tool::string& type);

    // The at-rules (style_at_rules.cpp), each called after its at-name.
    void parse_media_section(style_bag* bag);
    void parse_supports_section(tool::string base_key, tool::string& key, uint32_t& counter,
                                style_bag* bag);
    // One @supports condition up to '{' (consumed: `at_brace` set) or the
    // end; throws tool::error on a syntax error.
    bool parse_supports_expr(bool& at_brace);
    void parse_if_section(tool::string base_key, tool::string& key, uint32_t& counter,
                          style_bag* bag);
    void parse_import_statement(tool::string& key);
    // '@set' syntax registered in `enclosing`; with null the whole text is
    // one set body. Null on failure.
    tool::handle<style_bag> parse_set_block(style_bag* enclosing);
    void parse_const_declaration(style_bag* bag);
    void parse_mixin_declaration(style_bag* bag);
    void parse_include_statement();
    void parse_keyframes_declaration(style_bag* bag);
    void parse_font_face_statement();
    void parse_image_map_statement();

    // Prints "...at (%s(%d))\n"-style messages with subsystem 2.
    void report(unsigned severity, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    css_istream stream;
    tool::string base_url;
    document* doc;
    tool::string origin_key;
    style_bag* bag;                              // receives constants, mixins and key frames
    tool::handle<tool::eval::conduit> condition; // the media condition in force
    const style_parser* importer = nullptr;      // the parser whose @import started this one
    // The sheet comes from lower trust than its document (a network sheet in
    // a page of this machine, or one such a sheet imports): it keeps only the
    // declarations of the inert list, and none of the at-rules that define
    // names the document's own rules use (sets, constants, mixins, image
    // maps) or that include script.
    bool lower = false;
    // The URLs of the sheets that imported this one when their parsers are
    // gone (the data arrived later): with `importer`, the chain of imports.
    tool::array<tool::string> importers;

private:
    // The rule loop of parse_rules; in a set body only the at-rules a set
    // may hold are read. Answers the token that ended it: '}' or T_END.
    uint32_t read_rules(const tool::string& base_key, tool::string& key, uint32_t& counter,
                        style_bag* bag, bool in_set);
    // Whether the absolute URL is this sheet's or one that imported it.
    bool is_importing(const tool::string& url) const;
    // One at-rule after its name; false when the name is not one of them.
    bool parse_at_rule(tool::wchars name, const tool::string& base_key, tool::string& key,
                       uint32_t& counter, style_bag* bag, bool in_set);
    // After an error in an at-rule: to the end of the `depth` blocks open,
    // or with none to the end of the statement or of the block it starts.
    void skip_at_rule(int depth);
    // A condition text as a media query under the current condition; null,
    // with `message` printed, when it does not parse or leaves text over.
    tool::handle<tool::eval::conduit> parse_condition(tool::wchars text, const char* message);
    // Past the ')' that closes a mixin call's arguments; a ';' or '}' met
    // first stays in the stream.
    void skip_arguments();
    // '@name' or '@name(arguments)' inside a block, after the name.
    void apply_mixin(style_prop_list* list, tool::wchars name, int line);
    // The mixin named and its arguments, if any, into `params` (`given`
    // counts them); null, reported, when there is no such mixin.
    tool::handle<mixin> read_mixin_call(tool::wchars name, int line, mixin_params& params,
                                        int& given);
};

// Copies of the values with every parameter reference (an identifier naming
// a parameter) replaced by the parameter's value, inside arrays, maps and
// calls too.
tool::array<tool::value> substitute_params(tool::slice<tool::value> values,
                                           const mixin_params& params);
tool::value substitute_params(const tool::value& v, const mixin_params& params);

// What the at-rules leave in bags.
// The new set takes the parent's rules (the same objects), named sets and
// constants, continues its rule counter and sits one level deeper.
void inherit_style_set(style_bag* set, style_bag* parent);
// Maps the name to the set in the enclosing bag (replacing one of that name)
// and makes the enclosing bag the set's parent.
void register_style_set(style_bag* enclosing, const tool::string& name, style_bag* set);
// A constant or mixin unless the bag has one of that name already.
bool define_const(style_bag* bag, const tool::ustring& name, const tool::value& v,
                  const tool::string& origin_key);
bool define_mixin(style_bag* bag, mixin* m);
// Key frames replace an earlier definition of their name.
void define_keyframes(style_bag* bag, keyframes* k);
// Appends one declaration; answers its index.
int mixin_append(mixin* m, const tool::string& name, tool::slice<tool::value> values);
// The origin key a sheet's later rules take after an import under `key`: its
// last character steps, and past '~' fixed-width numbers after 0x7F follow,
// so keys never prefix one another.
tool::string step_origin_key(const tool::string& key);

// Reads one value of the named property and appends it to the list with its
// important flag: 0, or 2 when the value is unreadable.
int parse_attribute_value_to(css_istream& in, document* doc, const tool::string& base_url,
                             tool::chars name, style_bag* bag, style_prop_list* list);

} // namespace html
