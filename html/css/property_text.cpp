/*
 * Wraps a declaration text in a css_istream with the document's URL (empty without a document),
 * lets the value parser read it, and stores the result for one property in a map or a list.
 */
#include "html/css/property_text.h"
#include "html/css/css_istream.h"
#include "html/css/style_prop_list.h"
#include "html/css/value_parser.h"
#include "html/dom/document.h"

namespace html {

namespace {

tool::string base_url(document* doc) { return doc ? doc->url : tool::string(); }

} // namespace

int parse_attribute_value(document* doc, style_prop_map& map, unsigned prop, const tool::ustring& text) {
    tool::string url = base_url(doc);
    css_istream in(text.chars(), url, 1);
    return parse_attribute_value(doc, map, in, prop, nullptr);
}

void parse_css_property_as(document* doc, unsigned prop, tool::slice<char16_t> text, style_prop_list& list) {
    // Returns before any parsing, so clearing a property stays distinct from a text that fails to
    // parse, which leaves the list untouched.
    if (text.length == 0) {
        list.set(prop, tool::value(), false);
        return;
    }
    tool::string url = base_url(doc);
    css_istream in(text, url, 1);
    tool::array<tool::value> values;
    bool important = false;
    if (crack_attribute_value(doc, url, in, values, important, nullptr))
        list.set(prop, values.items(), false);
}

} // namespace html
