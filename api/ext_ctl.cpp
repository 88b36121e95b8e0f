/*
 * Turns engine events on an element into calls of one C element procedure and carries its answers
 * back. A typical handler fills a record on the stack, sends it through call() with its group code
 * and, where the group allows it, copies what the procedure wrote into the engine event. Several
 * handlers first test the subscription mask, which attach() asks for before it sends the init
 * record. Asset queries go straight to the procedure, because they have no element. A static
 * object gives the view its plug-in API and the factory for these behaviors during start-up;
 * create_behavior uses the same factory for behaviors the host supplies by name.
 */
#include "api/ext_ctl.h"
#include <cstddef>
#include "api/marshal.h"
#include "gool/cursor.h"
#include "gool/graphics.h"
#include "gool/name.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "sdk/ostrel_notify.h"
#include "sh/handle_table.h"
#include "tool/url.h"

// The host writes into this record by its own copy of the layout, so the offsets are a binary
// contract. A field moved or resized would make elementProc and elementTag come from the wrong
// bytes. The steps of 8 assume 64-bit pointers.
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, element) == 16);
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, behaviorName) == 24);
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, elementProc) == 32);
static_assert(offsetof(OSTREL_ATTACH_BEHAVIOR, elementTag) == 40);

namespace ostrel::api {

namespace {

// The procedure travels as void* and is cast back here, so the hook's signature needs no host API
// type. A null procedure is accepted: call() then answers false.
tool::handle<html::ctl> make_ext_ctl(tool::chars name, void* proc, void* tag) {
    return new ext_ctl(name, reinterpret_cast<ELEMENT_PROC*>(proc), tag);
}

// The view reaches these through its hooks: it sits below the host API.
struct install_hooks {
    // Runs during static initialization, so initializers in other source files can't count on the
    // hooks being set yet.
    install_hooks() {
        html::view::plugin_api = OstrelAPI();
        html::view::make_external_behavior = &make_ext_ctl;
    }
} installed;

HELEMENT handle_of(html::element* el) { return html::host_handle_of(el); }
tagPOINT point(html::pointi p) { return {p.x, p.y}; }

// A value the engine owns, seen by the procedure as a VALUE it may replace.
struct value_slot {
    // Builds the engine value inside the VALUE's storage; the destructor must end it by hand,
    // since raw's type knows nothing of it. Handlers that let the procedure replace the value copy
    // the record's VALUE back into raw, so that the destructor ends the value that is there now.
    explicit value_slot(const tool::value& v = tool::value()) { new (&raw) tool::value(v); }
    ~value_slot() { engine_value(&raw).~value(); }
    tool::value& get() { return engine_value(&raw); }
    VALUE raw;
};

} // namespace

// Events with an element reach the procedure through here. Any non-zero answer counts as handled,
// and the element is held so that it outlives a procedure that removes it.
bool ext_ctl::call(html::element* el, UINT group, void* record) {
    if (!proc) return false;
    tool::handle<html::element> hold(el);
    tool::handle<ext_ctl> self(this); // the procedure may detach it
    return proc(tag, handle_of(el), group, record) != 0;
}

// The mask starts with all bits set, so a procedure that answers non-zero without writing
// subscribes to everything, while a zero answer keeps the constructor's 0xFFFF. It is settled
// before init, so events raised during init already obey it. The answer to init is ignored.
bool ext_ctl::attach(html::view&, html::element* el) {
    UINT mask = 0xFFFFFFFF;
    if (call(el, UINT(GROUP_SUBSCRIPTION_QUERY), &mask)) subscription = mask;
    INIT_RECORD r{1};
    (void)call(el, GROUP_INIT, &r);
    return true;
}

void ext_ctl::detach(html::view&, html::element* el) {
    INIT_RECORD r{0};
    (void)call(el, GROUP_INIT, &r);
}

bool ext_ctl::on(html::view&, html::element* el, html::event_mouse& e) {
    // Keeps the dragged element alive while its handle sits in the record.
    tool::handle<html::element> dragged = e.dragging;
    MOUSE_RECORD r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.pos = point(e.pos_local);
    r.view_pos = point(e.pos_in_view);
    r.buttons = e.buttons;
    r.modifiers = e.key_modifiers();
    // All ones means that no cursor was chosen, so the procedure can still ask for cursor 0.
    r.cursor = 0xFFFFFFFF;
    r.is_on_icon = e.on_icon ? 1 : 0;
    r.dragged = handle_of(dragged);
    r.drag_mode = e.drag;
    // A zero answer drops the cursor, the dragged element and the drag mode the procedure may have
    // written; key events treat their write-back differently.
    if (!call(el, GROUP_MOUSE, &r)) return false;
    if (r.cursor != 0xFFFFFFFF) e.cursor = gool::cursor::system(r.cursor);
    e.dragging = element_of_handle(r.dragged);
    e.drag = r.drag_mode;
    return true;
}

bool ext_ctl::on(html::view&, html::element* el, html::event_key& e) {
    KEY_RECORD r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.key_code = e.code;
    r.modifiers = e.alts;
    bool handled = call(el, GROUP_KEY, &r);
    // Whoever reads the event next sees the replaced key, even when this procedure did not handle
    // it.
    e.code = r.key_code; // whatever the answer
    e.alts = r.modifiers;
    return handled;
}

bool ext_ctl::on(html::view&, html::element* el, html::event_focus& e) {
    FOCUS_RECORD r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.cause = e.reason();
    return call(el, GROUP_FOCUS, &r);
}

bool ext_ctl::on(html::view&, html::element* el, html::event_scroll& e) {
    if (!(subscription & GROUP_SCROLL)) return false;
    SCROLL_RECORD r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.pos = e.position;
    r.vertical = e.vertical ? 1 : 0;
    r.source = e.input_source;
    r.reason = e.scroll_reason;
    return call(el, GROUP_SCROLL, &r);
}

bool ext_ctl::on(html::view&, html::element* el, html::event_behavior& e) {
    tool::handle<html::element> source(e.source());
    // The procedure works on the slot's value, not on the event's own; the result goes back into
    // the event after the call.
    value_slot data(e.data);
    BEHAVIOR_EVENT_PARAMS r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.source = handle_of(source);
    r.reason = e.reason_word;
    r.data = data.raw;
    r.name = e.name.c_str();
    bool handled = call(el, GROUP_BEHAVIOR_EVENT, &r);
    // Whatever the answer: a stale or foreign source handle gives none.
    e.set_source(element_of_handle(r.source));
    // The slot must take the record's VALUE before get() is read, or the event would receive the
    // old value.
    data.raw = r.data;
    e.data = data.get();
    return handled;
}

bool ext_ctl::on(html::view&, html::element* el, html::event_exchange& e) {
    if (!(subscription & GROUP_EXCHANGE)) return false;
    value_slot data(e.data);
    EXCHANGE_RECORD r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.source = handle_of(e.source());
    r.pos = point(e.pos_local);
    r.view_pos = point(e.pos_in_view);
    r.mode = e.drag;
    r.data = data.raw; // read-only
    if (!call(el, GROUP_EXCHANGE, &r)) return false;
    // The drag mode returns only with a non-zero answer; a refusal leaves the event as it was.
    e.drag = r.mode;
    return true;
}

bool ext_ctl::on(html::view&, html::element* el, html::event_gesture& e) {
    if (!(subscription & GROUP_GESTURE)) return false;
    GESTURE_RECORD r{};
    r.cmd = UINT(e.cmd);
    r.target = handle_of(e.target);
    r.pos = point(e.pos_local);
    r.view_pos = point(e.pos_in_view);
    return call(el, GROUP_GESTURE, &r);
}

bool ext_ctl::on_timer(html::view&, html::element* el, uint64_t id, unsigned kind) {
    if (kind != html::TIMER_HOST) return false;
    TIMER_RECORD r{id};
    return call(el, GROUP_TIMER, &r);
}

// There is no record for this group, so the procedure has to ask the element for its new size
// itself.
void ext_ctl::on_size_changed(html::view&, html::element* el) { (void)call(el, GROUP_SIZE, nullptr); }

bool ext_ctl::on_data_arrived(html::view&, html::element* el, html::request* rq) {
    // The record points straight into the request's data, so the request must stay alive until the
    // procedure returns. Data and URL pointers end with the call; an empty answer arrives as null
    // with size 0.
    tool::handle<html::request> hold(rq);
    // The receiving element is rq->element; the one that asked for it, if any, the second.
    tool::handle<html::element> initiator(rq->second_element.ptr());
    tool::ustring url(rq->url);
    DATA_ARRIVED_RECORD r{};
    r.initiator = handle_of(initiator);
    r.data = rq->data.is_empty() ? nullptr : rq->data.head();
    r.data_size = UINT(rq->data.size());
    r.data_type = UINT(rq->data_type);
    r.status = rq->status;
    r.url = url.c_str();
    return call(el, GROUP_DATA_ARRIVED, &r);
}

bool ext_ctl::on_x_method_call(html::view&, html::element* el, tool::chars method, const tool::value* argv,
                               size_t argc, tool::value& retval) {
    // The method-call bit gates both attempts below; the script-call bit is not consulted.
    if (!proc || !(subscription & GROUP_METHOD_CALL)) return false;
    tool::string name(method);
    // The arguments are passed in place, not copied, so this relies on VALUE and the engine value
    // having the same layout and size.
    auto* args = reinterpret_cast<const VALUE*>(argv);
    {
        value_slot result;
        SCRIPT_CALL_RECORD r{};
        r.name = name.c_str();
        r.argv = args;
        r.argc = UINT(argc);
        r.result = result.raw;
        bool handled = call(el, GROUP_SCRIPT_CALL, &r);
        result.raw = r.result;
        retval = result.get(); // undefined when the procedure left it untouched
        if (handled) return true;
    }
    // The second attempt starts with a fresh result, and its value overwrites the first one in
    // retval even when this attempt is refused too.
    value_slot result;
    SCRIPT_METHOD_PARAMS p{};
    p.method_id = SCRIPT_CALL_METHOD;
    p.name = name.c_str();
    p.argc = UINT(argc);
    p.argv = args;
    p.result = result.raw;
    bool handled = call(el, GROUP_METHOD_CALL, &p);
    result.raw = p.result;
    retval = result.get();
    return handled;
}

bool ext_ctl::on_method_call(html::view&, html::element* el, html::method_params& p) {
    if (p.method_id == html::method_params::SCRIPT_CALL_METHOD) return false;
    return call(el, GROUP_METHOD_CALL, &p);
}

bool ext_ctl::get_value(html::view&, html::element* el, tool::value& out) {
    if (!(subscription & GROUP_METHOD_CALL)) return false;
    value_slot value;
    VALUE_PARAMS p{};
    p.method_id = GET_VALUE_METHOD;
    p.value = value.raw;
    bool handled = call(el, GROUP_METHOD_CALL, &p);
    value.raw = p.value;
    // A refusal leaves the caller's value untouched.
    if (handled) out = value.get();
    return handled;
}

bool ext_ctl::set_value(html::view&, html::element* el, const tool::value& val) {
    if (!(subscription & GROUP_METHOD_CALL)) return false;
    value_slot value(val);
    VALUE_PARAMS p{};
    p.method_id = SET_VALUE_METHOD;
    p.value = value.raw;
    bool handled = call(el, GROUP_METHOD_CALL, &p);
    // Nothing is returned to the caller; this only lets the slot end whatever value the procedure
    // left in the record.
    value.raw = p.value;
    return handled;
}

bool ext_ctl::draw_layer(html::element* el, gool::graphics* g, html::pointi origin, UINT layer) {
    // A false answer here leaves the layer to the engine's own drawing.
    if (!(subscription & GROUP_DRAW) || !g || !el) return false;
    // The graphics keeps its handle for later draws; it frees it when it goes.
    if (!g->host_handle) g->host_handle = sh::create_handle(g, sh::TYPE_GRAPHICS);
    if (!g->host_handle) return false;
    const html::sizei d = el->dim();
    DRAW_RECORD r{};
    r.layer = layer;
    r.gfx = g->host_handle;
    // The area is given as corners, not as a size: origin (10, 20) with dimensions 100 by 50 gives
    // 10, 20, 110, 70.
    r.area = {origin.x, origin.y, origin.x + d.x, origin.y + d.y};
    return call(el, GROUP_DRAW, &r);
}

bool ext_ctl::draw_background(html::view&, html::element* el, gool::graphics* g, html::pointi origin) {
    return draw_layer(el, g, origin, 0);
}
bool ext_ctl::draw_content(html::view&, html::element* el, gool::graphics* g, html::pointi origin) {
    return draw_layer(el, g, origin, 1);
}
bool ext_ctl::draw_foreground(html::view&, html::element* el, gool::graphics* g, html::pointi origin) {
    return draw_layer(el, g, origin, 2);
}
bool ext_ctl::draw_outline(html::view&, html::element* el, gool::graphics* g, html::pointi origin) {
    return draw_layer(el, g, origin, 3);
}

void ext_ctl::on_attr_change(html::view&, html::element* el, unsigned name) {
    if (!(subscription & GROUP_ATTRIBUTE_CHANGE) || !el) return;
    const tool::string text = gool::name::symbol_name(name);
    tool::ustring value;
    bool present = false;
    if (name == html::ATTR_HREF || name == html::ATTR_SRC) {
        tool::string url;
        present = el->get_attr_url(text.chars(), url);
        if (present) value = tool::url::unescape(url.chars());
    } else {
        present = el->atts.get(name, value);
    }
    ATTRIBUTE_CHANGE_RECORD r{};
    r.he = handle_of(el);
    r.name = text.c_str();
    // Null tells a removed attribute from one that is present but empty. Both strings are locals,
    // so the pointers hold only during the call.
    r.value = present ? reinterpret_cast<const OSTREL_CHAR*>(value.c_str()) : nullptr;
    (void)call(el, GROUP_ATTRIBUTE_CHANGE, &r);
}

void* ext_ctl::asset_query(UINT cmd) {
    if (!proc) return nullptr;
    tool::handle<ext_ctl> self(this);
    ASSET_RECORD r{cmd, nullptr};
    // A result counts only with a non-zero answer; one written along with zero is discarded.
    return proc(tag, nullptr, GROUP_ASSET, &r) != 0 ? r.result : nullptr;
}

eom_passport_t* ext_ctl::asset_get_passport() { return static_cast<eom_passport_t*>(asset_query(0)); }

eom_asset_t* ext_ctl::as_asset() { return static_cast<eom_asset_t*>(asset_query(1)); }

void ext_ctl::on_style_changed(html::view&, html::element* el, unsigned kind) {
    // The kind is stored in the pointer itself, so the procedure must cast it to a number and
    // never dereference it.
    if (!(subscription & GROUP_STYLE_CHANGE)) return;
    (void)call(el, GROUP_STYLE_CHANGE, reinterpret_cast<void*>(uintptr_t(kind)));
}

bool ext_ctl::is_empty(html::view&, html::element* el, bool& empty) {
    if (!(subscription & GROUP_METHOD_CALL)) return false;
    IS_EMPTY_PARAMS p{IS_EMPTY_METHOD, 0};
    if (!call(el, GROUP_METHOD_CALL, &p)) return false;
    empty = p.is_empty != 0;
    return true;
}

// Both must match, because one procedure may be attached several times with different tags to tell
// its instances apart.
ext_ctl* find_ext_ctl(html::ctl* list, ELEMENT_PROC* proc, void* tag) {
    // The highlight behavior is external too: the class decides.
    for (html::ctl* c = list; c; c = c->next)
        if (auto* x = dynamic_cast<ext_ctl*>(c); x && x->proc == proc && x->tag == tag) return x;
    return nullptr;
}

tool::handle<html::ctl> osx_view_callback::create_behavior(html::element* el, tool::chars name) {
    if (!fn) return nullptr;
    tool::handle<html::element> hold(el);
    tool::string n(name);
    OSTREL_ATTACH_BEHAVIOR r{};
    r.element = html::host_handle_of(el);
    r.behaviorName = n.c_str();
    call(&r.hdr, OSTREL_SC_ATTACH_BEHAVIOR);
    // The host accepts by storing a procedure, not by its return value, which is ignored. The
    // behavior is only made here; attaching it is left to the caller.
    if (!r.elementProc) return nullptr;
    return make_ext_ctl(name, r.elementProc, r.elementTag);
}

} // namespace ostrel::api
