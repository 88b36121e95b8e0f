/*
 * Moves an element's content through its box by rewriting the scroll position one pixel at a time.
 * Attaching reads the attributes and makes the travel axis scrollable. A later paint posts
 * start_animation, which puts the animator in the element's chain, and the animator passes each
 * step on to the control through its owner pointer. Mouse events only store a hover speed and
 * direction, which the next step prefers over the configured ones. Detaching clears element_,
 * which the posted start and running() test before they act.
 */
#include "html/behaviors/marquee.h"
#include "html/behaviors/families.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/layout/layout_class.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/functor.h"

namespace html::behavior {

tool::handle<marquee_ctl_factory> _marquee_ctl_factory;
tool::handle<sticky_scroll_ctl_factory> _sticky_scroll_ctl_factory;

namespace {

bool is_scrolling_overflow(const code_v& c) {
    if (c.is_undefined()) return false;
    switch (int(c.raw())) {
    case OVERFLOW_HIDDEN:
    case OVERFLOW_SCROLL:
    case OVERFLOW_AUTO:
    case OVERFLOW_HIDDEN_SCROLL:
    case OVERFLOW_SCROLL_INDICATOR: return true;
    default: return false;
    }
}

// An undefined flow counts as not horizontal, so setup then decides by overflow-y alone.
bool flows_horizontally(const style& s) {
    if (s.flow.code.is_undefined()) return false;
    const int k = int(s.flow.code.raw());
    return k == LAYOUT_HORIZONTAL || k == LAYOUT_HORIZONTAL_WRAP;
}

} // namespace

marquee_ctl::marquee_ctl() : anim(new animator()) {
    subscription = HANDLE_ALL_BUT_SIZE;
    anim->owner = this;
}

// The animator is counted on its own and may outlive the control; with owner null its start and
// step return 0.
marquee_ctl::~marquee_ctl() { anim->owner = nullptr; }

const char* marquee_ctl::behavior_name() const { return factory_name(_marquee_ctl_factory, "marquee"); }

bool marquee_ctl::attach(view& v, element* el) {
    element_ = el;
    setup(v, el);
    return true;
}

// The attribute decides the axis first, then the style: a vertical flow with overflow-y auto
// travels vertically, one without a scrolling overflow-y horizontally.
void marquee_ctl::setup(view& v, element* el) {
    const tool::ustring axis = get_attr(el, "marquee");
    if (axis == tool::ustring(u"horizontal")) horizontal = true;
    else if (axis == tool::ustring(u"vertical")) horizontal = false;
    else if (const html::style* s = el->get_style(v))
        horizontal = flows_horizontally(*s) || !is_scrolling_overflow(s->overflow_y);

    direction = !(get_attr(el, "marquee-direction") == tool::ustring(u"reverse"));

    // The content scrolls along the axis without scroll bars.
    static const unsigned overflow_x = cssa::lookup("overflow-x"), overflow_y = cssa::lookup("overflow-y");
    el->set_style_attribute(horizontal ? overflow_x : overflow_y, tool::wchars(u"hidden-scroll"));
    // Attached while its style is being resolved, the element would keep the
    // style resolved without the property: it is styled again once that is over.
    tool::handle<element> hold(el);
    v.post(new tool::function_functor([hold] {
               if (view* pv = hold->pview()) hold->drop_style(pv);
               return true;
           }),
           false);

    const tool::ustring sp = get_attr(el, "marquee-speed");
    speed = sp == tool::ustring(u"slow") ? 1 : sp == tool::ustring(u"fast") ? 3 : 2;

    const tool::ustring count = get_attr(el, "marquee-play-count");
    // A missing count or "infinite" leaves play_count UNSET; a count of 0 keeps draw_content from
    // starting anything.
    if (!count.is_empty() && !(count == tool::ustring(u"infinite"))) play_count = get_attr(el, "marquee-play-count", 0);

    const tool::ustring st = get_attr(el, "marquee-style");
    if (st == tool::ustring(u"scroll")) style = 0;
    else if (st == tool::ustring(u"slide")) style = 1;
    else if (st == tool::ustring(u"alternate")) style = 2;
}

void marquee_ctl::detach(view& v, element* el) {
    if (el) {
        el->scroll_pos_x(v, 0, false);
        el->scroll_pos_y(v, 0, false);
        v.remove_animation(el, anim.get());
    }
    element_ = nullptr;
}

bool marquee_ctl::running() const { return element_ && in_chain(element_->animations.get(), anim.get()); }

// The start is posted, not made during the paint, and the handle keeps the control alive until it
// runs. Several paints may post before the first start, so start_animation tests running() again.
bool marquee_ctl::draw_content(view& v, element* el, gool::graphics*, gool::geom::point_t<int>) {
    if (element_ && !running() && play_count != 0) {
        tool::handle<marquee_ctl> self(this);
        v.post(new tool::function_functor([self] { return self->start_animation(); }), false);
    }
    return false;
}

bool marquee_ctl::start_animation() {
    if (!element_ || running()) return true;
    if (view* v = element_->pview()) v->add_animation(element_, anim.get());
    return true;
}

uint32_t marquee_ctl::step(view& v, element* el) {
    // A marquee held still keeps returning a delay, so it stays in the chain and notices when the
    // pointer moves on.
    if (hover_speed == 0) return 48;
    // The coordinate the marquee wrote last: past the content's end the shown
    // position is held by the rubber band, and reading that back would stop
    // the pass from ever completing.
    const pointi p = el->target_scroll_pos();
    // a is the content's extent and b the box's. With a = 500 and b = 200, a forward "scroll" runs
    // to 500 and jumps to -200, while "slide" jumps already at 300, when the content's end reaches
    // the box's edge.
    const int a = horizontal ? el->max_content_width(v) : el->max_content_height(v);
    const int b = horizontal ? el->dim().x : el->dim().y;
    const bool forward = hover_direction != 255 ? hover_direction == 1 : direction;
    const int q = horizontal ? p.x : p.y;
    int n = forward ? q + 1 : q - 1;
    bool pass = false;
    switch (style) {
    case 1: // slide
        if (forward && q >= a - b) n = -b, pass = true;
        else if (!forward && q <= 0) n = a, pass = true;
        break;
    case 2: // alternate: turns round, still moving by one
        if (forward && q >= a - b) direction = !direction, pass = true;
        else if (!forward && q <= 0) direction = !direction, pass = true;
        break;
    default: // scroll
        if (forward && q >= a) n = -b, pass = true;
        else if (!forward && q <= -b) n = a, pass = true;
        break;
    }
    // Passes count under the pointer too, but the limit is applied only once the pointer has left.
    if (pass) ++passes;
    const int limit = play_count == UNSET ? 100 : play_count;
    if (hover_direction == 255 && passes >= limit) {
        v.remove_animation(el, nullptr);
        return 0;
    }
    if (horizontal) {
        el->scroll_pos_x(v, n, true);
        el->scroll_pos_y(v, p.y, false);
    } else {
        el->scroll_pos_x(v, p.x, true);
        el->scroll_pos_y(v, n, false);
    }
    el->refresh(&v);
    const int s = hover_speed != UNSET ? hover_speed : speed;
    // Speeds 1, 2 and 3 give 48, 32 and 16 ms.
    return s >= 1 && s <= 3 ? uint32_t(48 - 16 * (s - 1)) : 0;
}

bool marquee_ctl::on(view& v, element* el, event_mouse& e) {
    if ((e.cmd & ~HANDLED) == MOUSE_LEAVE) { // leaving, handled or not
        hover_direction = 255;
        hover_speed = UNSET;
        return false;
    }
    if (e.cmd != MOUSE_MOVE) return false;
    const int extent = horizontal ? el->dim().x : el->dim().y;
    if (extent <= 0) return false; // no zones in an empty box
    const int p = horizontal ? e.pos().x : e.pos().y;
    // The box is cut into eight zones, computed in 64 bits so that the product cannot overflow. In
    // a box of 400, position 390 gives zone 7, fast forward, and 180 gives zone 3, standing still.
    const long long zone = 8LL * p / extent;
    static const struct { int speed, direction; } zones[8] = {{3, 0}, {2, 0}, {1, 0}, {0, 0},
                                                              {0, 0}, {1, 1}, {2, 1}, {3, 1}};
    if (zone < 0 || zone >= 8) hover_speed = 0, hover_direction = 1;
    else hover_speed = zones[zone].speed, hover_direction = zones[zone].direction;
    return false;
}

bool marquee_ctl::animator::is_finite(view&, element*) { return !owner || owner->play_count == UNSET; }

uint32_t marquee_ctl::animator::start(view& v, element* el, const html::style*, const html::style*) {
    if (!owner) return 0;
    // The steps read content and box extents, so the layout is brought up to date before the first
    // one.
    el->commit_measure(v);
    return 16;
}

uint32_t marquee_ctl::animator::step(view& v, element* el, uint32_t) { return owner ? owner->step(v, el) : 0; }

void init_effects() {
    _sticky_scroll_ctl_factory = new sticky_scroll_ctl_factory();
    ctl_factory::add(_sticky_scroll_ctl_factory.get());
    _marquee_ctl_factory = new marquee_ctl_factory();
    ctl_factory::add(_marquee_ctl_factory.get());
}

} // namespace html::behavior
