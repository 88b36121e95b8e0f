/*
 * Gets file icons for the HTML behaviors by letting the desktop back end paint into a
 * bitmap_store. The path is first reduced to what the desktop is asked about, then checked on disk
 * if it means a real file.
 */
#include "osx/file_icons.h"
#include <glib.h>
#include <sys/stat.h>
#include "gool/bitmap.h"
#include "html/behaviors/file_icons.h"
#include "osx/application.h"
#include "osx/desktop_pixels.h"
#include "platform/desktop/backend.h"
#include "tool/encodings.h"

namespace osx {

tool::ustring icon_subject(const tool::ustring& path, bool by_file) {
    if (!by_file) {
        int dot = path.last_index_of(u'.');
        // "a.tar.gz" gives "gz", and a name ending in a dot gives an empty type.
        return dot < 0 ? tool::ustring() : tool::ustring(path.chars().sub(size_t(dot + 1)));
    }
    tool::wchars p = path.chars();
    // Another user's home, as in "~name/x", is not expanded.
    if (p.length && p[0] == u'~' && (p.length == 1 || p[1] == u'/'))
        return tool::ustring(tool::chars(g_get_home_dir())) + p.sub(1);
    return path;
}

tool::handle<gool::bitmap> osx_get_icon_for_path(const tool::ustring& path, gool::geom::size_t<int> size, bool by_file) {
    if (size.x <= 0 || size.y <= 0) return {};
    tool::ustring subject = icon_subject(path, by_file);
    if (by_file) {
        struct stat st;
        // Tests the expanded subject, because stat knows nothing of "~". A file type names no
        // file, so it skips this.
        if (stat(tool::u16::cvt(0, subject.chars()).c_str(), &st) != 0) return {};
    }
    desktop::backend* b = desktop::current();
    if (!b) return nullptr;
    bitmap_store icon;
    return icon.take(b->file_icon(subject, by_file, size, icon));
}

void install_file_icons() {
    html::behavior::file_icon_provider = &osx_get_icon_for_path;
    html::behavior::file_thumbnail_loader = &load_file_thumbnail;
}

} // namespace osx
