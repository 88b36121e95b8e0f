#pragma once
// qjs::xcontext: what a script binding builds on its stack from the engine
// context it was called with. It owns nothing; its document and view come
// from the full qjs::context, the engine context's opaque pointer. It also
// carries the value tests, conversions and box parts every binding uses
// (conversions: conv_value.cpp, conv.cpp).
#include <cstdint>
#include "engine/xdomjs/hvalue.h"
#include "gool/geom.h"
#include "html/dom/context.h"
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
} // namespace html

namespace qjs {

class xview;

class xcontext : public html::context {
public:
    explicit xcontext(JSContext* c) : ctx(c) {}
    // The engine context of the document's script context (null without one).
    explicit xcontext(html::document* doc);

    html::document* pdoc() const override;
    html::view* pview() const override;
    xview* pxview() const;
    // Keeps a node that script made or took out of the tree alive for the
    // script until it is inserted somewhere.
    virtual void add_detached_node(html::node* n);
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

    // Writes an exception (nothing: the pending one, taken out of the
    // context) to the view's debug output and answers its text.
    tool::ustring report_exception(JSValueConst e = JS_UNINITIALIZED) const;
    // Reports a promise rejection nobody handled.
    void report_promise_rejection(JSValueConst reason) const;

    JSContext* ctx;
};

} // namespace qjs
