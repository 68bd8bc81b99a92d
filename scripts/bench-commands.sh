#!/usr/bin/env bash
# Whole-command benchmarks: filterhost's commands run as processes on
# generated grids of 250k, 1M, 4M and 16M triangles, each paired in
# alternation with its floor (cat of the input, gzip -dc, writing the
# output's bytes) and its peers (the assimp command of Debian's
# assimp-utils; ctmconv of openctm-tools where it converts the same).
#   scripts/bench-commands.sh [BUILD_DIR] [-- options of scripts/bench_commands.py]
# Options: --runs N (default 5), --sizes 250k,1M,4M,16M, --threads N (sets
# FILTERHOST_BUILD_THREADS), --rows glb (only the rows whose names hold one
# of these comma-separated parts).  The 16M rows run when MemAvailable allows and
# the table says why when not.  Progress goes to standard error, the table
# (Markdown) to standard output.  BENCH_SCRATCH names the directory for the
# generated files (default: a new directory in /dev/shm, else TMPDIR or /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
if [[ $# -gt 0 && $1 != -- ]]; then build=$1; shift; fi
[[ ${1:-} == -- ]] && shift

FILTERHOST_BENCH_DEPS=1 "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DFILTERHOST_BENCHMARKS=ON -DFILTERHOST_TESTS=OFF >&2
cmake --build "$build" -j "$(nproc)" --target filterhost vorplug c4dplug bench_grid >&2

if [[ -n ${BENCH_SCRATCH:-} ]]; then base=$BENCH_SCRATCH
elif [[ -w /dev/shm ]]; then base=/dev/shm
else base=${TMPDIR:-/tmp}; fi
scratch=$(mktemp -d "$base/filterhost-commands-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$root/scripts/bench_commands.py" --build "$build" --scratch "$scratch" "$@"
