#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "stats_worksheet.h"

// Every field of PairResult, bit for bit, for pairs of generated columns that reach each path
// of the extraction and of the five tests. The table was recorded from the implementation that
// sorted every sample on its own (columns included) and ranked it in a separate scan, so any
// change to how sorting, ranking or summing is organised must reproduce it exactly. The values
// depend on the C library's log10, exp and log, which the recording and the check share on one
// system; a new case is recorded from the initializer its failure prints.

namespace {

enum class Shape {
  kMeasured,      // skewed positive values rounded to 0.01, as instruments report them
  kIntegers,      // small whole numbers: long runs of ties
  kWideExponent,  // magnitudes from 2^-60 to 2^60 of both signs, with +0 and -0
};

struct LockCase {
  const char* name;
  int rows = 0;
  Shape shape = Shape::kMeasured;
  double emptyShare = 0.0;               // each cell independently empty
  double negativeShare = 0.0;            // each value independently negated
  double equalShare = 0.0;               // y copies x (a dropped Wilcoxon difference)
  double outlierShare = 0.0;             // each value independently multiplied by 1e7
  bool numbersBelowLastDataRow = false;  // cells after lastDataRow hold numbers
  int deletedPoint = -1;                 // a point deletion after the extraction
  double maxX = 1000000.0;
  double maxY = 1000000.0;
  int16_t xAxisLog = 0, yAxisLog = 0, xDataLog = 0, yDataLog = 0;
  double varianceRatio = 1.0;
  double perturbPercent = 0.0;      // > 0: a resampling iteration with this spread
  std::array<uint64_t, 30> bits{};  // the 28 doubles of everyField, then unpairedNx, Ny
};

// 64-bit linear congruential generator: reproducible without library distributions.
struct CaseRandom {
  uint64_t state;
  double uniform() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) * 0x1p-53;
  }
  bool chance(double share) { return uniform() < share; }
  double centred() { return uniform() + uniform() + uniform() + uniform() - 2.0; }
};

double shapedValue(Shape shape, CaseRandom& random) {
  switch (shape) {
    case Shape::kMeasured: {
      const double g = 2.0 + random.centred();
      return std::round(g * g * 400.0) / 100.0;
    }
    case Shape::kIntegers:
      return std::floor(random.uniform() * 12.0);
    case Shape::kWideExponent: {
      if (random.chance(0.05)) return random.chance(0.5) ? 0.0 : -0.0;
      const int exponent = static_cast<int>(random.uniform() * 121.0) - 60;
      return std::ldexp(1.0 + std::floor(random.uniform() * 64.0) / 64.0, exponent);
    }
  }
  return 0.0;
}

double cellValue(const LockCase& c, double value, CaseRandom& random) {
  if (random.chance(c.negativeShare)) value = -value;
  if (random.chance(c.outlierShare)) value *= 1e7;
  if (random.chance(c.emptyShare)) value = kEmptyCell;
  return value;
}

PairResult computeCase(const LockCase& c) {
  Worksheet sheet = makeStatsWorksheet(c.rows, 2);
  CaseRandom random{static_cast<uint64_t>(c.rows) * 7919u + 17u};
  for (std::size_t r = 0; r < static_cast<std::size_t>(c.rows); ++r) {
    const double x = shapedValue(c.shape, random);
    double y = shapedValue(c.shape, random);
    if (c.shape == Shape::kMeasured) y = std::round((x * 0.8 + y * 0.4) * 100.0) / 100.0;
    if (random.chance(c.equalShare)) y = x;
    sheet.values[0][r] = cellValue(c, x, random);
    sheet.values[1][r] = cellValue(c, y, random);
  }
  sheet.lastDataRow = static_cast<int16_t>(c.numbersBelowLastDataRow ? c.rows - 9 : c.rows - 1);
  AnalysisSettings settings;
  settings.maxX = c.maxX;
  settings.maxY = c.maxY;
  settings.xAxisLog = c.xAxisLog;
  settings.yAxisLog = c.yAxisLog;
  settings.xDataLog = c.xDataLog;
  settings.yDataLog = c.yDataLog;
  settings.varianceRatio = c.varianceRatio;
  settings.randomizePercent = c.perturbPercent;
  Perturbation perturbation;
  perturbation.bootstrapActive = c.perturbPercent > 0.0 ? 1 : 0;
  perturbation.deviateHistogram.assign(105, 0.0);
  PairSample sample;
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  if (c.deletedPoint >= 0) {
    for (int k = c.deletedPoint; k + 1 < sample.pointCount; ++k) {
      sheet.pointX[static_cast<std::size_t>(k)] = sheet.pointX[static_cast<std::size_t>(k) + 1];
      sheet.pointY[static_cast<std::size_t>(k)] = sheet.pointY[static_cast<std::size_t>(k) + 1];
    }
    --sample.pointCount;
  }
  PairResult result;
  computePairStatistics(sheet, sample, settings, result, 0, 1);
  return result;
}

std::array<uint64_t, 30> resultBits(const PairResult& r) {
  const double fields[] = {
      r.sumX,         r.sumY,          r.nPairs,    r.varX,       r.pearsonR,  r.pearsonP,
      r.pearsonLow,   r.pearsonHigh,   r.slope,     r.intercept,  r.slopeLow,  r.slopeHigh,
      r.interceptLow, r.interceptHigh, r.tCritical, r.residualSd, r.spearmanR, r.spearmanP,
      r.spearmanLow,  r.spearmanHigh,  r.pairedT,   r.pairedP,    r.wilcoxonZ, r.wilcoxonP,
      r.mannWhitneyZ, r.mannWhitneyP,  r.unpairedT, r.unpairedP};
  std::array<uint64_t, 30> bits{};
  for (std::size_t i = 0; i < 28; ++i) bits[i] = std::bit_cast<uint64_t>(fields[i]);
  bits[28] = static_cast<uint64_t>(r.unpairedNx);
  bits[29] = static_cast<uint64_t>(r.unpairedNy);
  return bits;
}

// The table in the form of its source, for recording a new case.
std::string asInitializer(const std::array<uint64_t, 30>& bits) {
  std::string text = ".bits = {";
  char hex[32];
  for (std::size_t i = 0; i < bits.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%s0x%016llx", i == 0 ? "" : ", ",
                  static_cast<unsigned long long>(bits[i]));
    text += hex;
  }
  return text + "}";
}

const LockCase kLockCases[] = {
    {.name = "measured, every row kept",
     .rows = 400,
     .bits = {0x40ba54ffffffffff, 0x40c019f851eb851f, 0x4079000000000000, 0x40578af40aa19153,
              0x3fecb67ed509910a, 0x22503d0aa7809baa, 0x3fec0ad8259d4a43, 0x3fed466289e79a1e,
              0x3feb8f3e89c7dfdc, 0x4018622c60b4e4f8, 0x3feb15443504ffb6, 0x3fec0938de8ac002,
              0x401739c17e9a3016, 0x40198a9742cf99da, 0x3fff5c28f5c28f5c, 0x3ff78fb538dc04b1,
              0x3fec2551ac2d3a35, 0x25008c4a9f722b12, 0x3feb5e5052946c64, 0x3fecccb94c212dff,
              0xc03184831639ce65, 0x356b15887ebf19dc, 0xc02bb0d6b20146d8, 0x3708333a53cf00a5,
              0xc019781cdc699e34, 0x3dea7109d2f56e94, 0xc01751387828f8b7, 0x3e4174dc39003a84,
              0x0000000000000190, 0x0000000000000190}},
    {.name = "measured, 5000 full rows",
     .rows = 5000,
     .bits = {0x40f54944f5c28f60, 0x40f994bf3333332a, 0x40b3880000000000, 0x405622fe64beb215,
              0x3fecafbc58cad878, 0x0000000000000000, 0x3fec8201ba5012f5, 0x3fecdb3f4429f236,
              0x3fecb1d2c5ee256f, 0x4015472f8acc374a, 0x3fec93199e1ad669, 0x3fecd08bedc17475,
              0x4014fb175b2e9eeb, 0x40159347ba69cfa9, 0x3fff5c28f5c28f5c, 0x3ff45e756d582057,
              0x3fec4a2cbcc38a2f, 0x0000000000000000, 0x3fec1752c9afc4b7, 0x3fec7a97ead9b9bb,
              0xc04dd28e40758f8e, 0x0000000000000000, 0xc047ea47d15d38b5, 0x0000000000000000,
              0xc034ff28cf1aaafe, 0x2bc336e7603989c7, 0xc03395a9a03beed3, 0x2eaeefdc5a0f4263,
              0x0000000000001388, 0x0000000000001388}},
    {.name = "integers with long ties, 6000 rows",
     .rows = 6000,
     .shape = Shape::kIntegers,
     .bits = {0x40e0054000000000, 0x40e0002000000000, 0x40b7700000000000, 0x40278a63bfa00bed,
              0xbf89b98f6beb8056, 0x3fd52962f3b500ac, 0xbfa36183767a5c72, 0x3f8a1b5dae5b4e09,
              0xbff1527514d95c92, 0x4026c36ca356d649, 0xbff17d358a24c130, 0xbff127b49f8df7f4,
              0x4026a0ed6839d5e5, 0x4026e5ebde73d6ad, 0x3fff5c28f5c28f5c, 0x3ff6a409eebad9d7,
              0xbf89a8d815e0833a, 0x3fd53d85f0b9fbc4, 0xbfa35d56fe05bbab, 0x3f8a2c14fe57a995,
              0x3fbbbd8840ae308e, 0x3fed3d2352ffd800, 0xbfc4ab043b436fd9, 0x3febe529c699aae5,
              0x3fbb2c572cb031ab, 0x3fed4b81707b39a7, 0x3fbbe9fe7a980fad, 0x3fed38b705bd3b1e,
              0x0000000000001770, 0x0000000000001770}},
    {.name = "empty cells in either column",
     .rows = 300,
     .emptyShare = 0.1,
     .bits = {0x40af6323d70a3d72, 0x40b2e0d47ae147b1, 0x406dc00000000000, 0x405322f5629f2d33,
              0x3fec2810c9a6ba53, 0x2fd7dab2318ac77e, 0x3feb1f37aa9b1caf, 0x3fecfb9c220755be,
              0x3fedcd6bb58f6ebd, 0x401256c1017fc542, 0x3fed4db61211f3b3, 0x3fee4d21590ce9c7,
              0x4011275e887ca77c, 0x401386237a82e308, 0x3fff5c28f5c28f5c, 0x3ff1241143b27fef,
              0x3fecac44a534cd75, 0x2e65bd1ce09fafb1, 0x3febc4806c4001f2, 0x3fed649ef20d19d8,
              0xc02939eaa9b9a568, 0x3a37d862298e0f5a, 0xc024c04ec0bb19d6, 0x3ad8c60d0b5f7e14,
              0xc01317d2eb16ee07, 0x3ebe692acf36f462, 0xc013ab2dd2e0cfb1, 0x3eb3a8ed363923b2,
              0x000000000000010c, 0x000000000000010c}},
    {.name = "negatives on linear axes",
     .rows = 350,
     .negativeShare = 0.3,
     .bits = {0x40a250851eb851ea, 0x40a0038000000000, 0x4075e00000000000, 0x4076ed63f8456f78,
              0xbf724fceb47280dd, 0x3feddfe6e6de45fc, 0xbfbbf7e298e3e5ff, 0x3fb9b45949e41a1b,
              0xc0509ae9e01bfa0c, 0x407c2bbc76a3a408, 0xc0525979f4732879, 0xc04db8b39789973e,
              0x4073556449d5d872, 0x4082810a51b8b7cf, 0x3fff5c28f5c28f5c, 0x4093e722a49647b1,
              0x3fa85deb2a375ab5, 0x3fd7fb58dd0cd378, 0xbfad7434af0e3542, 0x3fc369cfa664750c,
              0x3fe123fa4da1f84b, 0x3fe2f625c04fc3a2, 0xbff39553d9a7e486, 0x3fcc48b212e9d74b,
              0xbfe1972c0cdda193, 0x3fe2a4067c45d05d, 0x3fe12dab55b34ca5, 0x3fe2ee16412aa304,
              0x000000000000015e, 0x000000000000015e}},
    {.name = "negatives dropped by log axes",
     .rows = 350,
     .negativeShare = 0.3,
     .xAxisLog = 1,
     .yAxisLog = 1,
     .bits = {0x40a4feeb851eb853, 0x40a905bd70a3d70f, 0x4063600000000000, 0x40582c55a58b46ef,
              0x3fed00a70fbd52f5, 0x33d0817fcd99dc83, 0x3febf397fd31c2c2, 0x3fedca6f8c76a335,
              0x3febdb873d3b8f90, 0x40164765ff89f13e, 0x3feb24bccf723335, 0x3fec9251ab04ebeb,
              0x40148050d7c3a5ba, 0x40180e7b27503cc2, 0x3fff5c28f5c28f5c, 0x3ff63a2bffb102ce,
              0x3fec515a109d7090, 0x352748406670c957, 0x3feb0bd15ff95738, 0x3fed472ceda6fa52,
              0xc023e486bd306e88, 0x3c47fe21cd9813cb, 0xc020ad3ff233f8f3, 0x3c95b559e973cb0c,
              0xbfe1972c0cdda193, 0x3fe2a4067c45d05d, 0x3fe12dab55b34ca5, 0x3fe2ee16412aa304,
              0x000000000000015e, 0x000000000000015e}},
    {.name = "range filters",
     .rows = 320,
     .outlierShare = 0.05,
     .maxX = 12.5,
     .maxY = 20.0,
     .bits = {0x40852e28f5c28f5c, 0x4091680a3d70a3d9, 0x4056800000000000, 0x40226efb782d962e,
              0x3fe11e3f32574a02, 0x3e6dff064ddabcc6, 0x3fd798a8c8ce7d0b, 0x3fe56080c926b976,
              0x3ff8af834c90d54b, 0x3fe849f8aa17d420, 0x3ff5b70d31d322ae, 0x3ffba7f9674e87e8,
              0xbfe7e9dafff05346, 0x40021f731507fee2, 0x3fffae147ae147ae, 0x40057c0b3c222e5a,
              0x3fe0091a8d7b36f9, 0x3ea06a2328a8204d, 0x3fd4fef78aaa4434, 0x3fe4882756c3d327,
              0xc02b16d788c562e4, 0x3b3d744d49e82927, 0xc0203a3fdb3735f5, 0x3cc1ae3dcb59c674,
              0xc010e2f99518e8eb, 0x3ef96df59eeb02bb, 0xbfda5866298695ba, 0x3fe5c89e8d6a8f5e,
              0x0000000000000140, 0x0000000000000140}},
    {.name = "data logarithms",
     .rows = 330,
     .emptyShare = 0.02,
     .xDataLog = 1,
     .yDataLog = 1,
     .bits = {0x4077409f50290ac9, 0x407989757d26844b, 0x4073c00000000000, 0x3fb386de76cf6702,
              0x3feab1fc26353f41, 0x2ed184d398615966, 0x3fe9834a42d20126, 0x3febada7649e47c8,
              0x3fe3cf6602d3b46c, 0x3fe20d96459b6dbc, 0x3fe2ed92e4e0abbe, 0x3fe4b13920c6bd1a,
              0x3fe0fc8529b8b254, 0x3fe31ea7617e2924, 0x3fff5c28f5c28f5c, 0x3fb1a61b5c8f0614,
              0x3fec39e88fec93fa, 0x2a5afcc389e57268, 0x3feb5ba9a3a16503, 0x3fecf0bb5521f158,
              0xc029d890ed28ab96, 0x39a8a5050e7d4713, 0xc0288fe29dff1402, 0x38e307d9bab4d506,
              0xc016144e8c313056, 0x3e6237a956b408a0, 0xc0137ac0823ff7c0, 0x3eb7b02174ee4f2c,
              0x0000000000000144, 0x0000000000000141}},
    {.name = "x logarithm, every row kept",
     .rows = 300,
     .xDataLog = 1,
     .bits = {0x4075bf21e298a8cd, 0x40b8533d70a3d70e, 0x4072c00000000000, 0x3fb7a8839df4bac1,
              0x3fe978eca53f3db0, 0x3230795dc5db7cb7, 0x3fe80361259537e6, 0x3feab0b17d9ad7dc,
              0x4040f5bd0011da8f, 0xc032955a0bed4721, 0x403f973c5022b8ba, 0x40421fdbd81258c1,
              0xc035602ab0bef8f0, 0xc02f9512ce372aa4, 0x3fff5c28f5c28f5c, 0x4018fc5b84c9e9a7,
              0x3fec9e1e3f11cb4c, 0x2a0ff24d21bce559, 0x3febcf711019b525, 0x3fed46c85a520e29,
              0xc04549de9afc6ac0, 0x2550766d4b9d1b61, 0xc02e0662fe79c4ea, 0x3582358345ed3c2e,
              0xc0136caec9cf232e, 0x3eb415062b882f7b, 0xc0140d50bd829100, 0x3ea7c08a8af50173,
              0x000000000000012c, 0x000000000000012c}},
    {.name = "perturbed by 10 percent",
     .rows = 310,
     .perturbPercent = 10.0,
     .bits = {0x40b4415b35aaa017, 0x40b90da24a0afc7c, 0x4073600000000000, 0x4057290f27a911ab,
              0x3feaeb5d44de4dd5, 0x2e97462f0c2f7d86, 0x3fe9c5012b83a69c, 0x3febdf47f2941101,
              0x3feb8d7e541ae95f, 0x401925bf3ac599b6, 0x3feae03bd56d3928, 0x3fec3ac0d2c89996,
              0x401783f53134a96a, 0x401ac78944568a02, 0x3fff5c28f5c28f5c, 0x3ffd36248b26cf58,
              0x3fea7bc0701266fc, 0x2fa27300c8502f4f, 0x3fe93f06fd6fe6ae, 0x3feb830161240ed4,
              0xc02abc72c5f76e24, 0x39571c67b6a4b433, 0xc02643fd58d65c9e, 0x3a1b87cd3c979c6b,
              0xc0172eac6f9398a4, 0x3e3d3e16f2b9ccac, 0xc0165cfe8b101bb1, 0x3e625b5b035c7c6f,
              0x0000000000000136, 0x0000000000000136}},
    {.name = "perturbed integers",
     .rows = 200,
     .shape = Shape::kIntegers,
     .perturbPercent = 25.0,
     .bits = {0x408f59f0a7087000, 0x4090d1edc220b800, 0x4069000000000000, 0x4027f8984b967012,
              0xbfb87e6fcc739b64, 0x3fc6c07110f45304, 0xbfcd9cee32f4355f, 0x3fa658750844145e,
              0xc000c2092d9eafac, 0x402fc7ba3008c381, 0xc002c1fe17200368, 0xbffd8428883ab7e0,
              0x402cbc463996a690, 0x40316997133d7039, 0x3fff5c28f5c28f5c, 0x4018ea436384bf19,
              0xbfba339e3b26431a, 0x3fc31acc709dd0d8, 0xbfce6d8ad673c7aa, 0x3fa2e6deb85daf95,
              0xbfef118603d7c5f6, 0x3fd54c4d45425e32, 0xbff1f21769c87167, 0x3fd0c51c78ad44da,
              0xbfe88cf3db8e32ba, 0x3fdc597082fda7a7, 0xbfe969d65cecbac6, 0x3fdb5d5340bae59c,
              0x00000000000000c8, 0x00000000000000c8}},
    {.name = "wide exponents, signed zeros",
     .rows = 500,
     .shape = Shape::kWideExponent,
     .negativeShare = 0.5,
     .bits = {0xc3d7aba13f801b6f, 0xc3d5b31f9510e568, 0x4076700000000000, 0x47145a697800e1d1,
              0xbf8fad443d540ae2, 0x3fe8a5d4bc345c72, 0xbfbe68adbaba8a93, 0x3fb69313c4c9dcb5,
              0xbfa2a8ee8daddd6b, 0xc35016cba7f60340, 0xbfbed38329564400, 0x3fa855293750cd29,
              0xc35c46fa6cae7628, 0xc32f34e719ec82bc, 0x3fff5c28f5c28f5c, 0x437d41883b6af58c,
              0x3fa41a596e069cac, 0x3fdd54fbde24d46c, 0xbfb0837d54737d81, 0x3fc23364940c0d20,
              0xbfc2348d18a47de1, 0x3fec62228181871c, 0xbfe2c5b1fa4fffa5, 0x3fe1d6a22124c675,
              0xbff50b78c7672b18, 0x3fc81dc816bc8284, 0x3fe39188927aad87, 0x3fe1500a3f6b0dd2,
              0x00000000000001f4, 0x00000000000001f4}},
    {.name = "wide exponents, 3000 rows",
     .rows = 3000,
     .shape = Shape::kWideExponent,
     .emptyShare = 0.01,
     .negativeShare = 0.2,
     .bits = {0xc3de27e4ce837c02, 0xc3e8cc2f6b8fd95e, 0x4098f00000000000, 0x46f2d6aa58461bb2,
              0xbf7713d6fd96801a, 0x3fea4e3ab6fe2cd3, 0xbfabfff3ea71122c, 0x3fa63e8c7ca35a2a,
              0xc058139cb4287635, 0xc39d9cab928374ce, 0xc059422b4b090146, 0xc056e50e1d47eb24,
              0xc3a91646d84ff699, 0xc3821992e8cdf8d4, 0x3fff5c28f5c28f5c, 0x43da21858213949f,
              0xbfa505ee9398cb69, 0x3fb9de5faf0b0cf8, 0xbfb706d1023ce958, 0x3f806e90bb297367,
              0x3ff1639192ff77ba, 0x3fd1bf0be4837a16, 0xbff6281007c9cb86, 0x3fc5436728279b27,
              0xbfd809c0af6bb3d8, 0x3fe6a1873f9fed67, 0x3ffdfab58648172e, 0x3faf3e190843f170,
              0x0000000000000b95, 0x0000000000000b9e}},
    {.name = "y mostly equals x",
     .rows = 260,
     .equalShare = 0.9,
     .bits = {0x40b102e8f5c28f5b, 0x40b16007ae147add, 0x4070400000000000, 0x40538a7539d2530f,
              0x3fef813b9db452e6, 0x1725bf464ce1cd2f, 0x3fef5e768da83e13, 0x3fef9c90869e2f86,
              0x3fef874639b2bdcd, 0x3fe35c1c14d94c40, 0x3fef7229298eb8db, 0x3fef9c6349d6c2bf,
              0x3fe1cc646b42bdec, 0x3fe4ebd3be6fda94, 0x3fff5c28f5c28f5c, 0x3fc7f2c9dcb8b3ae,
              0x3fef6c01c517e8e7, 0x18f02c02b6072bc6, 0x3fef437b9730ff28, 0x3fef8be1e0e18a46,
              0xc00dd1cef0df0d02, 0x3f2f22c128d634fa, 0xc00d5f206e2f5d42, 0x3f2f9ca5366dbdf0,
              0xbfe1adf120e18119, 0x3fe2946acc918fe5, 0xbfddc6b9fa565b97, 0x3fe48ad015ec5250,
              0x0000000000000104, 0x0000000000000104}},
    {.name = "y always equals x",
     .rows = 40,
     .shape = Shape::kIntegers,
     .equalShare = 1.0,
     .bits = {0x406ac00000000000, 0x406ac00000000000, 0x4044000000000000, 0x402ba56a56a56a55,
              0x3feffffffff24190, 0x197d554c0393acc8, 0x3fefffffffe5d1a2, 0x3feffffffff8c8fb,
              0x3ff0000000000000, 0x0000000000000000, 0x3ff0000000000000, 0x3ff0000000000000,
              0x0000000000000000, 0x0000000000000000, 0x40002b020c49ba5e, 0x0000000000000000,
              0x3ff0000000000000, 0x197d554bf8d2e70a, 0x3ff0000000000000, 0x3ff0000000000000,
              0x0000000000000000, 0x3ff0000000000000, 0x0000000000000000, 0x3ff00000080d9597,
              0x3f73b4f6b099d01e, 0x3fefe08d730d47a5, 0x0000000000000000, 0x3ff0000000000000,
              0x0000000000000028, 0x0000000000000028}},
    {.name = "numbers after the last data row",
     .rows = 300,
     .numbersBelowLastDataRow = true,
     .bits = {0x40b3a2c28f5c28f2, 0x40b7a7a66666666a, 0x4072400000000000, 0x4052bcb487281dad,
              0x3fec29a3d205d8b2, 0x2c31b78842b4d20f, 0x3feb3dd1029a2e2b, 0x3fecea3050a03b85,
              0x3fedbf8419b21b2e, 0x4012f0adc10b3408, 0x3fed4b23a36d0008, 0x3fee33e48ff73654,
              0x4011d876eac720a4, 0x401408e4974f476c, 0x3fff5c28f5c28f5c, 0x3ff12061c86d63e0,
              0x3fec807640b6471a, 0x2b0ee24b3d415727, 0x3feba7f9d5e8d421, 0x3fed30c9a9a09822,
              0xc02d14cec1119cb3, 0x38878f19dd421b24, 0xc0279b96b1d7c277, 0x39683095409f4136,
              0xc0136caec9cf232e, 0x3eb415062b882f7b, 0xc0140d50bd829100, 0x3ea7c08a8af50173,
              0x000000000000012c, 0x000000000000012c}},
    {.name = "a point deleted",
     .rows = 300,
     .deletedPoint = 17,
     .bits = {0x40b434b0a3d70a3b, 0x40b8448000000004, 0x4072b00000000000, 0x405359122dd7cf16,
              0x3fec3944bd8b1fe8, 0x2b84ea3fef9378a6, 0x3feb53f30b937530, 0x3fecf4e02da90cb6,
              0x3fed9fee9c59729c, 0x40130c08641e9ab4, 0x3fed2b204027bfd4, 0x3fee14bcf88b2564,
              0x4011f0c13857b36b, 0x4014274f8fe581fd, 0x3fff5c28f5c28f5c, 0x3ff1ad2b68af76fe,
              0x3fec9b936c6d1a82, 0x2a2afa13dd61e316, 0x3febcbf2df6d1280, 0x3fed44f85eebf637,
              0xc02cd5225e2d986b, 0x389605fc5609efb7, 0xc027899ad29ad68a, 0x397259fe4dd427f5,
              0xc0136caec9cf232e, 0x3eb415062b882f7b, 0xc0140d50bd829100, 0x3ea7c08a8af50173,
              0x000000000000012c, 0x000000000000012c}},
    {.name = "least-squares ratio",
     .rows = 280,
     .emptyShare = 0.05,
     .varianceRatio = 1e-10,
     .bits = {0x40b1090a3d70a3db, 0x40b46c828f5c28f3, 0x406ee00000000000, 0x4054ca9773efe96a,
              0x3fec3ca873eba13b, 0x2f04da755a3a95d5, 0x3feb3e4a11c98a71, 0x3fed088d58b27f00,
              0x3fe8324fd956a2ca, 0x401f4537f4a5bb84, 0x3fe694bdd856ea0e, 0x3fe9cfe1da565b86,
              0x401b42578ae644bb, 0x4021a40c2f329927, 0x3fff5c28f5c28f5c, 0x400d793aba43d8e7,
              0x3feb6aff5759f794, 0x310bf69751ca6ad7, 0x3fea3a927e96bb8e, 0x3fec60991b61c1f6,
              0xc029b0d1e660752e, 0x3a034e369d936379, 0xc025967c0fb3878b, 0x3a72362946b29e45,
              0xc013a9b556576ad2, 0x3eadadf518a092c8, 0xc0115655ac992e32, 0x3ef2819754876b0b,
              0x0000000000000107, 0x0000000000000108}},
    {.name = "large ratio",
     .rows = 280,
     .negativeShare = 0.1,
     .varianceRatio = 1e10,
     .bits = {0x40af88147ae147b3, 0x40b2af7ffffffffd, 0x4071800000000000, 0x4068caa52c5c860d,
              0x3fc6d3aef8ab939a, 0x3f667f1b5ebf6cd5, 0x3faff507b629fa9d, 0x3fd287463b5358f7,
              0x40178b88426bcdd1, 0xc050f0d7d8bfa4f0, 0x4014d2560a0718fb, 0x401a44ba7ad082a7,
              0xc0545e338a493151, 0xc04b06f84e6c311e, 0x3fff5c28f5c28f5c, 0x40546db779d489b7,
              0x3fe09dd3db3c5850, 0x3bc72cf1099cacc1, 0x3fdb66021f3896b8, 0x3fe332f2f5875f0d,
              0xc0034e4ff1841c6c, 0x3f90d9dfedbca116, 0xc01d67c0b758dceb, 0x3d4b9eea042b5514,
              0xc010e9cd24cca105, 0x3ef8b012c3996b86, 0xc0018091350a8ee2, 0x3f9dcca18cc93431,
              0x0000000000000118, 0x0000000000000118}},
    {.name = "four rows",
     .rows = 4,
     .shape = Shape::kIntegers,
     .bits = {0x4036000000000000, 0x4039000000000000, 0x4010000000000000, 0x4033000000000000,
              0xbfecd8e5bd831bb7, 0x3fb938d213dfee94, 0xbfefef2c7b7cd0e0, 0x3fdc8ea48038a7d7,
              0xbfeb48b33278c473, 0x4025e0fd99598388, 0xbff507b8c0031c0d, 0xbfd903e9c9d6a197,
              0x401f6fb9bcc18126, 0x402c0a1e5452467d, 0x40113645a1cac083, 0x3fe9ed0478b9f315,
              0xbfee5b9d136c2369, 0x3faa462ec941c6c8, 0xbfeff771a2ff8749, 0x3fc1ffb12ad3612e,
              0xbfc834ab6b74e37d, 0x3feb96272f63dabc, 0xbfc75e9746a0b098, 0x3feb5d3e1e57caa1,
              0xbfc279a74590331d, 0x3fec53d60d85daa3, 0xbfd0a604d815eb72, 0x3fe9b756287a8f52,
              0x0000000000000004, 0x0000000000000004}},
    {.name = "five rows, one empty",
     .rows = 5,
     .emptyShare = 0.2,
     .bits = {0x405238f5c28f5c28, 0x4055e00000000000, 0x4010000000000000, 0x4058f586e51a59e5,
              0x3fee50e8fa32d4c0, 0x3faaf1705cd14c88, 0xbfc39d7a4b306b49, 0x3feff738642a2f73,
              0x3ff229f905ee30a9, 0x3ff301df22a71a00, 0x3fe7a14269bc86ca, 0x3ff88350d6fe1ded,
              0xc01b44692ed53142, 0x402262ac60145f21, 0x40113645a1cac083, 0x3ff98900c1707f50,
              0x3fefffffffffb9a2, 0x3ddc099bffec82d2, 0x3feffffffff22576, 0x3feffffffffffe9b,
              0xbfffd60e58bd183b, 0x3fc203016850cfb1, 0xbff75e9746a0b098, 0x3fc272c13790177f,
              0xbfd783ddb1a48e37, 0x3fe6d3612c08ea72, 0xbfe48b1baffb4a4a, 0x3fe15e6519b1d496,
              0x0000000000000004, 0x0000000000000005}},
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class PairStatisticsLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(PairStatisticsLockTest, EveryFieldKeepsItsBits) {
  const LockCase& c = GetParam();
  const std::array<uint64_t, 30> actual = resultBits(computeCase(c));
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i], c.bits[i]) << c.name << ", field " << i;
  }
  if (actual != c.bits) ADD_FAILURE() << c.name << ": " << asInitializer(actual);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PairStatisticsLockTest, ::testing::ValuesIn(kLockCases));

// One column of a Calc-All worksheet: its values drawn as the lock cases draw them.
struct SheetColumn {
  Shape shape;
  double emptyShare;
  double negativeShare;
};

constexpr int kSheetRows = 700;
const SheetColumn kSheetColumns[] = {
    {Shape::kMeasured, 0.02, 0.0},      {Shape::kMeasured, 0.0, 0.0},
    {Shape::kIntegers, 0.05, 0.0},      {Shape::kWideExponent, 0.0, 0.5},
    {Shape::kMeasured, 0.3, 0.1},       {Shape::kIntegers, 0.0, 0.0},
    {Shape::kWideExponent, 0.01, 0.2},
};
constexpr int kSheetColumnCount = static_cast<int>(std::size(kSheetColumns));

Worksheet calcAllWorksheet() {
  Worksheet sheet = makeStatsWorksheet(kSheetRows, kSheetColumnCount);
  CaseRandom random{4242};
  LockCase draw;
  for (std::size_t c = 0; c < std::size(kSheetColumns); ++c) {
    draw.emptyShare = kSheetColumns[c].emptyShare;
    draw.negativeShare = kSheetColumns[c].negativeShare;
    for (std::size_t r = 0; r < static_cast<std::size_t>(kSheetRows); ++r) {
      sheet.values[c][r] = cellValue(draw, shapedValue(kSheetColumns[c].shape, random), random);
    }
  }
  // A NaN cell, which ranks apart from every value, and a long run of cells equal across two
  // columns.
  sheet.values[4][123] = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t r = 200; r < 260; ++r) sheet.values[5][r] = sheet.values[2][r] = 7.0;
  sheet.lastDataRow = static_cast<int16_t>(kSheetRows - 1);
  return sheet;
}

// The pair (a, b) of sheet on a worksheet of its own that holds only those two columns, so
// that nothing made for other pairs can reach it.
std::array<uint64_t, 30> pairAlone(const Worksheet& sheet, const AnalysisSettings& settings,
                                   int a, int b) {
  Worksheet alone = makeStatsWorksheet(sheet.rowCount, 2);
  alone.values[0] = sheet.values[static_cast<std::size_t>(a)];
  alone.values[1] = sheet.values[static_cast<std::size_t>(b)];
  alone.lastDataRow = sheet.lastDataRow;
  Perturbation perturbation;
  PairSample sample;
  PairResult result;
  extractPair(alone, sample, perturbation, settings, 0, 1);
  computePairStatistics(alone, sample, settings, result, 0, 1);
  return resultBits(result);
}

std::array<uint64_t, 30> pairInSheet(Worksheet& sheet, const AnalysisSettings& settings, int a,
                                     int b) {
  Perturbation perturbation;
  PairSample sample;
  PairResult result;
  extractPair(sheet, sample, perturbation, settings, static_cast<int16_t>(a),
              static_cast<int16_t>(b));
  computePairStatistics(sheet, sample, settings, result, static_cast<int16_t>(a),
                        static_cast<int16_t>(b));
  return resultBits(result);
}

// Every pair a < b in order on one worksheet, as Calc All runs them, so that each column
// serves several pairs from what was made for the first: each pair keeps the bits it has
// alone, with and without a range filter.
TEST(PairStatisticsCalcAll, ReusedColumnsGiveEveryPairItsOwnBits) {
  Worksheet sheet = calcAllWorksheet();
  for (const double maxX : {1000000.0, 12.5}) {
    AnalysisSettings settings;
    settings.maxX = maxX;
    for (int a = 0; a < kSheetColumnCount; ++a) {
      for (int b = a + 1; b < kSheetColumnCount; ++b) {
        EXPECT_EQ(pairInSheet(sheet, settings, a, b), pairAlone(sheet, settings, a, b))
            << "pair " << a << ", " << b << ", maxX " << maxX;
      }
    }
  }
}

// A worksheet built by hand may change its cells between two pairs: what was made from the
// old cells is not used for the new ones.
TEST(PairStatisticsCalcAll, ChangedCellsAreSeenByTheNextPair) {
  Worksheet sheet = calcAllWorksheet();
  const AnalysisSettings settings;
  const std::array<uint64_t, 30> before = pairInSheet(sheet, settings, 1, 2);
  sheet.values[2][40] += 3.0;
  const std::array<uint64_t, 30> after = pairInSheet(sheet, settings, 1, 2);
  EXPECT_EQ(after, pairAlone(sheet, settings, 1, 2));
  EXPECT_NE(after[26], before[26]) << "unpairedT follows the changed mean";
  const std::array<uint64_t, 30> full = pairInSheet(sheet, settings, 2, 6);
  std::vector<double>& column = sheet.values[6];
  *std::find_if(column.begin(), column.end(), [](double v) { return v != kEmptyCell; }) =
      kEmptyCell;
  const std::array<uint64_t, 30> emptied = pairInSheet(sheet, settings, 2, 6);
  EXPECT_EQ(emptied, pairAlone(sheet, settings, 2, 6));
  EXPECT_EQ(emptied[29], full[29] - 1) << "unpairedNy counts one cell less";
}

// The rank correlation of every pair of the Calc-All worksheet, its pairs ranked once by
// sorting them and once in the columns' cached order: the bits agree wherever the kept pairs
// are found as rows of the columns (a range filter or a point deletion only leaves rows out;
// NaN cells), and pairs whose values extraction transformed or perturbed are never found so.
TEST(PairStatisticsCalcAll, ColumnOrderRanksThePairsAsTheSortsDo) {
  struct Variant {
    const char* name;
    double maxX;
    int16_t xDataLog;
    double perturbPercent;
    bool deletePoint;
    bool foundAsRows;  // expectation: the reason the path is or is not taken
  };
  const Variant variants[] = {
      {"every row", 1000000.0, 0, 0.0, false, true},
      {"range filter", 12.5, 0, 0.0, false, true},
      {"a deleted point", 1000000.0, 0, 0.0, true, true},
      {"x data logarithm", 1000000.0, 1, 0.0, false, false},
      {"perturbed", 1000000.0, 0, 10.0, false, false},
  };
  Worksheet sheet = calcAllWorksheet();
  // NaNs of one column are equal keys that still rank apart, in the order the ranking meets
  // them: several of them in a y column must not take their ranks in row order.
  for (std::size_t r = 10; r < 100; r += 10) {
    sheet.values[6][r] = std::numeric_limits<double>::quiet_NaN();
  }
  const std::size_t rows = static_cast<std::size_t>(sheet.rowCount);
  for (const Variant& v : variants) {
    AnalysisSettings settings;
    settings.maxX = v.maxX;
    settings.xDataLog = v.xDataLog;
    settings.randomizePercent = v.perturbPercent;
    Perturbation perturbation;
    perturbation.bootstrapActive = v.perturbPercent > 0.0 ? 1 : 0;
    for (int a = 0; a < kSheetColumnCount; ++a) {
      for (int b = a + 1; b < kSheetColumnCount; ++b) {
        PairSample sample;
        extractPair(sheet, sample, perturbation, settings, static_cast<int16_t>(a),
                    static_cast<int16_t>(b));
        if (v.deletePoint && sample.pointCount > 0) {
          const auto middle = static_cast<std::ptrdiff_t>(sample.pointCount / 2);
          sheet.pointX.erase(sheet.pointX.begin() + middle);
          sheet.pointY.erase(sheet.pointY.begin() + middle);
          sheet.pointX.push_back(kEmptyCell);
          sheet.pointY.push_back(kEmptyCell);
          --sample.pointCount;
        }
        if (sample.pointCount < 4) continue;
        ColumnSummary summaryX, summaryY;
        ASSERT_TRUE(refreshColumnSummary(sheet.values[static_cast<std::size_t>(a)],
                                         sheet.rowCount, summaryX));
        ASSERT_TRUE(refreshColumnSummary(sheet.values[static_cast<std::size_t>(b)],
                                         sheet.rowCount, summaryY));
        std::vector<double> rowRanksX(rows), rowRanksY(rows);
        const bool foundAsRows =
            markKeptRows(sheet.values[static_cast<std::size_t>(a)],
                         sheet.values[static_cast<std::size_t>(b)], sheet.rowCount,
                         sheet.pointX, sheet.pointY, sample.pointCount, rowRanksX);
        EXPECT_EQ(foundAsRows, v.foundAsRows) << v.name << ", pair " << a << ", " << b;
        if (!foundAsRows) continue;
        PairResult sorted, ordered;
        spearmanCorrelation(sheet.pointX, sheet.pointY, sample.pointCount, obtainWorkArray,
                            sheet.workX, sheet.workY, sorted);
        const KeptRows kept{&summaryX, &summaryY, rowRanksX, rowRanksY};
        spearmanCorrelation(sheet.pointX, sheet.pointY, sample.pointCount, obtainWorkArray,
                            sheet.workX, sheet.workY, ordered, &kept);
        EXPECT_EQ(std::bit_cast<uint64_t>(ordered.spearmanR),
                  std::bit_cast<uint64_t>(sorted.spearmanR))
            << v.name << ", pair " << a << ", " << b;
        EXPECT_EQ(std::bit_cast<uint64_t>(ordered.spearmanP),
                  std::bit_cast<uint64_t>(sorted.spearmanP))
            << v.name << ", pair " << a << ", " << b;
      }
    }
  }
}

}  // namespace
