// Selector matching. Tests run cheapest first (tag, id, attributes before the
// structural tests that walk siblings and children) and the first failure
// ends the match. Matching changes no record; it marks the elements it
// examines so that the document model knows which changes must restyle them.
#include "html/css/style_def.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/eval/conduit.h"
#include "tool/unicode.h"

namespace html {

namespace {

// The pseudo-element field value of an element's tag, 0 for ordinary elements.
int32_t pseudo_kind(const element* e) {
    unsigned t = e->pseudo_element_tag();
    return t ? int32_t(style_def::PSEUDO_BEFORE << (t - tag::BEFORE)) : 0;
}

element* owner_of(element* e) { return e->owner_or_parent(); }

// A compound with a pseudo-element tests a pseudo-element of that kind
// through its owner and refuses other kinds; an ordinary element stands for
// itself (a bag learns from the answer that the element needs one).
bool stands_for_pseudo_element(int32_t pseudo, element*& e) {
    if (pseudo == style_def::PSEUDO_NONE) return true;
    int32_t k = pseudo_kind(e);
    if (k == pseudo) {
        if (element* o = owner_of(e)) e = o;
        return true;
    }
    return k == 0;
}

// The record of the element being cascaded on this thread, if any.
thread_local place_record* recording = nullptr;

void mark_fast_match_disabled(element* e) {
    e->flags |= element::FAST_MATCH_DISABLED;
    if (element* p = e->parent.ptr()) p->flags |= element::POSITIONED_CHILDREN;
}

// A test of the siblings after the element whose answer a sibling added
// at the end may change.
void mark_end_dependent(element* e) {
    e->flags |= element::END_DEPENDENT;
    if (element* p = e->parent.ptr()) p->note_end_dependent(e);
}

bool equal_lower(tool::wchars a, tool::wchars b) {
    if (a.length != b.length) return false;
    for (size_t i = 0; i < a.length; ++i)
        if (tool::uctolower(a[i]) != tool::uctolower(b[i])) return false;
    return true;
}

bool has_word(tool::wchars value, tool::wchars word, bool ignore_case) {
    while (!value.is_empty()) {
        int sp = value.index_of(char16_t(' '));
        tool::wchars w(value.start, sp < 0 ? value.length : size_t(sp));
        if (ignore_case ? equal_lower(w, word) : w == word) return true;
        if (sp < 0) break;
        value.prune(size_t(sp) + 1);
    }
    return false;
}

bool attr_matches(const element* e, const style_def::attr_condition& c) {
    int i = e->atts.find(c.attr);
    tool::wchars value = i >= 0 ? e->atts.at(i).value.chars() : tool::wchars();
    tool::wchars want = c.value.chars();
    switch (c.op) {
    case 0: return i >= 0;
    case '=': return i >= 0 && value == want;
    case '#': return i >= 0 && equal_lower(value, want);
    case '~':
        if (symbol_id(c.attr) == ATTR_CLASS) {
            for (tool::wchars w : e->atts.class_words)
                if (w == want) return true;
            return false;
        }
        return has_word(value, want, false);
    case '%': return has_word(value, want, true);
    case '|': return match_first_token(c.value, tool::ustring(value), '-');
    case '^': return value.starts_with(want);
    case '$': return value.ends_with(want);
    case '*': return !want.is_empty() && value.index_of(want) >= 0;
    default: return true;
    }
}

// The position test of a stored (a, b) pair on a 0-based index. The offset b'
// is b - 1 for b >= 1 and b for b < 0; for b = 0 it is -1, so that
// :nth-child(0) selects nothing and 2n+0 selects the even positions.
bool nth_matches(int index, int32_t a, int32_t b) {
    int64_t bp = b >= 1 ? int64_t(b) - 1 : b < 0 ? int64_t(b) : -1;
    int64_t d = index - bp;
    if (a == 0) return index == bp;
    if (a > 0) return d >= 0 && d % a == 0;
    return d <= 0 && d % -int64_t(a) == 0;
}

// Whether e has an element child of the tag: exactly one, or at least one.
bool child_of_type(const element* e, unsigned t, bool exactly_one) {
    int n = 0;
    bool any_child = false;
    for (const tool::handle<node>& c : e->children) {
        if (!c->is_element()) continue;
        any_child = true;
        if (static_cast<element*>(c.get())->tag_id() == t) ++n;
    }
    return any_child && (exactly_one ? n == 1 : n >= 1);
}

bool sibling_of_type(const element* e, bool earlier) {
    unsigned t = e->tag_id();
    for (element* s = earlier ? e->prev_sibling_element() : e->next_sibling_element(); s;
         s = earlier ? s->prev_sibling_element() : s->next_sibling_element())
        if (s->tag_id() == t) return true;
    return false;
}

tool::wchars before_dash(tool::wchars s) {
    int d = s.index_of(char16_t('-'));
    return d < 0 ? s : tool::wchars(s.start, size_t(d));
}

bool lang_matches(tool::wchars want, const tool::ustring& lang) {
    tool::wchars have = lang.chars();
    int d = want.index_of(char16_t('-'));
    if (d < 0) return want == before_dash(have);
    int hd = have.index_of(char16_t('-'));
    tool::wchars have_tail = hd < 0 ? tool::wchars() : have.sub(size_t(hd) + 1, have.length);
    return before_dash(want) == before_dash(have) && want.sub(size_t(d) + 1, want.length) == have_tail;
}

bool theme_matches(tool::wchars want, const tool::ustring& theme) {
    tool::wchars have = theme.chars();
    int d = have.index_of(char16_t('-'));
    if (d < 0) return have == want;
    return want == have.sub(size_t(d) + 1, have.length) || want == tool::wchars(have.start, size_t(d));
}

} // namespace

bool style_def::match(element* e, element* scope, bool) {
    if (media) {
        document* d = e->doc();
        view* v = d ? d->pview() : nullptr;
        if (!v || !v->eval_media_query(d, media.get())) return false;
    }
    style_def* k = this;
    element* m = e;
    if (!step(k, m, scope)) return false;
    if (!k) return true;
    // Descendant walk: a proper ancestor of the element that matched the
    // compound on the right, never above the scope.
    element* limit = scope ? scope->parent_element() : nullptr;
    for (;;) {
        m = m->parent_element();
        if (!m || m == limit) return false;
        style_def* kk = k;
        element* mm = m;
        if (step(kk, mm, scope)) {
            if (!kk) return true;
            k = kk;
            m = mm;
        }
    }
}

bool style_def::step(style_def*& k, element*& m, element* scope) {
    if (!k->match_single(m, scope)) return false;
    if (pseudo_element != PSEUDO_NONE && pseudo_kind(m) == pseudo_element)
        if (element* o = owner_of(m)) m = o;
    style_def* l = k->prev.get();
    while (l) {
        if (l->sibling_combinator && m->parent_element()) {
            mark_fast_match_disabled(m);
            if (recording && recording->subject == m) recording->replayable = false;
            element* p = m->prev_sibling_element();
            if (l->sibling_combinator == 1) {
                if (!p) return false;
                p->flags |= element::SIBLING_DEPENDENT;
                if (!l->match_single(p, scope)) return false;
            } else {
                // The nearest matching sibling is taken; farther ones are not tried.
                for (; p; p = p->prev_sibling_element()) {
                    p->flags |= element::SIBLING_DEPENDENT;
                    if (l->match_single(p, scope)) break;
                }
                if (!p) return false;
            }
            m = p;
            k = l;
            mark_fast_match_disabled(m);
            l = k->prev.get();
            continue;
        }
        if (l->child_levels) {
            // "a > > b" is "a > b".
            element* parent = m->parent_element();
            if (!parent) {
                k = l;
                return true;
            }
            if (!l->match_single(parent, scope)) return false;
            m = parent;
            k = l;
            l = k->prev.get();
            continue;
        }
        k = l;
        return true;
    }
    k = nullptr;
    return true;
}

bool style_def::match_single(element* e, element* scope) {
    element* p = e;
    if (pseudo_element != PSEUDO_NONE && pseudo_kind(e) == pseudo_element)
        if (element* o = owner_of(e)) p = o;
    ui_state state;
    if (!state_mask && !(negations && negations->state_mask))
        state = p->state; // the stored word is enough when no state is tested
    else {
        state = p->get_state();
        if (scope && p == scope) state = state | ROOT_FLAG;
    }
    return match_single(e, state, scope);
}

bool style_def::match_single(element* e, ui_state state, element* scope) {
    if (!stands_for_pseudo_element(pseudo_element, e)) return false;
    return _match_single(e, state, scope, false) && !_match_single_negation(e, state, scope);
}

bool style_def::_match_single(element* e, ui_state state, element* scope, bool dependency_mode) {
    if (!stands_for_pseudo_element(pseudo_element, e)) return false;
    if (tag == UNIVERSAL) {
        if (pseudo_kind(e)) return false;
    } else if (tag && tag != e->tag_id())
        return false;
    if (has_bound_attributes && e->atts.at_names == 0) return false;
    if (!id.chars().is_empty()) {
        int i = e->atts.find(ATTR_ID);
        if (i < 0 || !(e->atts.at(i).value == id)) return false;
    }
    for (const attr_condition& c : attr_conditions)
        if (!attr_matches(e, c)) return false;

    if (tests_place()) {
        const bool yes = place_matches(e);
        if (!dependency_mode)
            if (place_record* r = recording; r && r->subject == e) r->answers.push({tool::handle<style_def>(this), yes});
        if (!yes) return false;
    }
    if (!lang.chars().is_empty() && !lang_matches(lang.chars(), e->get_lang())) return false;
    if (!theme.chars().is_empty() && !theme_matches(theme.chars(), e->get_theme())) return false;
    if (state_mask) {
        e->state_dependencies |= state_mask;
        if (state_mask & ROOT_FLAG) {
            if (scope ? e != scope : !e->is_document()) return false;
        }
        if (!dependency_mode) return (state.bits & state_mask) == state_mask;
        return (state_mask & state.bits & DEPENDENCY_MASK) != 0;
    }
    return true;
}

bool style_def::tests_place() const {
    return nth_child_set || nth_child_a || nth_child_b || nth_last_child_set || nth_last_child_a || nth_last_child_b ||
           (has_child_of_type && has_child_of_type < 0xFFFFFFFEu) ||
           (has_children_of_type && has_children_of_type < 0xFFFFFFFEu) || only_child || only_of_type ||
           first_of_type || last_of_type;
}

bool style_def::place_matches(element* e) {
    element* parent = e->parent_element();
    if (nth_child_set || nth_child_a || nth_child_b) {
        mark_fast_match_disabled(e);
        if (parent && !nth_matches(e->element_index_in_parent(), nth_child_a, nth_child_b)) return false;
    }
    if (nth_last_child_set || nth_last_child_a || nth_last_child_b) {
        mark_fast_match_disabled(e);
        const int from_end = parent ? parent->n_children() - e->element_index_in_parent() - 1 : 0;
        // Appending only moves the element away from the end: a fixed place
        // from the end already passed stays passed (":last-child" of every
        // line but the last).
        if (nth_last_child_a || from_end < nth_last_child_b) mark_end_dependent(e);
        if (parent && !nth_matches(from_end, nth_last_child_a, nth_last_child_b)) return false;
    }
    // A test of the children's types: children coming or going ask the
    // element again, as they do for ":empty".
    if (has_child_of_type && has_child_of_type < 0xFFFFFFFEu) {
        mark_fast_match_disabled(e);
        e->state_dependencies |= element::STATE_HAS_CHILDREN;
        if (!child_of_type(e, has_child_of_type, true)) return false;
    }
    if (has_children_of_type && has_children_of_type < 0xFFFFFFFEu) {
        mark_fast_match_disabled(e);
        e->state_dependencies |= element::STATE_HAS_CHILDREN;
        if (!child_of_type(e, has_children_of_type, false)) return false;
    }
    if (only_child) {
        mark_fast_match_disabled(e);
        if (!parent || parent->n_children() == 1) mark_end_dependent(e);
        if (!parent || e->element_index_in_parent() != 0 || parent->n_children() != 1) return false;
    }
    if (only_of_type) {
        mark_fast_match_disabled(e);
        const bool later = parent && sibling_of_type(e, false);
        if (!later) mark_end_dependent(e);
        if (!parent || sibling_of_type(e, true) || later) return false;
    }
    if (first_of_type) {
        mark_fast_match_disabled(e);
        if (!parent || sibling_of_type(e, true)) return false;
    }
    if (last_of_type) {
        mark_fast_match_disabled(e);
        const bool later = parent && sibling_of_type(e, false);
        if (!later) mark_end_dependent(e);
        if (!parent || later) return false;
    }
    return true;
}

place_record::place_record(element* e) : subject(e), outer(recording) { recording = this; }

place_record::~place_record() { recording = outer; }

bool place_record::holds_for(element* e, tool::slice<answer> answers) {
    for (const answer& a : answers)
        if (a.test->place_matches(e) != a.yes) return false;
    return true;
}

bool style_def::_match_single_negation(element* e, ui_state state, element* scope, bool) {
    for (style_def* n = negations.get(); n; n = n->prev.get())
        if (n->_match_single(e, state, scope, false) && !n->_match_single_negation(e, state, scope)) return true;
    return false;
}

bool style_def::depends_single(element* e, ui_state changed, element* scope) {
    bool own = (state_mask & changed.bits & DEPENDENCY_MASK) != 0;
    bool negated = negations && (negations->state_mask & changed.bits & DEPENDENCY_MASK) != 0;
    if (!own && !negated) return false;
    if (_match_single(e, changed, scope, true)) return true;
    return _match_single_negation(e, changed, scope);
}

} // namespace html
