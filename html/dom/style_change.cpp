// Style change handling: what a newly determined style means for the rest
// of the engine (behaviors named by style, stacking, generated content,
// transitions and animations, the view's update queue, visibility notices,
// the delayed value and readiness), and the classification of a change.
#include "html/behaviors/ctl.h"
#include "html/css/style.h"
#include "html/css/transition_item.h"
#include "html/css/style_changes.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/side_data.h"
#include "html/dom/style_change.h"
#include "html/layout/layout_data.h"
#include "html/paint/animators.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "html/view/update_queue.h"
#include "tool/functor.h"

namespace html {

namespace {

// The shared null style counts as no style, so one test covers a pointer that was unset and one
// that was replaced by null_style().
bool is_null(const style* s) { return !s || s == element::null_style(); }

// A code with both markers read as 0.
int code_of(const code_v& c) { return c.is_undefined() ? 0 : c.raw(); }

// Display none or unset, or visibility none.
bool is_hidden(const style& s) { return !s.is_displayed() || code_of(s.visibility) == style::VISIBILITY_NONE; }

} // namespace

// Compares the keyword codes first and the templates only when the codes agree; a template on one
// side alone is a difference.
bool flows_differ(const style& a, const style& b) {
    if (code_of(a.flow.code) != code_of(b.flow.code)) return true;
    const tool::function_value* ta = a.flow.tmpl.get();
    const tool::function_value* tb = b.flow.tmpl.get();
    if (ta == tb) return false;
    if (!ta || !tb) return true;
    // Two template objects with equal contents are no change, so styles parsed apart from each
    // other do not force a new layout.
    return !tool::value(const_cast<tool::function_value*>(ta)).equal(tool::value(const_cast<tool::function_value*>(tb)));
}

namespace {

// What moves the element or changes its layout kind, flow or fonts.
bool layout_differs(const style& now, const style& old) {
    // This field and several below count only when the newer style defines them, so swapping the
    // two arguments can change the answer.
    if (now.display.is_defined() && now.display.raw() != old.display.raw()) return true;
    // Read through code_of, an unset visibility and an explicit code 0 are the same.
    if (code_of(now.visibility) != code_of(old.visibility)) return true;
    if (now.flow.code.is_defined() && flows_differ(now, old)) return true;
    if (!now.content.is_undefined() && !now.content.equal(old.content)) return true;
    if (now.overflow_x.is_defined() && now.overflow_x.raw() != old.overflow_x.raw()) return true;
    if (now.overflow_y.is_defined() && now.overflow_y.raw() != old.overflow_y.raw()) return true;
    if (now.dependency_flags != old.dependency_flags) return true;
    if (now.position.raw() != old.position.raw()) return true;
    if (!now.float_.equal(old.float_)) return true;
    if (lengths_differ(now.font_size, old.font_size)) return true;
    if (!(now.font_family == old.font_family)) return true;
    if (now.font_style.raw() != old.font_style.raw() || now.font_weight.raw() != old.font_weight.raw()) return true;
    if (now.font_rendering_mode.is_defined() && now.font_rendering_mode.raw() != old.font_rendering_mode.raw())
        return true;
    if (now.font_variant_ligatures.raw() != old.font_variant_ligatures.raw()) return true;
    if (now.font_variant_caps.raw() != old.font_variant_caps.raw()) return true;
    if (now.text_transform.raw() != old.text_transform.raw()) return true;
    if (!now.behavior.is_empty() && !(now.behavior == old.behavior)) return true;
    return false;
}

bool position_differs(const style& now, const style& old) {
    if (code_of(now.position) != code_of(old.position) || code_of(now.z_index) != code_of(old.z_index)) return true;
    // The codes are equal by now, so this covers both styles: without positioning the offsets are
    // not compared, and a left going from 10 to 20 is no position change.
    if (code_of(now.position) == 0) return false;
    return is_hidden(now) != is_hidden(old) || lengths_differ(now.left, old.left) ||
           lengths_differ(now.right, old.right) || lengths_differ(now.top, old.top) ||
           lengths_differ(now.bottom, old.bottom);
}

// The behavior names of a style, split at single spaces.
void split_names(const tool::string& s, tool::array<tool::string>& out) {
    tool::chars rest = s.chars();
    while (rest.length) {
        size_t n = 0;
        while (n < rest.length && rest[n] != ' ') ++n;
        // A leading space or two in a row make an empty run, which is dropped: "a  b" gives "a"
        // and "b".
        if (n) out.push(tool::string(tool::chars(rest.start, n)));
        rest = n < rest.length ? tool::chars(rest.start + n + 1, rest.length - n - 1) : tool::chars();
    }
}

bool contains(const tool::array<tool::string>& list, const tool::string& name) {
    for (const tool::string& s : list)
        if (s == name) return true;
    return false;
}

// A keyframe animation with a usable duration (neither 0 nor unset).
bool has_keyframes(const style& s) {
    return !s.animation_name.is_empty() && s.animation_duration.is_defined() && s.animation_duration.raw() != 0;
}

// Runs the element's scrollbar rebuild later on the view's thread.
class scrollbar_refresh : public tool::functor {
public:
    scrollbar_refresh(view& v, element* el) : v(&v), el(el) {}
    bool operator()() override {
        if (el) el->refresh_scrollbars(*v);
        return true;
    }
    view* v;
    // Counted, so the element outlives its removal from the tree until the posted work has run;
    // the view is a plain pointer.
    tool::handle<element> el;
};

} // namespace

// Answers the first class that applies, from the heaviest down, so a style with both a new font
// size and a new left offset is CHANGE_MODEL. Keep the order when adding a test, since callers act
// on one class only.
STYLE_CHANGE_TYPE changes(const style* now, const style* old) {
    if (now == old) return CHANGE_NONE;
    if (!now || !old) return CHANGE_MODEL;
    if (layout_differs(*now, *old)) return CHANGE_MODEL;
    if (position_differs(*now, *old)) return CHANGE_POSITION;
    if (text_part_differs(*now, *old) || lengths_differ(now->text_indent, old->text_indent) ||
        box_part_differs(*now, *old))
        return CHANGE_DIMENSION;
    // The full comparison comes last and catches what the tests above pass over; such a difference
    // costs only a redraw.
    return *now == *old ? CHANGE_NONE : CHANGE_REDRAW;
}

// Classifies a style by what it sets, with no older one to compare, in the same order from
// heaviest to lightest. It does not answer CHANGE_NONE: an empty style gives CHANGE_REDRAW.
STYLE_CHANGE_TYPE changes(const style& s) {
    if (s.display.is_defined() || s.flow.code.is_defined() || !s.content.is_undefined() || s.overflow_x.is_defined() ||
        s.overflow_y.is_defined() || s.position.is_defined() || !s.float_.is_undefined() ||
        s.visibility.is_defined() || s.font_size.unit || !s.font_family.is_empty() || s.font_style.is_defined() ||
        s.font_weight.is_defined() || s.font_rendering_mode.is_defined() || s.font_variant_ligatures.is_defined() ||
        s.font_variant_caps.is_defined())
        return CHANGE_MODEL;
    if (s.left.unit || s.right.unit || s.top.unit || s.bottom.unit) return CHANGE_POSITION;
    if (s.line_height.unit || s.letter_spacing.unit || code_of(s.text_transform) > 0 || s.text_indent.unit ||
        sets_geometry(s))
        return CHANGE_DIMENSION;
    return CHANGE_REDRAW;
}

// ---- behaviors by name

void element::get_behavior_names(tool::array<tool::string>& out) const {
    ask_behaviors(behavior.get(), [&](ctl& c) {
        const char* n = c.behavior_name();
        // Behaviors whose name is missing, empty or starts with a space are left out, so
        // on_style_changed, which detaches by the names collected here, leaves them attached.
        if (n && n[0] && n[0] != ' ') out.push(tool::string(n));
        return false;
    });
}

// The result is a plain pointer into the behavior chain; a caller that may detach behaviors while
// using it needs a handle of its own.
ctl* element::get_named_behavior(tool::chars name) const {
    ctl* found = nullptr;
    ask_behaviors(behavior.get(), [&](ctl& c) {
        if (tool::chars(c.behavior_name()) == name) found = &c;
        return found != nullptr;
    });
    return found;
}

tool::handle<ctl> element::detach_named_behavior(view& v, tool::chars name) {
    tool::handle<element> self(this);
    // Walks the links rather than the behaviors, so the head and a later entry are unlinked by the
    // same assignment.
    for (tool::handle<ctl>* link = &behavior; *link; link = &(*link)->next) {
        ctl* c = link->get();
        // A permanent behavior stays even when its name matches, and the search goes on behind it.
        if (tool::chars(c->behavior_name()) != name || c->is_permanent()) continue;
        // Taken before the unlinking, because the link may hold the last reference. The behavior
        // is out of the chain, with its own next cleared, by the time its detach runs.
        tool::handle<ctl> found(c);
        *link = found->next;
        found->next = nullptr;
        found->detach(v, this);
        return found;
    }
    return nullptr;
}

void element::attach_behavior(view& v, tool::chars name) {
    tool::handle<element> self(this);
    tool::handle<ctl> c = v.create_behavior_for(this, name);
    if (!c) return; // an unknown name: tried again at the next change
    // An external behavior goes second when the head is not external; otherwise the new one
    // becomes the head. With a chain A, B and A not external, an external X gives A, X, B, while a
    // Y that is not external gives Y, A, B.
    if (behavior && c->is_external() && !behavior->is_external()) {
        c->next = behavior->next;
        behavior->next = c;
    } else {
        c->next = behavior;
        behavior = c;
    }
    if (c->attach(v, this)) return;
    // The behavior was linked before attach was called, so one that refuses has to be taken out of
    // the chain again.
    detach_behavior(v, c.get());
    if (is_it_visible(&v))
        v.debug_printf(0, 2, "Creation of behavior %s was rejected by <%S> element. Wrong DOM model.\n",
                       tool::string(name).c_str(), tool::ustring(tool::string(node_name())).c_str());
}

void element::detach_behavior(view& v, ctl* c) {
    for (tool::handle<ctl>* link = &behavior; *link; link = &(*link)->next)
        if (link->get() == c) {
            // Matching is by identity, so permanent behaviors go too. The handle keeps the
            // behavior alive once its link is overwritten.
            tool::handle<ctl> hold(c);
            c->detach(v, this);
            *link = hold->next;
            hold->next = nullptr;
            return;
        }
}

void element::detach_behaviors(view* v) {
    // The list leaves the element first, so re-entrant calls see none.
    tool::handle<ctl> list = behavior;
    behavior = nullptr;
    while (list) {
        tool::handle<ctl> c = list;
        list = c->next;
        c->next = nullptr;
        // Without a view the chain is only taken apart, and the behaviors get no detach call.
        if (v) c->detach(*v, this);
    }
}

// ---- the style change

void element::refresh_area(view& v) {
    // The box may belong to another element when this one has none of its own; with no box known
    // there is no area to refresh.
    element* box = nearest_known_box();
    if (!box) return;
    recti r = box->rendering_box(v);
    recti h = box->hit_box(v);
    // The smallest rectangle around both boxes: (0,0)-(10,10) and (-2,0)-(8,12) give
    // (-2,0)-(10,12).
    r = recti(std::min(r.s.x, h.s.x), std::min(r.s.y, h.s.y), std::max(r.e.x, h.e.x), std::max(r.e.y, h.e.y));
    v.refresh(box, r);
}

// Brings the element's effect, transition and keyframe animators in line with the new cascaded
// style. Returns the transition animator it started, or null; a keyframe animation it starts is
// not reported.
animation* element::check_animations(view& v, document* d, html::style* before, STYLE_CHANGE_TYPE kind) {
    html::style* now = cascaded_style.get();
    const html::style& old = before ? *before : *null_style();
    // An effect takes a pure redraw change for itself: the return below skips transitions and
    // keyframes.
    if (now->effect && now->effect->type != 0 && kind == CHANGE_REDRAW) {
        // An effect already running is asked to turn round towards the new style and is removed
        // only when it declines.
        if (effect_animator* a = find_animation<effect_animator>(animations.get())) {
            if (!a->reverse(v, this, now, before)) v.remove_animation(this, a);
        } else {
            v.add_animation(this, tool::handle<animation>(new effect_animator()).get(), now, before);
        }
        return nullptr;
    }
    animation* started = nullptr;
    bool changed = false;
    // A new transition replaces the running one, and a style that no longer has transitions stops
    // it.
    if (now->transitions && need_animation(before, now)) {
        if (auto* running = find_animation<css_std_property_animator>(animations.get())) v.remove_animation(this, running);
        tool::handle<animation> a(new css_std_property_animator(before, now));
        v.add_animation(this, a.get(), now, before);
        started = a.get();
        changed = true;
    } else if (!now->transitions && old.transitions) {
        if (auto* running = find_animation<css_std_property_animator>(animations.get())) {
            v.remove_animation(this, running);
            changed = true;
        }
    }
    // Adding or removing an animator can leave the element without a style; it is determined here
    // because on_style_changed goes on to read it.
    if (changed && is_null(style.get())) determine_style(v, d, false, false);
    bool has_new = has_keyframes(*now), had_old = has_keyframes(old);
    // The same name on both sides lets the running animation go on, so a change of its duration
    // alone does not restart it. A new duration of 0 makes has_new false, and the old animation is
    // stopped below.
    if (has_new && had_old && now->animation_name == old.animation_name) return started;
    if (had_old)
        if (auto* running = find_animation<css_std_animate_animator>(animations.get())) v.remove_animation(this, running);
    if (has_new) v.add_animation(this, tool::handle<animation>(new css_std_animate_animator()).get(), now, before);
    return started;
}

// Carries a new cascaded style through in a fixed order: behaviors first, since they can cause
// another match, then stacking and generated content, animations, update queue and notices.
// cascaded_style must not be a null pointer here, though it may be the shared null style.
void element::on_style_changed(view& v, document* d) {
    // Behaviors and view notices called below may drop other references to the element.
    tool::handle<element> self(this);
    // Saved before previous_style moves on, and never a null pointer, so the code below reads the
    // old style without testing.
    tool::handle<html::style> prev(previous_style ? previous_style.get() : null_style());
    tool::handle<html::style> painted(painted_style ? painted_style.get() : null_style());
    if (!is_null(cascaded_style.get())) {
        previous_style = cascaded_style;
        // Moves on only for a first style or a hidden element; otherwise the older style stays as
        // the starting point of a transition.
        if (is_null(painted_style.get()) || is_hidden(*cascaded_style)) painted_style = cascaded_style;
    }
    const html::style& now = *cascaded_style;
    if (element* p = owner_or_parent()) {
        // These flags are only set here: a later style without transforms or letter spacing does
        // not clear them.
        if (now.transforms) p->flags |= CHILD_TRANSFORMED;
        if (now.letter_spacing.unit) {
            p->flags |= HAS_LETTER_SPACING;
            flags |= HAS_LETTER_SPACING;
        }
    }

    // Behaviors named by the style.
    if (!(prev->behavior == now.behavior) || code_of(prev->display) != code_of(now.display) ||
        is_hidden(*prev) != is_hidden(now)) {
        // The earlier value is put back afterwards instead of clearing the flag, so a nested call
        // does not end the outer one's marking. While it is set, a nested style change starts no
        // animations.
        uint64_t saved = flags & REATTACHING_BEHAVIORS;
        flags |= REATTACHING_BEHAVIORS;
        const ui_state states_before = get_state();
        tool::string old_names = prev->behavior, new_names = now.behavior;
        tool::array<tool::string> wanted, current;
        split_names(new_names, wanted);
        get_behavior_names(current);
        bool stray = flags & STRAYING;
        if (stray || new_names.is_empty() || new_names == "none") {
            for (const tool::string& n : current) detach_named_behavior(v, n.chars());
        } else if (get_named_behavior("video")) {
            // With a "video" behavior attached the whole set is rebuilt, including names found in
            // both lists.
            for (const tool::string& n : current) detach_named_behavior(v, n.chars());
            for (const tool::string& n : wanted) attach_behavior(v, n.chars());
        } else {
            // Only the difference is applied, so behaviors that stay keep their state: with a and
            // b attached and b and c wanted, a is detached, c is attached and b is untouched.
            for (const tool::string& n : current)
                if (!contains(wanted, n)) detach_named_behavior(v, n.chars());
            for (const tool::string& n : wanted)
                if (!contains(current, n)) attach_behavior(v, n.chars());
        }
        v.on_element_behavior_changed(this, old_names.chars(), new_names.chars());
        flags = (flags & ~REATTACHING_BEHAVIORS) | saved;
        // Attaching or detaching may have taken the element out of the tree; with no parent left,
        // the remaining steps are skipped.
        if ((flags & STRAYING) || !parent.ptr()) return;
        // The style was matched before the behaviors decided their states (a
        // check box's checked or mixed state, its answer for :empty): when
        // they differ now, it is matched again.
        if (get_state() != states_before) cascaded_style = nullptr;
        if (is_null(cascaded_style.get())) determine_style(v, d, false, false);
    }
    // Bound afresh, since the behavior step may have replaced the cascaded style that `now` refers
    // to.
    const html::style& cur = *cascaded_style;

    // Stacking: layout lists a positioned element again.
    if (element* z = z_owner()) {
        // A z-index going from 1 to 2 takes the element off the list although it stays positioned.
        if (code_of(cur.position) == 0 || code_of(cur.z_index) != code_of(prev->z_index)) z->layout->zctx.remove(this, z);
    }

    set_style_generated_content(v, cascaded_style.get());

    // check_animations can determine the style again and so come back here; the last test keeps
    // that inner call from checking the same element twice.
    bool animations_allowed = !(flags & REATTACHING_BEHAVIORS) && v.animations_enabled() &&
                              v.animations_checking.ptr() != this;
    auto checked = [&](html::style* from, STYLE_CHANGE_TYPE kind) {
        // The outer element is put back afterwards, so checks nested across different elements
        // unwind correctly.
        tool::weak_handle<element> guard = v.animations_checking;
        v.animations_checking = this;
        check_animations(v, d, from, kind);
        v.animations_checking = guard;
    };
    bool visibility_told = false;
    STYLE_CHANGE_TYPE kind = CHANGE_NONE;
    // For a first style `kind` stays CHANGE_NONE: nothing is queued from here and no visibility
    // notice goes out.
    if (is_null(prev.get())) {
        // A first style starts its keyframe animation before any paint.
        if (is_null(painted.get()) && has_keyframes(cur) && animations_allowed) checked(prev.get(), CHANGE_NONE);
    } else {
        // Settled before the animations are checked and not computed again, although they may
        // replace the style.
        kind = changes(style.get(), prev.get());
        if (d && d->load_state == 1 && animations_allowed && !is_null(painted_style.get()))
            checked(painted.get(), kind);
        switch (kind) {
        case CHANGE_REDRAW: refresh_area(v); break;
        case CHANGE_POSITION:
            // Marks the place where the box still stands; the queued update deals with the new
            // one.
            refresh_area(v);
            enqueue_style_change(&v, kind);
            break;
        case CHANGE_DIMENSION:
            // A change of the box alone keeps the shaped text. Asked both
            // ways: the test passes over what only the older style sets.
            if (text_part_differs(*style, *prev) || text_part_differs(*prev, *style)) enqueue_style_change(&v, kind);
            else add_box_change(v, this);
            break;
        case CHANGE_MODEL: enqueue_style_change(&v, kind); break;
        default: break;
        }
        if (kind != CHANGE_NONE) {
            // An unset zoom reads as 0, so going from unset to an explicit 1 also drops the
            // layout.
            if (prev->zoom.val(0) != style->zoom.val(0)) drop_layout_tree(&v, false);
            bool was_visible = prev->is_displayed() && code_of(prev->visibility) == 0;
            if (is_hidden(*style)) {
                if (was_visible) v.on_element_visibility_changed(this, false);
            } else {
                // A visibility code that is neither 0 nor VISIBILITY_NONE is not hidden for
                // is_hidden, yet counts as not visible here. Going from code 0 to such a code
                // therefore sends a notice with false.
                bool now_visible = code_of(style->visibility) == 0;
                if (now_visible != was_visible) v.on_element_visibility_changed(this, now_visible);
            }
            // Set for each real change, whether or not a visibility notice was sent; it decides
            // whether subscribed behaviors hear of the change.
            visibility_told = true;
        }
    }
    if (!is_null(prev.get()) && !is_null(cascaded_style.get()) &&
        (code_of(prev->overflow_x) != code_of(cascaded_style->overflow_x) ||
         code_of(prev->overflow_y) != code_of(cascaded_style->overflow_y)))
        v.post(tool::handle<tool::functor>(new scrollbar_refresh(v, this)), true);
    // Told even when the kind is CHANGE_NONE, and before the behaviors are.
    v.on_style_resolved(this, prev.get());
    if (visibility_told)
        for (tool::handle<ctl> c(behavior); c; c = c->next)
            if (c->subscription & HANDLE_STYLE_CHANGE) c->on_style_changed(v, this, kind);
    if (is_connected() && find_side_data<value_holder>(*this, [](const value_holder*) { return true; }))
        v.set_element_native_value(this, delayed_value(), true);
    // A style still missing at this point is left to the update queue instead of being determined
    // here.
    if (is_null(style.get())) v.add_to_update(this, CHANGE_STYLE_RESET);
    if (!is_document()) state |= STATE_READY;
    // A new cursor shows once the pointer is looked at again.
    if (style->cursor != prev->cursor) {
        v.cursor_update = true;
        if (update_queue* q = v.get_update_queue()) q->mouse_check_pending = true;
    }
}

} // namespace html
