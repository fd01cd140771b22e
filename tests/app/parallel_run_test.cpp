// Tasks and ordered chunks over threads: every task once, every chunk consumed in order from
// its own slot, and an early stop that begins nothing more.
#include "app/parallel_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// A little work whose length varies with the chunk, so that chunks finish out of order.
void busyFor(int chunk) {
  // The multiplier scatters the sleeps over 0 to 299 microseconds: chunk 1 waits 119, chunk 2
  // waits 238 and chunk 3 waits 57, so with several threads a later chunk can finish before an
  // earlier one.
  std::this_thread::sleep_for(std::chrono::microseconds((chunk * 7919) % 300));
}

TEST(RunTasks, RunsEveryTaskOnceWithWorkersInRange) {
  for (const int threads : {1, 2, 5, 16}) {
    const int count = 200;
    std::vector<std::atomic<int>> runs(count);
    std::atomic<bool> workerOutOfRange{false};
    // Workers touch nothing but atomics here. The expectations run on the calling thread once
    // runTasks returns, so they also rely on it waiting for its tasks; a skipped task would show
    // 0, a repeated one 2 or more.
    runTasks(threads, count, [&](int task, int worker) {
      ++runs[static_cast<std::size_t>(task)];
      if (worker < 0 || worker >= threads) workerOutOfRange = true;
    });
    for (int t = 0; t < count; ++t) EXPECT_EQ(runs[static_cast<std::size_t>(t)], 1) << threads;
    EXPECT_FALSE(workerOutOfRange);
  }
}

TEST(RunOrdered, ConsumesEveryChunkInOrderFromTheSlotItWasComputedIn) {
  struct Case {
    int threads, count, window;
  } cases[] = {{1, 50, 1}, {2, 300, 1}, {4, 300, 3}, {15, 500, 60}, {8, 3, 64}, {4, 0, 4}};
  // The cases include a window of 1, fewer chunks than threads (3 for 8) and no chunks, where the
  // run must still return true.
  for (const Case& c : cases) {
    std::vector<int> slots(static_cast<std::size_t>(std::max(c.window, 1)), -1);
    std::vector<std::atomic<int>> workerBusy(static_cast<std::size_t>(c.threads));
    std::atomic<bool> sharedWorker{false};
    std::vector<int> consumed;
    int ahead = 0;
    const bool all = runOrdered(
        c.threads, c.count, c.window,
        [&](int chunk, int slot, int worker) {
          // The post-increment gives the count before this call, so a non-zero value means another
          // thread is inside with the same worker number.
          if (workerBusy[static_cast<std::size_t>(worker)]++ != 0) sharedWorker = true;
          busyFor(chunk);
          slots[static_cast<std::size_t>(slot)] = chunk;
          --workerBusy[static_cast<std::size_t>(worker)];
        },
        [&](int chunk, int slot) {
          // No lock guards consumed, so this callback must run on one thread at a time. A slot
          // reused before its chunk is consumed would hold another number here.
          consumed.push_back(chunk);
          EXPECT_EQ(slots[static_cast<std::size_t>(slot)], chunk) << "its own result";
          ahead = std::max(ahead, chunk);
          return true;
        });
    EXPECT_TRUE(all);
    ASSERT_EQ(consumed.size(), static_cast<std::size_t>(c.count));
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(consumed[static_cast<std::size_t>(k)], k);
    EXPECT_FALSE(sharedWorker) << "one worker number is one thread at a time";
  }
}

TEST(RunOrdered, AStopBeginsNoFurtherChunk) {
  for (const int threads : {1, 3, 12}) {
    const int window = 5, stopAt = 37;
    std::mutex mutex;
    std::set<int> begun;
    std::vector<int> consumed;
    const bool all = runOrdered(
        threads, 1000, window,
        [&](int chunk, int, int) {
          {
            // std::set needs a lock when several threads insert; the inner block drops it before
            // the sleep, so chunks can still overlap.
            std::lock_guard lock(mutex);
            begun.insert(chunk);
          }
          busyFor(chunk);
        },
        [&](int chunk, int) {
          consumed.push_back(chunk);
          // Returning false for chunk 37 ends the run, yet that chunk counts as consumed: 0 to 37
          // make 38, and none begun may lie beyond 37 + 5 = 42.
          return chunk != stopAt;
        });
    EXPECT_FALSE(all);
    EXPECT_EQ(consumed.size(), static_cast<std::size_t>(stopAt + 1));
    // Chunks are begun at most window ahead of the one consumed.
    EXPECT_LE(*begun.rbegin(), stopAt + window) << threads;
  }
}

}  // namespace
