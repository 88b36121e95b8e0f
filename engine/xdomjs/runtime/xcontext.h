#pragma once
// qjs::xcontext: what a script binding builds on its stack from the engine
// context it was called with. It owns nothing; its document and view come
// from the full qjs::context, the engine context's opaque pointer. It also
// carries the value tests, conversions and box parts every binding uses
// (conversions: conv_value.cpp, conv.cpp).
#include <cstdint>
#include <exception>
#include "engine/xdomjs/runtime/hvalue.h"
#include "gool/geom.h"
#include "html/dom/context.h"
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"

namespace tool {
class value;
}
namespace gool {
struct color_v;
}
namespace html {
class size_v;
class node;
class view;
class document;
class node;
} // namespace html

namespace qjs {

class xview;
class signal;
struct element_ctx_in_make;

// A call into script ended in an exception, which is left pending in the
// engine context; whoever catches this reports it (report_exception()).
class exec_exception : public std::exception {
public:
    const char* what() const noexcept override { return "script exception"; }
};

class xcontext : public html::context {
public:
    explicit xcontext(JSContext* c) : ctx(c) {}
    // The engine context of the document's script context (null without one).
    explicit xcontext(html::document* doc);

    html::document* pdoc() const override;
    html::view* pview() const override;
    xview* pxview() const;
    operator JSContext*() const { return ctx; }

    // The runtime's table of known atoms (hruntime::known_atom).
    const uint32_t* known_atoms() const;

    // A new script value of the engine value; one reference for the caller.
    JSValue wrap(const tool::value& v) const;
    // A new script string of the UTF-8 text.
    JSValue new_string(tool::chars utf8) const;

    // Value tests.
    bool is_int(JSValueConst v, int& out) const;             // integers only
    bool is_float(JSValueConst v, float& out) const;         // integers and floats
    bool is_number(JSValueConst v) const;                    // integers, floats, big ints
    bool is_bool(JSValueConst v) const;
    bool is_string(JSValueConst v, tool::string& out) const; // UTF-8 text
    bool is_tuple(JSValueConst v) const;
    bool is_color(JSValueConst v, gool::color_v& out) const;
    bool is_length(JSValueConst v, html::size_v& out) const;
    bool is_file(JSValueConst v) const;
    tool::ustring file_path(JSValueConst v) const;
    // The kind's name ("integer", "float", "string"...), an object's class name.
    tool::string value_type(JSValueConst v) const;

    // Parts of an element box rectangle, in CSS pixels (dips) or as given.
    enum box_part_units : int { BOX_DIPS = 0, BOX_PIXELS = 1 };
    hvalue box_part(html::view* v, tool::chars part, gool::geom::rect_t<int> rc, box_part_units units) const;

    // Named properties; undefined gives the default.
    tool::string get_prop_string(JSValueConst obj, const char* name, const char* def = "") const;
    tool::ustring get_prop_wstring(JSValueConst obj, const char* name, const char16_t* def = u"") const;
    int get_prop_int(JSValueConst obj, const char* name, int def) const; // throws "int expected"
    bool get_prop_bool(JSValueConst obj, const char* name, bool def = false) const;
    // The property gets a reference of its own.
    bool set_prop(JSValueConst obj, const char* name, const hvalue& val) const;

    // The full context's services (context.h); without one: 0, nothing,
    // the exception marker, null.
    int64_t next_timer_id() const;
    void add_detached_node(html::node* n) const;
    JSValue make_Uint8ClampedArray(tool::bytes data) const;
    JSValue make_Uint8Array(tool::bytes data) const;
    element_ctx_in_make* get_element_ctx_in_make() const;
    element_ctx_in_make* set_element_ctx_in_make(element_ctx_in_make* p) const;
    // The observer that signals read now record (answers the previous one),
    // and the live effects, which the context keeps until they are disposed.
    signal* get_signal_in_make() const;
    signal* set_signal_in_make(signal* s) const;
    tool::array<tool::handle<tool::resource>>* effects() const;

    // After every call into script: jobs the call left pending get the
    // view's idle time, where they run.
    void check_pending_job_status() const;
    // Evaluates the source (any bytes; copied to be zero-terminated) under
    // the file name url with JS_Eval flags, counting lines from first_line,
    // then checks the pending jobs. The result goes to out; an exception is
    // left pending and throws exec_exception.
    void eval_source(hvalue& out, tool::chars source, tool::chars url, int flags, int first_line) const;
    // Asks the module resolver a script installed for a bare module name
    // imported from base; true when it answered a string (in out). A
    // throwing resolver is reported and answers false.
    bool resolve_module_url(const char* base, const char* name, tool::string& out) const;

    // Console output and reports (report.cpp), subsystem 3.
    // One console line at the severity: a string first argument is the
    // format of the rest, other arguments are written as text separated by
    // spaces. Always true.
    bool log(unsigned severity, tool::slice<JSValue> args) const;
    // printf-like formatting of console lines: %s %S, the integer letters
    // d i o x X b u c C ("<NaN>" for what is no integer), f g G e E, JSON
    // with v (compact), V and O (indented by 2); only digits, "." and "*"
    // between "%" and the letter; arguments left over are appended after a
    // space. Throws om::type_error "int expected" for a bad "*" argument.
    tool::ustring format(tool::wchars fmt, tool::slice<JSValue> args) const;
    // Writes an exception (nothing: the pending one, taken out of the
    // context) to the view's own output and answers its text. A script's
    // unhandled-exception handler answering true keeps it from the output.
    tool::ustring report_exception(JSValueConst e = JS_UNINITIALIZED) const;
    // Reports a promise rejection nobody handled to the view's debug output.
    void report_promise_rejection(JSValueConst reason) const;
    // Keeps a rejection that has no handler yet for the end of the job turn;
    // it is reported then unless forget_promise_rejection came first.
    void hold_promise_rejection(JSValueConst promise, JSValueConst reason) const;
    void forget_promise_rejection(JSValueConst promise) const;

    JSContext* ctx;
};

} // namespace qjs
