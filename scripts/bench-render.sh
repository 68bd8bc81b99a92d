#!/usr/bin/env bash
# The cost of `filterhost render` beside the import it starts with.
#
#   scripts/bench-render.sh [BUILD_DIR] [RUNS]
#
# Makes a scene of one 1M-triangle mesh (a gently waved grid of 708 x 707
# quads as triangles, smoothed) in a scratch directory, converts it to a
# VOR file, then runs in turn, RUNS times each (default 5):
#   import:  filterhost info FILE.v3d             (start, import, summary)
#   render:  filterhost render FILE.v3d OUT.png --size 512x512
# and prints, from the medians, two rows:
#   time   (render - import) / import      the drawing beyond the import, target <= 1.0
#   memory render's peak RSS / import's    target <= 1.5
# with flat shading as a second pair of rows (every corner its face's normal),
# and the renderer's fixed cost: an empty scene drawn, beside `info` of it.
# Uses the build in BUILD_DIR (default build); builds filterhost when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
[[ -x "$build/bin/filterhost" ]] || cmake --build "$build" --target filterhost vorplug
scratch=$(mktemp -d "${TMPDIR:-/tmp}/filterhost-bench-render-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch" <<'PY'
import math, sys
n, m = 708, 707  # 2 * 708 * 707 = 1 000 824 triangles
for smoothed, name in ((True, "smooth"), (False, "flat")):
    with open(f"{sys.argv[1]}/{name}.json", "w") as out:
        out.write('{"shapes": [{"name": "Grid", "colour": [180, 190, 200], "smoothed": %s, "vertices": ['
                  % ("true" if smoothed else "false"))
        out.write(",".join("[%.5f,%.5f,%.5f]" % (i / n * 10 - 5, 0.2 * math.sin(i * 0.05) * math.cos(j * 0.07),
                                                  j / m * 10 - 5)
                           for j in range(m + 1) for i in range(n + 1)))
        out.write('], "faces": [')
        w = n + 1
        out.write(",".join("[%d,%d,%d],[%d,%d,%d]" % (j * w + i, (j + 1) * w + i, j * w + i + 1,
                                                      j * w + i + 1, (j + 1) * w + i, (j + 1) * w + i + 1)
                           for j in range(m) for i in range(n)))
        out.write("]}]}\n")
PY
fh=("$build/bin/filterhost" --quiet)
for name in smooth flat; do "${fh[@]}" convert "$scratch/$name.json" "$scratch/$name.v3d"; done
echo '{"shapes": []}' >"$scratch/empty.json"

# Seconds and peak resident kilobytes of one run: "SECONDS KB".
measure() {
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" >/dev/null
  cat "$scratch/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| row | ours | baseline | ratio | target |"
echo "|---|---|---|---|---|"
for name in smooth flat; do
  : >"$scratch/import" && : >"$scratch/render"
  for ((r = 0; r < runs; r++)); do
    measure "${fh[@]}" info "$scratch/$name.v3d" >>"$scratch/import"
    measure "${fh[@]}" render "$scratch/$name.v3d" "$scratch/out.png" --size 512x512 >>"$scratch/render"
  done
  ti=$(cut -d' ' -f1 "$scratch/import" | median); mi=$(cut -d' ' -f2 "$scratch/import" | median)
  tr=$(cut -d' ' -f1 "$scratch/render" | median); mr=$(cut -d' ' -f2 "$scratch/render" | median)
  awk -v n="$name" -v ti="$ti" -v tr="$tr" -v mi="$mi" -v mr="$mr" 'BEGIN {
    printf "| render 1M triangles (%s), 512x512: time beyond the import | %.3f s | import %.3f s | %.2f | <= 1.0 |\n",
           n, tr - ti, ti, (tr - ti) / ti
    printf "| render 1M triangles (%s): peak memory | %.0f MB | import %.0f MB | %.2f | <= 1.5 |\n",
           n, mr / 1024, mi / 1024, mr / mi
  }'
done
: >"$scratch/import" && : >"$scratch/render"
for ((r = 0; r < runs; r++)); do
  measure "${fh[@]}" info "$scratch/empty.json" >>"$scratch/import"
  measure "${fh[@]}" render "$scratch/empty.json" "$scratch/out.png" --size 512x512 >>"$scratch/render"
done
ti=$(cut -d' ' -f1 "$scratch/import" | median); mi=$(cut -d' ' -f2 "$scratch/import" | median)
tr=$(cut -d' ' -f1 "$scratch/render" | median); mr=$(cut -d' ' -f2 "$scratch/render" | median)
awk -v ti="$ti" -v tr="$tr" -v mi="$mi" -v mr="$mr" 'BEGIN {
  printf "| render an empty scene (context, shaders, driver): time, peak memory | %.3f s, %.0f MB | info %.3f s, %.0f MB | - | - |\n",
         tr, mr / 1024, ti, mi / 1024
}'
