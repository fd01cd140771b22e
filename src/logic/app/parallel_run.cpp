#include "app/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

int defaultThreadCount() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void runTasks(int threads, int count, const std::function<void(int task, int worker)>& task) {
  threads = std::clamp(threads, 1, std::max(count, 1));
  if (threads == 1) {
    for (int t = 0; t < count; ++t) task(t, 0);
    return;
  }
  std::atomic<int> next{0};
  auto work = [&](int worker) {
    for (int t = next++; t < count; t = next++) task(t, worker);
  };
  std::vector<std::jthread> helpers;
  for (int w = 1; w < threads; ++w) helpers.emplace_back(work, w);
  work(0);
}

bool runOrdered(int threads, int count, int window,
                const std::function<void(int chunk, int slot, int worker)>& produce,
                const std::function<bool(int chunk, int slot)>& consume) {
  if (threads <= 1) {
    for (int k = 0; k < count; ++k) {
      produce(k, 0, 0);
      if (!consume(k, 0)) return false;
    }
    return true;
  }
  window = std::max(window, 1);
  std::mutex mutex;
  std::condition_variable chunkDone;   // a worker finished a chunk
  std::condition_variable slotFreed;   // the consumer took a chunk, or the run ends
  std::vector<char> done(static_cast<std::size_t>(window), 0);
  int next = 0;      // the next chunk to begin
  int consumed = 0;  // chunks consumed so far
  bool stopped = false;

  auto work = [&](int worker) {
    std::unique_lock lock(mutex);
    for (;;) {
      slotFreed.wait(lock, [&] { return stopped || next >= count || next < consumed + window; });
      if (stopped || next >= count) return;
      const int chunk = next++;
      lock.unlock();
      produce(chunk, chunk % window, worker);
      lock.lock();
      done[static_cast<std::size_t>(chunk % window)] = 1;
      chunkDone.notify_one();
    }
  };
  std::vector<std::jthread> workers;
  for (int w = 0; w < threads; ++w) workers.emplace_back(work, w);

  bool all = true;
  for (int k = 0; k < count; ++k) {
    const std::size_t slot = static_cast<std::size_t>(k % window);
    {
      std::unique_lock lock(mutex);
      chunkDone.wait(lock, [&] { return done[slot] != 0; });
    }
    const bool more = consume(k, static_cast<int>(slot));
    std::lock_guard lock(mutex);
    done[slot] = 0;
    consumed = k + 1;
    if (!more) {
      stopped = true;
      all = false;
    }
    slotFreed.notify_all();
    if (!more) break;
  }
  return all;  // the workers are joined here, after those under way have finished
}
