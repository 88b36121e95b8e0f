// Keyframe animations: the frames of a named @keyframes rule played on an
// element segment by segment, with the property contexts of transitions.
#include "html/css/element_context.h"
#include "html/css/property_apply.h"
#include "html/css/stock_styles.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_records.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/paint/animators.h"
#include "html/view/view.h"

namespace html {

// Defined in css_transitions.cpp and declared here by hand, so the parameter lists of both
// functions have to stay the same in the two files or the link fails.
void rewrite_used_style(view& v, element* el, uint32_t& highest_change);
void write_contexts(view& v, element* el, const property_ctx_table& contexts, style& st);

namespace {

// A missing bag and an unknown name both give null, so lookup_keyframes can simply try its next
// source.
keyframes* find_in(style_bag* bag, const tool::ustring& name) {
    if (!bag) return nullptr;
    int i = bag->key_frames.get_index(name);
    return i < 0 ? nullptr : bag->key_frames[i].get();
}

// The style set the style came from, the document's, then the stock styles.
keyframes* lookup_keyframes(element* el, const style* st, const tool::ustring& name) {
    // The order decides which rule wins: a name found with the style's own source hides one of the
    // same name in the document's bag, and that one hides the stock rule.
    if (keyframes* k = find_in(st->keyframes_source.ptr(), name)) return k;
    document* d = el->doc();
    if (keyframes* k = find_in(d ? d->get_style_bag() : nullptr, name)) return k;
    return find_in(application::stock_styles(), name);
}

// The longhands a shorthand of a frame animates as.
tool::slice<unsigned> expanded(unsigned property, unsigned& self) {
    // Static, because the slices returned point straight into these tables. The numbers are
    // property ids; margin, 94, becomes 95, 96, 97 and 98, so each side gets a context of its own.
    static const unsigned font[] = {9, 17, 6}, selection[] = {34, 35}, size[] = {44, 43},
                          background[] = {57, 58, 59, 60, 233, 55, 54}, bg_position[] = {57, 58, 59, 60},
                          bg_offset[] = {63, 64, 65, 66}, bg_size[] = {68, 69},
                          border[] = {75, 77, 81, 83, 85, 87, 90, 92}, border_bottom[] = {75, 77},
                          border_color[] = {75, 81, 85, 90}, border_left[] = {81, 83}, border_right[] = {85, 87},
                          border_top[] = {90, 92}, border_width[] = {77, 83, 87, 92}, margin[] = {95, 96, 97, 98},
                          padding[] = {100, 101, 102, 103}, outline[] = {119, 121, 118, 120},
                          outline_shift[] = {136, 137}, radius[] = {150, 151, 144, 145, 146, 147, 148, 149},
                          radius_tr[] = {144, 145}, radius_br[] = {146, 147}, radius_bl[] = {148, 149},
                          radius_tl[] = {150, 151}, origin[] = {155, 156},
                          foreground[] = {191, 192, 193, 194, 234, 189, 188}, fg_position[] = {191, 192, 193, 194},
                          fg_size[] = {197, 198};
    switch (property) {
    case 7: return font;
    case 37: return selection;
    case 45: return size;
    case 52: return background;
    case 56: return bg_position;
    case 62: return bg_offset;
    case 67: return bg_size;
    case 73: return border;
    case 74: return border_bottom;
    case 79: return border_color;
    case 80: return border_left;
    case 84: return border_right;
    case 89: return border_top;
    case 93: return border_width;
    case 94: return margin;
    case 99: return padding;
    case 122: return outline;
    case 135: return outline_shift;
    case 139: return radius;
    case 140: return radius_tr;
    case 141: return radius_br;
    case 142: return radius_bl;
    case 143: return radius_tl;
    case 154: return origin;
    case 186: return foreground;
    case 190: return fg_position;
    case 196: return fg_size;
    // The one-element slice points at the caller's variable, which therefore has to outlive the
    // loop over the result.
    default: self = property; return tool::slice<unsigned>(&self, 1);
    }
}

uint32_t given(const time_v& t) { return t.is_undefined() ? 0u : t.raw(); }

// Writes the frame's declarations on top of what st already holds, so the caller chooses the base
// by what it copied st from.
void apply_props_to_style(view& v, element* el, const keyframes::frame& f, style& st) {
    element_context ctx(v, el, &st);
    for (const keyframes::declaration& d : f.declarations)
        set_attribute_value(ctx, st, d.id, d.values.items(), nullptr);
}

} // namespace

css_std_animate_animator::css_std_animate_animator() = default;
css_std_animate_animator::~css_std_animate_animator() = default;

// Returns 0 when there is nothing to play, otherwise the answer of the first step, taken at once
// with the current tick.
uint32_t css_std_animate_animator::start(view& v, element* el, const style* F, const style*) {
    if (!F || F->animation_name.is_empty()) return 0;
    animation_name = F->animation_name;
    frames = lookup_keyframes(el, F, tool::ustring(animation_name));
    if (!frames) {
        v.debug_printf(2, 1, "keyframes: %s not found\n", animation_name.c_str());
        return 0;
    }
    // Without frames nothing plays, whatever the iteration count.
    if (frames->frames.is_empty()) return 0;
    const uint32_t n = uint32_t(F->animation_iteration_count.val());
    const uint32_t f = uint32_t(frames->frames.size() - 1);
    // One more than the segments to play, as next_frame stops when the count begun reaches it.
    // Three frames played twice give 2 * 2 + 1 = 5, so four segments run and the fifth call is
    // refused. A single frame gives 1 and plays none.
    segment_limit = f * n + 1;
    duration = given(F->animation_duration);
    delay = given(F->animation_delay);
    current_tick = v.get_ticks();
    delay_end = delay ? current_tick + delay : 0;
    return step(v, el, current_tick);
}

// Returns 16 while the animation goes on and 0 once it is over: the element's cascaded style names
// another animation, or no segment is left.
uint32_t css_std_animate_animator::step(view& v, element* el, uint32_t now) {
    current_tick = now;
    const style& cs = *el->cascaded_style;
    if (cs.animation_name != animation_name) return 0;
    if (cs.animation_play_state.val(0) == 1) return 16; // paused: the timeline goes on
    if (delay_end) {
        // The signed difference survives a wrap of the tick counter: with delay_end at 10 just
        // past the wrap and now at 0xFFFFFFF0 it is -26, still waiting, where a plain comparison
        // would see the delay as long over.
        if (int32_t(now - delay_end) < 0) return 16;
        delay_end = 0;
    }
    // A segment_end of 0 means that no segment has begun. At most one segment begins per step, so
    // after a long gap they are caught up one call at a time.
    if (segment_end == 0 || int32_t(segment_end - now) <= 0)
        if (!next_frame(v, el)) return 0;
    // Comes after next_frame, which may just have moved segment_start, and before the rewrite,
    // which reads the morphed values back through update_style.
    for (int i = contexts.size() - 1; i >= 0; --i) contexts[i].morph(v, el, now - segment_start);
    rewrite_used_style(v, el, highest_change);
    delay = 0;
    return 16;
}

bool css_std_animate_animator::next_frame(view& v, element* el) {
    const uint32_t k = segments_begun++;
    // The number of this segment, counted from 1, has to stay below the limit set in start.
    if (k + 1 >= segment_limit) return false;
    const int f = frames->frames.size() - 1;
    if (f <= 0) return false;
    const int s = int(k % uint32_t(f));
    int a = s, b = s + 1;
    bool forward = true;
    const int direction = el->cascaded_style->animation_direction.val(0);
    const bool even = (k + 1) % 2 == 0;
    if (direction == 1 || (direction == 2 && even) || (direction == 3 && !even)) {
        // Backward, the segments are taken from the last frame down: with f = 3, segment 0 runs
        // from frame 3 to 2 and segment 2 from frame 1 to 0.
        a = f - s;
        b = f - (s + 1);
        forward = false;
    }
    const keyframes::frame& fa = frames->frames[a];
    const keyframes::frame& fb = frames->frames[b];
    // A segment lasts its share of the whole duration: 2000 ms between positions 0.25 and 0.75
    // gives 1000 ms. The absolute value serves backward segments, whose positions fall.
    const uint32_t length = uint32_t(float(duration) * std::abs(fb.position - fa.position));
    ease::function ease = el->cascaded_style->animation_timing_function;
    if (!ease.fn || ease.is_inherit()) ease = ease::function(ease::in_out_quad);
    // Later segments start where the last one was due to end, not at the tick that noticed it, so
    // late steps add no drift: due at 1000 and stepped at 1012, the new segment is already 12 ms
    // in.
    if (segment_end == 0) segment_start = current_tick;
    else segment_start = segment_end;
    segment_end = segment_start + length;

    tool::handle<style> A(style::create(el->style.get()));
    apply_props_to_style(v, el, fa, *A);
    // Starts from A, so a property that the second frame leaves out keeps the first frame's value
    // and stands still during the segment.
    tool::handle<style> B(style::create(A.get()));
    apply_props_to_style(v, el, fb, *B);
    for (const keyframes::declaration& d : fa.declarations) {
        unsigned self = 0;
        for (unsigned property : expanded(d.id, self)) {
            // Adds the entry if it is missing; an entry left by an earlier segment is reused,
            // which is why its timing fields are all set again.
            property_ctx& ctx = contexts[contexts.get_index(property, true)];
            ctx.property = property;
            ctx.duration = length;
            // The animation's delay has already been waited out in step, by delay_end.
            ctx.delay = 0;
            ctx.ease = ease;
            // Marks the curve as mirrored, so a backward segment retraces the forward one: with
            // quad-in at a quarter of the way, 1 - 0.75 * 0.75 = 0.4375 of the way back, which is
            // where forward play stands at three quarters.
            ctx.ease.data = forward ? 0 : 1;
            ctx.time = 0;
            ctx.done = false;
            // The target style goes before the starting one, as in the transitions. No morph
            // handle is passed.
            fill_property_ctx(v, el, ctx, B.get(), A.get(), ctx_rows::keyframes, nullptr);
        }
    }
    return true;
}

void css_std_animate_animator::update_style(view& v, element* el, style& st) {
    write_contexts(v, el, contexts, st);
    animation::update_style(v, el, st);
}

void css_std_animate_animator::stop(view& v, element* el) {
    animation::stop(v, el);
    // Only a style that some step really changed is dropped, and the update queued is as strong as
    // the strongest change seen.
    if (highest_change) {
        el->drop_style(&v);
        v.add_to_update(el, STYLE_CHANGE_TYPE(highest_change));
    }
}

} // namespace html
