// The scratch arrays of one statistics computation, where the rank tests sort, rank and pool
// the values. The statistics size them; each computation that runs beside another needs a
// workspace of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/kernels/key_sort.h"

struct StatisticsWorkspace {
  // At least 2 * rowCount entries each: the rank tests pool both columns of a pair.
  std::vector<double> workX, workY;
  // At least rowCount entries: the Wilcoxon test's keys, and the sort that orders them.
  std::vector<uint64_t> keys;
  KeySorter sorter;
};
