// Attribute changes: storing, the per-attribute hooks, restyling what
// depends on the attribute, language/theme/direction notices, and the
// lookups that tell whether style depends on an attribute.
#include "gool/name.h"
#include "html/behaviors/ctl.h"
#include "html/css/stock_styles.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_prop_list.h"
#include "html/dom/context.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/view/view.h"

namespace html {

namespace {

bool is_null_style(const style* s) { return !s || s == element::null_style(); }

// Whether the class value (words cut at U+0020, as the matcher cuts them)
// holds the word.
bool has_class_word(tool::wchars value, tool::wchars word) {
    size_t from = 0;
    for (size_t k = 0; k <= value.length; ++k)
        if (k == value.length || value[k] == u' ') {
            if (tool::wchars(value.start + from, k - from) == word) return true;
            from = k + 1;
        }
    return false;
}

// Found in the bag or in the bags nested in it, tested left of a '~': the
// attribute, or for the class one of the words that came or went with the
// change from `before` to `after`.
bool bag_reads_from_later_siblings(const style_bag* bag, unsigned name, tool::wchars before, tool::wchars after) {
    if (!bag) return false;
    if (bag->later_sibling_attributes.exists(name)) return true;
    if (symbol_id(name) == ATTR_CLASS)
        for (const tool::ustring& word : bag->later_sibling_classes)
            if (has_class_word(before, word.chars()) != has_class_word(after, word.chars())) return true;
    const auto& sets = bag->named_sets.elements();
    for (int i = sets.size() - 1; i >= 0; --i)
        if (bag_reads_from_later_siblings(sets[i].get(), name, before, after)) return true;
    return false;
}

// Drops the styles of the siblings after the element whose selectors may
// read the attribute, changed from `before`: the next one through '+' (or
// '~'), and every later one when a '~' rule tests it (for the class, a word
// that came or went).
void drop_later_sibling_styles(element& el, unsigned name, tool::wchars before, view* v, bool removal) {
    element* next = el.next_sibling_element();
    if (!next) return;
    if (!is_null_style(next->style.get())) {
        next->drop_styles(v);
        if (removal) next->get_style_no_cache(*v, nullptr);
    }
    const document* d = el.doc();
    const int at = el.atts.find(name);
    const tool::wchars after = at >= 0 ? el.atts.at(at).value.chars() : tool::wchars();
    if (!bag_reads_from_later_siblings(d ? d->get_style_bag() : nullptr, name, before, after) &&
        !bag_reads_from_later_siblings(application::stock_styles(), name, before, after))
        return;
    for (element* e = next->next_sibling_element(); e; e = e->next_sibling_element())
        if (!is_null_style(e->style.get())) e->drop_styles(v);
}

// Restyles after an attribute change that style rules may depend on: the
// element (its subtree when deep) and the siblings after it whose selectors
// may read this one. Inside a batch (mutator_rq refusing) nothing is queued:
// the batch restyles the element when it ends, but not its subtree nor its
// later siblings, whose styles are dropped here. `before` is the value the
// change replaced (of the class; empty for other attributes).
// An element outside any document (made by script, not yet inserted) has
// no style or layout to drop: it is styled when it joins one.
void restyle_for_attr(element& el, unsigned name, tool::wchars before, view* given, bool removal) {
    if (!el.doc()) return;
    bool deep = false;
    if (!el.is_sensitive_attr(name, deep)) return;
    view* v = given;
    if (!v) {
        v = el.pview();
        if (!v) return;
    } else if (!v->mutator_rq(&el, 4)) {
        if (deep) el.drop_layout_tree(v, true);
        drop_later_sibling_styles(el, name, before, v, false);
        return;
    }
    element* t = el.text_container(true);
    if (!t) t = &el;
    v->refresh(t, recti());
    // Selectors of the subtree read a class too, but a new class mostly
    // changes colours: the subtree's styles go, and each element whose new
    // style changes its box queues its own layout change when the update
    // resolves it again. A highlighted row lays nothing out again.
    const bool relayout = deep && symbol_id(name) != ATTR_CLASS;
    if (relayout)
        el.drop_layout_tree(v, true);
    else
        el.drop_styles(v);
    v->add_to_update(t, relayout ? CHANGE_MODEL : CHANGE_REDRAW);
    drop_later_sibling_styles(el, name, before, v, removal);
}

// Found in the bag or, last first, in the bags nested in it.
bool bag_uses(const style_bag* bag, unsigned name, bool& deep) {
    if (!bag) return false;
    if (bag->attributes.find(name, deep)) return true;
    const auto& sets = bag->named_sets.elements();
    for (int i = sets.size() - 1; i >= 0; --i)
        if (bag_uses(sets[i].get(), name, deep)) return true;
    return false;
}

// The style variable of the element's computed style, by attribute name.
bool style_variable(const element* el, unsigned name, tool::value& out) {
    const style* st = el->get_style();
    return st && st->variables.get(name, out);
}

// Language and theme reach text shaping and the theme's images: the layout
// is built again and the subtree told.
void relayout_for(element& el, view* v, void (element::*notify)(view*)) {
    if (!v) return;
    el.drop_layout_tree(v, false);
    (el.*notify)(v);
}

} // namespace

bool element::set_attr(unsigned name, tool::wchars value, view* v) {
    unsigned id = symbol_id(name);
    // The same style text again still drops what was set at run time.
    const bool restyle = id == ATTR_STYLE && inline_rules;
    // Rules reading a class from an earlier sibling care which words changed.
    const tool::ustring before = id == ATTR_CLASS ? atts.get(name) : tool::ustring();
    if (!atts.set(name, value) && !restyle) return false;
    if (id == ATTR_STYLE) inline_rules = nullptr;
    if (!is_connected()) return true;
    tool::handle<element> self(this);
    bool r = on_set_attr(id, value);
    if (is_positioned_attr(name)) {
        view* pv = v ? v : pview();
        if (!pv) return r;
        pv->add_to_update(this, CHANGE_DIMENSION);
    } else {
        restyle_for_attr(*this, name, before.chars(), v, false);
    }
    if (view* nv = v ? v : pview()) notify_attribute_change(*nv, name);
    return r;
}

void element::note_id() {
    if (atts.find(ATTR_ID) >= 0)
        if (document* d = doc()) d->note_id(this);
}

bool element::remove_attr(unsigned name, view* v) {
    tool::ustring old = atts.get(name);
    if (!atts.remove(name)) return false;
    unsigned id = symbol_id(name);
    if (id == ATTR_STYLE) inline_rules = nullptr;
    if (!is_connected()) return true;
    tool::handle<element> self(this);
    bool r = on_remove_attr(id, old.chars());
    restyle_for_attr(*this, name, old.chars(), v, true);
    if (view* nv = v ? v : pview()) notify_attribute_change(*nv, name);
    return r;
}

bool element::set_attributes(context& ctx, const attribute_bag& bag, bool with_id) {
    view* v = ctx.pview();
    bool changed = false;
    for (int i = atts.size() - 1; i >= 0; --i) {
        if (i >= atts.size()) continue; // a hook removed more than one
        const attribute_bag::item& it = atts.items[i];
        if (symbol_id(it.name) == ATTR_ID && !with_id) continue;
        if (bag.exists(it.name)) continue;
        if (remove_attr(it.name, v)) changed = true;
    }
    for (int i = bag.size() - 1; i >= 0; --i) {
        const attribute_bag::item& it = bag.items[i];
        if (symbol_id(it.name) == ATTR_ID && !with_id) continue;
        if (set_attr(it.name, it.value.chars(), v)) changed = true;
    }
    return changed;
}

void element::notify_attribute_change(view& v, unsigned name) {
    for (tool::handle<ctl> c(behavior); c; c = c->next) c->on_attr_change(v, this, name);
}

bool element::on_set_attr(unsigned id, tool::wchars value) {
    kind->on_attribute_change(*this);
    kind->on_attr_change(*this, id, false);
    view* v = pview();
    switch (id) {
    case ATTR_STYLE: flags |= STYLE_ATTR_SET; return true;
    case ATTR_ID:
        if (document* d = doc()) d->note_id(this);
        return true;
    case ATTR_HREF:
        state = value.length ? state | STATE_LINK : state & ~STATE_LINK;
        return true;
    case ATTR_TYPE:
        // The value survives the change of input type.
        if (v) {
            tool::value val;
            if (v->get_element_native_value(this, val, 1)) {
                drop_style(nullptr);
                get_style(*v, nullptr);
                v->set_element_native_value(this, val, 1);
            }
        }
        return true;
    case ATTR_DISABLED:
        state = atts.get_bool(ATTR_DISABLED) ? state | STATE_DISABLED : state & ~STATE_DISABLED;
        return true;
    case ATTR_READONLY:
        state = atts.get_bool(ATTR_READONLY) ? state | STATE_READONLY : state & ~STATE_READONLY;
        return true;
    case ATTR_LANG:
    case ATTR_DIR:
        relayout_for(*this, v, &element::on_lang_change);
        return true;
    case ATTR_THEME:
        relayout_for(*this, v, &element::on_theme_change);
        return true;
    default: return false;
    }
}

bool element::on_remove_attr(unsigned id, tool::wchars old_value) {
    kind->on_attribute_change(*this);
    kind->on_attr_change(*this, id, true);
    view* v = pview();
    switch (id) {
    case ATTR_ID: return true; // the id table drops the entry when it next meets it
    case ATTR_HREF: state &= ~STATE_LINK; return true;
    case ATTR_LANG:
        relayout_for(*this, v, &element::on_lang_change);
        return true;
    case ATTR_DISABLED: state &= ~STATE_DISABLED; return true;
    case ATTR_READONLY: state &= ~STATE_READONLY; return true;
    case ATTR_THEME:
        relayout_for(*this, v, &element::on_theme_change);
        return true;
    default: return false;
    }
}

namespace {

// Clears the cache (when given), tells each behavior, then the child elements.
template <typename HOOK, typename RECURSE>
void notify_subtree(element& el, view* v, tool::ustring element_rare::*cache, HOOK hook, RECURSE recurse) {
    if (cache && el.rare) (*el.rare).*cache = tool::ustring();
    if (!v) v = el.pview();
    if (v)
        for (tool::handle<ctl> c(el.behavior); c; c = c->next) hook(*c, *v);
    for (element* c = el.first_element(); c; c = el.next_child(c)) recurse(*c, v);
}

} // namespace

void element::on_lang_change(view* v) {
    notify_subtree(*this, v, &element_rare::lang, [this](ctl& c, view& w) { c.on_lang_change(w, this); },
                   [](element& c, view* w) { c.on_lang_change(w); });
}

void element::on_theme_change(view* v) {
    notify_subtree(*this, v, &element_rare::theme, [this](ctl& c, view& w) { c.on_theme_change(w, this); },
                   [](element& c, view* w) { c.on_theme_change(w); });
}

void element::on_dir_change(view* v) {
    notify_subtree(*this, v, nullptr, [this](ctl& c, view& w) { c.on_dir_change(w, this); },
                   [](element& c, view* w) { c.on_dir_change(w); });
}

// ---- sensitivity and lookups

bool element::is_sensitive_attr(unsigned name, bool& deep) const {
    deep = false;
    document* d = doc();
    bool used = bag_uses(d ? d->get_style_bag() : nullptr, name, deep);
    if (!used) used = bag_uses(application::stock_styles(), name, deep);
    unsigned id = symbol_id(name);
    switch (id) {
    // What selectors and layout read of the whole subtree.
    case 1: case 2: case 7: case 13: case 18: case 19: case 20: case 22: case 23: case 24:
    case 25: case 26: case 27: case 28: case 32: case 33: case 35: case 66: case 70: case 71:
    case 72: case 73: case 124:
        deep = true;
        return true;
    // What only the element's own presentation reads.
    case 4: case 16: case 17: case 21: case 34: case 96: case 97: case 98: case 99: case 100:
    case 101: case 102: case 103: case 104: case 105: case 106: case 111: case 112: case 119:
    case 120:
        return true;
    default: break;
    }
    if (used) return true;
    if (generated) return is_used_by_style_content(this, gool::name::symbol_name(name).chars());
    return false;
}

bool element::is_positioned_attr(unsigned name) {
    unsigned id = symbol_id(name);
    return id == ATTR_WIDTH || id == ATTR_HEIGHT || id == ATTR_X || id == ATTR_Y;
}

namespace {

// attr() chains may name each other: a bounded number of hops.
constexpr int max_hops = 32;

// find_setting at one element; -1 when the chain grew too long.
int find_setting_at(const element* el, tool::chars name, bool skip_empty, tool::ustring& text, tool::value& var,
                    int hops) {
    const unsigned sym = gool::name::symbol(name);
    if (el->atts.get(sym, text) && !(skip_empty && text.chars().is_empty()))
        return element::SETTING_ATTRIBUTE;
    if (!style_variable(el, sym, var)) return element::SETTING_ABSENT;
    bool parent_attr = false;
    if (const tool::value* arg = attr_argument(var, parent_attr))
        if (const element* from = attr_source(el, parent_attr)) {
            if (hops >= max_hops) return -1;
            const tool::string n(arg->get(u""));
            tool::value inner;
            int r = find_setting_at(from, n.chars(), skip_empty, text, inner, hops + 1);
            if (r == element::SETTING_VARIABLE) var = inner;
            if (r != element::SETTING_ABSENT) return r;
        }
    return element::SETTING_VARIABLE;
}

// Text reads as an attribute does ("no", "off" and "false" are false).
bool value_as_bool(const tool::value& v) {
    if (!v.is_string()) return v.get_bool(true);
    tool::wchars t = v.get_chars();
    return !(t == u"no" || t == u"off" || t == u"false");
}

bool bool_attr_or_var(const element* el, tool::chars name, bool& out, int hops) {
    unsigned sym = gool::name::symbol(name);
    unsigned char t = el->atts.get_tristate(sym);
    if (t != 255) {
        out = t != 0;
        return true;
    }
    tool::value var;
    if (!style_variable(el, sym, var)) return false;
    bool parent_attr = false;
    if (const tool::value* arg = attr_argument(var, parent_attr)) {
        const element* from = attr_source(el, parent_attr);
        if (!from || hops >= max_hops) return false;
        tool::string n(arg->get(u""));
        return bool_attr_or_var(from, n.chars(), out, hops + 1);
    }
    out = value_as_bool(var);
    return true;
}

} // namespace

element::SETTING_SOURCE element::find_setting(tool::chars name, bool skip_empty, tool::ustring& text,
                                              tool::value& var) const {
    int r = find_setting_at(this, name, skip_empty, text, var, 0);
    return r < 0 ? SETTING_ABSENT : SETTING_SOURCE(r);
}

bool element::get_attr_or_var(tool::chars name, tool::ustring& out) const {
    tool::value var;
    switch (find_setting(name, false, out, var)) {
    case SETTING_ATTRIBUTE: return true;
    case SETTING_VARIABLE: out = var.get(u""); return true;
    default: return false;
    }
}

bool element::get_bool_attr_or_var(tool::chars name, bool& out) const {
    return bool_attr_or_var(this, name, out, 0);
}

} // namespace html
