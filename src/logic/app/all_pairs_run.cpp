#include "app/all_pairs_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>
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
  // With the results file's rowPrepared: the texts of the listed rows one after another, and
  // where each pair's ends.
  std::string prepared;
  std::vector<std::size_t> preparedEnd;
};

// Each worker computes two pairs at a time (their long loops side by side), each on its own
// workspace.
struct Worker {
  std::array<PairWorkspace, 2> workspaces;
  std::array<PairResult, 2> results;
};

// One Calc All on threads: the workers compute a chunk of pairs at a time and format their
// rows; the calling thread writes the rows in the one-thread loop's order.
class ThreadedAllPairs {
 public:
  ThreadedAllPairs(WindowSystem& ws, AppState& state, WindowHandle owner, int last, int threads)
      : ws_(ws), state_(state), owner_(owner), order_(last), last_(last), threads_(threads),
        window_(kChunksAheadPerThread * threads) {}

  // What every pair needs once, each worker's workspace and the chunks' room; false when
  // the memory cannot be had (or the pairs are too many to number the chunks).
  bool prepare() {
    const int64_t chunkCount = (order_.count() + kPairsPerChunk - 1) / kPairsPerChunk;
    if (chunkCount > INT32_MAX) return false;
    chunkCount_ = static_cast<int>(chunkCount);
    try {
      return prepareSharedColumns() && prepareWorkers();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Every chunk computed on the workers and written on the calling thread, up to a stop.
  void computeAndWrite() {
    runOrdered(
        threads_, chunkCount_, window_,
        [this](int chunk, int slot, int worker) { computeChunk(chunk, slot, worker); },
        [this](int chunk, int slot) { return writeChunk(chunk, slot); });
  }

  // The records the last pair runs leave: from the last pair run that had four or more kept
  // pairs (it set every statistic) on, the pairs run again one by one give them exactly.
  void leaveTheLastRunsRecords() {
    // They have the line's limits, as a pair run leaves them, also where the run left them out.
    state_.lineLimitsWanted = true;
    if (run_ == 0) return;
    int a = 0, b = 0;
    order_.entries(lastComplete_, a, b);
    for (int64_t p = lastComplete_; p < run_; ++p, order_.advance(a, b))
      runOrderedPair(ws_, state_, owner_, a, b);
  }

 private:
  bool prepareSharedColumns() {
    std::vector<int16_t> columns;
    for (int k = 0; k <= last_; ++k) columns.push_back(selectionEntry(state_.worksheet, k));
    const int threads = threads_;
    const TaskRunner onThreads = [threads](int count, const std::function<void(int)>& task) {
      runTasks(threads, count, [&](int t, int) { task(t); });
    };
    return prepareManyPairs(state_.worksheet, columns, threads_, onThreads, shared_);
  }

  bool prepareWorkers() {
    workers_ = std::vector<Worker>(static_cast<std::size_t>(threads_));
    for (Worker& w : workers_)
      for (PairWorkspace& workspace : w.workspaces)
        if (!preparePairWorkspace(state_.worksheet, workspace)) return false;
    chunks_.resize(static_cast<std::size_t>(window_));
    for (ChunkResult& c : chunks_) {
      c.rows.reserve(static_cast<std::size_t>(kPairsPerChunk) * 160);
      c.pairs.reserve(kPairsPerChunk);
    }
    return true;
  }

  // On a worker: the chunk's pairs computed and their listed rows formatted into the slot.
  void computeChunk(int chunk, int slot, int worker) {
    const Worksheet& sheet = state_.worksheet;
    const AnalysisSettings& settings = state_.settings;
    ChunkResult& out = chunks_[static_cast<std::size_t>(slot)];
    Worker& w = workers_[static_cast<std::size_t>(worker)];
    out.rows.clear();
    out.pairs.clear();
    out.prepared.clear();
    out.preparedEnd.clear();
    const ResultsFile& results = state_.results;
    const bool prepares = results.rowPrepared && results.preparedRowWritten;
    const int64_t first = chunk * kPairsPerChunk;
    const int64_t end = std::min(order_.count(), first + kPairsPerChunk);
    int a = 0, b = 0;
    order_.entries(first, a, b);
    // The pairs two at a time (the last alone when the chunk has an odd number).
    for (int64_t p = first; p < end; p += 2) {
      std::array<PairDone, 2> done;
      const std::size_t taken = p + 1 < end ? 2 : 1;
      for (std::size_t k = 0; k < taken; ++k, order_.advance(a, b)) {
        done[k].a = static_cast<int16_t>(a);
        done[k].b = static_cast<int16_t>(b);
        const int16_t entryA = selectionEntry(sheet, a), entryB = selectionEntry(sheet, b);
        done[k].xColumn = settings.switchAxes ? entryB : entryA;
        done[k].yColumn = settings.switchAxes ? entryA : entryB;
      }
      if (taken == 2) {
        const std::array<StatisticsOutcome, 2> outcomes = computeTwoPairsOnWorkspaces(
            sheet, shared_, settings, {&w.workspaces[0], &w.workspaces[1]},
            {done[0].xColumn, done[1].xColumn}, {done[0].yColumn, done[1].yColumn},
            {&w.results[0], &w.results[1]}, state_.lineLimitsWanted);
        done[0].outcome = outcomes[0];
        done[1].outcome = outcomes[1];
      } else {
        done[0].outcome = computePairOnWorkspace(sheet, shared_, settings, w.workspaces[0],
                                                 done[0].xColumn, done[0].yColumn,
                                                 w.results[0], state_.lineLimitsWanted);
      }
      for (std::size_t k = 0; k < taken; ++k) {
        const PairResult& r = w.results[k];
        const PairWorkspace& workspace = w.workspaces[k];
        PairDone& pair = done[k];
        if (resultRowIsListed(settings, r)) {
          appendResultRow(out.rows, sheet, r, settings, pair.a, pair.b);
          if (prepares) {
            const auto n = static_cast<std::size_t>(std::max(r.nPairs, 0.0));
            out.prepared += results.rowPrepared(sheet, r, settings, pair.a, pair.b,
                                                std::span(workspace.pointX).first(n),
                                                std::span(workspace.pointY).first(n));
          }
        }
        pair.rowEnd = out.rows.size();
        out.preparedEnd.push_back(out.prepared.size());
        pair.result = r;
        out.pairs.push_back(pair);
      }
    }
  }

  // On the calling thread: each pair of the chunk as its run would have left it, and its row
  // written; false at a stop (a graph, or an output that failed), after which the remaining
  // pairs get neither a run nor a row.
  bool writeChunk(int chunk, int slot) {
    const ChunkResult& in = chunks_[static_cast<std::size_t>(slot)];
    const int64_t first = chunk * kPairsPerChunk;
    std::size_t rowStart = 0, preparedStart = 0;
    for (std::size_t i = 0; i < in.pairs.size(); ++i) {
      if (state_.flags.stopRequested) return false;
      const PairDone& pair = in.pairs[i];
      leavePairRun(pair);
      if (pair.rowEnd > rowStart) {
        const std::string_view prepared = std::string_view(in.prepared).substr(
            preparedStart, in.preparedEnd[i] - preparedStart);
        writeRow(pair, std::string_view(in.rows).substr(rowStart, pair.rowEnd - rowStart),
                 prepared);
      }
      rowStart = pair.rowEnd;
      preparedStart = in.preparedEnd[i];
      if (pairStatisticsComputed(pair.result)) lastComplete_ = first + static_cast<int64_t>(i);
      run_ = first + static_cast<int64_t>(i) + 1;
    }
    return true;
  }

  // What the pair's run leaves for those who follow the run (a batch tallies the pairs).
  void leavePairRun(const PairDone& pair) {
    reportStatisticsOutcome(ws_, owner_, pair.outcome);
    state_.layout.xColumn = static_cast<uint8_t>(pair.xColumn);
    state_.layout.yColumn = static_cast<uint8_t>(pair.yColumn);
    state_.result = pair.result;
    ws_.showRunProgress(++done_, static_cast<int>(std::min<int64_t>(order_.count(), INT32_MAX)));
  }

  void writeRow(const PairDone& pair, std::string_view row, std::string_view prepared) {
    ResultsFile& results = state_.results;
    if (results.rowPrepared && results.preparedRowWritten) {
      // What the row adds elsewhere was made on the worker, from its kept pairs.
      writeFormattedRow(results, row);
      if (results.open) results.preparedRowWritten(prepared);
      return;
    }
    // Who is told of each row may read the pair's kept pairs too: they are extracted again
    // for it, as the pair's run left them.
    if (results.rowWritten)
      extractPair(state_.worksheet, state_.sample, state_.perturbation, state_.settings,
                  pair.xColumn, pair.yColumn);
    writeFormattedRow(results, row, state_.worksheet, pair.result, state_.settings, pair.a,
                      pair.b);
  }

  WindowSystem& ws_;
  AppState& state_;
  WindowHandle owner_;
  const PairOrder order_;
  const int last_, threads_, window_;
  int chunkCount_ = 0;
  ManyPairsColumns shared_;
  std::vector<Worker> workers_;
  std::vector<ChunkResult> chunks_;
  // The pairs the one-thread loop would have run, and the last of them with four or more
  // kept pairs: from there the state is brought to where that loop leaves it.
  int64_t run_ = 0;
  int64_t lastComplete_ = 0;
  int done_ = 0;
};

}  // namespace

bool runAllPairsOnThreads(WindowSystem& ws, AppState& state, WindowHandle owner, int last,
                          int threads) {
  ThreadedAllPairs run(ws, state, owner, last, threads);
  if (!run.prepare()) return false;
  run.computeAndWrite();
  run.leaveTheLastRunsRecords();
  return true;
}
