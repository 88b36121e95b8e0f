#include "tool/resources.h"
#include "tool/sar.h"

extern const unsigned char ostrel_builtin_archive[];
extern const std::size_t ostrel_builtin_archive_size;

tool::bytes get_resource(const char16_t* name) {
    // Opened once; items that are stored compressed are decoded on first read
    // and kept by the archive.
    static tool::handle<tool::sar> archive =
        new tool::sar(tool::bytes(ostrel_builtin_archive, ostrel_builtin_archive_size));
    if (!name) return {};
    return archive->get(name);
}

stock_style_resource get_stock_style_resource() {
    static const char16_t name[] = u"ux-master.css";
    return {get_resource(name), name};
}
