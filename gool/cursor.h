#pragma once
// gool::cursor: a mouse cursor shape that styles hold by a counted handle and
// compare by identity. A cursor is a stock shape of the platform (system ids
// 0 to 16, one shared object per distinct shape: the ids without a shape of
// their own share the arrow), an image cursor (loaded by a document with its
// URL and hot spot, or made from image data or a bitmap), or the marker
// inherit(), meaning: use the parent's cursor.
//
// Showing a cursor on a window is the platform's (osx::view::set_cursor); it
// keeps its native object in `native` and installs `release_native`. `set`
// records the current cursor, which is all a headless desktop has.
#include "gool/geom.h"
#include "tool/resource.h"
#include "tool/slice.h"
#include "tool/string.h"

namespace gool {

class bitmap;

class cursor : public tool::resource {
public:
    enum : int { STOCK_COUNT = 17, NOT_STOCK = -1 };

    // An image cursor (not a stock one).
    cursor(const tool::string& url, geom::size_t<int> hot_spot);
    ~cursor() override;

    // The shared cursor of a system id; ids without a shape of their own (4,
    // 11 and every id above 16) share the arrow of id 0. The object's `id`
    // becomes the id asked for.
    static cursor* system(unsigned id);
    // The shared marker of the parent's cursor.
    static cursor* inherit();
    // A cursor of the image the bytes hold, at the image's own size with hot
    // spot (0, 0); null when the bytes are no image.
    static tool::handle<cursor> from_data(tool::bytes data, const tool::string& url);
    // A cursor of a copy of the bitmap's pixels (top row first) with the hot
    // spot; null for a bitmap without pixels. The URL is not kept.
    static tool::handle<cursor> from_bitmap(bitmap* bm, const tool::string& url, geom::size_t<int> hot_spot);

    // Makes this the current cursor, unless it already is.
    void set();
    // The cursor `set` made current last; null before any.
    static cursor* current();

    // The system id last asked of a stock cursor; NOT_STOCK for image cursors
    // and the marker.
    int stock() const { return id; }
    // The platform's name of a stock shape (the CSS keyword of the cursor
    // theme: "default", "text", "wait", ... "none"); null for other cursors.
    const char* native_name() const;
    // The name of the shape the system id shows ("default" for ids without one).
    static const char* name_of(unsigned id);

    int id = NOT_STOCK;
    tool::string url; // of an image cursor
    geom::size_t<int> hot_spot;
    tool::handle<bitmap> image; // pixels of a cursor made from data or a bitmap, top row first
    void* native = nullptr;     // the platform's cursor object, made on first show

    // Releases a `native` object when its cursor goes.
    static void (*release_native)(void* native);

private:
    explicit cursor(int n);
    int slot = NOT_STOCK; // the stock shape, fixed
};

} // namespace gool
