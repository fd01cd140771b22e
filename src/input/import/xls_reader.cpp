#include "import/xls_reader.h"

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "import/serial_date.h"
#include "import/sheet_builder.h"
#include "import/workbook_parts.h"

namespace {

// FreeXL reads a workbook from a path: the bytes are handed to it as an anonymous in-memory
// file, so that a workbook from standard input reads like one from disk.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* bytes, std::size_t size) {
    fd_ = memfd_create("velmora-xls", MFD_CLOEXEC);
    if (fd_ < 0) return;
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = write(fd_, bytes + written, size - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return;
      }
      written += static_cast<std::size_t>(n);
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};

class Workbook {
 public:
  ~Workbook() {
    if (handle_ != nullptr) freexl_close(handle_);
  }
  const void*& handle() { return handle_; }

 private:
  const void* handle_ = nullptr;
};

std::string freexlReason(int code) {
  switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY: return "there is not enough memory to read the workbook";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "the file holds no Excel workbook stream";
    case FREEXL_BIFF_INVALID_BOF: return "the workbook stream does not start as BIFF5 or BIFF8 does";
    case FREEXL_CRAFTED_FILE: return "the workbook is damaged (its records contradict each other)";
    default: return "the workbook is damaged (FreeXL error " + std::to_string(code) + ")";
  }
}

// "hh:mm:ss" as a fraction of a day.
bool timeOfDay(const char* text, double& days) {
  int h = 0, m = 0, s = 0;
  if (std::sscanf(text, "%2d:%2d:%2d", &h, &m, &s) != 3 || h > 23 || m > 59 || s > 60)
    return false;
  days = (h * 3600.0 + m * 60.0 + s) / 86400.0;
  return true;
}

bool dateSerial(const FreeXL_CellValue& cell, const CivilDate& nullDate, double& serial) {
  if (cell.type == FREEXL_CELL_TIME) return timeOfDay(cell.value.text_value, serial);
  std::string text = cell.value.text_value;
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  return isoDateToSerial(text, nullDate, serial);
}

}  // namespace

bool readXlsBytes(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                  Worksheet& sheet, std::string& reason) {
  releaseWorksheet(sheet);
  const MemoryFile file(bytes, size);
  if (!file.ok()) {
    reason = std::string("the workbook cannot be handed to its reader: ") + std::strerror(errno);
    return false;
  }
  Workbook workbook;
  const std::string path = file.path();
  if (const int opened = freexl_open(path.c_str(), &workbook.handle()); opened != FREEXL_OK) {
    reason = "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: " +
             freexlReason(opened);
    return false;
  }
  const void* handle = workbook.handle();
  unsigned int value = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK &&
      value == FREEXL_BIFF_OBFUSCATED) {
    reason = "the file is a password-protected Excel 97-2003 workbook (.XLS)";
    return false;
  }
  unsigned int version = 0, dateMode = FREEXL_BIFF_DATEMODE_1900, count = 0;
  freexl_get_info(handle, FREEXL_BIFF_VERSION, &version);
  if (version != FREEXL_BIFF_VER_5 && version != FREEXL_BIFF_VER_8) {
    reason = "the file is an Excel workbook of BIFF version " + std::to_string(version) +
             ", which cannot be read: save it as .XLS (97-2003) or .XLSX";
    return false;
  }
  freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &dateMode);
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
  std::vector<std::string> names;
  for (unsigned int i = 0; i < count && i < 65536; ++i) {
    const char* name = nullptr;
    names.emplace_back(freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) ==
                                   FREEXL_OK && name != nullptr
                           ? name
                           : "");
  }
  std::size_t index = 0;
  if (!chooseSheet(names, options.sheet, 0, index, reason, options.sheetByNumber)) return false;
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
    reason = "the sheet " + quotedName(names[index]) + " cannot be read";
    return false;
  }
  const CivilDate nullDate = dateMode == FREEXL_BIFF_DATEMODE_1904 ? kNullDate1904 : CivilDate{};
  SheetBuilder builder;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
        reason = "the cell " + cellName(r, c) + " of the sheet " + quotedName(names[index]) +
                 " cannot be read";
        return false;
      }
      double serial = 0.0;
      switch (cell.type) {
        case FREEXL_CELL_INT:
          builder.number(r, c, cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          builder.number(r, c, cell.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          if (cell.value.text_value != nullptr) builder.label(r, c, cell.value.text_value, true);
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (cell.value.text_value != nullptr && dateSerial(cell, nullDate, serial))
            builder.number(r, c, serial);
          else if (cell.value.text_value != nullptr)
            builder.label(r, c, cell.value.text_value);
          break;
        default:
          break;
      }
    }
  }
  if (!builder.finish(sheet, "the sheet " + quotedName(names[index]), reason)) return false;
  for (const std::string& name : names) sheet.workbookSheets.push_back({name, false});
  sheet.sheetIndex = static_cast<int32_t>(index);
  return true;
}
