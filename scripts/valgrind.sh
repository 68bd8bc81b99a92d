#!/usr/bin/env bash
# Runs every test program under valgrind's memcheck and reports the errors
# and the bytes definitely or indirectly lost.
#
#   scripts/valgrind.sh [BUILD_DIR]
#
# Builds the suite without sanitizers in BUILD_DIR (default build-valgrind),
# then runs each test program under
#   valgrind --error-exitcode=1 --leak-check=full
#            --errors-for-leak-kinds=definite,indirect
# side by side (VALGRIND_JOBS, default the number of cores).  Processes the
# programs start (the end-to-end tests run the filterhost executable) are
# followed too, except node (the glTF validator) and chromium (the contact sheet's test); the interchange tests take
# a sample of the test models (FILTERHOST_MODELS=sample).  tests/robustness/valgrind.supp holds the suppressions (reports
# that are not faults of this code).  One log per process goes to BUILD_DIR/valgrind/.  Exits
# non-zero when any program failed, reported an error or lost memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-valgrind}
jobs=${VALGRIND_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFILTERHOST_TESTS=ON -DFILTERHOST_SANITIZE= >/dev/null
cmake --build "$build" -j "$(nproc)"

logs=$build/valgrind
rm -rf "$logs"
mkdir -p "$logs"
mapfile -t programs < <(find "$build/bin" -maxdepth 1 -type f -executable \
                          \( -name '*_tests' -o -name 'robustness_*' \) | sort)

# One program under memcheck; its status goes to LOGS/NAME.status.
run_one() {
  local program=$1 name
  name=$(basename "$program")
  set +e
  (cd "$build" && valgrind --error-exitcode=1 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
      --suppressions="$root/tests/robustness/valgrind.supp" \
      --trace-children=yes --trace-children-skip='*/node,*/nodejs,*/chromium,*/chromium-browser' \
      --child-silent-after-fork=no \
      --log-file="$logs/$name.%p.log" "$program" --gtest_brief=1 \
      >"$logs/$name.out" 2>&1)
  echo $? >"$logs/$name.status"
}
export -f run_one
export root build logs
export FILTERHOST_MODELS=sample
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

status=0
errors=0 definite=0 indirect=0
for program in "${programs[@]}"; do
  name=$(basename "$program")
  result=$(cat "$logs/$name.status")
  [ "$result" = 0 ] || { status=1; echo "$name: exit status $result (see $logs/$name.*)"; }
done
# The last count a log gives after `label` (0 when it gives none).
count_in() {
  grep -Eo "$1 [0-9,]+" "$2" | tail -1 | grep -Eo '[0-9,]+' | tr -d , || true
}
for log in "$logs"/*.log; do
  e=$(count_in 'ERROR SUMMARY:' "$log")
  d=$(count_in 'definitely lost:' "$log")
  i=$(count_in 'indirectly lost:' "$log")
  errors=$((errors + ${e:-0})) definite=$((definite + ${d:-0})) indirect=$((indirect + ${i:-0}))
  [ "${e:-0}${d:-0}${i:-0}" = 000 ] || echo "findings in $log"
done
echo "valgrind: ${#programs[@]} programs, $errors errors, $definite bytes definitely lost," \
     "$indirect bytes indirectly lost"
[ "$errors" = 0 ] && [ "$definite" = 0 ] && [ "$indirect" = 0 ] || status=1
exit $status
