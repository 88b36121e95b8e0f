// What getComputedStyle(element, pseudo) answers: an object that reads the
// target's style at each query, never cached. Box sizes, margins, paddings
// and offsets are used values in px, computed from the layout; every other
// property is the computed value. The object keeps only weak handles: once
// the view or the target is gone the used values are undefined. It is an
// asset of class "computed_style": one method, getPropertyValue, and every
// other name answered by its item getter.
#include <cmath>
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/runtime/global_object.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/behaviors/passport.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/layout/layout_data.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
#include "tool/value.h"

namespace qjs {

namespace {

struct computed_style : public ostrel::om::asset<computed_style> {
    tool::weak_handle<html::view> view;
    tool::weak_handle<html::element> target;
    static eom_passport_t* passport();
};

tool::value px(double dips) {
    double t = std::round(dips * 1000.0); // halves away from zero
    if (std::isnan(t)) t = 0;
    t = std::fmax(std::fmin(t, 2147483647.0), -2147483647.0);
    return tool::value::make_length(int(t), tool::value::PX);
}

// The property id of a script name: CSS names with "-", else camelCase.
int property_of(tool::chars name) {
    for (char ch : name)
        if (ch == '-') {
            unsigned id = html::cssa::lookup(name);
            return id == html::cssa::no_property ? -1 : int(id);
        }
    return cssa_from_camel_case(name);
}

// The used value of the property, or false when the computed one holds.
bool used_value(html::view& v, html::element& el, tool::chars name, tool::value& out) {
    auto is = [&](const char* n) { return name == tool::chars(n); };
    gool::sizei ppi = ppi_of(&v);
    auto dx = [&](int ppx) { return px(to_dips(ppx, ppi.x)); };
    const html::layout_data* ld = el.layout.get();
    auto side = [&](const char* const names[4], auto get) {
        for (int i = 0; i < 4; ++i)
            if (is(names[i])) {
                out = dx(ld ? get(i) : 0);
                return true;
            }
        return false;
    };
    if (is("width")) {
        html::recti b = el.content_box(v);
        out = px(to_dips(std::abs(b.e.x - b.s.x), ppi.x));
        return true;
    }
    if (is("height")) {
        html::recti b = el.content_box(v);
        out = px(to_dips(std::abs(b.e.y - b.s.y), ppi.y));
        return true;
    }
    auto known = [](int32_t x) { return x < -2147483646 ? 0 : x; };
    if (is("min-width")) return out = dx(ld ? known(ld->min_content_width) : 0), true;
    if (is("min-height")) return out = dx(ld ? known(ld->min_content_height) : 0), true;
    static const char* const margins[4] = {"margin-left", "margin-top", "margin-right", "margin-bottom"};
    static const char* const paddings[4] = {"padding-left", "padding-top", "padding-right", "padding-bottom"};
    if (side(margins, [&](int i) { return int(ld->margin[i]); })) return true;
    if (side(paddings, [&](int i) { return std::max(ld->padding_outer[i], ld->padding_inner[i]); })) return true;
    static const char* const offsets[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i)
        if (is(offsets[i])) {
            html::element* p = el.abs_pos_parent(v);
            if (!p) {
                out = tool::value();
                return true;
            }
            html::recti b = el.border_box(v, html::element::TO_VIEW), c = p->content_box(v, html::element::TO_VIEW);
            int d[4] = {b.s.x - c.s.x, b.s.y - c.s.y, c.e.x - b.e.x, c.e.y - b.e.y};
            out = dx(d[i]);
            return true;
        }
    return false;
}

// The value of the property named; false for a name that is no property.
bool lookup(computed_style& cs, tool::chars name, tool::value& out) {
    int id = property_of(name);
    if (id < 0) return false;
    tool::handle<html::view> v(cs.view.ptr());
    tool::handle<html::element> el(cs.target.ptr());
    out = tool::value();
    if (!v || !el || el->pview() != v.get()) return true;
    tool::string css = html::cssa::symbol_name(unsigned(id));
    if (used_value(*v, *el, css.chars(), out)) return true;
    out = el->get_style(*v, el->doc())->to_value(unsigned(id));
    return true;
}

computed_style* self_of(eom_asset_t* a) { return static_cast<computed_style*>(computed_style::self(a)); }

bool item_getter(eom_asset_t* a, const VALUE* key, VALUE* out) {
    const tool::value& k = html::passport_value(const_cast<VALUE*>(key));
    if (!k.is_string()) return false;
    tool::string name(k.get_chars());
    return lookup(*self_of(a), name.chars(), html::passport_value(out));
}

bool get_property_value(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    tool::value& result = html::passport_value(out);
    try {
        const tool::value& k = html::passport_arg(argc, argv, 0);
        tool::value v;
        if (k.is_string() && lookup(*self_of(a), tool::string(k.get_chars()).chars(), v))
            result = tool::value(v.get(u""));
        else
            result = tool::value(tool::ustring());
    } catch (const std::exception& e) {
        const tool::ustring message(tool::string(e.what()));
        result = tool::value(message.chars(), tool::value::STRING_ERROR);
    }
    return true;
}

eom_passport_t* computed_style::passport() {
    static eom_passport_t pp;
    static eom_method_def_t methods[1];
    static bool made = false;
    if (!made) {
        static const html::passport_method defs[1] = {{"getPropertyValue", 1, &get_property_value}};
        if (!html::fill_passport(pp, "computed_style", nullptr, 0, nullptr, defs, 1, methods)) return nullptr;
        pp.item_getter = &item_getter;
        made = true;
    }
    return &pp;
}

} // namespace

hvalue get_computed_style(xcontext& c, html::element* el, const hvalue& second) {
    if (!el) return hvalue(JS_UNDEFINED);
    html::element* target = el;
    if (JS_IsString(second.get())) {
        tool::string pseudo = conv<tool::string>::unwrap(c.ctx, second.get());
        if (!pseudo.is_empty()) {
            if (!el->generated) return hvalue(JS_UNDEFINED);
            if (pseudo == tool::string("before")) target = el->generated->before.get();
            else if (pseudo == tool::string("after")) target = el->generated->after.get();
            else if (pseudo == tool::string("marker")) target = el->generated->marker.get();
        }
    }
    auto* cs = new computed_style();
    cs->view = c.pview();
    cs->target = target;
    return hvalue(wrap_asset(c.ctx, cs));
}

} // namespace qjs
