// Loading a sheet of the largest worksheet size, 256 columns by 8192 rows (a names row and
// 8191 rows of numbers with eight significant digits), from the other formats.
// Targets: the CSV (about 20 MB) in at most 0.15 s and 128 MiB peak; the same sheet as XLSX
// in at most 1 s. The ODS figure is for comparison.
//
// The counter load_peak_MiB is the high-water mark (ru_maxrss) of a fresh process that loads
// the file once (this program run with --load-file FILE), so it is the load's alone; the
// in-process figures include generating the files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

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

std::string temporaryPath(const std::string& extension) {
  return (std::filesystem::temp_directory_path() /
          ("velmora_bench_import_" + std::to_string(getpid()) + extension))
      .string();
}

std::string csvPath, xlsxPath, odsPath;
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
BENCHMARK(BM_LoadLargestCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargestOds)->Unit(benchmark::kMillisecond);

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
  csvPath = temporaryPath(".csv");
  xlsxPath = temporaryPath(".xlsx");
  odsPath = temporaryPath(".ods");
  return writeBytesToFile(csvPath, std::vector<uint8_t>(csv.begin(), csv.end())) &&
         writeBytesToFile(xlsxPath, tableAsXlsx(table, kNumberFormat)) &&
         writeBytesToFile(odsPath, tableAsOds(table));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-file") == 0) return loadOnce(argv[2]);
  programPath = argv[0];
  if (!writeFiles()) {
    std::fputs("cannot write the benchmark sheets\n", stderr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& path : {csvPath, xlsxPath, odsPath}) std::filesystem::remove(path);
  return 0;
}
