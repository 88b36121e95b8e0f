/*
 * Sizes the children of a frame set along one axis and lets the pointer drag the boundaries
 * between them. Attaching takes sizes from the cols or rows attribute, then from styles, then from
 * those saved by an earlier drag, and writes them as runtime style attributes. A mouse press
 * normalizes the sizes and records a splitter index and an origin; later moves pass through
 * drag_step, and release normalizes again. Sizes are addressed by position in the list that
 * frames() builds, and saved_sizes uses the same order. Script reads and sets the sizes through
 * state and set_state, by method call or passport property.
 */
#include "html/behaviors/frame_set.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <new>
#include "gool/cursor.h"
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/css/properties.h"
#include "html/css/size_v.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/object_proxy.h"

namespace html::behavior {

// Empty until init_frame_set fills it; behavior_name reads it as well.
tool::handle<frame_set_ctl_factory> _frame_set_ctl_factory;

namespace {

enum : int { VISUAL_STATE_CHANGE = 17, CONTENT_CHANGE = 21 };
constexpr unsigned EW_RESIZE = 7, NS_RESIZE = 8;
// Lengths are passed to make_length in thousandths, so 1000 is one whole share.
constexpr int ONE_SHARE = 1000;

unsigned width_property() {
    static const unsigned id = cssa::lookup("width");
    return id;
}
unsigned height_property() {
    static const unsigned id = cssa::lookup("height");
    return id;
}

bool is_splitter(const element* el) {
    static const unsigned splitter_tag = tag::symbol(tool::chars("splitter"), true);
    return el->tag == unsigned(tag::HR) || el->tag == splitter_tag;
}

tool::value share(int thousandths) { return tool::value::make_length(thousandths, tool::value::SP); }
tool::value ppx(int pixels) { return tool::value::make_length(pixels * 1000, tool::value::PPX); }

// Points into the frame's current style, so it should be read before that style is dropped or
// replaced. Null when the frame has no style yet, which flexible() treats as not flexible.
const size_v* style_size(const element* f, bool cols) {
    if (!f->style) return nullptr;
    return cols ? &f->style->width : &f->style->height;
}

bool flexible(const element* f, bool cols) {
    const size_v* s = style_size(f, cols);
    return s && s->is_flex();
}

int extent(const element* f, bool cols) { return cols ? f->dim().x : f->dim().y; }

// The frame's runtime size along the axis (or across it).
void put(element* f, bool width, const tool::value& len) {
    f->set_style_attribute(width ? width_property() : height_property(), len);
}

// put() only writes the attribute. Dropping the computed style makes the new value count, and the
// delayed measure lets several frames change before layout runs.
void restyle(view& v, element* f) {
    f->drop_style(&v);
    f->request_delayed_measure(v, true);
}

// The pointer's coordinate along the axis, relative to the frame set.
int along(view& v, element* el, const event_mouse& e, bool cols) {
    const recti box = el->border_box(v, element::TO_VIEW);
    return cols ? e.pos_view().x - box.s.x : e.pos_view().y - box.s.y;
}

int start_of(view& v, element* el, element* f, bool cols) {
    // Both boxes are taken in view coordinates, so the difference is on the same scale as the
    // pointer position from along() and the two can be compared directly.
    const recti box = el->border_box(v, element::TO_VIEW), fb = f->border_box(v, element::TO_VIEW);
    return cols ? fb.s.x - box.s.x : fb.s.y - box.s.y;
}

bool right_to_left(const element* el) { return el->style && el->style->is_right_to_left(); }

} // namespace

const char* frame_set_ctl::behavior_name() const { return factory_name(_frame_set_ctl_factory, "frame-set"); }

bool frame_set_ctl::focusable(const element* el) const { return !el->is_disabled(); }

bool frame_set_ctl::columns() const { return self && self->is_horizontal_flow(); }

// Splitters and invisible children are left out, so an index here is not a child index, and it
// shifts when a frame is shown or hidden.
void frame_set_ctl::frames(view& v, tool::array<element*>& out) const {
    out.clear();
    if (!self) return;
    for (element* c = self->first_element(); c; c = self->next_child(c)) {
        if (is_splitter(c)) continue;
        // Resolves the style before the visibility test on the next line, which depends on it.
        c->get_style(v);
        if (c->is_it_visible(&v)) out.push(c);
    }
}

bool frame_set_ctl::in_gap(view& v, pointi p) const {
    if (!self) return false;
    // The far edges are excluded: a box from 0 to 100 holds 99 but not 100. Two boxes that touch
    // therefore never both claim a point on their common edge.
    auto holds = [p](const recti& r) { return p.x >= r.s.x && p.y >= r.s.y && p.x < r.e.x && p.y < r.e.y; };
    if (!holds(self->border_box(v, element::TO_VIEW))) return false;
    // Walks all visible children, splitters included, so a point on a splitter element is not a
    // gap. The mouse handler finds that case through the event target.
    for (element* c = self->first_element(); c; c = self->next_child(c))
        if (c->is_it_visible(&v) && holds(c->border_box(v, element::TO_VIEW))) return false;
    return true;
}

// Also runs again when the content changes, so it has to give the same result on frames that
// already carry sizes. The axis comes from the attribute here, and cols wins if both are present.
bool frame_set_ctl::attach(view& v, element* el) {
    self = el;
    static const unsigned cols_attr = gool::name::symbol("cols"), rows_attr = gool::name::symbol("rows");
    const bool cols = el->atts.exists(cols_attr);
    const tool::ustring list = el->atts.get(cols ? cols_attr : rows_attr);
    tool::array<element*> fs;
    frames(v, fs);
    int k = 0;
    // Stops when either the frames or the list runs out, so surplus items are ignored. An item
    // that yields no defined size still uses up its frame, which keeps later items in step with
    // theirs.
    for (tool::wchars rest = list.chars(); k < int(fs.size()) && rest.length;) {
        size_t n = 0;
        while (n < rest.length && rest[n] != u',') ++n;
        tool::wchars item = rest.sub(0, n);
        rest = n < rest.length ? rest.sub(n + 1) : tool::wchars();
        while (item.length && item[0] <= u' ') item = item.sub(1);
        while (item.length && item[item.length - 1] <= u' ') item = item.sub(0, item.length - 1);
        size_v len;
        from_string(len, item, SFS_PPX);
        tool::value val = len.to_value();
        // A percentage is a share of what the fixed frames leave.
        if (len.is_percent()) val = share(std::max<int>(0, int(len.number() / 100)));
        if (len.is_defined()) put(fs[k], cols, val);
        fs[k]->clear_style();
        ++k;
    }
    el->drop_minmax_dim();
    // Frames beyond the list keep the size their style defines, now written as a runtime size.
    // Those without one are left to the layout.
    for (; k < int(fs.size()); ++k) {
        fs[k]->get_style(v);
        if (const size_v* s = style_size(fs[k], cols); s && s->is_defined()) put(fs[k], cols, s->to_value());
    }
    // Comes last so that dragged sizes win over the attribute and the styles. Undefined entries
    // stand for frames that were flexible in the drag and are skipped. Both bounds are needed
    // because the number of frames may have changed since.
    for (int i = 0; i < int(fs.size()) && i < int(saved_sizes.size()); ++i)
        if (!saved_sizes[i].is_undefined()) put(fs[i], cols, saved_sizes[i]);
    return true;
}

// Turns the measured layout into fixed sizes plus one flexible frame that takes up the slack.
// Extents of 100, 300 and 200 leave the second frame with one share and fix the other two.
void frame_set_ctl::normalize(view& v) {
    const bool cols = columns();
    tool::array<element*> fs;
    frames(v, fs);
    if (fs.is_empty()) return;
    int largest = -1, most = 0;
    // The strict comparison lets the first of several equal frames win. The index is assigned
    // inside the call, so most and largest change together.
    for (int i = 0; i < int(fs.size()); ++i)
        if (extent(fs[i], cols) > most) most = extent(fs[largest = i], cols);
    // With every extent at zero no frame was chosen, so the last one becomes the flexible frame.
    if (largest < 0) largest = int(fs.size()) - 1;
    // Extents are in device pixels and PX lengths are 1/96 inch: 200 pixels at 192 per inch become
    // 200 * 96 * 1000 / 192 = 100000, or 100px. The product is 64-bit because an int would
    // overflow above 22369 pixels.
    const int ppi = std::max(1, cols ? v.pixels_per_inch().x : v.pixels_per_inch().y);
    for (int i = 0; i < int(fs.size()); ++i) {
        put(fs[i], cols,
            i == largest ? share(ONE_SHARE)
                         : tool::value::make_length(int(int64_t(extent(fs[i], cols)) * 96 * 1000 / ppi), tool::value::PX));
        // Across the axis each frame takes a full share, so it fills the frame set.
        put(fs[i], !cols, share(ONE_SHARE));
        restyle(v, fs[i]);
    }
}

// Resizes a single frame, r, and lets the flexible ones absorb the difference. Returns true only
// if a size changed, which tells the caller whether to lay out again.
bool frame_set_ctl::drag_step(view& v, int at) {
    const bool cols = columns();
    tool::array<element*> fs;
    frames(v, fs);
    const int n = int(fs.size());
    const int s = splitter;
    // The dragged boundary needs a frame on both sides.
    if (s < 0 || s + 1 >= n) return false;
    int r = s, d = 0;
    bool pulled = false; // d = origin - pointer
    if (right_to_left(self)) {
        int largest = 0;
        for (int i = 1; i < n; ++i)
            if (extent(fs[i], cols) > extent(fs[largest], cols)) largest = i;
        r = largest == s ? s + 1 : s;
        pulled = true;
    } else if (flexible(fs[s], cols)) {
        // A flexible frame before the boundary cannot be given a size without losing its
        // flexibility, so the frame after it is resized with the sign reversed. With the origin at
        // 300 and the pointer at 280, d is 20 and that frame grows by 20.
        r = s == n - 1 ? s - 1 : s + 1;
        pulled = true;
    }
    d = pulled ? drag_origin - at : at - drag_origin;
    // Growth is limited to the free room: with own at 600, min_content at 590 and d at 30, the
    // step is cut to 10.
    const int own = extent(self, cols);
    const int min_content = cols ? self->min_content_width(v) : self->min_content_height(v);
    // Content that already overflows stops the drag; it never turns it round.
    if (d > 0 && own <= min_content + d) d = std::max(0, own - min_content);
    const int rw = extent(fs[r], cols);
    const int least = cols ? fs[r]->min_defined_width(v, false) : fs[r]->min_defined_height(v, false);
    // Shrinking stops at the frame's minimum: a width of 100 with a minimum of 80 turns a step of
    // -50 into -20.
    if (d < 0 && rw + d < least) d = least - rw;
    const int wanted = rw + d;
    if (wanted < 0) return false;
    // The origin moves by the step actually applied, not by the pointer's travel. After a limit is
    // hit, the boundary stays put until the pointer comes back to it, instead of jumping as soon
    // as the direction turns.
    drag_origin = pulled ? drag_origin - d : drag_origin + d;
    // One entry per frame, in frames() order, for attach to restore. Flexible frames keep an
    // undefined entry.
    saved_sizes.size(n);
    for (int i = 0; i < n; ++i) {
        tool::value size;
        if (i == r) size = ppx(wanted);
        else if (!flexible(fs[i], cols)) size = ppx(extent(fs[i], cols));
        if (!size.is_undefined()) put(fs[i], cols, size);
        saved_sizes[i] = size;
        restyle(v, fs[i]);
    }
    return d != 0;
}

bool frame_set_ctl::on(view& v, element* el, event_mouse& e) {
    if (e.is_sinking()) return false;
    const bool cols = columns();
    const int code = e.event_code();
    element* target = e.target.get();
    // The view's hit test gives a point between two frames to the nearer
    // frame, so the gap is told by geometry: inside the frame set, in no frame.
    const bool gap = in_gap(v, e.pos_view());
    bool on_splitter = target == el || gap;
    for (element* p = target; p && !on_splitter && p != el; p = p->parent_element())
        if (p->parent_element() == el && is_splitter(p)) on_splitter = true;
    // Outside a drag, events over the frames' own content pass through untouched. During a drag
    // they are handled wherever the pointer is.
    if (splitter == NO_DRAG && !on_splitter) return false;
    const bool inside = el->is_inside(v, e.pos_view());
    gool::cursor* resize = gool::cursor::system(cols ? EW_RESIZE : NS_RESIZE);
    // The pointer shows the resize cursor over the gap as it moves, not only
    // when the view asks, and keeps it for the whole drag: the captured
    // events may come from inside a frame whose own cursor would show.
    if (code != MOUSE_UP && (splitter != NO_DRAG || gap)) e.cursor = resize;
    switch (code) {
    case MOUSE_CHECK:
        if (!gap) return false;
        e.cursor = resize;
        return true;
    case MOUSE_DOWN:
    case MOUSE_MOVE: {
        tool::array<element*> fs;
        frames(v, fs);
        // A lone frame has no boundary to drag, so it is made to fill both axes, and splitter
        // stays unset.
        if (fs.size() == 1) {
            if (code != MOUSE_DOWN && splitter == NO_DRAG) return false;
            put(fs[0], true, share(ONE_SHARE));
            put(fs[0], false, share(ONE_SHARE));
            restyle(v, fs[0]);
            return true;
        }
        const int at = along(v, el, e, cols);
        if (code == MOUSE_DOWN) {
            // drag_step tells fixed frames from flexible ones, so the sizes must be put into that
            // form before the drag begins.
            normalize(v);
            if (!inside || fs.is_empty()) return true;
            const bool rtl = right_to_left(el);
            // The loop picks the first boundary whose following frame starts beyond the pointer.
            // With starts at 0, 205 and 410, a press at 203 gives 0 and one at 408 gives 1. If
            // none qualifies, the last boundary is kept. Right to left, starts fall along the
            // list, so the comparison is reversed.
            splitter = int(fs.size()) - 2;
            for (int i = 0; i + 1 < int(fs.size()); ++i) {
                const int next = start_of(v, el, fs[i + 1], cols);
                if (rtl ? next < at : at < next) {
                    splitter = i;
                    break;
                }
            }
            drag_origin = at;
            v.set_capture(target != el && is_splitter(target) ? target : el);
            return true;
        }
        // A move without the main button does not resize anything, but it is still consumed while
        // a drag is on.
        if (splitter == NO_DRAG || !(e.button_state() & 1)) return splitter != NO_DRAG;
        if (drag_step(v, at)) {
            // The cached limits go first, then the layout is committed at once, because the next
            // move reads the new extents through extent(). STATE_CHANGE is posted only when a size
            // really changed.
            el->drop_minmax_dim();
            el->commit_measure(v);
            v.refresh(el, recti());
            v.update_element(el);
            v.post_behavior_event(event_behavior(el, el, STATE_CHANGE, 0), false);
        }
        return true;
    }
    case MOUSE_UP:
        if (gap) e.cursor = resize;
        v.set_capture(nullptr);
        // Turns the pixel sizes left by the drag back into PX lengths and one flexible frame.
        // Returning false leaves the release available to other handlers.
        normalize(v);
        splitter = NO_DRAG;
        return false;
    default: return splitter != NO_DRAG;
    }
}

// Only shrinking needs work: fixed frames are scaled down together while flexible ones give way by
// themselves. With extents 200 and 600, the second flexible, and a new size of 400, the first
// becomes 200 * 400 / 800 = 100.
void frame_set_ctl::on_size_changed(view& v, element* el) {
    const bool cols = columns();
    const int now = extent(el, cols);
    tool::array<element*> fs;
    frames(v, fs);
    int content = 0;
    for (element* f : fs) content += extent(f, cols);
    if (now < last_extent && content > now && content > 0) {
        for (element* f : fs) {
            if (flexible(f, cols)) continue;
            put(f, cols, ppx(int(int64_t(extent(f, cols)) * now / content)));
            restyle(v, f);
        }
    }
    // Stored on growth too, so that the next call compares with the latest size.
    last_extent = now;
}

bool frame_set_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.is_sinking()) return false;
    if (e.event_code() == CONTENT_CHANGE && e.target.get() == el) {
        attach(v, el);
        return false;
    }
    // A direct child was shown or hidden, which changes the list from frames(). If one frame
    // remains, it must fill the whole set.
    if (e.event_code() == VISUAL_STATE_CHANGE && e.target && e.target->parent_element() == el) {
        tool::array<element*> fs;
        frames(v, fs);
        if (fs.size() == 1) {
            put(fs[0], true, share(ONE_SHARE));
            put(fs[0], false, share(ONE_SHARE));
            fs[0]->clear_style();
            // A value larger than any usual extent makes the next call treat this as a shrink and
            // run its scaling check. That call then stores the real extent.
            last_extent = 100000;
            on_size_changed(v, el);
        } else {
            v.add_to_update(el, CHANGE_MODEL);
        }
    }
    return false;
}

// Gives one length per visible frame. Sizes in the PR units and sizes that are not numeric are
// reported as measured pixels, so the list does not depend on a container's size. The result is an
// empty value while there is no view.
tool::value frame_set_ctl::state(view& v) {
    if (!self || !self->pview()) return {};
    const bool cols = columns();
    tool::array<element*> fs;
    frames(v, fs);
    tool::value out = tool::value::make_array();
    for (element* f : fs) {
        f->get_style(v);
        const size_v* s = style_size(f, cols);
        const bool definite = s && s->is_numeric() && s->units() != size_v::PR && s->units() != size_v::PR_WIDTH &&
                              s->units() != size_v::PR_HEIGHT;
        out.push(definite ? s->to_value() : ppx(extent(f, cols)));
    }
    return out;
}

// The list must have exactly one entry per visible frame; otherwise it returns false before
// anything is changed. An entry that is not a length, even after parsing text, leaves its frame as
// it was, and the call still returns true.
bool frame_set_ctl::set_state(view& v, const tool::value& sizes) {
    const bool list = sizes.is_array() || (sizes.is_proxy() && sizes.units() == 0);
    if (!list || !self) return false;
    tool::array<element*> fs;
    frames(v, fs);
    const unsigned count = sizes.is_array() ? unsigned(sizes.get_array()->items.size()) : sizes.get_proxy()->size();
    if (count != unsigned(fs.size())) return false;
    const bool cols = columns();
    for (int i = 0; i < int(fs.size()); ++i) {
        tool::value item = sizes.nth_element(i);
        if (item.is_string()) {
            size_v len;
            from_string(len, item.get_chars(), SFS_PPX);
            item = len.to_value();
        }
        if (!item.is_length()) continue;
        put(fs[i], cols, item);
        restyle(v, fs[i]);
    }
    return true;
}

bool frame_set_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                     tool::value& retval) {
    // Without an argument the call reads the sizes, with one it sets them and returns whether the
    // list was accepted. More arguments leave the call unhandled.
    if (name != tool::chars("framesetState") || argc > 1) return false;
    retval = argc == 0 ? state(v) : tool::value(set_state(v, argv[0]));
    return true;
}

namespace {

frame_set_ctl* frame_set_of(eom_asset_t* a) { return static_cast<frame_set_ctl*>(ctl::from_asset(a)); }
view* view_of(frame_set_ctl* f) { return f->self ? f->self->pview() : nullptr; }

// Without a view, reading succeeds with an empty value, while set_state_prop reports failure.
bool get_state(eom_asset_t* a, VALUE* out) {
    view* v = view_of(frame_set_of(a));
    passport_value(out) = v ? frame_set_of(a)->state(*v) : tool::value();
    return true;
}
bool set_state_prop(eom_asset_t* a, VALUE* in) {
    view* v = view_of(frame_set_of(a));
    return v && frame_set_of(a)->set_state(*v, passport_value(in));
}

} // namespace

eom_passport_t* frame_set_ctl::asset_get_passport() {
    static const passport_property props[] = {{"state", &get_state, &set_state_prop}};
    static static_passport<std::size(props), 0> passport;
    return passport.get("frameset", props, nullptr);
}

// Must run before the behavior can be found by name. The global handle keeps the factory alive
// alongside the registration.
void init_frame_set() {
    _frame_set_ctl_factory = new frame_set_ctl_factory();
    ctl_factory::add(_frame_set_ctl_factory.get());
}

} // namespace html::behavior
