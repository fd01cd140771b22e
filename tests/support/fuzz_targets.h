// What each reader fuzzer does with its input, shared by the libFuzzer targets in fuzz/ and
// the test that replays their seeds and regressions. Each returns false when the reader broke
// its promise (readOutcomeIsSound): a consistent worksheet, or a reason and no worksheet.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as a text file.
bool csvReaderKeepsItsPromise(const uint8_t* data, std::size_t size);
// The bytes as a worksheet part, then after the first NUL byte (if any) as the shared strings.
bool xlsxXmlReaderKeepsItsPromise(const uint8_t* data, std::size_t size);
// The bytes as an OpenDocument content.xml.
bool odsXmlReaderKeepsItsPromise(const uint8_t* data, std::size_t size);
// The bytes as an Excel 97-2003 workbook (the compound file, the BIFF records, FreeXL).
bool xlsReaderKeepsItsPromise(const uint8_t* data, std::size_t size);
// The bytes as a whole file of any format, through the one reader interface (the zip
// container of XLSX and ODS above all).
bool worksheetReaderKeepsItsPromise(const uint8_t* data, std::size_t size);
