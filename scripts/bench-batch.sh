#!/usr/bin/env bash
# The batch row of the benchmarks: FILES small VOR files (the example scene,
# 692 bytes each) converted to .glb by one `filterhost batch --jobs JOBS`
# beside the same files through FILES sequential `filterhost convert`
# processes, and the batch's own cost a file (batch --jobs 1 beside the
# sequential converts).  Each figure is the median of RUNS runs.
#   scripts/bench-batch.sh [BUILD_DIR]       (default build/, built when missing)
#   FILES=200 JOBS=8 RUNS=5 TO=glb scripts/bench-batch.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
files=${FILES:-200}
jobs=${JOBS:-8}
runs=${RUNS:-5}
to=${TO:-glb}
program=$build/bin/filterhost
if [[ ! -x $program ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build "$build" -j4 --target filterhost vorplug c4dplug >&2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/filterhost-bench-batch-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src"
"$program" --quiet convert "$root/examples/scene.json" "$scratch/scene.v3d"
for ((i = 0; i < files; ++i)); do
  cp "$scratch/scene.v3d" "$scratch/src/scene$i.v3d"
done

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

sequential() {
  rm -rf "$scratch/seq" && mkdir -p "$scratch/seq"
  local start end
  start=$(now)
  for f in "$scratch"/src/*.v3d; do
    b=${f##*/}
    "$program" --quiet convert "$f" "$scratch/seq/${b%.v3d}.$to"
  done
  end=$(now)
  echo "$end - $start" | bc -l
}

batch() {
  rm -rf "$scratch/out"
  local start end
  start=$(now)
  "$program" batch "$scratch/src" "$scratch/out" --to "$to" --jobs "$1" --quiet 2>/dev/null
  end=$(now)
  echo "$end - $start" | bc -l
}

seq_times=() batch_times=() one_times=()
for ((r = 0; r < runs; ++r)); do
  seq_times+=("$(sequential)")
  batch_times+=("$(batch "$jobs")")
  one_times+=("$(batch 1)")
done
seq_s=$(printf '%s\n' "${seq_times[@]}" | median)
batch_s=$(printf '%s\n' "${batch_times[@]}" | median)
one_s=$(printf '%s\n' "${one_times[@]}" | median)
cores=$(nproc)
load=$(cut -d' ' -f1 /proc/loadavg)

printf '| figure | ours | baseline | ratio | target |\n|---|---|---|---|---|\n'
printf '| %d files, batch --jobs %d / %d sequential convert processes (%d cores, load %s) | %.3f s | %.3f s | %.3f | <= 0.25 on 8 cores |\n' \
  "$files" "$jobs" "$files" "$cores" "$load" "$batch_s" "$seq_s" "$(echo "$batch_s / $seq_s" | bc -l)"
printf '| batch --jobs 1, a file / a bare convert process | %.2f ms | %.2f ms | %.3f | - |\n' \
  "$(echo "$one_s * 1000 / $files" | bc -l)" "$(echo "$seq_s * 1000 / $files" | bc -l)" \
  "$(echo "$one_s / $seq_s" | bc -l)"
printf '| the batch'"'"'s own overhead a file (batch --jobs 1 - convert) | %.2f ms | | | |\n' \
  "$(echo "($one_s - $seq_s) * 1000 / $files" | bc -l)"
