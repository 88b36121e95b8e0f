/*
 * Keeps the state of check boxes, toggles, radios and switches in the CHECKED, UNCHECKED and MIXED
 * bits of the element itself, so a control's state is always read back from its element. Attaching
 * turns attributes into these bits, and the value methods translate between them and script
 * values. A user action changes the bits first, then posts BUTTON_STATE_CHANGED, so a handler sees
 * the new state. The click then goes on to the common button code. Toggles fall back on the check
 * box's value rules, and switches use the same group logic as radios.
 */
#include "html/behaviors/checks.h"
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

tool::handle<checkbox_factory> _checkbox_factory;
tool::handle<toggle_factory> _toggle_factory;
tool::handle<radio_factory> _radio_factory;
tool::handle<switch_factory> _switch_factory;

namespace {

constexpr uint64_t CHECKED = element::STATE_CHECKED;
constexpr uint64_t UNCHECKED = element::STATE_UNCHECKED;
// The third state of a three-state check box (the element's "empty").
constexpr uint64_t MIXED = element::STATE_EMPTY;

// Writes the bits of `mask` to `bits` directly and, when that changed
// anything, has the element restyled and repainted.
void write_states(view& v, element* el, uint64_t mask, uint64_t bits) {
    // Bits of the state outside `mask` survive, and bits of `bits` outside it are ignored. With
    // all three check bits as mask and MIXED as bits, CHECKED and UNCHECKED are cleared in the
    // same write.
    const uint64_t next = (el->state & ~mask) | (bits & mask);
    if (next == el->state) return;
    el->state = next;
    v.refresh(el, recti());
    v.add_to_update(el, CHANGE_STYLE_RESET);
}

// Narrows the slice without copying, so the result points into the caller's text, which must
// outlive it. Empty or all-blank text ends with length 0.
tool::wchars trimmed(tool::wchars s) {
    while (s.length && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r' || s[0] == '\n')) ++s.start, --s.length;
    while (s.length && (s[s.length - 1] == ' ' || s[s.length - 1] == '\t' || s[s.length - 1] == '\r' ||
                        s[s.length - 1] == '\n'))
        --s.length;
    return s;
}

// A check box's area, with room around it for a focus ring.
void refresh_check(view& v, element* el) {
    v.refresh(el, recti());
    el->refresh_area(v);
}

tool::value option_value(view& v, element* opt) {
    tool::value out;
    opt->get_value(v, out, 0);
    return out;
}

} // namespace

// --- check box

const char* checkbox::behavior_name() const { return factory_name(_checkbox_factory, "check"); }

// Presence alone counts: mixed="false" makes a three-state box too.
bool checkbox::is_tristate(element* el) {
    static const unsigned mixed = gool::name::symbol(tool::chars("mixed"));
    return el->atts.exists(mixed);
}

bool checkbox::attach(view& v, element* el) {
    tool::ustring text;
    const bool has = el->atts.get(ATTR_CHECKED, text);
    const tool::wchars s = trimmed(text.chars());
    // The document marks every "checked" but no, off and false as checked
    // before behaviors attach; a three-state box reads null and undefined as
    // its mixed state instead.
    if (has && is_tristate(el) && (s == tool::wchars(u"null") || s == tool::wchars(u"undefined"))) {
        write_states(v, el, CHECKED | UNCHECKED | MIXED, MIXED);
        return true;
    }
    // Bits already set win over the attribute, and without the attribute the box starts with none
    // of the three bits.
    if (!has || (el->state & (CHECKED | UNCHECKED))) return true;
    uint64_t bits = 0;
    // A bare `checked` counts as true. Of the rest, "false" gives a two-state box UNCHECKED, while
    // "no" leaves it with no bit at all; a three-state box gets no bit for either.
    if (!s.length || s == tool::wchars(u"true")) bits = CHECKED;
    else if (is_tristate(el)) bits = (s == tool::wchars(u"null") || s == tool::wchars(u"undefined")) ? MIXED : 0;
    else if (s == tool::wchars(u"false")) bits = UNCHECKED;
    write_states(v, el, CHECKED | UNCHECKED | MIXED, bits);
    return true;
}

bool checkbox::set_value(view& v, element* el, const tool::value& val) {
    // A string replaces the value attribute and leaves the check alone, so even the string "true"
    // checks nothing.
    if (val.is_string()) {
        el->set_attr(ATTR_VALUE, val.get(u"").chars(), &v);
        return true;
    }
    if (is_tristate(el) && (val.is_undefined() || val.is_null())) {
        write_states(v, el, MIXED, MIXED);
        el->state_off(v, CHECKED | UNCHECKED);
    } else {
        // MIXED has to go first, because get_value tests it before CHECKED on a three-state box.
        // Null and undefined take this path too when the box has two states.
        write_states(v, el, MIXED, 0);
        el->state_on(v, val.get_bool(false) ? CHECKED : UNCHECKED);
    }
    return true;
}

// With value="red" a checked box reports "red" and an unchecked one undefined; without the
// attribute they report true and false. When no bit is set, `out` stays as the caller passed it.
bool checkbox::get_value(view& v, element* el, tool::value& out) {
    if (is_tristate(el) && (el->state & MIXED)) out = tool::value::make_null();
    else if (el->state & CHECKED) {
        if (!el->get_attr_value(out)) out = tool::value(true);
    } else if (el->state & UNCHECKED) {
        out = el->atts.exists(ATTR_VALUE) ? tool::value() : tool::value(false);
    }
    return true;
}

bool checkbox::is_empty(view& v, element* el, bool& empty) {
    empty = is_tristate(el) && (el->state & MIXED);
    return true;
}

// Three states cycle mixed, checked, unchecked, mixed; a box with no bit yet goes to mixed. A
// two-state box with no bit becomes checked.
bool checkbox::do_click(view& v, element* el, element* source, bool flag) {
    if (!is_tristate(el)) {
        const bool was_checked = el->state & CHECKED;
        write_states(v, el, MIXED, 0);
        el->state_on(v, was_checked ? UNCHECKED : CHECKED);
    } else if (el->state & MIXED) {
        write_states(v, el, MIXED, 0);
        el->state_on(v, CHECKED);
    } else if (el->state & CHECKED) {
        write_states(v, el, MIXED, 0);
        el->state_on(v, UNCHECKED);
    } else {
        write_states(v, el, MIXED, MIXED);
        el->state_off(v, CHECKED | UNCHECKED);
    }
    refresh_check(v, el);
    post_event(v, source, el, BUTTON_STATE_CHANGED, flag ? 0 : 1);
    return abutton::do_click(v, el, source, flag);
}

// --- toggle

const char* toggle::behavior_name() const { return factory_name(_toggle_factory, "toggle"); }

bool toggle::attach(view& v, element* el) {
    tool::ustring text;
    if (!(el->state & (CHECKED | UNCHECKED)) && el->atts.get(ATTR_VALUE, text)) set_value(v, el, tool::value(text));
    return true;
}

// The first option stands for unchecked and the second for checked; further options are ignored. A
// value that matches neither follows the check box rules: a string goes to the value attribute, a
// boolean sets the state.
bool toggle::set_value(view& v, element* el, const tool::value& val) {
    tool::array<tool::handle<element>> options;
    find_all(&v, options, el, tool::wchars(u"option"), false);
    if (options.size() >= 2) {
        if (val == option_value(v, options[0])) {
            write_states(v, el, MIXED, 0);
            el->state_on(v, UNCHECKED);
            return true;
        }
        if (val == option_value(v, options[1])) {
            write_states(v, el, MIXED, 0);
            el->state_on(v, CHECKED);
            return true;
        }
    }
    return checkbox::set_value(v, el, val);
}

bool toggle::get_value(view& v, element* el, tool::value& out) {
    tool::array<tool::handle<element>> options;
    find_all(&v, options, el, tool::wchars(u"option"), false);
    if (options.size() < 2) return checkbox::get_value(v, el, out);
    // Without CHECKED, even when no bit is set, the first option's value is reported.
    out = option_value(v, options[(el->state & CHECKED) ? 1 : 0]);
    return true;
}

// The widest child element decides, including its horizontal extras; 150 stands in when there is
// none or all measure 0.
bool toggle::get_auto_width(view& v, element* el, int& out) {
    int widest = 0;
    for (const tool::handle<node>& n : el->children)
        if (n->is_element()) {
            element* c = static_cast<element*>(n.get());
            widest = std::max(widest, c->max_content_width(v) + c->outer_int_x_extra(v));
        }
    out = widest ? widest : 150;
    return true;
}

// --- radio

const char* radio::behavior_name() const { return factory_name(_radio_factory, "radio"); }

bool radio::attach(view& v, element* el) {
    if (!(el->state & (CHECKED | UNCHECKED)) && el->atts.get_bool(ATTR_CHECKED, false))
        write_states(v, el, CHECKED, CHECKED);
    return true;
}

bool radio::set_value(view& v, element* el, const tool::value& val) {
    // Only a real boolean changes the check; any other type, numbers included, becomes the value
    // attribute.
    if (val.type() == tool::value::T_BOOL) check(v, el, val.get_bool(false));
    else el->set_attr(ATTR_VALUE, val.get(u"").chars(), &v);
    return true;
}

bool radio::get_value(view& v, element* el, tool::value& out) {
    // Unlike a check box, an unchecked radio reports undefined whether or not it has a value
    // attribute.
    if (!(el->state & CHECKED)) out = tool::value();
    else if (!el->get_attr_value(out)) out = tool::value(true);
    return true;
}

bool radio::is_empty(view& v, element* el, bool& empty) {
    empty = false;
    return true;
}

bool radio::do_click(view& v, element* el, element* source, bool flag) {
    // Clicking a checked radio posts no state change, but the click still reaches the button code.
    if (!(el->state & CHECKED)) {
        check(v, el, true);
        post_event(v, source, el, BUTTON_STATE_CHANGED, flag ? 0 : 1);
    }
    return abutton::do_click(v, el, source, flag);
}

void radio::check(view& v, element* el, bool on) {
    // Unchecking touches this element only, so a group may end up with nothing checked.
    if (!on) {
        el->state_on(v, UNCHECKED);
        return;
    }
    // The group: with a name, the others of that name and behavior in the
    // nearest form, field set, body, popup or document; without one, the
    // others of the same tag and behavior in the parent.
    static const unsigned form = tag::symbol(tool::chars("form"), false);
    tool::ustring name;
    const bool named = el->atts.get(ATTR_NAME, name) && name.length();
    element* scope = el->parent_element();
    if (named) {
        while (scope && !scope->is_document() && scope->tag_id() != form && scope->tag_id() != tag::FIELDSET &&
               scope->tag_id() != tag::BODY && !(scope->state & element::STATE_POPUP))
            scope = scope->parent_element();
        // The climb ran out of parents without meeting a boundary.
        if (!scope) scope = el->doc();
    }
    if (scope) {
        const tool::chars kind(behavior_name());
        // Walks the whole subtree of the scope with its own stack. Children are pushed before the
        // element is tested, so controls nested inside skipped elements are still found.
        tool::array<element*> stack;
        stack.push(scope);
        while (!stack.is_empty()) {
            element* c = stack.remove(stack.size() - 1);
            for (const tool::handle<node>& n : c->children)
                if (n->is_element()) stack.push(static_cast<element*>(n.get()));
            if (c == el || !(c->state & CHECKED) || !c->get_named_behavior(kind)) continue;
            if (named ? c->atts.get(ATTR_NAME) == name : c->tag == el->tag) c->state_on(v, UNCHECKED);
        }
    }
    el->state_on(v, CHECKED);
}

// --- switch

const char* Switch::behavior_name() const { return factory_name(_switch_factory, "switch"); }

// Checks on press rather than on click. `pressed` is only passed on: whichever call finds the
// element unchecked checks it and posts the change, and later calls change nothing.
bool Switch::do_press(view& v, element* el, element* source, bool pressed, bool by_mouse) {
    abutton::do_press(v, el, source, pressed, by_mouse);
    if (!(el->state & CHECKED)) {
        check(v, el, true);
        post_event(v, source, el, BUTTON_STATE_CHANGED, by_mouse ? 0 : 1);
    }
    return true;
}

// Goes straight to the button's click, since the press has already handled the state and its
// event.
bool Switch::do_click(view& v, element* el, element* source, bool flag) {
    return abutton::do_click(v, el, source, flag);
}

} // namespace html::behavior
