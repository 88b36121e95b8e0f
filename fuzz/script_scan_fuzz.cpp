// scanf of scripts: a format and an input text read into script values. The
// bytes are UTF-16 units after the first byte, which says how many of them
// form the format; the rest is the input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include "engine/xdomjs/modules/printf_scanf.h"

namespace {

JSRuntime* const runtime = JS_NewRuntime();
JSContext* const context = JS_NewContext(runtime);

} // namespace

// The value handles' out-of-line part, without the thread's script runtime:
// this program has only the one above.
void qjs::hvalue::release_counted(JSValue v) { JS_FreeValueRT(runtime, v); }
qjs::hvalue& qjs::hvalue::operator=(hvalue&& h) noexcept {
    std::swap(v, h.v);
    return *this;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t units = (size - 1) / 2;
    std::vector<char16_t> text(units + 1);
    std::memcpy(text.data(), data + 1, units * 2);
    size_t split = std::min<size_t>(data[0], units);
    tool::ustring format(tool::wchars(text.data(), split));
    tool::ustring input(tool::wchars(text.data() + split, units - split));
    tool::array<qjs::hvalue> values = qjs::scan(context, format, input);
    for (const qjs::hvalue& v : values)
        if (JS_IsString(v.get())) JS_FreeCString(context, JS_ToCString(context, v.get()));
    return 0;
}
