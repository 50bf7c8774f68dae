// Internals of the motion estimators shared with the tests: the
// least-squares fit of the similarity-with-perspective model.
#pragma once

#include <cstdint>

extern "C" {

// Least-squares fit of x' E = x - s y + tx, y' E = s x + y + ty with
// E = M[0] x + M[1] y + M[2] and s = M[3]; P receives (M[0], M[1]).
// 0; -2 below four matches (outputs untouched); -3 when the reference or
// current points do not spread (the model's identity, M = (0, 0, 1, 0),
// with the mean translation). When the points cannot determine M[0] and
// M[1] they keep the values the outputs held and the rest is fitted.
int32_t ImagePreprocess_FitSimilarPerspectiveLSQ(const float* x1, const float* y1, const float* x2,
                                                 const float* y2, int32_t n, double M[4], double T[2],
                                                 double P[2]);
}

namespace opta_reg {

// Iterations needed at an inlier ratio for 4-point samples at 99 %
// confidence (table B of the budget; the search caps it at 1000).
int32_t FourPointIterationsFromRatio(double ratio);

}  // namespace opta_reg
