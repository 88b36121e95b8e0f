#include "platform/solver/constraint_solver.h"
#include <algorithm>
#include <cmath>

// The tableau keeps every basic symbol as a row over the non-basic ones; a
// non-basic symbol stands at 0. Slack and error symbols are never negative,
// so the rows of restricted basic symbols keep a constant of at least 0.
// External symbols (the variables) are free. Entering and leaving symbols
// are chosen by lowest symbol id among the candidates, which keeps the
// simplex from cycling on degenerate pivots.

namespace tool {

namespace {

constexpr double EPS = 1.0e-8;
// Far above what a well-formed problem needs; reaching it counts as a failure.
constexpr int MAX_PIVOTS = 100000;

bool near_zero(double v) { return v < EPS && v > -EPS; }

} // namespace

struct constraint_solver::snapshot {
    size_t n_symbols = 0;
    std::vector<int> row_of;
    std::vector<row> rows;
    std::vector<int> basic;
    row objective;
};

// Rows.

double constraint_solver::row::coefficient(int sym) const {
    auto it = std::lower_bound(cells.begin(), cells.end(), sym,
                               [](const cell& c, int s) { return c.sym < s; });
    return it != cells.end() && it->sym == sym ? it->k : 0.0;
}

void constraint_solver::row::add(int sym, double k) {
    auto it = std::lower_bound(cells.begin(), cells.end(), sym,
                               [](const cell& c, int s) { return c.sym < s; });
    if (it != cells.end() && it->sym == sym) {
        it->k += k;
        if (near_zero(it->k)) cells.erase(it);
    } else if (!near_zero(k)) {
        cells.insert(it, {sym, k});
    }
}

void constraint_solver::row::add_row(const row& r, double k) {
    constant += r.constant * k;
    // Both term lists are sorted: merge them.
    std::vector<cell> out;
    out.reserve(cells.size() + r.cells.size());
    size_t i = 0, j = 0;
    while (i < cells.size() || j < r.cells.size()) {
        if (j == r.cells.size() || (i < cells.size() && cells[i].sym < r.cells[j].sym)) {
            out.push_back(cells[i++]);
        } else if (i == cells.size() || r.cells[j].sym < cells[i].sym) {
            double v = r.cells[j].k * k;
            if (!near_zero(v)) out.push_back({r.cells[j].sym, v});
            ++j;
        } else {
            double v = cells[i].k + r.cells[j].k * k;
            if (!near_zero(v)) out.push_back({cells[i].sym, v});
            ++i, ++j;
        }
    }
    cells.swap(out);
}

void constraint_solver::row::remove(int sym) {
    auto it = std::lower_bound(cells.begin(), cells.end(), sym,
                               [](const cell& c, int s) { return c.sym < s; });
    if (it != cells.end() && it->sym == sym) cells.erase(it);
}

void constraint_solver::row::multiply(double k) {
    constant *= k;
    for (cell& c : cells) c.k *= k;
}

void constraint_solver::row::solve_for(int sym) {
    double k = -1.0 / coefficient(sym);
    remove(sym);
    multiply(k);
}

void constraint_solver::row::solve_for(int basic_sym, int sym) {
    add(basic_sym, -1.0);
    solve_for(sym);
}

void constraint_solver::row::substitute(int sym, const row& r) {
    double k = coefficient(sym);
    if (k == 0.0) return;
    remove(sym);
    add_row(r, k);
}

// The tableau.

constraint_solver::constraint_solver() = default;
constraint_solver::~constraint_solver() = default;

int constraint_solver::new_symbol(kind k) {
    kinds.push_back(k);
    row_of.push_back(-1);
    return int(kinds.size()) - 1;
}

constraint_solver::variable constraint_solver::new_variable() {
    return variable{new_symbol(kind::external)};
}

double constraint_solver::value(variable v) const {
    return v.id >= 0 && size_t(v.id) < values.size() ? values[size_t(v.id)] : 0.0;
}

void constraint_solver::update_variables() {
    values.assign(kinds.size(), 0.0);
    for (size_t s = 0; s < kinds.size(); ++s)
        if (kinds[s] == kind::external && row_of[s] >= 0) values[s] = rows[size_t(row_of[s])].constant;
}

void constraint_solver::set_row(int sym, row r) {
    row_of[size_t(sym)] = int(rows.size());
    rows.push_back(std::move(r));
    basic.push_back(sym);
}

constraint_solver::row constraint_solver::take_row(int sym) {
    size_t i = size_t(row_of[size_t(sym)]);
    row r = std::move(rows[i]);
    size_t last = rows.size() - 1;
    if (i != last) {
        rows[i] = std::move(rows[last]);
        basic[i] = basic[last];
        row_of[size_t(basic[i])] = int(i);
    }
    rows.pop_back();
    basic.pop_back();
    row_of[size_t(sym)] = -1;
    return r;
}

void constraint_solver::substitute(int sym, const row& r) {
    for (row& x : rows) x.substitute(sym, r);
    objective.substitute(sym, r);
    if (artificial) artificial->substitute(sym, r);
}

void constraint_solver::pivot(int entering, int leaving) {
    row r = take_row(leaving);
    r.solve_for(leaving, entering);
    substitute(entering, r);
    set_row(entering, std::move(r));
}

constraint_solver::row constraint_solver::make_row(const expression& e, relation rel,
                                                   double strength, int& marker, int& other) {
    row r;
    r.constant = e.constant;
    for (const term& t : e.terms) {
        int s = t.var.id;
        if (is_basic(s))
            r.add_row(rows[size_t(row_of[size_t(s)])], t.coefficient);
        else
            r.add(s, t.coefficient);
    }
    bool required = strength == REQUIRED;
    marker = other = -1;
    if (rel != relation::eq) {
        // e ≥ 0 is e - slack = 0; e ≤ 0 is e + slack = 0. A weak one may
        // miss by an error that the objective charges.
        double k = rel == relation::le ? 1.0 : -1.0;
        marker = new_symbol(kind::slack);
        r.add(marker, k);
        if (!required) {
            other = new_symbol(kind::error);
            r.add(other, -k);
            objective.add(other, strength);
        }
    } else if (required) {
        marker = new_symbol(kind::dummy);
        r.add(marker, 1.0);
    } else {
        marker = new_symbol(kind::error);
        other = new_symbol(kind::error);
        r.add(marker, -1.0);
        r.add(other, 1.0);
        objective.add(marker, strength);
        objective.add(other, strength);
    }
    if (r.constant < 0.0) r.multiply(-1.0);
    return r;
}

bool constraint_solver::occurs_in_restricted_row(int sym) const {
    for (size_t i = 0; i < rows.size(); ++i)
        if (restricted(basic[i]) && rows[i].coefficient(sym) != 0.0) return true;
    return false;
}

int constraint_solver::choose_subject(const row& r, int marker, int other) const {
    // A free variable that no restricted row mentions may become basic at
    // any value without upsetting the other rows.
    for (const cell& c : r.cells)
        if (kinds[size_t(c.sym)] == kind::external && !occurs_in_restricted_row(c.sym)) return c.sym;
    // A fresh slack or error with a negative coefficient takes the row's
    // (non-negative) constant as its value.
    for (int m : {marker, other})
        if (m >= 0 && (kinds[size_t(m)] == kind::slack || kinds[size_t(m)] == kind::error) &&
            r.coefficient(m) < 0.0)
            return m;
    return -1;
}

bool constraint_solver::optimize(row& obj) {
    for (int n = 0; n < MAX_PIVOTS; ++n) {
        // Entering: the lowest symbol whose increase (restricted) or change
        // in either direction (free) lowers the objective.
        int entering = -1;
        double dir = 1.0;
        for (const cell& c : obj.cells) {
            kind k = kinds[size_t(c.sym)];
            if (k == kind::dummy) continue;
            if (c.k < -EPS) {
                entering = c.sym, dir = 1.0;
                break;
            }
            if (k == kind::external && c.k > EPS) {
                entering = c.sym, dir = -1.0;
                break;
            }
        }
        if (entering < 0) return true;
        // Leaving: the restricted row that reaches 0 first as the entering
        // symbol moves.
        int leaving = -1;
        double best = 0.0;
        for (size_t i = 0; i < rows.size(); ++i) {
            int b = basic[i];
            if (!restricted(b)) continue;
            double k = rows[i].coefficient(entering) * dir;
            if (k >= -EPS) continue;
            double ratio = rows[i].constant / -k;
            if (leaving < 0 || ratio < best - EPS || (ratio < best + EPS && b < leaving))
                leaving = b, best = ratio;
        }
        if (leaving < 0) return false; // unbounded: cannot happen for a sum of errors
        pivot(entering, leaving);
    }
    return false;
}

bool constraint_solver::add_with_artificial(const row& r, bool& satisfied) {
    // Phase one: a new slack holds the row's constant; drive it to 0.
    int art = new_symbol(kind::slack);
    set_row(art, r);
    row phase_one = r;
    artificial = &phase_one;
    bool ok = optimize(phase_one);
    artificial = nullptr;
    if (!ok) return false;
    satisfied = near_zero(phase_one.constant);
    if (!satisfied) return true;
    if (is_basic(art)) {
        row a = take_row(art);
        if (!a.cells.empty()) {
            // Its constant is 0: any symbol of the row may replace it without
            // moving the solution. Prefer a restricted one, never a dummy
            // unless nothing else is left.
            int entering = -1;
            for (const cell& c : a.cells)
                if (kinds[size_t(c.sym)] == kind::slack || kinds[size_t(c.sym)] == kind::error) {
                    entering = c.sym;
                    break;
                }
            if (entering < 0) entering = a.cells.front().sym;
            a.solve_for(art, entering);
            substitute(entering, a);
            set_row(entering, std::move(a));
        }
    }
    // Non-basic at 0: drop its column.
    for (row& x : rows) x.remove(art);
    objective.remove(art);
    return true;
}

void constraint_solver::restore(snapshot& s) {
    kinds.resize(s.n_symbols);
    row_of = std::move(s.row_of);
    rows = std::move(s.rows);
    basic = std::move(s.basic);
    objective = std::move(s.objective);
}

constraint_solver::result constraint_solver::add_constraint(const expression& lhs, relation rel,
                                                            const expression& rhs,
                                                            double strength) {
    if (broken) return result::internal_error;
    if (!(strength > 0.0)) return result::bad_input; // also NaN
    if (!std::isfinite(lhs.constant) || !std::isfinite(rhs.constant)) return result::bad_input;
    expression e = lhs;
    e.constant -= rhs.constant;
    for (const term& t : rhs.terms) e.add(t.var, -t.coefficient);
    for (const term& t : e.terms)
        if (t.var.id < 0 || size_t(t.var.id) >= kinds.size() ||
            kinds[size_t(t.var.id)] != kind::external || !std::isfinite(t.coefficient))
            return result::bad_input;

    size_t n_symbols = kinds.size();
    row saved_objective = objective;
    int marker, other;
    row r = make_row(e, rel, strength, marker, other);
    int subject = choose_subject(r, marker, other);
    if (subject < 0) {
        bool only_dummies = std::all_of(r.cells.begin(), r.cells.end(), [&](const cell& c) {
            return kinds[size_t(c.sym)] == kind::dummy;
        });
        if (only_dummies) {
            if (!near_zero(r.constant)) {
                kinds.resize(n_symbols);
                row_of.resize(n_symbols);
                objective = std::move(saved_objective);
                return result::unsatisfiable;
            }
            subject = marker; // redundant: the dummy stays at 0
        }
    }
    if (subject >= 0) {
        r.solve_for(subject);
        substitute(subject, r);
        set_row(subject, std::move(r));
        if (!optimize(objective)) {
            broken = true;
            return result::internal_error;
        }
        return result::ok;
    }
    // Only a phase-one search can tell; it pivots the other rows, so keep a
    // copy to put back when the constraint cannot hold.
    snapshot s;
    s.n_symbols = n_symbols;
    s.row_of = row_of;
    s.row_of.resize(n_symbols);
    s.rows = rows;
    s.basic = basic;
    s.objective = std::move(saved_objective);
    bool satisfied = false;
    if (!add_with_artificial(r, satisfied)) {
        restore(s);
        return result::internal_error;
    }
    if (!satisfied) {
        restore(s);
        return result::unsatisfiable;
    }
    if (!optimize(objective)) {
        restore(s);
        return result::internal_error;
    }
    return result::ok;
}

constraint_solver::result constraint_solver::add_edit_variable(variable v, double strength) {
    if (strength == REQUIRED) return result::bad_input;
    return add_constraint(expression(v), relation::eq, expression(0.0), strength);
}

} // namespace tool
