#pragma once
// A large generated document for the throughput benchmarks of the markup
// layers.
#include <string>

namespace bench {

// About `size` bytes of typical application markup: nested blocks with
// attributes and shorthands, text with references, comments and scripts.
inline std::string generate_document(size_t size) {
    std::string doc = "<!DOCTYPE html>\n<html lang=en><head><title>Report</title>"
                      "<style>p { color: red; } div.card > span { margin: 1em }</style></head><body>\n";
    for (int i = 0; doc.size() < size; ++i) {
        std::string n = std::to_string(i);
        doc += "<div class=\"card item-" + n + "\" id=card" + n + " data-index=" + n + ">\n"
               "  <!-- card " + n + " -->\n"
               "  <h2>Title &amp; subtitle " + n + "</h2>\n"
               "  <p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
               "incididunt ut labore et dolore magna aliqua &ndash; &#x41;&#66;.</p>\n"
               "  <input|text#field" + n + ".wide value='" + n + "' disabled>\n"
               "  <a href=/items/" + n + "?a=1&b=2 title=\"Item " + n + "\">open</a><br>\n"
               "  <script>if (a < b && c > d) { run(" + n + "); }</script>\n"
               "</div>\n";
    }
    return doc + "</body></html>\n";
}

} // namespace bench
