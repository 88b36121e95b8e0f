// The frame a document draws itself: the frame behavior the frame type
// attaches, the frame's hit test and the tray icon's clicks.
#include "html/behaviors/window_frame.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html {

bool view::set_frame_type(int type) {
    stored_frame_type = type;
    detach_behavior(tool::chars("window-frame"));
    if (type != 0) attach_behavior(new behavior::window_frame_ctl());
    return true;
}

int view::frame_hit_test(pointi p) {
    tool::handle<document> d(doc());
    if (!d) return 1;
    tool::handle<element> target(find_element(p, FIND_INPUT));
    event_mouse e(target ? target.get() : d.get(), 0xFFE, p, 0);
    if (!send_mouse_event(e.target, e)) return 1;
    const tool::value data = e.get_data();
    return data.is_undefined() || data.is_null() ? 1 : data.get_int(1);
}

bool view::trayicon_notify(pointi at, unsigned buttons, int cmd) {
    const char16_t* name = cmd == 0xFF ? u"trayiconclick" : cmd == 5 ? u"trayicondoubleclick" : nullptr;
    if (!name) return false;
    event_behavior e{tool::wchars(name)};
    e.set_data(tool::value::from_pairs(
        {{"screenX", tool::value(at.x)}, {"screenY", tool::value(at.y)}, {"buttons", tool::value(int(buttons))}}));
    post_behavior_event(e, false);
    return true;
}

} // namespace html
