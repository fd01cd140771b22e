#include "app/all_pairs_run.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/parallel_run.h"
#include "app/pair_run.h"
#include "app/graph_window.h"
#include "app/results_output.h"
#include "report/results_file.h"
#include "stats/many_pairs.h"
#include "stats/pair_extraction.h"

namespace {

// Pairs per chunk: enough work (some hundred microseconds) to make handing it over cheap.
constexpr int64_t kPairsPerChunk = 16;
// Chunks a worker may compute ahead of the one written, per worker.
constexpr int kChunksAheadPerThread = 4;

// The pairs a < b of entries 0 .. last in the order of the one-thread loop, numbered from 0.
class PairOrder {
 public:
  explicit PairOrder(int last) : last_(last) {
    int64_t first = 0;
    for (int a = 0; a <= last; ++a) {
      firstOfRow_.push_back(first);
      first += last - a;
    }
    count_ = first;
  }
  int64_t count() const { return count_; }
  // The entries (a, b) of pair number p.
  void entries(int64_t p, int& a, int& b) const {
    const auto row = std::upper_bound(firstOfRow_.begin(), firstOfRow_.end(), p) - 1;
    a = static_cast<int>(row - firstOfRow_.begin());
    b = a + 1 + static_cast<int>(p - *row);
  }
  // The pair after (a, b).
  void advance(int& a, int& b) const {
    if (++b > last_) {
      ++a;
      b = a + 1;
    }
  }

 private:
  int last_;
  int64_t count_ = 0;
  std::vector<int64_t> firstOfRow_;
};

// A chunk's results until the rows are written: the rows' text and, per pair, its entries
// and columns, where its row ends in the text, its statistics and their outcome.
struct PairDone {
  int16_t a = 0, b = 0;            // selection entries
  int16_t xColumn = 0, yColumn = 0;
  std::size_t rowEnd = 0;
  PairResult result;
  StatisticsOutcome outcome;
};

struct ChunkResult {
  std::string rows;
  std::vector<PairDone> pairs;
};

struct Worker {
  PairWorkspace workspace;
  PairResult result;
};

}  // namespace

bool runAllPairsOnThreads(WindowSystem& ws, AppState& state, WindowHandle owner, int last,
                          int threads) {
  const Worksheet& sheet = state.worksheet;
  const AnalysisSettings& settings = state.settings;
  const PairOrder order(last);
  const int64_t pairs = order.count();
  const int64_t chunkCount64 = (pairs + kPairsPerChunk - 1) / kPairsPerChunk;
  if (chunkCount64 > INT32_MAX) return false;
  const int chunkCount = static_cast<int>(chunkCount64);
  const int window = kChunksAheadPerThread * threads;

  ManyPairsColumns shared;
  std::vector<Worker> workers;
  std::vector<ChunkResult> chunks;
  try {
    std::vector<int16_t> columns;
    for (int k = 0; k <= last; ++k) columns.push_back(selectionEntry(sheet, k));
    const TaskRunner onThreads = [threads](int count, const std::function<void(int)>& task) {
      runTasks(threads, count, [&](int t, int) { task(t); });
    };
    if (!prepareManyPairs(sheet, columns, threads, onThreads, shared)) return false;
    workers = std::vector<Worker>(static_cast<std::size_t>(threads));
    for (Worker& w : workers)
      if (!preparePairWorkspace(sheet, w.workspace)) return false;
    chunks.resize(static_cast<std::size_t>(window));
    for (ChunkResult& c : chunks) {
      c.rows.reserve(static_cast<std::size_t>(kPairsPerChunk) * 160);
      c.pairs.reserve(kPairsPerChunk);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }

  auto produce = [&](int chunk, int slot, int worker) {
    ChunkResult& out = chunks[static_cast<std::size_t>(slot)];
    Worker& w = workers[static_cast<std::size_t>(worker)];
    out.rows.clear();
    out.pairs.clear();
    const int64_t first = chunk * kPairsPerChunk;
    const int64_t end = std::min(pairs, first + kPairsPerChunk);
    int a = 0, b = 0;
    order.entries(first, a, b);
    for (int64_t p = first; p < end; ++p, order.advance(a, b)) {
      PairDone done;
      done.a = static_cast<int16_t>(a);
      done.b = static_cast<int16_t>(b);
      const int16_t entryA = selectionEntry(sheet, a), entryB = selectionEntry(sheet, b);
      done.xColumn = settings.switchAxes ? entryB : entryA;
      done.yColumn = settings.switchAxes ? entryA : entryB;
      done.outcome = computePairOnWorkspace(sheet, shared, settings, w.workspace, done.xColumn,
                                            done.yColumn, w.result, state.lineLimitsWanted);
      const PairResult& r = w.result;
      if (resultRowIsListed(settings, r))
        appendResultRow(out.rows, sheet, r, settings, done.a, done.b);
      done.rowEnd = out.rows.size();
      done.result = r;
      out.pairs.push_back(done);
    }
  };

  // The pairs the one-thread loop would have run, and the last of them with four or more
  // kept pairs: from there the state is brought to where that loop leaves it.
  int64_t run = 0;
  int64_t lastComplete = 0;
  int done = 0;
  const int total = static_cast<int>(std::min<int64_t>(pairs, INT32_MAX));
  auto consume = [&](int chunk, int slot) {
    const ChunkResult& in = chunks[static_cast<std::size_t>(slot)];
    const int64_t first = chunk * kPairsPerChunk;
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i < in.pairs.size(); ++i) {
      // After a stop (a graph, or an output that failed) the remaining pairs get neither a
      // run nor a row.
      if (state.flags.stopRequested) return false;
      const PairDone& pair = in.pairs[i];
      reportStatisticsOutcome(ws, owner, pair.outcome);
      // What the pair's run leaves for those who follow the run (a batch tallies the pairs).
      state.layout.xColumn = static_cast<uint8_t>(pair.xColumn);
      state.layout.yColumn = static_cast<uint8_t>(pair.yColumn);
      state.result = pair.result;
      ws.showRunProgress(++done, total);
      if (pair.rowEnd > rowStart) {
        // Who is told of each row may read the pair's kept pairs too (a batch table's
        // agreement figures): they are extracted again for it, as the pair's run left them.
        if (state.results.rowWritten)
          extractPair(sheet, state.sample, state.perturbation, settings, pair.xColumn,
                      pair.yColumn);
        writeFormattedRow(state.results,
                          std::string_view(in.rows).substr(rowStart, pair.rowEnd - rowStart),
                          sheet, pair.result, settings, pair.a, pair.b);
      }
      rowStart = pair.rowEnd;
      if (pairStatisticsComputed(pair.result)) lastComplete = first + static_cast<int64_t>(i);
      run = first + static_cast<int64_t>(i) + 1;
    }
    return true;
  };
  runOrdered(threads, chunkCount, window, produce, consume);

  // The records the last pair runs leave: from the last pair run that had four or more kept
  // pairs (it set every statistic) on, the pairs run again one by one give them exactly.
  // They have the line's limits, as a pair run leaves them, also where the run left them out.
  state.lineLimitsWanted = true;
  if (run > 0) {
    int a = 0, b = 0;
    order.entries(lastComplete, a, b);
    for (int64_t p = lastComplete; p < run; ++p, order.advance(a, b))
      runOrderedPair(ws, state, owner, a, b);
  }
  return true;
}
