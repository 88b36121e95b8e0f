// Inline style and run-time style changes: the element's own declaration map
// (its style attribute and every property set on it at run time), which
// enters the cascade last, and the style variables set on the element.
#include "gool/name.h"
#include "html/css/element_context.h"
#include "html/css/properties.h"
#include "html/css/property_text.h"
#include "html/css/style.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/dom/context.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/inline_style.h"
#include "html/dom/side_data.h"
#include "html/view/view.h"
#include "tool/function_value.h"

namespace html {

namespace {

constexpr unsigned PROPERTY_ZOOM = 240;

template <typename F> struct edit_fn : style_edit {
    F fn;
    explicit edit_fn(F f) : fn(f) {}
    bool operator()(style_prop_map& map) override { return fn(map); }
};
template <typename F> edit_fn<F> make_edit(F f) { return edit_fn<F>(f); }

// Distinct style attributes a document keeps parsed; past this many, the
// maps no element holds any more are dropped.
constexpr int max_inline_maps = 512;

// A document's parsed style attributes by their text, kept in its side data
// (url() values resolve against the base URL, so a new base empties it).
class inline_maps_holder : public tool::resource_x<inline_maps_holder> {
public:
    tool::string base;
    tool::dictionary<tool::ustring, tool::handle<style_prop_map>> maps;
};

inline_maps_holder& inline_maps_of(document& d) {
    inline_maps_holder* found = nullptr;
    find_side_data<inline_maps_holder>(d, [&](const inline_maps_holder* h) {
        found = const_cast<inline_maps_holder*>(h);
        return true;
    });
    if (!found) {
        found = new inline_maps_holder();
        d.side_data_for_write().push(tool::handle<tool::resource>(found));
    }
    if (!(found->base == d.base_url())) {
        found->maps.clear();
        found->base = d.base_url();
    }
    return *found;
}

// The shared map of the style attribute's text.
tool::handle<style_prop_map> inline_style_map(document& d, tool::wchars text) {
    inline_maps_holder& cache = inline_maps_of(d);
    tool::ustring key(text);
    tool::handle<style_prop_map> map;
    if (cache.maps.find(key, map)) return map;
    if (cache.maps.size() >= max_inline_maps) {
        tool::dictionary<tool::ustring, tool::handle<style_prop_map>> kept;
        for (const auto& it : cache.maps)
            if (it.value->get_ref_count() > 1) kept[it.key] = it.value;
        // Still half full: most maps are in use, and the cache starts again.
        if (kept.size() >= max_inline_maps / 2) kept.clear();
        cache.maps = std::move(kept);
    }
    map = new style_prop_map();
    parse_style_prop_list(&d, map.get(), text);
    cache.maps[key] = map;
    return map;
}

} // namespace

bool element::cloack_style_attribute() {
    // Parsed once: the map then also holds what is set at run time, until a
    // new style attribute releases it.
    if (inline_rules) return false;
    tool::ustring text;
    if (!atts.get(ATTR_STYLE, text)) return false;
    if (document* d = doc()) {
        inline_rules = inline_style_map(*d, text.chars());
    } else {
        inline_rules = new style_prop_map();
        parse_style_prop_list(nullptr, inline_rules.get(), text.chars());
    }
    // The attribute stays: serialising, cloning and comparing elements (the
    // editors' values, splits and joins) read the author's declarations there.
    flags &= ~STYLE_ATTR_SET;
    return true;
}

style_prop_map& own_inline_rules(element& el) {
    if (!el.inline_rules)
        el.inline_rules = new style_prop_map();
    else if (el.inline_rules->get_ref_count() > 1)
        el.inline_rules = new style_prop_map(*el.inline_rules);
    return *el.inline_rules;
}

bool same_inline_rules(element& el, const element& sib) {
    if (el.inline_rules == sib.inline_rules) return true;
    // Equal style attributes parse into one shared map: the sibling's says
    // whether this element's attribute, parsed now, gives the same one.
    document* d = el.doc();
    if (el.inline_rules || !sib.inline_rules || !d || !d->styles_enabled) return false;
    return el.cloack_style_attribute() && el.inline_rules == sib.inline_rules;
}

bool element::update_a_style(view* v, document* d, style_edit& edit, bool only_existing) {
    cloack_style_attribute();
    if (!inline_rules && only_existing) return false;
    tool::handle<style_prop_map> map(&own_inline_rules(*this));
    if (!edit(*map)) return false;
    STYLE_CHANGE_TYPE kind = map->max_change;
    drop_style(v);
    if (v && map->needs_layout_check) check_layout(*v);
    enqueue_style_change(v, kind);
    return true;
}

void element::set_style_attribute(unsigned property, tool::wchars text) {
    document* d = doc();
    if (!d) return;
    view* v = d->pview();
    tool::ustring t(text);
    auto edit = make_edit([&](style_prop_map& map) {
        if (property == PROPERTY_ZOOM) drop_layout_tree(v, false);
        (void)parse_attribute_value(d, map, property, t);
        return true;
    });
    update_a_style(v, d, edit, false);
}

void element::set_style_attribute(unsigned property, const tool::value& val) {
    document* d = doc();
    if (!d) return;
    view* v = d->pview();
    auto edit = make_edit([&](style_prop_map& map) {
        if (property == PROPERTY_ZOOM) drop_layout_tree(v, false);
        // note: the map turns list objects into arrays of their items.
        return map.set(property, val);
    });
    update_a_style(v, d, edit, false);
}

void element::remove_style_attribute(unsigned property) {
    document* d = doc();
    if (!d) return;
    auto edit = make_edit([&](style_prop_map& map) { return map.set(property, tool::value()); });
    update_a_style(d->pview(), d, edit, true);
}

void element::remove_style_attributes() {
    if (!inline_rules) return;
    // Else the next style would parse the declarations again.
    atts.remove(ATTR_STYLE);
    tool::handle<style_prop_map> map = inline_rules;
    inline_rules = nullptr;
    document* d = doc();
    view* v = d ? d->pview() : nullptr;
    // note: the map goes in every case; only a view hears of it.
    if (!v || map->max_change == CHANGE_NONE) return;
    v->refresh(this, recti());
    v->add_to_update(this, map->max_change);
    clear_style();
}

void element::set_style_attributes(context& ctx, const style_prop_list& list) {
    view* v = ctx.pview();
    bool zoom = false;
    // In list order: the map keeps the last declaration of a property.
    auto edit = make_edit([&](style_prop_map& map) {
        bool changed = false;
        for (const style_prop_list::item& it : list.declarations) {
            if (it.id == PROPERTY_ZOOM) zoom = true;
            changed = map.set(it.id, it.val) || changed;
        }
        if (zoom) drop_layout_tree(v, false);
        return changed;
    });
    update_a_style(v, ctx.pdoc(), edit, false);
}

html::style* element::apply_a_style(view& v, document* d, bool notify) {
    if (!cascaded_style->private_flag) cascaded_style = html::style::create(cascaded_style.get());
    if (inline_rules) {
        element_context ctx(&v, this, cascaded_style.get());
        inline_rules->apply_to(ctx, *cascaded_style, 127, false);
    }
    if (notify)
        on_style_changed(v, d);
    else
        style = cascaded_style;
    return cascaded_style.get();
}

bool element::set_style_variable(view* v, tool::chars name, const tool::value& val, bool restyle) {
    if (!own_vars_for_write().set(gool::name::symbol(name), val)) return false;
    if (!v) {
        drop_layout_tree(nullptr, false);
        return true;
    }
    v->refresh(this, recti());
    if (restyle || is_color_value(val)) {
        reset_styles(*v);
        v->refresh(this, recti());
    } else {
        drop_layout_tree(v, false);
        enqueue_style_change(v, CHANGE_LAYOUT);
    }
    return true;
}

bool element::set_style_variables(view* v, const tool::dictionary<tool::string, tool::value, 11>& vars) {
    if (vars.size() == 0) {
        drop_styles(v);
        enqueue_style_change(v, CHANGE_REDRAW);
        return false;
    }
    int changed = 0, colours = 0;
    for (const auto& it : vars.items())
        if (own_vars_for_write().set(gool::name::symbol(it.key), it.value)) {
            ++changed;
            if (is_color_value(it.value)) ++colours;
        }
    if (changed && v) v->refresh(this, recti());
    STYLE_CHANGE_TYPE kind = CHANGE_REDRAW;
    if (changed == colours) {
        drop_styles(v);
    } else {
        drop_layout_tree(v, false);
        kind = CHANGE_LAYOUT;
    }
    enqueue_style_change(v, kind);
    return changed > 0;
}

bool element::get_var(const element_context& ctx, unsigned name, tool::value& out, const html::style* st) const {
    if (own_vars().get(name, out)) return true;
    if (st && st->variables.get(name, out)) return true;
    if (style && style->variables.get(name, out)) return true;
    const element* p = owner_or_parent();
    return p && parent_get_var(ctx, p, name, out);
}

bool parent_get_var(const element_context& ctx, const element* el, unsigned name, tool::value& out) {
    for (; el; el = el->owner_or_parent()) {
        if (el->own_vars().get(name, out)) return true;
        // An ancestor still being determined answers with what it has.
        const html::style* st = el->style.get();
        view* v = ctx.pview();
        if (v && st == element::null_style() && !(el->flags & element::DETERMINING_STYLE))
            st = const_cast<element*>(el)->get_style(*v, ctx.pdoc());
        if (st && st->variables.get(name, out)) return true;
    }
    return false;
}

} // namespace html
