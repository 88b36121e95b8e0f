// The plain-text half of the clipboard (and a copied selection's HTML) for the programs built without
// the platform layer (html, paint, text and net tests, benchmarks, fuzz targets): a process-local store.
#include <mutex>
#include "html/view/clipboard.h"

namespace html::clipboard {

namespace {

struct local_store {
    std::mutex lock;
    tool::ustring text;
    tool::array<unsigned char> html;
    bool filled = false;
    // Set through `set(data*)`: the items as given, in place of text and HTML.
    tool::handle<data> items;
};

local_store& store() {
    static local_store s;
    return s;
}

} // namespace

[[gnu::weak]] uint32_t available_formats() {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.items) {
        uint32_t all = 0;
        for (const tool::handle<item>& it : s.items->items) all |= it->type;
        return all;
    }
    return !s.filled ? 0 : s.html.size() ? cf_text | cf_html : cf_text;
}

// The items of the mask: those set as a data object, else the text and the HTML.
[[gnu::weak]] tool::handle<data> get(uint32_t format_mask) {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    tool::handle<data> d(new data());
    if (s.items) {
        for (const tool::handle<item>& it : s.items->items)
            if (it->type & format_mask) d->items.push(it);
    } else if (s.filled) {
        if (format_mask & cf_text) d->add(new text_item(s.text.chars()));
        if ((format_mask & cf_html) && s.html.size())
            if (tool::handle<html_item> h = html_item::from_cf_html(s.html.items())) d->add(h.get());
    }
    return d->items.size() ? d : tool::handle<data>();
}

[[gnu::weak]] bool set(data* d) {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.items = d;
    s.filled = d != nullptr;
    return s.filled;
}

[[gnu::weak]] bool get(tool::ustring& text) {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.filled) return false;
    text = s.text;
    return true;
}

[[gnu::weak]] bool set_text(tool::wchars text) {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.text = tool::ustring(text);
    s.html.clear();
    s.items = nullptr;
    s.filled = true;
    return true;
}

// A selection goes in as its text and its HTML.
[[gnu::weak]] bool set(view& v, selection_ctx& sel) {
    tool::array<char16_t> text;
    tool::array<unsigned char> html;
    text_cf(v, sel, text);
    html_cf(v, sel, html);
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.text = tool::ustring(text.items());
    s.html = html;
    s.items = nullptr;
    s.filled = true;
    return true;
}

[[gnu::weak]] bool get_html(tool::array<unsigned char>& html, tool::string& url) {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.filled || !s.html.size()) return false;
    html = s.html;
    return true;
}

} // namespace html::clipboard
