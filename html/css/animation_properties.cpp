// The animation properties (fields of the box part that the keyframe animator
// reads) and the transition properties: the shorthand becomes transition
// items, the four longhands keep their values as written for the property
// animator to combine.
#include "html/css/property_apply.h"
#include "html/css/property_patterns.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/transitions.h"
#include "html/css/value_readers.h"

namespace html {

namespace {

// The ids that set_animation_property switches on; they must equal the numbers its caller passes.
enum animation_id : unsigned {
    TRANSITION = 204,
    TRANSITION_DELAY = 205,
    TRANSITION_DURATION = 206,
    TRANSITION_PROPERTY = 207,
    TRANSITION_TIMING_FUNCTION = 208,
    ANIMATION = 209,
    ANIMATION_NAME = 210,
    ANIMATION_DURATION = 211,
    ANIMATION_DELAY = 212,
    ANIMATION_ITERATION_COUNT = 213,
    ANIMATION_DIRECTION = 214,
    ANIMATION_TIMING_FUNCTION = 215,
    ANIMATION_FILL_MODE = 216,
    ANIMATION_PLAY_STATE = 217,
};

// Stored in animation_iteration_count.n in place of a count when the value is the keyword
// "infinite".
constexpr int32_t INFINITE_COUNT = -3;

// Milliseconds of a duration value, truncated; -1 for any other value.
int32_t duration_ms(const tool::value& v) {
    // The numeric value is in seconds: 0.25 gives 250, and 0.0015 gives 1 because the fraction is
    // cut off.
    if (v.type() != tool::value::T_DURATION) return -1;
    float ms = float(v.get_numeric()) * 1000.0f;
    // The range is checked before the cast because converting a float that does not fit into
    // int32_t is undefined. The negated comparison also catches NaN, which compares false with
    // everything; ms != ms then tells NaN (-1) from a value that is too low (INT32_MIN).
    if (!(ms > -2147483648.0f)) return ms != ms ? -1 : INT32_MIN;
    // As a float, 2147483647 rounds up to 2147483648, so >= is needed to stop the first value that
    // no longer fits.
    if (ms >= 2147483647.0f) return INT32_MAX;
    return int32_t(ms);
}

// The cast turns -1 into 4294967295. The shorthand resets its times to this value, and the
// duration and delay longhands store it for a value that is not a duration.
time_v time_of(int32_t ms) { return time_v(uint32_t(ms)); }

bool is_infinite(const tool::value& v) {
    return v.is_string() && v.get_chars() == tool::wchars(u"infinite");
}

// Anything but "infinite" or an integer gives 0, the same count that the shorthand starts from.
int32_t animation_iteration_count_from_value(const tool::value& v) {
    if (is_infinite(v)) return INFINITE_COUNT;
    if (v.type() == tool::value::T_INT) return v.get_int(0);
    return 0;
}

void set_name(const element_context& ctx, style& st, const tool::value& v, style_bag* bag) {
    // The bag is stored even when the value is not a string and the name becomes empty, so name
    // and source come from the same declaration.
    st.keyframes_source = bag;
    st.animation_name =
        v.is_string() ? intern_name(ctx, tool::string(v.get_chars())) : tool::string();
}

void apply_animation(const element_context& ctx, style& st, tool::slice<tool::value> values,
                     style_bag* bag) {
    // These fields go back to their starting values first, so a part the shorthand omits does not
    // keep what an earlier declaration set.
    st.animation_delay = time_of(-1);
    st.animation_duration = time_of(-1);
    st.animation_iteration_count.n = 0;
    st.animation_timing_function.fn = nullptr;
    st.animation_fill_mode = code_v();
    st.animation_direction = code_v();
    int durations = 0;
    for (const tool::value& v : values) {
        // The order of the tests matters: a string is taken as the animation name only after the
        // keyword and easing readers have refused it. The values 2s, 0.5s, infinite and a free
        // name give duration 2000, delay 500, INFINITE_COUNT and that name.
        if (is_infinite(v)) {
            st.animation_iteration_count.n = INFINITE_COUNT;
        } else if (v.type() == tool::value::T_INT && v.get_int(0) != 0) {
            // An integer 0 fails the test above and leaves the count at the 0 set before the loop.
            st.animation_iteration_count.n = v.get_int(0);
        } else if (int32_t ms = duration_ms(v); ms != -1) {
            // The first duration is the duration, the second the delay; more are ignored.
            if (durations == 0)
                st.animation_duration = time_of(ms);
            else if (durations == 1)
                st.animation_delay = time_of(ms);
            ++durations;
        } else if (animation_fill_mode_from_value(st.animation_fill_mode, v) ||
                   animation_direction_from_value(st.animation_direction, v)) {
            continue; // the keyword parser wrote the field
        } else if (ease::function e = ease::get_ease_func(v); e.is_defined()) {
            st.animation_timing_function = e;
        } else if (v.is_string()) {
            set_name(ctx, st, v, bag);
        }
    }
}

// A transition longhand keeps its values as written: one value as itself,
// several as an array.
void set_longhand(style& st, tool::value transition_def::*list, tool::slice<tool::value> values) {
    // The member pointer picks which of the four lists is written, so one function serves each
    // longhand. A reader of the list must accept both forms: a single 0.3s is stored as a plain
    // value, while 0.3s and 1s become an array of two.
    transition_def& def = writable_transitions(st);
    def.*list = values.length == 1 ? values[0] : tool::value::make_array(values);
}

} // namespace

// False means that the id is not one of these properties; a known id answers true even when its
// value is unusable. The list must hold at least one value, because v[0] is taken before the id is
// looked at.
bool set_animation_property(const element_context& ctx, style& st, unsigned id,
                            tool::slice<tool::value> v, style_bag* bag) {
    const tool::value& first = v[0];
    switch (id) {
    case TRANSITION:
        parse_transition(st, v);
        return true;
    case TRANSITION_DELAY:
        set_longhand(st, &transition_def::delay, v);
        return true;
    case TRANSITION_DURATION:
        set_longhand(st, &transition_def::duration, v);
        return true;
    case TRANSITION_PROPERTY:
        set_longhand(st, &transition_def::property, v);
        return true;
    case TRANSITION_TIMING_FUNCTION:
        set_longhand(st, &transition_def::timing_function, v);
        return true;
    case ANIMATION:
        apply_animation(ctx, st, v, bag);
        return true;
    case ANIMATION_NAME:
        set_name(ctx, st, first, bag);
        return true;
    case ANIMATION_DURATION:
        st.animation_duration = time_of(duration_ms(first));
        return true;
    case ANIMATION_DELAY:
        st.animation_delay = time_of(duration_ms(first));
        return true;
    case ANIMATION_ITERATION_COUNT:
        st.animation_iteration_count.n = animation_iteration_count_from_value(first);
        return true;
    case ANIMATION_DIRECTION:
        keyword_into(st.animation_direction, animation_direction_from_value, first);
        return true;
    case ANIMATION_TIMING_FUNCTION:
        // There is no is_defined() test here as in the shorthand, so an unrecognised value
        // replaces the earlier function with an undefined one.
        st.animation_timing_function = ease::get_ease_func(first);
        return true;
    case ANIMATION_FILL_MODE:
        keyword_into(st.animation_fill_mode, animation_fill_mode_from_value, first);
        return true;
    case ANIMATION_PLAY_STATE:
        keyword_into(st.animation_play_state, animation_play_state_from_value, first);
        return true;
    default:
        return false;
    }
}

} // namespace html
