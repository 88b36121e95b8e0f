/*
 * The number lives as text in a generated caption beside two buttons, and step, validate and
 * get_value parse that text afresh instead of relying on a stored copy. attach builds the parts.
 * Arrow keys, the wheel and the buttons go through step, which reads the caption, adds, clamps,
 * lets "changing" handlers alter the result, writes it back, validates and posts "input". Other
 * keys are handed to the caption, whose own "input" comes back here to be validated and posted
 * again as the field's. The member current follows the caption and answers is_empty.
 */
#include "html/behaviors/numeric.h"
#include <cmath>
#include <cstdint>
#include "gool/font.h"
#include "gool/name.h"
#include "html/css/pixels.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "html/view/key_names.h"

namespace html::behavior {

// Filled by init_numeric_edit, which must run before the three behaviors are registered.
tool::handle<numeric_ctl_factory> _numeric_ctl_factory;
tool::handle<integer_ctl_factory> _integer_ctl_factory;
tool::handle<decimal_ctl_factory> _decimal_ctl_factory;

namespace {

enum : int { FOCUS_IN = 1, FOCUS_OUT = 0, FOCUS_GOT = 2, FOCUS_LOST = 3 };
enum : int { CHANGING = 3, EDIT_INPUT = 4 };
// Or-ed onto a command once the event counts as handled, so a handler that wants both forms has to
// mask the bit or compare twice.
constexpr uint32_t HANDLED_BIT = 0x10000;

unsigned caption_tag() {
    static const unsigned t = tag::symbol(tool::chars("caption"), true);
    return t;
}

// Null handles and text nodes answer false before the cast is reached.
bool is_tag(const tool::handle<node>& n, unsigned t) {
    return n && n->is_element() && static_cast<element*>(n.get())->tag == t;
}

// Generated parts are not written out and never take the focus: the
// control keeps it and hands keys to the caption itself.
void mark_generated(element* e) {
    e->state |= element::STATE_SYNTHETIC | element::STATE_NO_FOCUS;
    e->state &= ~element::STATE_FOCUS_TARGET;
}

int int_of(const tool::value& v) { return v.get_int(0); }

} // namespace

bool is_numeric(const tool::value& v) {
    const unsigned t = v.type();
    return t == tool::value::T_INT || t == tool::value::T_FLOAT || t == tool::value::T_BIG_INT;
}

const char* numeric_ctl::behavior_name() const { return factory_name(_numeric_ctl_factory, "number"); }
const char* integer_ctl::behavior_name() const { return factory_name(_integer_ctl_factory, "integer"); }
const char* decimal_ctl::behavior_name() const { return factory_name(_decimal_ctl_factory, "decimal"); }

bool numeric_ctl::normalize(tool::value& val) const {
    if (!is_numeric(val)) return false;
    const double d = val.get_double(0);
    switch (kind()) {
    case 0: val = tool::value(d); break;
    // get_int truncates toward zero and holds out-of-range numbers at the
    // nearest 32-bit bound.
    case 1: val = tool::value(val.get_int(0)); break;
    default: {
        // A nearly whole number is stored as an integer: -3.000001 gives a = 3.000001, leaves
        // 0.000001 and becomes -3, while 2.5 stays a float. The sign has to go first because floor
        // rounds down: floor(-3.000001) is -4, which would leave 0.999999.
        const double a = std::fabs(d);
        if (a - std::floor(a) <= 0.00001) val = tool::value(tool::value(d).get_int(0));
        else val = tool::value(d);
    }
    }
    return true;
}

bool numeric_ctl::get_numeric_attr(element* el, const char* name, tool::value& out) const {
    tool::value found;
    tool::ustring text;
    if (el->atts.get(gool::name::symbol(name), text)) found = tool::value::from_string(text);
    if (found.is_undefined()) {
        // The style variable (attr() and parent-attr() resolved by get_attr).
        const tool::ustring t = get_attr(el, name);
        if (t.length()) found = tool::value::from_string(t);
    }
    if (found.is_undefined()) return false;
    // A word such as "any" is no number, so normalize leaves it as it is and it is still handed
    // out with true. That is why step tests is_numeric on what it receives.
    normalize(found);
    out = found;
    return true;
}

// Searches depth first, so a caption nested in an earlier child is found before one that is a
// later direct child. Null when there is none.
element* numeric_ctl::caption(element* el) {
    for (const tool::handle<node>& n : el->children) {
        if (!n->is_element()) continue;
        element* c = static_cast<element*>(n.get());
        if (c->tag == caption_tag()) return c;
        if (element* below = caption(c)) return below;
    }
    return nullptr;
}

bool numeric_ctl::caption_value(view& v, element* el, tool::value& out) const {
    element* c = caption(el);
    if (!c) return false;
    tool::value raw;
    c->get_value(v, raw, 0);
    // Written even when the text is no number: validate needs the parsed result to tell an
    // undefined value from other text.
    out = tool::value::from_string(raw.get(u""));
    return is_numeric(out);
}

void numeric_ctl::set_caption_value(view& v, element* el, const tool::value& val) {
    element* c = caption(el);
    if (!c) return;
    // A value that is no number is kept and shown as given. The callers run validate afterwards,
    // which sets current again from what the caption then reads as.
    current = val;
    if (!current.is_undefined()) normalize(current);
    c->set_value(v, current, 0);
    // New text may change the caption's width: lay it out and paint it again.
    v.add_to_update(c, CHANGE_DIMENSION);
    v.refresh(c, recti());
}

void numeric_ctl::validate(view& v, element* el) {
    tool::value lo, hi, val;
    const bool has_lo = get_numeric_attr(el, "min", lo), has_hi = get_numeric_attr(el, "max", hi);
    caption_value(v, el, val);
    const double d = val.get_double(0);
    // Both bounds are inclusive: with min 0 and max 10, a 10 passes and a 12 is invalid. A value
    // that is no number already fails the first test, so the 0 that d falls back to decides
    // nothing.
    const bool invalid =
        !is_numeric(val) || (has_lo && lo.get_double(0) > d) || (has_hi && hi.get_double(0) < d);
    current = val;
    const bool is_invalid = el->state & element::STATE_INVALID, is_empty = el->state & element::STATE_EMPTY;
    // An undefined value counts as empty and not as invalid, whatever the test above found. States
    // are switched only where they differ from the wanted ones.
    if (!val.is_undefined()) {
        if (invalid != is_invalid) {
            if (invalid) el->state_on(v, element::STATE_INVALID);
            else el->state_off(v, element::STATE_INVALID);
        }
        if (is_empty) el->state_off(v, element::STATE_EMPTY);
    } else {
        if (is_invalid) el->state_off(v, element::STATE_INVALID);
        if (!is_empty) el->state_on(v, element::STATE_EMPTY);
    }
}

// Answers true even when the value is held at a bound, so an arrow key pressed there still counts
// as handled.
bool numeric_ctl::step(view& v, element* el, bool up, uint64_t reason) {
    // Without a step of its own (or with "any") the value moves by one.
    tool::value st;
    get_numeric_attr(el, "step", st);
    if (!is_numeric(st)) st = tool::value(1);
    tool::value val;
    // A caption without a number counts as 0: with step 5, the first step up gives 5.
    if (!caption_value(v, el, val)) val = tool::value(0);
    const tool::value old = val;
    tool::value lo, hi;
    get_numeric_attr(el, "min", lo);
    get_numeric_attr(el, "max", hi);
    tool::value next;
    if (kind() != 1) {
        const double n = up ? val.get_double(0) + st.get_double(0) : val.get_double(0) - st.get_double(0);
        next = tool::value(n);
        // With 9.5, step 1 and max 10, n is 10.5 and next becomes 10. The lower bound is tested
        // last and against n, so it wins when n fails both tests.
        if (is_numeric(hi) && n > hi.get_double(0)) next = hi;
        if (is_numeric(lo) && lo.get_double(0) > n) next = lo;
    } else {
        // In 64 bits and held at the 32-bit bounds: no overflow at the ends.
        const int64_t s = int_of(st);
        int64_t c = int64_t(int_of(val)) + (up ? s : -s);
        // At 2147483647 a step of 1 makes c 2147483648, which is held at 2147483647. The
        // conversion to int below relies on this.
        c = std::clamp<int64_t>(c, INT32_MIN, INT32_MAX);
        next = tool::value(int(c));
        if (is_numeric(hi) && int_of(hi) < c) next = hi;
        if (is_numeric(lo) && c < int_of(lo)) next = lo;
    }
    // The handlers run before anything is written, and next is read back from the event
    // afterwards. Their replacement is not clamped again; validate marks it invalid when it lies
    // outside the range.
    event_behavior changing(el, el, CHANGING, 0);
    changing.data = next;
    v.send_behavior_event(changing);
    next = changing.data;
    v.refresh(el, recti());
    set_caption_value(v, el, next);
    validate(v, el);
    // Posted last, once the caption, current and the states agree on the new value.
    if (!next.equal(old)) post_event(v, el, el, EDIT_INPUT, reason);
    return true;
}

// The caption never takes the focus itself, so its handler is called directly with a focus event
// made for it.
void numeric_ctl::focus_caption(view& v, element* el, bool on, uint32_t cause) {
    element* c = caption(el);
    if (!c) return;
    event_focus e(c, nullptr, on ? FOCUS_GOT : FOCUS_LOST, cause, 0);
    c->state |= element::STATE_CURRENT;
    c->on(v, e);
}

bool numeric_ctl::attach(view& v, element* el) {
    tool::value initial = tool::value::from_string(get_attr(el, "value"));
    normalize(initial);
    const tool::ustring lo = get_attr(el, "min"), hi = get_attr(el, "max");
    // A "value" that is no number leaves a newly made caption without text.
    const tool::ustring shown = is_numeric(initial) ? initial.get(u"") : tool::ustring();

    const auto& kids = el->children;
    // The spin buttons come with or without a step: they step by one without.
    const bool kept = kids.size() == 3 && is_tag(kids[0], caption_tag()) && is_tag(kids[1], tag::BUTTON) &&
                      is_tag(kids[2], tag::BUTTON);
    // A caption followed by two buttons is reused as it stands, with its text. Other content is
    // discarded and the parts are built anew.
    if (!kept) {
        el->clear(&v);
        tool::handle<element> cap(new element(caption_tag()));
        cap->append(new text(shown.chars()), nullptr);
        if (kind() == 1) {
            // The longer bound sets the limit: min "-100" and max "50" give a maxlength of 4.
            // Lengths are taken from the attribute text, sign included.
            const size_t n = std::max(lo.length(), hi.length());
            const tool::ustring len = tool::value(int(n)).get(u"0");
            cap->set_attr(gool::name::symbol("maxlength"), len.chars(), nullptr);
        }
        el->append(cap, &v);
        mark_generated(cap);
        cap->resolve_style(v, nullptr);
        // The order matters: the button handler tells the two apart by position alone, the second
        // child stepping up and the third stepping down.
        for (const char16_t* cls : {u"plus", u"minus"}) {
            tool::handle<element> b(new element(tag::BUTTON));
            b->set_attr(ATTR_CLASS, tool::wchars(cls), nullptr);
            mark_generated(b);
            el->append(b, &v);
        }
        cap->resolve_style(v, nullptr);
        v.add_to_update(el, CHANGE_MODEL);
    }
    // Reused and new parts alike get the normalized number here, so an "integer" with the value
    // 3.7 shows 3. Without a number the caption keeps its text, and validate judges that.
    if (is_numeric(initial)) set_caption_value(v, el, initial);
    validate(v, el);
    return true;
}

// A string passes through unchanged: "5" is written to the caption as text, and validate then
// reads it back as the number 5 into current.
bool numeric_ctl::set_value(view& v, element* el, const tool::value& val) {
    tool::value copy = val;
    normalize(copy);
    v.refresh(el, recti());
    set_caption_value(v, el, copy);
    validate(v, el);
    return true;
}

// When the caption holds no number, out is left as the caller set it, and the answer is still
// true.
bool numeric_ctl::get_value(view& v, element* el, tool::value& out) {
    tool::value val;
    if (caption_value(v, el, val)) out = val;
    return true;
}

bool numeric_ctl::is_empty(view& v, element* el, bool& empty) {
    empty = current.is_undefined();
    return true;
}

bool numeric_ctl::get_auto_width(view& v, element* el, int& out) {
    const size_t n = std::max(get_attr(el, "max").length(), get_attr(el, "value").length());
    // With neither "max" nor "value" there is no text to measure, so a fixed default width is used
    // and no button width is added.
    if (!n) {
        out = int(pixels(v, el, size_v(64000, size_v::DIP), {0, 0}).width_f());
        return true;
    }
    if (element* c = caption(el)) {
        gool::font* f = c->get_style(v) ? v.get_font(c->get_style(v)) : nullptr;
        // Adding 0.5 rounds the character width: 7.6 becomes 8. With max "100" and value "5", n is
        // 3 and the caption gets 4 * 8 = 32 plus its side margins, one character more than the
        // longest text.
        const int w = int((f ? f->ch_width() : 0) + 0.5f);
        const recti m = c->margin_distance(v);
        out = int(n + 1) * w + m.s.x + m.e.x;
    }
    const auto& kids = el->children;
    if (kids.size() > 2 && is_tag(kids[2], tag::BUTTON)) {
        element* b = static_cast<element*>(kids[2].get());
        out += std::max(0, b->max_content_width(v)) + b->outer_int_x_extra(v);
    }
    return true;
}

bool numeric_ctl::on(view& v, element* el, event_mouse& e) {
    const int cmd = e.cmd & ~int(HANDLED_BIT); // bubbling, handled or not
    if (cmd == MOUSE_DOWN || cmd == MOUSE_DCLICK) {
        element* t = e.target.get();
        if (!t || !t->belongs_to(el, true)) return false;
        v.set_focus(el, 1, false);
        // A press outside the caption only moves the focus and stays unhandled, so a button still
        // gets to act on it.
        if (t != caption(el)) return false;
        focus_caption(v, el, true, 1);
        return true;
    }
    // The whole command is compared here, unlike above, so a wheel event already marked handled
    // does not step the value as well.
    if (e.cmd == MOUSE_WHEEL && el->is_safe_to_wheel(v)) {
        step(v, el, e.wheel_delta() > 0, 0);
        return true;
    }
    return false;
}

bool numeric_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking()) return false;
    // The arrows are taken before the caption is offered the key, so they step the value and do
    // not reach it from here.
    if (e.cmd == KEY_DOWN && e.code == KEY_DOWN_ARROW) return step(v, el, false, 1);
    if (e.cmd == KEY_DOWN && e.code == KEY_UP_ARROW) return step(v, el, true, 1);
    element* c = caption(el);
    if (!c) return false;
    // Keys aimed at the caption (the current item while the control has the
    // focus) reached it on their way here; only those aimed at the control
    // itself are handed on, or each would be taken twice.
    if (e.target && e.target->belongs_to(c, true)) return false;
    // The caption edits its own text; the result is then parsed into current so that is_empty
    // follows typing. Validation comes with the caption's "input" event.
    const bool handled = c->on(v, e);
    tool::value val;
    caption_value(v, el, val);
    v.refresh(el, recti());
    el->drop_styles(&v);
    current = val;
    v.refresh(el, recti());
    return handled;
}

bool numeric_ctl::on(view& v, element* el, event_focus& e) {
    // FOCUS_OUT is 0, so its handled form is the bare bit 0x10000, while that of FOCUS_IN is
    // 0x10001. The event is left unhandled either way.
    if (e.cmd == FOCUS_IN || e.cmd == (FOCUS_IN | int(HANDLED_BIT))) focus_caption(v, el, true, e.cause);
    else if (e.cmd == FOCUS_OUT || e.cmd == int(HANDLED_BIT)) focus_caption(v, el, false, e.cause);
    return false;
}

// Commands sent to the control act on the caption's text; without a caption they stay unhandled.
bool numeric_ctl::on(view& v, element* el, event_command& e) {
    element* c = caption(el);
    return c ? c->on(v, e) : false;
}

bool numeric_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.cmd == BUTTON_PRESS) {
        const auto& kids = el->children;
        element* t = e.target.get();
        if (kids.size() > 2 && kids[2].get() == t && is_tag(kids[2], tag::BUTTON)) return step(v, el, false, 2);
        if (kids.size() > 1 && kids[1].get() == t && is_tag(kids[1], tag::BUTTON)) return step(v, el, true, 2);
        return false;
    }
    // The caption's own "input" is taken on its way down and marked handled,
    // so that the field's listeners hear only the field's: one per change.
    if (e.cmd == (int(EDIT_INPUT) | int(SINKING)) && e.target.get() && e.target.get() == caption(el)) {
        // Runs before the post so that current and the states already match the typed text.
        validate(v, el);
        post_event(v, el, el, EDIT_INPUT, e.reason());
        return true;
    }
    return false;
}

void init_numeric_edit() {
    _numeric_ctl_factory = new numeric_ctl_factory();
    _integer_ctl_factory = new integer_ctl_factory();
    _decimal_ctl_factory = new decimal_ctl_factory();
    ctl_factory::add(_numeric_ctl_factory.get());
    ctl_factory::add(_integer_ctl_factory.get());
    ctl_factory::add(_decimal_ctl_factory.get());
}

} // namespace html::behavior
