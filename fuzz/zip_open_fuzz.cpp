// Opens arbitrary bytes as a zip archive, as Zip.openData does, with and
// without a password, and reads every item.
#include <cstdint>
#include "tool/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tool::bytes b(data, size);
    if (!tool::cabinet::is_zip_data(b)) return 0;
    for (const char* password : {static_cast<const char*>(nullptr), "pw"}) {
        tool::handle<tool::cabinet> c(new tool::cabinet());
        tool::array<unsigned char> bytes(b);
        c->unzip(bytes, tool::string(), password);
        size_t total = 0;
        for (int i = 0; i < c->items.size(); ++i) total += size_t(c->items[i]->data.size());
        (void)total;
    }
    return 0;
}
