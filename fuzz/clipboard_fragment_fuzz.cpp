// The HTML fragment format of the clipboard: the header reader on foreign
// bytes, the item made of them, and the writer wrapping the page it found
// (which must read back to the same page).
#include <cstdint>
#include <cstdlib>
#include "html/view/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tool::bytes in(data, size);
    uint32_t sh, eh, sf, ef;
    tool::string url;
    html::parse_cf_html(in, sh, eh, sf, ef, url);
    tool::handle<html::clipboard::html_item> it = html::clipboard::html_item::from_cf_html(in);
    if (it->html.size() > int(size)) abort();
    tool::array<unsigned char> out;
    html::clipboard::html_cf(it->html.items(), tool::chars("u"), out);
    if (out.size()) {
        tool::handle<html::clipboard::html_item> back = html::clipboard::html_item::from_cf_html(out.items());
        if (back->url != tool::string("u")) abort();
    }
    return 0;
}
