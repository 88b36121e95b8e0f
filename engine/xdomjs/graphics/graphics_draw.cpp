// Graphics members that paint whole objects (draw, drawImage) and open and
// close layers (pushLayer, popLayer).
#include <cmath>
#include "engine/xdomjs/graphics/graphics.h"
#include "engine/xdomjs/graphics/graphics_values.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/css/css_istream.h"
#include "html/css/filter_v.h"
#include "html/css/value_parser.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/paint/filter_graph.h"
#include "html/paint/style_painting.h"
#include "html/view/view.h"

namespace qjs {

namespace {

using pointf = gool::pointf;
using sizef = gool::sizef;
using rectf = gool::rectf;
using recti = gool::recti;
using A = hruntime;

// Option readers by the runtime's pre-made atoms: an undefined property
// takes the default.
struct options {
    JSContext* ctx;
    JSValueConst obj;
    // Indexed by the hruntime ATOM_ constants, so a name passed to the readers below is a position
    // in this table and not an atom itself.
    const uint32_t* atoms;
    // Anything but an object counts as no options at all; get() then yields undefined and each
    // reader falls back to its default.
    bool given() const { return JS_IsObject(obj); }
    hvalue get(unsigned name) const {
        return given() ? hvalue(JS_GetProperty(ctx, obj, atoms[name])) : hvalue(JS_UNDEFINED);
    }
    double number(unsigned name, double def) const {
        hvalue v = get(name);
        return JS_IsUndefined(v.get()) ? def : conv<double>::unwrap(ctx, v);
    }
    int integer(unsigned name, int def) const {
        hvalue v = get(name);
        return JS_IsUndefined(v.get()) ? def : conv<int>::unwrap(ctx, v);
    }
    bool flag(unsigned name, bool def) const {
        hvalue v = get(name);
        // JS_ToBool returns -1 when the conversion throws, so comparing with > 0 turns that case
        // into false.
        return JS_IsUndefined(v.get()) ? def : JS_ToBool(ctx, v.get()) > 0;
    }
    gool::argb colour(unsigned name) const {
        hvalue v = get(name);
        return JS_IsUndefined(v.get()) ? 0 : conv<gool::argb>::unwrap(ctx, v);
    }
};

// An opacity value as a byte: clamped to 0..1 (NaN is opaque) first.
uint8_t opacity_byte(double v) {
    // std::clamp hands NaN straight back, and converting NaN to uint8_t is undefined, so it has to
    // be replaced before the next line. The product is truncated: 0.5 gives 127.5 and then 127.
    if (std::isnan(v)) v = 1;
    return uint8_t(std::clamp(v, 0.0, 1.0) * 255);
}

// Places the layout so that the point x, y falls on the spot of the text box chosen by alignment,
// then draws it at the origin of a temporarily moved and scaled coordinate system. The state depth
// returned by push_state is what pop_states_to needs to undo both transforms.
void draw_text(xcontext& c, xgraphics* g, gool::graphics* s, gool::text_layout* t, const options& o) {
    float x = float(o.number(A::ATOM_X, 0)), y = float(o.number(A::ATOM_Y, 0));
    gool::argb fill = o.colour(A::ATOM_FILL);
    int alignment = o.integer(A::ATOM_ALIGNMENT, 0);
    sizef k = dips_scale(g->view.ptr());
    // Inverts the scale: with a dips_scale of 2, k becomes 0.5 and a layout box 200 wide is
    // measured as 100 for the alignment below.
    k = sizef(1 / k.x, 1 / k.y);
    sizef box = t->get_box();
    float w = std::fabs(box.x * k.x), h = std::fabs(box.y * k.y);
    pointf at(x, y);
    // Alignment numbers run like a numeric keypad. For 5, col and row are both 1, so the text
    // moves left by w / 2 and up by h / 2; for 9, col is 2 and row is 2, so it moves left by the
    // full w and y stays. Values outside 1..9, including the default 0, leave x, y as the top left
    // corner.
    if (alignment >= 1 && alignment <= 9) {
        int col = (alignment - 1) % 3, row = (alignment - 1) / 3; // row 0: bottom (1..3)
        at.x -= w * float(col) / 2;
        at.y -= row == 0 ? h : row == 1 ? h / 2 : 0;
    }
    g->on_draw();
    int depth = g->push_state();
    // The offset was computed from the already scaled w and h, so it is applied ahead of the scale
    // and must not be scaled again.
    s->translate(at);
    s->scale(k, pointf(0, 0));
    // A colour below 0x1000000 has a zero top byte, which is the alpha in argb, and is passed as
    // plain 0. A missing fill option takes the same route, since colour() returns 0 for it.
    s->draw(t, pointf(0, 0), fill >= 0x1000000 ? fill : 0);
    g->pop_states_to(depth);
    (void)c;
}

void draw_image_option(xgraphics* g, gool::graphics* s, gool::image* img, const options& o) {
    gool::sizei d = img->dim();
    float x = float(o.number(A::ATOM_X, 0)), y = float(o.number(A::ATOM_Y, 0));
    // Without width and height the image is drawn at its natural size.
    float w = float(o.number(A::ATOM_WIDTH, d.x)), h = float(o.number(A::ATOM_HEIGHT, d.y));
    g->on_draw();
    int sx = o.integer(A::ATOM_SRC_X, 0), sy = o.integer(A::ATOM_SRC_Y, 0);
    int sw = o.integer(A::ATOM_SRC_WIDTH, d.x), sh = o.integer(A::ATOM_SRC_HEIGHT, d.y);
    uint8_t op = opacity_byte(o.number(A::ATOM_OPACITY, 1));
    // Both rectangles are given by corners, so sizes are added to origins: a source x of 10 with a
    // source width of 20 spans 10 to 30.
    s->draw(img, rectf(pointf(x, y), pointf(x + w, y + h)), recti(gool::pointi(sx, sy), gool::pointi(sx + sw, sy + sh)), op);
}

} // namespace

// Tries the argument as a path, a text layout, an image and an element, in that order, and draws
// the first match; other values draw nothing and g is still returned. Each branch holds a handle
// to the object while drawing and calls on_draw before it touches the surface. The fill option is
// a flag for paths but a colour for text.
xgraphics* xgraphics_draw(xcontext& c, xgraphics* g, const hvalue& what, const hvalue& opts) {
    gool::graphics* s = g->get_gfx(c);
    if (!s) return g;
    options o{c.ctx, opts.get(), c.known_atoms()};
    if (gool::path* p = path_ptr_of(c.ctx, what)) {
        tool::handle<gool::path> hold(p);
        bool fill = o.flag(A::ATOM_FILL, false), stroke = o.flag(A::ATOM_STROKE, false);
        // No options object means both fill and stroke. With one, stroke alone gives an outline,
        // fill and stroke together give both, and an object naming neither, such as one with just
        // x and y, fills.
        if (!o.given()) fill = stroke = true;
        else fill = fill || !stroke;
        pointf at(float(o.number(A::ATOM_X, 0)), float(o.number(A::ATOM_Y, 0)));
        g->on_draw();
        s->translate(at);
        s->draw_path(p, stroke, fill);
        // No state is pushed in this branch; the opposite translation puts the origin back, so it
        // must stay paired with the one above.
        s->translate(pointf(-at.x, -at.y));
    } else if (gool::text_layout* t = text_ptr_of(c.ctx, what)) {
        tool::handle<gool::text_layout> hold(t);
        draw_text(c, g, s, t, o);
    } else if (gool::image* img = image_ptr_of(what)) {
        tool::handle<gool::image> hold(img);
        draw_image_option(g, s, img, o);
    } else if (html::node* n = node_ptr_of(c.ctx, what); n && n->is_element()) {
        tool::handle<html::element> el(static_cast<html::element*>(n));
        html::view* v = g->view.ptr();
        if (!v) return g;
        pointf at(float(o.number(A::ATOM_X, 0)), float(o.number(A::ATOM_Y, 0)));
        g->on_draw();
        int depth = g->push_state();
        sizef k = dips_scale(v);
        // The scale would otherwise remain on the surface after the element is drawn; the pop
        // below removes it.
        s->scale(sizef(1 / k.x, 1 / k.y), pointf(0, 0));
        el->draw(*v, s, gool::pointi(int(at.x), int(at.y)), true);
        g->pop_states_to(depth);
    }
    return g;
}

// The argument count is not passed, so a must point to at least eight values, with the absent ones
// not numbers. The forms are told apart by their last argument.
xgraphics* xgraphics_draw_image(xcontext& c, xgraphics* g, tool::handle<gool::image> img, const hvalue* a) {
    if (!img) return g;
    gool::graphics* s = g->get_gfx(c);
    if (!s) return g;
    gool::sizei d = img->dim();
    // Both readers count arguments from 1, so n(5) reads a[4].
    auto n = [&](int i) { return float(conv<double>::unwrap(c.ctx, a[i - 1])); };
    auto k = [&](int i) { return conv<int>::unwrap(c.ctx, a[i - 1]); };
    float dx, dy, dw = float(d.x), dh = float(d.y);
    int sx = 0, sy = 0, sw = d.x, sh = d.y;
    // The longest form has to be tested first, because a call with eight numbers would also
    // satisfy the two shorter tests. Here the source rectangle comes first and the destination
    // second; the four-number form is a destination rectangle and the two-number form a position
    // at natural size.
    if (c.is_number(a[7])) {
        dx = n(5), dy = n(6), dw = n(7), dh = n(8);
        sx = k(1), sy = k(2), sw = k(3), sh = k(4);
    } else if (c.is_number(a[3])) {
        dx = n(1), dy = n(2), dw = n(3), dh = n(4);
    } else if (c.is_number(a[1])) {
        dx = n(1), dy = n(2);
    } else {
        return g;
    }
    g->on_draw();
    gool::state_registers* r = s->registers();
    // Opacity comes from the current state registers here, not from an argument, and counts as 1
    // if there are none.
    uint8_t op = uint8_t(std::clamp(r ? r->opacity : 1.f, 0.f, 1.f) * 255);
    s->draw(img, rectf(pointf(dx, dy), pointf(dx + dw, dy + dh)), recti(gool::pointi(sx, sy), gool::pointi(sx + sw, sy + sh)),
            op);
    return g;
}

namespace {

uint8_t opacity_arg(float v) { return uint8_t(std::clamp(v * 255.f, 0.f, 255.f)); }

// A filter chain's value: a string, a function call or an array of them.
bool is_filter_value(xcontext& c, JSValueConst v) {
    tool::string text;
    return JS_IsArray(c.ctx, v) || c.is_string(v, text) || c.is_tuple(v);
}

// One item: a string is parsed as CSS for the document.
tool::value filter_item(xcontext& c, JSValueConst v) {
    if (!JS_IsString(v)) return conv<tool::value>::unwrap(c.ctx, v);
    tool::ustring text = to_wstring(c.ctx, v);
    html::document* d = c.pdoc();
    tool::string base = d ? d->base_url() : tool::string();
    html::css_istream in(text.chars(), base, 0);
    tool::value out;
    // Text that fails to parse becomes an empty value; make_filter still adds it to the list.
    if (!html::parse_value(d, base, in, out)) return tool::value();
    return out;
}

// Builds the filter list now but the graph later, when the returned function is called. A single
// value is treated as a list of one. The graphics' own element is used, or the context's document
// when it has none.
gool::filter_fn make_filter(xcontext& c, xgraphics* g, JSValueConst v) {
    html::filter_v filters;
    filters.list = new html::filter_v::list_t();
    if (JS_IsArray(c.ctx, v)) {
        for (const hvalue& item : conv<tool::array<hvalue>>::unwrap(c.ctx, v)) filters.list->items.push(filter_item(c, item));
    } else {
        filters.list->items.push(filter_item(c, v));
    }
    tool::handle<html::element> el(g->element.ptr());
    if (!el) el = c.pdoc();
    tool::weak_handle<html::view> view = g->view;
    // The view is captured weakly and looked up on each call, so the function returns false once
    // the view is gone. The element handle and the filters are captured by value, because the
    // locals they come from end with make_filter.
    return [view, el, filters](gool::filter_graph_builder* b) {
        html::view* v = view.ptr();
        return v && html::produce_filter_graph(*v, el, filters, b, false);
    };
}

bool number_of(xcontext& c, JSValueConst v, float& out) { return c.is_float(v, out); }

void rect_layer(xcontext& c, xgraphics* g, gool::graphics* s, int argc, JSValueConst* argv) {
    static const char* const names[] = {"x shall be a number", "y shall be a number", "width shall be a number",
                                        "height shall be a number"};
    float v[4];
    for (int i = 0; i < 4; ++i)
        if (!number_of(c, argv[i], v[i])) throw om::type_error(names[i]);
    uint8_t op = 255;
    gool::filter_fn filter;
    // The arguments after the rectangle are recognised by type, so opacity and filter may come in
    // either order. A later one of the same kind replaces the earlier, and values of other types
    // are ignored.
    for (int i = 4; i < argc; ++i) {
        float f;
        if (number_of(c, argv[i], f)) op = opacity_arg(f);
        else if (is_filter_value(c, argv[i])) filter = make_filter(c, g, argv[i]);
    }
    // Width and height become the far corner: 10, 20, 100, 50 spans (10, 20) to (110, 70).
    s->push_layer(rectf(pointf(v[0], v[1]), pointf(v[0] + v[2], v[1] + v[3])), op, filter);
}

// Keeps layer_count in step with layers opened through do_push_layer; xgraphics_pop_layer takes it
// down again. A push that failed must not be counted.
void count_layer(gool::graphics* s, bool opened) {
    if (!opened) return;
    if (gool::state_registers* r = s->registers()) ++r->layer_count;
}

uint8_t optional_opacity(xcontext& c, int argc, JSValueConst* argv, int i) {
    // A missing opacity means opaque, but one that is present and not a number throws, unlike in
    // rect_layer, which skips it.
    if (argc <= i) return 255;
    float f;
    if (!number_of(c, argv[i], f)) throw om::type_error("opacity shall be a float");
    return opacity_arg(f);
}

void box_layer(xcontext& c, xgraphics* g, gool::graphics* s, int argc, JSValueConst* argv) {
    uint8_t op = 255;
    gool::filter_fn filter;
    // The second argument may be an opacity or a filter, and the third is read as an opacity, so a
    // filter can be followed by one.
    if (argc > 1) {
        float f;
        if (number_of(c, argv[1], f)) op = opacity_arg(f);
        if (argc > 2 && number_of(c, argv[2], f)) op = opacity_arg(f);
        if (is_filter_value(c, argv[1])) filter = make_filter(c, g, argv[1]);
    }
    html::element* el = g->element.ptr();
    html::view* v = g->view.ptr();
    if (!el || !v) throw om::type_error("layer shape is applicable only to element's graphics");
    tool::string name = conv<tool::string>::unwrap(c.ctx, argv[0]);
    enum { border, padding, margin, client, content, background, none } kind = none;
    if (name == tool::chars("border-box")) kind = border;
    else if (name == tool::chars("padding-box")) kind = padding;
    else if (name == tool::chars("margin-box")) kind = margin;
    else if (name == tool::chars("client-box")) kind = client;
    else if (name == tool::chars("content-box") || name == tool::chars("inner-box")) kind = content;
    else if (name == tool::chars("background-area")) kind = background;
    else throw om::type_error("unknown box specifier");
    sizef k = dips_scale(v);
    // Element boxes count device pixels.
    s->scale(sizef(1 / k.x, 1 / k.y), pointf(0, 0));
    recti box;
    switch (kind) {
    case border: box = el->border_box(*v); break;
    case padding: box = el->padding_box(*v); break;
    case margin: box = el->margin_box(*v); break;
    case client: box = el->client_rect(*v); break;
    // The content box is the origin plus the element's dimensions.
    case content: box = recti(gool::pointi(0, 0), gool::pointi(el->dim().x, el->dim().y)); break;
    default: box = el->border_box(*v); break;
    }
    auto as_rectf = [](const recti& r) { return rectf(pointf(float(r.s.x), float(r.s.y)), pointf(float(r.e.x), float(r.e.y))); };
    if (kind != background) {
        s->push_layer(as_rectf(box), op, filter);
    } else if (filter) {
        s->push_layer(as_rectf(box), op, filter);
    } else {
        tool::handle<gool::path> outline;
        if (html::style* st = el->get_style(*v)) outline = html::background_outline(*v, s, *st, box, el);
        if (outline) count_layer(s, s->do_push_layer(outline.get(), 255));
        else s->push_layer(as_rectf(box), 255, {});
    }
    // Cancels the inverse scale set above: with k of 2, 0.5 times 2 is 1 again. The layer itself
    // stays open after the return.
    s->scale(k, pointf(0, 0));
}

} // namespace

// Picks the layer shape by argument count first, then by the type of the first argument. Four to
// six arguments always mean a rectangle, so a non-number among the first four throws there. An
// image needs at least its mode argument; alone it ends in the error.
xgraphics* xgraphics_push_layer(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
    gool::graphics* s = g->get_gfx(c);
    if (!s) return g;
    tool::array<hvalue> held = args_to_array(c.ctx, argc, argv);
    tool::string text;
    bool first_string = argc > 0 && c.is_string(argv[0], text);
    gool::path* p = argc > 0 ? path_ptr_of(c.ctx, argv[0]) : nullptr;
    gool::image* img = argc > 0 ? image_ptr_of(argv[0]) : nullptr;
    if (argc >= 4 && argc <= 6) {
        rect_layer(c, g, s, argc, argv);
    } else if ((argc == 1 || argc == 2) && p) {
        tool::handle<gool::path> hold(p);
        uint8_t op = optional_opacity(c, argc, argv, 1);
        count_layer(s, s->do_push_layer(p, op));
    } else if ((argc == 2 || argc == 3) && img) {
        tool::handle<gool::image> hold(img);
        bool mode = JS_ToBool(c.ctx, argv[1]) > 0;
        uint8_t op = optional_opacity(c, argc, argv, 2);
        tool::handle<gool::bitmap> mask = img->get_bitmap(s, img->dim());
        // If no bitmap is obtained, no layer is opened and the count stays as it was, without an
        // error.
        if (mask) count_layer(s, s->do_push_layer(mask.get(), mode, op));
    } else if (argc >= 1 && argc <= 3 && first_string) {
        box_layer(c, g, s, argc, argv);
    } else {
        throw om::type_error("unrecognized parameters");
    }
    return g;
}

xgraphics* xgraphics_pop_layer(xcontext& c, xgraphics* g) {
    gool::graphics* s = g->get_gfx(c);
    if (!s) return g;
    // The count drops just when a layer was really popped, and the check against zero keeps it
    // from going negative.
    if (s->do_pop_layer())
        if (gool::state_registers* r = s->registers(); r && r->layer_count > 0) --r->layer_count;
    return g;
}

} // namespace qjs
