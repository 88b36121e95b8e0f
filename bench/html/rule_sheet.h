#pragma once
// A generated style sheet and a document of lists that its rules match, for
// the benchmarks of rule matching and style resolution.
#include <string>
#include "html/css/style_loading.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/iterators.h"

namespace bench {

// Rule `i` of a varied sheet: type, class, id, attribute, descendant, child
// and sibling selectors with a few declarations each.
inline std::string rule(int i) {
    std::string n = std::to_string(i);
    std::string sel;
    switch (i % 7) {
    case 0:
        sel = i % 2 ? "span" : "li";
        break;
    case 1:
        sel = ".k" + std::to_string(i % 13);
        break;
    case 2:
        sel = "#e" + std::to_string(i * 11);
        break;
    case 3:
        sel = "[data-n=v" + std::to_string(i % 5) + "]";
        break;
    case 4:
        sel = "ul.list .k" + std::to_string(i % 6);
        break;
    case 5:
        sel = "ul > li:hover";
        break;
    case 6:
        sel = ".k" + std::to_string(i % 4) + " + li";
        break;
    }
    return sel + " {\n  color: #102030; width: " + n + "px;\n  --v" + n +
           ": 1em;\n  margin: 1px 2px calc(3px + 1%);\n}\n";
}

// `groups` lists of two items each, four elements a list: ids, classes and
// attributes that the rules above test.
inline std::string list_document(int groups) {
    std::string markup = "<html><body>";
    for (int i = 0; i < groups; ++i) {
        std::string n = std::to_string(i);
        markup += "<ul class=list><li id=e" + n + " class=k" + std::to_string(i % 13) +
                  " data-n=v" + std::to_string(i % 5) + ">a</li><li class=k" +
                  std::to_string(i % 4) + "><span>b</span></li></ul>";
    }
    return markup + "</body></html>";
}

// The markup parsed into a document whose bag holds the first `rules` rules.
inline tool::handle<html::document> document_with_rules(const std::string& markup, int rules) {
    tool::handle<html::document> doc = html::load_html(
        nullptr, tool::bytes(reinterpret_cast<const unsigned char*>(markup.data()), markup.size()),
        tool::string("bench.htm"));
    std::string sheet;
    for (int i = 0; i < rules; ++i)
        sheet += rule(i);
    tool::ustring text(tool::chars(sheet.data(), sheet.size()));
    html::parse_style_sheet(tool::string("A"), text.chars(), doc.get(), tool::string("bench.css"), {});
    return doc;
}

// The document's elements in tree order, each parent before its children.
inline tool::array<html::element*> elements_of(html::document* doc) {
    tool::array<html::element*> elements;
    for (html::element* e = doc->first_element(); e; e = html::next_element_in_tree(e, doc))
        elements.push(e);
    return elements;
}

} // namespace bench
