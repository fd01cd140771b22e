// DESCRIPTION
//   With aⱼ = xⱼ + θ1*·yⱼ + θ0* at the expansion point and ηⱼ = yⱼ/aⱼ, ζⱼ = 1/aⱼ, a change
//   (Δθ0, Δθ1) multiplies aⱼ by 1 + tⱼ, tⱼ = Δθ1·ηⱼ + Δθ0·ζⱼ, and the weight by
//   (1 + t)⁻² = Σₖ (k+1)(−t)ᵏ. Each of the six sums is then Σₖ Σᵣ (k+1)(−1)ᵏ C(k,r)·c1ʳ·c2ᵏ⁻ʳ·
//   M[r][k−r] with the moments M[r][s] = Σⱼ wⱼ·mⱼ·η̃ⱼʳ·ζ̃ⱼˢ of the scaled η̃ = η/max|η|,
//   ζ̃ = ζ/max|ζ| (c1 = Δθ1·max|η|, c2 = Δθ0·max|ζ|), so |tⱼ| <= τ = |c1| + |c2|.
// NOTES
//   The remainder after degree K is at most Σ_{k>K} (k+1)τᵏ = τᴷ⁺¹((K+2) − (K+1)τ)/(1−τ)² of
//   every weight; a sum is evaluated only where that is below 1e-16, so it agrees with the
//   direct sum to its rounding. The sums are about a fixed centre (the weighted means at the
//   expansion point), so the centred second moments built from them do not cancel.
#include "stats/agreement/weighted_moment_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "stats/kernels/widest_vectors.h"

namespace {

constexpr int kLargestOrder = 12;
constexpr double kRemainderLimit = 1e-16;

// The terms (r, s) with r + s <= order, ordered by degree k = r + s, then r.
int termCount(int order) { return (order + 1) * (order + 2) / 2; }

constexpr double remainder(double tau, int order) {
  if (!(tau < 1.0)) return HUGE_VAL;
  double power = tau;  // tau^(order + 1)
  for (int k = 0; k < order; ++k) power *= tau;
  const double k = order;
  return power * ((k + 2.0) - (k + 1.0) * tau) / ((1.0 - tau) * (1.0 - tau));
}

// The largest change each order allows (the remainder grows with tau), by bisection at
// compile time.
constexpr std::array<double, kLargestOrder + 1> largestChanges() {
  std::array<double, kLargestOrder + 1> out{};
  for (int k = 0; k <= kLargestOrder; ++k) {
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 100; ++i) {
      const double mid = (lo + hi) / 2;
      if (remainder(mid, k) <= kRemainderLimit) lo = mid;
      else hi = mid;
    }
    out[static_cast<std::size_t>(k)] = lo;
  }
  return out;
}

constexpr std::array<double, kLargestOrder + 1> kLargestChange = largestChanges();

// (k+1)(−1)ᵏ·C(k, r) for r <= k <= kLargestOrder: small integers, exact in a double.
constexpr std::array<std::array<double, kLargestOrder + 1>, kLargestOrder + 1> signedBinomials() {
  std::array<std::array<double, kLargestOrder + 1>, kLargestOrder + 1> out{};
  for (int k = 0; k <= kLargestOrder; ++k) {
    long long binomial = 1;
    for (int r = 0; r <= k; ++r) {
      out[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] =
          static_cast<double>((k % 2 == 0 ? 1 : -1) * (k + 1) * binomial);
      binomial = binomial * (k - r) / (r + 1);
    }
  }
  return out;
}

constexpr auto kSignedBinomials = signedBinomials();

void addScaled(WeightedSums& s, const double* m, double factor) {
  s.w += factor * m[0];
  s.x += factor * m[1];
  s.y += factor * m[2];
  s.xx += factor * m[3];
  s.yy += factor * m[4];
  s.xy += factor * m[5];
}

}  // namespace

double seriesWeight(double x, double y, const WeightParameters& at) {
  const double a = x + at.theta1 * y + at.theta0;
  return 1.0 / (a * a);
}

WeightedSums pointSums(double x, double y, const WeightParameters& at, double centreX,
                       double centreY) {
  const double w = seriesWeight(x, y, at);
  const double dx = x - centreX, dy = y - centreY;
  return {w, w * dx, w * dy, w * dx * dx, w * dy * dy, w * dx * dy};
}

WeightedSums directSums(std::span<const double> x, std::span<const double> y,
                        const WeightParameters& at, double centreX, double centreY) {
  WeightedSums s;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const WeightedSums p = pointSums(x[j], y[j], at, centreX, centreY);
    s.w += p.w;
    s.x += p.x;
    s.y += p.y;
    s.xx += p.xx;
    s.yy += p.yy;
    s.xy += p.xy;
  }
  return s;
}

// A higher order allows a larger change.
constexpr bool risingChanges() {
  for (int k = 1; k <= kLargestOrder; ++k)
    if (!(kLargestChange[static_cast<std::size_t>(k)] >
          kLargestChange[static_cast<std::size_t>(k - 1)]))
      return false;
  return true;
}
static_assert(risingChanges());

int seriesOrderFor(double tau) {
  // The first order whose change holds tau is the number of orders whose change does not
  // (the changes rise), counted without branches; a NaN is held by none.
  int order = 0;
  for (int k = 0; k <= kLargestOrder; ++k)
    order += !(tau <= kLargestChange[static_cast<std::size_t>(k)]);
  return order > kLargestOrder ? -1 : order;
}

MomentSeries buildMomentSeries(std::span<const double> x, std::span<const double> y,
                               const WeightParameters& at, double centreX, double centreY,
                               int order) {
  MomentSeries series;
  series.at = at;
  series.centreX = centreX;
  series.centreY = centreY;
  series.order = std::clamp(order, 0, kLargestOrder);
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<double> eta(n), zeta(n);
  double largestEta = 0.0, largestZeta = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const double a = x[j] + at.theta1 * y[j] + at.theta0;
    eta[j] = y[j] / a;
    zeta[j] = 1.0 / a;
    largestEta = std::max(largestEta, std::fabs(eta[j]));
    largestZeta = std::max(largestZeta, std::fabs(zeta[j]));
  }
  series.scaleEta = largestEta > 0.0 ? largestEta : 1.0;
  series.scaleZeta = largestZeta > 0.0 ? largestZeta : 1.0;

  const int terms = termCount(series.order);
  series.moments.assign(static_cast<std::size_t>(terms) * 6, 0.0);
  std::vector<double> etaPower(series.order + 1), zetaPower(series.order + 1);
  for (std::size_t j = 0; j < n; ++j) {
    const WeightedSums base = pointSums(x[j], y[j], at, centreX, centreY);
    const double e = eta[j] / series.scaleEta, z = zeta[j] / series.scaleZeta;
    etaPower[0] = zetaPower[0] = 1.0;
    for (int k = 1; k <= series.order; ++k) {
      etaPower[k] = etaPower[k - 1] * e;
      zetaPower[k] = zetaPower[k - 1] * z;
    }
    double* m = series.moments.data();
    for (int k = 0; k <= series.order; ++k) {
      for (int r = 0; r <= k; ++r, m += 6) {
        const double f = etaPower[r] * zetaPower[k - r];
        m[0] += base.w * f;
        m[1] += base.x * f;
        m[2] += base.y * f;
        m[3] += base.xx * f;
        m[4] += base.yy * f;
        m[5] += base.xy * f;
      }
    }
  }
  return series;
}

double seriesChange(const MomentSeries& series, const WeightParameters& to) {
  return std::fabs(to.theta1 - series.at.theta1) * series.scaleEta +
         std::fabs(to.theta0 - series.at.theta0) * series.scaleZeta;
}

bool evaluateMomentSeries(const MomentSeries& series, const WeightParameters& to,
                          WeightedSums& sums) {
  const double tau = seriesChange(series, to);
  // The terms this change needs, which near the expansion point are far fewer than built.
  const int order = seriesOrderFor(tau);
  if (order < 0 || order > series.order) return false;
  const double c1 = (to.theta1 - series.at.theta1) * series.scaleEta;
  const double c2 = (to.theta0 - series.at.theta0) * series.scaleZeta;
  WeightedSums s;
  const double* m = series.moments.data();
  // Degree k: (k+1)(−1)ᵏ Σᵣ C(k,r) c1ʳ c2ᵏ⁻ʳ M[r][k−r].
  double c1Power[kLargestOrder + 1], c2Power[kLargestOrder + 1];
  c1Power[0] = c2Power[0] = 1.0;
  for (int k = 1; k <= order; ++k) {
    c1Power[k] = c1Power[k - 1] * c1;
    c2Power[k] = c2Power[k - 1] * c2;
  }
  for (int k = 0; k <= order; ++k) {
    const double* coefficient = kSignedBinomials[static_cast<std::size_t>(k)].data();
    for (int r = 0; r <= k; ++r, m += 6)
      addScaled(s, m, coefficient[r] * c1Power[r] * c2Power[k - r]);
  }
  sums = s;
  return true;
}

void evaluateMomentSeries(const MomentSeries& series, std::span<const WeightParameters> to,
                          std::span<WeightedSums> sums, std::span<bool> evaluated) {
  SumColumns columns;
  const std::size_t lanes = std::min({to.size(), sums.size(), evaluated.size(), kSeriesLanes});
  evaluateMomentSeries(series, to.first(lanes), columns, evaluated.first(lanes));
  for (std::size_t l = 0; l < lanes; ++l)
    if (evaluated[l]) sums[l] = columns.get(l);
}

VELMORA_WIDEST_VECTORS void evaluateMomentSeries(const MomentSeries& series,
                                                  std::span<const WeightParameters> to,
                                                  SumColumns& sums, std::span<bool> evaluated) {
  // All lanes in one vector; a lane's sums take its terms in the order of the single
  // evaluation (the products and sums of each lane are those of addScaled), lanes past their
  // order keep their sums. Up to the lowest order of the lanes every lane takes every term.
  using Lanes = double __attribute__((vector_size(8 * kSeriesLanes)));
  using Mask = int64_t __attribute__((vector_size(8 * kSeriesLanes)));
  constexpr std::size_t kWidth = kSeriesLanes;
  const std::size_t lanes = std::min({to.size(), evaluated.size(), kSeriesLanes});
  Mask order;
  Lanes c1{}, c2{};
  int deepest = -1, shallowest = kLargestOrder + 1;
  for (std::size_t l = 0; l < kWidth; ++l) {
    order[l] = -1;
    if (l >= lanes) continue;
    const int k = seriesOrderFor(seriesChange(series, to[l]));
    evaluated[l] = k >= 0 && k <= series.order;
    if (!evaluated[l]) continue;
    order[l] = k;
    c1[l] = (to[l].theta1 - series.at.theta1) * series.scaleEta;
    c2[l] = (to[l].theta0 - series.at.theta0) * series.scaleZeta;
    deepest = std::max(deepest, k);
    shallowest = std::min(shallowest, k);
  }
  Lanes c1Power[kLargestOrder + 1], c2Power[kLargestOrder + 1];
  c1Power[0] = c2Power[0] = Lanes{} + 1.0;
  for (int k = 1; k <= deepest; ++k) {
    c1Power[k] = c1Power[k - 1] * c1;
    c2Power[k] = c2Power[k - 1] * c2;
  }
  Lanes w{}, x{}, y{}, xx{}, yy{}, xy{};
  const double* m = series.moments.data();
  int k = 0;
  for (; k <= deepest && k <= shallowest; ++k) {
    const double* coefficient = kSignedBinomials[static_cast<std::size_t>(k)].data();
    for (int r = 0; r <= k; ++r, m += 6) {
      const Lanes f = coefficient[r] * c1Power[r] * c2Power[k - r];
      w = w + f * m[0];
      x = x + f * m[1];
      y = y + f * m[2];
      xx = xx + f * m[3];
      yy = yy + f * m[4];
      xy = xy + f * m[5];
    }
  }
  for (; k <= deepest; ++k) {
    const double* coefficient = kSignedBinomials[static_cast<std::size_t>(k)].data();
    const Mask taking = Mask{} + k <= order;
    for (int r = 0; r <= k; ++r, m += 6) {
      const Lanes f = coefficient[r] * c1Power[r] * c2Power[k - r];
      w = taking ? w + f * m[0] : w;
      x = taking ? x + f * m[1] : x;
      y = taking ? y + f * m[2] : y;
      xx = taking ? xx + f * m[3] : xx;
      yy = taking ? yy + f * m[4] : yy;
      xy = taking ? xy + f * m[5] : xy;
    }
  }
  std::memcpy(sums.w, &w, sizeof w);
  std::memcpy(sums.x, &x, sizeof x);
  std::memcpy(sums.y, &y, sizeof y);
  std::memcpy(sums.xx, &xx, sizeof xx);
  std::memcpy(sums.yy, &yy, sizeof yy);
  std::memcpy(sums.xy, &xy, sizeof xy);
}
