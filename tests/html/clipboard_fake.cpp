// The plain-text half of the clipboard for the test programs built without
// the platform layer (html, paint and text tests): a process-local store.
#include <mutex>
#include "html/view/clipboard.h"

namespace html::clipboard {

namespace {

struct local_store {
    std::mutex lock;
    tool::ustring text;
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
    s.filled = true;
    return true;
}

} // namespace html::clipboard
