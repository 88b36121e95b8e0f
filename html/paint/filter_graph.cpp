/*
 * Walks a list of filter functions and issues one builder call for each that it knows, and
 * recolours images with a tint. The list is walked twice by the same code: first without a
 * builder, when only the drop shadows are examined, then with it. A failure thus shows before the
 * builder has been touched. Arguments are resolved against the element, since lengths and colours
 * may depend on it.
 */
#include "html/paint/filter_graph.h"
#include "gool/filter_graph_builder.h"
#include "gool/image.h"
#include "html/css/element_context.h"
#include "html/css/filter_v.h"
#include "html/css/image_filters.h"
#include "html/css/pixels.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "tool/function_value.h"

namespace html {

namespace {

using V = tool::value;

// The length is resolved with a zero box as reference, since a filter argument has no box side to
// refer to.
float length_pixels(view& v, element* el, const element_context& ctx, const V& arg, bool css_pixels) {
    size_v len = ctx.length_value(arg);
    if (css_pixels) return pixels(v, el, len, {0, 0}).width_f();
    return dips(v, el, len, {0, 0}).width_f();
}

// Accepts a plain length value or a call to a function named length, which is still unevaluated
// here; ctx.length_value takes both.
bool is_length_arg(const V& a) {
    if (a.is_length()) return true;
    tool::function_value* f = a.type() == V::T_FUNCTION ? a.get_function() : nullptr;
    return f && f->name.chars() == tool::wchars(u"length");
}

// Lengths count by position, while a colour may stand anywhere and the last one wins. So "red 2px
// 3px 4px" and "2px 3px 4px red" both give offsets 2 and 3 and blur 4; lengths left out stay 0.
// Without a colour the element's own text colour is used, or opaque black if it has none.
bool drop_shadow(view& v, element* el, const element_context& ctx, const tool::function_value& f,
                 gool::filter_graph_builder* b, bool css_pixels) {
    gool::argb colour = 0xFF000000u;
    if (el && el->style && !el->style->color.is_undefined()) colour = el->style->color.to_argb();
    float len[4] = {0, 0, 0, 0};
    int n = 0;
    for (const V& a : filter_call_arguments(f)) {
        // A bare 0 without a unit passes as a length; another bare number does not and fails the
        // whole list.
        if (is_length_arg(a) || (a.type() == V::T_INT && a.get_int() == 0 && a.units() == 0)) {
            if (n == 4) return false; // a spread is read, a fifth length is not
            len[n++] = length_pixels(v, el, ctx, a, css_pixels);
        } else if (is_color_value(a))
            colour = ctx.color_value(a);
        else
            return false;
    }
    // The builder's drop shadow has no spread: colour, offsets and blur reach it.
    if (b) b->drop_shadow(colour, len[0], len[1], len[2]);
    return true;
}

// One pass over the list; without a builder it only checks the drop shadows.
bool walk(view& v, element* el, const filter_v& filters, gool::filter_graph_builder* b, bool css_pixels) {
    element_context ctx(v, el);
    tool::array<V> args;
    for (const V& item : filters.list->items) {
        tool::function_value* f = item.type() == V::T_FUNCTION ? item.get_function() : nullptr;
        if (!f) continue;
        tool::wchars name = f->name.chars();
        auto is = [&](const char16_t* s) { return name == tool::wchars(s); };
        if (is(u"drop-shadow")) {
            if (!drop_shadow(v, el, ctx, *f, b, css_pixels)) return false;
            continue;
        }
        // The checking pass ends here for other functions: only a drop shadow can make the walk
        // fail.
        if (!b) continue;
        // The array is shared by all items, so it is emptied first; only arguments without a key
        // are collected.
        args.clear();
        for (int i = 0; i < f->params.size(); ++i)
            if (f->params.key(i).is_undefined()) args.push(f->params.value(i));
        V first = args.is_empty() ? V() : args[0];
        // Whole numbers count as themselves, as other numbers do.
        float fraction = first.type() == V::T_INT ? float(first.get_int()) : fraction_value(first, 0);
        if (is(u"blur")) b->blur(length_pixels(v, el, ctx, first, css_pixels));
        else if (is(u"brightness")) b->brightness(fraction);
        else if (is(u"contrast")) b->contrast(fraction);
        else if (is(u"grayscale")) b->grayscale(fraction);
        else if (is(u"hue-rotate")) b->hue_rotate(value_to_radians(first, 0));
        else if (is(u"invert")) b->invert(1.0f); // the argument is ignored
        else if (is(u"opacity")) b->opacity(fraction);
        else if (is(u"saturate")) b->saturate(fraction);
        else if (is(u"sepia")) b->sepia(fraction);
    }
    return true;
}

} // namespace

// The shadows are checked first: a list that fails builds nothing, so its
// layer composes unfiltered.
bool produce_filter_graph(view& v, element* el, const filter_v& filters, gool::filter_graph_builder* b,
                          bool css_pixels) {
    // Nothing to build counts as success, not as a failed list.
    if (!filters.list || !b) return true;
    // The second walk runs only if the first returned true, so the builder never receives part of
    // a failing list.
    return walk(v, el, filters, nullptr, css_pixels) && walk(v, el, filters, b, css_pixels);
}

tool::handle<gool::image> tinted_image(gool::image* img, gool::argb tint) {
    if (!img) return nullptr;
    tool::handle<gool::image_filter_colorize> f(new gool::image_filter_colorize());
    f->color = tint;
    return img->transform(f.get());
}

} // namespace html
