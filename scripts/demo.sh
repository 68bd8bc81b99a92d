#!/usr/bin/env bash
# Installs what is missing, builds, converts the bundled example scene to a
# VOR file, reads it back and prints what came back; then converts a real
# model of the assimp-testmodels package to a VOR file and to a binary glTF
# file and prints what each holds.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILTERHOST_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
filterhost="$build/bin/filterhost"
"$filterhost" convert "$root/examples/scene.json" "$out/scene.v3d"
"$filterhost" info "$out/scene.v3d"

model=/usr/share/assimp/models/OBJ/spider.obj
if [[ -f "$model" ]] && "$filterhost" filters | grep -q '^  \.obj '; then
  echo
  echo "== $model to VOR and to binary glTF"
  "$filterhost" convert "$model" "$out/spider.v3d"
  "$filterhost" convert "$model" "$out/spider.glb"
  "$filterhost" info "$out/spider.v3d" | head -n 5
  echo "  ..."
  ls -l "$out/spider.v3d" "$out/spider.glb"
fi
