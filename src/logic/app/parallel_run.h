// Work spread over threads: independent tasks, and chunks computed ahead on workers while
// the calling thread takes their results in order.
#pragma once

#include <functional>

// The threads a run uses when asked for 0: one per hardware thread (at least 1).
int defaultThreadCount();

// Runs task(t, worker) for t = 0 .. count - 1 on `threads` threads (the calling thread is one
// of them), each worker number 0 .. threads - 1 on one thread at a time, and returns when all
// are done. Tasks are taken in increasing order. threads <= 1 runs them in order here.
void runTasks(int threads, int count, const std::function<void(int task, int worker)>& task);

// Computes chunk k = 0 .. count - 1 with produce(k, slot, worker) on `threads` workers and gives
// each to consume(k, slot) on the calling thread in increasing k, once it is computed. A slot
// (0 .. window - 1) names the place where a chunk leaves its result until it is consumed; at
// most window chunks are computed ahead of the one consumed. When consume returns false the
// run ends: no further chunk is begun, and chunks under way are finished but not consumed.
// threads <= 1 computes and consumes each chunk in turn on the calling thread (slot 0).
// Returns whether every chunk was consumed.
bool runOrdered(int threads, int count, int window,
                const std::function<void(int chunk, int slot, int worker)>& produce,
                const std::function<bool(int chunk, int slot)>& consume);
