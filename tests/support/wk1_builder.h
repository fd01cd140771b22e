// Writes Lotus 1-2-3 Release 2 worksheet bytes record by record, for tests and for the
// bundled example worksheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Cell records carry this format byte unless told otherwise (the default display format).
inline constexpr uint8_t kDefaultCellFormat = 0xFF;

// Appends records to bytes; every record gets its true length field.
struct Wk1Builder {
  std::vector<uint8_t> bytes;

  Wk1Builder& beginningOfFile(int16_t version = 0x0406);
  // Range from column 0, row 0 to the given end column and end row.
  Wk1Builder& range(int16_t endColumn, int16_t endRow);
  Wk1Builder& blankCell(int16_t column, int16_t row);
  Wk1Builder& integerCell(int16_t column, int16_t row, int16_t value);
  Wk1Builder& numberCell(int16_t column, int16_t row, double value);
  // text includes the alignment prefix; the closing NUL is added.
  Wk1Builder& labelCell(int16_t column, int16_t row, const std::string& text);
  // The formula's bytes are opaque here; value is its stored current value.
  Wk1Builder& formulaCell(int16_t column, int16_t row, double value,
                          const std::vector<uint8_t>& formula = {0x01, 0x00, 0x03});
  // Any record: opcode, body, and the length field (the body's size unless given).
  Wk1Builder& record(uint16_t opcode, const std::vector<uint8_t>& body);
  Wk1Builder& record(uint16_t opcode, int16_t length, const std::vector<uint8_t>& body);
  Wk1Builder& endOfFile();

  // Little-endian field writers, also for hand-made damaged records.
  Wk1Builder& put16(int16_t value);
  Wk1Builder& putDouble(double value);
  Wk1Builder& putBytes(const std::vector<uint8_t>& more);

 private:
  Wk1Builder& cellHeader(uint16_t opcode, int16_t bodyLength, int16_t column, int16_t row);
};

// Writes the bytes to path in binary; false when the file cannot be written.
bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The whole file at path, or empty when it cannot be read.
std::vector<uint8_t> readBytesFromFile(const std::string& path);

// The bundled example examples/GLUCOSE.WK1: glucose of 60 patient samples by a reference
// method and two analysers, with haematocrit; named columns, row labels, a few empty cells.
std::vector<uint8_t> glucoseExampleWorksheet();
