#pragma once
// html::mounted_archives: zip archives mounted under URL prefixes (names that
// end in "/"), kept in mounting order; mounting a name again replaces its
// archive in place. Views and documents each keep one.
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

    // "/" is appended to the name when missing.
    void mount(tool::string name, tool::cabinet* c);
    // True when the URL lies under a mounted archive; `out` then holds the
    // item's bytes (URL-unescaped item name), empty when there is no such
    // file item.
    bool fetch(tool::chars url, tool::array<unsigned char>& out) const;
    bool is_empty() const { return table.is_empty(); }

private:
    tool::dictionary<tool::string, tool::handle<tool::cabinet>> table;
};

} // namespace html
