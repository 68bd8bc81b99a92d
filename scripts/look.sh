#!/usr/bin/env bash
# Renders 3D files headless with Blender (Debian's blender package, installed
# when missing) into PNG pictures for people to look at:
#   scripts/look.sh OUT_DIR FILE...
# Each FILE (.glb, .gltf, .obj, .ply, .stl, .fbx, .dae, .x3d) becomes
# OUT_DIR/<name>.png: the scene imported as Blender's own importer reads it,
# seen from above and in front of its bounds' centre, lit by a sun and a
# grey sky, rendered with Cycles on the CPU (LOOK_SIZE=WxH, default 640x480;
# LOOK_SAMPLES, default 24).  Not part of the tests: the pictures are for
# looking at.  Example:
#   build/bin/filterhost convert examples/textured.json /tmp/textured.glb
#   scripts/look.sh /tmp/look /tmp/textured.glb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -lt 2 ]]; then
  echo "usage: scripts/look.sh OUT_DIR FILE..." >&2
  exit 2
fi
out=$1; shift
mkdir -p "$out"
if ! command -v blender >/dev/null 2>&1; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "installing blender" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends blender
fi
size=${LOOK_SIZE:-640x480}
status=0
for file in "$@"; do
  name=$(basename "$file"); name=${name%.*}
  if ! blender -b --factory-startup -noaudio -P "$root/scripts/look_render.py" -- \
       "$file" "$out/$name.png" "${size%x*}" "${size#*x}" "${LOOK_SAMPLES:-24}" \
       >"$out/$name.log" 2>&1 || [[ ! -f "$out/$name.png" ]]; then
    echo "look: $file: Blender did not render it (see $out/$name.log)" >&2
    status=1
    continue
  fi
  echo "$out/$name.png"
done
exit $status
