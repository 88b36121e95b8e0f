#include "html/css/style_bag.h"
#include <algorithm>
#include <cstring>
#include "html/css/element_context.h"
#include "html/css/style.h"
#include "html/css/style_def.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/side_data.h"
#include "html/view/view.h"
#include "tool/eval/conduit.h"
#include "tool/pool.h"

namespace html {

namespace {

constexpr unsigned ALL_PARTS = 127;

// The set an element's subtree uses: its style-set-base name when its
// appearance is none, else its style-set name.
tool::string effective_set_name(const element* e) {
    const style* st = e->style.get();
    if (!st) return tool::string();
    if (st->appearance.is_defined() && st->appearance.raw() == 1) return st->style_set_base;
    return st->style_set;
}

bool pseudo_element_set(int32_t p) {
    return p != 0 && p != style_def::PSEUDO_NONE && p != int32_t(0x80000001u);
}

// Evaluates the condition again; true when its answer changed.
bool media_changed(context& c, tool::eval::conduit* cond) {
    view* v = c.pview();
    if (!v) return false;
    bool before = cond->result;
    v->eval_media_query(c.pdoc(), cond);
    return cond->result != before;
}

} // namespace

style_bag::style_bag(style_bag* parent) : pool(new tool::handle_pool<style>(128)), parent(parent) {}

style_bag::~style_bag() {
    clear();
    attributes.clear();
    key_frames.clear();
    mixins.clear();
    constants.clear();
    named_sets.clear();
    rules.clear();
    delete pool;
}

void style_bag::clear() {
    rule_counter = 0;
    pool->clear();
    named_sets.clear();
    rules.clear();
}

void style_bag::reset() {
    clear();
    constants.clear();
    mixins.clear();
    key_frames.clear();
}

tool::value style_bag::get_const(tool::chars name) const {
    tool::ustring key(name);
    for (const style_bag* b = this; b; b = b->parent) {
        int i = b->constants.get_index(key);
        if (i >= 0) return b->constants[i]->value;
    }
    return tool::value();
}

bool style_bag::add_const(const tool::string& name, const tool::value& v,
                          const tool::string& origin_key) {
    bool created = false;
    tool::handle<const_def>& slot = constants.get_ref(tool::ustring(name), created);
    if (!created) return false;
    slot = new const_def();
    slot->name = name;
    slot->value = v;
    slot->origin_key = origin_key;
    return true;
}

bool style_bag::resolve(tool::wchars name, tool::value& out) {
    out = get_const(tool::string(name).chars());
    return !out.is_undefined();
}

style_bag* style_bag::get_named_set(tool::chars name) const {
    int i = named_sets.get_index(tool::string(name));
    return i < 0 ? nullptr : named_sets[i].get();
}

unsigned style_bag::rules_for(element* e, element* scope, style_list& list) {
    unsigned matched = 0;
    for (const tool::handle<style_def>& rule : rules) {
        if (!rule->match(e, scope)) continue;
        ++matched;
        ++rule->use_counter;
        if (pseudo_element_set(rule->pseudo_element) && !e->pseudo_element_tag())
            list.pseudo_elements |=
                unsigned(rule->pseudo_element); // the element learns what it needs
        else if (rule->mark)
            list.char_mark_rules.push(
                style_list::item{ALL_PARTS, tool::handle<style_prop_bag>(rule.get())});
        else
            list.push(rule.get(), ALL_PARTS);
    }
    return matched;
}

bool style_bag::style_set_rules_for(element* e, style_list& list, const tool::string& set_name) {
    element* p = e->parent_element();
    if (!p) return false;
    element* scope = e;
    tool::string name = set_name;
    bool any = false;
    while (!name.is_empty()) {
        bool top = false;
        while (effective_set_name(p) == name) {
            scope = p;
            p = p->parent_element();
            if (!p) {
                top = true;
                break;
            }
        }
        if (style_bag* set = get_named_set(name.chars())) {
            set->rules_for(e, scope, list);
            any = true;
        }
        if (top) break;
        name = effective_set_name(p);
    }
    return any;
}

unsigned style_bag::forced_style_set_rules_for(element* e, document* d,
                                               const style_set_holder* holder, style_list& list) {
    element* p = e->parent_element();
    if (!p) return 0;
    element* scope = e;
    unsigned sets = 0;
    for (const style_set_holder* h = holder; h;) {
        bool top = false;
        for (;;) {
            const style_set_holder* ph = p->forced_style_set();
            if (!(ph == h || (ph && h->bag && ph->bag == h->bag))) break;
            scope = p;
            p = p->parent_element();
            if (!p) {
                top = true;
                break;
            }
        }
        style_bag* set = h->bag.get();
        if (!set && d) {
            set = d->get_named_style_set(h->name.chars());
            view* v = d->pview();
            if (!set && v) {
                if (!d->load_style(h->url)) {
                    v->debug_printf(2, 2, "failed to load set %s from %s\n", h->name.c_str(),
                                    h->url.c_str());
                } else if (!(set = d->get_named_style_set(h->name.chars()))) {
                    v->debug_printf(2, 2, "@set %s not found in %s\n", h->name.c_str(),
                                    h->url.c_str());
                }
                if (!set && d->get_style_bag()) {
                    // An empty set under the name: later lookups find it and
                    // neither report nor load again.
                    tool::handle<style_bag> empty(new style_bag(d->get_style_bag()));
                    d->get_style_bag()->named_sets(h->name) = empty;
                }
            }
            h->bag = set;
        }
        if (set) {
            set->rules_for(e, scope, list);
            ++sets;
        }
        if (top) break;
        h = p->forced_style_set();
    }
    return sets;
}

tool::handle<style> style_bag::style_for(tool::wchars name, ui_state state, element* e) {
    style_list list;
    for (const tool::handle<style_def>& rule : rules) {
        if (rule->state_mask && (rule->state_mask & state.bits) != rule->state_mask) continue;
        if (rule->attr_conditions.is_empty()) continue;
        const style_def::attr_condition& c = rule->attr_conditions[0];
        if (c.op == '~' && c.value.chars() == name) list.push(rule.get(), ALL_PARTS);
    }
    if (list.items.is_empty()) return nullptr;
    tool::handle<style> st(style::create());
    element_context ctx(nullptr, e);
    for (const style_list::item& it : list.items)
        it.bag->apply_to(ctx, *st, it.parts, false);
    return (*pool)[pool->intern(st.get())];
}

void style_bag::add_rule(const tool::string& origin_key, style_def* rule,
                         style_prop_list* declarations) {
    rule->sequence_no = ++rule_counter;
    rule->origin_key = origin_key;
    rule->declarations = declarations;
    rule->level = level;
    rules.push(tool::handle<style_def>(rule));
    for (const style_def* c = rule; c; c = c->prev.get())
        for (int i = c->attr_conditions.size() - 1; i >= 0; --i)
            attributes(c->attr_conditions[i].attr) = true;
}

void style_bag::reorder() {
    std::sort(rules.begin(), rules.end(),
              [](const tool::handle<style_def>& a, const tool::handle<style_def>& b) {
                  return cmp_style_defs(a.get(), b.get());
              });
}

void style_bag::remove_styles(element* e) {
    tool::string key = e->sequential_id();
    if (key.is_empty()) return; // it would match every key
    for (int i = rules.size() - 1; i >= 0; --i)
        if (rules[i]->origin_key.chars().starts_with(key.chars())) rules.remove(i);
    for (int i = constants.size() - 1; i >= 0; --i) {
        tool::handle<const_def> c = constants[i];
        if (c->origin_key.chars().starts_with(key.chars()))
            constants.remove(tool::ustring(c->name));
    }
}

bool style_bag::check_media_expressions_change(context& c) {
    for (const tool::handle<style_def>& rule : rules)
        if (rule->media && media_changed(c, rule->media.get())) return true;
    for (const tool::handle<style_bag>& set : named_sets.elements())
        if (set && set->check_media_expressions_change(c)) return true;
    return false;
}

bool cmp_style_defs(const style_def* a, const style_def* b) {
    unsigned ai = 0, ac = 0, at = 0, bi = 0, bc = 0, bt = 0;
    style_def::specificity(a, ai, ac, at);
    style_def::specificity(b, bi, bc, bt);
    if (ai != bi) return ai < bi;
    if (ac != bc) return ac < bc;
    if (at != bt) return at < bt;
    if (a->level != b->level) return a->level < b->level;
    // Unsigned bytes: the keys of late sheets (0x7F and up) sort last.
    size_t al = size_t(a->origin_key.length()), bl = size_t(b->origin_key.length());
    int k = std::memcmp(a->origin_key.c_str(), b->origin_key.c_str(), std::min(al, bl));
    if (k != 0) return k < 0;
    if (al != bl) return al < bl;
    return a->sequence_no < b->sequence_no;
}

tool::handle<mixin> find_mixin(style_bag* bag, tool::wchars name) {
    tool::ustring key(name);
    for (style_bag* b = bag; b; b = b->parent) {
        int i = b->mixins.get_index(key);
        if (i >= 0) return b->mixins[i];
    }
    return nullptr;
}

} // namespace html
