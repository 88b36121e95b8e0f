// Window members for events at the level of a whole window: its own
// listeners (the view's subscription list), raising and posting behavior
// events on it or on every window, posted functions, calls of the window's
// behaviors, the focus, the event capture, hot keys and dragging data out.
#include <string_view>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/subscription.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "engine/xdomjs/window/clipboard_namespace.h"
#include "engine/xdomjs/window/window_class.h"
#include "engine/xdomjs/window/window_members.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/bitmap.h"
#include "gool/image.h"
#include "html/dom/trust.h"
#include "html/dom/element.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/key_names.h"

namespace qjs {

namespace {


// The format must hold exactly one %s, which receives the value converted to text. Being noreturn,
// it lets callers go on as if the checked condition held.
[[noreturn]] void throw_about(JSContext* ctx, const char* fmt, JSValueConst v) {
    tool::string m;
    m.format(fmt, tool::string(to_wstring(ctx, v)).c_str());
    throw om::type_error(m.c_str());
}

// The behavior event behind an Event object, or null for other kinds;
// "Event was deleted" for what is no Event.
html::event_behavior* behavior_event_of(JSContext* ctx, JSValueConst v) {
    html::event* e = event_of(ctx, v);
    // The event group decides whether the cast is valid, so it is tested first.
    return e->event_group() == html::HANDLE_BEHAVIOR_EVENT ? static_cast<html::event_behavior*>(e) : nullptr;
}

// The engine code of a key named by its letter or digit ("K", "5") or by
// keyboard events' `code` ("KeyK", "F5", "Space"); 0 when unknown.
unsigned key_of(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        // Letters are raised to upper case because their key code is the capital's character code:
        // "k" and "K" both give 75, "5" gives 53. A single character of another kind falls through
        // to the lookup by name.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return unsigned(c);
    }
    return html::get_key_code_by_name(tool::chars(name.data(), name.size()));
}

// Compares without regard to case, for ASCII letters only: setting bit 0x20 turns "C" into "c".
// The second text must be in lower case already. Both must end together, so "ctr" does not match
// "ctrl".
bool same_letters(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if ((a[i] | 0x20) != b[i]) return false;
    return i == a.size() && !b[i];
}

// The calling script's view; null for a window-less script.
xview* calling_view(JSContext* ctx) {
    context* c = context::inst(ctx);
    return c ? dynamic_cast<xview*>(c->pview()) : nullptr;
}

} // namespace

// Each part before the last must be a modifier and the last must be a key. "Ctrl+Shift+K" collects
// 0x1, then 0x2, and ends with alts 3 and key 75; "K+Ctrl" fails, as K is no modifier. On failure
// the outputs may hold part of the result, so callers must look at the answer first.
bool parse_key_combination(std::string_view text, unsigned& key, unsigned& alts) {
    static const struct {
        const char* name;
        unsigned bit;
    } modifiers[] = {{"ctrl", 0x1}, {"control", 0x1}, {"shift", 0x2}, {"alt", 0x4}, {"super", 0x10}, {"meta", 0x10}};
    key = alts = 0;
    for (;;) {
        const size_t plus = text.find('+');
        const std::string_view part = text.substr(0, plus);
        // Catches empty text, a leading plus and a doubled one. A trailing plus ends here too:
        // "ctrl+" leaves an empty rest for the next round.
        if (part.empty()) return false;
        if (plus == std::string_view::npos) return (key = key_of(part)) != 0;
        unsigned bit = 0;
        for (const auto& m : modifiers)
            if (same_letters(part, m.name)) bit = m.bit;
        if (!bit) return false;
        // Combined as bits, so a modifier named twice, or by both its names, counts once.
        alts |= bit;
        text.remove_prefix(plus + 1);
    }
}

// Takes either a function or another kind of value that is_event_handler accepts, unlike on(). The
// handler is checked before the flags are converted and before the subscription list changes. The
// window itself is returned, so calls can be chained.
JSValue window_add_event_listener(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        tool::ustring names = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        hvalue handler(ctx, arg(argc, argv, 1));
        if (!is_event_handler(ctx, handler.get())) throw_about(ctx, "%s is not an event handler", handler.get());
        uint32_t flags = argc > 2 ? uint32_t(conv<html::subscription::flags>::unwrap(ctx, argv[2])) : 0u;
        add_event_subscriptions(ctx, *v, handler, names.chars(), tool::wchars(), flags);
        return JS_DupValue(ctx, self);
    });
}

JSValue window_on(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        tool::ustring names = argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring();
        hvalue handler(ctx, arg(argc, argv, 1));
        // A listener object is not enough here.
        if (!JS_IsFunction(ctx, handler.get())) throw_about(ctx, "%s is not a function", handler.get());
        add_event_subscriptions(ctx, *v, handler, names.chars(), tool::wchars(), 0);
        return JS_DupValue(ctx, self);
    });
}

JSValue window_off(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        JSValueConst x = arg(argc, argv, 0);
        // The handler test comes first: a function or listener object removes by identity of the
        // handler, and only other values are converted to text and removed by event name.
        if (is_event_handler(ctx, x)) remove_event_subscriptions_by_handler(v->subscriptions, x, nullptr);
        else remove_event_subscriptions_by_name(v->subscriptions, to_wstring(ctx, x).chars(), nullptr);
        return JS_DupValue(ctx, self);
    });
}

// With a true second argument the event is posted and the answer is true at once, before any
// handler has run. Otherwise it is sent now, and the answer is true only when no handler took it.
JSValue window_dispatch_event(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        // The handle keeps the event alive while handlers run, whatever they do with the script
        // object behind it.
        tool::handle<html::event> hold(event_of(ctx, arg(argc, argv, 0)));
        if (hold->event_group() != html::HANDLE_BEHAVIOR_EVENT) return JS_FALSE;
        auto& e = static_cast<html::event_behavior&>(*hold);
        // Raised on the window: no element is its target.
        e.target = nullptr;
        if (argc > 1 && JS_ToBool(ctx, argv[1]) > 0) {
            v->post_behavior_event(e, true);
            return JS_TRUE;
        }
        // A handler that dispatches on the same window again comes back here before the outer call
        // has returned. The counter belongs to the view, so nesting is limited for each window
        // separately, and this check stops it before the count passes the limit.
        if (v->event_dispatch_depth >= max_dispatch_depth) throw om::range_error("cyclic event");
        // Must be declared before the counter's scope: a handler may let go of the view, and the
        // scope's destructor still writes to the view's field. Locals are destroyed in reverse
        // order, so this handle is released last.
        tool::handle<html::view> alive(v);
        struct depth_scope {
            int& depth;
            explicit depth_scope(int& d) : depth(d) { ++depth; }
            ~depth_scope() { --depth; }
        } counting(v->event_dispatch_depth);
        bool handled = v->send_behavior_event(e);
        // Handling shows in two places, the result of the send and the state of the event itself,
        // and either one makes the answer false.
        return JS_NewBool(ctx, !handled && !e.is_handled());
    });
}

JSValue window_post_event(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) -> JSValue {
        html::event_behavior* e = behavior_event_of(ctx, arg(argc, argv, 0));
        if (!e) return JS_FALSE;
        e->target = nullptr;
        v->post_behavior_event(*e, true);
        return JS_TRUE;
    });
}

JSValue window_xcall(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        tool::string name = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        tool::array<tool::value> args;
        for (int i = 1; i < argc; ++i) args.push(conv<tool::value>::unwrap(ctx, argv[i]));
        // An empty array has no first element to point at, so a call without further arguments
        // passes null and a length of 0.
        tool::value result;
        // The behaviors of the window itself, not of an element.
        if (!v->call_behavior_method(nullptr, name.chars(), args.size() ? &args[0] : nullptr, size_t(args.size()),
                                     result)) {
            tool::string m;
            m.format("unknown name '%s'", name.c_str());
            throw om::type_error(m.c_str());
        }
        return conv<tool::value>::wrap(ctx, result);
    });
}

// Null means that no element holds the event capture. Reading it is open to a script of lower
// trust, while setting it goes through the trust check.
JSValue window_events_root(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        html::element* el = v->get_event_capture();
        return el ? wrap_element(ctx, el) : JS_NULL;
    });
}
JSValue window_set_events_root(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        v->set_event_capture(conv<html::element*>::unwrap(ctx, value));
        return JS_UNDEFINED;
    });
}

JSValue window_focus(JSContext* ctx, JSValueConst self) {
    return with_view(ctx, self, [&](xview* v) {
        html::element* el = v->focus_element.ptr();
        return el ? wrap_element(ctx, el) : JS_NULL;
    });
}
JSValue window_set_focus(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return with_own_view(ctx, self, [&](xview* v) {
        // Held by a handle so that the element outlives the focus change even if something run by
        // it removes the element from the document.
        tool::handle<html::element> el(conv<html::element*>::unwrap(ctx, value));
        v->set_focus(el, 0, false);
        return JS_UNDEFINED;
    });
}

JSValue window_focusable(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_view(ctx, self, [&](xview* v) {
        tool::string command = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        static const struct {
            const char* name;
            int cmd;
        } commands[] = {{"next", 0}, {"prior", 1}, {"first", 8}, {"last", 9}};
        // The value -1 marks a name not found, since 0 is a real command ("next"). Names match
        // exactly, so "Next" throws.
        int cmd = -1;
        for (const auto& c : commands)
            if (command == tool::chars(c.name)) cmd = c.cmd;
        if (cmd < 0) throw om::type_error("unknown command");
        JSValueConst given = arg(argc, argv, 1);
        // Only a missing or undefined argument means no starting element; anything else, null
        // included, goes through the conversion.
        html::element* from = JS_IsUndefined(given) ? nullptr : conv<html::element*>::unwrap(ctx, given);
        // The call needs this variable, but the script is not told what it holds afterwards.
        bool wrapped = false;
        html::element* el = v->get_next_focus_element(cmd, from, wrapped);
        return el ? wrap_element(ctx, el) : JS_NULL;
    });
}

JSValue window_perform_drag(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_view(ctx, self, [&](xview* v) -> JSValue {
        // Keeps the view alive until the drag call has returned, because the lines after the
        // conversion still use it.
        tool::handle<xview> hold(v);
        tool::handle<html::clipboard::data> data = object2cbdata(ctx, v, arg(argc, argv, 0));
        tool::string effects = argc > 1 ? conv<tool::string>::unwrap(ctx, argv[1]) : tool::string();
        // The modes are 1 for copy, 2 for move and 3 for either. Text that is neither "move" nor
        // "any", a missing argument included, means copy.
        unsigned mode = effects == tool::chars("move") ? 2u : effects == tool::chars("any") ? 3u : 1u;
        JSValueConst icon = arg(argc, argv, 2);
        bool dropped = false;
        html::node* n = node_ptr_of(ctx, icon);
        // An element is tried first as the drag's picture, then an Image. Any other value, such as
        // a text node, starts no drag and gives null.
        if (n && n->is_element()) {
            dropped = v->drag_element(static_cast<html::element*>(n), data, mode);
        } else if (gool::image* img = image_ptr_of(icon)) {
            // The image is drawn at its own size. Only this form reads the fourth and fifth
            // arguments, a point that defaults to (0, 0).
            tool::handle<gool::bitmap> bmp = img->get_bitmap(nullptr, img->dim());
            if (!bmp) return JS_NULL;
            int x = argc > 3 ? conv<int>::unwrap(ctx, argv[3]) : 0;
            int y = argc > 4 ? conv<int>::unwrap(ctx, argv[4]) : 0;
            dropped = v->drag_data(bmp, html::pointi(x, y), data, mode);
        } else {
            return JS_NULL;
        }
        // The answer names one effect, so a mode of 3 at this point gives null just as a drag
        // without a drop does.
        if (!dropped || (mode != 1 && mode != 2)) return JS_NULL;
        return JS_NewString(ctx, mode == 1 ? "copy" : "move");
    });
}

JSValue window_add_hot_key_handler(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        const tool::string keys(argc > 0 ? to_wstring(ctx, argv[0]) : tool::ustring());
        unsigned key = 0, alts = 0;
        // The combination and the handler are both checked before an id is used up, so a call that
        // throws registers nothing.
        if (!parse_key_combination(std::string_view(keys.c_str(), keys.length()), key, alts))
            throw_about(ctx, "'%s' is no key combination", arg(argc, argv, 0));
        hvalue handler(ctx, arg(argc, argv, 1));
        if (!JS_IsFunction(ctx, handler.get())) throw_about(ctx, "%s is not a function", handler.get());
        // Ids are 32-bit (removal reads the low half) and never 0, which
        // stands for a key that could not be had.
        static uint32_t last_id = 0;
        // The counter is shared by all windows of the process. After 4294967295 the increment
        // wraps to 0 and the second one moves on to 1. A key that is refused below still uses up
        // its id.
        if (++last_id == 0) ++last_id;
        tool::handle<tool::resource> action(new timer_callback(handler));
        const bool taken = v->register_hot_key(last_id, key, alts, action.get());
        return JS_NewBigInt64(ctx, taken ? int64_t(last_id) : 0);
    });
}

JSValue window_remove_hot_key_handler(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return with_own_view(ctx, self, [&](xview* v) {
        int64_t id = argc > 0 ? to_int64(ctx, argv[0]) : 0;
        // Cutting the number to 32 bits undoes the widening to a BigInt. A call without an
        // argument asks for id 0, which no registration has.
        return JS_NewBool(ctx, v->unregister_hot_key(uint64_t(uint32_t(id))));
    });
}

// ---- statics

namespace {

// A broadcast reaches only windows of the caller's own trust: a network
// frame raises nothing in the local windows, and the application's events
// (its user, its tokens) reach no network window.
bool hears_broadcast(JSContext* ctx, const html::view* v) {
    const html::document* d = v ? v->doc() : nullptr;
    // The two tests together demand equal features. With caller features 0b011 and document
    // features 0b001 the first test passes, but 0b011 & ~0b001 leaves 0b010 and the window is
    // passed over. A view without a document hears every caller.
    return may_change_window(ctx, v) && !(d && (features_of(ctx) & ~html::document_features(d)));
}

} // namespace

// The two forms differ in reach: a function is queued once, on the calling script's own view,
// while a behavior event is posted to each window that hears the caller.
JSValue window_post_all(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        JSValueConst x = arg(argc, argv, 0);
        if (JS_IsFunction(ctx, x)) {
            xview* v = calling_view(ctx);
            if (!v) return JS_FALSE;
            // The event inside is an empty carrier; what counts is the handler set on it, which
            // wraps the script's function.
            tool::handle<html::posted_event> e(new html::posted_event(html::event_behavior(nullptr, nullptr, 0, 0)));
            e->handler = new timer_callback(hvalue(ctx, x));
            queue_posted_event(*v, e, false);
            return JS_TRUE;
        }
        html::event_behavior* e = behavior_event_of(ctx, x);
        if (!e) return JS_FALSE;
        // Keeps the event alive through the whole loop, as several windows are given the same one.
        tool::handle<html::event> hold(e);
        e->target = nullptr;
        const auto views = html::view::all.elements();
        for (int i = views.size() - 1; i >= 0; --i)
            if (hears_broadcast(ctx, views[i].get())) views[i]->post_behavior_event(*e, true);
        return JS_TRUE;
    });
}

// Unlike postAll's event form, this runs the handlers before it returns and need not reach every
// window: the first one whose send reports the event handled ends the loop.
JSValue window_send_all(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        html::event_behavior* e = behavior_event_of(ctx, arg(argc, argv, 0));
        if (!e) return JS_FALSE;
        tool::handle<html::event> hold(e);
        e->target = nullptr;
        const auto views = html::view::all.elements();
        // Goes from the last view in the list to the first. The trust test stands before the send
        // in the condition, so a window that may not hear the caller is skipped and cannot end the
        // loop.
        for (int i = views.size() - 1; i >= 0; --i)
            if (hears_broadcast(ctx, views[i].get()) && views[i]->send_behavior_event(*e)) break;
        return JS_FALSE;
    });
}

} // namespace qjs
