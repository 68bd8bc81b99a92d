#!/usr/bin/env bash
# Converts every model of Debian's assimp-testmodels package to .v3d, .c4d
# and .glb and checks the counts and the glTF validator (the TestModels
# tests of the suite, run on their own), then sums up.
#   scripts/models.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/install-gltf-validator.sh" "$build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$build/bin/interchange_tests" --gtest_filter='TestModels/*' >"$log" 2>&1 || status=$?
passed=$(grep -c '^\[       OK \]' "$log" || true)
skipped=$(grep -c '^\[  SKIPPED \] TestModels.*ms)$' "$log" || true)
failed=$(grep -c '^\[  FAILED  \] TestModels.*ms)$' "$log" || true)
echo "models: $passed passed, $failed failed, $skipped skipped (the reasons below)"
grep -A1 'Skipped$' "$log" | grep -v 'Skipped$\|^--' | sed 's/ file .*//; s/ while loading.*//' |
  sort | uniq -c | sort -rn | sed 's/^/  skipped: /' || true
grep '^\[  FAILED  \] TestModels.*ms)$' "$log" | sed 's/^/  /' || true
exit $status
