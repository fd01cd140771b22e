// Aberrant results of a method comparison: the generalized extreme Studentized deviate
// procedure on the differences of the pairs, and the screen of four times the mean absolute
// and relative difference.
#pragma once

#include <span>
#include <vector>

// The differences an outlier test looks at: y − x, or (y − x)/((x + y)/2).
enum class OutlierScale { Absolute, Relative };
// Which test flags the points: none, the generalized ESD procedure, or the 4E screen.
enum class OutlierMethod { None, GeneralizedEsd, FourE };

inline constexpr int kFewestOutlierPoints = 10;
inline constexpr int kDefaultSuspectedOutliers = 5;
inline constexpr double kDefaultOutlierAlpha = 0.05;

// One step i of the procedure: the point removed at it (an index into the values), its
// statistic R_i = max |v − mean|/s over the values left, and the critical value λ_i.
struct EsdStep {
  int point = -1;
  double statistic = 0.0;
  double critical = 0.0;
  bool exceeds = false;  // R_i > λ_i
};

struct OutlierTest {
  bool defined = false;        // at least kFewestOutlierPoints finite values and 1 <= h <= n − 2
  OutlierMethod method = OutlierMethod::None;
  OutlierScale scale = OutlierScale::Absolute;
  double alpha = kDefaultOutlierAlpha;
  int suspected = 0;           // h, the steps taken
  std::vector<EsdStep> steps;  // the generalized ESD procedure's steps, in order
  // 4E: the mean |y − x| and the mean |(y − x)/mean| over all points, each times four.
  double absoluteLimit = 0.0, relativeLimit = 0.0;
  std::vector<int> outliers;   // the points declared aberrant, ascending
};

// Rosner's generalized ESD procedure (1983) on the values with significance alpha (0 < α < 1)
// and at most h suspected outliers: at step i = 1..h the value farthest from the mean of those
// left is removed, R_i = |v − mean|/s (s with divisor n − i), and
// λ_i = (n − i)·t / √((n − i − 1 + t²)(n − i + 1)), t the 1 − α/(2(n − i + 1)) quantile of
// Student's t with n − i − 1 degrees of freedom. The points removed in the first r steps are
// outliers, r the largest i with R_i > λ_i (none when no step exceeds). Not defined below ten
// values, for h < 1 or h > n − 2, or for a value that is not finite. A step whose s is at the
// rounding level of the values left (s <= 64ε·max|v|) has statistic 0.
OutlierTest generalizedEsd(std::span<const double> values, double alpha, int h);

// The differences of the pairs on the scale (relative: NaN where x + y is 0).
std::vector<double> outlierDifferences(std::span<const double> x, std::span<const double> y,
                                       OutlierScale scale);

// The 4E screen: a pair is aberrant when |y − x| exceeds four times the mean |y − x| and
// |y − x|/|(x + y)/2| exceeds four times the mean of that, both over all pairs. Not defined
// below ten pairs or where a pair's mean is 0.
OutlierTest fourEScreen(std::span<const double> x, std::span<const double> y);

// What the analyses of a pair flag as aberrant.
struct OutlierOptions {
  OutlierMethod method = OutlierMethod::None;
  OutlierScale scale = OutlierScale::Relative;
  double alpha = kDefaultOutlierAlpha;
  int suspected = kDefaultSuspectedOutliers;  // h; lowered to n − 2 on a small sheet
};

// The chosen test on the pairs (method None: an empty, undefined result).
OutlierTest findOutliers(std::span<const double> x, std::span<const double> y,
                         const OutlierOptions& options);
