// Probability functions behind every significance value: the regularized incomplete beta
// function (Student p values), the complementary error function (normal p values), the
// logarithm of the gamma function, and the mean and sample variance of an array.
#pragma once

#include <span>

// I_x(a, b) for a > 0, b > 0, 0 <= x <= 1; exactly 0 at x = 0 and exactly 1 at x = 1.
double incompleteBeta(double a, double b, double x);

// The continued fraction that incompleteBeta multiplies by its front factor (relative
// tolerance 3e-7); -99.0 when it has not converged after 100 iterations.
double betaContinuedFraction(double a, double b, double x);

// ln Gamma(x) for x > 0 by the six-term series (about 2e-10 absolute: logGamma(1) ~ -3.4e-11).
double logGamma(double x);

// erfc(x) for any x by a Chebyshev-fitted formula, good to about 1.2e-7 relative
// (complementaryError(0) = 1.00000003).
double complementaryError(double x);

// Two-tailed p of a Student statistic t with df degrees of freedom: 1 at t = 0, 0 at |t| = inf.
double studentTwoTailedP(double t, double df);

// Two-tailed p of a standard normal statistic z (divisor 1.41421356, not the exact root of 2).
double normalTwoTailedP(double z);

// Mean and sample variance (divisor n - 1) of the n >= 2 values, by two passes in order.
void meanAndVariance(std::span<const double> values, double& mean, double& variance);
