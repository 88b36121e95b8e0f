// The host API header first: its type of the factory name is not the macro.
#include "sdk/eom_passport.h"
#include "html/behaviors/slider.h"
#include "html/behaviors/numeric.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

// Turns pointer, wheel, key, gesture and script input into one number kept inside a range, and
// turns that number into a position for the knob. User input reaches set_from_pointer or step_by,
// which compute a raw number and hand it to set_number; that normalizes and stores it, copies its
// text to the knob and the buddy, and zeroes last_size. The zeroed size makes the next
// draw_background call on_size_changed, which publishes the offset as a style variable. Attribute
// changes, and property writes without a view, only normalize the stored fields. Events are posted
// by the input paths, not by set_number, so a value set from code raises none here.
tool::handle<slider_ctl_factory> _slider_ctl_factory;

namespace {

enum : int { GESTURE_PRESS = 2, GESTURE_PAN = 3 };
enum : uint32_t { K_RIGHT = 0x106, K_LEFT = 0x107, K_DOWN = 0x108, K_UP = 0x109, K_PAGE_UP = 0x10A,
                  K_PAGE_DOWN = 0x10B, K_HOME = 0x10C, K_END = 0x10D };
constexpr uint32_t MAIN_BUTTON = 1;

// Unset (infinite) fields count as 0 wherever they are read as numbers.
double fin(double d) { return std::isfinite(d) ? d : 0; }

unsigned sym(const char* name) { return gool::name::symbol(name); }

// The attribute "inverted", else the style variable: true, false, or
// undecided (-1).
int read_inverted(const ctl& c, element* el) {
    // A bare attribute (inverted="") is the boolean attribute's true, as the
    // stock sheets' [inverted] selector reads it.
    if (el->atts.exists(sym("inverted")) && !el->atts.get(sym("inverted")).length()) return 1;
    // Text that does not parse to a boolean is undecided, not false, so the constructor's
    // right-to-left rule can still apply to it. An explicit false gives 0 and blocks that rule.
    const tool::ustring text = c.get_attr(el, "inverted");
    if (!text.length()) return -1;
    const tool::value v = tool::value::from_string(text);
    return v.type() == tool::value::T_BOOL ? int(v.get_bool(false)) : -1;
}

// A whole number held at the 32-bit bounds (NaN reads 0).
int saturated_int(double d) { return tool::value(d).get_int(0); }

} // namespace

tool::value get_numeric_attr(const element* el, const char* name) {
    tool::ustring text;
    if (!el || !el->atts.get(sym(name), text)) return tool::value();
    tool::value v = tool::value::from_string(text);
    return is_numeric(v) ? v : tool::value();
}

int from_value(const tool::value& v, int def) { return is_numeric(v) ? v.get_int(def) : def; }
double from_value(const tool::value& v, double def) { return is_numeric(v) ? v.get_double(def) : def; }

slider_ctl::slider_ctl(element* el) {
    subscription = 0xFFFFFFFF;
    // The knob's tag depends on the host: a button inside an input or widget, a "knob" element
    // elsewhere. knob() searches for this tag and attach() creates it, so it has to be set before
    // either runs.
    const bool control = el && (el->tag == tag::INPUT || el->tag == tag::WIDGET);
    knob_tag = control ? unsigned(tag::BUTTON) : tag::symbol(tool::chars("knob"), true);
    if (!el) return;
    // One float among the four attributes makes the whole slider work in floats: min="0" max="1"
    // step="0.1" gives float values for all fields. The choice is made here once; later attribute
    // changes, sliderRange and property writes leave it as it is.
    bool any_float = false;
    auto read = [&](const char* name, double& field) {
        const tool::value v = get_numeric_attr(el, name);
        if (v.type() == tool::value::T_FLOAT) any_float = true;
        field = from_value(v, UNSET);
    };
    read("max", max);
    read("min", min);
    read("value", value);
    read("step", step);
    float_values = any_float;
    int inv = read_inverted(*this, el);
    // Only an undecided direction is taken from the text direction, and only on a horizontal
    // slider.
    if (inv < 0 && !is_vertical(el) && (el->state & element::STATE_RTL)) {
        // Right to left, values grow toward the left: say so where the style sees it.
        el->atts.set(sym("inverted"), tool::wchars(u""));
        inv = 1;
    }
    inverted = inv == 1;
}

const char* slider_ctl::behavior_name() const { return factory_name(_slider_ctl_factory, "slider"); }

bool slider_ctl::focusable(const element* el) const { return !el->has_disabled_attr(); }

// Worked out from the attributes on each call, so a changed type or class counts at once. The
// class must match as a whole word: "big vertical" does, "vertical-bar" does not.
bool slider_ctl::is_vertical(const element* el) {
    tool::ustring type;
    if (el->atts.get(ATTR_TYPE, type) && type.chars() == tool::wchars(u"vslider")) return true;
    const tool::ustring cls = el->atts.get(ATTR_CLASS);
    // Each pass takes one word and then the blanks after it. A leading blank gives an empty word,
    // which matches nothing, and the blank skipping still moves the scan on.
    for (tool::wchars s = cls.chars(); s.length;) {
        size_t n = 0;
        while (n < s.length && s[n] != ' ' && s[n] != '\t') ++n;
        if (tool::wchars(s.start, n) == tool::wchars(u"vertical")) return true;
        s.start += n;
        s.length -= n;
        while (s.length && (s[0] == ' ' || s[0] == '\t')) ++s.start, --s.length;
    }
    return false;
}

// Looks through direct children only and returns the first match, or null. Callers ask again each
// time and must handle null, since the child list can change after attach.
element* slider_ctl::knob(element* el) const {
    for (const tool::handle<node>& n : el->children)
        if (n->is_element() && static_cast<element*>(n.get())->tag == knob_tag) return static_cast<element*>(n.get());
    return nullptr;
}

double slider_ctl::normalize(double n) {
    double lo = fin(min), hi = fin(max);
    // Reversed bounds are a way to ask for the opposite direction: min 100, max 0 becomes 0..100
    // with inverted set. The flag is set, not toggled, so exchanging twice does not turn it back.
    // The local copies are swapped too because the rest of the method computes with them.
    if (lo > hi) {
        std::swap(min, max);
        inverted = true;
        std::swap(lo, hi);
    } else if (lo == hi) {
        // Equal bounds widen upward from the lower one: both unset gives 0..100, both 50 gives
        // 50..150. This keeps the range above zero for the divisions that follow.
        max = hi = lo + 100;
    }
    const double v = fin(n);
    if (!float_values) {
        const double range = hi - lo;
        // The integer grid starts at the minimum. With 0..100 and step 10, 37 becomes round(3.7) *
        // 10 = 40; with minimum 5, it becomes 5 + round(3.2) * 10 = 35. An unset step reads 0 and
        // is raised to 1. Ranges up to 1 are handled apart because std::clamp needs its lower
        // limit, 1, not to exceed the upper one.
        const double s = range <= 1 ? 1 : std::trunc(std::clamp(fin(step), 1.0, range));
        return std::clamp(lo + std::round((v - lo) / s) * s, lo, hi);
    }
    double r = v;
    // The float grid starts at zero, not at the minimum: with step 0.25, 0.37 becomes floor(1.98)
    // * 0.25 = 0.25. Without a positive step the number is only clamped.
    if (std::isfinite(step) && step > 0) r = std::floor(v / step + 0.5) * step;
    return std::clamp(r, lo, hi);
}

tool::value slider_ctl::field_value(double f) const {
    return float_values ? tool::value(fin(f)) : tool::value(saturated_int(fin(f)));
}

tool::ustring slider_ctl::value_text() const { return field_value(value).get(u"0"); }

bool slider_ctl::set_number(view& v, element* el, double n, bool force) {
    const double before = fin(value);
    value = normalize(n);
    // A forced call goes on, and returns true, even when the number is the same. attach,
    // sliderRange and property writes need that, because the texts or the bounds may be out of
    // date while the value is not.
    if (!force && fin(value) == before) return false;
    const tool::ustring text = value_text();
    if (element* k = knob(el)) k->set_attr(ATTR_VALUE, text.chars(), &v);
    if (buddy.length())
        if (document* d = el->doc())
            if (element* b = d->find_by_id(buddy.chars(), true, false)) b->set_text(&v, text.chars());
    // No real slider size equals 0 by 0, so the next draw_background places the knob again
    // although the element has not been resized.
    last_size = {0, 0};
    v.refresh(el, recti());
    return true;
}

bool slider_ctl::attach(view& v, element* el) {
    self = el;
    // A knob supplied in the markup is kept; one is created only when none is found, which also
    // keeps a second attach from adding another.
    if (!knob(el)) {
        tool::handle<element> k(new element(knob_tag));
        k->set_attr(ATTR_CLASS, tool::wchars(u"slider"), nullptr);
        el->insert(0, k, &v);
        k->state |= element::STATE_CURRENT;
        k->resolve_style(v, nullptr);
    }
    buddy = el->atts.get(sym("buddy"));
    // Forced, so that the knob and the buddy receive their text even when the value read by the
    // constructor is already normalized.
    set_number(v, el, normalize(value), true);
    return true;
}

// The value is undefined while unset, which ends with the first normalize, as that always yields a
// finite number.
bool slider_ctl::get_value(view& v, element* el, tool::value& out) {
    out = std::isfinite(value) ? field_value(value) : tool::value();
    return true;
}

bool slider_ctl::set_value(view& v, element* el, const tool::value& val) {
    set_number(v, el, val.get_double(0), false);
    return true;
}

bool slider_ctl::set_text(view& v, element& el, tool::wchars text) {
    return set_value(v, &el, tool::value::from_string(tool::ustring(text)));
}

void slider_ctl::on_attr_change(view& v, element* el, unsigned name) {
    double* field = name == ATTR_VALUE      ? &value
                    : name == sym("max")  ? &max
                    : name == sym("min")  ? &min
                    : name == sym("step") ? &step
                                          : nullptr;
    if (!field) return;
    *field = from_value(get_numeric_attr(el, tool::string(gool::name::symbol_name(name)).c_str()), UNSET);
    // Any of the four fields can move the value: lowering max from 100 to 50 brings a value of 80
    // down to 50. A removed or non-numeric attribute has just become unset, and normalize reads it
    // as 0.
    value = normalize(value);
    last_size = {0, 0};
}

void slider_ctl::on_size_changed(view& v, element* el) {
    const recti box = el->content_box(v);
    const int w = box.width(), h = box.height();
    if (!w || !h || !knob(el)) return;
    const double lo = fin(min), range = fin(max) - lo;
    // The share of the range gives the offset: value 25 of 0..100 on a track 200 wide gives 50. On
    // a vertical track 200 high the same value gives 150 from the top, since values grow upward
    // unless inverted. The horizontal offset is not mirrored when inverted, whereas near_knob and
    // set_from_pointer do mirror it.
    const double f = range ? (fin(value) - lo) / range : 0;
    int offset;
    if (is_vertical(el)) {
        const int o = saturated_int(std::trunc(h * f));
        offset = inverted ? o : h - o;
    } else {
        offset = saturated_int(std::trunc(w * f));
    }
    // The length is passed in thousandths of a pixel, so offset 50 becomes 50000. The product is
    // formed in 64 bits because an offset above 2147483 would overflow an int.
    const int64_t thousandths = std::clamp<int64_t>(int64_t(offset) * 1000, INT32_MIN, INT32_MAX);
    if (!el->set_style_variable(&v, tool::chars("slider-position"),
                                tool::value::make_length(int(thousandths), tool::value::PPX), true))
        return;
    // The knob's margin comes from the variable: its new style takes a new
    // layout of the track, else the knob stays where the last layout put it
    // (at the start of the track after the first one) until something else
    // lays the slider out again. While the slider paints, its layout stays
    // for this frame and the next one takes the new.
    if (!painting) el->drop_layout_tree(&v, false);
    v.add_to_update(el, CHANGE_LAYOUT);
}

bool slider_ctl::draw_background(view& v, element* el, gool::graphics*, gool::geom::point_t<int>) {
    const sizei d = el->dim();
    if (d.x != last_size.x || d.y != last_size.y) {
        // Recorded before the call, so an unchanged size does not repeat the work on every paint.
        last_size = {d.x, d.y};
        painting = true;
        on_size_changed(v, el);
        painting = false;
    }
    return false;
}

bool slider_ctl::near_knob(view& v, element* el, element* k, int along) {
    const recti box = el->content_box(v);
    const bool vertical = is_vertical(el);
    const double lo = fin(min), range = fin(max) - lo;
    const double f = range ? (fin(value) - lo) / range : 0;
    const int size = vertical ? box.height() : box.width();
    const int off = saturated_int(std::trunc(size * f));
    // Must agree with the mapping in set_from_pointer, including the mirroring, or a press on the
    // knob would make the value jump. On an upright track 200 high at y 0, value 25 puts the
    // centre at 150, and a knob 20 high covers 140 to 160.
    const int centre = vertical ? box.s.y + (inverted ? off : size - off) : box.s.x + (inverted ? size - off : off);
    const sizei kd = k->dim();
    return std::abs(along - centre) <= std::max(1, (vertical ? kd.y : kd.x) / 2);
}

void slider_ctl::set_from_pointer(view& v, element* el, int p) {
    const bool vertical = is_vertical(el);
    // The track is the content box, where the knob is placed: padding that
    // keeps the knob inside the slider at its ends is outside it.
    const recti box = el->content_box(v);
    const int size = vertical ? box.height() : box.width();
    const int at = p - (vertical ? box.s.y : box.s.x);
    // Distance from the minimum's end of the track. Horizontal plain and vertical inverted sliders
    // have the minimum at the left or top; the other two measure from the far end. On a plain
    // vertical track 200 high with 0..100, a point at 50 gives 150, so the value is 75.
    const int q = inverted == vertical ? at : size - at;
    const double lo = fin(min), hi = fin(max);
    // A pointer dragged past the track gives a number outside the bounds, which normalize clamps.
    // The divisor is at least 1, so an empty track does not divide by zero.
    double n = lo + double(q) * (hi - lo) / std::max(1, size);
    if (!float_values) n = std::trunc(n + 0.5);
    if (set_number(v, el, n, false)) post_event(v, el, el, BUTTON_STATE_CHANGED, 0, true);
}

void slider_ctl::step_by(view& v, element* el, int code, bool by_mouse) {
    if (inverted) code = -code;
    const double cur = fin(value), lo = fin(min), hi = fin(max);
    const double s = std::isfinite(step) ? step : 1;
    // A page is a sixth of the range, but never less than a step. With 0..100, step 10 and value
    // 50, the page is 16.67 and the sum 66.67, which the integer grid brings to 70.
    const double page = std::max(fin(step), (hi - lo) / 6);
    double n = cur;
    switch (code) {
    case 1: n = cur + s; break;
    case -1: n = cur - s; break;
    case 2: n = cur + page; break;
    case -2: n = cur - page; break;
    case 3: n = hi; break;
    case -3: n = lo; break;
    default: break;
    }
    // At an end of the range the clamped number equals the old one, so no change event is posted.
    if (set_number(v, el, n, false)) post_event(v, el, el, BUTTON_STATE_CHANGED, by_mouse ? 0 : 1, true);
}

bool slider_ctl::on(view& v, element* el, event_mouse& e) {
    element* k = knob(el);
    if (!k) return false;
    const bool vertical = is_vertical(el);
    const int along = vertical ? e.pos().y : e.pos().x;
    switch (e.cmd & 0xFFF) {
    case MOUSE_ENTER:
    case MOUSE_LEAVE: v.refresh(el, recti()); return false;
    case MOUSE_DOWN:
    case MOUSE_DCLICK:
        // Presses are handled on the way up from the target, and only for the main button.
        if (e.is_sinking() || e.get_button() != MAIN_BUTTON) return false;
        v.set_focus(el, 1, false);
        // The knob's layer in the stack spans the whole track, so the hit
        // target does not tell: the knob is where the value places it.
        if (!near_knob(v, el, k, along)) set_from_pointer(v, el, along);
        // Dragging begins on the knob and on the bare track alike; a press on the knob leaves the
        // value alone until the pointer moves. Capture keeps moves and the release coming when the
        // pointer leaves the slider.
        dragging = true;
        v.set_capture(el);
        return true;
    case MOUSE_MOVE:
        if (!dragging || e.is_sinking()) return false;
        set_from_pointer(v, el, along);
        return true;
    case MOUSE_UP: {
        if (e.is_sinking()) return false;
        // The knob is told of the release before the dragging test, so it gets it even when no
        // drag is under way.
        k->on(v, e);
        if (!dragging) return false;
        dragging = false;
        v.refresh(el, recti());
        v.release_capture(el);
        // The drag has ended by now in either case; the click is posted only if the slider is
        // still in its pressed state.
        if (!(el->state & element::STATE_PRESSED)) return false;
        post_event(v, el, el, BUTTON_CLICK, 0);
        return true;
    }
    case MOUSE_WHEEL:
        if (e.is_sinking() || !el->is_safe_to_wheel(v)) return false;
        // Only the direction of the wheel counts: a delta of 3 moves one step, just as 1 does.
        step_by(v, el, std::clamp(int(e.wheel_delta()), -1, 1), true);
        return true;
    default: return false;
    }
}

bool slider_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking() || (e.alts & ~0x20u)) return false;
    const bool vertical = is_vertical(el);
    // Codes are those of step_by, before it reverses them for an inverted slider. Up, Page Up and
    // Home raise a vertical slider, while Page Up and Home lower a horizontal one. An arrow across
    // the axis keeps 0, and its key down is left unhandled.
    int code = 0;
    switch (e.code) {
    case K_RIGHT: code = vertical ? 0 : 1; break;
    case K_LEFT: code = vertical ? 0 : -1; break;
    case K_DOWN: code = vertical ? -1 : 0; break;
    case K_UP: code = vertical ? 1 : 0; break;
    case K_PAGE_UP: code = vertical ? 2 : -2; break;
    case K_PAGE_DOWN: code = vertical ? -2 : 2; break;
    case K_HOME: code = vertical ? 3 : -3; break;
    case K_END: code = vertical ? -3 : 3; break;
    default: return false;
    }
    if (e.cmd == KEY_DOWN) {
        if (!code) return false;
        if (knob(el)) step_by(v, el, code, false);
    } else if (e.cmd != KEY_UP) {
        return false;
    }
    post_event(v, el, el, BUTTON_CLICK, 1);
    return true;
}

bool slider_ctl::on(view& v, element* el, event_gesture& e) {
    switch (e.event_code()) {
    case GESTURE_PAN:
        if (knob(el)) set_from_pointer(v, el, is_vertical(el) ? e.pos().y : e.pos().x);
        return true;
    case GESTURE_PRESS: v.set_focus(el, 1, false); return true;
    default: return false;
    }
}

bool slider_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                  tool::value& retval) {
    if (name == tool::chars("sliderRange")) {
        if (argc != 2 && argc != 3) return false;
        // All arguments are checked before any field is written, so a refused call leaves the
        // range as it was.
        for (size_t i = 0; i < argc; ++i)
            if (!is_numeric(argv[i])) return false;
        min = argv[0].get_double(0);
        max = argv[1].get_double(0);
        // Leaving out the step clears an earlier one instead of keeping it. Reversed bounds are
        // accepted here, since set_number normalizes them.
        step = argc == 3 ? argv[2].get_double(0) : UNSET;
        set_number(v, el, value, true);
        return true;
    }
    // The remaining names are getters without arguments, each under a short and a prefixed name;
    // an unset field reads as 0.
    if (argc) return false;
    const double* f = name == tool::chars("min") || name == tool::chars("sliderMin")     ? &min
                      : name == tool::chars("max") || name == tool::chars("sliderMax")   ? &max
                      : name == tool::chars("step") || name == tool::chars("sliderStep") ? &step
                                                                                         : nullptr;
    if (!f) return false;
    retval = field_value(*f);
    return true;
}

// --- script properties

namespace {

slider_ctl* slider_of(eom_asset_t* a) { return static_cast<slider_ctl*>(ctl::from_asset(a)); }
tool::value& value_at(VALUE* v) { return *std::launder(reinterpret_cast<tool::value*>(v)); }

// The field is a template argument, so each instance is a plain function that fits the property
// table. The result is assigned, so the slot must already hold a constructed value.
template <double slider_ctl::*F> bool get_field(eom_asset_t* a, VALUE* out) {
    slider_ctl* s = slider_of(a);
    value_at(out) = s->field_value(s->*F);
    return true;
}

// Undefined restores the field's default; the value is normalized again.
template <double slider_ctl::*F, int DEF> bool set_field(eom_asset_t* a, VALUE* in) {
    slider_ctl* s = slider_of(a);
    const tool::value& v = value_at(in);
    s->*F = v.is_undefined() ? double(DEF) : v.get_double(0);
    element* el = s->self.ptr();
    // Without an element or a view there is nothing to show, so the value is only normalized;
    // attach writes the texts later.
    view* pv = el ? el->pview() : nullptr;
    if (pv) s->set_number(*pv, el, s->value, true);
    else s->value = s->normalize(s->value);
    return true;
}

} // namespace

eom_passport_t* slider_ctl::asset_get_passport() {
    // The table and the passport are static, so they outlive the call and are shared by all
    // sliders. The last template arguments are what undefined restores: step returns to 10, while
    // a slider whose step was never given moves by 1.
    static const passport_property props[] = {
        {"min", &get_field<&slider_ctl::min>, &set_field<&slider_ctl::min, 0>},
        {"max", &get_field<&slider_ctl::max>, &set_field<&slider_ctl::max, 100>},
        {"step", &get_field<&slider_ctl::step>, &set_field<&slider_ctl::step, 10>},
    };
    static static_passport<std::size(props), 0> passport;
    return passport.get("slider", props, nullptr);
}

// The global handle is filled first, since registration takes the factory from it and
// behavior_name reads the name through it.
void init_slider_ctl() {
    _slider_ctl_factory = new slider_ctl_factory();
    ctl_factory::add(_slider_ctl_factory.get());
}

void init_bars() {
    init_slider_ctl();
    init_progress_ctl();
}

} // namespace html::behavior
