/*
 * Exercises the solver through its public calls: variables are made, constraints go in one at a
 * time with a weight or REQUIRED, update_variables solves, and value reads the outcome. Each test
 * builds its own solver, so no state passes between them. Result codes are checked along with the
 * values, because a refused constraint must leave the earlier solution as it was. The last test
 * swaps hand-picked numbers for random systems built around a point known to satisfy them.
 */
#include "platform/solver/constraint_solver.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace {

using solver = tool::constraint_solver;
using rel = solver::relation;
using res = solver::result;
constexpr double REQ = solver::REQUIRED;

TEST(constraint_solver, stronger_weight_wins) {
    solver s;
    auto x = s.new_variable();
    EXPECT_EQ(s.add_constraint(x, rel::eq, 10, 1.0), res::ok);
    EXPECT_EQ(s.add_constraint(x, rel::eq, 20, 2.0), res::ok);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 20, 1e-9);
}

TEST(constraint_solver, required_constraints_bound_weak_ones_and_refuse_contradictions) {
    solver s;
    auto x = s.new_variable(), y = s.new_variable();
    // x + y = 10 with x at least 4 leaves y at most 6, so the weak wish for y = 8 is met only up
    // to 6 and x settles on its bound.
    EXPECT_EQ(s.add_constraint(solver::expression(x).add(y), rel::eq, 10, REQ), res::ok);
    EXPECT_EQ(s.add_constraint(x, rel::ge, 4, REQ), res::ok);
    EXPECT_EQ(s.add_constraint(y, rel::eq, 8, 1.0), res::ok);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 4, 1e-9);
    EXPECT_NEAR(s.value(y), 6, 1e-9);

    // Contradicts the required x >= 4. Solving again must give the same values, which shows that
    // the refusal did not apply the constraint in part.
    EXPECT_EQ(s.add_constraint(x, rel::le, 3, REQ), res::unsatisfiable);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 4, 1e-9);
    EXPECT_NEAR(s.value(y), 6, 1e-9);

    // The refused constraint left nothing behind: the solver goes on.
    EXPECT_EQ(s.add_constraint(y, rel::le, 5, REQ), res::ok);
    EXPECT_EQ(s.add_constraint(x, rel::eq, 5, REQ), res::ok); // redundant with the rest
    EXPECT_EQ(s.add_constraint(x, rel::eq, 6, REQ), res::unsatisfiable);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 5, 1e-9);
    EXPECT_NEAR(s.value(y), 5, 1e-9);
}

TEST(constraint_solver, edit_variables_stay_near_zero) {
    solver s;
    auto x = s.new_variable(), y = s.new_variable();
    EXPECT_EQ(s.add_edit_variable(x, 1.0), res::ok);
    // An edit variable has to be able to give way, so REQUIRED is not accepted as its weight.
    EXPECT_EQ(s.add_edit_variable(y, REQ), res::bad_input);
    s.update_variables();
    EXPECT_EQ(s.value(x), 0);
    // Against a weaker pull the edit variable holds; against a stronger one it gives.
    EXPECT_EQ(s.add_constraint(x, rel::eq, 7, 0.5), res::ok);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 0, 1e-9);
    // The pull to zero (1.0) still beats the wish for 7 (0.5), so x moves only as far as the
    // stronger bound demands and stops at 3.
    EXPECT_EQ(s.add_constraint(x, rel::ge, 3, 2.0), res::ok);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 3, 1e-9);
}

TEST(constraint_solver, bad_input_is_refused) {
    solver s;
    auto x = s.new_variable();
    solver::variable stray{42};
    // A weight must be above zero. NaN needs its own case because every ordered comparison with it
    // is false, so a plain test for weight <= 0 would let it through.
    EXPECT_EQ(s.add_constraint(x, rel::eq, 1, 0.0), res::bad_input);
    EXPECT_EQ(s.add_constraint(x, rel::eq, 1, -1.0), res::bad_input);
    EXPECT_EQ(s.add_constraint(x, rel::eq, 1, std::nan("")), res::bad_input);
    EXPECT_EQ(s.add_constraint(stray, rel::eq, 1, 1.0), res::bad_input);
    EXPECT_EQ(s.add_constraint(solver::expression(x, INFINITY), rel::eq, 1, 1.0), res::bad_input);
    EXPECT_EQ(s.add_constraint(x, rel::eq, INFINITY, 1.0), res::bad_input);
    // After six refusals the solver must still take a good constraint and solve it.
    EXPECT_EQ(s.add_constraint(x, rel::eq, 1, REQ), res::ok);
    s.update_variables();
    EXPECT_NEAR(s.value(x), 1, 1e-9);
    EXPECT_EQ(s.value(stray), 0);
}

// Flexible tracks in a required total share it by their weights.
TEST(constraint_solver, proportions_share_a_total) {
    solver s;
    auto u = s.new_variable(), a = s.new_variable(), b = s.new_variable();
    // The total fixes u: 1000u + 2000u = 300 gives u = 0.1, hence 100 and 200. The large factors
    // keep u close to zero, so its own pull costs little next to missing a proportion, even though
    // 0.6 is the smaller weight.
    for (auto v : {u, a, b}) ASSERT_EQ(s.add_edit_variable(v, 1.0), res::ok);
    ASSERT_EQ(s.add_constraint(a, rel::ge, 0, 0.9), res::ok);
    ASSERT_EQ(s.add_constraint(a, rel::eq, solver::expression(u, 1000), 0.6), res::ok);
    ASSERT_EQ(s.add_constraint(b, rel::ge, 0, 0.9), res::ok);
    ASSERT_EQ(s.add_constraint(b, rel::eq, solver::expression(u, 2000), 0.6), res::ok);
    ASSERT_EQ(s.add_constraint(solver::expression(a).add(b), rel::eq, 300, REQ), res::ok);
    s.update_variables();
    EXPECT_NEAR(s.value(a), 100, 1e-6);
    EXPECT_NEAR(s.value(b), 200, 1e-6);
}

// Random systems that a known point satisfies: every required constraint
// is accepted and holds in the solution, whatever weak goals pull elsewhere.
TEST(constraint_solver, random_feasible_systems_hold) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coef(-3, 3), val(-20, 20), pick(0, 2);
    for (int round = 0; round < 200; ++round) {
        solver s;
        const int n = 4;
        solver::variable v[n];
        double p[n];
        for (int i = 0; i < n; ++i) v[i] = s.new_variable(), p[i] = val(rng);
        struct kept {
            solver::expression e;
            rel r;
        };
        std::vector<kept> required;
        for (int c = 0; c < 10; ++c) {
            solver::expression e;
            // Sums the expression's value at the known point p. Zero coefficients are skipped, so
            // e may stay empty; the constraint then compares constants only and must still be
            // accepted.
            double at = 0;
            for (int i = 0; i < n; ++i)
                if (int k = coef(rng)) e.add(v[i], k), at += k * p[i];
            int kind = pick(rng);
            rel r = kind == 0 ? rel::eq : kind == 1 ? rel::le : rel::ge;
            // Chosen so that p satisfies the relation: with at = 5 and a slack of 2 it is <= 7 or
            // >= 3. A slack of 0 puts p right on the boundary.
            double rhs = r == rel::eq ? at : r == rel::le ? at + pick(rng) : at - pick(rng);
            // c = 2, 5 and 8 add weak wishes for v[2], v[1] and v[0]. They may contradict p and
            // each other, yet must be accepted, since only required constraints can be
            // unsatisfiable.
            if (c % 3 == 2) {
                ASSERT_EQ(s.add_constraint(v[c % n], rel::eq, val(rng), 1.0 + c), res::ok);
            } else {
                ASSERT_EQ(s.add_constraint(e, r, rhs, REQ), res::ok) << round << " " << c;
                // Moves the right side over, so that the check below compares with 0.
                e.constant -= rhs;
                required.push_back({e, r});
            }
            // Solving after each addition and rechecking all kept constraints catches a later one
            // that breaks an earlier one.
            s.update_variables();
            for (const kept& k : required) {
                double x = k.e.constant;
                for (auto& t : k.e.terms) x += t.coefficient * s.value(t.var);
                if (k.r == rel::eq) {
                    EXPECT_NEAR(x, 0, 1e-6) << round << " " << c;
                } else if (k.r == rel::le) {
                    EXPECT_LE(x, 1e-6) << round << " " << c;
                } else {
                    EXPECT_GE(x, -1e-6) << round << " " << c;
                }
            }
        }
    }
}

} // namespace
