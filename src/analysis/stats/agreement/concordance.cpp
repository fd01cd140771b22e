// DESCRIPTION
//   The concordance correlation coefficient as the product of precision (Pearson r) and
//   accuracy (Cb), with its asymptotic limits on Fisher's z scale.
// REFERENCE
//   Lin LI (1989), A concordance correlation coefficient to evaluate reproducibility,
//   Biometrics 45:255-268; Lin LI (2000), A note on the concordance correlation coefficient,
//   Biometrics 56:324-325 (the corrected variance of z).
#include "stats/agreement/concordance.h"

#include <algorithm>
#include <cmath>

#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/power_of_two_scale.h"

namespace {

Concordance unscaledConcordance(std::span<const double> x, std::span<const double> y) {
  Concordance out;
  const std::size_t count = std::min(x.size(), y.size());
  if (count < 3) return out;
  const double n = static_cast<double>(count);
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sumX += x[i];
    sumY += y[i];
  }
  const double mx = sumX / n, my = sumY / n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  sxx /= n;
  syy /= n;
  sxy /= n;
  const double shift = mx - my;
  const double rc = 2.0 * sxy / (sxx + syy + shift * shift);
  const double r = sxy / std::sqrt(sxx * syy);
  out.rho.estimate = rc;
  out.pearsonR = r;
  out.biasCorrection = rc / r;
  if (std::fabs(rc) == 1.0) {
    out.rho.low = out.rho.high = rc;
    return out;
  }
  const double u2 = shift * shift / std::sqrt(sxx * syy);
  const double rc2 = rc * rc, one = 1.0 - rc2;
  const double variance = ((1.0 - r * r) * rc2 / (one * r * r) +
                           2.0 * rc2 * rc * (1.0 - rc) * u2 / (r * one * one) -
                           rc2 * rc2 * u2 * u2 / (2.0 * r * r * one * one)) /
                          (n - 2.0);
  if (!(variance >= 0.0)) return out;
  out.zStandardError = std::sqrt(variance);
  const double z = std::atanh(rc), h = normalQuantile(0.975) * out.zStandardError;
  out.rho.low = std::tanh(z - h);
  out.rho.high = std::tanh(z + h);
  return out;
}

}  // namespace

Concordance concordance(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  x = x.first(n);
  y = y.first(n);
  // Every figure is a ratio of sums of the same degree: a power-of-two scale changes nothing.
  const int e = agreementScaleExponent(x, y);
  if (e == 0) return unscaledConcordance(x, y);
  const std::vector<double> sx = scaledByPowerOfTwo(x, e), sy = scaledByPowerOfTwo(y, e);
  return unscaledConcordance(sx, sy);
}
