/*
 * Rebuilds the program's flattening after a paraboloid fit as separate plain passes, so tests can
 * compare its results value for value. FlattenInSeparatePasses fills `model` first, lowers it in
 * place, and only then derives `flattened` and its extremes.
 */
#include "support/levelling_oracles.h"

#include <cmath>

#include "core/rounding.h"

namespace tower::test {

Extremes LiteralExtremes(const HeightMatrix& g) {
    int maximum = -1000000, minimum = 10000000;
    for (int x = 0; x < g.size(); ++x) {
        for (int y = 0; y < g.size(); ++y) {
            // Comparisons use the unrounded height, but the stored value is rounded half to even.
            // Example: 2.5 stores 2, then 2.4 > 2 stores 2 again.
            if (g(x, y) > maximum) maximum = static_cast<int>(roundHalfEven(g(x, y)));
            if (g(x, y) < minimum) minimum = static_cast<int>(roundHalfEven(g(x, y)));
        }
    }
    return {maximum, minimum};
}

void BuildParaboloidModel(const ParaboloidCoefficients& p, int n, HeightMatrix& model) {
    model.reset(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const double dx = x - p.x0, dy = y - p.y0;
            model(x, y) = p.a * (dx * dx) + p.b * (dy * dy);
        }
    }
}

double MinResidual(const HeightMatrix& data, const HeightMatrix& model) {
    // If every difference is 10000 or more, 10000 is returned. That is not negative, so the
    // lowering loop does not run.
    double r = 10000;
    for (int x = 0; x < data.size(); ++x) {
        for (int y = 0; y < data.size(); ++y) {
            const double d = data(x, y) - model(x, y);
            if (d < r) r = d;
        }
    }
    return r;
}

void LowerModel(HeightMatrix& model, double r) {
    for (double& v : model.values()) v = v + r;
}

void CorrectForSlope(const HeightMatrix& data, const HeightMatrix& model,
                     const ParaboloidCoefficients& p, SlopeFactors g, HeightMatrix& flattened) {
    const int n = data.size();
    flattened.reset(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const double u = (x - p.x0) * g.gx, v = (y - p.y0) * g.gy;
            // This is 1 at (X0, Y0) and falls off with distance. For example, u = 3 and v = 4 give
            // 1/sqrt(26), about 0.196.
            const double slopeCosine = 1 / std::sqrt((u * u + v * v) + 1);
            flattened(x, y) = slopeCosine * (data(x, y) - model(x, y));
        }
    }
}

Extremes FlattenInSeparatePasses(const HeightMatrix& tilted, const ParaboloidCoefficients& p,
                                 double scanSize, HeightMatrix& model, HeightMatrix& flattened) {
    BuildParaboloidModel(p, tilted.size(), model);
    // The minimum residual is measured again after each lowering, because floating-point addition
    // can leave a difference just below zero. The loop stops only when the smallest difference is
    // zero or more.
    for (double r = MinResidual(tilted, model); r < 0; r = MinResidual(tilted, model)) {
        LowerModel(model, r);
    }
    CorrectForSlope(tilted, model, p, SlopeFactorsOf(p, tilted.size(), scanSize), flattened);
    return LiteralExtremes(flattened);
}

}  // namespace tower::test
