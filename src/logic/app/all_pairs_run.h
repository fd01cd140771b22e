// Calc All without graphs on threads: the pairs are computed and their rows formatted on
// worker threads, a chunk of pairs at a time, and the calling thread writes the rows in the
// order of the one-thread run, shows the progress and stops where that run would stop.
#pragma once

#include "app/app_state.h"
#include "platform/window_system.h"

// Every pair a < b of selection entries 0 .. last, on `threads` workers, with the results file
// open. Leaves the state as the one-thread loop of runPair calls leaves it (the records of
// the last pair run) and the file with the same bytes. False, having done nothing, when the
// memory for the threads' work cannot be had (the caller then runs the pairs itself).
bool runAllPairsOnThreads(WindowSystem& ws, AppState& state, WindowHandle owner, int last,
                          int threads);
