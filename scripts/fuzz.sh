#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers, in a build directory of their own) and runs one or all of
# them for a given time.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS] [-- LIBFUZZER-OPTIONS...]
#   scripts/fuzz.sh --build-only
#
# TARGET: vor_import, c4d_walk, material_records, scene_document (default
# all); SECONDS per target (default 60).  FUZZ_JOBS=N runs N fuzzing
# processes per target (libFuzzer fork mode); several targets run side by
# side.  FUZZ_BUILD names the build directory (default build-fuzz);
# FUZZ_NO_BUILD=1 runs the targets already built there.
#
# The working corpus of a target starts from its committed seeds
# (fuzz/corpus/TARGET) and grows in FUZZ_BUILD/corpus/TARGET; findings go to
# FUZZ_BUILD/findings/TARGET (crash-*, leak-*, oom-*, timeout-*).  Exits
# non-zero when any target found something.  A finding, slow ones
# included, is kept as a regression input in tests/robustness/inputs/TARGET,
# which the normal test suite replays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
all_targets=(vor_import c4d_walk material_records scene_document)

build_only=0
target=all
seconds=60
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --) shift; extra=("$@"); break ;;
    *[!0-9]*) target=$1 ;;
    *) seconds=$1 ;;
  esac
  shift
done

cxx=${CXX_FUZZ:-clang++-14}
cc=${CC_FUZZ:-clang-14}
[ "${FUZZ_NO_BUILD:-0}" = 1 ] || FILTERHOST_FUZZ_DEPS=1 "$root/scripts/install-deps.sh"
[ "${FUZZ_NO_BUILD:-0}" = 1 ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DFILTERHOST_TESTS=OFF -DFILTERHOST_FUZZERS=ON \
  -DFILTERHOST_SANITIZE=address,undefined >/dev/null
[ "${FUZZ_NO_BUILD:-0}" = 1 ] || cmake --build "$build" -j "$(nproc)" --target \
  $(printf 'fuzz_%s ' "${all_targets[@]}")
[ "$build_only" = 1 ] && exit 0

if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $target "* ]]; then
  targets=("$target")
else
  echo "unknown target $target (one of: ${all_targets[*]}, all)" >&2
  exit 2
fi

dictionary_of() {
  case "$1" in
    scene_document) echo "$root/fuzz/document.dict" ;;
    *) echo "$root/fuzz/tags.dict" ;;
  esac
}

# Input size and per-input time limit: the VOR import sees inputs big
# enough to repeat a chunk thousands of times, and an input that takes more
# than 2 s is a finding (a timeout-* artifact) like a crash.
limits_of() {
  case "$1" in
    vor_import) echo "-max_len=1048576 -timeout=2" ;;
    *) echo "-max_len=8192 -timeout=10" ;;
  esac
}

# Runs one target; its log goes to FUZZ_BUILD/logs/TARGET.log.
run_target() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name
  mkdir -p "$corpus" "$findings" "$build/logs"
  cp -n "$root/fuzz/corpus/$name"/* "$corpus/" 2>/dev/null || true
  local mode=()
  [ "$jobs" -gt 1 ] && mode=(-fork="$jobs")
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/bin/fuzz_$name" "${mode[@]}" -max_total_time="$seconds" $(limits_of "$name") \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="$(dictionary_of "$name")" -artifact_prefix="$findings/" \
      "${extra[@]}" "$corpus" >"$build/logs/$name.log" 2>&1
}

status=0
pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  found=$(find "$build/findings/$name" -type f | wc -l)
  [ "$found" -gt 0 ] && status=1
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+|^#[0-9]+' "$build/logs/$name.log" \
         | tail -1 | grep -Eo '[0-9]+' || echo 0)
  echo "$name: $result, about $runs executions, $found finding(s) in $build/findings/$name"
done
exit $status
