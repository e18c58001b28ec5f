/*
 * Plain reference forms of the levelling steps, each a single running double per quantity with x
 * in the outer loop and y in the inner one. FitPlane and FitParaboloid gather weighted moments
 * over the grid and solve their normal systems. FlattenInSeparatePasses chains the flattening:
 * BuildParaboloidModel, then MinResidual and LowerModel repeated until the smallest residual is no
 * longer negative, then CorrectForSlope into `flattened`, then FindExtremes.
 */
#include "levelling/reference_levelling.h"

#include <cmath>

#include "core/rounding.h"

namespace tower::reference {

Extremes FindExtremes(const HeightMatrix& g) {
    // An empty grid returns these start values. Each comparison uses the stored rounded value:
    // after 2.5 the maximum is 2 (half to even), so 2.4 still exceeds it and stores 2 again, and
    // 3.5 stores 4.
    int maximum = -1000000, minimum = 10000000;
    for (int x = 0; x < g.size(); ++x) {
        for (int y = 0; y < g.size(); ++y) {
            if (g(x, y) > maximum) maximum = static_cast<int>(roundHalfEven(g(x, y)));
            if (g(x, y) < minimum) minimum = static_cast<int>(roundHalfEven(g(x, y)));
        }
    }
    return {maximum, minimum};
}

PlaneCoefficients FitPlane(const HeightMatrix& z, const WeightMatrix& w) {
    double sw = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;
    for (int x = 0; x < z.size(); ++x) {
        for (int y = 0; y < z.size(); ++y) {
            // The weight and coordinates become doubles before any product, and each sum's terms
            // keep the grouping written below, since a different grouping could change the last
            // bit.
            const double wd = w(x, y), xd = x, yd = y, zd = z(x, y);
            sw += wd;
            sx += xd * wd;
            sy += yd * wd;
            sxx += xd * xd * wd;
            syy += yd * yd * wd;
            sxy += xd * yd * wd;
            sz += zd * wd;
            sxz += xd * zd * wd;
            syz += yd * zd * wd;
        }
    }
    // The squares are parenthesised so that each is rounded once on its own, matching the
    // precomputed squares of the fast solver.
    const double d =
        -sw * sxx * syy + sw * (sxy * sxy) + syy * (sx * sx) - 2 * sx * sy * sxy + sxx * (sy * sy);
    return {-(syy * sxx * sz - (sxy * sxy) * sz - syy * sx * sxz + sxy * sy * sxz + sxy * sx * syz -
              sxx * sy * syz) /
                d,
            -(syy * sx * sz - sxy * sy * sz - syy * sw * sxz + (sy * sy) * sxz + sxy * sw * syz -
              sx * sy * syz) /
                d,
            (sxy * sx * sz - sxx * sy * sz - sxy * sw * sxz + sx * sy * sxz + sxx * sw * syz -
             (sx * sx) * syz) /
                d};
}

ParaboloidCoefficients FitParaboloid(const HeightMatrix& z, const WeightMatrix& w) {
    double m40 = 0, m22 = 0, m30 = 0, m21 = 0, m20 = 0, m04 = 0, m12 = 0, m03 = 0, m02 = 0, m11 = 0,
           m10 = 0, m01 = 0, m00 = 0, hx2 = 0, hy2 = 0, hx = 0, hy = 0, h = 0;
    for (int x = 0; x < z.size(); ++x) {
        for (int y = 0; y < z.size(); ++y) {
            const double wd = w(x, y), xd = x, yd = y, zd = z(x, y);
            m40 += wd * (xd * xd * xd * xd);
            m22 += wd * (xd * xd) * (yd * yd);
            m30 += wd * (xd * xd * xd);
            m21 += wd * (xd * xd) * yd;
            m20 += wd * (xd * xd);
            m04 += wd * (yd * yd * yd * yd);
            m12 += wd * xd * (yd * yd);
            m03 += wd * (yd * yd * yd);
            m02 += wd * (yd * yd);
            m11 += wd * xd * yd;
            m10 += wd * xd;
            m01 += wd * yd;
            m00 += wd;
            hx2 += wd * zd * (xd * xd);
            hy2 += wd * zd * (yd * yd);
            hx += wd * zd * xd;
            hy += wd * zd * yd;
            h += wd * zd;
        }
    }
    // The height sums are passed in ParaboloidSums order: hx2 is h20, hy2 is h02, hx is h10, hy is
    // h01, h is h00.
    return SolveParaboloidSums({m40, m22, m30, m21, m20, m04, m12, m03, m02, m11, m10, m01, m00,
                                hx2, hy2, hx, hy, h})
        .value_or(ParaboloidCoefficients{});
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
    // When every residual exceeds 10000 the result is 10000, which is positive and so ends the
    // lowering loop.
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
    // Each point is rounded on its own addition, so repeated lowerings are not the same as one
    // lowering by their total.
    for (double& v : model.values()) v = v + r;
}

void CorrectForSlope(const HeightMatrix& data, const HeightMatrix& model,
                     const ParaboloidCoefficients& p, SlopeFactors g, HeightMatrix& flattened) {
    const int n = data.size();
    flattened.reset(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const double u = (x - p.x0) * g.gx, v = (y - p.y0) * g.gy;
            // The factor is 1 at (X0, Y0) and shrinks toward 0 as the surface steepens.
            const double slopeCosine = 1 / std::sqrt((u * u + v * v) + 1);
            flattened(x, y) = slopeCosine * (data(x, y) - model(x, y));
        }
    }
}

Extremes FlattenInSeparatePasses(const HeightMatrix& tilted, const ParaboloidCoefficients& p,
                                 double scanSize, HeightMatrix& model, HeightMatrix& flattened) {
    BuildParaboloidModel(p, tilted.size(), model);
    // A negative r lowers the model by |r|, which raises every residual. The loop can run more
    // than once when rounding leaves a tiny negative minimum, and it stops on -0 because -0 < 0 is
    // false.
    for (double r = MinResidual(tilted, model); r < 0; r = MinResidual(tilted, model)) {
        LowerModel(model, r);
    }
    CorrectForSlope(tilted, model, p, SlopeFactorsOf(p, tilted.size(), scanSize), flattened);
    return FindExtremes(flattened);
}

}  // namespace tower::reference
