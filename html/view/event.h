#pragma once
// Event objects: the base event and its kinds (mouse, key, focus, scroll,
// gesture, command, exchange, behavior, internal behavior, posted). The name
// table and subscriptions are in event_table.h; delivery in event_dispatch.h.
//
// The type-code word `cmd`: the code in the low 12 bits, then flags (sinking,
// handled, declined). A handled event still reaches every receiver on its path.
#include <cstdint>
#include "gool/geom.h"
#include "html/dom/types.h"
#include "tool/value.h"
#include "tool/weak.h"

namespace html {

using pointi = gool::geom::point_t<int>;
class subscription;
class event_target;
class event_proxy;

// Codes of behavior events used by the view itself.
// Where input came from; mouse events (and the view's own re-checks and
// timers) say 4. Sources 2, 3 and 5 come from touch surfaces.
enum EVENT_SOURCE : int {
    SOURCE_UNKNOWN = 0,
    SOURCE_MOUSE = 4,
};

enum BEHAVIOR_EVENT_CODE : int {
    INPUT_CHANGED = 0x2,
    CHANGE = 0x17,           // "change"
    MEDIA_CHANGED = 0x18,    // "mediachange"
    VISUAL_STATUS_CHANGED = 0x11,
    CONTENT_CHANGED = 0x15,  // "contentchange"; the reason carries the change flags
    A11Y_LIVE = 0x1C,
    CURRENT_STATE_CHANGED = 0x1D,
    LOAD = 0x1E,             // "load" and "error" (0x1F) reach their target alone
    SIZE_CHANGED = 0x21,
    STATE_CHANGE = 149,      // "statechange": a delayed measure completed
    ANIMATION = 0xA0,        // reason 0 "animationend", 1 "animationstart", 2 "animationloop"
    CUSTOM = 0xF0,           // a named event
};

// The type-code word: the code in the low 12 bits, then flags.
enum EVENT_FLAGS : int {
    SINKING = 0x8000,
    HANDLED = 0x10000,
    DECLINED = 0x20000,
};

// Event groups; the same bits are the subscription words of behaviors.
enum EVENT_GROUPS : uint32_t {
    HANDLE_MOUSE = 0x1,
    HANDLE_KEY = 0x2,
    HANDLE_FOCUS = 0x4,
    HANDLE_SCROLL = 0x8,
    HANDLE_TIMER = 0x10,
    HANDLE_SIZE = 0x20,
    HANDLE_DATA_ARRIVED = 0x80,
    HANDLE_BEHAVIOR_EVENT = 0x100,
    HANDLE_METHOD_CALL = 0x200,
    HANDLE_STYLE_CHANGE = 0x800, // style changes (ctl::on_style_changed)
    HANDLE_EXCHANGE = 0x1000,
    HANDLE_GESTURE = 0x2000,
    HANDLE_COMMAND = 0x8000,
    HANDLE_INTERNAL = 0x10000,
};

// Codes of mouse events (event_mouse::cmd).
enum MOUSE_EVENT : int {
    MOUSE_ENTER = 0,
    MOUSE_LEAVE = 1,
    MOUSE_MOVE = 2,
    MOUSE_UP = 3,
    MOUSE_DOWN = 4,
    MOUSE_DCLICK = 5,
    MOUSE_WHEEL = 6,
    MOUSE_TICK = 7,  // repeats while a button is held
    MOUSE_IDLE = 8,  // the pointer rested
    MOUSE_TCLICK = 15,
    MOUSE_OUT = 0xFC,
    MOUSE_OVER = 0xFD,
    MOUSE_DRAG_REQUEST = 0xFE,
    MOUSE_CLICK = 0xFF,
    MOUSE_DRAG_LEAVE = 0x101,  // a leave that carries a dragged element
    MOUSE_FORCED_MOVE = 0x102, // a move that opens a bar item's submenu whatever holds the focus
    MOUSE_HITTEST = 0xFFE,     // which part of a window frame is at the point
    MOUSE_CHECK = 0xFFF,       // the view checks again what is under the pointer and its cursor
};

// Codes of key events (event_key::cmd). A composition event carries the
// input method's text: 3 while it is composed, 4 the result.
enum KEY_EVENT : int {
    KEY_DOWN = 0,
    KEY_UP = 1,
    KEY_CHAR = 2,
    KEY_COMPOSITION_START = 3,
    KEY_COMPOSITION_END = 4,
};

// "Not set" for groups, codes and reasons; 0xFFFFFFFE is the second reserved value.
constexpr uint32_t UNDEFINED_CODE = 0xFFFFFFFFu;
constexpr uint32_t UNDEFINED_BUTTON = 0x80000000u;
// Both reserved values read as 0 where numbers are compared.
inline uint32_t defined_or_zero(uint32_t v) { return v >= 0xFFFFFFFEu ? 0 : v; }

class event : public tool::resource, public tool::weakable {
public:
    event(element* target, int cmd);
    event(const event& e);
    ~event() override;

    virtual tool::handle<event> clone() const = 0;
    // Whether the key of that native key code is down now: the platform
    // layer answers it from its own key events through `key_state`, which it
    // installs at start-up; until then no key is down.
    static bool get_key_state(unsigned native_key) { return key_state && key_state(native_key); }
    static bool (*key_state)(unsigned native_key);
    virtual bool is_posted() const { return false; }
    virtual unsigned event_group() const { return 0; }
    int event_code() const { return cmd & 0xFFF; }
    int event_code_and_flags() const { return cmd & ~DECLINED; }
    virtual uint32_t reason() const { return UNDEFINED_CODE; }
    virtual void set_reason(uint32_t r) {}
    virtual element* source() const { return nullptr; }
    virtual void set_source(element* e) {}
    virtual element* related_target() const { return nullptr; }
    virtual void set_related_target(element* e) {}
    tool::value get_data() const { return data; }
    void set_data(const tool::value& v) { data = v; }
    // The table's name of (group, code, reason); "" when the table has none.
    virtual tool::ustring event_type_name() const;
    tool::ustring event_namespace() const { return ns; }
    // "~" while sinking, the type name, then "." and the namespace.
    tool::ustring event_full_name() const;
    virtual tool::value result() const { return tool::value(); }
    virtual void set_result(const tool::value& v) {}
    bool cancelable() const { return is_cancelable != 0; }
    void set_cancelable(bool on) { is_cancelable = on ? 1 : 0; }
    virtual bool bubbles() const { return true; }
    virtual void set_bubbles(bool on) {}
    // The next element up in the event's walks: the element's event owner (a
    // popup's anchor, a recorded owner, else the parent).
    virtual element* get_logical_parent(element* el) const;
    virtual tool::ustring command_name() const { return tool::ustring(); }
    virtual pointi pos() const { return pointi(); }
    virtual pointi pos_view() const { return pointi(); }
    virtual uint32_t button_state() const { return 0; }
    // 1-based index of the lowest pressed button, 0 for none; UNDEFINED_BUTTON
    // for events that carry no buttons.
    virtual uint32_t get_button() const { return UNDEFINED_BUTTON; }
    virtual double wheel_delta() const { return 0; }
    uint32_t key_modifiers() const { return alts; }
    virtual uint32_t key_code() const { return 0; }
    virtual void set_key_code(uint32_t) {}
    virtual int platform_key_code() const { return -1; }
    virtual int scroll_pos() const { return 0; }
    virtual bool is_vertical() const { return true; }
    virtual uint32_t event_source() const { return 0; }
    virtual bool is_input_event() const { return false; }
    virtual uint32_t drag_mode() const { return 0; }
    virtual void set_drag_mode(uint32_t) {}
    // Whether the subscription receives this event; `handler` gets the element
    // on whose behalf it runs: the target, or with a selector the nearest
    // element from the target up to the root (the target's document when
    // null) that matches it.
    bool match(view& v, const subscription& s, tool::handle<element>& handler, element* root = nullptr) const;
    // Whether the event is at the target's element; mouse events always are.
    // Events that carry their own receiver (a script socket's) answer true.
    virtual bool is_on_target(event_target* t) const;
    bool is_sinking() const { return (cmd & SINKING) != 0; }
    bool is_handled() const { return (cmd & HANDLED) != 0; }
    void set_handled() { cmd |= HANDLED; }

    int cmd;
    tool::handle<element> target;
    tool::value data;
    uint32_t alts;
    uint8_t is_cancelable = 1;
    tool::handle<element> current; // set by the script layer while delivering; never copied
    tool::ustring ns;
    // The root of the document a script of lower trust than the window's
    // raised the event in: it is offered to nothing above that root, nor to
    // the window. Null for other events.
    tool::handle<element> confined_to;
    event_proxy* proxy = nullptr; // the newest script proxy; never copied

protected:
    // Every kind's destructor hands the newest script proxy a copy of the
    // event while the event is still whole.
    void detach_proxy();
};

class event_mouse : public event {
public:
    event_mouse(element* target, int cmd, pointi pos_view, uint32_t buttons)
        : event(target, cmd), pos_local(pos_view), pos_in_view(pos_view), buttons(buttons) {}
    tool::handle<event> clone() const override { return new event_mouse(*this); }
    unsigned event_group() const override { return HANDLE_MOUSE; }
    pointi pos() const override { return pos_local; }
    pointi pos_view() const override { return pos_in_view; }
    uint32_t button_state() const override { return buttons; }
    uint32_t get_button() const override;
    double wheel_delta() const override { return int16_t(buttons & 0xFFFF) / 120.0; }
    uint32_t event_source() const override { return 4; }
    uint32_t drag_mode() const override { return drag; }
    void set_drag_mode(uint32_t m) override { drag = m; }

    pointi pos_local;   // in the coordinates of the element being visited
    pointi pos_in_view;
    uint32_t buttons;   // on a wheel event: vertical delta low, horizontal high (signed)
    tool::handle<tool::resource> cursor;
    uint32_t input_source = 0;
    element* on_icon = nullptr;
    tool::handle<element> dragging;
    uint32_t drag = 0;
};

class event_key : public event {
public:
    event_key(element* target, int cmd, uint32_t key_code) : event(target, cmd), code(key_code) {}
    ~event_key() override { detach_proxy(); }
    tool::handle<event> clone() const override { return new event_key(*this); }
    unsigned event_group() const override { return HANDLE_KEY; }
    uint32_t key_code() const override { return code; }
    void set_key_code(uint32_t c) override { code = c; }
    int platform_key_code() const override { return native_code; }

    // Engine key codes by native key code (below 512); -1 where a key has
    // none. The platform layer fills it when the application starts; until
    // then every entry is 0.
    static int16_t keycodes[512];

    uint32_t code;            // for character events the UTF-32 character
    int32_t native_code = -1;
    int32_t ime_range[2] = {0, 0};
    int32_t ime_caret = int32_t(0x80000000);
    tool::wchars ime_text;    // not owned
};

class event_focus : public event {
public:
    event_focus(element* target, element* related, int cmd, uint32_t cause, uint32_t by_flag)
        : event(target, cmd), related(related), by_flag(by_flag), cause(cause) {}
    // A copy does not keep the other element of the focus change.
    event_focus(const event_focus& e)
        : event(e), by_flag(e.by_flag), cause(e.cause), handler_answer(e.handler_answer) {}
    ~event_focus() override { detach_proxy(); }
    tool::handle<event> clone() const override { return new event_focus(*this); }
    unsigned event_group() const override { return HANDLE_FOCUS; }
    uint32_t reason() const override { return cause; }
    element* related_target() const override { return related.get(); }

    tool::handle<element> related;
    uint32_t by_flag;
    uint32_t cause;
    uint8_t handler_answer = 0;
};

class event_scroll : public event {
public:
    event_scroll(element* target, int cmd, int pos, bool vertical, uint32_t source, uint16_t reason)
        : event(target, cmd), position(pos), vertical(vertical), input_source(source), scroll_reason(reason) {}
    ~event_scroll() override { detach_proxy(); }
    tool::handle<event> clone() const override { return new event_scroll(*this); }
    unsigned event_group() const override { return HANDLE_SCROLL; }
    uint32_t reason() const override {
        return (input_source << 16) | scroll_reason | (vertical ? 0x80000000u : 0);
    }
    bool bubbles() const override { return false; }
    // Scrolling follows the document tree.
    element* get_logical_parent(element* el) const override;
    int scroll_pos() const override { return position; }
    bool is_vertical() const override { return vertical; }

    int32_t position;
    uint8_t vertical;
    uint32_t input_source; // 1 keyboard requests, 4 wheel notifications
    uint16_t scroll_reason;
};

class event_gesture : public event {
public:
    event_gesture(element* target, int cmd) : event(target, cmd) {}
    event_gesture(const event_gesture& e) = default;
    ~event_gesture() override { detach_proxy(); }
    tool::handle<event> clone() const override {
        auto* c = new event_gesture(*this);
        c->scroll_axes = 0;
        return c;
    }
    unsigned event_group() const override { return HANDLE_GESTURE; }
    pointi pos() const override { return pos_local; }
    pointi pos_view() const override { return pos_in_view; }
    uint32_t event_source() const override { return input_source; }

    tool::handle<tool::resource> gesture_object;
    uint32_t input_source = 0;
    uint32_t scroll_axes = 0; // 1 horizontal, 2 vertical
    uint8_t gesture_request = 0; // handlers of "gesturestart" set the gestures they want (1, 2, 4, 8)
    pointi pos_local, pos_in_view;
    uint32_t gesture_kind = 0;
    uint32_t gesture_flags = 1;
    float delta[2] = {0, 0};   // pan delta
    float delta_2[2] = {0, 0}; // swipe velocity
    float zoom = 0;
    float rotation = 0;
};

// Code 1 executes the named command, code 0 asks whether it could.
class event_command : public event {
public:
    event_command(element* target, element* source) : event(target, 1), src(source) {}
    ~event_command() override { detach_proxy(); }
    tool::handle<event> clone() const override { return new event_command(*this); }
    unsigned event_group() const override { return HANDLE_COMMAND; }
    element* source() const override { return src.get(); }
    void set_source(element* e) override { src = e; }
    // "exec:name", "check:name", else "".
    tool::ustring event_type_name() const override;
    tool::value result() const override { return command_result; }
    void set_result(const tool::value& v) override { command_result = v; }
    tool::ustring command_name() const override { return name; }

    tool::handle<element> src;
    tool::ustring name;
    tool::value command_result;
};

// Drag and drop: storing false as the result declines the exchange. The
// data is a clipboard::data (html/view/clipboard.h), null when none goes with
// the event; the source is the dragged element of this process, if any.
class event_exchange : public event {
public:
    event_exchange(element* target, int cmd) : event(target, cmd) {}
    ~event_exchange() override { detach_proxy(); }
    tool::handle<event> clone() const override { return new event_exchange(*this); }
    unsigned event_group() const override { return HANDLE_EXCHANGE; }
    pointi pos() const override { return pos_local; }
    pointi pos_view() const override { return pos_in_view; }
    tool::value result() const override { return tool::value((cmd & DECLINED) == 0); }
    void set_result(const tool::value& v) override;
    uint32_t drag_mode() const override { return drag; }
    void set_drag_mode(uint32_t m) override { drag = m; }
    element* source() const override { return src.get(); }
    void set_source(element* e) override { src = e; }

    pointi pos_local, pos_in_view;
    tool::handle<tool::resource> exchange_data;
    uint32_t drag = 0;
    tool::handle<element> src;
};

class event_behavior : public event {
public:
    event_behavior(element* source, element* target, int cmd, uint64_t reason);
    // Parses the name as a subscription: "" and ".ns" give code 0.
    explicit event_behavior(tool::wchars name, element* target = nullptr);
    event_behavior(const event_behavior& e) = default;

    ~event_behavior() override { detach_proxy(); }
    tool::handle<event> clone() const override { return new event_behavior(*this); }
    unsigned event_group() const override { return HANDLE_BEHAVIOR_EVENT; }
    uint32_t reason() const override { return uint32_t(reason_word); }
    void set_reason(uint32_t r) override { reason_word = r; }
    element* source() const override { return src.get(); }
    void set_source(element* e) override { src = e; }
    element* related_target() const override { return src.get(); }
    void set_related_target(element* e) override { src = e; }
    tool::ustring event_type_name() const override;
    // 0x1E and 0x1F (load, error) reach their target alone unless overridden.
    bool bubbles() const override;
    void set_bubbles(bool on) override { bubbles_override = on ? 1 : 0; }
    bool is_input_event() const override;
    // Same code, target, source, reason, data, name and internal marker.
    bool same_as(const event_behavior& e) const;

    tool::handle<element> src;
    uint64_t reason_word;
    tool::ustring name;    // of a custom event (code 0xF0)
    uint16_t flags16 = 0;  // a non-zero low byte: meant for the target element alone
    int32_t bubbles_override = 255;
};

// Passed between behaviors; script subscriptions never see it.
class internal_event_behavior : public event_behavior {
public:
    using event_behavior::event_behavior;
    tool::handle<event> clone() const override { return new internal_event_behavior(*this); }
    unsigned event_group() const override { return HANDLE_INTERNAL; }
};

// A behavior event copied into the view's queue for later delivery.
class posted_event : public event_behavior {
public:
    explicit posted_event(const event_behavior& e) : event_behavior(e) {}
    tool::handle<event> clone() const override { return new posted_event(*this); }
    bool is_posted() const override { return true; }

    // A script function the script view runs in place of delivery (the
    // script layer's holder); null for an ordinary posted event.
    tool::handle<tool::resource> handler;
};

} // namespace html
