// The host API header first: its type of the factory name is not the macro.
#include "html/behaviors/scrollbar_ctl.h"
#include "sdk/eom_passport.h"
#include <new>
#include "gool/theme.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/dom/element.h"
#include "html/dom/element_geometry_util.h"
#include "html/dom/scroll_data.h"
#include "html/layout/layout_data.h"
#include "html/view/event.h"
#include "html/view/event_dispatch.h"
#include "html/view/view.h"

namespace html::behavior {

// Makes an element work as a scrollbar, either free or bound to another element. On attach the bar
// looks for a target: if it finds one it registers itself in the target's scroll context and later
// copies range and position from it, otherwise it starts with a default range that scripts can
// replace. Scroll events go to the target first, then to the handlers on the bar's element, and
// only then move the bar itself. Script moves take the shorter path through script_move and post
// no event. The factory handle is filled by init_scrollbar.
tool::handle<scrollbar_ctl_factory> _scrollbar_ctl_factory;

namespace {

enum : int { SCROLL_HOME = 0, SCROLL_END = 1 };

scroll_ctx* scroll_of(element* el) { return el && el->layout ? &el->layout->scroll : nullptr; }

} // namespace

const char* scrollbar_ctl::behavior_name() const { return factory_name(_scrollbar_ctl_factory, "scroll-bar"); }

bool scrollbar_ctl::attach(view& v, element* el) {
    // A second attach changes nothing, so the range, position and target set up by the first one
    // stay.
    if (bar_element) return true;
    bar_element = el;
    vertical = el->atts.get(ATTR_TYPE) == tool::wchars(u"vscrollbar");
    element* target = el->get_target(v, true);
    // A bar that resolves to its own element counts as free, since it has no other scroll position
    // to follow.
    if (target && target != el) {
        observe(v, target);
        return true;
    }
    // The order is min, max, page, step: a free bar runs from 0 to 100 with a page of 25 and a
    // step of 10 until a script calls values.
    set_ranges(v, *el, 0, 100, 25, 10);
    scrollbar::set_value(v, *el, 0, false);
    place(v);
    return true;
}

void scrollbar_ctl::detach(view& v, element* el) {
    // This has to come before the reset below, because unobserve finds the scroll context through
    // observed.
    unobserve(v);
    // The target's scroll context holds the bar and the bar the target: let
    // go here, or neither is ever freed.
    observed.reset();
}

void scrollbar_ctl::observe(view& v, element* target) {
    if (observed.ptr() != target) observed = target;
    // Layout is brought up to date first, as scroll_of gives null for an element without layout
    // data and the bar would not be registered.
    target->check_layout(v);
    if (scroll_ctx* sc = scroll_of(target)) {
        if (vertical) sc->evsb(this);
        else sc->ehsb(this);
    }
}

void scrollbar_ctl::unobserve(view& v) {
    // scroll_of accepts null, so a free bar ends at the next line.
    scroll_ctx* sc = scroll_of(observed.ptr());
    if (!sc) return;
    // Only our own slot: the element may have made a bar of its own since.
    if (vertical ? sc->external_vsb() == this : sc->external_hsb() == this) {
        if (vertical) sc->evsb(nullptr);
        else sc->ehsb(nullptr);
    }
}

void scrollbar_ctl::place(view& v) {
    // Shifts the content box to the border box's corner: a border box starting at x 100 with
    // content from 102 to 118 gives a box from 2 to 18.
    const recti bb = bar_element->border_box(v);
    const recti cb = bar_element->content_box(v);
    // Mouse positions come from the border box's corner.
    box = recti(cb.s.x - bb.s.x, cb.s.y - bb.s.y, cb.e.x - bb.s.x, cb.e.y - bb.s.y);
    do_layout(v, *bar_element);
}

void scrollbar_ctl::sync_with_target(view& v) {
    element* t = observed.ptr();
    if (!t) return;
    const int overflow = vertical ? geometry::overflow_y(*t) : geometry::overflow_x(*t);
    // A target that doesn't scroll along this axis leaves the bar's range and position as they
    // were.
    if (overflow < OVERFLOW_SCROLL) return;
    scroll_data d;
    t->get_scroll_data(v, d);
    const int mn = vertical ? d.content_outline.s.y : d.content_outline.s.x;
    const int mx = vertical ? d.content_outline.e.y : d.content_outline.e.x;
    const int pg = vertical ? d.dim_view.y : d.dim_view.x;
    // The step is a tenth of the page in whole pixels: a page of 255 gives a step of 25.
    set_ranges(v, *bar_element, mn, mx, pg, pg / 10);
    scrollbar::set_value(v, *bar_element, vertical ? d.pos.y : d.pos.x, false);
}

void scrollbar_ctl::on_size_changed(view& v, element* el) {
    if (!bar_element) return;
    // observed is weak, so this counted handle keeps the target alive through the sync and the
    // layout.
    tool::handle<element> t(observed.ptr());
    if (t) sync_with_target(v);
    place(v);
    if (t) t->refresh(&v);
}

bool scrollbar_ctl::get_auto_width(view&, element*, int& out) {
    // The theme fixes only the thickness. Along its length the bar returns false and leaves out
    // untouched.
    if (!vertical) return false;
    out = gool::theme::current()->scrollbar_width();
    return true;
}

bool scrollbar_ctl::get_auto_height(view&, element*, int& out) {
    if (vertical) return false;
    out = gool::theme::current()->scrollbar_height();
    return true;
}

bool scrollbar_ctl::draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
    if (!bar_element) return false;
    place(v);
    const recti r = el->content_box(v);
    draw(v, g, *el, recti(r.s + origin, r.e + origin), recti());
    return true;
}

void scrollbar_ctl::refresh(view& v, element&) {
    if (!bar_element) return;
    place(v);
    v.refresh(bar_element, recti());
}

void scrollbar_ctl::script_move(view& v, int pos, bool allow_overscroll) {
    scrollbar::set_value(v, *bar_element, pos, allow_overscroll);
    // A user move back to where the last report was must be reported again.
    last_notified = scrollbar::get_value();
    do_layout(v, *bar_element);
    v.refresh(bar_element, recti());
}

bool scrollbar_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (!bar_element) return false;
    script_move(v, val.get_int(0), false);
    return true;
}

bool scrollbar_ctl::get_value(view&, element*, tool::value& out) {
    out = tool::value(scrollbar::get_value());
    return true;
}

// While a part is pressed the layout is left alone, so a drag goes on with the geometry it began
// with.
bool scrollbar_ctl::on(view& v, element* el, event_mouse& e) {
    if (el != bar_element) return false;
    // The parts follow the element's size, which may have changed since the last paint.
    if (!pressed && box.size() != el->content_box(v).size()) place(v);
    return scrollbar::on(v, *el, e);
}

bool scrollbar_ctl::on(view& v, element* el, event_scroll& e) {
    if (el != bar_element) return false;
    // Handlers run below may remove the element, so it is held until the method returns.
    tool::handle<element> hold(el);
    // A target that takes the event has moved already: the bar only copies the result, and no
    // CHANGE is posted on this path.
    if (tool::handle<element> t{observed.ptr()}) {
        if (t->on(v, e)) {
            sync_with_target(v);
            place(v);
            v.refresh(el, recti());
            return true;
        }
    }
    // A handler reached through route may send a scroll event back to this element. That nested
    // event is turned down here, which ends the recursion.
    if (in_scroll) return false;
    in_scroll = true;
    // The destructor resets the flag on every return path below, including those that leave early.
    struct clear_flag {
        bool& f;
        ~clear_flag() { f = false; }
    } clear{in_scroll};
    event_dispatch d(v);
    // A handler that takes the event replaces the default move.
    if (d.route(el, e, false)) return true;
    // Read after the handlers ran, so a position they set is the starting point.
    const int cur = scrollbar::get_value();
    int to;
    switch (e.event_code()) {
    case SCROLL_HOME: to = min; break;
    case SCROLL_END: to = max; break;
    case SCROLL_STEP_PLUS: to = cur + step; break;
    case SCROLL_STEP_MINUS: to = cur - step; break;
    case SCROLL_PAGE_PLUS: to = cur + page; break;
    case SCROLL_PAGE_MINUS: to = cur - page; break;
    case SCROLL_POS: to = e.position; break;
    default: return false;
    }
    scrollbar::set_value(v, *el, to, false);
    do_layout(v, *el);
    v.refresh(el, recti());
    // Compares the requested position, not the one the bar ended at: two SCROLL_POS events in a
    // row for 40 post one CHANGE.
    if (to != last_notified) {
        last_notified = to;
        post_event(v, el, el, CHANGE, uint64_t(e.event_code()), true);
    }
    return true;
}

bool scrollbar_ctl::api_values(int pos, int mn, int mx, int pg, int st) {
    view* v = bar_element ? bar_element->pview() : nullptr;
    if (!v) return false;
    // The range goes in before the position, so the move is made against the new limits.
    set_ranges(*v, *bar_element, mn, mx, pg, st);
    script_move(*v, pos, overscroll);
    return true;
}

bool scrollbar_ctl::api_set_position(int pos) {
    view* v = bar_element ? bar_element->pview() : nullptr;
    if (!v) return false;
    script_move(*v, pos, overscroll);
    return true;
}

// --- passport "scrollbar"

namespace {

scrollbar_ctl* bar_of(eom_asset_t* a) { return static_cast<scrollbar_ctl*>(ctl::from_asset(a)); }

bool get_position(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(bar_of(a)->position());
    return true;
}

bool set_position(eom_asset_t* a, VALUE* in) {
    bar_of(a)->api_set_position(passport_value(in).get_int(0));
    return true;
}

bool get_overscroll(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(bar_of(a)->overscroll);
    return true;
}

bool set_overscroll(eom_asset_t* a, VALUE* in) {
    bar_of(a)->overscroll = passport_value(in).get_bool(false);
    return true;
}

// One getter serves the four range properties; the member pointer picks the field at compile time.
template <int32_t scrollbar::*F> bool get_range(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(int(bar_of(a)->*F));
    return true;
}

bool values(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    // Missing arguments count as 0 and those past the fifth are ignored: values(10, 0, 50) sets
    // position 10 and range 0 to 50, with page and step 0.
    int n[5] = {};
    for (UINT i = 0; i < argc && i < 5; ++i) n[i] = passport_value(argv + i).get_int(0);
    passport_value(out) = tool::value(bar_of(a)->api_values(n[0], n[1], n[2], n[3], n[4]));
    return true;
}

} // namespace

eom_passport_t* scrollbar_ctl::asset_get_passport() {
    static const passport_property props[] = {
        {"position", &get_position, &set_position},
        {"overscroll", &get_overscroll, &set_overscroll},
        {"min", &get_range<&scrollbar::min>, nullptr},
        {"max", &get_range<&scrollbar::max>, nullptr},
        {"page", &get_range<&scrollbar::page>, nullptr},
        {"step", &get_range<&scrollbar::step>, nullptr},
    };
    static const passport_method methods[] = {{"values", 5, &values}};
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("scrollbar", props, methods);
}

void init_scrollbar() {
    _scrollbar_ctl_factory = new scrollbar_ctl_factory();
    ctl_factory::add(_scrollbar_ctl_factory.get());
}

} // namespace html::behavior
