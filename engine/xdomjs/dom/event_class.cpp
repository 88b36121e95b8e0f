// The Event class (also CustomEvent): script objects over event proxies,
// their members and the constructor of mouse, key and behavior events.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/window/window_class.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/trust.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"
#include "tool/value.h"

namespace qjs {

// Exposes native UI events to script as Event objects. Each script object holds one counted
// reference to an event proxy, and its members ask that proxy for the current event on every
// access, so they throw once the event is gone. Events reach script by two routes: wrap_event
// wraps one that is being dispatched, while the constructor parses a type name and options into a
// new event. Setters go through the proxy, and wheel deltas, positions and key codes are converted
// between engine and script units on the way. init_Event_class must have run for the runtime
// before wrap_event can give anything but null.
JSClassID Event_class_id;

namespace {

constexpr int WHEEL = 6;
// A bit of the same word that carries the modifier keys; get_delta_mode tests it on wheel events.
constexpr uint32_t PIXEL_DELTAS = 0x40;
constexpr uint32_t PINCH = 5;

// Gives back the reference new_event_object took. The opaque pointer is null when an object was
// created but never got its proxy, hence the test.
void Event_finalizer(JSRuntime*, JSValue obj) {
    if (auto* p = static_cast<html::event_proxy*>(JS_GetOpaque(obj, Event_class_id))) p->release();
}

JSValue new_event_object(JSContext* ctx, JSValue obj, html::event_proxy* p) {
    // A failed object creation is passed on before the reference is taken; otherwise no finalizer
    // would ever release it.
    if (JS_IsException(obj)) return obj;
    // This reference belongs to the script object, so callers keep their own handle and may drop
    // it as soon as this returns.
    p->add_ref();
    JS_SetOpaque(obj, p);
    return obj;
}

// A float as script number: an integer when it has no fraction.
JSValue number(JSContext* ctx, double d) {
    // 3.0 becomes the integer 3, while 2.5 fails the round trip through int32_t and stays a float.
    if (d == double(int32_t(d))) return JS_NewInt32(ctx, int32_t(d));
    return JS_NewFloat64(ctx, d);
}

// Device pixels to CSS pixels by the view's resolution (96 ppi without view).
gool::sizei ppi_of(JSContext* ctx) {
    html::view* v = view_of(ctx);
    gool::sizei ppi = v ? v->pixels_per_inch() : gool::sizei(96, 96);
    // Callers divide by both values, so a zero or negative resolution falls back to 96 as well.
    if (ppi.x <= 0) ppi.x = 96;
    if (ppi.y <= 0) ppi.y = 96;
    return ppi;
}
gool::geom::point_t<float> to_css(JSContext* ctx, html::pointi p) {
    gool::sizei ppi = ppi_of(ctx);
    // At 192 ppi, a device position of 100 becomes 100 * 96 / 192 = 50 CSS pixels. Each axis uses
    // its own resolution.
    return {float(p.x) * 96.f / float(ppi.x), float(p.y) * 96.f / float(ppi.y)};
}

// A key's script name ("KeyA", "ShiftLeft"): its access-key name without a
// modifier mark.
tool::ustring script_key_name(uint32_t code) { return html::get_key_name(code, html::ALT_OPTION); }

bool is_mouse(const html::event* e) { return e->event_group() == html::HANDLE_MOUSE; }
bool is_wheel(const html::event* e) { return is_mouse(e) && e->event_code() == WHEEL; }
// Codes 0 and 1 carry an engine key code, while code 2, tested by is_keypress, carries a
// character. Both arrive through key_code(), so members must check which kind they have before
// reading it.
bool is_key_updown(const html::event* e) {
    return e->event_group() == html::HANDLE_KEY && (e->event_code() == 0 || e->event_code() == 1);
}
bool is_keypress(const html::event* e) { return e->event_group() == html::HANDLE_KEY && e->event_code() == 2; }
const html::event_gesture* pinch(const html::event* e) {
    if (e->event_group() != html::HANDLE_GESTURE) return nullptr;
    // The cast relies on the group test above it. Gestures of another kind give null, so the
    // rotation and zoom members read undefined for them.
    auto* g = static_cast<const html::event_gesture*>(e);
    return g->gesture_kind == PINCH ? g : nullptr;
}

// Getters read the proxy's current event.
template <JSValue (*Get)(JSContext*, html::event*)> JSValue getter(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] { return Get(ctx, event_of(ctx, self)); });
}
template <void (*Set)(JSContext*, html::event_proxy*, html::event*, JSValueConst)>
JSValue setter(JSContext* ctx, JSValueConst self, JSValueConst value) {
    // Set receives the proxy as well as the event: it changes things through the proxy and uses
    // the event to decide whether and how. The event is looked up first, so a write to a deleted
    // event throws before the value is converted.
    return guarded(ctx, [&] {
        html::event_proxy* p = event_ptr_of(ctx, self);
        html::event* e = p->current();
        if (!e) throw om::type_error("Event was deleted");
        Set(ctx, p, e, value);
        return JS_UNDEFINED;
    });
}

JSValue get_bubbles(JSContext* ctx, html::event* e) { return JS_NewBool(ctx, e->bubbles()); }
JSValue get_cancelable(JSContext* ctx, html::event* e) { return JS_NewBool(ctx, e->cancelable()); }
JSValue get_current_target(JSContext* ctx, html::event* e) { return wrap_element(ctx, e->current.get()); }
JSValue get_phase(JSContext* ctx, html::event* e) {
    // Answers the DOM phase numbers: 1 capturing, 2 at target, 3 bubbling. The sinking pass is
    // tested first, so an event that sinks through its own target still reports 1.
    if (!e->is_sinking() && e->current == e->target) return JS_NewInt32(ctx, 2);
    return JS_NewInt32(ctx, e->is_sinking() ? 1 : 3);
}
JSValue get_target(JSContext* ctx, html::event* e) { return wrap_element(ctx, e->target.get()); }
JSValue get_related(JSContext* ctx, html::event* e) { return wrap_element(ctx, e->related_target()); }
void set_related(JSContext* ctx, html::event_proxy* p, html::event*, JSValueConst v) {
    p->set_source(conv<html::element*>::unwrap(ctx, v));
}
JSValue get_type(JSContext* ctx, html::event* e) {
    tool::ustring name = e->event_type_name();
    // Script gets a readable type even for an event without a name.
    if (!name.length()) return conv<tool::string>::wrap(ctx, tool::chars("unknown"));
    return conv<tool::ustring>::wrap(ctx, name.chars());
}
// Command events answer their result as their data. Drag and drop events
// keep what they carry ({dataType, data}) as plain data.
bool answers_result(const html::event* e) { return e->event_group() == html::HANDLE_COMMAND; }
// A map the sender gave becomes one script object for the event's life, so
// that a handler's writes (e.data.moreafter = n) reach the sender, and two
// reads give the same object. Data of a realm of another trust reads as the
// copy made with the event object.
JSValue get_detail_of(JSContext* ctx, JSValueConst self) {
    // Written without the getter template because it needs the proxy itself, for its data state
    // and to store data back. The order of the tests matters: command results come first and skip
    // the copy states, then a refused copy throws, and only then is the event's own data wrapped.
    return guarded(ctx, [&] {
        html::event_proxy* p = event_ptr_of(ctx, self);
        html::event* e = p->current();
        if (!e) throw om::type_error("Event was deleted");
        if (answers_result(e)) return xcontext(ctx).wrap(e->result());
        if (p->data_state == html::event_proxy::DATA_REFUSED) return throw_copy_bound(ctx);
        if (p->data_state == html::event_proxy::DATA_COPIED) {
            auto* copy = dynamic_cast<object_proxy*>(p->data_copy.get());
            // A copy that was no object leaves data_copy empty, and a copy whose realm is gone is
            // no longer live; both read as undefined. The duplicate is needed because the caller
            // takes ownership of the returned value.
            return copy && copy->is_live() ? JS_DupValue(ctx, copy->script_value()) : JS_UNDEFINED;
        }
        const tool::value& data = e->get_data();
        JSValue obj = xcontext(ctx).wrap(data);
        // Stores the script object back as the event's data, so the next read no longer finds a
        // plain map and wraps the same object again instead of building a second one.
        if (data.type() == tool::value::T_MAP && JS_IsObject(obj)) p->set_data(conv<tool::value>::unwrap(ctx, obj));
        return obj;
    });
}
void set_detail(JSContext* ctx, html::event_proxy* p, html::event* e, JSValueConst v) {
    // Converted before either branch, so a value that cannot be converted throws and leaves the
    // event as it was.
    tool::value val = conv<tool::value>::unwrap(ctx, v);
    if (answers_result(e)) {
        // The proxy may refer to a live event, an owned one or both. Each one present gets the
        // result, so that it does not matter which of them is read later.
        if (html::event* live = p->live.ptr()) live->set_result(val);
        if (html::event* owned = p->owned.get()) owned->set_result(val);
    } else {
        p->set_data(val);
    }
}
JSValue get_reason(JSContext* ctx, html::event* e) {
    // A reason that is not defined reads as 0.
    return JS_NewInt64(ctx, int64_t(html::defined_or_zero(e->reason())));
}
void set_reason(JSContext* ctx, html::event_proxy* p, html::event*, JSValueConst v) {
    p->set_reason(uint32_t(conv<int>::unwrap(ctx, v)));
}
JSValue get_source(JSContext* ctx, html::event* e) { return wrap_element(ctx, e->source()); }
void set_source(JSContext* ctx, html::event_proxy* p, html::event*, JSValueConst v) {
    p->set_source(conv<html::element*>::unwrap(ctx, v));
}
template <uint32_t Bit> JSValue get_modifier(JSContext* ctx, html::event* e) {
    return JS_NewBool(ctx, (e->key_modifiers() & Bit) != 0);
}
JSValue get_button(JSContext* ctx, html::event* e) {
    uint32_t b = e->get_button();
    // The engine's marker for no button becomes undefined, so script does not see it as a number.
    return b == html::UNDEFINED_BUTTON ? JS_UNDEFINED : JS_NewInt32(ctx, int32_t(b));
}
JSValue get_buttons(JSContext* ctx, html::event* e) {
    return JS_NewInt64(ctx, is_mouse(e) ? int64_t(e->button_state()) : 0);
}

// Positions: those of mouse events and of drag and drop (where a file was
// dropped); (0, 0) for every other event.
bool has_position(const html::event* e) { return is_mouse(e) || e->event_group() == html::HANDLE_EXCHANGE; }
// Relative to the view. The client, screen and window members all start from this value, while x,
// y, position and contentPosition start from local_pos.
html::pointi view_pos(html::event* e) { return has_position(e) ? e->pos_view() : html::pointi(); }
html::pointi local_pos(html::event* e) { return has_position(e) ? e->pos() : html::pointi(); }
gool::geom::point_t<float> client_pos(JSContext* ctx, html::event* e) {
    html::pointi p = view_pos(e);
    html::view* v = view_of(ctx);
    // Takes off the document's own offset inside the view. With no view, target or document the
    // result equals the window position.
    if (v && e->target)
        if (html::document* d = e->target->doc()) p = p - d->view_pos(*v);
    return to_css(ctx, p);
}
html::pointi screen_pos(JSContext* ctx, html::event* e) {
    html::pointi p = view_pos(e);
    // Screen positions are not passed through to_css, so they stay in device pixels, unlike the
    // client, window and local ones.
    if (html::view* v = view_of(ctx)) p = p + v->client_screen_pos();
    return p;
}
gool::geom::point_t<float> content_pos(JSContext* ctx, html::event* e) {
    html::pointi p = local_pos(e);
    // Adds the scroll offset in device pixels, before the conversion, because both terms must be
    // in the same unit.
    if (e->current) p = p + e->current->scroll_pos();
    return to_css(ctx, p);
}
JSValue get_client_x(JSContext* ctx, html::event* e) { return number(ctx, client_pos(ctx, e).x); }
JSValue get_client_y(JSContext* ctx, html::event* e) { return number(ctx, client_pos(ctx, e).y); }
JSValue get_client_position(JSContext* ctx, html::event* e) { return new_point(ctx, client_pos(ctx, e)); }
JSValue get_screen_x(JSContext* ctx, html::event* e) { return JS_NewInt32(ctx, screen_pos(ctx, e).x); }
JSValue get_screen_y(JSContext* ctx, html::event* e) { return JS_NewInt32(ctx, screen_pos(ctx, e).y); }
JSValue get_screen_position(JSContext* ctx, html::event* e) {
    html::pointi p = screen_pos(ctx, e);
    return new_point(ctx, {float(p.x), float(p.y)});
}
JSValue get_window_x(JSContext* ctx, html::event* e) { return number(ctx, to_css(ctx, view_pos(e)).x); }
JSValue get_window_y(JSContext* ctx, html::event* e) { return number(ctx, to_css(ctx, view_pos(e)).y); }
JSValue get_window_position(JSContext* ctx, html::event* e) { return new_point(ctx, to_css(ctx, view_pos(e))); }
JSValue get_x(JSContext* ctx, html::event* e) { return number(ctx, to_css(ctx, local_pos(e)).x); }
JSValue get_y(JSContext* ctx, html::event* e) { return number(ctx, to_css(ctx, local_pos(e)).y); }
JSValue get_position(JSContext* ctx, html::event* e) { return new_point(ctx, to_css(ctx, local_pos(e))); }
JSValue get_content_position(JSContext* ctx, html::event* e) { return new_point(ctx, content_pos(ctx, e)); }
JSValue get_on_icon(JSContext* ctx, html::event* e) {
    // The cast is valid for mouse events only; any other event gives a null element.
    return wrap_element(ctx, is_mouse(e) ? static_cast<html::event_mouse*>(e)->on_icon : nullptr);
}

// Wheel deltas: the button word holds the horizontal delta in its high half
// and the vertical one in its low half; Shift swaps the axes.
int16_t high_half(uint32_t w) { return int16_t(w >> 16); }
// The cast to int16_t restores the sign: 0xFF88 reads as -120, not 65416.
int16_t low_half(uint32_t w) { return int16_t(w & 0xFFFF); }
bool shifted(const html::event* e) { return (e->key_modifiers() & html::ALT_SHIFT) != 0; }

// deltaX (axis 0): the horizontal half; deltaY (axis 1): minus the vertical
// half; gestures answer their delta.
template <int Axis> JSValue get_delta_axis(JSContext* ctx, html::event* e) {
    if (is_wheel(e)) {
        uint32_t w = e->button_state();
        // True when this axis reads the high half. Without Shift that is axis 0, with Shift axis
        // 1. For the word 0x0078FF88 at 96 ppi the halves are 120 and -120: deltaX is 120 and
        // deltaY is 120, and with Shift both become -120.
        const bool high = (Axis == 0) != shifted(e);
        const double d = high ? high_half(w) : low_half(w);
        gool::sizei ppi = ppi_of(ctx);
        // Only the vertical axis changes sign here. set_delta_y negates in the same way, so a
        // written value reads back.
        return number(ctx, Axis == 0 ? d * 96.0 / ppi.x : -d * 96.0 / ppi.y);
    }
    if (e->event_group() == html::HANDLE_GESTURE)
        return number(ctx, static_cast<html::event_gesture*>(e)->delta[Axis]);
    return JS_UNDEFINED;
}
JSValue get_delta(JSContext* ctx, html::event* e) {
    if (is_wheel(e)) {
        uint32_t w = e->button_state();
        gool::sizei ppi = ppi_of(ctx);
        // Both halves are picked with the same Shift rule as in get_delta_axis.
        float h = shifted(e) ? low_half(w) : high_half(w), v = shifted(e) ? high_half(w) : low_half(w);
        // Both components are negated here, so the width has the opposite sign to deltaX, while
        // the height agrees with deltaY.
        return conv<gool::geom::size_t<float>>::wrap(ctx, {-h * 96.f / float(ppi.x), -v * 96.f / float(ppi.y)});
    }
    if (e->event_group() == html::HANDLE_GESTURE) {
        auto* g = static_cast<html::event_gesture*>(e);
        return conv<gool::geom::size_t<float>>::wrap(ctx, {g->delta[0], g->delta[1]});
    }
    return JS_UNDEFINED;
}

// A script delta back to a 16-bit half: truncated towards zero, saturated,
// NaN as 0.
uint16_t to_half(double d) {
    // NaN is the one value that differs from itself. It has to be caught first, because it fails
    // both range tests below and would reach the cast.
    if (!(d == d)) return 0;
    // Converting a double outside the range of int16_t is undefined in C++, so both ends are
    // clamped before the final cast.
    if (d >= 32767.0) return uint16_t(int16_t(32767));
    if (d <= -32768.0) return uint16_t(int16_t(-32768));
    return uint16_t(int16_t(d));
}
uint32_t with_half(uint32_t w, bool high, uint16_t v) {
    // Replaces one half and keeps the other: putting 0x0010 in the high half of 0x0078FF88 gives
    // 0x0010FF88.
    return high ? (w & 0xFFFFu) | (uint32_t(v) << 16) : (w & 0xFFFF0000u) | v;
}
void set_delta_x(JSContext* ctx, html::event_proxy* p, html::event* e, JSValueConst v) {
    // Writes to events other than wheel are ignored without an error, and the value is not even
    // converted.
    if (!is_wheel(e)) return;
    double d = conv<double>::unwrap(ctx, v) * ppi_of(ctx).x / 96.0;
    // Uses the same half that get_delta_axis reads for axis 0, including the Shift swap, and so
    // leaves deltaY unchanged.
    p->set_button_state(with_half(e->button_state(), !shifted(e), to_half(d)));
}
void set_delta_y(JSContext* ctx, html::event_proxy* p, html::event* e, JSValueConst v) {
    if (!is_wheel(e)) return;
    // Undoes the getter's scaling and sign. At 192 ppi, writing 120 stores -240, and reading gives
    // 240 * 96 / 192 = 120. Fractions of a device pixel are lost in to_half.
    double d = -(conv<double>::unwrap(ctx, v) * ppi_of(ctx).y / 96.0);
    p->set_button_state(with_half(e->button_state(), shifted(e), to_half(d)));
}
JSValue get_undefined(JSContext*, html::event*) { return JS_UNDEFINED; }
// Lets script assign the property without an error; the value is dropped.
void set_nothing(JSContext*, html::event_proxy*, html::event*, JSValueConst) {}
JSValue get_delta_mode(JSContext* ctx, html::event* e) {
    if (!is_wheel(e)) return JS_UNDEFINED;
    // Follows the DOM values: 0 for deltas in pixels, 1 for deltas in lines.
    return JS_NewInt32(ctx, (e->key_modifiers() & PIXEL_DELTAS) ? 0 : 1);
}
JSValue get_delta_rotation(JSContext* ctx, html::event* e) {
    const html::event_gesture* g = pinch(e);
    return g ? conv<angle>::wrap(ctx, angle{0, g->rotation}) : JS_UNDEFINED;
}
JSValue get_delta_zoom(JSContext* ctx, html::event* e) {
    const html::event_gesture* g = pinch(e);
    return g ? number(ctx, g->zoom) : JS_UNDEFINED;
}

JSValue get_code(JSContext* ctx, html::event* e) {
    // Other events, keypress included, answer an empty string here, while keyCode answers
    // undefined for them.
    if (!is_key_updown(e)) return conv<tool::string>::wrap(ctx, tool::chars(""));
    return conv<tool::ustring>::wrap(ctx, script_key_name(e->key_code()).chars());
}
JSValue get_key_code(JSContext* ctx, html::event* e) {
    return is_key_updown(e) ? JS_NewInt64(ctx, int64_t(e->key_code())) : JS_UNDEFINED;
}
JSValue get_platform_key_code(JSContext* ctx, html::event* e) {
    // -1 marks an event that has no platform key code.
    if (!is_key_updown(e) || e->platform_key_code() == -1) return JS_UNDEFINED;
    return JS_NewInt32(ctx, e->platform_key_code());
}
JSValue get_key_char(JSContext* ctx, html::event* e) {
    char16_t text[2];
    size_t n = 0;
    if (is_keypress(e)) {
        uint32_t cp = e->key_code();
        // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, which splits into 0xD83D and 0xDE00. A value above 0x10FFFF matches neither
        // branch and gives an empty string.
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            cp -= 0x10000;
            text[n++] = char16_t(0xD800 + (cp >> 10));
            text[n++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else if (cp <= 0xFFFF) {
            text[n++] = char16_t(cp);
        }
    }
    return conv<tool::ustring>::wrap(ctx, tool::wchars(text, n));
}
// The first code point of the string's text.
uint32_t first_code_point(tool::wchars s) {
    if (!s.length) return 0;
    char16_t c = s[0];
    // The reverse of the split in get_key_char: 0xD83D and 0xDE00 give back 0x1F600. A surrogate
    // without its partner falls through and is returned as it is.
    if (c >= 0xD800 && c < 0xDC00 && s.length > 1 && s[1] >= 0xDC00 && s[1] < 0xE000)
        return 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
    return c;
}
void set_key_char(JSContext* ctx, html::event_proxy* p, html::event* e, JSValueConst v) {
    if (!is_keypress(e)) return;
    // Only the first character of the string counts. The temporary string lives until the end of
    // this statement, so the view that chars() gives stays valid during the call.
    p->set_key_code(first_code_point(to_wstring(ctx, v).chars()));
}

// Serves both stopPropagation and stopImmediatePropagation, which set the same flag and so act
// alike here.
template <int Bits> JSValue set_bit(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        html::event_proxy* p = event_ptr_of(ctx, self);
        if (!p->current()) throw om::type_error("Event was deleted");
        p->set_flags(Bits);
        return JS_TRUE;
    });
}

// A close the user, a signal or the application asks for is not a page of
// lower trust's to decline: its "closerequest" (to the window, or broadcast
// to the elements) cannot be prevented by it.
JSValue prevent_default(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    constexpr int close_request = 0xC1, close_request_broadcast = 0xC7;
    return guarded(ctx, [&] {
        html::event_proxy* p = event_ptr_of(ctx, self);
        html::event* e = p->current();
        if (!e) throw om::type_error("Event was deleted");
        const bool closing = dynamic_cast<html::event_behavior*>(e) &&
                             (e->event_code() == close_request || e->event_code() == close_request_broadcast);
        // When a close request comes to a page without LOCAL_ORIGIN, the flag is left alone and
        // the call still returns true, so the page gets no error.
        if (!closing || (features_of(ctx) & html::LOCAL_ORIGIN)) p->set_flags(html::DECLINED);
        return JS_TRUE;
    });
}

// The engine key code's native key, 0 when none maps to it.
unsigned native_key_of(uint32_t code) {
    // A linear search that returns the lowest matching index. Index 0 cannot be told from no
    // match, and key_state treats both as not pressed.
    for (unsigned k = 0; k < 512; ++k)
        if (html::event_key::keycodes[k] == int32_t(code)) return k;
    return 0;
}

JSValue key_state(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string name = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        uint32_t code = html::get_key_code_by_name(name.chars());
        // An unknown key name gives undefined, which script can tell from false, the answer for a
        // key that is up.
        if (!code) return JS_UNDEFINED;
        unsigned native = native_key_of(code);
        // Keys meant for the window's own page are not a frame's to watch.
        if (html::view* v = view_of(ctx); v && !may_read_input(ctx, v)) return JS_FALSE;
        return JS_NewBool(ctx, native && html::event::get_key_state(native));
    });
}

// The four modifier options, when present and true.
uint32_t modifier_options(xcontext& c, JSValueConst options) {
    uint32_t alts = 0;
    if (c.get_prop_bool(options, "ctrlKey")) alts |= html::ALT_CONTROL;
    if (c.get_prop_bool(options, "shiftKey")) alts |= html::ALT_SHIFT;
    if (c.get_prop_bool(options, "altKey")) alts |= html::ALT_OPTION;
    if (c.get_prop_bool(options, "metaKey")) alts |= html::ALT_COMMAND;
    return alts;
}

bool has_prop(JSContext* ctx, JSValueConst obj, const char* name) {
    hvalue v(JS_GetPropertyStr(ctx, obj, name));
    // A property getter that throws counts as an absent property. The pending exception must be
    // dropped, or it would surface in some later, unrelated engine call.
    if (JS_IsException(v.raw())) {
        drop_exception(ctx);
        return false;
    }
    return !JS_IsUndefined(v.raw());
}

// Builds the event in three steps: the parsed group picks the native class, the options for that
// class are read, then the options common to all of them. Mouse, key and behavior types are
// supported; the rest throw.
tool::handle<html::event> make_event(xcontext& c, tool::wchars type, JSValueConst options) {
    html::subscription s;
    s.parse(type);
    const bool with_options = JS_IsObject(options);
    const uint32_t code = html::defined_or_zero(s.code);
    tool::handle<html::event> e;
    switch (s.group) {
    case html::HANDLE_MOUSE: {
        auto* m = new html::event_mouse(nullptr, int(code), html::pointi(), 0);
        // The handle takes the event before any option is read, because reading options runs
        // script code and may throw; the handle then frees it. The other cases do the same.
        e = m;
        m->set_cancelable(false);
        if (with_options) {
            m->alts |= modifier_options(c, options);
            if (has_prop(c.ctx, options, "button")) {
                int b = c.get_prop_int(options, "button", 0);
                // Turns a button index into a mask bit: button 2 gives 4. The range test keeps the
                // shift within 32 bits, and an index outside it gives 0.
                m->buttons = b >= 0 && b < 32 ? 1u << b : 0;
            }
            // Read after "button", so when both options are given this mask wins.
            if (has_prop(c.ctx, options, "buttons")) m->buttons = uint32_t(c.get_prop_int(options, "buttons", 0));
        }
        break;
    }
    case html::HANDLE_KEY: {
        auto* k = new html::event_key(nullptr, int(code), 0);
        e = k;
        if (with_options) {
            k->alts |= modifier_options(c, options);
            // A keypress takes its character from "key", while key down and up take a key name
            // from "code". The option that does not fit the type is ignored.
            if (code == 2 && has_prop(c.ctx, options, "key")) {
                k->code = first_code_point(c.get_prop_wstring(options, "key").chars());
            } else if ((code == 0 || code == 1) && has_prop(c.ctx, options, "code")) {
                tool::ustring name = c.get_prop_wstring(options, "code");
                // Finds the key by comparing the names that get_code would answer, so a name read
                // from one event can be used to make another. A name that matches nothing leaves
                // the code at 0.
                for (uint32_t key = 1; key <= 349; ++key)
                    if (script_key_name(key) == name) {
                        k->code = key;
                        break;
                    }
            }
        }
        break;
    }
    case html::HANDLE_BEHAVIOR_EVENT: {
        auto* b = new html::event_behavior(nullptr, nullptr, int(code), uint64_t(uint32_t(s.reason)));
        e = b;
        b->name = s.name;
        b->set_bubbles(false);
        b->set_cancelable(false);
        break;
    }
    default:
        throw om::type_error("unsupported event type");
    }
    e->ns = s.ns;
    if (with_options) {
        // Replaces the defaults set above as soon as an options object is given, even if it names
        // neither property.
        e->set_bubbles(c.get_prop_bool(options, "bubbles"));
        e->set_cancelable(c.get_prop_bool(options, "cancelable"));
        // "detail" wins over "data" when both are present; the two members read the same stored
        // value.
        const char* data_name = has_prop(c.ctx, options, "detail") ? "detail" : "data";
        hvalue data(JS_GetPropertyStr(c.ctx, options, data_name));
        // The script exception stays pending in the context, and construct turns this throw into
        // JS_EXCEPTION so that script sees the original error.
        if (JS_IsException(data.raw())) throw exec_exception();
        if (!JS_IsUndefined(data.raw())) e->set_data(conv<tool::value>::unwrap(c.ctx, data.get()));
    }
    return e;
}

JSValue construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    // The script engine is C code and calls this directly, so C++ exceptions are turned into
    // script ones here.
    try {
        // The type must already be a string; other values are rejected rather than converted.
        if (argc < 1 || !JS_IsString(argv[0])) throw om::type_error("expecting event type name");
        xcontext c(ctx);
        tool::handle<html::event> e = make_event(c, to_wstring(ctx, argv[0]).chars(), argc > 1 ? argv[1] : JS_UNDEFINED);
        tool::handle<html::event_proxy> p(new html::event_proxy(e.get()));
        // Using new_target lets a script class that extends Event get its own prototype. The
        // object adds its own reference to the proxy before the local handles let go.
        return new_event_object(ctx, new_empty_object(ctx, new_target, Event_class_id), p.get());
    } catch (const om::error& e) {
        return e.raise(ctx);
    } catch (const exec_exception&) {
        return JS_EXCEPTION;
    }
}

} // namespace

member_table Event_def() {
    // Several names share one getter: detail and data, key and char, x and offsetX, y and offsetY.
    // A change to one of those functions changes both members.
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Event"),
        property("bubbles", getter<get_bubbles>),
        property("cancelable", getter<get_cancelable>),
        property("currentTarget", getter<get_current_target>),
        property("eventPhase", getter<get_phase>),
        property("target", getter<get_target>),
        property("relatedTarget", getter<get_related>, setter<set_related>),
        property("type", getter<get_type>),
        property("detail", get_detail_of, setter<set_detail>),
        property("data", get_detail_of, setter<set_detail>),
        property("reason", getter<get_reason>, setter<set_reason>),
        property("source", getter<get_source>, setter<set_source>),
        property("altKey", getter<get_modifier<html::ALT_OPTION>>),
        property("ctrlKey", getter<get_modifier<html::ALT_CONTROL>>),
        property("metaKey", getter<get_modifier<html::ALT_COMMAND>>),
        property("shiftKey", getter<get_modifier<html::ALT_SHIFT>>),
        property("button", getter<get_button>),
        property("buttons", getter<get_buttons>),
        property("clientX", getter<get_client_x>),
        property("clientY", getter<get_client_y>),
        property("clientPosition", getter<get_client_position>),
        property("screenX", getter<get_screen_x>),
        property("screenY", getter<get_screen_y>),
        property("screenPosition", getter<get_screen_position>),
        property("windowX", getter<get_window_x>),
        property("windowY", getter<get_window_y>),
        property("windowPosition", getter<get_window_position>),
        property("offsetX", getter<get_x>),
        property("offsetY", getter<get_y>),
        property("x", getter<get_x>),
        property("y", getter<get_y>),
        property("position", getter<get_position>),
        property("contentPosition", getter<get_content_position>),
        property("isOnIcon", getter<get_on_icon>),
        property("deltaX", getter<get_delta_axis<0>>, setter<set_delta_x>),
        property("deltaY", getter<get_delta_axis<1>>, setter<set_delta_y>),
        property("delta", getter<get_delta>),
        property("deltaZ", getter<get_undefined>),
        property("deltaV", getter<get_undefined>, setter<set_nothing>),
        property("deltaMode", getter<get_delta_mode>),
        property("deltaRotation", getter<get_delta_rotation>),
        property("deltaZoom", getter<get_delta_zoom>),
        property("code", getter<get_code>),
        property("keyCode", getter<get_key_code>),
        property("platformKeyCode", getter<get_platform_key_code>),
        property("key", getter<get_key_char>, setter<set_key_char>),
        property("char", getter<get_key_char>, setter<set_key_char>),
        method("preventDefault", 0, prevent_default),
        method("stopImmediatePropagation", 0, set_bit<html::HANDLED>),
        method("stopPropagation", 0, set_bit<html::HANDLED>),
    };
    return member_table(members, std::size(members));
}

member_table Event_static_def() {
    static const JSCFunctionListEntry members[] = {method("keyState", 1, key_state)};
    return member_table(members, std::size(members));
}

void init_Event_class(context& cx) {
    // Must come before the lookup below, which expects to find the constructor on the global
    // object.
    register_class(cx.ctx, {"Event", &Event_class_id, Event_finalizer, Event_def(), Event_static_def(), 0,
                            construct, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE});
    hvalue global(JS_GetGlobalObject(cx.ctx));
    hvalue ctor(JS_GetPropertyStr(cx.ctx, global.get(), "Event"));
    // CustomEvent is the very same constructor, not a subclass. The define call consumes the value
    // it is given, so it gets a copy while ctor keeps its own reference.
    JS_DefinePropertyValueStr(cx.ctx, global.get(), "CustomEvent", ctor.copy(),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

namespace {

// Data of a realm of another trust is copied as the event object is made,
// before its listener runs: the sender's getters run now, once, never under
// the listener's code, and every read of `data` answers the same copy.
void copy_data_of_other_trust(JSContext* ctx, html::event_proxy& p) {
    html::event* e = p.current();
    // Command events are skipped because they answer their result instead, and data that is no
    // proxy has no script object behind it to copy.
    if (!e || answers_result(e) || !e->get_data().is_proxy()) return;
    auto* given = dynamic_cast<object_proxy*>(e->get_data().get_proxy());
    // Data from another runtime, or from a realm of the same trust, keeps the normal state and is
    // wrapped by get_detail_of on each read.
    if (!given || !given->is_live() || JS_GetRuntime(given->context_of()) != JS_GetRuntime(ctx) ||
        same_trust(ctx, given->context_of()))
        return;
    hvalue copy(copy_plain_data(ctx, given->script_value()));
    if (JS_IsException(copy.raw())) {
        // A failed copy must not stop the listener from running. The error is dropped here, and
        // the refused state makes get_detail_of throw if the handler reads the data.
        drop_exception(ctx);
        p.data_state = html::event_proxy::DATA_REFUSED;
        return;
    }
    p.data_state = html::event_proxy::DATA_COPIED;
    if (JS_IsObject(copy.get())) p.data_copy = new object_proxy(ctx, copy.get());
}

} // namespace

JSValue wrap_event(JSContext* ctx, html::event* e) {
    // A class is registered per runtime, so a valid class id alone does not prove that this
    // runtime knows Event. Creating the object without that would fail.
    if (!e || !Event_class_id || !JS_IsRegisteredClass(JS_GetRuntime(ctx), Event_class_id)) return JS_NULL;
    tool::handle<html::event_proxy> p = html::event_proxy::for_live_event(e);
    JSValue obj = new_event_object(ctx, JS_NewObjectClass(ctx, int(Event_class_id)), p.get());
    // Has to happen before the object is returned, since a handler could read its data from then
    // on. Events made by the constructor do not take this step.
    if (!JS_IsException(obj)) copy_data_of_other_trust(ctx, *p);
    return obj;
}

html::event_proxy* event_ptr_of(JSContext*, JSValueConst v) {
    void* p = nullptr;
    // The class id is compared before the cast, so a member called on some other kind of object
    // throws instead of treating foreign memory as a proxy.
    if (Event_class_id && JS_GetClassID(v, &p) == Event_class_id && p) return static_cast<html::event_proxy*>(p);
    throw om::type_error("Event was deleted");
}

html::event* event_of(JSContext* ctx, JSValueConst v) {
    // The proxy can outlive its event, for instance when script keeps the object after the handler
    // ends; current() is then null. The returned pointer is not owned by the caller.
    html::event* e = event_ptr_of(ctx, v)->current();
    if (!e) throw om::type_error("Event was deleted");
    return e;
}

} // namespace qjs
