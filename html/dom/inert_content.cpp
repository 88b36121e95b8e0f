// Content from outside rebuilt from the lists of what is inert.
#include "html/dom/inert_content.h"
#include <cstdio>
#include "gool/name.h"
#include "html/css/properties.h"
#include "html/css/style_parser.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/dom/trust.h"
#include "html/view/ostreams.h"
#include "tool/function_value.h"
#include "tool/url.h"

namespace html {

namespace {
namespace inert_impl {

// Text, tables, lists, links and images: what a document shows, not what it runs.
const char* const kept_elements[] = {
    "html", "body", "p", "div", "span", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6",
    "b", "i", "u", "s", "strike", "em", "strong", "small", "big", "sub", "sup", "code", "pre", "kbd",
    "samp", "var", "tt", "q", "cite", "dfn", "abbr", "mark", "ins", "del", "font", "center", "nobr",
    "wbr", "bdi", "bdo", "ruby", "rt", "rp", "time", "blockquote", "address", "ul", "ol", "li", "dl",
    "dt", "dd", "table", "caption", "thead", "tbody", "tfoot", "tr", "td", "th", "colgroup", "col",
    "a", "img", "figure", "figcaption", "section", "article", "aside", "header", "footer", "main",
    "nav", "hgroup", "details", "summary",
};

// What runs, loads, binds or makes a control, a popup, a frame or an
// include: it goes with its content, which is no text to read.
const char* const active_elements[] = {
    "head", "title", "script", "style", "meta", "link", "base", "basefont", "isindex", "noscript",
    "template", "component", "reactor", "object", "embed", "applet", "param", "iframe", "frame",
    "frameset", "include", "popup", "menu", "svg", "math", "video", "audio", "source", "track",
    "canvas", "map", "area", "input", "textarea", "select", "option", "optgroup", "options", "button",
    "output", "htmlarea", "richtext", "plaintext", "terminal", "widget", "progress", "meter", "icon",
    "splitter", "pageframe", "pagebox", "toolbar",
};

const inert_attribute kept_attributes[] = {
    {"id", "*"},           {"class", "*"},          {"style", "*"},       {"title", "*"},
    {"lang", "*"},         {"dir", "*"},            {"align", "*"},       {"valign", "*"},
    {"width", "*"},        {"height", "*"},         {"bgcolor", "*"},     {"href", "a"},
    {"name", "a"},         {"src", "img"},          {"alt", "img"},       {"border", "img"},
    {"border", "table"},   {"cellpadding", "table"}, {"cellspacing", "table"}, {"start", "ol"},
    {"reversed", "ol"},    {"type", "ol"},          {"type", "ul"},       {"type", "li"},
    {"value", "li"},       {"colspan", "td"},       {"rowspan", "td"},    {"nowrap", "td"},
    {"colspan", "th"},     {"rowspan", "th"},       {"nowrap", "th"},     {"scope", "th"},
    {"span", "col"},       {"span", "colgroup"},    {"color", "font"},    {"face", "font"},
    {"size", "font"},      {"datetime", "time"},    {"datetime", "del"},  {"datetime", "ins"},
    {"open", "details"},
};

// Type, colour, box and list: how content looks in its own flow. Nothing that
// binds (behavior, prototype, aspect, context-menu, style-set, role), moves
// it over the page (position, transform, z-index) or takes input.
const char* const kept_properties[] = {
    "color", "font", "font-family", "font-size", "font-style", "font-variant", "font-variant-ligatures",
    "font-variant-caps", "font-weight", "letter-spacing", "line-height", "text-align", "text-decoration",
    "text-decoration-style", "text-decoration-line", "text-decoration-color", "text-decoration-thickness",
    "text-indent", "text-shadow", "text-transform", "white-space", "word-wrap", "word-break", "tab-size",
    "direction", "vertical-align", "display", "visibility", "float", "clear", "width", "height",
    "min-width", "min-height", "max-width", "max-height", "box-sizing", "margin", "margin-top",
    "margin-right", "margin-bottom", "margin-left", "padding", "padding-top", "padding-right",
    "padding-bottom", "padding-left", "border", "border-top", "border-right", "border-bottom",
    "border-left", "border-color", "border-style", "border-width", "border-top-color",
    "border-top-style", "border-top-width", "border-right-color", "border-right-style",
    "border-right-width", "border-bottom-color", "border-bottom-style", "border-bottom-width",
    "border-left-color", "border-left-style", "border-left-width", "border-radius",
    "border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
    "border-bottom-left-radius", "border-collapse", "border-spacing", "background", "background-color",
    "background-image", "background-position", "background-repeat", "background-size", "list-style",
    "list-style-type", "list-style-position", "list-style-image", "opacity", "box-shadow",
};

template <size_t N> tool::array<unsigned> tag_ids(const char* const (&names)[N]) {
    tool::array<unsigned> ids;
    for (const char* n : names) ids.push(tag::symbol(tool::chars(n), true));
    return ids;
}

bool holds(const tool::array<unsigned>& ids, unsigned id) {
    for (unsigned i : ids)
        if (i == id) return true;
    return false;
}

struct lists {
    tool::array<unsigned> kept = tag_ids(kept_elements), active = tag_ids(active_elements);
    unsigned menu = tag::symbol(tool::chars("menu"), true), li = tag::symbol(tool::chars("li"), true);
    struct attribute {
        unsigned name, element; // element 0xFFFFFFFF: any
    };
    tool::array<attribute> attributes;
    tool::array<unsigned> properties;
    unsigned href = gool::name::symbol("href"), src = gool::name::symbol("src"),
             style = gool::name::symbol("style");
    lists() {
        for (const inert_attribute& a : kept_attributes)
            attributes.push(attribute{gool::name::symbol(a.name), a.element[0] == '*'
                                                                     ? 0xFFFFFFFFu
                                                                     : tag::symbol(tool::chars(a.element), true)});
        for (const char* p : kept_properties) properties.push(cssa::symbol(p));
    }
};

const lists& the_lists() {
    static const lists l;
    return l;
}

enum class fate { keep, drop, unwrap };

fate fate_of(const lists& l, const element* e, bool menu) {
    const unsigned t = symbol_id(e->tag_id());
    if (menu && t == l.menu) return fate::keep;
    if (holds(l.kept, t)) return fate::keep;
    if (holds(l.active, t)) return fate::drop;
    return fate::unwrap;
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool starts_with_nocase(tool::wchars s, const char16_t* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.length || lower(s[i]) != prefix[i]) return false;
    return true;
}

// The base style text without a source is read against: the parser makes
// every url() absolute, and a relative one made absolute against nothing
// would name a local file. One against this base goes. (.invalid is never a
// host.)
const char16_t no_base[] = u"http://no-base.invalid/";

// A raster image in a data: URL; HTML or SVG there would be a page.
bool is_raster_data(tool::wchars u) {
    if (!starts_with_nocase(u, u"data:image/")) return false;
    return !starts_with_nocase(u, u"data:image/svg");
}

// Whether the URL names its scheme ("http:", "data:"): it stands without a base.
bool has_scheme(tool::wchars u) {
    for (size_t i = 0; i < u.length; ++i) {
        const char16_t c = u[i];
        if (c == u':') return i > 0;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))) return false;
    }
    return false;
}

// The URL as the content meant it: against where the content came from. A
// reader drops tabs and line breaks anywhere in a URL ("java\tscript:") and
// white space and controls around it, so they go first. Content that tells
// no source (a drop or a paste of plain markup) has no base: a relative URL
// goes, for the document it lands in would read it as one of its own.
tool::ustring absolute(tool::wchars value, const tool::string& base) {
    while (value.length && value[0] <= u' ') value.prune(1);
    while (value.length && value.last() <= u' ') --value.length;
    tool::array<char16_t> squeezed;
    for (char16_t c : value)
        if (c != u'\t' && c != u'\n' && c != u'\r') squeezed.push(c);
    tool::ustring u(squeezed.items());
    if (u.is_empty() || u[0] == u'#') return u;
    if (base.is_empty()) return has_scheme(u.chars()) ? u : tool::ustring();
    return tool::ustring(tool::combine_url(base, u.chars()).chars());
}

// An image loads nothing but pixels: any address but a script or a page in
// a data: URL.
bool is_image_url(tool::wchars url) {
    // Read as a reader that skips every blank and control in a scheme would.
    tool::array<char16_t> squeezed;
    for (char16_t c : url)
        if (c > u' ') squeezed.push(c);
    for (tool::wchars u : {url, tool::wchars(squeezed.items())}) {
        if (starts_with_nocase(u, u"data:") && !is_raster_data(u)) return false;
        if (starts_with_nocase(u, u"javascript:") || starts_with_nocase(u, u"vbscript:")) return false;
    }
    return true;
}

// A link navigates the window that shows it: only to the network or mail,
// never to a page of this machine, which would run with its powers.
bool is_link_url(tool::wchars u) {
    return (u.length && u[0] == u'#') || starts_with_nocase(u, u"http://") || starts_with_nocase(u, u"https://") ||
           starts_with_nocase(u, u"mailto:");
}

// --- style

struct css_writer {
    tool::array<char16_t> out;
    void put(tool::wchars s) { out.push(s); }
    void put(const char16_t* s) { out.push(tool::wchars(s)); }
    void put_ascii(const char* s) {
        for (; *s; ++s) out.push(char16_t(*s));
    }
};

bool is_name_char(char16_t c, bool first) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-') return true;
    return !first && c >= u'0' && c <= u'9';
}

bool write_value(css_writer& w, const tool::value& v, const tool::string& base, int depth);

bool write_items(css_writer& w, tool::slice<tool::value> items, const char16_t* separator, const tool::string& base,
                 int depth) {
    for (size_t i = 0; i < items.length; ++i) {
        if (i) w.put(separator);
        if (!write_value(w, items[i], base, depth)) return false;
    }
    return true;
}

// Writes what the value parser made back as text it reads again; false for
// what it cannot write (the declaration then goes).
bool write_value(css_writer& w, const tool::value& v, const tool::string& base, int depth) {
    if (depth > 8) return false;
    switch (v.type()) {
    case tool::value::T_NULL:
        switch (v.units()) {
        case tool::value::NULL_NONE: w.put(u"none"); return true;
        case tool::value::NULL_AUTO: w.put(u"auto"); return true;
        case tool::value::NULL_INHERIT: w.put(u"inherit"); return true;
        default: return false;
        }
    case tool::value::T_BOOL:
    case tool::value::T_INT:
    case tool::value::T_LENGTH:
        if (v.type() == tool::value::T_INT && v.units() != 0) return false;
        w.put(v.get().chars());
        return true;
    case tool::value::T_FLOAT: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.get_double());
        w.put_ascii(buf);
        return true;
    }
    case tool::value::T_COLOR: {
        if (v.raw() < 0) return false;
        const uint32_t word = uint32_t(v.raw());
        char buf[16];
        const unsigned alpha = 255 - (word >> 24);
        if (alpha == 255)
            std::snprintf(buf, sizeof buf, "#%02x%02x%02x", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
        else
            std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF,
                          alpha);
        w.put_ascii(buf);
        return true;
    }
    case tool::value::T_STRING: {
        const tool::wchars s = v.get_chars();
        if (v.units() == tool::value::STRING_SYMBOL) {
            if (!s.length) return false;
            for (size_t i = 0; i < s.length; ++i)
                if (!is_name_char(s[i], i == 0)) return false;
            w.put(s);
            return true;
        }
        if (v.units() == tool::value::STRING_URL) {
            if (base.is_empty() && starts_with_nocase(s, no_base)) return false;
            const tool::ustring u = absolute(s, base);
            if (u.is_empty() || !is_image_url(u.chars())) return false;
            for (char16_t c : u)
                if (c <= u' ' || c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u'\\' || c > 0x7E)
                    return false;
            w.put(u"url(");
            w.put(u.chars());
            w.put(u")");
            return true;
        }
        if (v.units() != tool::value::STRING_PLAIN) return false;
        for (char16_t c : s)
            if (c == u'"' || c == u'\\' || c < u' ') return false;
        w.put(u"\"");
        w.put(s);
        w.put(u"\"");
        return true;
    }
    case tool::value::T_ARRAY: {
        tool::slice<tool::value> items = v.get_array()->items.items();
        if (v.units() == 3) return items.length == 2 && write_items(w, items, u" / ", base, depth + 1);
        if (v.units() > 1) return false;
        return write_items(w, items, u" ", base, depth + 1);
    }
    case tool::value::T_FUNCTION: {
        const tool::function_value* f = v.get_function();
        if (!f->name.length()) return false;
        for (size_t i = 0; i < f->name.length(); ++i)
            if (!is_name_char(f->name[i], i == 0)) return false;
        w.put(f->name.chars());
        if (f->name.chars() == tool::wchars(u"currentcolor") && f->params.size() == 0) return true;
        w.put(u"(");
        for (int i = 0; i < f->params.size(); ++i) {
            if (!f->params.key(i).is_undefined()) return false;
            if (i) w.put(u", ");
            const tool::value& p = f->params.value(i);
            // A parameter of several items is a list of units 1, written with spaces.
            if (p.is_array() && p.units() == 1) {
                if (!write_items(w, p.get_array()->items.items(), u" ", base, depth + 1)) return false;
            } else if (!write_value(w, p, base, depth + 1)) {
                return false;
            }
        }
        w.put(u")");
        return true;
    }
    default: return false;
    }
}

// A declaration's value: one value, a list of them, or comma groups.
bool write_declaration_value(css_writer& w, const tool::value& v, const tool::string& base) {
    if (!v.is_array() || v.units() != 0) return write_value(w, v, base, 0);
    tool::slice<tool::value> items = v.get_array()->items.items();
    bool groups = false;
    for (const tool::value& it : items) groups = groups || (it.is_array() && (it.units() == 0 || it.units() == 1));
    if (!groups) return write_items(w, items, u" ", base, 1);
    for (size_t i = 0; i < items.length; ++i) {
        const tool::value& g = items[i];
        if (!g.is_array() || g.units() > 1) return false;
        if (i) w.put(u", ");
        if (!write_items(w, g.get_array()->items.items(), u" ", base, 2)) return false;
    }
    return true;
}

void parse_declarations(tool::wchars text, const tool::string& base, style_prop_list& list) {
    style_parser p(tool::string(), text, nullptr, base, 1);
    (void)p.parse_body(&list);
}

// The declaration as text when the parser reads that text back as this one
// declaration and nothing else.
bool write_declaration(css_writer& w, const style_prop_list::item& it, bool important, const tool::string& base) {
    css_writer one;
    one.put(tool::ustring(cssa::symbol_name(it.id)).chars());
    one.put(u": ");
    if (!write_declaration_value(one, it.val, base)) return false;
    if (important) one.put(u" !important");
    style_prop_list again;
    parse_declarations(one.out.items(), tool::string(), again);
    const tool::array<style_prop_list::item>& read = important ? again.important_declarations : again.declarations;
    const tool::array<style_prop_list::item>& other = important ? again.declarations : again.important_declarations;
    if (read.size() != 1 || other.size() != 0 || again.variables.size() || again.custom_attributes.size() ||
        read[0].id != it.id)
        return false;
    // URLs are written absolute, as the parser made them: the value read
    // back is the very value, or the declaration goes.
    if (!read[0].val.equal(it.val)) return false;
    if (!w.out.is_empty()) w.put(u"; ");
    w.put(one.out.items());
    return true;
}

} // namespace inert_impl
} // namespace

tool::ustring inert_style(tool::wchars text, const tool::string& source_url) {
    using namespace inert_impl;
    const lists& l = the_lists();
    style_prop_list parsed;
    parse_declarations(text, source_url.is_empty() ? tool::string(tool::wchars(no_base)) : source_url, parsed);
    css_writer w;
    for (int pass = 0; pass < 2; ++pass) {
        const bool important = pass == 1;
        for (const style_prop_list::item& it : important ? parsed.important_declarations : parsed.declarations)
            if (holds(l.properties, it.id)) (void)write_declaration(w, it, important, source_url);
    }
    return tool::ustring(w.out.items());
}

namespace {
namespace inert_impl {

void clean_attributes(const lists& l, element* e, const tool::string& base) {
    attribute_bag& atts = e->atts;
    const unsigned t = symbol_id(e->tag_id());
    for (int i = atts.size(); i-- > 0;) {
        const attribute_bag::item& it = atts.items[i];
        const unsigned name = symbol_id(it.name);
        bool listed = false;
        for (const lists::attribute& a : l.attributes)
            listed = listed || (a.name == name && (a.element == 0xFFFFFFFFu || a.element == t));
        // A name given twice keeps its first item only: the one every reader
        // (and set) finds.
        if (!listed || !it.spelling.is_empty() || atts.find(it.name) != i) {
            atts.remove_at(i);
            continue;
        }
        tool::ustring value;
        if (name == l.href || name == l.src) {
            value = absolute(it.value.chars(), base);
            if (!(name == l.href ? is_link_url(value.chars()) : is_image_url(value.chars()))) value = tool::ustring();
        } else if (name == l.style) {
            value = inert_style(it.value.chars(), base);
        } else {
            continue;
        }
        if (value.is_empty())
            atts.remove_at(i);
        else
            atts.set(it.name, value.chars());
    }
}

} // namespace inert_impl
} // namespace

void make_inert(element* root, const tool::string& source_url, bool menu) {
    using namespace inert_impl;
    const lists& l = the_lists();
    // Explicit stacks: content from outside may nest as deep as the tree allows.
    tool::array<element*> todo;
    todo.push(root);
    tool::array<tool::handle<node>> kept, pending;
    while (!todo.is_empty()) {
        element* e = todo.remove(todo.size() - 1);
        if (e != root) clean_attributes(l, e, source_url);
        bool changed = false;
        for (const tool::handle<node>& c : e->children)
            changed = changed || (c->is_element() && fate_of(l, static_cast<element*>(c.get()), menu) != fate::keep);
        if (changed) {
            // The children in order, an unwrapped element's own in its place.
            kept.clear();
            pending.clear();
            for (int i = e->children.size(); i-- > 0;) pending.push(e->children[i]);
            e->remove_nodes(0, e->children.size(), nullptr);
            while (!pending.is_empty()) {
                tool::handle<node> c = pending.remove(pending.size() - 1);
                const fate f = c->is_element() ? fate_of(l, static_cast<element*>(c.get()), menu) : fate::keep;
                if (f == fate::keep) {
                    kept.push(c);
                } else if (f == fate::unwrap) {
                    element* u = static_cast<element*>(c.get());
                    for (int i = u->children.size(); i-- > 0;) pending.push(u->children[i]);
                    u->remove_nodes(0, u->children.size(), nullptr);
                }
            }
            for (const tool::handle<node>& c : kept) e->append_new(c);
        }
        for (const tool::handle<node>& c : e->children)
            if (c->is_element()) todo.push(static_cast<element*>(c.get()));
    }
}

bool inert_markup(tool::bytes html, const tool::string& url, bool menu, tool::array<unsigned char>& out) {
    tool::handle<document> scratch = new document(url);
    scratch->flags |= element::ANONYMOUS;
    istream in(url, html);
    in.code_page = istream::CP_UTF8;
    in.decoder = get_char_utf8;
    if (parse_outside_html(in, scratch) != outside_stop::none) return false;
    make_inert(scratch, url, menu);
    element* body = scratch->find_by_tag(tag::BODY, true, false);
    ostream_8 os;
    escaping_scope escaped(os, true);
    for (const tool::handle<node>& c : (body ? body : scratch.get())->children) c->emit(os, nullptr);
    out.take(os.out);
    return true;
}

bool inert_property(unsigned id) { return inert_impl::holds(inert_impl::the_lists().properties, id); }

bool url_of_lower_trust(const document* d, tool::chars url) {
    return d && is_network_url(url) && (document_features(d) & LOCAL_ORIGIN);
}

tool::slice<const char*> inert_element_names() {
    return tool::slice<const char*>(inert_impl::kept_elements, std::size(inert_impl::kept_elements));
}
tool::slice<const char*> active_element_names() {
    return tool::slice<const char*>(inert_impl::active_elements, std::size(inert_impl::active_elements));
}
tool::slice<inert_attribute> inert_attributes() {
    return tool::slice<inert_attribute>(inert_impl::kept_attributes, std::size(inert_impl::kept_attributes));
}
tool::slice<const char*> inert_property_names() {
    return tool::slice<const char*>(inert_impl::kept_properties, std::size(inert_impl::kept_properties));
}

} // namespace html
