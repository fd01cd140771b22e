// The weighted sums behind a weighted Deming line, for weights 1/(x + θ1·y + θ0)², as a power
// series in the change of (θ0, θ1): after one O(n) pass, the sums of all points at a nearby
// (θ0, θ1) cost O(1), to full double precision.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Sums over points of w, w·X, w·Y, w·X², w·Y², w·X·Y with X = x − centreX, Y = y − centreY.
struct WeightedSums {
  double w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
};

// The weight family's parameters: weight ∝ 1/(x + theta1·y + theta0)².
struct WeightParameters {
  double theta0 = 0, theta1 = 0;
};

struct MomentSeries {
  WeightParameters at;          // the expansion point
  double centreX = 0, centreY = 0;
  double scaleEta = 1, scaleZeta = 1;  // the largest |y/a| and |1/a| over the points
  int order = 0;                       // terms up to this total degree
  std::vector<double> moments;         // six per term (r, s), r + s <= order
};

// The weight of one point: 1/(x + θ1·y + θ0)².
double seriesWeight(double x, double y, const WeightParameters& at);

// The sums of one point's term at the given parameters.
WeightedSums pointSums(double x, double y, const WeightParameters& at, double centreX,
                       double centreY);

// The sums of all points, directly.
WeightedSums directSums(std::span<const double> x, std::span<const double> y,
                        const WeightParameters& at, double centreX, double centreY);

// The series of the points' sums about the parameters at (every x + θ1·y + θ0 nonzero there),
// up to the given total degree.
MomentSeries buildMomentSeries(std::span<const double> x, std::span<const double> y,
                               const WeightParameters& at, double centreX, double centreY,
                               int order);

// The sums of all points at the parameters to; false (sums untouched) when the series' terms
// beyond its order could change a weight by more than 1e-16 of itself there.
bool evaluateMomentSeries(const MomentSeries& series, const WeightParameters& to,
                          WeightedSums& sums);

// The most parameters evaluated side by side.
inline constexpr std::size_t kSeriesLanes = 8;

// The same at several parameters (the first kSeriesLanes of to), their terms interleaved so
// that the independent sums advance together: sums[l] and evaluated[l] are those of the single
// evaluation at to[l], bit for bit.
void evaluateMomentSeries(const MomentSeries& series, std::span<const WeightParameters> to,
                          std::span<WeightedSums> sums, std::span<bool> evaluated);

// The sums of several lanes, one column a sum (lane l at [l]).
struct SumColumns {
  alignas(64) double w[kSeriesLanes];
  alignas(64) double x[kSeriesLanes];
  alignas(64) double y[kSeriesLanes];
  alignas(64) double xx[kSeriesLanes];
  alignas(64) double yy[kSeriesLanes];
  alignas(64) double xy[kSeriesLanes];

  void set(std::size_t l, const WeightedSums& s) {
    w[l] = s.w;
    x[l] = s.x;
    y[l] = s.y;
    xx[l] = s.xx;
    yy[l] = s.yy;
    xy[l] = s.xy;
  }
  WeightedSums get(std::size_t l) const { return {w[l], x[l], y[l], xx[l], yy[l], xy[l]}; }
};

// The same into columns; the lanes not evaluated (and those beyond to) hold values without
// meaning.
void evaluateMomentSeries(const MomentSeries& series, std::span<const WeightParameters> to,
                          SumColumns& sums, std::span<bool> evaluated);

// The smallest order whose remainder stays below 1e-16 for a relative change tau of every
// point's x + θ1·y + θ0; -1 when none up to the largest supported order does.
int seriesOrderFor(double tau);

// The relative change tau of x + θ1·y + θ0 between the series' expansion point and to.
double seriesChange(const MomentSeries& series, const WeightParameters& to);
