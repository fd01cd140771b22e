// Extraction keeps a row when both cells hold a number that passes the range and axis
// filters, applies the optional base-10 logarithms and, during a resampling run, multiplies
// each kept value by 1 + p·v/100 with v a standard normal deviate from the polar method.
#include "stats/pair_extraction.h"

#include <cmath>
#include <cstddef>

#include "core/limits.h"

namespace {

constexpr uint32_t kLcgMultiplier = 22695477u;

// 0 .. 32767 from the 32-bit linear congruential generator.
int nextUniform(Perturbation& perturbation) {
  perturbation.uniformState = perturbation.uniformState * kLcgMultiplier + 1u;
  return static_cast<int>((perturbation.uniformState >> 16) & 0x7FFFu);
}

// The percentage truncated toward zero to 16 bits; values beyond the 16-bit range are clamped
// first, so the conversion is always defined (a NaN gives 0).
int16_t percentAsInt16(double percent) {
  if (!(percent > -32768.0)) return percent < 0.0 ? int16_t{-32768} : int16_t{0};
  if (percent >= 32767.0) return int16_t{32767};
  return static_cast<int16_t>(percent);
}

// Filters of the untransformed values. A value <= 0 under a data logarithm has no logarithm,
// so its row is dropped like one under an axis logarithm.
bool rowIsKept(double x, double y, const AnalysisSettings& settings) {
  if (settings.xAxisLog && x <= 0.0) return false;
  if (settings.yAxisLog && y <= 0.0) return false;
  if (x > settings.maxX || y > settings.maxY) return false;
  if (x == kEmptyCell || y == kEmptyCell) return false;
  if (settings.xDataLog && x <= 0.0) return false;
  if (settings.yDataLog && y <= 0.0) return false;
  return true;
}

}  // namespace

double perturbValue(double u, int16_t percent, Perturbation& perturbation) {
  const float v = nextNormalDeviate(perturbation);
  // Bins 0.1 wide from -5 to +5; truncation toward zero folds (-5.1, -5) into bin 0 as well.
  const int bin = static_cast<int>(10.0 * (static_cast<double>(v) + 5.0));
  if (bin >= 0 && bin < kHistogramBins &&
      static_cast<std::size_t>(bin) < perturbation.deviateHistogram.size()) {
    perturbation.deviateHistogram[static_cast<std::size_t>(bin)] += 1.0;
  }
  const double spread = percent * static_cast<double>(v);
  if (std::fabs(spread) < percent) {
    perturbation.withinOneCv += 1.0;
  } else {
    perturbation.outsideOneCv += 1.0;
  }
  const double perturbed = u * (1.0 + spread / 100.0);
  if (std::isfinite(u) && !std::isfinite(perturbed)) ++perturbation.overflowedValues;
  return perturbed;
}

void extractPair(const Worksheet& sheet, PairSample& sample, Perturbation& perturbation,
                 const AnalysisSettings& settings, int16_t xColumn, int16_t yColumn) {
  const int16_t percent = percentAsInt16(settings.randomizePercent);
  const std::size_t entries = static_cast<std::size_t>(sheet.rowCount) + 1;
  if (sample.pointX.size() != entries) sample.pointX.assign(entries, 0.0);
  if (sample.pointY.size() != entries) sample.pointY.assign(entries, 0.0);
  const std::vector<double>& columnX = sheet.values[static_cast<std::size_t>(xColumn)];
  const std::vector<double>& columnY = sheet.values[static_cast<std::size_t>(yColumn)];
  int16_t count = 0;
  for (int r = 0; r <= sheet.lastDataRow; ++r) {
    const std::size_t row = static_cast<std::size_t>(r);
    // Every scanned row leaves the marker at its own index; a kept pair overwrites index
    // count, which never passes r, so the tail after the kept pairs reads as empty.
    sample.pointX[row] = kEmptyCell;
    sample.pointY[row] = kEmptyCell;
    double x = columnX[row];
    double y = columnY[row];
    if (!rowIsKept(x, y, settings)) continue;
    if (settings.xDataLog) x = std::log10(x);
    if (settings.yDataLog) y = std::log10(y);
    if (perturbation.bootstrapActive) {
      x = perturbValue(x, percent, perturbation);
      y = perturbValue(y, percent, perturbation);
    }
    sample.pointX[static_cast<std::size_t>(count)] = x;
    sample.pointY[static_cast<std::size_t>(count)] = y;
    ++count;
  }
  sample.pointCount = count;
}

float nextNormalDeviate(Perturbation& perturbation) {
  if (perturbation.haveSpareDeviate) {
    perturbation.haveSpareDeviate = 0;
    return perturbation.spareDeviate;
  }
  // Polar method: a point uniform in the unit disc, s its squared radius. s = 0 (both
  // uniforms 16384) has no logarithm, so it is rejected like a point outside the disc.
  // a and b are floats; a^2 + b^2 is formed in double, where it is exact (a and b have at most
  // 16 significant bits), and rounded once when it is stored as the float s. Squaring and
  // adding in float would round up to three times and move about one deviate in ten by a
  // float step.
  float a = 0.0f;
  float b = 0.0f;
  float s = 0.0f;
  do {
    a = static_cast<float>(2.0 * nextUniform(perturbation) / 32768.0 - 1.0);
    b = static_cast<float>(2.0 * nextUniform(perturbation) / 32768.0 - 1.0);
    const double wideA = a;
    const double wideB = b;
    s = static_cast<float>(wideA * wideA + wideB * wideB);
  } while (s >= 1.0f || s == 0.0f);
  const float f = static_cast<float>(std::sqrt(-2.0 * std::log(static_cast<double>(s)) / s));
  perturbation.spareDeviate = a * f;
  perturbation.haveSpareDeviate = 1;
  return b * f;
}

std::vector<int32_t> keptPairRows(const Worksheet& sheet, const AnalysisSettings& settings,
                                  int16_t xColumn, int16_t yColumn) {
  std::vector<int32_t> rows;
  const std::vector<double>& columnX = sheet.values[static_cast<std::size_t>(xColumn)];
  const std::vector<double>& columnY = sheet.values[static_cast<std::size_t>(yColumn)];
  for (int r = 0; r <= sheet.lastDataRow; ++r)
    if (rowIsKept(columnX[static_cast<std::size_t>(r)], columnY[static_cast<std::size_t>(r)],
                  settings))
      rows.push_back(r);
  return rows;
}
