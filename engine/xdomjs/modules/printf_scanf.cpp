// printf for scripts over the system's UTF-16 formatter, and the global
// functions printf and scanf.
#include "engine/xdomjs/modules/printf_scanf.h"
#include <cstdarg>
#include "engine/xdomjs/runtime/conv.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/dom/markup_escape.h"
#include "tool/printf.h"

namespace qjs {

namespace {

// Walks a UTF-16 format and renders script values into a growing string. format_into collects a
// directive unit by unit, puts numbers from the arguments in place of "*", and passes the finished
// directive with one C argument to the system formatter; binary, JSON and plain "%s" output is
// written without it. Arguments are taken strictly in the order the directives need them.
// cap_directive_numbers has to run before a directive reaches the formatter or append_binary,
// because both trust its numbers to be small.
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Appends to the text whatever the formatter writes.
class text_sink final : public printf_output_stream {
public:
    // Holds a reference, so the string must outlive the sink; append_formatted keeps the sink for
    // one call only.
    explicit text_sink(std::u16string& o) : out(o) {}
    bool put(int unit) override {
        out.push_back(char16_t(unit));
        return true;
    }

private:
    std::u16string& out;
};

// The variadic argument must have the C type the directive's last letter names: int for "c" and
// the integer conversions, double for the floating ones, a zero-terminated UTF-16 pointer for "s".
// Nothing checks this at compile time.
void append_formatted(std::u16string& out, const char16_t* fmt, ...) {
    text_sink sink(out);
    va_list args;
    va_start(args, fmt);
    do_w_vsprintf_os(&sink, fmt, args);
    va_end(args);
}

// A null start is replaced, since the string's append needs a valid pointer even for length 0.
void append(std::u16string& out, tool::wchars s) { out.append(s.start ? s.start : u"", s.length); }

// The formatter knows no binary conversion: "%[0][width][.precision]b" is
// written here, with the 32 bits as an unsigned number.
void append_binary(std::u16string& out, const std::u16string& directive, uint32_t value) {
    size_t i = 1;
    // A leading 0 is both the padding flag and a digit of the width, which it does not change:
    // "08" reads as 8.
    bool zero = i < directive.size() && directive[i] == u'0';
    int width = 0, precision = -1;
    for (; i < directive.size() && is_digit(directive[i]); ++i) width = width * 10 + (directive[i] - u'0');
    if (i < directive.size() && directive[i] == u'.')
        for (precision = 0, ++i; i < directive.size() && is_digit(directive[i]); ++i)
            precision = precision * 10 + (directive[i] - u'0');
    char16_t digits[32];
    int n = 0;
    // Collects the digits from the lowest bit up. The body runs at least once, so 0 gives "0", and
    // 32 places are enough for any value.
    do {
        digits[n++] = char16_t(u'0' + (value & 1));
        value >>= 1;
    } while (value);
    int length = precision > n ? precision : n;
    // "%08b" of 5 has 3 digits and gives "00000101". A precision turns zero padding off: "%8.4b"
    // of 5 gives four spaces and "0101".
    if (width > length) out.append(size_t(width - length), zero && precision < 0 ? u'0' : u' ');
    out.append(size_t(length - n), u'0');
    while (n) out.push_back(digits[--n]);
}


} // namespace

size_t format_into(std::u16string& out, JSContext* ctx, tool::wchars fmt, tool::slice<JSValue> args,
                   object_directive_sink* objects) {
    size_t next = 0;
    // Once the arguments run out, further directives read undefined, and next does not move past
    // the end.
    auto take = [&]() -> JSValueConst { return next < args.length ? args[next++] : JS_UNDEFINED; };
    std::u16string directive;
    const size_t n = fmt.length;
    size_t i = 0;
    // A zero unit ends the format even when its length says there is more.
    while (i < n && fmt[i]) {
        char16_t c = fmt[i++];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        // "%%": the second "%" ends the directive the first one began.
        if (i < n && fmt[i] == u'%') out.push_back(u'%');
        directive.assign(1, u'%');
        while (i < n) {
            char16_t u = fmt[i++];
            if (u == 0) { // the format ends inside the directive
                // Ends the outer loop as well. A directive without its conversion letter writes
                // nothing, so "100%" gives "100".
                i = n;
                break;
            }
            if (u == u'%') break;
            if (u == u'*') {
                int number = conv<int>::unwrap(ctx, take());
                // Bounded before it becomes digits. "%*d" with 8 and 42 builds "%8d" and then
                // formats 42.
                if (number < -max_directive_number) number = -max_directive_number;
                if (number > max_directive_number) number = max_directive_number;
                // A negative precision is none at all; a negative width
                // left-justifies.
                if (number < 0 && directive.back() == u'.') directive.pop_back();
                else
                    for (char ch : std::to_string(number)) directive.push_back(char16_t(ch));
                continue;
            }
            if (is_digit(u) || u == u'.') {
                directive.push_back(u);
                continue;
            }
            switch (u) {
            case u'c':
            case u'C': {
                int unit = conv<int>::unwrap(ctx, take());
                directive.push_back(u'c');
                cap_directive_numbers(directive);
                append_formatted(out, directive.c_str(), unit);
                break;
            }
            case u's':
            case u'S': {
                // "%S" escapes the text as markup before width and precision apply, so these count
                // the escaped characters.
                tool::ustring text = to_wstring(ctx, take());
                if (u == u'S') text = html::escape_markup_text(text.chars());
                // A bare "%s" is appended by its length, so a zero unit inside the text does not
                // cut it short, as it would through c_str().
                if (directive.size() == 1) {
                    append(out, text.chars());
                } else {
                    directive.push_back(u's');
                    cap_directive_numbers(directive);
                    append_formatted(out, directive.c_str(), text.c_str());
                }
                break;
            }
            case u'd': case u'i': case u'o': case u'x': case u'X': case u'u': case u'b': {
                int value = conv<int>::unwrap(ctx, take());
                directive.push_back(u);
                cap_directive_numbers(directive);
                if (u == u'b') append_binary(out, directive, uint32_t(value));
                else append_formatted(out, directive.c_str(), value);
                break;
            }
            case u'f': case u'g': case u'G': case u'e': case u'E': {
                double value = conv<double>::unwrap(ctx, take());
                directive.push_back(u);
                cap_directive_numbers(directive);
                append_formatted(out, directive.c_str(), value);
                break;
            }
            case u'O':
                // A caller's sink decides how "%O" looks and receives the string to append to;
                // without one, "%O" prints like "%V", as JSON indented by 2. "%v" is the compact
                // form.
                if (objects) {
                    objects->put(out, take());
                    break;
                }
                [[fallthrough]];
            case u'v':
            case u'V': append(out, to_json_wstring(ctx, take(), u == u'v' ? 0 : 2).chars()); break;
            default: // not a conversion: the directive stands as text
                directive.push_back(u);
                out += directive;
            }
            break;
        }
    }
    // The number of arguments used, from which a caller can tell which ones are left over.
    return next;
}

// Rewrites each run of digits above max_directive_number to that maximum, width and precision
// alike; other units stay untouched.
void cap_directive_numbers(std::u16string& directive) {
    for (size_t i = 0; i < directive.size();) {
        if (!is_digit(directive[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        long long n = 0;
        while (end < directive.size() && is_digit(directive[end])) {
            // Stops adding digits once the limit is passed, so a very long run cannot overflow n,
            // while end still moves to the end of the run.
            if (n <= max_directive_number) n = n * 10 + (directive[end] - u'0');
            ++end;
        }
        if (n > max_directive_number) {
            // Keeps a leading 0, which is the zero-padding flag and would otherwise be lost with
            // the replaced digits.
            std::u16string capped = directive[i] == u'0' ? u"0" : u"";
            for (char ch : std::to_string(max_directive_number)) capped.push_back(char16_t(ch));
            directive.replace(i, end - i, capped);
            end = i + capped.size();
        }
        i = end;
    }
}

tool::ustring to_json_wstring(JSContext* ctx, JSValueConst v, int indent) {
    hvalue space(indent > 0 ? JS_NewInt32(ctx, indent) : JS_UNDEFINED);
    hvalue json(JS_JSONStringify(ctx, v, JS_UNDEFINED, space.get()));
    if (JS_IsException(json.raw())) {
        // A value that cannot be serialised, such as a cyclic object, must not make printing fail:
        // the exception is cleared and a placeholder stands in.
        drop_exception(ctx);
        return tool::ustring(u"[object]");
    }
    return to_wstring(ctx, json.get());
}

tool::ustring format(const xcontext& xc, tool::wchars fmt, tool::slice<JSValue> args) {
    std::u16string out;
    format_into(out, xc.ctx, fmt, args);
    return tool::ustring(tool::wchars(out.data(), out.size()));
}

JSValue js_printf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::ustring fmt = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        std::u16string out;
        // The format is argument 0, so the values start at argv + 1; the length is 0 when there
        // are none, and that pointer is then not read.
        format_into(out, ctx, fmt.chars(), tool::slice<JSValue>(argv + 1, argc > 1 ? size_t(argc - 1) : 0));
        return conv<tool::ustring>::wrap(ctx, tool::wchars(out.data(), out.size()));
    });
}

JSValue js_scanf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::ustring fmt = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        tool::ustring input = argc > 1 ? to_wstring(ctx, argv[1]) : tool::ustring();
        return conv<tool::array<hvalue>>::wrap(ctx, scan(ctx, fmt, input));
    });
}

member_table printf_scanf_def() {
    static const JSCFunctionListEntry entries[] = {method("printf", 2, js_printf), method("scanf", 2, js_scanf)};
    return member_table(entries, 2);
}

} // namespace qjs
