// The element's default mouse handling: its scrollbars first, the cursor,
// the hover, active and pressed states on enter, leave, press and release,
// then the scripts and behaviors, and the focus for a press nobody handled.
#include "gool/cursor.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

namespace {

constexpr unsigned BUTTON_MAIN = 1;
constexpr unsigned TOUCH_INPUT = 0x40;

// The codes whose event picks its cursor on the way down.
bool picks_cursor(int code) {
    switch (code) {
    case 0: case 2: case 3: case 4: case 5: case 7: case 8: case 10: case 0xFFF: return true;
    default: return false;
    }
}

} // namespace

bool element::on(view& v, event_mouse& e) {
    tool::handle<element> self(this);
    element* focus = v.focus_element.ptr();
    const bool is_target = e.target.get() == this;

    if (layout->scroll.on(v, *this, e) && is_target) {
        if (e.cmd == 4) {
            v.set_focus(this, 1, false);
            v.set_capture(this);
        }
        return true;
    }

    if ((e.is_sinking() || is_target) && picks_cursor(e.event_code())) {
        if (layout->scroll.is_on_scrollbar(e.pos_local)) {
            e.cursor = gool::cursor::system(0);
        } else {
            if (gool::cursor* c = style->cursor.get(); c && c != gool::cursor::inherit()) e.cursor = c;
            if (is_on_icon(v, e.pos_local)) {
                if (style->foreground_image_cursor) e.cursor = style->foreground_image_cursor.get();
                e.on_icon = this;
            }
        }
    }

    const bool main_alone = e.buttons == BUTTON_MAIN;
    switch (e.cmd & ~DECLINED) {
    case 0:
    case HANDLED:
        state_on(v, STATE_HOVER | ((e.alts & TOUCH_INPUT) ? STATE_ACTIVE : 0));
        get_style(v);
        break;
    case 1:
    case HANDLED | 1:
        state_off(v, STATE_HOVER | STATE_ACTIVE | STATE_PRESSED);
        get_style(v);
        break;
    case 3:
        if (main_alone) {
            state_off(v, STATE_ACTIVE);
            const bool handled = v.on_element_event(this, e);
            if (is_connected()) {
                get_style(v);
                state &= ~STATE_PRESSED;
            }
            return handled;
        }
        break;
    case 4:
    case 5:
        if (main_alone) {
            const bool was_popup = (state & STATE_POPUP) != 0;
            state_on(v, STATE_ACTIVE);
            state |= STATE_PRESSED;
            if (was_popup) v.close_owned_popups(this);
        }
        break;
    case 6: return on_wheel(v, e);
    case 10:
        if (is_target) state_on(v, STATE_DRAG_OVER);
        break;
    case 11:
        if (is_target) state_off(v, STATE_DRAG_OVER);
        break;
    case HANDLED | 3:
        if (main_alone) state &= ~STATE_PRESSED;
        break;
    case HANDLED | 4:
        if (main_alone) state |= STATE_PRESSED;
        break;
    default: break;
    }

    const bool handled = v.on_element_event(this, e);
    // A press nobody took focuses its target, unless a handler moved the
    // focus meanwhile or took the decision (focus_redirected).
    if (!handled && e.cmd == 4 && is_target && v.focus_element.ptr() == focus && v.focus_redirected != 1)
        v.set_focus(this, 1, false);
    return handled;
}

} // namespace html
