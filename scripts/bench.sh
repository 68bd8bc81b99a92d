#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the table of figures.
#   scripts/bench.sh [BUILD_DIR] [-- benchmark flags...]
# Without benchmark flags each benchmark runs three times and the table
# shows the medians.  The per-benchmark progress goes to standard error; the table to standard
# output.  BENCH_SCRATCH names the directory for the generated test files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
if [[ $# -gt 0 && $1 != -- ]]; then build=$1; shift; fi
[[ ${1:-} == -- ]] && shift
# Without flags: three repetitions, the median of each in the table.
[[ $# -eq 0 ]] && set -- --benchmark_repetitions=3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DFILTERHOST_BENCHMARKS=ON -DFILTERHOST_TESTS=OFF >&2
cmake --build "$build" -j "$(nproc)" --target filterhost_bench >&2
exec "$build/bin/filterhost_bench" "$@"
