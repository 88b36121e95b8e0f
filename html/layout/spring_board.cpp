/*
 * Sizes a run of tracks and the springs between them to fill an available length. Items are first
 * filled from style values as minimum, base, maximum and weight; solve then computes the sizes,
 * track ends and spring lengths stored in the records. It uses a linear constraint solver when a
 * weight or a span is present, and falls back to plain addition of base sizes when nothing flexes
 * or the solver fails. The answer of solve is the shift that the alignment asks for. Inputs and
 * answer are remembered, so repeating a solve with equal inputs leaves the records as they are.
 */
#include "html/layout/spring_board.h"
#include <cmath>
#include "html/css/pixels.h"
#include "html/dom/element.h"
#include "html/layout/layout_data.h"
#include "platform/solver/constraint_solver.h"
#include "tool/function_value.h"
#include "tool/value.h"

namespace html {

namespace {

using solver = tool::constraint_solver;
using rel = solver::relation;
using res = solver::result;

// Strengths, strongest first. Every variable is also kept near 0 at 1.0,
// which keeps the solution from wandering into negative values.
constexpr double EDIT = 1.0;
// Rigid springs rank below the required rigid tracks: with tracks of 100 in total, a spring of 10
// and 105 available, the spring gives way to 5.
constexpr double RIGID_SPRING = 0.96;
constexpr double SPRING_LIMIT = 0.93;
constexpr double MINIMUM = 0.9;
constexpr double PROPORTION = 0.6;
constexpr double SPAN_MAX = 0.5;

// Values at or below INHERIT_INT are markers and not lengths, so they count as 0.
int32_t norm(int32_t v) { return v <= INHERIT_INT ? 0 : v; }

int resolve(view& v, element& el, const size_v& len, bool vertical) {
    layout_data& d = *el.layout;
    pixels px(v, &el, len, {d.width, d.height});
    float f = vertical ? px.height_f() : px.width_f();
    // Written as a negated range test so that NaN fails it too. The upper constant rounds to 2 to
    // the power 31 as a float, so whatever passes fits an int.
    if (!(f > -2147483648.0f && f < 2147483647.0f)) return 0;
    return int(f); // toward zero
}

// A solved value as whole pixels: values that miss an integer only by the
// simplex's rounding count as that integer, the rest is cut toward zero.
// False when the value does not fit.
bool to_pixels(double d, int32_t& out) {
    if (!std::isfinite(d)) return false;
    double r = std::round(d);
    // 99.9999999 becomes 100, whereas 33.333 is cut to 33.
    if (std::fabs(d - r) < 1e-6) d = r;
    d = std::trunc(d);
    if (d > double(INT32_MAX) || d < double(INT32_MIN)) return false;
    out = int32_t(d);
    return true;
}

} // namespace

// Unusable values return early and leave the item as it was, so earlier contents remain in force.
void spring_board::body_item::set(view& v, element& el, const tool::value& val, bool vertical) {
    if (val.is_function()) {
        tool::function_value* f = val.get_function();
        if (!f || f->name != u"minmax") return;
        int n = f->params.size();
        if (n != 1 && n != 2) return;
        size_v a, b;
        if (!a.set(f->params.value(0))) return;
        if (n == 2 && !b.set(f->params.value(1))) return;
        int lo = resolve(v, el, a, vertical);
        int hi = n == 2 ? resolve(v, el, b, vertical) : 0;
        min = base = lo;
        // With one argument, or a second one below the first, max becomes 0: minmax(100px, 50px)
        // gives min and base 100 and max 0.
        max = hi < lo ? 0 : hi;
        weight = 1000;
        return;
    }
    size_v len;
    if (!len.set(val)) return;
    switch (len.units()) {
    case size_v::NONE:
    case size_v::PR:
    case size_v::PR_WIDTH:
    case size_v::PR_HEIGHT:
        return;
    case size_v::SP: {
        weight = len.number() < 0 ? 0 : len.number();
        // The base follows the minimum, because the solver reads base and not min as the lower
        // bound of a weighted track.
        if (len.min_unit != size_v::NONE) min = base = resolve(v, el, len.get_min(), vertical);
        if (len.max_unit != size_v::NONE) max = resolve(v, el, len.get_max(), vertical);
        return;
    }
    default:
        break;
    }
    if (len.is_keyword(tool::value::MIN_CONTENT)) {
        // Uses the min already stored, so the content minimum has to be in place before this call;
        // the next branch needs content_max in the same way.
        max = base = min;
        weight = 0;
    } else if (len.is_keyword(tool::value::MAX_CONTENT)) {
        min = base = content_max;
        weight = 0;
    } else {
        min = max = base = resolve(v, el, len, vertical);
        weight = 0;
    }
}

const spring_board::record& spring_board::at(int i) const {
    // An index out of range gets a shared default record, so callers can read neighbours without
    // checking bounds.
    static const record empty;
    return i >= 0 && i < records.size() ? records[i] : empty;
}

void spring_board::resize(int n) {
    int old = records.size();
    records.size(n < 0 ? 0 : n);
    for (int i = old; i < n; ++i) records[i] = record();
}

void spring_board::clear() {
    records.clear();
    spans.clear();
    cached = false;
}

void spring_board::reset() {
    for (record& r : records) r = record();
    spans.clear();
    // The records have lost their results, so a later solve with equal inputs must not answer from
    // memory.
    cached = false;
}

int32_t spring_board::laid_out_total() const {
    int64_t p = 0;
    for (const record& r : records) p += int64_t(r.size) + r.spring.base;
    return p > INT32_MAX ? INT32_MAX : p < INT32_MIN ? INT32_MIN : int32_t(p);
}

// Weights, maxima and spans play no part here. Tracks of 50 and 70 with a spring of 10 between
// them end at 50 and 130.
void spring_board::solve_sequential() {
    int64_t p = 0;
    for (record& r : records) {
        r.size = norm(r.track.base);
        int64_t end = p + r.size;
        r.end = end > INT32_MAX ? INT32_MAX : int32_t(end);
        r.spring.base = norm(r.spring.min);
        p = end + r.spring.base;
    }
}

bool spring_board::solve_constraints(int available) {
    solver s;
    int n = records.size();
    tool::array<solver::variable> size_vars, spring_vars;
    size_vars.size(n);
    spring_vars.size(n);
    // The length that one unit of weight stands for: weights 100 and 200 sharing 300 px with no
    // other limits settle at unit 1, so the sizes are 100 and 200.
    solver::variable unit = s.new_variable();
    if (s.add_edit_variable(unit, EDIT) != res::ok) return false;
    solver::expression sum;
    for (int i = 0; i < n; ++i) {
        const record& r = records[i];
        solver::variable t = size_vars[i] = s.new_variable();
        sum.add(t);
        if (s.add_edit_variable(t, EDIT) != res::ok) return false;
        double size = norm(r.track.base);
        if (r.track.weight < 1) {
            if (s.add_constraint(t, rel::eq, size, solver::REQUIRED) != res::ok) return false;
        } else {
            if (s.add_constraint(t, rel::ge, size, MINIMUM) != res::ok) return false;
            if (s.add_constraint(t, rel::eq, solver::expression(unit, r.track.weight), PROPORTION) !=
                res::ok)
                return false;
        }
        // The spring after the last track lies outside the total.
        if (i == n - 1) break;
        solver::variable g = spring_vars[i] = s.new_variable();
        sum.add(g);
        if (s.add_edit_variable(g, EDIT) != res::ok) return false;
        double len = norm(r.spring.min);
        if (r.spring.weight < 1) {
            if (s.add_constraint(g, rel::eq, len, RIGID_SPRING) != res::ok) return false;
        } else {
            if (s.add_constraint(g, rel::ge, len, MINIMUM) != res::ok) return false;
            if (s.add_constraint(g, rel::eq, solver::expression(unit, r.spring.weight), PROPORTION) !=
                res::ok)
                return false;
        }
        if (r.spring.max != UNBOUNDED &&
            s.add_constraint(g, rel::le, norm(r.spring.max), SPRING_LIMIT) != res::ok)
            return false;
    }
    // Fails when rigid tracks alone contradict the total, such as a single track of 100 under a
    // span in 300 px; solve then uses the base sizes.
    if (s.add_constraint(sum, rel::eq, available, solver::REQUIRED) != res::ok) return false;

    for (const span& sp : spans) {
        if (sp.first < 0 || sp.last >= n || sp.first > sp.last) continue;
        // The span's tracks and the springs between them.
        solver::expression e(size_vars[sp.first]);
        // Spring i - 1 follows track i - 1, so a span from 1 to 3 sums track 1, spring 1, track 2,
        // spring 2 and track 3.
        for (int i = sp.first + 1; i <= sp.last; ++i) e.add(spring_vars[i - 1]).add(size_vars[i]);
        res r = s.add_constraint(e, rel::ge, norm(sp.min), solver::REQUIRED);
        if (r == res::unsatisfiable) continue; // cannot be met: the span asks nothing
        if (r != res::ok) return false;
        if (sp.max != UNBOUNDED && s.add_constraint(e, rel::le, norm(sp.max), SPAN_MAX) != res::ok)
            return false;
    }
    s.update_variables();

    // Read everything first: a value that does not fit fails the whole solve.
    tool::array<int32_t> sizes, springs;
    sizes.size(n);
    springs.size(n);
    for (int i = 0; i < n; ++i) {
        if (!to_pixels(s.value(size_vars[i]), sizes[i])) return false;
        springs[i] = 0;
        if (i < n - 1 && !to_pixels(s.value(spring_vars[i]), springs[i])) return false;
    }
    int64_t total = 0;
    int last_weighted = -1;
    for (int i = 0; i < n; ++i) {
        record& r = records[i];
        r.size = sizes[i];
        total += r.size;
        // Some records may already be written at this point. That does no harm, as
        // solve_sequential sets the same three fields again in all of them.
        if (total > INT32_MAX || total < INT32_MIN) return false;
        r.end = int32_t(total);
        r.spring.base = springs[i];
        total += r.spring.base;
        if (r.spring.weight != 0) last_weighted = i;
    }
    if (total < available && last_weighted >= 0)
        records[last_weighted].spring.base += int32_t(available - total);
    return true;
}

// Lists what solve reads and leaves out what it writes. A new input to the solving has to be added
// here, or a change to it would go unnoticed and the old result would stay.
void spring_board::remember_inputs(tool::array<int32_t>& out) const {
    out.clear();
    out.reserve(size_t(records.size()) * 5 + size_t(spans.size()) * 4);
    for (const record& r : records) {
        out.push(r.track.base);
        out.push(r.track.weight);
        out.push(r.spring.min);
        out.push(r.spring.max);
        out.push(r.spring.weight);
    }
    for (const span& s : spans) {
        out.push(s.min);
        out.push(s.max);
        out.push(s.first);
        out.push(s.last);
    }
}

int spring_board::solve(int available, int alignment) {
    tool::array<int32_t> inputs;
    remember_inputs(inputs);
    if (cached && available == last_available && alignment == last_alignment &&
        inputs == last_inputs)
        return last_answer;
    last_available = available;
    last_alignment = alignment;
    last_inputs.take(inputs);

    bool flexible = spans.size() > 0;
    for (const record& r : records)
        if (r.track.weight != 0 || r.spring.weight != 0) flexible = true;
    used_solver = flexible && solve_constraints(available);
    if (!used_solver) solve_sequential();

    // With 300 available and 200 laid out, CENTER answers 50 and END 100. Content that is too long
    // gives a negative shift: 140 in 100 px at END answers -40.
    int64_t rest = int64_t(available) - laid_out_total();
    if (alignment == CENTER) rest /= 2;
    rest = rest > INT32_MAX ? INT32_MAX : rest < INT32_MIN ? INT32_MIN : rest;
    int answer = alignment == CENTER || alignment == END ? int(rest) : 0;
    last_answer = answer;
    cached = true;
    return answer;
}

} // namespace html
