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

// ---- what FreeXL would allocate, read before it is given the file ----
//
// FreeXL allocates the cells of every sheet's declared range (its DIMENSIONS record) and the
// shared string table's declared count as it opens a workbook, however few cells the file
// holds: a file of a few hundred bytes can ask for gigabytes. The workbook stream is read here
// first, through the compound file's sector chains, and a workbook whose declarations exceed
// what a worksheet can use is refused before FreeXL sees it.

// At most this many cells over all sheets: two worksheets of the largest size.
constexpr uint64_t kMaxDeclaredCells = uint64_t{2} * kMaxWorksheetRows * kMaxWorksheetColumns;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

class CompoundFile {
 public:
  CompoundFile(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  // Reads the header, the FAT and the directory. False for a damaged container.
  bool open() {
    if (size_ < 512) return false;
    const uint16_t shift = le16(bytes_ + 0x1E), miniShift = le16(bytes_ + 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6) return false;
    sector_ = std::size_t{1} << shift;
    miniCutoff_ = le32(bytes_ + 0x38);
    std::vector<uint32_t> fatSectors;
    for (std::size_t i = 0; i < 109; ++i) {
      const uint32_t s = le32(bytes_ + 0x4C + 4 * i);
      if (s >= 0xFFFFFFFA) continue;
      fatSectors.push_back(s);
    }
    uint32_t difat = le32(bytes_ + 0x44);
    for (std::size_t guard = 0; difat < 0xFFFFFFFA && guard < sectorCount(); ++guard) {
      const uint8_t* p = sectorData(difat);
      if (p == nullptr) return false;
      for (std::size_t i = 0; i + 1 < sector_ / 4; ++i) {
        const uint32_t s = le32(p + 4 * i);
        if (s < 0xFFFFFFFA) fatSectors.push_back(s);
      }
      difat = le32(p + sector_ - 4);
    }
    for (const uint32_t s : fatSectors) {
      const uint8_t* p = sectorData(s);
      if (p == nullptr) return false;
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(le32(p + 4 * i));
      if (fat_.size() > sectorCount() + sector_) break;
    }
    if (!chain(fat_, le32(bytes_ + 0x30), directory_)) return false;
    if (!chain(fat_, le32(bytes_ + 0x3C), miniFatBytes_)) return false;
    for (std::size_t i = 0; i + 4 <= miniFatBytes_.size(); i += 4)
      miniFat_.push_back(le32(miniFatBytes_.data() + i));
    if (directory_.size() >= 128 && directory_[66] == 5) {
      std::vector<uint8_t> root;
      if (!chain(fat_, le32(directory_.data() + 116), root)) return false;
      miniStream_ = std::move(root);
    }
    return true;
  }

  // Every stream named Workbook or Book (as FreeXL looks for them), appended in turn.
  template <typename Visit>
  bool forEachWorkbookStream(Visit visit) {
    for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
      const uint8_t* entry = directory_.data() + at;
      if (entry[66] != 2) continue;
      const uint16_t nameBytes = std::min<uint16_t>(le16(entry + 64), 64);
      std::string name;
      for (std::size_t i = 0; i + 1 < nameBytes; i += 2)
        if (entry[i] != 0) name.push_back(static_cast<char>(entry[i] | (entry[i + 1] << 8)));
      if (name != "Workbook" && name != "Book" && name != "WORKBOOK" && name != "BOOK") continue;
      const uint32_t start = le32(entry + 116);
      const uint64_t length = le32(entry + 120);
      std::vector<uint8_t> data;
      const bool read = length < miniCutoff_ ? miniChain(start, data) : chain(fat_, start, data);
      if (!read) return false;
      data.resize(std::min<uint64_t>(data.size(), length));
      visit(data);
    }
    return true;
  }

 private:
  std::size_t sectorCount() const { return size_ / sector_; }
  const uint8_t* sectorData(uint32_t s) const {
    const uint64_t offset = (uint64_t{s} + 1) * sector_;
    return offset + sector_ <= size_ ? bytes_ + offset : nullptr;
  }
  bool chain(const std::vector<uint32_t>& fat, uint32_t s, std::vector<uint8_t>& out) const {
    out.clear();
    for (std::size_t guard = 0; s != kEndOfChain; ++guard) {
      const uint8_t* p = sectorData(s);
      if (p == nullptr || guard > sectorCount() || s >= fat.size()) return s == kEndOfChain;
      out.insert(out.end(), p, p + sector_);
      s = fat[s];
    }
    return true;
  }
  bool miniChain(uint32_t s, std::vector<uint8_t>& out) const {
    out.clear();
    for (std::size_t guard = 0; s != kEndOfChain; ++guard) {
      const uint64_t offset = uint64_t{s} * 64;
      if (offset + 64 > miniStream_.size() || guard > miniFat_.size() || s >= miniFat_.size())
        return false;
      out.insert(out.end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(offset),
                 miniStream_.begin() + static_cast<std::ptrdiff_t>(offset + 64));
      s = miniFat_[s];
    }
    return true;
  }

  const uint8_t* bytes_;
  std::size_t size_;
  std::size_t sector_ = 512;
  uint32_t miniCutoff_ = 4096;
  std::vector<uint32_t> fat_, miniFat_;
  std::vector<uint8_t> directory_, miniFatBytes_, miniStream_;
};

void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The name of a BOUNDSHEET record (BIFF8: a character count, a flags byte, 8-bit or UTF-16LE
// characters; BIFF5: a count and 8-bit characters) in UTF-8, 8-bit characters as Latin-1.
std::string boundSheetName(const uint8_t* body, std::size_t length, bool biff8) {
  std::string name;
  if (length < 7) return name;
  const std::size_t count = body[6];
  const bool wide = biff8 && length >= 8 && (body[7] & 0x01) != 0;
  const std::size_t start = biff8 ? 8 : 7;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = start + (wide ? 2 * i : i);
    if (at + (wide ? 2 : 1) > length) break;
    appendUtf8(name, wide ? le16(body + at) : body[at]);
  }
  return name;
}

// The cells the workbook's DIMENSIONS records declare, whether a shared string table declares
// more strings than its stream could hold, and the names of the sheets the BOUNDSHEET records
// hide; false when the container is damaged.
bool declaredSizes(const uint8_t* bytes, std::size_t size, uint64_t& cells, bool& stringsBomb,
                   std::vector<std::string>& hiddenSheets) {
  CompoundFile file(bytes, size);
  if (!file.open()) return false;
  cells = 0;
  stringsBomb = false;
  hiddenSheets.clear();
  return file.forEachWorkbookStream([&](const std::vector<uint8_t>& stream) {
    bool biff8 = true;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
      const uint16_t type = le16(stream.data() + at), length = le16(stream.data() + at + 2);
      const uint8_t* body = stream.data() + at + 4;
      const std::size_t left = stream.size() - at - 4;
      if (at == 0 && (type == 0x0809 || type == 0x0009) && length >= 2 && left >= 2)
        biff8 = le16(body) == 0x0600;
      if (type == 0x0085 && length >= 7 && left >= length) {
        if ((body[4] & 0x03) != 0) hiddenSheets.push_back(boundSheetName(body, length, biff8));
      } else if (type == 0x0200 && length >= 14 && left >= 14) {
        cells += uint64_t{le32(body + 4)} * le16(body + 10);
      } else if (type == 0x0200 && length >= 10 && left >= 10) {
        cells += uint64_t{le16(body + 2)} * le16(body + 6);
      } else if (type == 0x00FC && length >= 8 && left >= 8) {
        // A string takes at least three bytes of the stream.
        if (le32(body + 4) > stream.size() / 3 + 1) stringsBomb = true;
      }
      at += 4 + std::size_t{length};
    }
  });
}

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
// FreeXL trusts the lengths a file gives its strings (a damaged file makes it write outside its
// buffers), so it reads the workbook in a child process: whatever a hostile file does to that
// process, the program gets the cells the child wrote into a pipe, or a refusal.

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
  uint64_t cells = 0;
  bool stringsBomb = false;
  std::vector<std::string> hiddenSheets;
  if (!declaredSizes(bytes, size, cells, stringsBomb, hiddenSheets)) {
    reason = "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: its compound "
             "file structure is damaged";
    return false;
  }
  if (cells > kMaxDeclaredCells) {
    reason = "the workbook's sheets declare " + std::to_string(cells) + " cells; at most " +
             std::to_string(kMaxDeclaredCells) + " can be read";
    return false;
  }
  if (stringsBomb) {
    reason = "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: its shared "
             "string table declares more strings than it holds";
    return false;
  }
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
