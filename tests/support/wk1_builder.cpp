#include "support/wk1_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

enum : uint16_t {
  kBeginningOfFile = 0x00,
  kEndOfFile = 0x01,
  kRange = 0x06,
  kBlankCell = 0x0C,
  kIntegerCell = 0x0D,
  kNumberCell = 0x0E,
  kLabelCell = 0x0F,
  kFormulaCell = 0x10,
};

constexpr int16_t kCellAddressBytes = 5;  // format, column, row

}  // namespace

Wk1Builder& Wk1Builder::put16(int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
  bytes.push_back(static_cast<uint8_t>(bits >> 8));
  return *this;
}

Wk1Builder& Wk1Builder::putDouble(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return *this;
}

Wk1Builder& Wk1Builder::putBytes(const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

Wk1Builder& Wk1Builder::record(uint16_t opcode, int16_t length, const std::vector<uint8_t>& body) {
  put16(static_cast<int16_t>(opcode));
  put16(length);
  return putBytes(body);
}

Wk1Builder& Wk1Builder::record(uint16_t opcode, const std::vector<uint8_t>& body) {
  return record(opcode, static_cast<int16_t>(body.size()), body);
}

Wk1Builder& Wk1Builder::beginningOfFile(int16_t version) {
  record(kBeginningOfFile, 2, {});
  return put16(version);
}

Wk1Builder& Wk1Builder::range(int16_t endColumn, int16_t endRow) {
  record(kRange, 8, {});
  return put16(0).put16(0).put16(endColumn).put16(endRow);
}

Wk1Builder& Wk1Builder::cellHeader(uint16_t opcode, int16_t bodyLength, int16_t column,
                                   int16_t row) {
  record(opcode, static_cast<int16_t>(kCellAddressBytes + bodyLength), {kDefaultCellFormat});
  return put16(column).put16(row);
}

Wk1Builder& Wk1Builder::blankCell(int16_t column, int16_t row) {
  return cellHeader(kBlankCell, 0, column, row);
}

Wk1Builder& Wk1Builder::integerCell(int16_t column, int16_t row, int16_t value) {
  return cellHeader(kIntegerCell, 2, column, row).put16(value);
}

Wk1Builder& Wk1Builder::numberCell(int16_t column, int16_t row, double value) {
  return cellHeader(kNumberCell, 8, column, row).putDouble(value);
}

Wk1Builder& Wk1Builder::labelCell(int16_t column, int16_t row, const std::string& text) {
  cellHeader(kLabelCell, static_cast<int16_t>(text.size() + 1), column, row);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return *this;
}

Wk1Builder& Wk1Builder::formulaCell(int16_t column, int16_t row, double value,
                                    const std::vector<uint8_t>& formula) {
  const auto formulaLength = static_cast<int16_t>(formula.size());
  cellHeader(kFormulaCell, static_cast<int16_t>(10 + formulaLength), column, row);
  return putDouble(value).put16(formulaLength).putBytes(formula);
}

Wk1Builder& Wk1Builder::endOfFile() {
  return record(kEndOfFile, {});
}

bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::vector<uint8_t> readBytesFromFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  return bytes;
}

namespace {

// The example must come out byte for byte the same on every machine, so it draws from
// mt19937 (whose sequence the standard fixes) and makes its own normal deviates: the sum of
// twelve uniforms minus 6 has mean 0 and variance 1, and needs no library function whose last
// bit could differ between platforms.
struct ExampleRandom {
  std::mt19937 engine{19980901u};

  double uniform() { return static_cast<double>(engine()) / 4294967296.0; }
  double normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }
};

// Analysers report glucose to 0.1 mmol/L.
double tenths(double value) {
  return std::round(value * 10.0) / 10.0;
}

}  // namespace

std::vector<uint8_t> glucoseExampleWorksheet() {
  constexpr int16_t kSamples = 60;
  enum : int16_t { kSample, kReference, kAnalyserA, kAnalyserB, kHaematocrit, kColumns };

  Wk1Builder sheet;
  sheet.beginningOfFile().range(kColumns - 1, kSamples);
  sheet.labelCell(kSample, 0, "'Sample");
  sheet.labelCell(kReference, 0, "^Reference");
  sheet.labelCell(kAnalyserA, 0, "^AnalyserA");
  sheet.labelCell(kAnalyserB, 0, "^AnalyserB");
  sheet.labelCell(kHaematocrit, 0, "^Haematocrit");

  ExampleRandom random;
  for (int16_t row = 1; row <= kSamples; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "'P%03d", row);
    sheet.labelCell(kSample, row, label);

    // A hospital mix: mostly 4 to 8 mmol/L, a diabetic tail up to about 20.
    const double u = random.uniform();
    const double reference = std::max(2.4, 3.6 + 14.0 * u * u * u + 0.5 * random.normal());
    const double haematocrit = std::round(42.0 + 4.5 * random.normal());
    // Analyser A reads 3 % high with a small offset; analyser B is haematocrit-sensitive
    // (0.8 % low per point of haematocrit above 42). Both have a constant and a proportional
    // error.
    const double analyserA =
        1.03 * reference + 0.10 + (0.10 + 0.025 * reference) * random.normal();
    const double analyserB = reference * (0.99 - 0.008 * (haematocrit - 42.0)) +
                             (0.12 + 0.03 * reference) * random.normal();

    if (row == 52) {
      sheet.blankCell(kReference, row);  // the reference sample was lost
    } else {
      sheet.numberCell(kReference, row, tenths(reference));
    }
    if (row != 33) sheet.numberCell(kAnalyserA, row, tenths(analyserA));  // not measured
    if (row == 17) {
      sheet.blankCell(kAnalyserB, row);
    } else if (row == 41) {
      sheet.labelCell(kAnalyserB, row, "'clotted");
    } else {
      sheet.numberCell(kAnalyserB, row, tenths(analyserB));
    }
    sheet.integerCell(kHaematocrit, row, static_cast<int16_t>(haematocrit));
  }
  sheet.endOfFile();
  return sheet.bytes;
}
