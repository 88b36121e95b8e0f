#pragma once
// C-style formatted text for scripts: the global functions printf (a format
// and arguments to a string) and scanf (a string read by a format into an
// array of values), and the pieces the console's own formatting shares.
#include <string>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/array.h"
#include "tool/string.h"

namespace qjs {

class xcontext;

// The format's directives "%" [digits "." "*"] letter: c C (a UTF-16 unit),
// s, S (the text escaped for markup), d i o x X u, b (binary digits),
// f g G e E, v (JSON), V and O (JSON indented by 2); "%%" is one "%". "*"
// takes the width or precision from the next argument. A directive cut by
// the end of the format gives nothing; any other letter ends the directive,
// which then stands as text. Missing arguments read as undefined; widths
// and precisions are capped at max_directive_number. Throws om::type_error
// "int expected" or "number expected" for an argument that does not convert.
tool::ustring format(const xcontext& xc, tool::wchars fmt, tool::slice<JSValue> args);

// Takes "%O" arguments as values instead of JSON text (a debugger's
// rendering of console lines): it gets the text formatted so far, which it
// may take, and the argument.
class object_directive_sink {
public:
    virtual void put(std::u16string& text, JSValueConst arg) = 0;

protected:
    ~object_directive_sink() = default;
};
// The same reading of the format, appending to out, with "%O" handed to the
// sink when there is one. Answers how many arguments the directives took.
size_t format_into(std::u16string& out, JSContext* ctx, tool::wchars fmt, tool::slice<JSValue> args,
                   object_directive_sink* objects = nullptr);
// The values the format reads from the input, as far as it matches: integers
// as 32-bit numbers (wider ones wrap), floats and doubles as numbers, texts
// as strings. Both texts end at their first NUL.
tool::array<hvalue> scan(JSContext* ctx, const tool::ustring& fmt, const tool::ustring& input);

// The value's JSON text with the indent (0: none); "undefined" for what JSON
// does not represent, "[object]" for what it cannot serialise (a cycle).
tool::ustring to_json_wstring(JSContext* ctx, JSValueConst v, int indent);

// Widths and precisions of format directives go no further than this.
constexpr int max_directive_number = 4096;
// Caps every run of digits in the directive at max_directive_number (a
// leading zero, the zero flag, is kept).
void cap_directive_numbers(std::u16string& directive);

// The global functions, (format, ...args) -> string and (format, input) ->
// array, and their entries for a global object's function list.
JSValue js_printf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_scanf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
member_table printf_scanf_def();

} // namespace qjs
