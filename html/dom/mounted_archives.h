#pragma once
// html::mounted_archives: zip archives mounted under URL prefixes (names that
// end in "/"), kept in mounting order; mounting a name again replaces its
// archive in place. Views and documents each keep one. Each mount keeps the
// features (html/dom/trust.h) of whoever mounted it, and answers no reader
// that has a feature the mounter lacked: a network document's archive never
// stands in for a local page's files or modules.
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {
class cabinet;
}

namespace html {

class mounted_archives {
public:
    mounted_archives();
    ~mounted_archives();
    mounted_archives(const mounted_archives&) = delete;
    mounted_archives& operator=(const mounted_archives&) = delete;

    // "/" is appended to the name when missing; `features` are the
    // mounter's (-1: the host or the engine itself, which serve every reader).
    void mount(tool::string name, tool::cabinet* c, int features = -1);
    // True when the URL lies under an archive mounted for the reader (its
    // features); `out` then holds the item's bytes (URL-unescaped item name),
    // empty when there is no such file item.
    bool fetch(tool::chars url, tool::array<unsigned char>& out, int reader) const;
    bool is_empty() const { return table.is_empty(); }

private:
    struct mount_entry {
        tool::handle<tool::cabinet> archive;
        int features = -1;
    };
    tool::dictionary<tool::string, mount_entry> table;
};

} // namespace html
