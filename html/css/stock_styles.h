#pragma once
// html::application: the engine's part of the application object, which
// holds the stock style sheets. The stock sheet ("ux-master.css" of the
// built-in resources, which imports "master-base.css") is parsed once per
// process into a hidden document without a view; that document's bag is the
// stock bag, whose rules every element takes before its document's and whose
// named sets back a document's set lookup. Hosts replace or extend the sheet.
#include "gool/application.h"
#include "tool/slice.h"
#include "tool/string.h"

namespace html {

class document;
class style_bag;

class application : public gool::application {
public:
    // The stock bag, parsing the built-in sheet on first use (under
    // tool::lock). Without a stock sheet in the built-in resources the bag
    // stays empty and one diagnostic is printed.
    static style_bag* stock_styles();
    // Appends the UTF-8 text to the stock sheet (its rules come later than
    // every stock rule so far) or replaces the whole sheet with it; either
    // way parsed under the URL "ostrel:master.css".
    static void set_stock_styles(tool::chars text, bool append);
    // Releases the stock document; the next stock_styles parses again.
    static void destroy_stock_styles();
    // The stock document, or null before first use.
    static document* stock_styles_doc();

    // Releases the stock document and clears the name tables before the
    // graphics application's own release.
    void final_release() override;
};

// The origin key of every stock rule, built-in or host-supplied.
inline constexpr const char* stock_origin_key = " ";

} // namespace html
