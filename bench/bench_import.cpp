// Loading a sheet of the largest worksheet size, 256 columns by 8192 rows (a names row and
// 8191 rows of numbers with eight significant digits), from the other formats.
// Targets: the CSV (about 20 MB) and the same sheet as space-aligned text in at most 0.15 s
// and 128 MiB peak; as XLSX in at most 1 s, as ODS in at most 0.6 s, as XLS (BIFF8, written
// here: a compound file of 4096-byte sectors around the workbook stream) in at most 0.3 s.
// The semicolon text with decimal commas and digit grouping is for comparison.
//
// The counter load_peak_MiB is the high-water mark (ru_maxrss) of a fresh process that loads
// the file once (this program run with --load-file FILE), so it is the load's alone; the
// in-process figures include generating the files. --write-files DIR keeps the files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "import/worksheet_reader.h"
#include "support/wk1_builder.h"
#include "support/workbook_builder.h"

namespace {

constexpr int kColumns = 256;
constexpr int kRows = 8192;
const char* const kNumberFormat = "%.8g";

TestTable largestSheet() {
  TestTable table;
  for (int c = 0; c < kColumns; ++c) table.names.push_back("V" + std::to_string(c));
  table.rows.assign(kRows - 1, std::vector<std::optional<double>>(kColumns));
  for (int r = 1; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      table.rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)] =
          r * 1.000001 + c / 7.0;
  return table;
}

std::filesystem::path fileFolder = std::filesystem::temp_directory_path();

std::string temporaryPath(const std::string& extension) {
  return (fileFolder /
          ("velmora_bench_import_" + std::to_string(getpid()) + extension))
      .string();
}

std::string csvPath, alignedPath, groupedPath, xlsxPath, odsPath, xlsPath;

// ---- a BIFF8 workbook of one sheet, names as shared strings, every number a NUMBER ----

void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void record(std::string& out, uint16_t type, const std::string& body) {
  put16(out, type);
  put16(out, static_cast<uint32_t>(body.size()));
  out += body;
}
std::string bof(uint16_t kind) {
  std::string b;
  put16(b, 0x0600);
  put16(b, kind);
  put16(b, 0x0DBB);
  put16(b, 0x07CC);
  put32(b, 0);
  put32(b, 0x0006);
  return b;
}

std::string xlsWorkbookStream(const TestTable& table) {
  std::string globals;
  record(globals, 0x0809, bof(0x0005));
  std::string codepage;
  put16(codepage, 0x04B0);
  record(globals, 0x0042, codepage);
  std::string sst;
  put32(sst, static_cast<uint32_t>(table.names.size()));
  put32(sst, static_cast<uint32_t>(table.names.size()));
  for (const std::string& name : table.names) {
    put16(sst, static_cast<uint32_t>(name.size()));
    sst.push_back('\0');
    sst += name;
  }
  const std::string sheetName = "Sheet1";
  const std::size_t boundSheetAt = globals.size();
  std::string boundSheet;
  put32(boundSheet, 0);  // set below
  boundSheet.push_back('\0');
  boundSheet.push_back('\0');
  boundSheet.push_back(static_cast<char>(sheetName.size()));
  boundSheet.push_back('\0');
  boundSheet += sheetName;
  record(globals, 0x0085, boundSheet);
  record(globals, 0x00FC, sst);
  record(globals, 0x000A, "");
  const auto sheetAt = static_cast<uint32_t>(globals.size());
  for (int i = 0; i < 4; ++i) globals[boundSheetAt + 4 + i] = static_cast<char>(sheetAt >> (8 * i));

  std::string sheet;
  record(sheet, 0x0809, bof(0x0010));
  std::string dimensions;
  put32(dimensions, 0);
  put32(dimensions, static_cast<uint32_t>(table.rows.size() + 1));
  put16(dimensions, 0);
  put16(dimensions, static_cast<uint32_t>(table.names.size()));
  put16(dimensions, 0);
  record(sheet, 0x0200, dimensions);
  for (std::size_t c = 0; c < table.names.size(); ++c) {
    std::string label;
    put16(label, 0);
    put16(label, static_cast<uint32_t>(c));
    put16(label, 0);
    put32(label, static_cast<uint32_t>(c));
    record(sheet, 0x00FD, label);
  }
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
      if (!table.rows[r][c]) continue;
      std::string number;
      put16(number, static_cast<uint32_t>(r + 1));
      put16(number, static_cast<uint32_t>(c));
      put16(number, 0);
      const double value = *table.rows[r][c];
      uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      put32(number, static_cast<uint32_t>(bits));
      put32(number, static_cast<uint32_t>(bits >> 32));
      record(sheet, 0x0203, number);
    }
  }
  record(sheet, 0x000A, "");
  return globals + sheet;
}

// The stream in a version 4 compound file (4096-byte sectors): the FAT sectors, one directory
// sector, then the stream. Streams of 4096 bytes or more only (no mini stream).
std::vector<uint8_t> compoundFile(const std::string& stream) {
  constexpr std::size_t kSector = 4096, kPerFat = kSector / 4;
  const std::size_t streamSectors = (stream.size() + kSector - 1) / kSector;
  std::size_t fatSectors = 1;
  while (fatSectors * kPerFat < fatSectors + 1 + streamSectors) ++fatSectors;
  std::string file(kSector, '\0');
  const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  std::memcpy(file.data(), signature, 8);
  std::string header;
  put16(header, 0x003E);
  put16(header, 0x0004);
  put16(header, 0xFFFE);
  put16(header, 12);
  put16(header, 6);
  header.append(6, '\0');
  put32(header, 1);  // directory sectors
  put32(header, static_cast<uint32_t>(fatSectors));
  put32(header, static_cast<uint32_t>(fatSectors));  // the directory's sector
  put32(header, 0);
  put32(header, 4096);
  put32(header, 0xFFFFFFFE);
  put32(header, 0);
  put32(header, 0xFFFFFFFE);
  put32(header, 0);
  for (std::size_t i = 0; i < 109; ++i)
    put32(header, i < fatSectors ? static_cast<uint32_t>(i) : 0xFFFFFFFF);
  std::memcpy(file.data() + 0x18, header.data(), header.size());
  std::string fat;
  for (std::size_t i = 0; i < fatSectors; ++i) put32(fat, 0xFFFFFFFD);
  put32(fat, 0xFFFFFFFE);
  for (std::size_t i = 0; i < streamSectors; ++i)
    put32(fat, i + 1 < streamSectors ? static_cast<uint32_t>(fatSectors + 2 + i) : 0xFFFFFFFE);
  fat.resize(fatSectors * kSector, '\xFF');
  file += fat;
  std::string directory;
  const auto entry = [&](const std::string& name, uint8_t type, uint32_t child, uint32_t start,
                         uint64_t size) {
    std::string e;
    for (const char ch : name) put16(e, static_cast<unsigned char>(ch));
    e.resize(64, '\0');
    put16(e, static_cast<uint32_t>((name.size() + 1) * 2));
    e.push_back(static_cast<char>(type));
    e.push_back('\1');
    put32(e, 0xFFFFFFFF);
    put32(e, 0xFFFFFFFF);
    put32(e, child);
    e.resize(116, '\0');
    put32(e, start);
    put32(e, static_cast<uint32_t>(size));
    put32(e, static_cast<uint32_t>(size >> 32));
    directory += e;
  };
  entry("Root Entry", 5, 1, 0xFFFFFFFE, 0);
  entry("Workbook", 2, 0xFFFFFFFF, static_cast<uint32_t>(fatSectors + 1), stream.size());
  directory.resize(kSector, '\0');
  file += directory;
  file += stream;
  file.resize(kSector * (2 + fatSectors + streamSectors), '\0');
  return {file.begin(), file.end()};
}

// The CSV with its commas as runs of spaces, each column as wide as its widest field.
std::string alignedText(const std::string& csv) {
  std::string out;
  out.reserve(csv.size() * 2);
  for (const char ch : csv) {
    if (ch == ',') out += "   ";
    else out.push_back(ch);
  }
  return out;
}
const char* programPath = nullptr;

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The peak of a fresh process that loads the file once, or -1.
double loadPeakMiB(const std::string& path) {
  const std::string command = "'" + std::string(programPath) + "' --load-file '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1.0;
  char line[256] = {};
  double peak = -1.0;
  while (std::fgets(line, sizeof line, pipe) != nullptr)
    if (const char* at = std::strstr(line, "peak ")) peak = std::atof(at + 5);
  pclose(pipe);
  return peak;
}

void loadFile(benchmark::State& state, const std::string& path) {
  std::string reason;
  for (auto _ : state) {
    Worksheet sheet;
    if (!readWorksheetFile(path, {}, sheet, reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
    benchmark::DoNotOptimize(sheet.values.data());
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["load_peak_MiB"] = loadPeakMiB(path);
}

void BM_LoadLargestCsv(benchmark::State& state) { loadFile(state, csvPath); }
void BM_LoadLargestXlsx(benchmark::State& state) { loadFile(state, xlsxPath); }
void BM_LoadLargestOds(benchmark::State& state) { loadFile(state, odsPath); }
void BM_LoadLargestXls(benchmark::State& state) { loadFile(state, xlsPath); }
void BM_LoadLargestAlignedText(benchmark::State& state) { loadFile(state, alignedPath); }
void BM_LoadLargestGroupedDecimalComma(benchmark::State& state) { loadFile(state, groupedPath); }
BENCHMARK(BM_LoadLargestCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestOds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestAlignedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestGroupedDecimalComma)->Unit(benchmark::kMillisecond);

int loadOnce(const char* path) {
  Worksheet sheet;
  std::string reason;
  if (!readWorksheetFile(path, {}, sheet, reason)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, reason.c_str());
    return 1;
  }
  std::printf("loaded %d columns x %d rows; peak %.1f MiB\n", sheet.columnCount, sheet.rowCount,
              peakMiB());
  return 0;
}

bool writeFiles() {
  const TestTable table = largestSheet();
  const std::string csv = tableAsText(table, ',', false, kNumberFormat);
  const std::string aligned = alignedText(csv);
  // Decimal commas, and a point grouping the thousands of every value of 1000 and more.
  TestTable large = table;
  for (auto& row : large.rows)
    for (auto& value : row) *value *= 3.0;
  std::string grouped = tableAsText(large, ';', true, kNumberFormat);
  std::string withPoints;
  withPoints.reserve(grouped.size() + grouped.size() / 8);
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    withPoints.push_back(grouped[i]);
    const bool fieldStart = i == 0 || grouped[i - 1] == ';' || grouped[i - 1] == '\n';
    if (!fieldStart || grouped[i] < '1' || grouped[i] > '9') continue;
    std::size_t digits = 0;
    while (i + 1 + digits < grouped.size() && std::isdigit(static_cast<unsigned char>(grouped[i + 1 + digits])))
      ++digits;
    if (digits == 3) withPoints.push_back('.');  // 1.234,5
  }
  csvPath = temporaryPath(".csv");
  alignedPath = temporaryPath(".prn");
  groupedPath = temporaryPath("_de.csv");
  xlsxPath = temporaryPath(".xlsx");
  odsPath = temporaryPath(".ods");
  xlsPath = temporaryPath(".xls");
  return writeBytesToFile(csvPath, std::vector<uint8_t>(csv.begin(), csv.end())) &&
         writeBytesToFile(alignedPath, std::vector<uint8_t>(aligned.begin(), aligned.end())) &&
         writeBytesToFile(groupedPath, std::vector<uint8_t>(withPoints.begin(), withPoints.end())) &&
         writeBytesToFile(xlsxPath, tableAsXlsx(table, kNumberFormat)) &&
         writeBytesToFile(odsPath, tableAsOds(table)) &&
         writeBytesToFile(xlsPath, compoundFile(xlsWorkbookStream(table)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-file") == 0) return loadOnce(argv[2]);
  // --write-files DIR: the benchmark's files, kept in DIR (to profile a load on its own).
  if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
    fileFolder = argv[2];
    return writeFiles() ? 0 : 1;
  }
  programPath = argv[0];
  if (!writeFiles()) {
    std::fputs("cannot write the benchmark sheets\n", stderr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& path : {csvPath, alignedPath, groupedPath, xlsxPath, odsPath, xlsPath})
    std::filesystem::remove(path);
  return 0;
}
