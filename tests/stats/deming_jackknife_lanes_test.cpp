// The Deming jackknife's leave-one-out lines on vectors, one by one, and as the point-by-point
// form below (every constant formed afresh for each point, the sums taken one estimate at a
// time) give the same bits on sheets chosen for the edges of each lane's path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stats/agreement/deming_jackknife.h"
#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/jackknife.h"
#include "stats/agreement/power_of_two_scale.h"

namespace {

// ---- The point-by-point form -------------------------------------------------------------

struct Sums {
  double n = 0, meanX = 0, meanY = 0, u = 0, q = 0, p = 0, shiftX = 0, shiftY = 0;
  double sumX = 0, sumY = 0, squaresX = 0, squaresY = 0, products = 0;
};

void correctSums(Sums& s) {
  const double inverse = 1.0 / s.n;
  s.u = s.squaresX - s.sumX * s.sumX * inverse;
  s.q = s.squaresY - s.sumY * s.sumY * inverse;
  s.p = s.products - s.sumX * s.sumY * inverse;
}

Sums sumsOf(const std::vector<double>& x, const std::vector<double>& y, std::size_t skip,
            double refX, double refY) {
  Sums s;
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    sumX += x[i] - refX;
    sumY += y[i] - refY;
    s.n += 1.0;
  }
  s.shiftX = sumX / s.n;
  s.shiftY = sumY / s.n;
  s.meanX = refX + s.shiftX;
  s.meanY = refY + s.shiftY;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    const double dx = x[i] - s.meanX, dy = y[i] - s.meanY;
    s.sumX += dx;
    s.sumY += dy;
    s.squaresX += dx * dx;
    s.squaresY += dy * dy;
    s.products += dx * dy;
  }
  correctSums(s);
  return s;
}

double slopeOf(double u, double q, double p, double lambda, double count) {
  const double rounding = (count + 4.0) * std::numeric_limits<double>::epsilon();
  if (count > 0.0 && std::fabs(p) <= rounding * 0.5 * (u + q) &&
      std::fabs(p) <= rounding * std::sqrt(u) * std::sqrt(q))
    p = 0.0;
  const double a = lambda * q - u;
  const double b = 2.0 * std::sqrt(lambda) * p;
  const double larger = std::max(std::fabs(a), std::fabs(b));
  const double root =
      larger < 1e150 && larger > 1e-150 ? std::sqrt(a * a + b * b) : std::hypot(a, b);
  if (a >= 0.0) {
    if (p == 0.0) return IntervalEstimate::kNaN;
    return (a + root) / (2.0 * lambda * p);
  }
  return 2.0 * p / (root - a);
}

LineFit lineOf(const Sums& s, double lambda) {
  LineFit fit;
  fit.slope = slopeOf(s.u, s.q, s.p, lambda, s.n);
  fit.meanX = s.meanX;
  fit.meanY = s.meanY;
  fit.meanXLow = s.sumX / s.n;
  fit.meanYLow = s.sumY / s.n;
  fit.intercept = s.meanY - fit.slope * s.meanX;
  return fit;
}

bool downdated(const Sums& all, double xi, double yi, Sums& without) {
  const double n = all.n;
  const double dx = xi - all.meanX, dy = yi - all.meanY;
  without.n = n - 1.0;
  without.sumX = all.sumX - dx;
  without.sumY = all.sumY - dy;
  without.squaresX = all.squaresX - dx * dx;
  without.squaresY = all.squaresY - dy * dy;
  without.products = all.products - dx * dy;
  correctSums(without);
  const double inverse = 1.0 / (n - 1.0);
  without.shiftX = without.sumX * inverse;
  without.shiftY = without.sumY * inverse;
  without.meanX = all.meanX + without.shiftX;
  without.meanY = all.meanY + without.shiftY;
  if (!(without.u > 1e-6 * all.u) || !(without.q > 1e-6 * all.q)) return false;
  const double pScale = std::fabs(all.p) + n / (n - 1.0) * std::fabs(dx * dy);
  return pScale <= 1e6 * std::sqrt(without.u * without.q);
}

IntervalEstimate intervalOf(double estimate, const std::vector<double>& d, double t) {
  IntervalEstimate out;
  out.estimate = estimate;
  if (d.size() < 2 || !std::isfinite(estimate)) return out;
  const double n = static_cast<double>(d.size());
  double sum = 0.0;
  for (const double v : d) {
    if (!std::isfinite(v)) return out;
    sum += v;
  }
  const double mean = sum / n;
  double squares = 0.0;
  for (const double v : d) squares += (v - mean) * (v - mean);
  int exponent = 0;
  if (!std::isfinite(squares) || squares < 1e-280) {
    double largest = 0.0;
    for (const double v : d) largest = std::max(largest, std::fabs(v - mean));
    exponent = largest > 0.0 ? std::ilogb(largest) : 0;
    squares = 0.0;
    for (const double v : d) {
      const double e = std::ldexp(v - mean, -exponent);
      squares += e * e;
    }
  }
  out.standardError =
      std::ldexp((n - 1.0) * std::sqrt(squares / (n - 1.0)), exponent) / std::sqrt(n);
  out.low = estimate - t * out.standardError;
  out.high = estimate + t * out.standardError;
  return out;
}

bool definedLine(const LineFit& f) { return std::isfinite(f.slope) && std::isfinite(f.intercept); }

// The former demingWithJackknife for values within 2^±300 and at least three points.
DemingJackknife pointByPoint(const std::vector<double>& x, const std::vector<double>& y,
                             double lambda, const std::vector<double>& levels) {
  const std::size_t n = x.size();
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  const Sums all = sumsOf(x, y, n, sx / static_cast<double>(n), sy / static_cast<double>(n));
  std::vector<LineFit> without(n);
  for (std::size_t i = 0; i < n; ++i) {
    Sums s;
    if (!downdated(all, x[i], y[i], s)) s = sumsOf(x, y, i, all.meanX, all.meanY);
    without[i] = lineOf(s, lambda);
    without[i].shiftX = s.shiftX;
    without[i].shiftY = s.shiftY;
  }
  const LineFit full = lineOf(all, lambda);
  DemingJackknife out;
  out.tQuantile = studentQuantile(0.975, static_cast<double>(n) - 2.0);
  const double t = out.tQuantile;
  if (!definedLine(full)) {
    out.missing = LimitsReason::LineNotDefined;
  } else {
    for (std::size_t i = 0; i < n && out.missing == LimitsReason::None; ++i)
      if (!definedLine(without[i])) {
        out.missing = LimitsReason::LeaveOneOutNotDefined;
        out.undefinedWithout = static_cast<int>(i);
      }
  }
  std::vector<double> d(n);
  const auto limits = [&](double estimate, auto deviationOf) {
    IntervalEstimate e;
    e.estimate = estimate;
    if (out.missing != LimitsReason::None) return e;
    for (std::size_t i = 0; i < n; ++i) d[i] = deviationOf(without[i]);
    return intervalOf(estimate, d, t);
  };
  out.slope = limits(full.slope, [&](const LineFit& f) { return f.slope - full.slope; });
  out.intercept = limits(full.intercept, [&](const LineFit& f) {
    return f.shiftY - (f.slope - full.slope) * f.meanX - full.slope * f.shiftX;
  });
  for (const double level : levels)
    out.bias.push_back({level, limits(lineBias(full, level), [&](const LineFit& f) {
                          return (f.shiftY - f.shiftX) +
                                 (f.slope - full.slope) * ((level - full.meanX) - f.shiftX) -
                                 (full.slope - 1.0) * f.shiftX;
                        })});
  out.leaveOneOut = std::move(without);
  return out;
}

// ---- Bit for bit -------------------------------------------------------------------------

uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

void expectSameBits(const IntervalEstimate& a, const IntervalEstimate& b, const std::string& what) {
  EXPECT_EQ(bitsOf(a.estimate), bitsOf(b.estimate)) << what << " estimate";
  EXPECT_EQ(bitsOf(a.low), bitsOf(b.low)) << what << " low";
  EXPECT_EQ(bitsOf(a.high), bitsOf(b.high)) << what << " high";
  EXPECT_EQ(bitsOf(a.standardError), bitsOf(b.standardError)) << what << " SE";
}

void expectSameBits(const DemingJackknife& a, const DemingJackknife& b) {
  EXPECT_EQ(a.missing, b.missing);
  EXPECT_EQ(a.undefinedWithout, b.undefinedWithout);
  EXPECT_EQ(bitsOf(a.tQuantile), bitsOf(b.tQuantile));
  expectSameBits(a.slope, b.slope, "slope");
  expectSameBits(a.intercept, b.intercept, "intercept");
  ASSERT_EQ(a.bias.size(), b.bias.size());
  for (std::size_t k = 0; k < a.bias.size(); ++k)
    expectSameBits(a.bias[k].bias, b.bias[k].bias, "bias " + std::to_string(k));
  ASSERT_EQ(a.leaveOneOut.size(), b.leaveOneOut.size());
  int wrong = 0;
  for (std::size_t i = 0; i < a.leaveOneOut.size() && wrong < 5; ++i) {
    const LineFit &f = a.leaveOneOut[i], &g = b.leaveOneOut[i];
    const double fields[][2] = {{f.slope, g.slope},       {f.intercept, g.intercept},
                                {f.meanX, g.meanX},       {f.meanY, g.meanY},
                                {f.meanXLow, g.meanXLow}, {f.meanYLow, g.meanYLow},
                                {f.shiftX, g.shiftX},     {f.shiftY, g.shiftY}};
    for (std::size_t k = 0; k < std::size(fields); ++k)
      if (bitsOf(fields[k][0]) != bitsOf(fields[k][1])) {
        ADD_FAILURE() << "line without point " << i << " (lane " << i % 8 << "), field " << k
                      << ": " << fields[k][0] << " against " << fields[k][1];
        ++wrong;
      }
  }
}

enum class Shape {
  Measured,        // y = x + noise on a level, decimals
  Integers,        // small integers with many ties
  Offset,          // readings near 1e9 that differ in the last digits
  Tiny,            // a scale of 1e-200
  Huge,            // a scale of 1e250
  Uncorrelated,    // y independent of x: covariances within the rounding of 0
  Dominant,        // one point carrying nearly all the spread: downdates refused
  ConstantX,       // x constant: no line
  TwoLevels,       // x on two levels, y tied on them
  PowersOfTwo,     // exact binary values, covariance exactly 0 without some points
  Beyond2To300,    // values near 1e300: scaled by a power of two first
  SymmetricBut1,   // y symmetric about the middle of x but for one point: without it the
                   // covariance is 0 to within rounding
  XDominant,       // one x far out with an ordinary y: its downdate of u is refused
  Near2To270,      // values near 1e80 (within 2^300, not scaled): the slope's squares need hypot
  Near2ToMinus270, // values near 1e-80: the same at the small end
};

struct Sheet {
  const char* name;
  Shape shape;
  std::size_t n;
  double lambda;
  std::vector<double> levels;
};

void fill(const Sheet& s, unsigned seed, std::vector<double>& x, std::vector<double>& y) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_int_distribution<int> digit(0, 9);
  x.resize(s.n);
  y.resize(s.n);
  for (std::size_t i = 0; i < s.n; ++i) {
    const double level = 10.0 + 3.0 * noise(random);
    switch (s.shape) {
      case Shape::Measured: x[i] = level + 0.3 * noise(random); y[i] = 1.02 * level + 0.5 + 0.3 * noise(random); break;
      case Shape::Integers: x[i] = digit(random); y[i] = x[i] + digit(random) % 3; break;
      case Shape::Offset: x[i] = 1e9 + 1e-3 * level; y[i] = 1e9 + 1e-3 * level + 1e-6 * noise(random); break;
      case Shape::Tiny: x[i] = 1e-200 * level; y[i] = 1e-200 * (level + noise(random)); break;
      case Shape::Huge: x[i] = 1e250 * level; y[i] = 1e250 * (level + noise(random)); break;
      case Shape::Uncorrelated: x[i] = noise(random); y[i] = noise(random); break;
      case Shape::Dominant: x[i] = level; y[i] = level + noise(random); break;
      case Shape::ConstantX: x[i] = 5.0; y[i] = level; break;
      case Shape::TwoLevels: x[i] = i % 2 ? 1.0 : 3.0; y[i] = i % 2 ? 2.0 : 2.5 + (i % 3 == 0); break;
      case Shape::PowersOfTwo: x[i] = std::ldexp(1.0, static_cast<int>(i % 5)); y[i] = std::ldexp(1.0, static_cast<int>((i * 7) % 5)); break;
      case Shape::SymmetricBut1: x[i] = 0.1 * static_cast<double>(i); y[i] = 0.7 + 0.03 * std::fabs(static_cast<double>(i) - static_cast<double>(s.n - 2) / 2.0); break;
      case Shape::XDominant: x[i] = level; y[i] = level + noise(random); break;
      case Shape::Near2To270: x[i] = 1e80 * level; y[i] = 1e80 * (level + noise(random)); break;
      case Shape::Near2ToMinus270: x[i] = 1e-80 * level; y[i] = 1e-80 * (level + noise(random)); break;
      case Shape::Beyond2To300: x[i] = 1e300 * level; y[i] = 1e300 * (level + 0.1 * noise(random)); break;
    }
  }
  if (s.shape == Shape::SymmetricBut1) {
    x[s.n - 1] = 0.37 + 0.01 * seed;
    y[s.n - 1] = 0.5;
  }
  if (s.shape == Shape::XDominant) x[s.n / 3] = 1e7;
  if (s.shape == Shape::Dominant && s.n > 2) {
    x[s.n / 2] = 1e7;
    y[s.n / 2] = 1.01e7;
  }
}

const Sheet kSheets[] = {
    {"three points", Shape::Measured, 3, 1.0, {}},
    {"five points", Shape::Measured, 5, 1.0, {10.0}},
    {"seven points", Shape::Integers, 7, 1.0, {}},
    {"nine points", Shape::Measured, 9, 0.25, {5.0, 20.0}},
    {"one full vector", Shape::Measured, 8, 1.0, {}},
    {"a vector and one", Shape::Measured, 17, 4.0, {}},
    {"measured", Shape::Measured, 1001, 1.0, {8.0, 12.0}},
    {"measured, ratio 10^-10", Shape::Measured, 203, 1e-10, {}},
    {"measured, ratio 10^10", Shape::Measured, 203, 1e10, {}},
    {"integers, ties", Shape::Integers, 515, 1.0, {3.0}},
    {"offset 1e9", Shape::Offset, 301, 1.0, {1e9}},
    {"scale 1e-200", Shape::Tiny, 97, 1.0, {}},
    {"scale 1e250", Shape::Huge, 97, 1.0, {}},
    {"uncorrelated", Shape::Uncorrelated, 257, 1.0, {}},
    {"uncorrelated, small", Shape::Uncorrelated, 11, 1.0, {}},
    {"one point dominates", Shape::Dominant, 61, 1.0, {}},
    {"x constant", Shape::ConstantX, 13, 1.0, {}},
    {"two levels", Shape::TwoLevels, 23, 1.0, {}},
    {"powers of two", Shape::PowersOfTwo, 45, 1.0, {}},
    {"beyond 2^300", Shape::Beyond2To300, 77, 1.0, {1e300}},
    {"covariance 0 without the last point", Shape::SymmetricBut1, 42, 1.0, {}},
    {"covariance 0 without the last point, odd", Shape::SymmetricBut1, 14, 1.0, {}},
    {"x far out", Shape::XDominant, 29, 1.0, {}},
    {"scale 1e80", Shape::Near2To270, 33, 1.0, {}},
    {"scale 1e-80", Shape::Near2ToMinus270, 31, 1.0, {}},
};

class DemingJackknifeLanes : public testing::TestWithParam<Sheet> {};

TEST_P(DemingJackknifeLanes, VectorsOneByOneAndPointByPointGiveTheSameBits) {
  const Sheet& s = GetParam();
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::vector<double> x, y;
    fill(s, seed, x, y);
    const DemingJackknife widest =
        demingWithJackknife(x, y, s.lambda, s.levels, KernelInstructions::kWidest);
    const DemingJackknife portable =
        demingWithJackknife(x, y, s.lambda, s.levels, KernelInstructions::kPortable);
    expectSameBits(widest, portable);
    if (agreementScaleExponent(x, y) == 0) expectSameBits(widest, pointByPoint(x, y, s.lambda, s.levels));
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, DemingJackknifeLanes, testing::ValuesIn(kSheets),
                         [](const testing::TestParamInfo<Sheet>& param) {
                           std::string name;
                           for (const char c : std::string(param.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             else if (c == '-') name += "minus";
                           return name;
                         });

// The two intervals taken side by side are those of two single calls, also where a deviation
// is not finite or the squares leave the normal range.
TEST(JackknifeIntervals, SideBySideEqualsOneAtATime) {
  struct Case {
    const char* name;
    std::vector<double> a, b;
    double estimateA, estimateB;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"plain", {1.0, 2.5, -0.5, 3.25}, {0.1, 0.2, 0.4, 0.8}, 1.0, 2.0},
      {"one not finite", {1.0, inf, 2.0}, {0.5, 0.25, 0.125}, 1.0, 2.0},
      {"other not finite", {1.0, 2.0, 3.0}, {0.5, NAN, 0.125}, 1.0, 2.0},
      {"estimate not finite", {1.0, 2.0, 3.0}, {0.5, 0.25, 0.125}, NAN, 2.0},
      {"squares overflow", {1e200, -1e200, 3e200}, {1e-200, 3e-200, -2e-200}, 0.0, 0.0},
      {"one value", {1.0}, {2.0}, 1.0, 1.0},
      {"lengths differ", {1.0, 2.0, 4.0}, {1.0, 2.0}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b] = jackknifeIntervalsOfDeviations(c.estimateA, c.a, c.estimateB, c.b, 2.5);
    expectSameBits(a, jackknifeIntervalOfDeviations(c.estimateA, c.a, 2.5), "first");
    expectSameBits(b, jackknifeIntervalOfDeviations(c.estimateB, c.b, 2.5), "second");
    expectSameBits(a, intervalOf(c.estimateA, c.a, 2.5), "first, point by point");
  }
}

}  // namespace
