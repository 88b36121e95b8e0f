// The element's behavior list, the requests its behaviors answer first, and
// the element's value.
#include <algorithm>
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/insert_html.h"
#include "html/dom/tag.h"
#include "html/layout/layout_class.h"
#include "html/view/event.h"
#include "html/view/request.h"
#include "html/view/view.h"

namespace html {

namespace {

// Keeps the element's behaviors in a singly linked list and puts requests to them in list order,
// the first that answers winning. Caret, selection, keyboard and accessibility requests share the
// walk in each_behavior, which tolerates behaviors leaving while they are asked. Focus combines
// state bits, the tabindex attribute and the behaviors' own answer. Values have defaults here,
// read from and written to attributes or text. Events and arrived data then travel the tree, down
// through each_ui_child or up through the parents.
bool listed(ctl* first, const ctl* c) {
    return ask_behaviors(first, [c](ctl& b) { return &b == c; });
}

// An optional sign, optional white space, then decimal digits to the end.
bool integer_text(tool::wchars t, int& out) {
    // The sign must come first: "- 5" reads as -5, but " -5" fails, because after the white space
    // only digits are accepted. Trailing white space fails too.
    size_t i = 0;
    bool negative = false;
    if (i < t.length && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    while (i < t.length && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
    if (i == t.length) return false;
    long long n = 0;
    for (; i < t.length; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        n = n * 10 + (t[i] - '0');
        // Testing after each digit keeps n far from overflowing. The bound is one above the
        // positive limit so that -2147483648 passes; 2147483648 without a sign is refused after
        // the loop.
        if (n > 0x80000000LL) return false; // past a 32-bit integer: stays text
    }
    if (!negative && n > 0x7FFFFFFFLL) return false;
    out = int(negative ? -n : n);
    return true;
}

bool is_number(const tool::value& v) { return v.type() == tool::value::T_INT || v.type() == tool::value::T_FLOAT; }

} // namespace

// ---- the list

bool element::attach_behavior(view& v, ctl* c) {
    if (!c) return false;
    // Attaching a listed behavior again succeeds without a second attach call, and keeps the list
    // free of a cycle.
    if (listed(behavior.get(), c)) return true;
    tool::handle<ctl> hold(c);
    c->next = nullptr;
    tool::handle<ctl>* link = &behavior;
    while (*link) link = &(*link)->next;
    *link = hold;
    // The behavior is already linked when attach runs, and a false result does not unlink it here.
    return c->attach(v, this);
}

unsigned element::behavior_count() const {
    unsigned n = 0;
    for (ctl* c = behavior.get(); c; c = c->next.get()) ++n;
    return n;
}

ctl* element::behavior_no(unsigned n) const {
    ctl* c = behavior.get();
    while (c && n--) c = c->next.get();
    return c;
}

ctl* element::get_behavior(int type, int second) const {
    ctl* found = nullptr;
    ask_behaviors(behavior.get(), [&](ctl& c) {
        const int t = c.get_type();
        // A second type of 0 means no alternative and is not compared.
        if (t == type || (second != 0 && t == second)) found = &c;
        return found != nullptr;
    });
    return found;
}

bool element::each_behavior(const std::function<bool(ctl*)>& f) {
    tool::handle<element> self(this);
    for (tool::handle<ctl> c = behavior; c;) {
        // The next link is saved before the call because f may detach c. With A, B, C and A
        // detaching itself, the walk goes on at B; if A stays, its current link is read again, so
        // a behavior appended meanwhile is asked too.
        tool::handle<ctl> after = c->next;
        if (f(c.get())) return true;
        // One that left the list lost its link: go on from where it was.
        c = listed(behavior.get(), c.get()) ? c->next : after;
    }
    return false;
}

tool::string element::behavior_name() const {
    // Only the first behavior in the list gives the name.
    const char* n = behavior ? behavior->behavior_name() : nullptr;
    return n ? tool::string(n) : tool::string();
}

bool element::get_caret_location(view& v, recti& r) {
    return each_behavior([&](ctl* c) { return c->get_caret_place(v, this, r); });
}

bool element::get_selection_location(view& v, recti& r) {
    return each_behavior([&](ctl* c) { return c->get_selection_place(v, this, r); });
}

selection_ctx* element::get_selection_ctx() const {
    // The nearest element wins: all behaviors of one element are asked before its parent's.
    for (const element* e = this; e; e = e->parent_element())
        for (tool::handle<ctl> c(e->behavior); c; c = c->next)
            if (selection_ctx* s = c->get_selection_ctx()) return s;
    return nullptr;
}

bool element::wants_keyboard(view& v, tool::string* out) {
    tool::handle<element> self(this);
    get_style(v);
    return each_behavior([&](ctl* c) { return c->wants_keyboard(this, out); });
}

// ---- focus

namespace {
// A state bit that takes the element out of the tab order only. is_focusable does not test it, so
// a focusable behavior can still make the element accept focus.
constexpr uint64_t no_tab_stop = 1ull << 60;

bool behavior_focusable(const element& e) {
    return ask_behaviors(e.behavior.get(), [&](ctl& c) { return c.focusable(&e); });
}

// Sign, white space, then the digits that follow; 0 without digits.
int32_t tab_number(tool::wchars t) {
    size_t i = 0;
    while (i < t.length && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.length && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    while (i < t.length && (t[i] == ' ' || t[i] == '\t')) ++i;
    // Reading stops at the first other character, so "12abc" gives 12 and "abc" gives 0. Large
    // numbers stick at 2147483647, which also keeps n from overflowing however long the text is.
    long long n = 0;
    for (; i < t.length && t[i] >= '0' && t[i] <= '9'; ++i)
        if ((n = n * 10 + (t[i] - '0')) > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
    return int32_t(negative ? -n : n);
}
} // namespace

int32_t element::tab_index() const {
    if (state & (STATE_NO_FOCUS | no_tab_stop)) return NO_TAB_INDEX;
    tool::ustring t;
    // The attribute overrides what the state or behaviors say, even when it holds no number and
    // reads as 0.
    if (atts.get(ATTR_TABINDEX, t)) return tab_number(t.chars());
    if (state & STATE_FOCUS_TARGET) return 0;
    return behavior_focusable(*this) ? 0 : NO_TAB_INDEX;
}

bool element::is_focusable(view& v) const {
    if (state & STATE_NO_FOCUS) return false;
    // Hidden and disabled elements are refused before the tab index is read, so a tabindex
    // attribute cannot make them focusable.
    if (!is_visible(v) || (state & STATE_DISABLED)) return false;
    int32_t t = tab_index();
    if (t == int32_t(0x80000001u) || t >= 0) return true;
    if (behavior_focusable(*this)) return true;
    return style->overflow_x.val(0) > 1 || style->overflow_y.val(0) > 1;
}

// ---- values

bool element::get_value(view& v, tool::value& out, unsigned flag) {
    return v.get_element_native_value(tool::handle<element>(this), out, flag);
}

bool element::set_value(view& v, const tool::value& val, unsigned flag) {
    return v.set_element_native_value(tool::handle<element>(this), val, flag);
}

bool element::get_attr_value(tool::value& out) const {
    tool::ustring text;
    if (!atts.get(ATTR_VALUE, text)) return false;
    tool::ustring as;
    if (!atts.get(ATTR_AS, as) || as == u"string") {
        out = tool::value(text);
        return true;
    }
    tool::value typed;
    if (as == u"integer") {
        int n;
        if (integer_text(text.chars(), n)) typed = tool::value(n);
    } else if (as == u"float") {
        tool::value t = tool::value::from_string(text);
        if (is_number(t)) typed = tool::value(t.get_numeric());
    } else if (as == u"numeric") {
        tool::value t = tool::value::from_string(text);
        if (is_number(t)) typed = t;
    } else {
        typed = tool::value::from_string(text);
    }
    // Text that does not fit its declared type is kept as text: "12" as integer gives the number
    // 12, "12px" gives the string "12px".
    out = typed.is_undefined() ? tool::value(text) : typed;
    return true;
}

bool element::default_get_value(view& v, tool::value& out, unsigned flag) {
    // An image element's value is its image and nothing else.
    if (kind->kind() == LAYOUT_IMAGE) return kind->get_value(v, *this, out, flag);
    // An input without a behavior that answers reads as its attribute's text.
    if (tag_id() == tag::INPUT) {
        // Answers true even without the attribute, so an input never falls through to its key or
        // text.
        out = tool::value(atts.get(ATTR_VALUE));
        return true;
    }
    if (get_attr_value(out)) return true;
    tool::ustring key;
    if (atts.get(ATTR_KEY, key) && key.length()) {
        out = tool::value(key, 0xFFFF);
        return true;
    }
    // A nonzero flag limits the answer to attributes; the element's text is not offered as its
    // value.
    if (flag) return false;
    out = tool::value(get_text(v));
    return true;
}

bool element::default_set_value(view& v, const tool::value& val, unsigned flag) {
    if (kind->kind() == LAYOUT_IMAGE) return kind->set_value(v, *this, val, flag);
    unsigned t = tag_id();
    if (t == tag::INPUT || t == tag::OPTION) {
        // Going through set_attr with the view restyles a connected element and tells its
        // behaviors of the change.
        set_attr(ATTR_VALUE, val.get(u"").chars(), &v);
        return true;
    }
    // Mirrors default_get_value: with a nonzero flag the element's content is not replaced.
    if (flag) return false;
    set_text(&v, val.get(u"").chars());
    return true;
}

} // namespace html

namespace html {

// ---- events and data

element* element::get_event_owner(view* v) const {
    // A popup answers to its anchor, or to its parent when there is no view or anchor; event_owner
    // is not asked for popups.
    if (state & STATE_POPUP) {
        if (element* anchor = v ? v->popup_anchor(const_cast<element*>(this)) : nullptr) return anchor;
    } else if (element* owner = event_owner()) {
        return owner;
    }
    return parent_element();
}

void element::each_ui_child(const std::function<void(element*)>& f) {
    tool::handle<element> self(this);
    tool::array<tool::handle<element>> ui;
    // Collected into handles before any call, so f may change the tree without freeing an element
    // still to be visited.
    if (generated && generated->before) ui.push(generated->before);
    ui_content_children(ui);
    if (generated && generated->after) ui.push(generated->after);
    for (const tool::handle<element>& c : ui) f(c.get());
    // The children the layout does not present (none for most kinds).
    tool::array<const element*> seen;
    for (const tool::handle<element>& c : ui) seen.push(c.get());
    // Sorted by address for the binary search below. If the layout presents only B of the children
    // A, B, C, the visits go B, A, C.
    std::sort(seen.begin(), seen.end());
    tool::array<tool::handle<element>> rest;
    for (const tool::handle<node>& n : children)
        if (n->is_element() && !std::binary_search(seen.begin(), seen.end(), static_cast<const element*>(n.get())))
            rest.push(tool::handle<element>(static_cast<element*>(n.get())));
    for (const tool::handle<element>& c : rest) f(c.get());
}

bool element::broadcast(view& v, event_behavior& e) {
    tool::handle<element> self(this);
    // An element that handles the event keeps it from its own subtree. The target is not asked
    // itself, but its children are.
    if (e.target.get() != this && on(v, e)) return true;
    bool handled = false;
    // The call stands left of the || so that each child gets the event even after a sibling
    // handled it.
    each_ui_child([&](element* c) { handled = c->broadcast(v, e) || handled; });
    return handled;
}

bool element::on_data_arrived(view& v, request* rq) {
    tool::handle<element> self(this);
    tool::handle<request> hold(rq);
    const bool taken = v.on_element_data_arrived(this, rq);
    // A document of data asked by the element becomes its content once,
    // however often the request travels up, unless a behavior took it.
    if (!taken && rq->data_type == RT_DATA_HTML && rq->delivered != 1) {
        // Marked before the content goes in, so the parents called below see it as delivered and
        // do not insert the same document again.
        rq->delivered = 1;
        tool::handle<element> target(this);
        v.set_element_html(target, rq->data.items(), SE_REPLACE_CONTENT, rq->effective_url());
    }
    // The request climbs whether or not it was taken here.
    if (element* p = parent_element()) p->on_data_arrived(v, rq);
    return false;
}

} // namespace html
