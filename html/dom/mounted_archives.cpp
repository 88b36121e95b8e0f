/*
 * Answers URLs from zip archives mounted under slash-ended prefixes; fetch takes the first entry
 * whose prefix starts the URL and whose features cover the reader's.
 */
#include "html/dom/mounted_archives.h"
#include "tool/url.h"
#include "tool/utf8.h"
#include "tool/zip.h"

namespace html {

mounted_archives::mounted_archives() = default;
mounted_archives::~mounted_archives() = default;

void mounted_archives::mount(tool::string name, tool::cabinet* c, int features) {
    if (!c) return;
    if (!name.chars().ends_with(tool::chars("/"))) name = name + "/";
    table[name] = mount_entry{c, features};
}

bool mounted_archives::fetch(tool::chars url, tool::array<unsigned char>& out, int reader) const {
    for (const auto& it : table) {
        tool::chars name = it.key.chars();
        // Features 1 refuse a reader of 5, as bit 4 is left over; -1 refuses none.
        if (!url.starts_with(name) || (reader & ~it.value.features)) continue;
        tool::string item = tool::utf8(tool::url::unescape(url.sub(name.length)).chars());
        tool::handle<tool::cabinet::item> found;
        // The search ends at this mount even when the item is missing.
        if (it.value.archive->items.find(item, found) && found && !found->is_dir) out = found->data;
        return true;
    }
    return false;
}

} // namespace html
