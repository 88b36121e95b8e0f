/*
 * Turns a list of style values into a cursor handle: an image from a url() with or without a hot
 * spot, a ready cursor resource, a none or inherit value, or a stock cursor found by keyword. A
 * true result means the values had an accepted form; false leaves out as it was. Images are loaded
 * through the document of the context, so a context without a document gives a null handle
 * together with true.
 */
#include "gool/cursor.h"
#include "html/css/element_context.h"
#include "html/css/image_layers.h"
#include "html/css/value_readers.h"
#include "html/dom/document.h"

namespace html {

using V = tool::value;

namespace {

// Stock cursor numbers by keyword, matched case-sensitively; 4 and 11 have
// no keyword.
const struct {
    const char16_t* name;
    unsigned stock;
} cursor_names[] = {
    {u"auto", 0},       {u"default", 0},   {u"text", 1},       {u"wait", 2},       {u"crosshair", 3},
    {u"nw-resize", 5},  {u"se-resize", 5}, {u"ne-resize", 6},  {u"sw-resize", 6},  {u"e-resize", 7},
    {u"w-resize", 7},   {u"ew-resize", 7}, {u"n-resize", 8},   {u"s-resize", 8},   {u"ns-resize", 8},
    {u"move", 9},       {u"no", 10},       {u"no-drop", 10},   {u"help", 12},      {u"pointer", 13},
    {u"copy", 14},      {u"drag-copy", 14}, {u"drag-move", 15},
};
constexpr unsigned none_cursor = 16;

tool::handle<gool::cursor> load(const element_context& ctx, const V& url, const gool::geom::size_t<int>* hot_spot) {
    document* doc = ctx.pdoc();
    return doc ? doc->load_cursor(tool::string(url.get_chars()), hot_spot) : nullptr;
}

} // namespace

bool cursor_value(const element_context& ctx, tool::handle<gool::cursor>& out, tool::slice<V> values) {
    // Three values are read only as a url and two integers. Three values of another kind fail here
    // and never reach the single-value cases below.
    if (values.length == 3) {
        const V &url = values[0], &x = values[1], &y = values[2];
        if (!url.is_string() || url.units() != V::STRING_URL || x.type() != V::T_INT || y.type() != V::T_INT)
            return false;
        gool::geom::size_t<int> hot_spot(x.get_int(), y.get_int());
        out = load(ctx, url, &hot_spot);
        return true;
    }
    // With any other count the first value alone decides.
    V v = values.length ? values[0] : V();
    switch (v.type()) {
    case V::T_RESOURCE:
        // A resource value can hold another kind of object, hence the checked cast.
        if (auto* c = dynamic_cast<gool::cursor*>(v.get_resource())) {
            out = c;
            return true;
        }
        return false;
    case V::T_NULL:
        if (v.units() == V::NULL_NONE) {
            out = gool::cursor::system(none_cursor);
            return true;
        }
        if (v.units() == V::NULL_INHERIT) {
            out = gool::cursor::inherit();
            return true;
        }
        return false;
    case V::T_STRING:
        if (v.units() == V::STRING_URL) {
            out = load(ctx, v, nullptr);
            return true;
        }
        for (const auto& n : cursor_names)
            if (v.get_chars() == tool::wchars(n.name)) {
                out = gool::cursor::system(n.stock);
                return true;
            }
        return false;
    default:
        return false;
    }
}

} // namespace html
