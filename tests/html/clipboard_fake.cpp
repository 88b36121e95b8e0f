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
};

local_store& store() {
    static local_store s;
    return s;
}

} // namespace

[[gnu::weak]] uint32_t available_formats() {
    local_store& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    return s.filled ? cf_text : 0;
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
