#!/usr/bin/env bash
# Installs what is missing, builds, converts the bundled example scene to a
# VOR file, reads it back and prints what came back.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERHOST_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bin/filterhost" convert "$root/examples/scene.json" "$out/scene.v3d"
"$build/bin/filterhost" info "$out/scene.v3d"
