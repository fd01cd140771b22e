#include "worksheet/file_kind.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

using namespace std::string_view_literals;

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool startsWith(const uint8_t* bytes, std::size_t size, std::string_view magic) {
  return size >= magic.size() && std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

// OLE compound files name their streams in UTF-16LE in directory sectors that may lie anywhere
// in the file; a stream's name therefore shows as those bytes somewhere.
bool holdsStreamName(const uint8_t* bytes, std::size_t size, std::string_view name) {
  std::string wide;
  for (const char ch : name) {
    wide.push_back(ch);
    wide.push_back('\0');
  }
  const auto* begin = reinterpret_cast<const char*>(bytes);
  const auto* end = begin + size;
  return std::search(begin, end, std::boyer_moore_horspool_searcher(wide.begin(), wide.end())) !=
         end;
}

FileKind identifyCompoundFile(const uint8_t* bytes, std::size_t size) {
  if (holdsStreamName(bytes, size, "EncryptedPackage")) return FileKind::EncryptedOffice;
  if (holdsStreamName(bytes, size, "WksSSWorkBook")) return FileKind::WorksCompound;
  if (holdsStreamName(bytes, size, "Workbook") || holdsStreamName(bytes, size, "Book"))
    return FileKind::ExcelBinary;
  return FileKind::OleDocument;
}

// After an optional UTF-8 mark and white space, the file opens with an XML declaration or an
// HTML element, as spreadsheets saved as "XML Spreadsheet" or as a web page do.
bool opensAsMarkup(const uint8_t* bytes, std::size_t size) {
  std::size_t i = startsWith(bytes, size, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < size && std::isspace(bytes[i])) ++i;
  std::string head;
  for (; i < size && head.size() < 9; ++i)
    head.push_back(static_cast<char>(std::tolower(bytes[i])));
  for (const char* opening : {"<?xml", "<!doctype", "<html", "<table"})
    if (head.compare(0, std::strlen(opening), opening) == 0) return true;
  return false;
}

// A symbolic-link file opens with its ID record: "ID;P" and the writer's name.
bool opensAsSylk(const uint8_t* bytes, std::size_t size) {
  return startsWith(bytes, size, "ID;P"sv) || startsWith(bytes, size, "\xEF\xBB\xBFID;P"sv);
}

// A data interchange file opens with its TABLE header entry: the word on the first line, then
// "0,1" (its vector number and version) on the next.
bool opensAsDif(const uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), std::min<std::size_t>(size, 64));
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (text.substr(at, 5) != "TABLE") return false;
  at += 5;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '\r') ++at;
  if (at >= text.size() || text[at] != '\n') return false;
  return text.substr(at + 1, 3) == "0,1";
}

// Text has no NUL byte and few control characters besides tab, line ends, form feed and the
// DOS end-of-file mark; a binary file of any kind fails one of the two within its first bytes.
bool looksLikeText(const uint8_t* bytes, std::size_t size) {
  const std::size_t sample = std::min(size, kTextSniffBytes);
  std::size_t controls = 0;
  for (std::size_t i = 0; i < sample; ++i) {
    const uint8_t b = bytes[i];
    if (b == 0) return false;
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1A)
      ++controls;
  }
  return controls * 100 <= sample;
}

// What a file that is neither a worksheet nor text holds in its first bytes, for the reason
// that refuses it: UTF-16 text without a byte-order mark (a NUL byte beside every ASCII
// character), or the first NUL byte or control character and where it is.
std::string unknownBytesText(const uint8_t* bytes, std::size_t size) {
  const std::size_t sample = std::min(size, kTextSniffBytes) & ~std::size_t{1};
  std::size_t nulAt[2] = {0, 0}, asciiAt[2] = {0, 0};
  for (std::size_t i = 0; i < sample; ++i) {
    if (bytes[i] == 0) ++nulAt[i % 2];
    else if (bytes[i] >= 0x20 && bytes[i] < 0x7F) ++asciiAt[i % 2];
    else if (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r') ++asciiAt[i % 2];
  }
  const std::size_t pairs = sample / 2;
  for (int odd : {1, 0}) {
    // Nearly every other byte NUL, and text between: UTF-16 of mostly ASCII characters.
    if (pairs >= 2 && nulAt[odd] * 10 >= pairs * 9 && asciiAt[1 - odd] * 10 >= pairs * 9)
      return std::string("it looks like UTF-16 text without a byte-order mark (") +
             (odd ? "little" : "big") + "-endian: a NUL byte at every " +
             (odd ? "odd" : "even") +
             " offset of its first " + std::to_string(sample) +
             " bytes); save it as UTF-8, or as UTF-16 with the mark";
  }
  char text[160];
  for (std::size_t i = 0; i < std::min(size, kTextSniffBytes); ++i) {
    if (bytes[i] == 0) {
      const auto line = 1 + std::count(bytes, bytes + i, static_cast<uint8_t>('\n'));
      std::snprintf(text, sizeof text, "it holds a NUL byte at offset %zu (line %zu)", i,
                    static_cast<std::size_t>(line));
      return text;
    }
  }
  for (std::size_t i = 0; i < std::min(size, kTextSniffBytes); ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1A) {
      std::snprintf(text, sizeof text,
                    "it holds control characters (the first, 0x%02X, at offset %zu, line %zu)",
                    static_cast<unsigned>(b), i,
                    static_cast<std::size_t>(
                        1 + std::count(bytes, bytes + i, static_cast<uint8_t>('\n'))));
      return text;
    }
  }
  return {};
}

}  // namespace

int lotusVersion(const uint8_t* bytes, std::size_t size) {
  if (size < 6 || le16(bytes) != 0x0000) return -1;
  return le16(bytes + 4);
}

FileKind identifyFileKind(const uint8_t* bytes, std::size_t size) {
  if (size == 0) return FileKind::Empty;
  if (bytes[0] == 0x00 && (size == 1 || bytes[1] == 0x00)) {
    const int version = lotusVersion(bytes, size);
    if (version < 0 || (version >= 0x0404 && version <= 0x0406)) return FileKind::LotusWorksheet;
    if (version >= 0x1000 && version <= 0x1005) return FileKind::LotusRelease3;
    return FileKind::LotusOtherVersion;
  }
  // The magics hold zero bytes: they are compared with their full length, never as C strings.
  if (startsWith(bytes, size, "\xFF\x00\x02\x00"sv)) return FileKind::WorksSpreadsheet;
  if (startsWith(bytes, size, "\xFF\x54"sv) || startsWith(bytes, size, "\x20\x54\x02\x00"sv))
    return FileKind::WorksDatabase;
  if (startsWith(bytes, size, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return identifyCompoundFile(bytes, size);
  if (startsWith(bytes, size, "PK\x03\x04") || startsWith(bytes, size, "PK\x05\x06"))
    return FileKind::Zip;
  if (startsWith(bytes, size, "\xFF\xFE") || startsWith(bytes, size, "\xFE\xFF"))
    return FileKind::Utf16Text;
  if (startsWith(bytes, size, "%PDF-")) return FileKind::Pdf;
  if (opensAsMarkup(bytes, size)) return FileKind::Markup;
  if (looksLikeText(bytes, size)) {
    if (opensAsSylk(bytes, size)) return FileKind::Sylk;
    if (opensAsDif(bytes, size)) return FileKind::Dif;
    return FileKind::Text;
  }
  return FileKind::Unknown;
}

std::string describeFileKind(FileKind kind) {
  switch (kind) {
    case FileKind::Empty: return "an empty file";
    case FileKind::LotusWorksheet: return {};
    case FileKind::LotusRelease3: return "a 1-2-3 release 3/4 worksheet (.WK3/.WK4)";
    case FileKind::LotusOtherVersion: return "a file of an unknown Lotus version";
    case FileKind::WorksSpreadsheet: return "a Works spreadsheet";
    case FileKind::WorksDatabase: return "a Works database";
    case FileKind::ExcelBinary: return "an Excel 97-2003 workbook (.XLS)";
    case FileKind::WorksCompound: return "a Works spreadsheet";
    case FileKind::EncryptedOffice: return "a password-protected Office file";
    case FileKind::OleDocument: return "an OLE compound document (an older Office or Works file)";
    case FileKind::Zip: return "a zip-based spreadsheet (XLSX or ODS)";
    case FileKind::Text: return "a CSV or text file";
    case FileKind::Sylk: return "a SYLK file (.SLK)";
    case FileKind::Dif: return "a DIF file (.DIF)";
    case FileKind::Utf16Text: return "a UTF-16 text file";
    case FileKind::Markup: return "an XML or HTML file";
    case FileKind::Pdf: return "a PDF document";
    case FileKind::Unknown: break;
  }
  return {};
}

std::string notLotusReason(FileKind kind, const uint8_t* bytes, std::size_t size) {
  switch (kind) {
    case FileKind::LotusOtherVersion: {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the file is not a Lotus 1-2-3 worksheet: its beginning-of-file record gives "
                    "the version 0x%04X, where WKS and WK1 files give 0x0404 to 0x0406",
                    static_cast<unsigned>(lotusVersion(bytes, size)));
      return text;
    }
    case FileKind::Text:
    case FileKind::Utf16Text:
    case FileKind::Zip:
      // Formats that the other readers take.
      return "the file is " + describeFileKind(kind) +
             ", not a Lotus 1-2-3 worksheet";
    case FileKind::Unknown:
      if (std::string found = unknownBytesText(bytes, size); !found.empty())
        return "the file is not a Lotus 1-2-3 worksheet, and no text file either: " + found;
      break;
    case FileKind::Empty:
    case FileKind::LotusWorksheet:
      break;
    default:
      return "the file is " + describeFileKind(kind) +
             ", which cannot be read: save it as .WK1, .CSV, .XLSX or .ODS";
  }
  return "the file is not a Lotus 1-2-3 worksheet";
}
