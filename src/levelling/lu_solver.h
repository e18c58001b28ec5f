#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace tower {

// A square matrix of order n addressed (row, column) from 1 to n; index 0 of
// both dimensions is allocated but never used, so the arithmetic reads like
// the textbook's 1-based form.
class OneBasedMatrix {
public:
    explicit OneBasedMatrix(int n) : n_(n), a_(static_cast<std::size_t>(n + 1) * (n + 1), 0.0) {
        assert(n >= 1);
    }
    int order() const { return n_; }
    double& operator()(int row, int col) {
        assert(row >= 1 && row <= n_ && col >= 1 && col <= n_);
        return a_[static_cast<std::size_t>(row) * (n_ + 1) + col];
    }
    double operator()(int row, int col) const {
        assert(row >= 1 && row <= n_ && col >= 1 && col <= n_);
        return a_[static_cast<std::size_t>(row) * (n_ + 1) + col];
    }

private:
    int n_;
    std::vector<double> a_;
};

// A vector addressed 1 to n (index 0 unused): allocate n + 1 elements.
using OneBasedVector = std::vector<double>;

enum class SolveStatus {
    Solved,
    // A row of the matrix is all zeros: the decomposition stopped at once and
    // the matrix, pivots and right-hand side are not a solution.
    SingularMatrix,
};

// The text shown to the user for SolveStatus::SingularMatrix.
inline constexpr const char* kSingularMatrixText = "Singular Matrix.";

// Crout LU decomposition with implicit (row-scaled) partial pivoting, in
// place. Among rows with equal scaled pivot candidates the last one wins
// (t >= big). A zero pivot is replaced by 1e-20, so a singular matrix without
// a zero row still decomposes (and solves to very large values) silently.
// On SingularMatrix `a` is untouched, `pivotIndex` unfilled, parity 1.
// pivotIndex needs n + 1 elements; pivotIndex[j] is the row swapped into j.
[[nodiscard]] SolveStatus LuDecompose(OneBasedMatrix& a, int n, std::vector<int>& pivotIndex,
                                      double& pivotParity);

// Forward substitution (unscrambling the row permutation, skipping the
// leading zeros of the permuted right-hand side) and back substitution. `a`
// and `pivotIndex` must come from a successful LuDecompose; b becomes x.
void LuBackSubstitute(const OneBasedMatrix& a, int n, const std::vector<int>& pivotIndex,
                      OneBasedVector& b);

// Solves a·x = b in place: on Solved, b holds x and a its decomposition.
[[nodiscard]] SolveStatus SolveLinearSystem(OneBasedMatrix& a, OneBasedVector& b, int n);

}  // namespace tower
