#!/usr/bin/env python3
"""By hand only (nothing in the build or the tests runs it; it needs SciPy, which no part of
the project depends on): the time SciPy takes for the per-pair statistics of a Calc All on the
same worksheet, to set beside bench/calc_all.sh's figures.

For every pair of columns (rows where both cells hold numbers): Pearson's r with its p
(scipy.stats.pearsonr), Spearman's rank correlation with its p (spearmanr), the paired t-test
(ttest_rel) and the Wilcoxon signed-rank test by the normal approximation (wilcoxon). A sample
of the pairs is timed and the time scaled to all of them.

Usage: velmora-batch dump WIDE.WK1 | python3 bench/scipy_calc_all.py [PAIRS_TIMED]
"""
import itertools
import json
import math
import sys
import time

import numpy as np
from scipy import stats


def columns_of(dump):
    rows = dump["rowCount"]
    values = {}
    for cell in dump["cells"]:
        if "value" in cell and cell["row"] > 0:
            column = values.setdefault(cell["column"], np.full(rows, np.nan))
            column[cell["row"]] = cell["value"]
    return [values[c] for c in sorted(values)]


def pair_statistics(x, y):
    both = ~(np.isnan(x) | np.isnan(y))
    a, b = x[both], y[both]
    stats.pearsonr(a, b)
    stats.spearmanr(a, b)
    stats.ttest_rel(a, b)
    stats.wilcoxon(a, b, mode="approx")


def main():
    timed = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    columns = columns_of(json.load(sys.stdin))
    pairs = list(itertools.combinations(range(len(columns)), 2))
    step = max(1, len(pairs) // timed)
    sample = pairs[::step][:timed]
    start = time.perf_counter()
    for i, j in sample:
        pair_statistics(columns[i], columns[j])
    seconds = time.perf_counter() - start
    scaled = seconds * len(pairs) / len(sample)
    print(f"{len(columns)} columns, {len(pairs)} pairs; {len(sample)} timed in {seconds:.2f} s: "
          f"{scaled:.1f} s for all pairs")
    return 0 if math.isfinite(scaled) else 1


if __name__ == "__main__":
    sys.exit(main())
