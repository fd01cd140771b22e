// Exact quantiles and tail probabilities of the Student t and standard normal distributions,
// for the method-comparison analyses (their confidence limits and p values are compared with
// published figures to many digits, which the fixed-constant approximations of probability.h
// are not meant for).
#pragma once

// The p quantile (0 < p < 1) of Student's t with df > 0 degrees of freedom; NaN outside the
// domain.
double studentQuantile(double p, double df);

// The p quantile (0 < p < 1) of the standard normal distribution; NaN outside the domain.
double normalQuantile(double p);

// Two-tailed p of a Student statistic t with df > 0 degrees of freedom: 1 at t = 0, 0 at
// |t| = infinity, NaN for a NaN t or a df that is not positive.
double studentTwoTailedProbability(double t, double df);

// The standard normal distribution function Φ(z); 0 and 1 at the infinities, NaN for NaN.
double normalProbability(double z);

// The p quantile (0 < p < 1) of the non-central t distribution with df > 0 degrees of freedom
// and non-centrality delta; NaN outside the domain.
double noncentralStudentQuantile(double p, double df, double delta);

// P(X <= k) of a binomial X of n trials with success probability p (0 <= p <= 1); 0 for k < 0,
// 1 for k >= n.
double binomialProbability(long long k, long long n, double p);
