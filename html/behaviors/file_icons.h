#pragma once
// Pictures that stand for a file, shown as the element's foreground image:
// "file-icon" (the icon of an existing file or folder), "shell-icon" (the
// icon of the file type the name's extension gives) and "file-thumbnail" (a
// preview the platform delivers later). The path is the "filename"
// attribute, else the parent's for an ICON or TEXT element, else the
// element's text; the size is "icon-size" ("small" 16, "large" 32,
// "x-large" 48, "xx-large" 128 px icons and 256 px thumbnails; anything else
// 16 px icons and a thumbnail size of the platform's choice).
//
// Icons come from the platform through process-wide caches, one per pixel
// size, asked at most once per path and size; nothing is evicted.
#include <functional>
#include "html/behaviors/buttons.h"
#include "gool/geom.h"

namespace gool {
class bitmap;
}

namespace html::behavior {

// The platform's services, installed at start-up; until then (and where the
// platform has none) there is no picture.
// The icon of the file at the path (by_file) or of its extension's type, at
// the size; null for none.
extern tool::handle<gool::bitmap> (*file_icon_provider)(const tool::ustring& path, gool::geom::size_t<int> size,
                                                        bool by_file);
// Starts a thumbnail of the file at the size (0 × 0: the platform's choice);
// `done` may run later on any thread, with null for none. Answers 0 when no
// thumbnail is on its way.
using thumbnail_done = std::function<void(gool::bitmap*)>;
extern int (*file_thumbnail_loader)(const tool::ustring& path, gool::geom::size_t<int> size, const thumbnail_done& done);

// The cached icon of N × N pixels (16, 32, 48 or 128); the first request of
// a path fixes the answer, whichever of by_file it asked with.
template <int N> tool::handle<gool::bitmap> get_icon_for_path(const tool::ustring& path, bool by_file);

class fileicon_ctl : public ctl {
public:
    const char* behavior_name() const override;
    gool::image* get_fore_image(view& v, element* el) override;
    // Sets "filename" to the value's text and repaints.
    bool set_value(view& v, element* el, const tool::value& val) override;
    // The "filename" setting, not a path taken from the text.
    bool get_value(view& v, element* el, tool::value& out) override;
    element* get_reconciliation_target(element* el) override { return el; }

    // True when the icon is the file's own rather than its type's.
    virtual bool use_file_icon() const { return true; }
    // Obtains the picture for `path` and `size_code`.
    virtual void request_image(view& v, element* el);

    static constexpr int SIZE_UNSET = int(0x80000000);
    int size_code = SIZE_UNSET;    // of the last resolution; unset reads as 0
    tool::handle<gool::bitmap> image;
    tool::ustring path;            // of the last resolution
    int load_state = 255;          // 255 never resolved, 0 changed, 1 resolved
};

class shellicon_ctl : public fileicon_ctl {
public:
    const char* behavior_name() const override;
    bool use_file_icon() const override { return false; }
};

// Busy and invalid from the request until the thumbnail arrives.
class filethumbnail_ctl : public fileicon_ctl {
public:
    const char* behavior_name() const override;
    bool attach(view& v, element* el) override;
    void detach(view& v, element* el) override;
    void request_image(view& v, element* el) override;
    // On the view's thread: the loader answered the request for `asked`. A
    // detached control, or one that moved on to another path, drops it.
    void on_thumbnail(const tool::ustring& asked, tool::handle<gool::bitmap> bmp);
    // Shows the picture: busy goes, invalid too when there is one.
    bool set_thumbnail(tool::handle<gool::bitmap> bmp);

    view* owner_view = nullptr;       // not owned
    element* owner_element = nullptr; // not owned; null once detached
};

OSTREL_CTL_FACTORY(fileicon_ctl, fileicon_ctl_factory, "file-icon");
OSTREL_CTL_FACTORY(shellicon_ctl, shellicon_ctl_factory, "shell-icon");
OSTREL_CTL_FACTORY(filethumbnail_ctl, filethumbnail_ctl_factory, "file-thumbnail");

} // namespace html::behavior
