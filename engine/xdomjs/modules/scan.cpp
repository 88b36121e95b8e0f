// scanf for scripts: the system's UTF-16 scanner reading a text, every item
// it converts a script value.
//
// note: needs only the engine and the utility library (the scanf fuzzer
// builds it alone).
#include "engine/xdomjs/modules/printf_scanf.h"
#include "tool/scanf.h"

namespace qjs {

namespace {

// The input text one unit at a time, to its end or its first NUL.
class text_input final : public scanf_input_stream {
public:
    explicit text_input(tool::wchars t) : text(t) {}
    bool get(int* unit) override {
        if (at >= text.length || text[at] == 0) return false;
        *unit = text[at++];
        return true;
    }

private:
    tool::wchars text;
    size_t at = 0;
};

// Every converted item becomes one script value. Integers keep their low
// 32 bits, so wide and large unsigned values wrap.
class value_output final : public scanf_output_stream {
public:
    value_output(JSContext* c, tool::array<hvalue>& o) : ctx(c), out(o) {}
    bool put_short(int16_t v) override { return put_long(v); }
    bool put_ushort(uint16_t v) override { return put_ulong(v); }
    bool put_int(int32_t v) override { return put_long(v); }
    bool put_uint(uint32_t v) override { return put_ulong(v); }
    bool put_long(int64_t v) override {
        out.push(hvalue(JS_NewInt32(ctx, int32_t(uint32_t(uint64_t(v))))));
        return true;
    }
    bool put_ulong(uint64_t v) override { return put_long(int64_t(v)); }
    bool put_float(float v) override { return put_double(v); }
    bool put_double(double v) override {
        out.push(hvalue(JS_NewFloat64(ctx, v))); // an integer value when it is one
        return true;
    }
    bool put_wstring(const char16_t* text, uint32_t length) override {
        tool::string utf8(tool::wchars(text, length));
        out.push(hvalue(JS_NewStringLen(ctx, utf8.c_str(), utf8.length())));
        return true;
    }
    bool put_string(const char*, uint32_t) override { return false; } // the UTF-16 scanner's is put_wstring

private:
    JSContext* ctx;
    tool::array<hvalue>& out;
};

} // namespace

tool::array<hvalue> scan(JSContext* ctx, const tool::ustring& fmt, const tool::ustring& input) {
    tool::array<hvalue> values;
    text_input in(input.chars());
    value_output out(ctx, values);
    do_w_scanf(&in, &out, fmt.c_str());
    return values;
}

} // namespace qjs
