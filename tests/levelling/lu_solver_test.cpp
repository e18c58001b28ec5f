/*
 * Checks the one-based LU solver. LuDecompose factors the matrix in place with row pivoting scaled
 * by each row's largest entry, records in pivots the row swapped in at each step, and sets parity
 * to -1 or 1 by the number of swaps. LuBackSubstitute applies those swaps to the right-hand side
 * and solves in place. SolveLinearSystem runs both. Index 0 of every vector is unused, so the
 * vectors hold n + 1 entries.
 */
#include "levelling/lu_solver.h"

#include <gtest/gtest.h>

#include <vector>

namespace tower {
namespace {

OneBasedMatrix Matrix(std::initializer_list<std::initializer_list<double>> rows) {
    OneBasedMatrix a(static_cast<int>(rows.size()));
    int r = 1;
    for (const auto& row : rows) {
        int c = 1;
        for (double v : row) a(r, c++) = v;
        ++r;
    }
    return a;
}

TEST(LuSolver, RowSwapIsRecordedAndUnscrambled) {
    OneBasedMatrix a = Matrix({{0, 1}, {1, 0}});
    // Room for n + 1 entries, since only pivots[1] to pivots[n] are written.
    std::vector<int> pivots(3, 0);
    double parity = 0;
    ASSERT_EQ(LuDecompose(a, 2, pivots, parity), SolveStatus::Solved);
    // Step 1 swapped row 2 in; step 2 found its pivot in row 2 itself.
    EXPECT_EQ(pivots[1], 2);
    EXPECT_EQ(pivots[2], 2);
    EXPECT_EQ(parity, -1);
    // b[0] is a placeholder; the system is x2 = 3, x1 = 5.
    OneBasedVector b = {0, 3, 5};
    LuBackSubstitute(a, 2, pivots, b);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[2], 3);
}

// Row 1 scaled by 1/2 gives a candidate of 2 / 2 = 1, and row 2 scaled by 1 gives 1 / 1 = 1. On
// this tie the later row wins.
TEST(LuSolver, EqualScaledCandidatesPickTheLaterRow) {
    OneBasedMatrix a = Matrix({{2, 1}, {1, 0.25}});
    std::vector<int> pivots(3, 0);
    double parity = 0;
    ASSERT_EQ(LuDecompose(a, 2, pivots, parity), SolveStatus::Solved);
    EXPECT_EQ(pivots[1], 2);
    EXPECT_EQ(parity, -1);
    EXPECT_EQ(a(1, 1), 1);    // row 2 became the pivot row
    EXPECT_EQ(a(2, 1), 2);    // multiplier 2/1
    EXPECT_EQ(a(2, 2), 0.5);  // 1 - 2*0.25
}

// Both candidates scale to 0.5, so row 2 pivots. The multiplier 1/2 then leaves 2 - 0.5 * 4 = 0,
// which becomes 1e-20 while the status still says Solved.
TEST(LuSolver, ZeroPivotWithoutZeroRowIsReplacedSilently) {
    OneBasedMatrix a = Matrix({{1, 2}, {2, 4}});
    std::vector<int> pivots(3, 0);
    double parity = 0;
    ASSERT_EQ(LuDecompose(a, 2, pivots, parity), SolveStatus::Solved);
    EXPECT_EQ(a(2, 2), 1e-20);
}

// A row of zeros is found while the rows are scaled, before anything is changed.
TEST(LuSolver, ZeroRowIsSingularAndLeavesTheMatrixUntouched) {
    OneBasedMatrix a = Matrix({{0, 0}, {1, 2}});
    const OneBasedMatrix before = a;
    std::vector<int> pivots(3, 0);
    double parity = 0;
    EXPECT_EQ(LuDecompose(a, 2, pivots, parity), SolveStatus::SingularMatrix);
    // Parity is set to 1 even though decomposition fails.
    EXPECT_EQ(parity, 1);
    EXPECT_EQ(pivots, std::vector<int>(3, 0));
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) EXPECT_EQ(a(r, c), before(r, c));
    }
    OneBasedVector b = {0, 1, 1};
    // SolveLinearSystem passes the same status on without solving.
    EXPECT_EQ(SolveLinearSystem(a, b, 2), SolveStatus::SingularMatrix);
}

TEST(LuSolver, IdentityLeavesRightHandSide) {
    OneBasedMatrix a(5);
    for (int i = 1; i <= 5; ++i) a(i, i) = 1;
    std::vector<int> pivots(6, 0);
    double parity = 0;
    ASSERT_EQ(LuDecompose(a, 5, pivots, parity), SolveStatus::Solved);
    // No swaps are made, so each step keeps its own row.
    EXPECT_EQ(pivots, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(parity, 1);
    OneBasedVector b = {0, 1.5, -2, 0, 7, 1e-3};
    const OneBasedVector expected = b;
    LuBackSubstitute(a, 5, pivots, b);
    // Exact equality: the identity must leave b unchanged bit for bit.
    EXPECT_EQ(b, expected);
}

TEST(LuSolver, SolvesAGeneralSystem) {
    // x = (1, -2, 3) for a matrix needing pivoting in every column.
    OneBasedMatrix a = Matrix({{1e-3, 2, 1}, {4, 1, -1}, {2, 7, 3}});
    // Each entry is the matching row times (1, -2, 3); b[0] is unused.
    OneBasedVector b = {0, 1e-3 * 1 - 4 + 3, 4 - 2 - 3, 2 - 14 + 9};
    ASSERT_EQ(SolveLinearSystem(a, b, 3), SolveStatus::Solved);
    EXPECT_NEAR(b[1], 1, 1e-12);
    EXPECT_NEAR(b[2], -2, 1e-12);
    EXPECT_NEAR(b[3], 3, 1e-12);
}

}  // namespace
}  // namespace tower
