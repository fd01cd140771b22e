// What the reader tests share: a cell of the worksheet read, WK1 bytes read from a vector, and
// the check of a refused read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "worksheet/worksheet.h"

// The value of one cell, by 0-based column and row.
double sheetCell(const Worksheet& sheet, int column, int row);

// One cell a test expects, with what it shows.
struct ExpectedCell {
  int column, row;
  double value;
  const char* what;
};
// Every expected cell holds its value.
void expectCells(const Worksheet& sheet, const std::vector<ExpectedCell>& cells);

// readWk1Bytes over a whole byte vector.
bool readWk1Vector(const std::vector<uint8_t>& bytes, Worksheet& sheet, std::string& reason);

// A read that must be refused: it failed, gave the expected reason and left no worksheet.
void expectRefused(bool read, const Worksheet& sheet, const std::string& reason,
                   const std::string& expected);
