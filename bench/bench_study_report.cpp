// The study report of a 20-column worksheet, each pair with its pair and Bland-Altman graphs
// as SVG, from the loaded worksheet to the page on disk, as velmora-batch report and the
// desktop's Report command write it: the 19 pairs of each column against the first (target:
// under 1 s and 2 MB at 60 rows), and with every pair asked for, 190 (under 2 s and 15 MB);
// at 4095 rows every pair (a page of 180 MB) under 1 s on all threads, the process under
// 200 MiB at its peak. The first argument is the number of rows, the second 1 for every pair,
// the third the threads (0: one per hardware thread).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/study_report.h"
#include "platform/qt/qt_svg_writer.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

constexpr int16_t kColumns = 20;

// Columns that follow one reference with their own slope, offset and deterministic scatter.
std::vector<uint8_t> studySheet(int16_t rows) {
  Wk1Builder b;
  b.beginningOfFile().range(kColumns - 1, rows);
  for (int16_t c = 0; c < kColumns; ++c) b.labelCell(c, 0, "'Method " + std::to_string(c + 1));
  for (int16_t r = 1; r <= rows; ++r) {
    const double x = 2.0 + 20.0 * r / rows;
    for (int16_t c = 0; c < kColumns; ++c)
      b.numberCell(c, r, 0.1 * c + (1 + 0.01 * c) * x + 0.4 * std::sin(r * 12.9898 + c));
  }
  return b.endOfFile().bytes;
}

class SvgWindowSystem : public ScriptedWindowSystem {
 public:
  bool drawSvgPicture(int width, int height, const std::function<void(Surface&)>& draw,
                      std::string& svg) override {
    std::string error;
    return renderSvgDocument(width, height, draw, svg, error);
  }
  bool drawsSvgPicturesOnAnyThread() const override { return true; }
};

// The process's largest resident size so far, in MiB.
double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_StudyReport(benchmark::State& bench) {
  const auto rows = static_cast<int16_t>(bench.range(0));
  const std::filesystem::path dir = freshTestDirectory("benchreport");
  const std::string sheetPath = (dir / "STUDY.WK1").string();
  auto state = std::make_unique<AppState>();
  std::string reason;
  if (!writeBytesToFile(sheetPath, studySheet(rows)) ||
      !readWk1File(sheetPath, state->worksheet, reason)) {
    bench.SkipWithError("the worksheet could not be built");
    return;
  }
  state->flags.dataLoaded = 1;
  state->flags.currentFileName = sheetPath;
  SvgWindowSystem ws;
  StudyReportRequest request;
  request.writtenAt = localTimeText();
  request.program = reportProgramText();
  request.allPairs = bench.range(1) != 0;
  request.threads = static_cast<int>(bench.range(2));
  const std::string out = (dir / "study.html").string();
  for (auto _ : bench) {
    if (!writeStudyReport(ws, *state, kNoWindow, request, out, reason)) {
      bench.SkipWithError(reason.c_str());
      return;
    }
  }
  const int pairs = request.allPairs ? kColumns * (kColumns - 1) / 2 : kColumns - 1;
  const auto bytes = static_cast<double>(std::filesystem::file_size(out));
  bench.counters["pairs"] = pairs;
  bench.counters["MiB"] = bytes / (1 << 20);
  bench.counters["kB/pair"] = bytes / 1000.0 / pairs;
  bench.counters["peak MiB"] = peakMiB();  // of the process, this case and those before it
  std::filesystem::remove_all(dir);
}
// The large page first, so that the process's peak is its own.
BENCHMARK(BM_StudyReport)
    ->Args({4095, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_StudyReport)
    ->Args({4095, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_StudyReport)
    ->Args({60, 0, 0})
    ->Args({60, 1, 0})
    ->Args({500, 0, 0})
    ->Args({60, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
