/*
 * Reads the values of the background, foreground and list-style shorthands, and of the single
 * image properties, into a style, and turns some of them back into text. A shorthand first resets
 * its layer, then read_layer offers the front value to one reader after another until none takes
 * it. Readers that may use several values get the slice by reference and prune what they used; the
 * others look at one value and the caller prunes it. The readers of positions and sizes parse into
 * locals first, so a refused value leaves the layer alone for the next reader.
 */
#include "html/css/image_layers.h"
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/keyword_tables.h"
#include "html/css/value_readers.h"
#include "html/dom/document.h"
#include "tool/function_value.h"

namespace html {

using V = tool::value;

namespace {

bool is_text(const V& v, const char16_t* text) { return v.is_string() && v.get_chars() == tool::wchars(text); }

const size_v auto_length(V::AUTO, size_v::KEYWORD);

tool::string utf8(tool::wchars text) { return tool::string(text); }

// Without a document there is nothing to register with, and the result is an empty reference;
// callers still report the value as taken.
image_ref registered(document* doc, tool::string url) { return doc ? doc->register_image(url) : image_ref(); }

// The values are indices into edges::e, so their order has to stay that of the array.
enum edge_t { NO_EDGE = -1, LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

edge_t edge_of(const V& v) {
    if (is_text(v, u"left")) return LEFT;
    if (is_text(v, u"top")) return TOP;
    if (is_text(v, u"right")) return RIGHT;
    if (is_text(v, u"bottom")) return BOTTOM;
    return NO_EDGE;
}

// Of the plain numbers only an integer 0 counts as an offset; a bare 5 does not, which decides
// between the forms in crack_image_positions.
bool is_offset(const V& v) { return v.type() == V::T_LENGTH || (v.type() == V::T_INT && v.get_int() == 0); }

bool read_offset(size_v& out, const V& v) {
    size_v s;
    if (!s.set(v, size_v::AS_NUMBER)) return false;
    out = s;
    return true;
}

// The layer's four edges and the values used of them, in the order left,
// top, right, bottom.
struct edges {
    size_v e[4] = {auto_length, auto_length, auto_length, auto_length};
};

// One or two coordinates into left and top.
size_t one_or_two(edges& ed, tool::slice<V> values) {
    // The pair goes first, otherwise "left top" would end after "left". image_positions writes
    // nothing when it fails, so the single reading starts clean; it sets the vertical position to
    // 50%, as PR counts thousandths of a percent.
    if (values.length >= 2 && image_positions(ed.e[LEFT], ed.e[TOP], values[0], values[1])) return 2;
    if (values.length >= 1 && image_position(ed.e[LEFT], values[0])) {
        ed.e[TOP] = size_v(50000, size_v::PR);
        return 1;
    }
    return 0;
}

// An edge keyword, its offset, and the other coordinate as a position.
bool edge_offset_position(edges& ed, const V& edge, const V& offset, const V& other) {
    // The other coordinate belongs to the other axis: "right 10px center" sets right to 10px and
    // top to 50%, and left stays auto.
    edge_t e = edge_of(edge);
    if (e == NO_EDGE || !read_offset(ed.e[e], offset)) return false;
    return image_position(e == LEFT || e == RIGHT ? ed.e[TOP] : ed.e[LEFT], other);
}

// Resets one layer as its shorthand does.
void reset_layer(rect_style::image_def& layer) {
    layer.image.set_null();
    layer.attachment = code_v(0);
    layer.left = layer.top = layer.right = layer.bottom = auto_length;
    layer.width = layer.height = auto_length;
    layer.repeat.word = 0;
}

// Reads a layer shorthand; up to `max_colors` colours go to `colors`.
int read_layer(const element_context& ctx, rect_style::image_def& layer, tool::value_handle<gradient>& grad,
               gool::color_v* colors, int max_colors, tool::slice<V> values) {
    // The slice is this function's own copy, so pruning it does not change the caller's. The
    // result is the number of colours stored, from colors[0] on.
    int n_colors = 0;
    while (values.length) {
        const V& v = values[0];
        // The limit is tested before colors is indexed, and the count only rises after a colour
        // was read; being at least 1 by then, it keeps the condition true. A colour beyond the
        // limit is left to the readers below.
        if (crack_image_value(ctx.pdoc(), layer.image, v) || background_image_attachment(layer.attachment, v) ||
            background_gradient(grad, v) ||
            (n_colors < max_colors && color_value(colors[n_colors], v, ctx.pstyle()) && ++n_colors)) {
            values.prune(1);
            continue;
        }
        // No prune here: crack_image_positions has already removed one to four values.
        if (crack_image_positions(layer, values)) continue;
        image_repeat_ev repeat; // a value it does not take would clear the repeat read before
        if (repeat.set(values)) {
            layer.repeat = repeat;
            continue;
        }
        break; // no reader takes it: the rest is ignored
    }
    return n_colors;
}

} // namespace

// True means that the value is an image value, not that an image was found: with no document, out
// becomes empty and the answer is still true. When the answer is false, out is untouched.
bool crack_image_value(document* doc, image_ref& out, V v) {
    if (is_none_value(v)) {
        out.set_null();
        return true;
    }
    if (v.is_string()) {
        tool::wchars t = v.get_chars();
        // The units of a string choose how it is registered; a string with other units is taken
        // only if it spells url(...).
        switch (v.units()) {
        case 7:
            out = doc ? doc->register_icon_image(utf8(t)) : image_ref();
            return true;
        case 6:
            out = doc ? doc->register_path_image(utf8(t)) : image_ref();
            return true;
        case V::STRING_URL:
            out = registered(doc, utf8(t));
            return true;
        default:
            break;
        }
        // A string that spells url(...): its inside as it stands, quotes included.
        if (t.length >= 5 && t.starts_with(tool::wchars(u"url(")) && t.last() == u')') {
            // For "url(a.png)", ten characters long, this takes positions 4 up to 9, "a.png";
            // "url()" gives an empty address.
            out = registered(doc, utf8(t.sub(4, t.length - 1)));
            return true;
        }
        return false;
    }
    const tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
    if (!f) return false;
    int n = f->params.size();
    if (f->name == tool::wchars(u"image-map") && (n == 1 || n == 2)) {
        // A call with one parameter gets an empty part.
        tool::ustring map = f->params.value(0).get(u""), part = n == 2 ? f->params.value(1).get(u"") : tool::ustring();
        out = doc ? doc->register_image_fragment(map, part) : image_ref();
        return true;
    }
    if (f->name == tool::wchars(u"url") && n == 1) {
        out = registered(doc, utf8(f->params.value(0).get(u"").chars()));
        return true;
    }
    return false;
}

// Keywords become percentages, 0, 50% or 100%, whatever the axis; the caller decides which
// coordinate it is filling. out is written only on success.
bool image_position(size_v& out, const V& v) {
    size_v s;
    if (s.set(v, size_v::AS_DIP)) {
        out = s;
        return true;
    }
    int32_t pr = -1;
    if (is_text(v, u"left") || is_text(v, u"top"))
        pr = 0;
    else if (is_text(v, u"center"))
        pr = 50000;
    else if (is_text(v, u"right") || is_text(v, u"bottom"))
        pr = 100000;
    if (pr < 0) return false;
    out = size_v(pr, size_v::PR);
    return true;
}

bool image_positions(size_v& x, size_v& y, const V& a, const V& b) {
    // A vertical keyword in front or a horizontal one behind means that the order is reversed:
    // "top 20%" gives x = 20% and y = 0. Without such a keyword the first value is x.
    bool swap = is_text(a, u"top") || is_text(a, u"bottom") || is_text(b, u"left") || is_text(b, u"right");
    size_v nx, ny;
    if (!image_position(nx, swap ? b : a) || !image_position(ny, swap ? a : b)) return false;
    x = nx;
    y = ny;
    return true;
}

// Takes the longest form that fits the front of the values. On success all four edges of the layer
// are replaced, those not given by auto; on failure neither the layer nor the slice changes.
bool crack_image_positions(rect_style::image_def& layer, tool::slice<V>& values) {
    edges ed;
    size_t n = values.length, used = 0;
    if (n >= 4) {
        edge_t e0 = edge_of(values[0]), e2 = edge_of(values[2]);
        // Two edges with offsets: "right 10px bottom 20px" sets right and bottom and leaves left
        // and top auto. is_offset comes first so that keywords and bare numbers other than 0 fall
        // through to the four-position form.
        if (e0 != NO_EDGE && e2 != NO_EDGE && is_offset(values[1]) && is_offset(values[3]) &&
            read_offset(ed.e[e0], values[1]) && read_offset(ed.e[e2], values[3]))
            used = 4;
        else {
            edges four;
            // Four plain positions run top, right, bottom, left, so "1px 2px 3px 4px" puts 4px in
            // left. They go into a separate object because the attempt may fail after some were
            // read.
            if (image_position(four.e[TOP], values[0]) && image_position(four.e[RIGHT], values[1]) &&
                image_position(four.e[BOTTOM], values[2]) && image_position(four.e[LEFT], values[3])) {
                ed = four;
                used = 4;
            } else
                ed = edges(); // "left top no-repeat red": read what is a position below
        }
    } else if (n == 3) {
        // The place of the offset tells which value is the edge: the first in "right 10px center",
        // the second in "center bottom 20px", which gives left 50% and bottom 20px. In "10px 20px
        // red" the first value is no edge, so the pair is read below.
        if (is_offset(values[1])) {
            if (edge_offset_position(ed, values[0], values[1], values[2])) used = 3;
        } else if (is_offset(values[2])) {
            if (edge_offset_position(ed, values[1], values[2], values[0])) used = 3;
        }
    }
    if (!used) used = one_or_two(ed, values);
    if (!used) return false;
    values.prune(used);
    layer.left = ed.e[LEFT];
    layer.top = ed.e[TOP];
    layer.right = ed.e[RIGHT];
    layer.bottom = ed.e[BOTTOM];
    return true;
}

bool area_size_value(size_v& width, size_v& height, tool::slice<V>& values) {
    if (!values.length) return false;
    const V& first = values[0];
    // 0 stands for neither keyword, which needs both constants to be nonzero. Besides the text, a
    // length that already holds the keyword is accepted.
    int keyword = is_text(first, u"contain") ? V::CONTAIN : is_text(first, u"cover") ? V::COVER : 0;
    if (first.type() == V::T_LENGTH && first.units() == size_v::KEYWORD &&
        (first.raw() == V::CONTAIN || first.raw() == V::COVER))
        keyword = int(first.raw());
    if (keyword) {
        // The keyword goes into both lengths; area_size_value_string prints it only when it finds
        // it in both.
        width = height = size_v(keyword, size_v::KEYWORD);
        values.prune(1);
        return true;
    }
    size_v w, h;
    if (!w.set(first, size_v::AS_DIP)) return false;
    width = w;
    values.prune(1);
    // The second length is optional: in "50% no-repeat" the height becomes auto and "no-repeat"
    // stays in the slice for the caller.
    if (values.length && h.set(values[0], size_v::AS_DIP)) {
        height = h;
        values.prune(1);
    } else
        height = auto_length;
    return true;
}

tool::ustring area_size_value_string(const size_v& width, const size_v& height) {
    if (width.is_undefined() && height.is_undefined()) return tool::ustring();
    if (width.is_keyword(V::CONTAIN) && height.is_keyword(V::CONTAIN)) return tool::ustring(u"contain");
    if (width.is_keyword(V::COVER) && height.is_keyword(V::COVER)) return tool::ustring(u"cover");
    tool::ustring s = width.to_string();
    s += u" ";
    s += height.to_string();
    return s;
}

bool background_image_attachment(code_v& out, const V& v) {
    // The printed form (style::to_value) reads back.
    if (v.type() == V::T_ENUM) return image_attachment_from_value(out, v);
    // The index is the stored code, so the order must match the cases in
    // background_image_attachment_string.
    static const char16_t* const names[] = {u"scroll", u"fixed", u"local"};
    for (int i = 0; i < 3; ++i)
        if (is_text(v, names[i])) {
            out = code_v(i);
            return true;
        }
    return false;
}

tool::ustring background_image_attachment_string(code_v code) {
    if (code.is_inherit()) return tool::ustring(u"scroll");
    if (!code.is_defined()) return tool::ustring();
    switch (code.raw()) {
    case 0:
        return tool::ustring(u"scroll");
    case 1:
        return tool::ustring(u"fixed");
    case 2:
        return tool::ustring(u"local");
    default:
        return tool::ustring();
    }
}

bool image_frame_no_value(code_v& out, const V& v) {
    // Integers are stored as they are and share the codes of the keywords: 1 is the same as
    // "first", 0 as "animate", -1 as "last" and -2 as "current". image_frame_no_string therefore
    // prints a given 1 as "first", but 5 as "5".
    if (v.type() == V::T_INT) {
        out = code_v(v.get_int());
        return true;
    }
    int code;
    if (is_text(v, u"first"))
        code = 1;
    else if (is_text(v, u"last"))
        code = -1;
    else if (is_text(v, u"current"))
        code = -2;
    else if (is_text(v, u"animate"))
        code = 0;
    else
        return false;
    out = code_v(code);
    return true;
}

tool::ustring image_frame_no_string(code_v code) {
    if (code.is_inherit()) return tool::ustring(u"inherit");
    if (!code.is_defined()) return tool::ustring();
    switch (code.raw()) {
    case 0:
        return tool::ustring(u"animate");
    case 1:
        return tool::ustring(u"first");
    case -1:
        return tool::ustring(u"last");
    case -2:
        return tool::ustring(u"current");
    default: {
        tool::ustring s;
        return s.format(u"%d", code.raw());
    }
    }
}

void four_color_gradient(tool::value_handle<gradient>& out, const gool::color_v (&c)[4]) {
    // The colours are the corners clockwise from the top left. Red, red, blue, blue runs from top
    // to bottom; red, blue, blue, red runs from left to right; four equal colours count as top to
    // bottom. Any other set is no linear gradient, and out keeps what it had.
    bool top_to_bottom = c[0] == c[1] && c[2] == c[3];
    if (!top_to_bottom && !(c[0] == c[3] && c[1] == c[2])) return;
    auto* g = new linear_gradient();
    g->start = {size_v(0, size_v::PR), size_v(0, size_v::PR)};
    g->end = top_to_bottom ? length_point{size_v(0, size_v::PR), size_v(100000, size_v::PR)}
                           : length_point{size_v(100000, size_v::PR), size_v(0, size_v::PR)};
    g->stops.push(gradient_stop{c[0], 0.0f});
    // c[2] is the far colour in both directions. With positions 0 and 1 given, the stops need no
    // fix_stops.
    g->stops.push(gradient_stop{c[2], 1.0f});
    out = g;
}

void background(const element_context& ctx, style& st, tool::slice<V> values) {
    reset_layer(st.background);
    st.background_color = gool::color_v(0xFFFFFFFF);
    st.background_gradient = null_gradient::shared();
    gool::color_v colors[4];
    // The corner gradient comes after the reading, so when four colours make one it replaces a
    // gradient given in the same shorthand.
    if (read_layer(ctx, st.background, st.background_gradient, colors, 4, values) == 4)
        four_color_gradient(st.background_gradient, colors);
    // The first colour also becomes the plain background colour when four were given; with none
    // read, the value set above stays.
    if (!colors[0].is_undefined()) st.background_color = colors[0];
}

void foreground(const element_context& ctx, style& st, tool::slice<V> values) {
    reset_layer(st.foreground);
    st.foreground_color = gool::color_v(0xFFFFFFFF);
    st.foreground_gradient = null_gradient::shared();
    gool::color_v color;
    // The count is 0 or 1 here, so it doubles as the test; a second colour is not read as one.
    if (read_layer(ctx, st.foreground, st.foreground_gradient, &color, 1, values)) st.foreground_color = color;
}

void list_style(const element_context& ctx, style* st, tool::slice<V> values) {
    if (!st) return;
    for (const V& v : values) {
        // This test must come before crack_image_value, which also takes "none" and would clear
        // the image instead of the type.
        if (is_none_value(v)) {
            st->list_style_type = code_v(0);
            continue;
        }
        if (crack_image_value(ctx.pdoc(), st->list_style_image, v)) continue;
        if (list_style_position_from_value(st->list_style_position, v)) continue;
        // The result is dropped, so a value that no reader takes is skipped and the loop goes on.
        // Nothing is reset beforehand: parts that are not mentioned keep their values.
        list_style_type_from_value(st->list_style_type, v);
    }
}

} // namespace html
