// The kept pairs of the current pair of columns, and the resampling perturbation state.
#pragma once

#include <cstdint>
#include <vector>

// The kept pairs live in Worksheet::pointX / pointY (sized once per loaded file);
// this record holds how many of them are valid.
struct PairSample {
  int16_t pointCount = 0;
};

// Perturbation counters and the normal-deviate generator. The generator state persists for
// the whole program run; the counters are cleared by the resampling run.
struct Perturbation {
  int16_t bootstrapActive = 0;            // extraction perturbs the values
  std::vector<double> deviateHistogram;   // 105 zero-filled entries during a resampling run
  double withinOneCv = 0.0;
  double outsideOneCv = 0.0;
  float spareDeviate = 0.0f;
  int16_t haveSpareDeviate = 0;
  uint32_t uniformState = 1;              // LCG state, never reseeded
};
