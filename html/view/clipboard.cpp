/*
 * Carries copied content between documents and the system clipboard. On the way out, a selection
 * is emitted as plain text and HTML into local streams, and both results go to the installed
 * provider. On the way in, the provider's formats are filtered by a mask and each is read into an
 * item of a data object. Readers pass through reader(), which may substitute an empty provider,
 * while writers use the installed one directly; both share that one pointer, so a platform
 * provider must be installed before anything can be exchanged.
 */
#include "html/view/clipboard.h"
#include "gool/image.h"
#include "html/dom/document.h"
#include "html/dom/range_emit.h"
#include "html/layout/text/selection_ctx.h"
#include "html/dom/trust.h"
#include "html/view/ostreams.h"
#include "tool/utf8.h"

namespace html {

namespace {

// Measures first, then grows the array once and encodes behind the bytes already there, so
// repeated calls build up one buffer.
void append_utf8(tool::array<unsigned char>& out, tool::wchars s) {
    size_t n = tool::u8::encoded_length(s);
    int at = out.size();
    out.size(at + (long long)n);
    tool::u8::encode(s, out.head() + at);
}

} // namespace

namespace clipboard {

// The cache is not refreshed once it has bytes, so the text must be final before the first call.
tool::bytes text_item::bytes() {
    if (cache.size() == 0 && text.length()) append_utf8(cache, text.chars());
    return cache.items();
}

tool::bytes link_item::bytes() {
    if (cache.size() == 0) {
        append_utf8(cache, url.chars());
        // Pushed even when URL and caption are both empty, so a built cache is never empty and is
        // not built again.
        cache.push(0);
        append_utf8(cache, caption.chars());
    }
    return cache.items();
}

tool::bytes file_item::bytes() {
    if (cache.size() == 0)
        for (int i = 0; i < files.size(); ++i) {
            // The separator goes before each path but the first: "a" and "b" give three bytes,
            // with no 0 at the end.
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
            // Replacing in place keeps the item's position in the list and releases this list's
            // hold on the old one.
            h = it;
            return;
        }
    items.push(tool::handle<item>(it));
}

// The pointer is borrowed: the data object's handle keeps the item, so hold a handle if it must
// outlive a replacement.
item* data::find(uint32_t type) const {
    for (const tool::handle<item>& h : items)
        if (h->type == type) return h.get();
    return nullptr;
}

void text_cf(view& v, selection_ctx& sel, tool::array<char16_t>& out) {
    // The text other programs paste: this system's line ends.
    const tool::wchars lf(u"\n");
    ostream_w os;
    if (sel.get_selection_type(v) == selection_ctx::SEL_CELLS) {
        if (element* table = sel.table.get()) emit_cell_range_text(v, os, table, sel.selected_cells.items(), lf);
    } else {
        bookmark s, e;
        sel.normalized(s, e);
        if (s.valid() && e.valid()) emit_range_text(v, os, s, e, lf);
    }
    // Reached on every path, so a selection without a table or valid ends leaves the output empty
    // rather than stale.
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
    // Cleared before the checks, unlike the selection overload, so an invalid range gives empty
    // output.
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

// --- The system clipboard: the readers and writers over the installed
// provider, and what is the same whatever the platform (the mask of formats,
// reading a mask into a data object, escaped text, selections, the counter).

namespace html::clipboard {

namespace {

provider none; // the empty clipboard, until the platform installs its own
provider* installed = &none;

// What the clipboard holds is the user's: a script of a document not of this
// machine reads none of it, by whatever command or control it asks (its
// editors paste only the user's own paste key, which no script calls).
provider* reader() {
    static provider empty;
    // A negative calling_features selects the installed provider without its bits being tested.
    return calling_features >= 0 && !(calling_features & LOCAL_ORIGIN) ? &empty : installed;
}

} // namespace

// The placeholder is reported as null, so a caller can pass the answer back later to restore the
// earlier state. The pointer is not owned: the provider must outlive its installation.
provider* install(provider* s) {
    provider* was = installed == &none ? nullptr : installed;
    installed = s ? s : &none;
    return was;
}

uint32_t provider::available_formats() {
    uint32_t mask = 0;
    available_formats([&](clipboard_format c) {
        mask |= c;
        return true;
    });
    return mask;
}

// Collects the wanted formats first, then reads them from last to first, so items are added in the
// reverse of the owner's order. With text, HTML, text on offer and mask 3, the list has three
// entries: text is read, then HTML, and the second text is skipped.
tool::handle<data> provider::get(uint32_t format_mask) {
    tool::array<clipboard_format> list;
    available_formats([&](clipboard_format c) {
        // Text stands for JSON: JSON travels as text here.
        if ((c & format_mask) || (c == cf_text && (format_mask & cf_json))) list.push(c);
        return true;
    });
    tool::handle<data> d = new data();
    uint32_t done = 0;
    for (int i = list.size(); i-- > 0;) {
        clipboard_format c = list[i];
        if (done & c) continue; // the same target read twice gives the same item
        // Marked before the read, so a format whose read fails is not tried again.
        done |= c;
        switch (c) {
        case cf_text:
        // Both make a text item, so if both are listed the later read replaces the earlier in
        // data::add.
        case cf_json: {
            tool::ustring text;
            if (get(text)) d->add(new text_item(text.chars()));
            break;
        }
        case cf_html: {
            tool::handle<html_item> h = new html_item();
            if (get_html(h->html, h->url)) d->add(h.get());
            break;
        }
        case cf_link: {
            tool::ustring url, caption;
            if (get_link(url, caption)) d->add(new link_item(url.chars(), caption.chars()));
            break;
        }
        case cf_file: {
            tool::handle<file_item> f = new file_item();
            // Success alone does not mean there are files, so the count is tested too.
            if (get_files(f->files) && f->files.size()) d->add(f.get());
            break;
        }
        case cf_image: {
            tool::handle<gool::image> img;
            if (get_image(img) && img && img->is_valid()) d->add(new image_item(img.get()));
            break;
        }
        default: break;
        }
    }
    return d;
}

void available_formats(const std::function<bool(clipboard_format)>& f) { reader()->available_formats(f); }
uint32_t available_formats() { return reader()->available_formats(); }
tool::handle<data> get(uint32_t format_mask) { return reader()->get(format_mask); }
bool set(data* d) { return installed->set(d); }

bool get_text(tool::array<unsigned char>& out) {
    tool::ustring text;
    if (!get(text)) return false;
    ostream_8 os;
    // Takes over the caller's bytes so the escaped text lands behind them; this comes after the
    // read, so a failed read leaves them in place.
    os.out = std::move(out);
    for (char16_t c : text.chars()) {
        switch (c) {
        case u'"': os.write(tool::chars("&quot;")); break;
        case u'&': os.write(tool::chars("&amp;")); break;
        case u'\'': os.write(tool::chars("&apos;")); break;
        case u'>': os.write(tool::chars("&gt;")); break;
        case u'<': os.write(tool::chars("&lt;")); break;
        default: os.write(tool::wchars(&c, 1));
        }
    }
    out = std::move(os.out);
    return true;
}

bool get_json(tool::value&) { return false; }

bool get(tool::ustring& text) { return reader()->get(text); }
bool get_html(tool::array<unsigned char>& html, tool::string& url) { return reader()->get_html(html, url); }
bool get_link(tool::ustring& url, tool::ustring& caption) { return reader()->get_link(url, caption); }
bool get_image(tool::handle<gool::image>& out) { return reader()->get_image(out); }
bool get_files(tool::array<tool::ustring>& out) { return reader()->get_files(out); }

// The argument is ignored; the read goes through the same reader choice as the other getters.
tool::handle<html_item> html_item::from_pasteboard(void*) {
    tool::handle<html_item> it = new html_item();
    if (!get_html(it->html, it->url)) return {};
    return it;
}

void empty() { installed->empty(); }
// The empty byte range means there is no HTML to write beside the text.
bool set_text(tool::wchars text) { return installed->set(text, tool::bytes()); }
void _set_text(tool::wchars text) { installed->_set_text(text); }
void _set_html(tool::chars html) { installed->_set_html(html); }
void _set_files(const tool::array<tool::ustring>& files) { installed->_set_files(files); }
void _set_image(const gool::image* img) { installed->_set_image(img); }
void _set_link(tool::wchars url, tool::wchars caption) { installed->_set_link(url, caption); }

bool set(view& v, selection_ctx& sel) {
    tool::array<char16_t> text;
    tool::array<unsigned char> html;
    text_cf(v, sel, text);
    // May leave the array empty, for instance for a selection that is neither range nor cells; the
    // provider then gets text alone.
    html_cf(v, sel, html);
    return installed->set(text.items(), html.items());
}

bool set(const gool::image* img) { return installed->set(img); }

// The first call answers 1, and the unsigned count wraps to 0 after 4294967295.
uint32_t get_sequence_num() {
    static uint32_t counter = 0;
    return ++counter;
}

} // namespace html::clipboard
