#pragma once
// gool::bitmap_list: bitmaps by name, each asked of the list's loader once.
#include "tool/hash_table.h"
#include "tool/mutex.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace gool {

class bitmap;

class bitmap_list {
public:
    virtual ~bitmap_list();

    // The bitmap kept for the name; a name met for the first time is asked of
    // load and its answer kept, null included.
    tool::handle<bitmap> get(tool::wchars name, int flag);

protected:
    // The built-in resource of that name decoded, when it is a bitmap image
    // (PNG, JPEG, ...); null for an unknown name or other data. The flag is
    // the caller's, for loaders that tell variants apart.
    virtual tool::handle<bitmap> load(tool::wchars name, int flag);

private:
    tool::mutex guard;
    tool::hash_table<tool::ustring, tool::handle<bitmap>> items{32};
};

} // namespace gool
