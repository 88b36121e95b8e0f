// Dragging the text area's selection out and dropping text into it. A drag
// of the area's own selection moves it within the area (or copies it, as the
// drop asks); text from elsewhere is copied in at the drop place.
#include <algorithm>
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "html/behaviors/textarea.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/view.h"

namespace html::behavior {

namespace {

enum : int { X_ENTER = 0, X_LEAVE = 1, X_OVER = 2, X_DROP = 3, X_ACCEPT = 7 };
enum : unsigned { MODE_COPY = 1, MODE_MOVE = 2 };

const clipboard::text_item* text_of(const event_exchange& e) {
    auto* d = static_cast<clipboard::data*>(e.exchange_data.get());
    return d ? static_cast<const clipboard::text_item*>(d->find(clipboard::cf_text)) : nullptr;
}

} // namespace

recti textarea_ctl::selection_box(view& v) {
    if (!self || !caret.valid() || is_collapsed()) return recti();
    const recti a = text_pos(selection_start()).get_caret_rect(v), b = text_pos(selection_end()).get_caret_rect(v);
    if (a.is_empty() || b.is_empty()) return recti();
    if (a.s.y == b.s.y) return recti(pointi(a.s.x, a.s.y), pointi(std::max(a.e.x, b.e.x), std::max(a.e.y, b.e.y)));
    // Over several lines: the content's width from the first line's top to the last one's bottom.
    const recti content = self->content_box(v, element::TO_VIEW);
    return recti(pointi(content.s.x, a.s.y), pointi(content.e.x, b.e.y));
}

bool textarea_ctl::perform_drag(view& v, element* el, event_mouse& e) {
    const recti box = selection_box(v);
    if (box.is_empty() || !gool::bitmap::is_acceptable_size(box.width(), box.height())) return false;
    tool::handle<clipboard::data> data(new clipboard::data());
    data->add(new clipboard::text_item(selection_text().chars()));
    tool::handle<gool::bitmap> image(new gool::bitmap(box.size(), true));
    gool::application* app = gool::app();
    if (tool::handle<gool::graphics> g = app ? app->create_bitmap_graphics(&v, image, 0) : nullptr) {
        g->clear(recti(pointi(0, 0), box.size()));
        // Only the selection counts in the picture: this control paints it.
        tool::handle<selection_ctx> before = v.current_selection;
        v.current_selection = this;
        self->draw(v, g, self->view_pos(v) - box.s, false);
        v.current_selection = before;
        g->flush();
    } else {
        image = nullptr;
    }
    unsigned mode = is_readonly(el) ? MODE_COPY : MODE_COPY | MODE_MOVE;
    dragging_out = true;
    v.cursor_locked = true;
    const bool dropped = v.do_drag(data.get(), mode, self, image.get(), e.pos_view() - box.s);
    v.cursor_locked = false;
    dragging_out = false;
    drag_state = 255;
    // A move within the area has already taken the selection away.
    if (dropped && mode == MODE_MOVE && self) delete_char(v, 0);
    return dropped;
}

void textarea_ctl::move_target_to(view& v, const bookmark& at) {
    if (!self) return;
    v.refresh(self, recti());
    target = at;
    v.refresh(self, recti());
}

bool textarea_ctl::on(view& v, element* el, event_exchange& e) {
    if (!self || e.is_sinking() || !is_editable(el)) return false;
    // A drag of this area's own selection: over its selection it has nowhere to go.
    const bool own = dragging_out || e.source() == self;
    auto on_selection = [&](const bookmark& at) {
        if (!own || !at.valid() || is_collapsed()) return false;
        const int o = offset_of(at);
        return o >= selection_start() && o <= selection_end();
    };
    switch (e.event_code()) {
    case X_ACCEPT: return text_of(e) != nullptr;
    case X_ENTER: return true;
    case X_LEAVE: move_target_to(v, bookmark()); return true;
    case X_OVER: {
        const bookmark at = find_text_pos(v, e.pos_view());
        if (on_selection(at)) {
            move_target_to(v, bookmark());
            return false;
        }
        move_target_to(v, at);
        return true;
    }
    case X_DROP: {
        const clipboard::text_item* item = text_of(e);
        if (!item) {
            move_target_to(v, bookmark());
            return true;
        }
        const bookmark at = find_text_pos(v, e.pos_view());
        if (on_selection(at)) return false;
        const tool::ustring text = item->text;
        insert_range(v, text.chars(), at, own && e.drag_mode() == MODE_MOVE);
        v.set_focus(el, 1, false);
        move_target_to(v, bookmark());
        return true;
    }
    default: return false;
    }
}

} // namespace html::behavior
