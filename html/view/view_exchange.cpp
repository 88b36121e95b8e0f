// Drag and drop: the drop target of drags over the window, and dragging
// elements and data out of it.
#include "gool/application.h"
#include "gool/bitmap.h"
#include "gool/graphics.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"

namespace html {

namespace {

constexpr unsigned RELATIVE_TO_VIEW = 4;

// mode is a copy: handlers change the event's drag, and handle_exchange_event reads the result
// back from there. The pointers are borrowed for one exchange.
struct exchange_args {
    unsigned long mode;
    clipboard::data* data;
    pointi pt;
    element* source;
};

// What scripts see of the data: {dataType, data} of its first item, text
// and HTML as strings, a link as {caption, url}, one file as a string and
// several as an array; null for empty data, undefined for none.
tool::value script_data_of(clipboard::data* d) {
    using namespace clipboard;
    if (!d) return tool::value();
    if (d->items.is_empty()) return tool::value::make_null();
    item* it = d->items[0].get();
    tool::value v = tool::value::make_null();
    switch (it->type) {
    case cf_text: v = tool::value(static_cast<text_item*>(it)->text); break;
    case cf_html: {
        tool::bytes b = static_cast<html_item*>(it)->html.items();
        v = tool::value(tool::ustring(b));
        break;
    }
    case cf_link: {
        auto* l = static_cast<link_item*>(it);
        v = tool::value::from_pairs({{"caption", tool::value(l->caption)}, {"url", tool::value(l->url)}});
        break;
    }
    case cf_file: {
        auto* f = static_cast<file_item*>(it);
        if (f->files.size() == 1) {
            v = tool::value(f->files[0]);
        } else {
            v = tool::value::make_array();
            for (const tool::ustring& s : f->files) v.push(tool::value(s));
        }
        break;
    }
    // Other kinds keep null data but still report their dataType.
    default: break;
    }
    tool::string type(it->format_name());
    return tool::value::from_pairs({{"dataType", tool::value(type, 0)}, {"data", v}});
}

void fill(event_exchange& e, const exchange_args& a) {
    e.data = script_data_of(a.data);
    e.pos_in_view = a.pt;
    e.exchange_data = a.data;
    e.drag = uint32_t(a.mode);
    e.src = a.source;
}

// Sinking with the sinking mark, then bubbling, through el's chain below `stop`.
void sink_and_bubble(view& v, element* el, element* stop, event_exchange& e) {
    event_dispatch ctx(v);
    e.cmd |= SINKING;
    ctx.sink(el, stop, e);
    e.cmd &= ~SINKING;
    ctx.bubble(el, stop, e);
}

// The element that takes the data: the first in the chain under the pointer
// to handle "dragaccept", unless a handler declined it.
tool::handle<element> find_acceptor(view& v, element* under, const exchange_args& a) {
    if (!under) return {};
    event_exchange e(under, X_WILL_ACCEPT_DROP);
    fill(e, a);
    // The phases are run here and not by sink_and_bubble because the acceptor is read from this
    // dispatch afterwards, as ctx.first.
    event_dispatch ctx(v);
    e.cmd |= SINKING;
    ctx.sink(under, nullptr, e);
    e.cmd &= ~SINKING;
    ctx.bubble(under, nullptr, e);
    if (e.cmd & DECLINED) return {};
    return ctx.first;
}

void set_drop_target(view& v, element* el) {
    // Keeps the previous target alive for reset_state after the view has let go of it. A null el
    // only clears the target and its mark.
    tool::handle<element> old(v.drop_target.get());
    if (old.get() == el) return;
    v.drop_target = el;
    if (old) old->reset_state(element::STATE_DRAG_OVER, &v);
    if (el) el->set_state(element::STATE_DRAG_OVER, &v);
}

} // namespace

bool view::on_drag_enter(unsigned long& mode, clipboard::data* data, pointi pt, element* source) {
    return handle_exchange_event(X_DRAG_ENTER, mode, data, find_element(pt, FIND_INPUT), pt, source);
}

bool view::on_drag_over(unsigned long& mode, clipboard::data* data, pointi pt, element* source) {
    return handle_exchange_event(X_DRAG, mode, data, find_element(pt, FIND_INPUT), pt, source);
}

bool view::on_drop(unsigned long& mode, clipboard::data* data, pointi pt, element* source) {
    element* under = find_element(pt, FIND_INPUT);
    if (!under) return false;
    return handle_exchange_event(X_DROP, mode, data, under, pt, source);
}

// A leave has no position or data; it goes to the current drop target, not to an element found
// under the pointer.
bool view::on_drag_leave(element* source) {
    unsigned long mode = 0;
    return handle_exchange_event(X_DRAG_LEAVE, mode, nullptr, nullptr, pointi(), source);
}

// With no element under the pointer there is no acceptor, so the current drop target gets a leave,
// loses its drag-over mark, and the answer is false.
bool view::on_drag_cancel(element* source) {
    unsigned long mode = 0;
    return handle_exchange_event(X_DRAG_CANCEL, mode, nullptr, nullptr, pointi(), source);
}

bool view::handle_exchange_event(exchange_cmd cmd, unsigned long& mode, clipboard::data* data, element* under,
                                 pointi pt, element* source) {
    current_view_state scope(this);
    tool::handle<view> hold(this);
    // Handlers called below may change the document, so the view, the element under the pointer
    // and the source are held to the end.
    tool::handle<element> held_under(under), held_source(source);
    const exchange_args a{mode, data, pt, source};

    if (cmd == X_DRAG_LEAVE) {
        if (tool::handle<element> t = drop_target.get()) {
            event_exchange e(t, X_DRAG_LEAVE);
            fill(e, a);
            sink_and_bubble(*this, t, nullptr, e);
        }
        set_drop_target(*this, nullptr);
        return false;
    }

    // Asked again on each enter, move and drop, since another element may accept as the pointer
    // moves, or the same one may stop accepting.
    tool::handle<element> acceptor = find_acceptor(*this, under, a);
    if (cmd == X_DRAG_ENTER) {
        if (acceptor) {
            event_exchange e(acceptor, X_DRAG_ENTER);
            fill(e, a);
            sink_and_bubble(*this, acceptor, nullptr, e);
            mode = e.drag;
        }
        set_drop_target(*this, acceptor);
        // Entering reports through mode and the drop target; the answer is false even when an
        // element accepted.
        return false;
    }

    tool::handle<element> old(drop_target.get());
    // When the old target or the acceptor is missing, common is null and the one event sent goes
    // through the whole chain.
    if (acceptor != old) {
        // The elements both targets lie in see neither the leave nor the enter.
        tool::handle<element> common(acceptor && old ? element::find_common_ui_parent(*this, old, acceptor) : nullptr);
        if (old) {
            event_exchange e(acceptor, X_DRAG_LEAVE);
            fill(e, a);
            sink_and_bubble(*this, old, common, e);
        }
        if (acceptor) {
            event_exchange e(acceptor, X_DRAG_ENTER);
            fill(e, a);
            sink_and_bubble(*this, acceptor, common, e);
        }
        set_drop_target(*this, acceptor);
    }
    tool::handle<element> target(drop_target.get());
    // Nobody accepts: the answer is false and the caller's mode stays as it came.
    if (!target) return false;
    event_exchange e(target, cmd);
    fill(e, a);
    bool handled = send_exchange_event(target, e);
    // A handler may narrow the mode: that is what the platform reports.
    mode = e.drag;
    return handled;
}

bool view::send_exchange_event(element* target, event_exchange& e) {
    event_dispatch ctx(*this);
    return ctx.send(target, e, true);
}

bool view::drag_element(element* el, clipboard::data* data, unsigned& mode) {
    if (!el) return false;
    tool::handle<element> hold(el);
    // The state is set and committed before the box is measured, so that size and picture both
    // show the element as a drag source.
    el->set_state(element::STATE_DRAG_SOURCE, this);
    commit_update(false);
    const recti r = el->border_box(*this, RELATIVE_TO_VIEW);
    tool::handle<gool::bitmap> image;
    // An empty box or one of unacceptable size gives no image, and without an image the drag does
    // not start.
    if (!r.is_empty() && gool::bitmap::is_acceptable_size(r.width(), r.height())) {
        image = new gool::bitmap(r.size(), true);
        gool::application* app = gool::app();
        tool::handle<gool::graphics> g = app ? app->create_bitmap_graphics(this, image, 0) : nullptr;
        if (g) {
            g->clear(recti(pointi(0, 0), r.size()));
            // Shifted so that the box's corner lands on the bitmap's origin: an element at (105,
            // 55) whose box begins at (100, 50) is drawn at (5, 5).
            el->draw(*this, g, el->view_pos(*this) - r.s, false);
            g->flush();
        } else {
            image = nullptr;
        }
    }
    // Reset before the drag begins and also when no image was made, so the state lasts only as
    // long as the drawing.
    el->reset_state(element::STATE_DRAG_SOURCE, this);
    if (!image) return false;
    cursor_locked = true;
    // The last argument is the grab point inside the image: a press at (130, 60) on a box that
    // begins at (100, 50) gives (30, 10).
    bool dropped = do_drag(data, mode, el, image, press_pos - r.s);
    cursor_locked = false;
    return dropped;
}

// The caller brings the picture and its hot spot, so nothing is drawn here, and the document
// serves as the source element. The view is held so that cursor_locked can still be cleared after
// do_drag, whatever happened meanwhile.
bool view::drag_data(gool::bitmap* image, pointi hot_spot, clipboard::data* data, unsigned& mode) {
    tool::handle<view> hold(this);
    cursor_locked = true;
    bool dropped = do_drag(data, mode, doc(), image, hot_spot);
    cursor_locked = false;
    return dropped;
}

} // namespace html
