// Extended JSON text to values and back: the input (as UTF-8) is read as one
// value and as a map body, and what the writer makes of the result in its
// extended mode is read again.
#include <cstdint>
#include "tool/string.h"
#include "tool/xjson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tool;
    ustring text(string(chars(reinterpret_cast<const char*>(data), size)));
    for (bool body : {false, true}) {
        wchars rest = text.chars();
        value v = xjson::parse(rest, body, [](wchars) {});
        (void)xjson::emit(v, xjson::MODE_JSON, body);
        ustring extended = xjson::emit(v, xjson::MODE_EXTENDED, body);
        wchars again = extended.chars();
        value w = xjson::parse(again, body, [](wchars) {});
        (void)w.hash();
        (void)v.equal(w);
    }
    return 0;
}
