/*
 * Solves small dense linear systems by Crout LU decomposition with row-scaled partial pivoting, in
 * 1-based storage. LuDecompose factors the matrix in place and records each row swap;
 * LuBackSubstitute needs that output, replaying the swaps during forward substitution and then
 * doing back substitution. SolveLinearSystem runs the two in that order and stops early only when
 * a row is all zeros.
 */
#include "levelling/lu_solver.h"

#include <cmath>
#include <utility>

namespace tower {

SolveStatus LuDecompose(OneBasedMatrix& a, int n, std::vector<int>& pivotIndex,
                        double& pivotParity) {
    assert(a.order() == n && pivotIndex.size() >= static_cast<std::size_t>(n + 1));
    constexpr double kTiny = 1e-20;  // stands in for a zero pivot
    std::vector<double> rowScale(static_cast<std::size_t>(n + 1), 0.0);
    pivotParity = 1;

    // Each row's scale is 1 / its largest |entry|, so pivot candidates are compared relative to
    // their own row; row (2, -8) gets 0.125.
    for (int i = 1; i <= n; ++i) {
        double big = 0;
        for (int j = 1; j <= n; ++j) {
            if (std::fabs(a(i, j)) > big) big = std::fabs(a(i, j));
        }
        if (big == 0) return SolveStatus::SingularMatrix;  // nothing changed yet
        rowScale[i] = 1 / big;
    }

    // Crout order, column by column: entries above the diagonal first, then the lower candidates,
    // whose scaled size picks the pivot row.
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < i; ++k) sum = sum - a(i, k) * a(k, j);
            a(i, j) = sum;
        }
        double big = 0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < j; ++k) sum = sum - a(i, k) * a(k, j);
            a(i, j) = sum;
            const double t = rowScale[i] * std::fabs(sum);
            if (t >= big) {  // ties go to the later row
                big = t;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
            pivotParity = -pivotParity;
            // Row j's old contents now sit at imax, so its scale moves with them.
            rowScale[imax] = rowScale[j];
        }
        pivotIndex[j] = imax;
        if (a(j, j) == 0) a(j, j) = kTiny;
        if (j != n) {
            const double f = 1 / a(j, j);
            for (int i = j + 1; i <= n; ++i) a(i, j) = a(i, j) * f;
        }
    }
    return SolveStatus::Solved;
}

void LuBackSubstitute(const OneBasedMatrix& a, int n, const std::vector<int>& pivotIndex,
                      OneBasedVector& b) {
    assert(a.order() == n && b.size() >= static_cast<std::size_t>(n + 1));
    // While first is 0 the permuted b has only zeros, and L times zeros adds nothing, so the inner
    // loop starts at first.
    int first = 0;  // first non-zero element of the permuted right-hand side
    for (int i = 1; i <= n; ++i) {
        const int p = pivotIndex[i];
        double sum = b[p];
        b[p] = b[i];
        if (first != 0) {
            for (int j = first; j < i; ++j) sum = sum - a(i, j) * b[j];
        } else if (sum != 0) {
            first = i;
        }
        b[i] = sum;
    }
    // Back substitution through U, diagonal included, turning b into x.
    for (int i = n; i >= 1; --i) {
        double sum = b[i];
        for (int j = i + 1; j <= n; ++j) sum = sum - a(i, j) * b[j];
        b[i] = sum / a(i, i);
    }
}

SolveStatus SolveLinearSystem(OneBasedMatrix& a, OneBasedVector& b, int n) {
    std::vector<int> pivotIndex(static_cast<std::size_t>(n + 1), 0);
    double parity = 1;
    if (LuDecompose(a, n, pivotIndex, parity) == SolveStatus::SingularMatrix) {
        return SolveStatus::SingularMatrix;
    }
    LuBackSubstitute(a, n, pivotIndex, b);
    return SolveStatus::Solved;
}

}  // namespace tower
