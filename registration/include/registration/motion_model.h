/* Robust estimation of the motion between a reference frame and a
   tracked frame: the perspective model fitted by RANSAC over point
   matches, its sanity check, and the displacement grid that the block
   warp applies. A perspective model (M, T, P) maps a reference point
   (x, y) to ((a x + b y + tx) / D, (c x + d y + ty) / D) with
   D = 1 - g x - h y, M = (a, b, c, d), T = (tx, ty), P = (g, h). */
#ifndef OPTASNAP_REGISTRATION_MOTION_MODEL_H
#define OPTASNAP_REGISTRATION_MOTION_MODEL_H

#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/platform_types.h"

/* Estimator results: 0 fitted, -1 no acceptable model, -2 too few
   matches or no full sample, -3 a degenerate sample. */
#define REGISTRATION_FIT_OK 0
#define REGISTRATION_FIT_NO_MODEL (-1)
#define REGISTRATION_FIT_TOO_FEW (-2)
#define REGISTRATION_FIT_DEGENERATE (-3)

OPTA_EXTERN_C_BEGIN

/* Fits the model of the matches whose tracking result is below 45 and
   writes the displacement grid (node minus its image under the model) for
   cells of 2^L pixels over a W x H image: ((W + 2^L - 1) >> L) + 1 nodes
   per row, ((H + 2^L - 1) >> L) + 1 rows. scratch holds 9 words per match.
   Returns the estimator's code; the grid is written in every case (from
   the identity when the arguments are unusable). */
OPTA_API int32_t ImagePreprocess_CalcPerspectiveGrid(float* scratch, const float* x1, const float* y1,
                                                     const float* x2, const float* y2, const uint32_t* result,
                                                     int32_t n, int32_t W, int32_t H, int32_t L, float* dx,
                                                     float* dy);
/* The same with its scratch taken from the pool; MERR_NO_MEMORY when it
   cannot be had. */
OPTA_API int32_t ImagePreprocess_CalcPerspectiveGridH(MMEM_POOL pool, const float* x1, const float* y1,
                                                      const float* x2, const float* y2, const uint32_t* result,
                                                      int32_t n, int32_t W, int32_t H, int32_t L, float* dx,
                                                      float* dy);

/* RANSAC over 5-point samples with a least-squares refit on the inliers;
   scratch holds 5 words per match. The outputs always hold a usable
   model (identity, mean translation, or the best model found). */
OPTA_API int32_t ImagePreprocess_RansacPerspective(uint32_t* scratch, int32_t W, int32_t H, const float* x1,
                                                   const float* y1, const float* x2, const float* y2, int32_t n,
                                                   double M[4], double T[2], double P[2]);
OPTA_API int32_t ImagePreprocess_RansacPerspectiveH(MMEM_POOL pool, int32_t W, int32_t H, const float* x1,
                                                    const float* y1, const float* x2, const float* y2, int32_t n,
                                                    double M[4], double T[2], double P[2]);

/* Least-squares perspective fit of n >= 4 matches: 0, -2 below four
   matches (outputs untouched), -3 for collinear reference points
   (identity with the mean translation). */
OPTA_API int32_t ImagePreprocess_FitPerspectiveLSQ(const float* x1, const float* y1, const float* x2,
                                                   const float* y2, int32_t n, double M[4], double T[2],
                                                   double P[2]);
/* 1 when the model keeps every edge of the W x H rectangle within about
   5 % of its length and 4 degrees of its direction, else 0. */
OPTA_API int32_t ImagePreprocess_IsPerspectiveValid(int32_t W, int32_t H, const double M[4], const double T[2],
                                                    const double P[2]);
/* Affine model x' = a x + b y + tx, y' = c x + d y + ty by RANSAC over
   5-point samples (inliers within 1 px in city-block distance) with a
   refit on the inliers: 0; 2 below four matches (mean translation); 3 no
   sample, a failed fit or too few inliers (at least max(n / 5, 8)).
   scratch holds 5 words per match. */
OPTA_API int32_t ImagePreprocess_RansacAffine(int32_t* scratch, int32_t W, int32_t H, const float* x1,
                                              const float* y1, const float* x2, const float* y2, int32_t n,
                                              double M[4], double T[2]);
OPTA_API int32_t ImagePreprocess_RansacAffineH(MMEM_POOL pool, int32_t W, int32_t H, const float* x1,
                                               const float* y1, const float* x2, const float* y2, int32_t n,
                                               double M[4], double T[2]);
/* Least-squares affine fit: 0, or 3 with the identity and the mean
   translation for collinear (or no) reference points. */
OPTA_API int32_t ImagePreprocess_FitAffineLSQ(const float* x1, const float* y1, const float* x2, const float* y2,
                                              int32_t n, double M[4], double T[2]);

/* Similarity with perspective: E = M[0] x + M[1] y + M[2], s = M[3],
   x' = (x - s y + tx) / E, y' = (s x + y + ty) / E, T = (tx, ty), P
   receives (M[0], M[1]); its identity is M = (0, 0, 1, 0), T = P = 0.
   RANSAC over 4-point samples (inliers within 1 px) with a least-squares
   refit: 0; -1 no model; -2 below four matches (identity with the mean
   translation) or no full sample; -3 a degenerate sample. A short or
   degenerate sample after a model was found keeps that model. scratch
   holds 5 words per match. */
OPTA_API int32_t ImagePreprocess_RansacSimilarPerspective(uint32_t* scratch, int32_t W, int32_t H, const float* x1,
                                                          const float* y1, const float* x2, const float* y2,
                                                          int32_t n, double M[4], double T[2], double P[2]);
OPTA_API int32_t ImagePreprocess_RansacSimilarPerspectiveH(MMEM_POOL pool, int32_t W, int32_t H, const float* x1,
                                                           const float* y1, const float* x2, const float* y2,
                                                           int32_t n, double M[4], double T[2], double P[2]);
/* 3-D affine map (x2, y2, z2) = A (x1, y1, z1) + t by RANSAC over exact
   4-point solves for 4 <= n <= 256 matches. A match is an inlier when
   every coordinate is within 1.5 of its image; inliers[n] receives 1 or 0
   per match under the best model. 0; 2 for n out of range or no
   solvable sample; 3 fewer than max(n / 5, 8) inliers. */
OPTA_API int32_t ImagePreprocess_RansacAffine3D(const float* x1, const float* y1, const float* z1, const float* x2,
                                                const float* y2, const float* z2, int32_t n, uint8_t* inliers);

/* Iterations needed at an inlier ratio for 5-point samples at 99 %
   confidence (the search caps its budget at 1000). */
OPTA_API int32_t ImagePreprocess_RansacIterationsFromRatio(double ratio);

OPTA_EXTERN_C_END

#endif
