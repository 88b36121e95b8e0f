#pragma once
// File icons: the desktop's icon of a file, or of a file type, as a bitmap.
#include "gool/geom.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {
class bitmap;
}

namespace osx {

// What the desktop is asked about: with `by_file` the path, a leading "~"
// expanded to the home folder ("~" alone, or followed by "/"); without it
// the file type, the text after the path's last "." (empty without a dot).
tool::ustring icon_subject(const tool::ustring& path, bool by_file);

// A bitmap of the requested size with the icon; null for a missing file (by
// file), an empty size, or when the desktop has no icon.
tool::handle<gool::bitmap> osx_get_icon_for_path(const tool::ustring& path, gool::geom::size_t<int> size, bool by_file);

// Hands the icons and the thumbnail loader to the file-icon behaviors.
void install_file_icons();

} // namespace osx
