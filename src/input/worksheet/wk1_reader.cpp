#include "worksheet/wk1_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "worksheet/file_bytes.h"
#include "worksheet/file_kind.h"

namespace {

// Record opcodes of a Release 2 worksheet that the reader acts on.
enum Opcode : uint16_t {
  kBeginningOfFile = 0x00,
  kEndOfFile = 0x01,
  kRange = 0x06,
  kBlankCell = 0x0C,
  kIntegerCell = 0x0D,
  kNumberCell = 0x0E,
  kLabelCell = 0x0F,
  kFormulaCell = 0x10,
};

// Labels in row 0 name their column with at most this many characters, prefix included.
constexpr std::size_t kNameCharacters = 22;

// The file's bytes and the reading position. All little-endian decoding lives in the three
// readers below; each checks that its bytes are there before it takes them.
struct ByteCursor {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t position;

  std::size_t left() const { return size - position; }
};

bool read16(ByteCursor& in, int16_t& value) {
  if (in.left() < 2) return false;
  const uint8_t* p = in.bytes + in.position;
  value = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  in.position += 2;
  return true;
}

bool readDouble(ByteCursor& in, double& value) {
  if (in.left() < 8) return false;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | in.bytes[in.position + i];
  std::memcpy(&value, &bits, sizeof value);
  in.position += 8;
  return true;
}

// Counts of zero or less consume nothing, as the formula length is a signed field.
bool skipBytes(ByteCursor& in, int count) {
  if (count <= 0) return true;
  if (in.left() < static_cast<std::size_t>(count)) return false;
  in.position += static_cast<std::size_t>(count);
  return true;
}

// The five bytes every cell record starts with; the format byte is not used.
struct CellAddress {
  int16_t column = 0;
  int16_t row = 0;
};

bool readCellAddress(ByteCursor& in, CellAddress& cell) {
  if (in.left() < 1) return false;
  in.position += 1;
  return read16(in, cell.column) && read16(in, cell.row);
}

// Both ends are checked: a column or row of FF FF reads as -1.
bool inRange(const Worksheet& sheet, const CellAddress& cell) {
  return cell.column >= 0 && cell.column < sheet.columnCount && cell.row >= 0 &&
         cell.row < sheet.rowCount;
}

double& cellAt(Worksheet& sheet, const CellAddress& cell) {
  return sheet.values[static_cast<std::size_t>(cell.column)][static_cast<std::size_t>(cell.row)];
}

// Lotus keeps ERR and NA as special non-finite patterns, and some writers store infinities;
// none of them is a measurement, and one of them would make every statistic of its column NaN.
void storeNumber(Worksheet& sheet, const CellAddress& cell, double value) {
  if (!inRange(sheet, cell)) return;
  sheet.lastDataRow = std::max(sheet.lastDataRow, cell.row);
  cellAt(sheet, cell) = std::isfinite(value) ? value : kEmptyCell;
}

bool readBlankCell(ByteCursor& in, Worksheet& sheet) {
  CellAddress cell;
  if (!readCellAddress(in, cell)) return false;
  if (inRange(sheet, cell)) cellAt(sheet, cell) = kEmptyCell;
  return true;
}

bool readIntegerCell(ByteCursor& in, Worksheet& sheet) {
  CellAddress cell;
  int16_t value = 0;
  if (!readCellAddress(in, cell) || !read16(in, value)) return false;
  storeNumber(sheet, cell, value);
  return true;
}

bool readNumberCell(ByteCursor& in, Worksheet& sheet) {
  CellAddress cell;
  double value = 0.0;
  if (!readCellAddress(in, cell) || !readDouble(in, value)) return false;
  storeNumber(sheet, cell, value);
  return true;
}

// The stored current value counts; the formula's bytes are passed over.
bool readFormulaCell(ByteCursor& in, Worksheet& sheet) {
  CellAddress cell;
  double value = 0.0;
  int16_t formulaLength = 0;
  if (!readCellAddress(in, cell) || !readDouble(in, value) || !read16(in, formulaLength) ||
      !skipBytes(in, formulaLength)) {
    return false;
  }
  storeNumber(sheet, cell, value);
  return true;
}

// The text runs up to its NUL. In row 0 its first
// characters, alignment prefix included, become the column's name; an empty text leaves
// the name as it was.
bool readLabelCell(ByteCursor& in, Worksheet& sheet) {
  CellAddress cell;
  if (!readCellAddress(in, cell)) return false;
  const uint8_t* text = in.bytes + in.position;
  const void* nul = std::memchr(text, 0, in.left());
  if (nul == nullptr) return false;
  const std::size_t length = static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - text);
  in.position += length + 1;
  if (!inRange(sheet, cell)) return true;
  sheet.lastLabelledColumn = std::max(sheet.lastLabelledColumn, cell.column);
  cellAt(sheet, cell) = kEmptyCell;
  if (cell.row == 0 && length > 0) {
    sheet.columnNames[static_cast<std::size_t>(cell.column)].assign(
        reinterpret_cast<const char*>(text), std::min(length, kNameCharacters));
  }
  // Below the names, a label's text after its alignment prefix names the row's sample.
  if (cell.row > 0 && length > 1)
    noteRowLabel(sheet.rowLabels, cell.row, cell.column,
                 std::string_view(reinterpret_cast<const char*>(text) + 1, length - 1));
  return true;
}

// Only the end column and end row count; the first range record stands, later ones are
// read and ignored.
bool readRange(ByteCursor& in, Worksheet& sheet, std::string& reason) {
  int16_t startColumn = 0, startRow = 0, endColumn = 0, endRow = 0;
  if (!read16(in, startColumn) || !read16(in, startRow) || !read16(in, endColumn) ||
      !read16(in, endRow)) {
    return false;
  }
  if (sheet.worksheetAllocated) return true;
  // The format's row and column numbers are unsigned: a range to row 65534 has 65535 rows.
  return createWorksheet(sheet, int32_t{static_cast<uint16_t>(endRow)} + 1,
                         int32_t{static_cast<uint16_t>(endColumn)} + 1, reason);
}

const char* recordName(uint16_t opcode) {
  switch (opcode) {
    case kBeginningOfFile: return "beginning-of-file record";
    case kRange: return "range record";
    case kBlankCell: return "blank cell";
    case kIntegerCell: return "integer cell";
    case kNumberCell: return "number cell";
    case kLabelCell: return "label cell";
    case kFormulaCell: return "formula cell";
    default: return nullptr;
  }
}

std::string describeRecord(uint16_t opcode, std::size_t start) {
  const char* name = recordName(opcode);
  char text[64];
  if (name != nullptr) {
    std::snprintf(text, sizeof text, "%s at byte %zu", name, start);
  } else {
    std::snprintf(text, sizeof text, "record of type 0x%04X at byte %zu", unsigned{opcode},
                  start);
  }
  return text;
}

// "a number cell", "an integer cell".
std::string withArticle(const std::string& noun) {
  const bool vowel = std::strchr("aeiou", noun.front()) != nullptr;
  return (vowel ? "an " : "a ") + noun;
}

bool isCellRecord(uint16_t opcode) {
  return opcode >= kBlankCell && opcode <= kFormulaCell;
}

// The records read by their fields; every other record is passed over by its length.
bool isFieldRecord(uint16_t opcode) {
  return opcode == kBeginningOfFile || opcode == kRange || isCellRecord(opcode);
}

// A record read by its fields ends where its length field says: writers may put more after
// the fields (Quattro Pro writes the range record with 16 bytes, some writers leave bytes
// after a label's NUL), and those bytes are passed over. Fields that run past the declared
// length mean a damaged file.
bool moveToRecordEnd(ByteCursor& in, uint16_t opcode, std::size_t start, int16_t length,
                     std::string& reason) {
  const std::size_t used = in.position - (start + 4);
  const auto declared = static_cast<std::size_t>(length);
  if (used > declared) {
    reason = "the " + describeRecord(opcode, start) + " declares a length of " +
             std::to_string(declared) + ", shorter than its fields (" + std::to_string(used) +
             " bytes)";
    return false;
  }
  return skipBytes(in, static_cast<int>(declared - used));
}

// Hands one record body to its reader. False with a reason when the file is refused;
// false with an empty reason when the body runs past the end of the file.
bool readRecordBody(ByteCursor& in, uint16_t opcode, int16_t length, Worksheet& sheet,
                    std::string& reason) {
  switch (opcode) {
    case kBeginningOfFile: {  // the version, ignored
      int16_t version = 0;
      return read16(in, version);
    }
    case kRange: return readRange(in, sheet, reason);
    case kBlankCell: return readBlankCell(in, sheet);
    case kIntegerCell: return readIntegerCell(in, sheet);
    case kNumberCell: return readNumberCell(in, sheet);
    case kLabelCell: return readLabelCell(in, sheet);
    case kFormulaCell: return readFormulaCell(in, sheet);
    default: return skipBytes(in, length);  // every other record, passed over by its length
  }
}

bool readRecords(ByteCursor& in, Worksheet& sheet, std::string& reason) {
  for (;;) {
    const std::size_t start = in.position;
    int16_t opcodeField = 0, length = 0;
    if (!read16(in, opcodeField)) {
      reason = in.left() == 0 ? "the file ends without its end-of-file record"
                              : "the file ends inside a record header at byte " +
                                    std::to_string(start);
      return false;
    }
    const auto opcode = static_cast<uint16_t>(opcodeField);
    if (opcode == kEndOfFile) return true;
    if (!read16(in, length)) {
      reason = "the file ends inside a record header at byte " + std::to_string(start);
      return false;
    }
    if (length < 0) {
      reason = "the " + describeRecord(opcode, start) + " declares a negative length (" +
               std::to_string(length) + ")";
      return false;
    }
    if (isCellRecord(opcode) && !sheet.worksheetAllocated) {
      reason = "the " + describeRecord(opcode, start) + " comes before the range record";
      return false;
    }
    if (!readRecordBody(in, opcode, length, sheet, reason) ||
        (isFieldRecord(opcode) && !moveToRecordEnd(in, opcode, start, length, reason))) {
      if (reason.empty()) {
        reason = "the file ends inside " + withArticle(describeRecord(opcode, start));
      }
      return false;
    }
  }
}

}  // namespace

bool readWk1Bytes(const uint8_t* bytes, std::size_t size, Worksheet& sheet, std::string& reason) {
  releaseWorksheet(sheet);
  reason.clear();
  // A worksheet opens with a beginning-of-file record of a WKS/WK1 version; anything else is
  // refused saying what it is. An empty file or a first record cut short is left to the
  // record loop, which says where the file ends.
  const FileKind kind = identifyFileKind(bytes, size);
  if (kind != FileKind::LotusWorksheet && kind != FileKind::Empty) {
    reason = notLotusReason(kind, bytes, size);
    return false;
  }
  ByteCursor in{bytes, size, 0};
  if (!readRecords(in, sheet, reason)) {
    releaseWorksheet(sheet);
    return false;
  }
  if (!sheet.worksheetAllocated) {
    reason = "the file has no range record";
    return false;
  }
  return true;
}

bool readWk1File(const std::string& path, Worksheet& sheet, std::string& reason) {
  releaseWorksheet(sheet);
  FileBytes bytes;
  if (!readFileBytes(path, bytes, reason)) return false;
  return readWk1Bytes(bytes.data.get(), bytes.size, sheet, reason);
}
