#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it; then the host's tests (the host's mesh building is the only
# code that runs on several threads) with ThreadSanitizer.
#   scripts/sanitize.sh [BUILD_DIR]      (the thread build goes to BUILD_DIR-thread)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFILTERHOST_TESTS=ON \
      -DFILTERHOST_SANITIZE=address,undefined
cmake --build "$build" -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

threads=$build-thread
cmake -S "$root" -B "$threads" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERHOST_TESTS=ON \
      -DFILTERHOST_SANITIZE=thread
cmake --build "$threads" -j "$(nproc)" --target host_tests
# ThreadSanitizer cannot map its shadow memory under some kernels' address
# randomisation; the run is then repeated without it.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! TSAN_OPTIONS=halt_on_error=1 "$threads/bin/host_tests" >"$log" 2>&1; then
  if grep -q "unexpected memory mapping" "$log"; then
    TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R "$threads/bin/host_tests"
  else
    cat "$log"
    exit 1
  fi
else
  tail -n 3 "$log"
fi
