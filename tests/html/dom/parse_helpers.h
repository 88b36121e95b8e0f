#pragma once
// Parsing markup in tests and writing trees back as compact text.
#include <string>
#include "../fake_view.h"
#include "html/dom/dom_builder.h"
#include "html/dom/markup_istream.h"
#include "html/view/ostreams.h"

namespace html_test {

inline tool::bytes bytes_of(const std::string& s) {
    return tool::bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A document for "URL" parsed from UTF-8 markup.
inline tool::handle<html::document> parse(const std::string& markup, html::view* v = nullptr) {
    return html::load_html(v, bytes_of(markup), tool::string("URL"));
}

inline std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// The subtree as text: an element is its tag name, "*" when implied, its
// class words after dots, then its children in parentheses; a text node is
// its characters in quotes; a comment is !"body".
inline void tree_of(const html::node* n, std::string& out) {
    if (n->is_comment()) {
        out += "!\"" + utf8(n->chars()) + "\"";
        return;
    }
    if (n->is_text()) {
        out += "\"" + utf8(n->chars()) + "\"";
        return;
    }
    auto* e = static_cast<const html::element*>(n);
    out += e->node_name().c_str();
    if (e->state & html::element::STATE_IMPLIED) out += "*";
    for (tool::wchars w : e->atts.class_words)
        out += "." + utf8(w);
    if (e->children.is_empty()) return;
    out += "(";
    for (int i = 0; i < e->children.size(); ++i) {
        if (i) out += " ";
        tree_of(e->children[i], out);
    }
    out += ")";
}

// The children of the element, as tree_of writes them, separated by spaces.
inline std::string tree(const html::element* e) {
    std::string out;
    for (int i = 0; i < e->children.size(); ++i) {
        if (i) out += " ";
        tree_of(e->children[i], out);
    }
    return out;
}

// The node serialised as UTF-8 HTML.
inline std::string html_of(const html::node* n, html::emit_ctx* ctx = nullptr) {
    html::ostream_8 os;
    n->emit(os, ctx);
    return std::string(reinterpret_cast<const char*>(os.out.head()), size_t(os.out.size()));
}

} // namespace html_test
