// The kept pairs of the current pair of columns, and the resampling perturbation state.
#pragma once

#include <cstdint>
#include <vector>

// The kept pairs of the current pair: extraction writes them, point deletion edits them.
struct PairSample {
  // rowCount + 1 entries once a pair of the worksheet was extracted; the first pointCount
  // are the kept pairs, the entries of the other scanned rows hold the empty-cell marker.
  std::vector<double> pointX, pointY;
  int16_t pointCount = 0;
};

// Perturbation counters and the normal-deviate generator. The generator state persists for
// the whole program run; the counters are cleared by the resampling run.
struct Perturbation {
  int16_t bootstrapActive = 0;            // extraction perturbs the values
  // kHistogramBins + 5 zero-filled entries during a resampling run.
  std::vector<double> deviateHistogram;
  double withinOneCv = 0.0;
  double outsideOneCv = 0.0;
  float spareDeviate = 0.0f;
  int16_t haveSpareDeviate = 0;
  uint32_t uniformState = 1;              // LCG state, never reseeded
  // Perturbed values that left the double range (a finite value pushed beyond about
  // 1.8e308), counted over the run: the pair they fell in has no statistics.
  int32_t overflowedValues = 0;
};
