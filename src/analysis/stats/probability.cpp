// The probability functions behind every p value, in their classical forms. Their constants
// are fixed: every printed p value depends on them to the last digit.
//
// incompleteBeta: I_x(a, b) = x^a (1 - x)^b / (a B(a, b)) times the continued fraction
//   1 / (1 + d1 / (1 + d2 / (1 + ...))) of Abramowitz and Stegun, Handbook of Mathematical
//   Functions (1964), 26.5.8, evaluated by the even/odd recurrence of its convergents,
//   renormalised at every step, as the routines betai and betacf of W. H. Press et al.,
//   Numerical Recipes in C (1988) do, with their tolerance 3e-7 and 100 iterations.
// logGamma: the Lanczos approximation (C. Lanczos, SIAM J. Numer. Anal. B 1 (1964) 86-96)
//   with gamma = 5 and six terms, the coefficients of that book's gammln; error below 2e-10
//   for x > 0.
// complementaryError: erfc(z) = t exp(-z^2 - 1.26551223 + t P(t)) with t = 1 / (1 + z / 2)
//   and P a degree-8 polynomial fitted by Chebyshev's method (that book's erfcc); fractional
//   error below 1.2e-7 for every z >= 0.
// studentTwoTailedP: P(|T| >= |t|) = I_(df / (df + t^2))(df / 2, 1 / 2) (Abramowitz and
//   Stegun 26.7.1). normalTwoTailedP: P(|Z| >= |z|) = erfc(|z| / sqrt 2).
#include "stats/probability.h"

#include <cmath>

namespace {

constexpr double kContinuedFractionTolerance = 3e-7;
constexpr int kContinuedFractionIterations = 100;
constexpr double kNotConverged = -99.0;

constexpr double kLanczosCoefficients[] = {76.18009173,    -86.50532033,   24.01409822,
                                           -1.231739516,   0.00120858003, -0.00000536382};
constexpr double kLanczosRootTwoPi = 2.50662827465;

constexpr double kNormalDivisor = 1.41421356;

}  // namespace

double incompleteBeta(double a, double b, double x) {
  // At the ends of [0, 1] the front factor vanishes, which makes the result exactly 0 or 1.
  double front = 0.0;
  if (x != 0.0 && x != 1.0) {
    front = std::exp(logGamma(a + b) - logGamma(a) - logGamma(b) + a * std::log(x) +
                     b * std::log(1.0 - x));
  }
  // The fraction converges fast below the mean of the beta distribution; above it the
  // symmetry I_x(a, b) = 1 - I_(1-x)(b, a) moves the evaluation there.
  if (x < (a + 1.0) / (a + b + 2.0)) return front * betaContinuedFraction(a, b, x) / a;
  return 1.0 - front * betaContinuedFraction(b, a, 1.0 - x) / b;
}

// The convergents A_m / B_m of the fraction follow A_m = A_(m-1) + d_m A_(m-2) (and the same
// for B), with d_2k = k (b - k) x / ((a + 2k - 1)(a + 2k)) and
// d_2k+1 = -(a + k)(a + b + k) x / ((a + 2k)(a + 2k + 1)).
double betaContinuedFraction(double a, double b, double x) {
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double am = 1.0;
  double bm = 1.0;
  double az = 1.0;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= kContinuedFractionIterations; ++m) {
    const double em = m;
    const double tem = em + em;
    // Even step of the recurrence, then the odd one; the convergents are renormalised by
    // bpp at every iteration so that they never overflow.
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kContinuedFractionTolerance * std::fabs(az)) return az;
  }
  // The marker can reach no p value: the Student p evaluates the fraction with b = 1/2 (or
  // a = 1/2 after the symmetry) on the side where it converges, and there it needs at most
  // 13 iterations for every df from 0.001 to 1e6 and every t (the tests scan that range);
  // a pair's df is below 16400. Only NaN arguments reach this line, and their p is NaN.
  return kNotConverged;
}

// ln Gamma(x) = (x - 1/2) ln(x + 9/2) - (x + 9/2) + ln(sqrt(2 pi) (1 + sum c_k / (x - 1 + k))),
// written for y = x - 1 as Numerical Recipes does.
double logGamma(double x) {
  double y = x - 1.0;
  double tmp = y + 5.5;
  tmp -= (y + 0.5) * std::log(tmp);
  double series = 1.0;
  for (const double c : kLanczosCoefficients) {
    y += 1.0;
    series += c / y;
  }
  return -tmp + std::log(kLanczosRootTwoPi * series);
}

double complementaryError(double x) {
  const double z = std::fabs(x);
  const double t = 1.0 / (1.0 + 0.5 * z);
  const double poly =
      t * (1.00002368 +
           t * (0.37409196 +
                t * (0.09678418 +
                     t * (-0.18628806 +
                          t * (0.27886807 +
                               t * (-1.13520398 +
                                    t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
  const double r = t * std::exp(-z * z - 1.26551223 + poly);
  // The fit is for z >= 0; erfc(-z) = 2 - erfc(z) covers the negative half.
  return x >= 0.0 ? r : 2.0 - r;
}

// t = 0 gives x = 1 and p 1; |t| = inf gives x = 0 and p 0, both exactly.
double studentTwoTailedP(double t, double df) {
  return incompleteBeta(df / 2.0, 0.5, df / (df + t * t));
}

// The divisor is sqrt 2 to the nine digits the results were first computed with.
double normalTwoTailedP(double z) { return complementaryError(std::fabs(z) / kNormalDivisor); }

void meanAndVariance(std::span<const double> values, double& mean, double& variance) {
  const double n = static_cast<double>(values.size());
  double sum = 0.0;
  for (const double v : values) sum += v;
  mean = sum / n;
  double squares = 0.0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  variance = squares / (n - 1.0);
}
