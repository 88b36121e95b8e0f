#include "html/css/style_bag.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "html/behaviors/passport.h"
#include "html/css/element_context.h"
#include "html/css/style.h"
#include "html/css/style_def.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/side_data.h"
#include "html/view/iwindow.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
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

std::u16string_view view_of(tool::wchars w) { return std::u16string_view(w.start, w.length); }

// The candidate positions of one rules_for call; nested calls stack theirs
// above it.
thread_local std::vector<uint32_t> candidates;
// One bit a rule position, to put several candidate runs in order without
// sorting; stacked like the candidates.
thread_local std::vector<uint64_t> candidate_bits;

} // namespace

struct style_bag::rule_index {
    using positions = std::vector<uint32_t>;
    const tool::handle<style_def>* head = nullptr; // the array indexed
    int count = -1;
    positions any; // tried by every element
    std::unordered_map<std::u16string_view, positions> ids, classes;
    std::unordered_map<unsigned, positions> attrs, tags;
    // Every id some compound of a rule names, its negations included; an
    // [id] condition anywhere tests them all.
    std::unordered_set<std::u16string_view> named_ids;
    bool every_id = false;

    void note_ids(const style_def* r) {
        for (const style_def* c = r; c; c = c->prev.get()) {
            if (!c->id.chars().is_empty()) named_ids.insert(view_of(c->id.chars()));
            for (const style_def::attr_condition& a : c->attr_conditions)
                if (symbol_id(a.attr) == ATTR_ID) every_id = true;
            if (c->negations) note_ids(c->negations.get());
        }
    }

    void build(const tool::array<tool::handle<style_def>>& rules) {
        head = rules.head();
        count = rules.size();
        for (int i = 0; i < count; ++i) {
            const style_def* r = rules[i].get();
            note_ids(r);
            // A condition evaluated before the compound's own tests, or a
            // pseudo-element tested through its owner: every element tries it.
            if (r->media || r->pseudo_element != style_def::PSEUDO_NONE) {
                any.push_back(uint32_t(i));
                continue;
            }
            if (!r->id.chars().is_empty()) {
                ids[view_of(r->id.chars())].push_back(uint32_t(i));
                continue;
            }
            const style_def::attr_condition* cls = nullptr;
            for (const style_def::attr_condition& c : r->attr_conditions)
                if (c.op == '~' && symbol_id(c.attr) == ATTR_CLASS) {
                    cls = &c;
                    break;
                }
            if (cls) {
                classes[view_of(cls->value.chars())].push_back(uint32_t(i));
                continue;
            }
            // Present, equal, equal ignoring case: tests the element lacking
            // the attribute always fails.
            unsigned attr = 0;
            for (const style_def::attr_condition& c : r->attr_conditions)
                if ((c.op == 0 || c.op == '=' || c.op == '#') && symbol_id(c.attr)) {
                    attr = symbol_id(c.attr);
                    break;
                }
            if (attr) attrs[attr].push_back(uint32_t(i));
            else if (r->tag && r->tag != style_def::UNIVERSAL) tags[r->tag].push_back(uint32_t(i));
            else any.push_back(uint32_t(i));
        }
    }
};

namespace {

style_bag* bag_of(eom_asset_t* a) { return static_cast<style_bag*>(a); }
long asset_add_ref(eom_asset_t* a) { return long(bag_of(a)->add_ref()); }
long asset_release(eom_asset_t* a) { return long(bag_of(a)->release()); }
bool asset_query(eom_asset_t* a, const char* name, void** out) {
    if (!name || std::strcmp(name, asset_interface_id) != 0) return false;
    if (out) {
        bag_of(a)->add_ref();
        *out = a;
    }
    return true;
}
// No members; the name is taken again at each request, since the atom
// exists only once the host API table is known.
eom_passport_t* asset_passport(eom_asset_t*) {
    static eom_passport_t pp{};
    pp.name = passport_atom("StyleSet");
    return &pp;
}
const eom_asset_class_t asset_class = {&asset_add_ref, &asset_release, &asset_query, &asset_passport};

} // namespace

// A named set rarely holds sets, constants, mixins or key frames of its own,
// and the stock sheets make sixty-odd sets: their tables start small.
style_bag::style_bag(style_bag* parent)
    : named_sets(parent ? 4 : 32), parent(parent), constants(parent ? 4 : 32), mixins(parent ? 4 : 32),
      key_frames(parent ? 4 : 32) {
    isa = &asset_class;
}

style_bag* style_bag::of(eom_asset_t* asset) {
    return asset && asset->isa == &asset_class ? static_cast<style_bag*>(asset) : nullptr;
}

style_bag::~style_bag() {
    clear();
    attributes.clear();
    later_sibling_attributes.clear();
    later_sibling_classes.clear();
    key_frames.clear();
    mixins.clear();
    constants.clear();
    named_sets.clear();
    rules.clear();
    delete pool;
    delete index;
}

tool::handle_pool<style>& style_bag::style_pool() {
    if (!pool) pool = new tool::handle_pool<style>(128);
    return *pool;
}

void style_bag::rules_changed() {
    delete index;
    index = nullptr;
}

const style_bag::rule_index& style_bag::indexed_rules() {
    if (index && (index->head != rules.head() || index->count != rules.size())) rules_changed();
    if (!index) {
        index = new rule_index();
        index->build(rules);
    }
    return *index;
}

void style_bag::clear() {
    rule_counter = 0;
    if (pool) pool->clear();
    named_sets.clear();
    rules.clear();
    rules_changed();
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

bool style_bag::tests_id(tool::wchars id) {
    const rule_index& ix = indexed_rules();
    return ix.every_id || ix.named_ids.contains(view_of(id));
}

unsigned style_bag::rules_for(element* e, element* scope, style_list& list) {
    // A rule whose rightmost compound names an id, a class, an attribute or a
    // tag that the element lacks fails before matching marks anything on the
    // element, so leaving it out changes nothing. The rest are tried in order.
    const rule_index& ix = indexed_rules();
    size_t mark = candidates.size();
    auto add = [](const rule_index::positions& p) { candidates.insert(candidates.end(), p.begin(), p.end()); };
    add(ix.any);
    int n = 1;
    auto add_key = [&](const auto& map, const auto& key) {
        if (map.empty()) return;
        auto it = map.find(key);
        if (it == map.end()) return;
        add(it->second);
        ++n;
    };
    if (!ix.ids.empty()) {
        int i = e->atts.find(ATTR_ID);
        if (i >= 0) add_key(ix.ids, view_of(e->atts.at(i).value.chars()));
    }
    if (!ix.classes.empty())
        for (tool::wchars w : e->atts.class_words) add_key(ix.classes, view_of(w));
    if (!ix.attrs.empty())
        for (const attribute_bag::item& a : e->atts.items)
            if (a.spelling.is_empty() && symbol_id(a.name)) add_key(ix.attrs, symbol_id(a.name));
    add_key(ix.tags, e->tag_id());
    if (n > 1) {
        // The runs are each in order; a position may come twice (a class
        // written twice). Set a bit per position and read them back in order.
        size_t base = candidate_bits.size(), words = (size_t(rules.size()) + 63) / 64;
        candidate_bits.resize(base + words, 0);
        uint64_t* bits = candidate_bits.data() + base;
        for (size_t c = mark; c < candidates.size(); ++c) bits[candidates[c] >> 6] |= uint64_t(1) << (candidates[c] & 63);
        size_t out = mark;
        for (size_t w = 0; w < words; ++w)
            for (uint64_t b = bits[w]; b; b &= b - 1)
                candidates[out++] = uint32_t(w * 64 + size_t(std::countr_zero(b)));
        candidates.resize(out);
        candidate_bits.resize(base);
    }
    // Matching first, keeping the matches in place of the candidates, so
    // that the list grows once.
    size_t end = mark;
    for (size_t c = mark; c < candidates.size(); ++c)
        if (rules[int(candidates[c])]->match(e, scope)) candidates[end++] = candidates[c];
    unsigned matched = unsigned(end - mark);
    list.items.reserve(size_t(list.items.size()) + matched);
    for (size_t c = mark; c < end; ++c) {
        const tool::handle<style_def>& rule = rules[int(candidates[c])];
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
    candidates.resize(mark);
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
    tool::handle_pool<style>& p = style_pool();
    return p[p.intern(st.get())];
}

void style_bag::add_rule(const tool::string& origin_key, style_def* rule,
                         style_prop_list* declarations) {
    rule->sequence_no = ++rule_counter;
    rule->origin_key = origin_key;
    rule->declarations = declarations;
    rule->level = level;
    rules.push(tool::handle<style_def>(rule));
    rules_changed();
    // A class is one word of its attribute: only a change of that word can
    // change what a rule finds left of a '~'.
    auto note_read_by_later_siblings = [this](const style_def::attr_condition& c) {
        if (c.op != '~' || symbol_id(c.attr) != ATTR_CLASS) later_sibling_attributes(c.attr) = true;
        else if (later_sibling_classes.index_of(c.value) < 0) later_sibling_classes.push(c.value);
    };
    bool left_of_tilde = false;
    for (const style_def* c = rule; c; c = c->prev.get()) {
        left_of_tilde = left_of_tilde || c->sibling_combinator == 2;
        for (int i = c->attr_conditions.size() - 1; i >= 0; --i) {
            attributes(c->attr_conditions[i].attr) = true;
            if (left_of_tilde) note_read_by_later_siblings(c->attr_conditions[i]);
        }
        if (left_of_tilde)
            for (const style_def* n = c->negations.get(); n; n = n->prev.get())
                for (int i = n->attr_conditions.size() - 1; i >= 0; --i)
                    note_read_by_later_siblings(n->attr_conditions[i]);
    }
}

namespace {

// The specificity counts of one rule, taken once before sorting: the
// comparison would otherwise walk both chains at every step.
struct ranked_rule {
    unsigned ids = 0, conditions = 0, types = 0;
    style_def* rule = nullptr;
};

// cmp_style_defs after the specificity counts.
bool cmp_equal_specificity(const style_def* a, const style_def* b) {
    if (a->level != b->level) return a->level < b->level;
    // Unsigned bytes: the keys of late sheets (0x7F and up) sort last.
    size_t al = size_t(a->origin_key.length()), bl = size_t(b->origin_key.length());
    int k = std::memcmp(a->origin_key.c_str(), b->origin_key.c_str(), std::min(al, bl));
    if (k != 0) return k < 0;
    if (al != bl) return al < bl;
    return a->sequence_no < b->sequence_no;
}

bool cmp_ranked(const ranked_rule& a, const ranked_rule& b) {
    if (a.ids != b.ids) return a.ids < b.ids;
    if (a.conditions != b.conditions) return a.conditions < b.conditions;
    if (a.types != b.types) return a.types < b.types;
    return cmp_equal_specificity(a.rule, b.rule);
}

} // namespace

void style_bag::reorder() {
    int n = rules.size();
    if (n > 1) {
        std::vector<ranked_rule> ranked(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            ranked_rule& r = ranked[size_t(i)];
            r.rule = rules[i].get();
            style_def::specificity(r.rule, r.ids, r.conditions, r.types);
        }
        // A bag is sorted again after each sheet and set it takes: most
        // calls find it in order already.
        if (!std::is_sorted(ranked.begin(), ranked.end(), cmp_ranked)) {
            std::sort(ranked.begin(), ranked.end(), cmp_ranked);
            tool::array<tool::handle<style_def>> sorted;
            sorted.reserve_exact(size_t(n));
            for (const ranked_rule& r : ranked) sorted.push(tool::handle<style_def>(r.rule));
            rules.take(sorted);
        }
    }
    rules_changed();
}

void style_bag::remove_styles(element* e) {
    tool::string key = e->sequential_id();
    if (key.is_empty()) return; // it would match every key
    for (int i = rules.size() - 1; i >= 0; --i)
        if (rules[i]->origin_key.chars().starts_with(key.chars())) rules.remove(i);
    rules_changed();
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
    return cmp_equal_specificity(a, b);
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
