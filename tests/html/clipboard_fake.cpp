// The system clipboard of the html tests, which run without the platform layer: a process-local store
// of plain text and a copied selection's HTML, or of the items of a data object, installed before the
// tests run.
#include <mutex>
#include "html/view/clipboard.h"

namespace html::clipboard {

namespace clipboard_fake {

class local_store : public provider {
public:
    uint32_t available_formats() override {
        std::lock_guard<std::mutex> g(lock);
        if (items) {
            uint32_t all = 0;
            for (const tool::handle<item>& it : items->items) all |= it->type;
            return all;
        }
        return !filled ? 0 : html.size() ? cf_text | cf_html : cf_text;
    }

    // The items of the mask: those set as a data object, else the text and the HTML.
    tool::handle<data> get(uint32_t format_mask) override {
        std::lock_guard<std::mutex> g(lock);
        tool::handle<data> d(new data());
        if (items) {
            for (const tool::handle<item>& it : items->items)
                if (it->type & format_mask) d->items.push(it);
        } else if (filled) {
            if (format_mask & cf_text) d->add(new text_item(text.chars()));
            if ((format_mask & cf_html) && html.size())
                if (tool::handle<html_item> h = html_item::from_cf_html(html.items())) d->add(h.get());
        }
        return d->items.size() ? d : tool::handle<data>();
    }

    bool set(data* d) override {
        std::lock_guard<std::mutex> g(lock);
        items = d;
        filled = d != nullptr;
        return filled;
    }

    // Plain text, and a selection as its text and its HTML.
    bool set(tool::wchars t, tool::bytes h) override {
        std::lock_guard<std::mutex> g(lock);
        text = tool::ustring(t);
        html.clear();
        html.push(h.start, h.length);
        items = nullptr;
        filled = true;
        return true;
    }

    bool get(tool::ustring& out) override {
        std::lock_guard<std::mutex> g(lock);
        if (!filled) return false;
        out = text;
        return true;
    }

    bool get_html(tool::array<unsigned char>& out, tool::string& url) override {
        std::lock_guard<std::mutex> g(lock);
        if (!filled || !html.size()) return false;
        out = html;
        return true;
    }

private:
    std::mutex lock;
    tool::ustring text;
    tool::array<unsigned char> html;
    bool filled = false;
    // Set through `set(data*)`: the items as given, in place of text and HTML.
    tool::handle<data> items;
};

local_store store;
const bool installed = (install(&store), true);

} // namespace clipboard_fake

} // namespace html::clipboard
