// The element's defaults for behavior events: closing its popup on request,
// looking up its context menu, tracking whether input left it empty, and
// letting go of owns-popup once its popup is dismissed.
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"

namespace html {

namespace {

constexpr int CLOSE_POPUP_REQUEST = 0x9E;
constexpr int CONTEXT_MENU = 0x10;
constexpr int POPUP_DISMISSED = 9;
constexpr int CLOSE_OWNED_POPUPS = 0xB9;

} // namespace

bool element::on(view& v, event_behavior& e) {
    tool::handle<element> self(this);
    const int code = e.event_code();
    if (code == CLOSE_POPUP_REQUEST && e.target.get() == this && (state & STATE_POPUP)) {
        v.close_popup(this, false);
        return true;
    }
    bool supplied = false;
    if (code == CONTEXT_MENU && !e.is_sinking()) {
        const html::style* st = get_style(v);
        const tool::string selector = st ? st->context_menu : tool::string();
        const tool::string url = st ? st->context_menu_text : tool::string();
        if (selector == tool::string("none")) {
            // Marked handled: script listeners on the path skip it.
            e.cmd = HANDLED | CONTEXT_MENU;
            supplied = true;
        } else if (!selector.is_empty()) {
            if (state & STATE_OWNS_POPUP) return true;
            if (!e.source()) {
                if (element* m = find_first(&v, doc(), tool::ustring(selector).chars(), false, false)) {
                    e.set_source(m);
                    e.cmd = HANDLED | CONTEXT_MENU;
                    v.menu_supplier = this;
                    supplied = true;
                }
            }
        } else if (!url.is_empty() && !e.source()) {
            if (state & STATE_OWNS_POPUP) return true;
            if (create_context_menu(v, url.chars(), e)) {
                e.cmd = HANDLED | CONTEXT_MENU;
                v.menu_supplier = this;
                supplied = true;
            }
        }
    }
    if (e.is_input_event() && e.target.get() == this && !e.is_sinking()) {
        const uint64_t now = is_empty() ? 2 : 1;
        const uint64_t cached = (flags & EMPTINESS) >> EMPTINESS_SHIFT;
        if (cached != now) {
            flags = (flags & ~EMPTINESS) | (now << EMPTINESS_SHIFT);
            element* scope = (flags & SIBLING_DEPENDENT) && parent.ptr() ? parent.ptr() : this;
            v.add_to_update(scope, STYLE_CHANGE_TYPE(1));
        }
    }
    const bool handled = v.on_element_event(this, e);
    if (code == POPUP_DISMISSED && e.target.get() == this && (state & STATE_OWNS_POPUP)) {
        // Restyled as when it took the popup: an :owns-popup look (a menu
        // button held down) would stay until something else restyled it.
        state &= ~STATE_OWNS_POPUP;
        v.add_to_update(this, STYLE_CHANGE_TYPE(1));
    }
    if (handled) return true;
    if ((e.cmd & ~DECLINED) == CLOSE_OWNED_POPUPS) {
        v.close_owned_popups(e.target.get());
        return true;
    }
    return supplied;
}

} // namespace html
