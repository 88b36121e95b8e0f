#pragma once
// tool::constraint_solver: an incremental simplex solver over linear
// equalities and inequalities that carry a strength. Required constraints
// must hold; the others are traded off: the solver minimises the sum of
// their errors, each weighted by its strength.
//
//   constraint_solver s;
//   auto x = s.new_variable();
//   s.add_constraint(x, relation::eq, 10, 1.0);   // x = 10, weight 1
//   s.add_constraint(x, relation::eq, 20, 2.0);   // x = 20, weight 2
//   s.update_variables();                         // s.value(x) == 20
//
// A required constraint that contradicts those present is refused and
// leaves the solver as it was. Nothing throws.
#include <cstdint>
#include <limits>
#include <vector>

namespace tool {

class constraint_solver {
public:
    struct variable {
        int id = -1;
    };
    struct term {
        variable var;
        double coefficient = 1.0;
    };
    // Σ coefficient × variable + constant.
    class expression {
    public:
        expression() = default;
        expression(double c) : constant(c) {}
        expression(variable v, double k = 1.0) { add(v, k); }
        expression& add(variable v, double k = 1.0) {
            terms.push_back({v, k});
            return *this;
        }
        std::vector<term> terms;
        double constant = 0.0;
    };
    enum class relation { eq, le, ge };
    enum class result {
        ok,
        unsatisfiable,  // a required constraint contradicts those present
        bad_input,      // unknown variable, a non-finite number, a bad strength
        internal_error, // the simplex failed; the solver refuses further work
    };
    // The strength of constraints that must hold; any other strength is a
    // finite positive weight.
    static constexpr double REQUIRED = std::numeric_limits<double>::infinity();

    constraint_solver();
    ~constraint_solver();
    constraint_solver(const constraint_solver&) = delete;
    constraint_solver& operator=(const constraint_solver&) = delete;

    variable new_variable();
    // lhs relation rhs, with the strength.
    [[nodiscard]] result add_constraint(const expression& lhs, relation r, const expression& rhs,
                                        double strength);
    // Keeps the variable near 0 with a non-required strength (an edit
    // variable without a suggested value).
    [[nodiscard]] result add_edit_variable(variable v, double strength);
    // Copies the current solution into the variables' values.
    void update_variables();
    // The value as of the last update_variables; 0 before.
    double value(variable v) const;

private:
    enum class kind : uint8_t { external, slack, error, dummy };
    struct cell {
        int sym;
        double k;
    };
    // constant + Σ k × symbol, the terms sorted by symbol.
    struct row {
        double constant = 0.0;
        std::vector<cell> cells;

        double coefficient(int sym) const;
        void add(int sym, double k);
        void add_row(const row& r, double k);
        void remove(int sym);
        void multiply(double k);
        // The row is 0 = this; solve it for `sym` (sym = the rest).
        void solve_for(int sym);
        // The row is basic = this; make `sym` the basic one instead.
        void solve_for(int basic, int sym);
        // Replaces `sym` with its row.
        void substitute(int sym, const row& r);
    };
    struct snapshot;

    int new_symbol(kind k);
    bool restricted(int sym) const { return kinds[sym] != kind::external; }
    bool is_basic(int sym) const { return row_of[sym] >= 0; }
    // The row of a constraint with its markers; `marker` and `other` get the
    // symbols a subject may be chosen from.
    row make_row(const expression& e, relation r, double strength, int& marker, int& other);
    int choose_subject(const row& r, int marker, int other) const;
    bool occurs_in_restricted_row(int sym) const;
    void set_row(int sym, row r);
    row take_row(int sym);
    void substitute(int sym, const row& r);
    void pivot(int entering, int leaving);
    [[nodiscard]] bool optimize(row& objective);
    [[nodiscard]] bool add_with_artificial(const row& r, bool& satisfied);
    void restore(snapshot& s);

    std::vector<kind> kinds;      // per symbol
    std::vector<int> row_of;      // per symbol: index into rows, -1 when not basic
    std::vector<row> rows;        // the basic rows
    std::vector<int> basic;       // per row: its basic symbol
    std::vector<double> values;   // per symbol: externals' values after update
    row objective;
    row* artificial = nullptr;    // the phase-one objective while one runs
    bool broken = false;
};

} // namespace tool
