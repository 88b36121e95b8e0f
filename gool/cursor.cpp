#include "gool/cursor.h"
#include "gool/animated_image.h"
#include "gool/bitmap.h"

namespace gool {

namespace {

// The shape of each system id: the cursor theme's name of its CSS keyword,
// or the nearest one. Ids 4 and 11 have none of their own.
const char* const stock_names[cursor::STOCK_COUNT] = {
    "default",     "text",      "wait",   "crosshair", nullptr, "nwse-resize", "nesw-resize", "ew-resize", "ns-resize",
    "move",        "no-drop",   nullptr,  "help",      "pointer", "copy",      "grabbing",    "none",
};

cursor* shown = nullptr; // the current cursor; stock ones live for the process, others are kept below
tool::handle<cursor> shown_hold;

} // namespace

void (*cursor::release_native)(void* native) = nullptr;

cursor::cursor(const tool::string& url, geom::size_t<int> hot_spot) : url(url), hot_spot(hot_spot) {}

cursor::cursor(int n) : id(n), slot(n) {}

cursor::~cursor() {
    if (native && release_native) release_native(native);
}

const char* cursor::name_of(unsigned id) {
    return id < unsigned(STOCK_COUNT) && stock_names[id] ? stock_names[id] : stock_names[0];
}

const char* cursor::native_name() const { return slot >= 0 ? stock_names[slot] : nullptr; }

cursor* cursor::system(unsigned id) {
    static const tool::handle<cursor>* stock = [] {
        auto* all = new tool::handle<cursor>[STOCK_COUNT]; // kept to the end of the process
        for (int i = 0; i < STOCK_COUNT; ++i)
            if (stock_names[i]) all[i] = new cursor(i);
        return all;
    }();
    unsigned n = id < unsigned(STOCK_COUNT) && stock_names[id] ? id : 0;
    cursor* c = stock[n].get();
    c->id = int(id);
    return c;
}

cursor* cursor::inherit() {
    static const tool::handle<cursor> marker(new cursor(NOT_STOCK));
    return marker.get();
}

tool::handle<cursor> cursor::from_data(tool::bytes data, const tool::string& url) {
    tool::handle<gool::image> img = gool::image::create(data, tool::chars(url));
    if (!img) return {};
    sizei size = img->dim();
    if (size.x <= 0 || size.y <= 0) return {};
    tool::handle<bitmap> bm = img->get_bitmap(nullptr, size);
    if (!bm)
        if (auto* anim = dynamic_cast<animated_image*>(img.get())) bm = anim->get_bitmap_for_frame(0, nullptr);
    return from_bitmap(bm.get(), url, {0, 0});
}

tool::handle<cursor> cursor::from_bitmap(bitmap* bm, const tool::string& url, geom::size_t<int> hot_spot) {
    if (!bm || !bm->has_pixels()) return {};
    tool::handle<cursor> c = new cursor(tool::string(), hot_spot);
    c->image = bm->clone(); // later changes of the bitmap do not reach the cursor
    return c;
}

void cursor::set() {
    if (shown == this) return;
    shown = this;
    shown_hold = slot >= 0 ? nullptr : this; // stock cursors need no hold
}

cursor* cursor::current() { return shown; }

} // namespace gool
