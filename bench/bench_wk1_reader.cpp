// Loading a worksheet of the largest size users work with: 256 columns, a names row and 4095
// rows of numbers (about 17 MB of number records). Target: at most 0.1 s and 64 MiB peak.
//
// Peak memory is the process's high-water mark (getrusage ru_maxrss), reported as the
// counter peak_MiB after the loads; it includes generating the file. For the load alone run
//   /usr/bin/time -v build/bench_wk1_reader --load-once
// which generates the file, then execs itself to load it once in a fresh process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

constexpr int16_t kColumns = 256;
constexpr int16_t kDataRows = 4095;

// Writes the sheet to a temporary file and returns its path.
std::string writeLargestSheet() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("velmora_bench_" + std::to_string(getpid()) + ".WK1"))
                               .string();
  Wk1Builder b;
  const std::size_t numberRecord = 4 + 5 + 8;
  b.bytes.reserve(static_cast<std::size_t>(kColumns) * (kDataRows * numberRecord + 32) + 64);
  b.beginningOfFile().range(kColumns - 1, kDataRows);
  for (int16_t c = 0; c < kColumns; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "'V%d", c);
    b.labelCell(c, 0, name);
  }
  // Row-major, as spreadsheet programs save; values with full 17-digit mantissas.
  for (int16_t r = 1; r <= kDataRows; ++r)
    for (int16_t c = 0; c < kColumns; ++c) b.numberCell(c, r, r * 1.000001 + c / 7.0);
  b.endOfFile();
  if (!writeBytesToFile(path, b.bytes)) return {};
  return path;
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

std::string sheetPath;

void BM_LoadLargestSheet(benchmark::State& state) {
  std::string reason;
  for (auto _ : state) {
    Worksheet sheet;
    if (!readWk1File(sheetPath, sheet, reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
    benchmark::DoNotOptimize(sheet.values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(sheetPath)));
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_LoadLargestSheet)->Unit(benchmark::kMillisecond);

int loadOnce(const char* path) {
  Worksheet sheet;
  std::string reason;
  if (!readWk1File(path, sheet, reason)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, reason.c_str());
    return 1;
  }
  std::printf("loaded %d columns x %d rows; peak %.1f MiB\n", sheet.columnCount, sheet.rowCount,
              peakMiB());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-file") == 0) return loadOnce(argv[2]);
  sheetPath = writeLargestSheet();
  if (sheetPath.empty()) {
    std::fputs("cannot write the benchmark sheet\n", stderr);
    return 1;
  }
  int status = 0;
  if (argc == 2 && std::strcmp(argv[1], "--load-once") == 0) {
    std::printf("%s: %ju bytes\n", sheetPath.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(sheetPath)));
    std::fflush(stdout);
    // A fresh process, so that its high-water mark is the load's alone.
    const std::string command = "'" + std::string(argv[0]) + "' --load-file '" + sheetPath + "'";
    status = std::system(command.c_str()) == 0 ? 0 : 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::remove(sheetPath);
  return status;
}
