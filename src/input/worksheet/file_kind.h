// What kind of file a worksheet file is, told by its first bytes (its "magic"), never by its
// name: the readers are chosen by this, and a file no reader takes is refused saying what it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileKind {
  Empty,
  LotusWorksheet,     // a beginning-of-file record with a WKS/WK1 version (0x0404 to 0x0406),
                      // or one cut short (the WK1 reader says where)
  LotusRelease3,      // 1-2-3 release 3 and later (.WK3, .WK4, .123): version 0x1000 to 0x1005
  LotusOtherVersion,  // a beginning-of-file record with any other version
  WorksSpreadsheet,   // Works for Windows (its first record is 0x00FF)
  WorksDatabase,
  ExcelBinary,        // an OLE compound file holding a Workbook stream (.XLS)
  WorksCompound,      // an OLE compound file holding a Works workbook (.WKS, .XLR)
  EncryptedOffice,    // an OLE compound file holding an encrypted package (protected .XLSX)
  OleDocument,        // any other OLE compound file
  Zip,                // a zip archive: XLSX and ODS are zip-based
  Text,               // no NUL bytes and few control characters: CSV, TSV, TXT
  Utf16Text,          // text with a UTF-16 byte-order mark
  Sylk,               // symbolic-link text ("ID;P" first), which is no delimited text
  Dif,                // data interchange text ("TABLE" then "0,1"), likewise
  Markup,             // XML or HTML
  Pdf,
  Unknown,
};

// How many leading bytes the text test looks at.
inline constexpr std::size_t kTextSniffBytes = 65536;

FileKind identifyFileKind(const uint8_t* bytes, std::size_t size);

// The version of a Lotus beginning-of-file record at the start of the bytes, or -1.
int lotusVersion(const uint8_t* bytes, std::size_t size);

// What the file is, in the words a refusal uses: "a CSV or text file", "a 1-2-3 release 3/4
// worksheet (.WK3/.WK4)", ...; empty for the kinds that are Lotus worksheets.
std::string describeFileKind(FileKind kind);

// The reason the WK1 reader gives for a file that is not a Lotus worksheet, in one line.
std::string notLotusReason(FileKind kind, const uint8_t* bytes, std::size_t size);
