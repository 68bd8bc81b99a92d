#!/usr/bin/env bash
# Installs what is missing (the glTF validator into the build tree), builds,
# and runs the whole test suite.
#   scripts/test.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERHOST_TESTS=ON
cmake --build "$build" -j "$(nproc)"
"$root/scripts/install-gltf-validator.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
