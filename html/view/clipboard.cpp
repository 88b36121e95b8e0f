#include "html/view/clipboard.h"
#include "gool/image.h"
#include "html/dom/document.h"
#include "html/dom/range_emit.h"
#include "html/layout/text/selection_ctx.h"
#include "html/view/ostreams.h"
#include "tool/utf8.h"

namespace html {

namespace {

void append_utf8(tool::array<unsigned char>& out, tool::wchars s) {
    size_t n = tool::u8::encoded_length(s);
    int at = out.size();
    out.size(at + (long long)n);
    tool::u8::encode(s, out.head() + at);
}

} // namespace

namespace clipboard {

tool::bytes text_item::bytes() {
    if (cache.size() == 0 && text.length()) append_utf8(cache, text.chars());
    return cache.items();
}

tool::bytes link_item::bytes() {
    if (cache.size() == 0) {
        append_utf8(cache, url.chars());
        cache.push(0);
        append_utf8(cache, caption.chars());
    }
    return cache.items();
}

tool::bytes file_item::bytes() {
    if (cache.size() == 0)
        for (int i = 0; i < files.size(); ++i) {
            if (i) cache.push(0);
            append_utf8(cache, files[i].chars());
        }
    return cache.items();
}

image_item::image_item() : item(cf_image) {}
image_item::image_item(gool::image* img) : item(cf_image), image(img) {}
image_item::~image_item() = default;

void data::add(item* it) {
    if (!it) return;
    for (tool::handle<item>& h : items)
        if (h->type == it->type) {
            h = it;
            return;
        }
    items.push(tool::handle<item>(it));
}

item* data::find(uint32_t type) const {
    for (const tool::handle<item>& h : items)
        if (h->type == type) return h.get();
    return nullptr;
}

void text_cf(view& v, selection_ctx& sel, tool::array<char16_t>& out) {
    ostream_w os;
    if (sel.get_selection_type(v) == selection_ctx::SEL_CELLS) {
        if (element* table = sel.table.get()) emit_cell_range_text(v, os, table, sel.selected_cells.items());
    } else {
        bookmark s, e;
        sel.normalized(s, e);
        if (s.valid() && e.valid()) emit_range_text(v, os, s, e);
    }
    out = std::move(os.out);
}

void html_cf(view& v, selection_ctx& sel, tool::array<unsigned char>& out) {
    ostream_8 os;
    os.escaping = true;
    int type = sel.get_selection_type(v);
    if (type == selection_ctx::SEL_RANGE) {
        bookmark s, e;
        sel.normalized(s, e);
        if (!s.valid() || !e.valid()) return;
        emit_range_html(v, os, s, e, s.node->doc());
    } else if (type == selection_ctx::SEL_CELLS) {
        element* table = sel.table.get();
        if (!table) return;
        emit_cell_range_html(v, os, table, sel.selected_cells.items());
    } else {
        return;
    }
    out = std::move(os.out);
}

void html_cf(view& v, const bookmark& start, const bookmark& end, tool::array<unsigned char>& out) {
    out.clear();
    if (!start.valid() || !end.valid()) return;
    document* d = start.node->doc();
    ostream_8 os;
    os.escaping = true;
    emit_range_html(v, os, start, end, d);
    html_cf(os.out.items(), d ? d->url.chars() : tool::chars(), out);
}

} // namespace clipboard
} // namespace html
