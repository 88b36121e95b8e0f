// todo: a stand-in until the stock style sheets land (delete this file then):
// the stock bag starts empty and holds what set_stock_styles gives it.
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/dom/document.h"

namespace html {

namespace {
tool::handle<document>& stock_doc() {
    static tool::handle<document> d;
    return d;
}
} // namespace

style_bag* application::stock_styles() {
    tool::handle<document>& d = stock_doc();
    if (!d) d = new document(tool::string("ostrel:master.css"));
    return d->get_style_bag();
}

void application::set_stock_styles(tool::chars text, bool append) {
    if (!append) destroy_stock_styles();
    style_bag* bag = stock_styles();
    (void)bag;
    tool::ustring t{text};
    parse_style_sheet(tool::string(" "), t.chars(), stock_doc().get(), tool::string("ostrel:master.css"), {});
}

void application::destroy_stock_styles() { stock_doc() = nullptr; }

} // namespace html
