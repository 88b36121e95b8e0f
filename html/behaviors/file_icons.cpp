/*
 * Turns an element's file path and "icon-size" into the bitmap painted as its foreground. The work
 * starts in get_fore_image, which resolves path and size, answers from its last result when
 * neither changed, and otherwise calls the virtual request_image. For icons that call finishes at
 * once from the per-size caches. For thumbnails it leaves the image empty, and the answer comes
 * back later through the view's dispatch queue to on_thumbnail, which stores the picture and
 * repaints. init_image has to run first for the controls to be registered.
 */
#include "html/behaviors/file_icons.h"
#include "gool/bitmap.h"
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/hash_table.h"

namespace html::behavior {

tool::handle<fileicon_ctl_factory> _fileicon_ctl_factory;
tool::handle<shellicon_ctl_factory> _shellicon_ctl_factory;
tool::handle<filethumbnail_ctl_factory> _filethumbnail_ctl_factory;

tool::handle<gool::bitmap> (*file_icon_provider)(const tool::ustring&, gool::geom::size_t<int>, bool) = nullptr;
int (*file_thumbnail_loader)(const tool::ustring&, gool::geom::size_t<int>, const thumbnail_done&) = nullptr;

// The static table belongs to the instantiation, so each N has a cache of its own and the path
// alone serves as key.
template <int N> tool::handle<gool::bitmap> get_icon_for_path(const tool::ustring& path, bool by_file) {
    // note: used on the view's thread only.
    static tool::hash_table<tool::ustring, tool::handle<gool::bitmap>> file_icons(32);
    bool created = false;
    // The entry is a reference into the table, so assigning to it fills the cache; a null left
    // there is not asked for again.
    tool::handle<gool::bitmap>& entry = file_icons.get_ref(path, created);
    // A platform without an icon is remembered like an icon.
    if (created && file_icon_provider) entry = file_icon_provider(path, gool::geom::size_t<int>(N, N), by_file);
    return entry;
}

// The template's body is visible only here, so these four sizes are the ones other sources can
// link against.
template tool::handle<gool::bitmap> get_icon_for_path<16>(const tool::ustring&, bool);
template tool::handle<gool::bitmap> get_icon_for_path<32>(const tool::ustring&, bool);
template tool::handle<gool::bitmap> get_icon_for_path<48>(const tool::ustring&, bool);
template tool::handle<gool::bitmap> get_icon_for_path<128>(const tool::ustring&, bool);

namespace {

unsigned attr_id(const char* name) { return gool::name::symbol(tool::chars(name)); }

int size_code_of(tool::wchars s) {
    if (s == tool::wchars(u"small")) return 1;
    if (s == tool::wchars(u"large")) return 2;
    if (s == tool::wchars(u"x-large")) return 3;
    if (s == tool::wchars(u"xx-large")) return 4;
    return 0;
}

// Maps the same codes as the icons but with a larger top size: "xx-large" gives code 4, hence a
// 256 px thumbnail where request_image of the icon control picks 128. Code 0 gives side 0.
int thumbnail_side(int code) {
    static const int sides[] = {0, 16, 32, 48, 256};
    return code >= 0 && code <= 4 ? sides[code] : 0;
}

} // namespace

const char* fileicon_ctl::behavior_name() const { return factory_name(_fileicon_ctl_factory, "file-icon"); }
const char* shellicon_ctl::behavior_name() const { return factory_name(_shellicon_ctl_factory, "shell-icon"); }
const char* filethumbnail_ctl::behavior_name() const {
    return factory_name(_filethumbnail_ctl_factory, "file-thumbnail");
}

gool::image* fileicon_ctl::get_fore_image(view& v, element* el) {
    tool::ustring p = get_attr(el, "filename");
    // A filename of one space means no picture and stops the fallbacks to parent and text.
    // Recording it as the path makes a later real name count as a change.
    if (p == tool::ustring(u" ")) {
        image = nullptr;
        path = p;
        return nullptr;
    }
    if (p.is_empty()) {
        static const unsigned icon = tag::symbol(tool::chars("icon"), true),
                              text = tag::symbol(tool::chars("text"), true);
        if (el->tag_id() == icon || el->tag_id() == text)
            if (element* parent = el->owner_or_parent()) p = get_attr(parent, "filename");
    }
    if (p.is_empty()) {
        tool::array<char16_t> t;
        el->emit_text(t, false);
        p = tool::ustring(t.items());
    }
    const int code = size_code_of(get_attr(el, "icon-size").chars());
    // Unset is read as 0 so that it compares equal to what size_code_of answers for a missing or
    // unknown size.
    const int known = size_code == SIZE_UNSET ? 0 : size_code;
    if (p == path && code == known && load_state == 1) return image.get();
    load_state = 0;
    // Path and size are stored before request_image, which takes no such arguments and reads them
    // from the members.
    path = p;
    size_code = code;
    load_state = 1;
    if (path.is_empty()) {
        image = nullptr;
        return nullptr;
    }
    request_image(v, el);
    // The invalid state mirrors whether there is a picture, and is touched only when it has to
    // flip. A thumbnail still on its way therefore counts as invalid here.
    if (image) {
        if (el->state & element::STATE_INVALID) el->state_off(v, element::STATE_INVALID);
    } else if (!(el->state & element::STATE_INVALID)) {
        el->state_on(v, element::STATE_INVALID);
    }
    return image.get();
}

void fileicon_ctl::request_image(view&, element*) {
    const bool by_file = use_file_icon();
    tool::handle<gool::bitmap> b;
    switch (size_code) {
    case 2: b = get_icon_for_path<32>(path, by_file); break;
    case 3: b = get_icon_for_path<48>(path, by_file); break;
    case 4: b = get_icon_for_path<128>(path, by_file); break;
    default: b = get_icon_for_path<16>(path, by_file); break;
    }
    if (b != image) image = b;
}

// Only the attribute is written; the new picture is resolved when the repaint asks get_fore_image,
// which notices the different path.
bool fileicon_ctl::set_value(view& v, element* el, const tool::value& val) {
    static const unsigned filename = attr_id("filename");
    el->set_attr(filename, val.get(u"").chars(), nullptr);
    v.refresh(el, recti());
    return true;
}

bool fileicon_ctl::get_value(view&, element* el, tool::value& out) {
    out = tool::value(get_attr(el, "filename"));
    return true;
}

bool filethumbnail_ctl::attach(view& v, element* el) {
    owner_view = &v;
    owner_element = el;
    return true;
}

// Clearing the element is enough to make late answers drop, since on_thumbnail and set_thumbnail
// test it before touching the view.
void filethumbnail_ctl::detach(view&, element*) { owner_element = nullptr; }

void filethumbnail_ctl::request_image(view& v, element* el) {
    // The picture of the previous path is not this one's.
    image = nullptr;
    const int side = thumbnail_side(size_code == SIZE_UNSET ? 0 : size_code);
    int ok = 0;
    if (file_thumbnail_loader && v.dispatch) {
        // The loader may answer on any thread: its callback only queues the
        // answer, with the path it was asked for, on the view's thread, where
        // the control is looked at.
        tool::handle<tool::async::dispatch> home = v.dispatch;
        // The handle captured by the callback keeps the control alive until the answer has been
        // dealt with, even if the element lets go of it meanwhile.
        tool::handle<filethumbnail_ctl> self(this);
        tool::ustring asked = path;
        ok = file_thumbnail_loader(path, gool::geom::size_t<int>(side, side), [home, self, asked](gool::bitmap* b) {
            // Wrapped before queueing, so that the bitmap is still held when the queued task runs
            // after the loader's callback has returned.
            tool::handle<gool::bitmap> bmp(b);
            home->exec([self, asked, bmp] { self->on_thumbnail(asked, bmp); });
        });
    }
    if (!ok) el->state_on(v, element::STATE_BUSY);
}

void filethumbnail_ctl::on_thumbnail(const tool::ustring& asked, tool::handle<gool::bitmap> bmp) {
    if (!owner_view || !owner_element || !(asked == path)) return;
    set_thumbnail(bmp);
}

bool filethumbnail_ctl::set_thumbnail(tool::handle<gool::bitmap> bmp) {
    image = bmp;
    if (owner_view && owner_element) {
        // The flags are gathered and cleared in one call. With a null bitmap only busy goes, and
        // the element stays invalid.
        uint64_t off = element::STATE_BUSY;
        if (image) off |= element::STATE_INVALID;
        owner_element->state_off(*owner_view, ui_state(off));
        owner_view->refresh(owner_element, recti());
    }
    return true;
}

void init_image() {
    _fileicon_ctl_factory = new fileicon_ctl_factory();
    ctl_factory::add(_fileicon_ctl_factory.get());
    _shellicon_ctl_factory = new shellicon_ctl_factory();
    ctl_factory::add(_shellicon_ctl_factory.get());
    _filethumbnail_ctl_factory = new filethumbnail_ctl_factory();
    ctl_factory::add(_filethumbnail_ctl_factory.get());
}

// The icon caches live until the process ends.
void shutdown_ctl_image() {}

} // namespace html::behavior
