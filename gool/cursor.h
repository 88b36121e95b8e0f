#pragma once
// gool::cursor: a mouse cursor shape that styles hold by a counted handle and
// compare by identity. A cursor is a stock shape of the platform (numbers 0
// to 16, one shared object each), or an image loaded by a document with its
// URL and hot spot; the marker inherit() means: use the parent's cursor.
// todo: showing the shapes comes with the platform layer; the objects here
// are what styles and the view pass around.
#include "gool/geom.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {

class cursor : public tool::resource {
public:
    enum : int { STOCK_COUNT = 17, NOT_STOCK = -1 };

    // An image cursor (not a stock one).
    cursor(const tool::string& url, geom::size_t<int> hot_spot) : url(url), hot_spot(hot_spot) {}

    // The shared stock cursor of a number 0 to 16; null for other numbers.
    static cursor* system(unsigned n);
    // The shared marker of the parent's cursor.
    static cursor* inherit();

    // The stock number, NOT_STOCK for image cursors and the marker.
    int stock() const { return stock_no; }

    tool::string url; // of an image cursor
    geom::size_t<int> hot_spot;

private:
    explicit cursor(int n) : stock_no(n) {}
    int stock_no = NOT_STOCK;
};

} // namespace gool
