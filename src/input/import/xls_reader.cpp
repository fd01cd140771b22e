#include "import/xls_reader.h"

#include <freexl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "import/serial_date.h"
#include "import/sheet_builder.h"
#include "import/workbook_parts.h"
#include "import/xls_prescan.h"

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

// At most this many cells over all sheets: two worksheets of the largest size.
constexpr uint64_t kMaxDeclaredCells = uint64_t{2} * kMaxWorksheetRows * kMaxWorksheetColumns;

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

// ---- FreeXL, in a process of its own ----
//
// FreeXL trusts the lengths a file gives its names and strings. The pre-scan refuses the
// damaged forms known to make it read past its buffers; for whatever else a hostile file may do,
// FreeXL reads the workbook in a child process, and the program gets the cells the child wrote
// into a pipe, or a refusal.

// What the child tells, as records: a kind byte, then its fields.
enum Message : uint8_t { kRefused = 'E', kSheets = 'S', kNumber = 'N', kLabel = 'L', kText = 'T' };

class PipeWriter {
 public:
  explicit PipeWriter(int fd) : fd_(fd) { buffer_.reserve(kFlushAt + 512); }
  ~PipeWriter() { flush(); }
  void byte(uint8_t b) { buffer_.push_back(static_cast<char>(b)); }
  void u32(uint32_t v) { buffer_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void f64(double v) { buffer_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void text(std::string_view t) {
    t = t.substr(0, 1 << 20);
    u32(static_cast<uint32_t>(t.size()));
    buffer_.append(t);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void cell(uint8_t kind, uint32_t row, uint32_t column) {
    byte(kind);
    u32(row);
    u32(column);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  int fd_;
  std::string buffer_;
};

// The child's work: opens the workbook, chooses the sheet, writes its cells.
void runFreeXl(const std::string& path, const ReadOptions& options,
               const std::vector<std::string>& hiddenSheets, PipeWriter& out) {
  const auto refuse = [&](const std::string& why) {
    out.byte(kRefused);
    out.text(why);
  };
  Workbook workbook;
  if (const int opened = freexl_open(path.c_str(), &workbook.handle()); opened != FREEXL_OK) {
    refuse("the file is an Excel 97-2003 workbook (.XLS) that cannot be read: " +
           freexlReason(opened));
    return;
  }
  const void* handle = workbook.handle();
  unsigned int value = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK &&
      value == FREEXL_BIFF_OBFUSCATED) {
    refuse("the file is a password-protected Excel 97-2003 workbook (.XLS)");
    return;
  }
  unsigned int version = 0, dateMode = FREEXL_BIFF_DATEMODE_1900, count = 0;
  freexl_get_info(handle, FREEXL_BIFF_VERSION, &version);
  if (version != FREEXL_BIFF_VER_5 && version != FREEXL_BIFF_VER_8) {
    refuse("the file is an Excel workbook of BIFF version " + std::to_string(version) +
           ", which cannot be read: save it as .XLS (97-2003) or .XLSX");
    return;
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
  // By default the first sheet the workbook does not hide.
  std::vector<uint8_t> hidden;
  std::size_t firstVisible = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    hidden.push_back(std::find(hiddenSheets.begin(), hiddenSheets.end(), names[i]) !=
                     hiddenSheets.end());
    if (!hidden.back() && firstVisible == names.size()) firstVisible = i;
  }
  std::size_t index = 0;
  std::string reason;
  if (!chooseSheet(names, options.sheet, firstVisible == names.size() ? 0 : firstVisible, index,
                   reason, options.sheetByNumber)) {
    refuse(reason);
    return;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
    refuse("the sheet " + quotedName(names[index]) + " cannot be read");
    return;
  }
  out.byte(kSheets);
  out.u32(static_cast<uint32_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.text(names[i]);
    out.byte(hidden[i]);
  }
  out.u32(static_cast<uint32_t>(index));
  const CivilDate nullDate = dateMode == FREEXL_BIFF_DATEMODE_1904 ? kNullDate1904 : CivilDate{};
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
        refuse("the cell " + cellName(r, c) + " of the sheet " + quotedName(names[index]) +
               " cannot be read");
        return;
      }
      double serial = 0.0;
      switch (cell.type) {
        case FREEXL_CELL_INT:
          out.cell(kNumber, r, c);
          out.f64(cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          out.cell(kNumber, r, c);
          out.f64(cell.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          if (cell.value.text_value == nullptr) break;
          out.cell(kText, r, c);
          out.text(cell.value.text_value);
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (cell.value.text_value == nullptr) break;
          if (dateSerial(cell, nullDate, serial)) {
            out.cell(kNumber, r, c);
            out.f64(serial);
          } else {
            out.cell(kLabel, r, c);
            out.text(cell.value.text_value);
          }
          break;
        default:
          break;
      }
    }
  }
}

// Reads the child's records as they come.
class PipeReader {
 public:
  explicit PipeReader(int fd) : fd_(fd) {}
  bool byte(uint8_t& b) { return take(&b, 1); }
  bool u32(uint32_t& v) { return take(&v, sizeof v); }
  bool f64(double& v) { return take(&v, sizeof v); }
  bool text(std::string& t) {
    uint32_t size = 0;
    if (!u32(size) || size > (1u << 20)) return false;
    t.resize(size);
    return take(t.data(), size);
  }

 private:
  bool take(void* to, std::size_t size) {
    auto* out = static_cast<char*>(to);
    while (size > 0) {
      if (at_ == buffer_.size()) {
        buffer_.resize(1 << 16);
        ssize_t n = 0;
        do n = read(fd_, buffer_.data(), buffer_.size());
        while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        buffer_.resize(static_cast<std::size_t>(n));
        at_ = 0;
      }
      const std::size_t part = std::min(size, buffer_.size() - at_);
      std::memcpy(out, buffer_.data() + at_, part);
      at_ += part;
      out += part;
      size -= part;
    }
    return true;
  }
  int fd_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
};

// The child's records into the builder; false with a reason for a refusal. The records end
// where the child ended, however it ended.
bool readChildRecords(PipeReader& in, SheetBuilder& builder, std::vector<WorkbookSheet>& names,
                      std::size_t& index, bool& complete, std::string& reason) {
  uint8_t kind = 0;
  complete = false;
  bool sheets = false;
  while (in.byte(kind)) {
    uint32_t row = 0, column = 0;
    double value = 0.0;
    std::string text;
    switch (kind) {
      case kRefused:
        if (!in.text(reason)) return false;
        complete = true;
        return false;
      case kSheets: {
        uint32_t count = 0, chosen = 0;
        if (!in.u32(count) || count > 65536) return false;
        names.resize(count);
        for (WorkbookSheet& name : names) {
          uint8_t hidden = 0;
          if (!in.text(name.name) || !in.byte(hidden)) return false;
          name.hidden = hidden != 0;
        }
        if (!in.u32(chosen) || chosen >= count) return false;
        index = chosen;
        sheets = true;
        break;
      }
      case kNumber:
        if (!sheets || !in.u32(row) || !in.u32(column) || !in.f64(value)) return false;
        builder.number(row, column, value);
        break;
      case kLabel:
      case kText:
        if (!sheets || !in.u32(row) || !in.u32(column) || !in.text(text)) return false;
        builder.label(row, column, text, kind == kText);
        break;
      default:
        return false;
    }
  }
  complete = sheets;
  return sheets;
}

// The seconds of processor time the child may take.
constexpr rlim_t kChildSeconds = 30;

bool readXlsBytes(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                  Worksheet& sheet, std::string& reason) {
  releaseWorksheet(sheet);
  XlsPrescan declared;
  if (!prescanXls(bytes, size, declared, reason)) return false;
  if (declared.cells > kMaxDeclaredCells) {
    reason = "the workbook's sheets declare " + std::to_string(declared.cells) +
             " cells; at most " + std::to_string(kMaxDeclaredCells) + " can be read";
    return false;
  }
  const std::vector<std::string>& hiddenSheets = declared.hiddenSheets;
  const MemoryFile file(bytes, size);
  int fds[2] = {-1, -1};
  if (!file.ok() || pipe2(fds, O_CLOEXEC) != 0) {
    reason = std::string("the workbook cannot be handed to its reader: ") + std::strerror(errno);
    return false;
  }
  const std::string path = file.path();
  const pid_t child = fork();
  if (child < 0) {
    reason = std::string("the workbook cannot be handed to its reader: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    const rlimit cpu{kChildSeconds, kChildSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    {
      PipeWriter out(fds[1]);
      runFreeXl(path, options, hiddenSheets, out);
    }
    _exit(0);
  }
  close(fds[1]);
  SheetBuilder builder;
  std::vector<WorkbookSheet> names;
  std::size_t index = 0;
  bool complete = false;
  PipeReader in(fds[0]);
  const bool read = readChildRecords(in, builder, names, index, complete, reason);
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool childWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!childWell || !complete) {
    reason = "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: it is damaged "
             "(its reader failed on it)";
    return false;
  }
  if (!read) return false;
  if (!builder.finish(sheet, "the sheet " + quotedName(names[index].name), reason)) return false;
  sheet.workbookSheets = std::move(names);
  sheet.sheetIndex = static_cast<int32_t>(index);
  return true;
}
