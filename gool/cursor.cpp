#include "gool/cursor.h"

namespace gool {

cursor* cursor::system(unsigned n) {
    static const tool::handle<cursor>* stock = [] {
        auto* all = new tool::handle<cursor>[STOCK_COUNT]; // kept to the end of the process
        for (int i = 0; i < STOCK_COUNT; ++i) all[i] = new cursor(i);
        return all;
    }();
    return n < unsigned(STOCK_COUNT) ? stock[n].get() : nullptr;
}

cursor* cursor::inherit() {
    static const tool::handle<cursor> marker(new cursor(NOT_STOCK));
    return marker.get();
}

} // namespace gool
