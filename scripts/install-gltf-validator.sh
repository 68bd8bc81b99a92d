#!/usr/bin/env bash
# Installs the Khronos glTF validator (npm package gltf-validator) into a
# folder of the build tree, where the tests look for it; does nothing when
# it is there.  Needs node and npm (scripts/install-deps.sh installs them).
#   scripts/install-gltf-validator.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
folder="$build/tools/gltf-validator"
if [[ -d "$folder/node_modules/gltf-validator" ]]; then
  exit 0
fi
mkdir -p "$folder"
echo "installing gltf-validator into $folder" >&2
npm install --prefix "$folder" --no-audit --no-fund --loglevel=error gltf-validator >&2
