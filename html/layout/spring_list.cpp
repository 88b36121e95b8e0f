/*
 * Shares a length among springs by repeated passes. Pushing keeps running totals of minimums,
 * maximums and weights; a distribution then offers each flexible spring its part by weight, fixes
 * the first one that reaches a bound and starts again with what is left for the others.
 * Distributing uses up the weights of fixed springs and the weight total, so a list must be reset
 * and filled again before another run.
 */
#include "html/layout/spring_list.h"
#include <algorithm>
#include <vector>

namespace html {

namespace {

constexpr int32_t NO_MAX_FLEX = 32000;

int32_t sat(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN + 2 ? INT32_MIN + 2 : int32_t(v);
}

// The working list of one distribution; small runs stay on the stack.
class flex_set {
public:
    // The parameter is the capacity and hides the member n, which counts entries from 0. add
    // checks nothing, so the capacity must cover every flexible spring.
    explicit flex_set(int n) {
        if (n > int(std::size(local))) heap.resize(size_t(n));
        p = n > int(std::size(local)) ? heap.data() : local;
    }
    void add(spring* s) { p[n++] = s; }
    spring** begin() { return p; }
    spring** end() { return p + n; }

private:
    spring* local[32];
    std::vector<spring*> heap;
    spring** p;
    int n = 0;
};

} // namespace

spring_list::spring_list(int hint) {
    if (hint != UNDEFINED_INT && hint > 0) items.reserve(size_t(hint));
}

void spring_list::push(int32_t min, int32_t max, int32_t weight) {
    spring s;
    s.min = min;
    s.weight = weight;
    s.value = min;
    if (max == UNDEFINED_INT) {
        s.max = UNDEFINED_INT;
        total_max = sat(int64_t(total_max) + (weight ? NO_MAX_FLEX : min));
    } else {
        s.max = max < min ? min : max;
        total_max = sat(int64_t(total_max) + pos_value(s.max));
    }
    total_weight = sat(int64_t(total_weight) + weight);
    total_min = sat(int64_t(total_min) + min);
    items.push(s);
}

void spring_list::push_spring(const size_v::px_spring& s) {
    int32_t min = s.pixels == UNDEFINED_INT ? 0 : s.pixels;
    int32_t max = s.max != UNDEFINED_INT && s.max != 0 ? s.max : UNDEFINED_INT;
    push(min, max, s.weight == UNDEFINED_INT ? 0 : s.weight);
}

int spring_list::distribute(int32_t available, bool normalize) {
    free = available;
    // With nothing to share or no flexible spring, each keeps its minimum. free goes negative when
    // the minimums need more: 100 available for minimums 60 and 70 answers 130 and leaves free at
    // -30.
    if (available == 0 || total_weight == 0) {
        for (spring& s : items) s.value = s.min;
        free = sat(int64_t(available) - total_min);
        return total_min;
    }
    // A lone weight of 500 then takes 200 of 400 instead of all of it.
    if (normalize && total_weight < 1000) total_weight = 1000;

    int n_flex = 0;
    for (const spring& s : items)
        if (s.weight) ++n_flex;
    flex_set flex(n_flex);
    bool uniform = true;
    int32_t first_weight = 0;
    for (spring& s : items) {
        s.value = s.min;
        if (!s.weight) {
            free = sat(int64_t(free) - s.min);
            continue;
        }
        if (!first_weight) first_weight = s.weight;
        uniform = uniform && s.weight == first_weight;
        flex.add(&s);
    }
    // Heaviest first; equal weights in push order.
    if (!uniform)
        std::sort(flex.begin(), flex.end(), [](const spring* a, const spring* b) {
            return a->weight != b->weight ? a->weight > b->weight : a < b;
        });

    // A pass fixes at most one spring, so n_flex passes are enough.
    for (int pass = 0; pass < n_flex && total_weight != 0; ++pass) {
        int64_t r = free;
        int64_t w = total_weight;
        spring* fixed = nullptr;
        int32_t bound = 0;
        // Each share comes out of the running remainder, so later springs make up the rounding:
        // 100 over three equal weights gives 33, 33 and 34.
        for (spring* s : flex) {
            if (!s->weight) continue;
            // note: 64-bit, so a heavy weight over a long run cannot overflow;
            // still truncated toward zero.
            int64_t share = w ? int64_t(s->weight) * r / w : 0;
            s->value = sat(share);
            if (s->max != UNDEFINED_INT && share >= pos_value(s->max)) {
                fixed = s;
                bound = pos_value(s->max);
                break;
            }
            if (share <= s->min) {
                fixed = s;
                bound = s->min;
                break;
            }
            r -= share;
            w -= s->weight;
        }
        if (!fixed) {
            free = sat(r);
            total_weight = sat(w);
            break;
        }
        fixed->value = bound;
        free = sat(int64_t(free) - bound);
        total_weight = sat(int64_t(total_weight) - fixed->weight);
        // Weight 0 makes later passes skip this spring, so its bound stays as its value.
        fixed->weight = 0;
    }
    return sat(int64_t(available) - free);
}

} // namespace html
