#!/usr/bin/env bash
# Builds the 32-bit Windows programs and plug-ins (scripts/build-windows.sh)
# into DIR (default build-windows/) and tests them under Wine:
#   1. every test program once (tests that need POSIX skip with their reason);
#      the robustness programs included; the plug-ins' test programs once
#      more against the strict host (FILTERHOST_STRICT_HOST=1);
#   2. each plug-in DLL from the outside: PE32 for i386, exports toolSHL alone,
#      imports only from zureru.dll, rizodova.dll and system DLLs, and its
#      registration resource, read by filterhost.exe, byte for byte the one
#      the Linux build's table holds;
#   3. the same conversions by the Linux build (LINUX_DIR, default build/,
#      configured and built when it has no filterhost) and the Windows build
#      give identical bytes.
# Wine runs in a private prefix, DIR/wine (made once with wineboot -i); the
# wineserver is stopped at the end.
#   scripts/test-windows.sh [DIR [LINUX_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
linux=$(mkdir -p "${2:-$root/build}" && cd "${2:-$root/build}" && pwd)
mingw=i686-w64-mingw32

bash "$root/scripts/build-windows.sh" "$build"

export WINEPREFIX="$build/wine" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "== making the Wine prefix $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1
fi
trap 'wineserver -k 2>/dev/null || true' EXIT

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

echo "== test programs under Wine"
# All at once under the one wineserver, each with its own log and at most
# a quarter of an hour.
declare -A running=()
for program in "$build"/bin/*.exe; do
  name=$(basename "$program" .exe)
  [[ "$name" == filterhost ]] && continue
  timeout 900 wine "$program" --gtest_brief=1 >"$build/$name.log" 2>&1 &
  running[$name]=$!
  if [[ "$name" == vorplug_tests || "$name" == c4dplug_tests ]]; then
    FILTERHOST_STRICT_HOST=1 timeout 900 wine "$program" --gtest_brief=1 \
      >"$build/$name.strict.log" 2>&1 &
    running[$name.strict]=$!
  fi
done
for name in $(printf '%s\n' "${!running[@]}" | sort); do
  log="$build/$name.log"
  if wait "${running[$name]}"; then
    echo "$name: $(grep -E '^\[  (PASSED|SKIPPED) ' "$log" | tr -s ' ' | tr '\n' ' ')"
  else
    cat "$log" >&2
    fail "$name (log in $log)"
  fi
done

echo "== the plug-in DLLs from the outside"
filterhost="$build/bin/filterhost.exe"
plugins="$build/lib/filterhost/plugins"
if [[ ! -x "$linux/bin/filterhost" ]]; then
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux" -j"$(nproc)" --target filterhost vorplug c4dplug >/dev/null
fi
linux_filterhost="$linux/bin/filterhost"
checked=$(mktemp -d)
trap 'rm -rf "$checked"; wineserver -k 2>/dev/null || true' EXIT

for entry in vorplug:RADedurar c4dplug:C4Dfilter; do
  dll="$plugins/${entry%%:*}.dll" filter=${entry#*:}
  headers=$($mingw-objdump -p "$dll")
  grep -q 'file format pei-i386' <<<"$headers" || fail "$dll: not a PE file for i386"
  grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || fail "$dll: not PE32"
  grep -Eq '^[[:space:]]+DLL$' <<<"$headers" || fail "$dll: not a DLL"
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
            sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | tr '\n' ' ')
  [[ "$exports" == "toolSHL " ]] || fail "$dll exports: $exports"
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
  for import in $imports; do
    case "${import,,}" in
      zureru.dll | rizodova.dll | kernel32.dll | msvcrt.dll) ;;
      *) fail "$dll imports $import" ;;
    esac
  done
  wine "$filterhost" --plugins "$plugins" filters --resource "$filter" >"$checked/$filter.res"
  "$linux_filterhost" filters --resource "$filter" >"$checked/$filter.linux.res"
  if cmp -s "$checked/$filter.res" "$checked/$filter.linux.res"; then
    echo "${dll##*/}: PE32 i386 DLL; exports $exports; imports $imports; resource PELO/MESSAGES/1036 of $(stat -c %s "$checked/$filter.res") bytes as on Linux"
  else
    fail "$dll: the resource differs from the Linux build's"
  fi
done

# A plug-in folder as a user may fill it: names in upper case load too.
mkdir "$checked/upper"
cp "$plugins/vorplug.dll" "$checked/upper/VORPLUG.DLL"
# (grep reads to the end: one that stopped at the first match would close
# the pipe on filterhost, whose later lines then fail to be written.)
if wine "$filterhost" --plugins "$checked/upper" filters | grep '^RADedurar ' >/dev/null; then
  echo "VORPLUG.DLL: found and loaded under its upper-case name"
else
  fail "a plug-in named VORPLUG.DLL is not loaded"
fi

echo "== the same conversions on Linux and on Windows"
compare_runs() {  # NAME ARGS...: runs filterhost ARGS in two folders, compares what they made
  local name=$1; shift
  mkdir -p "$checked/linux/$name" "$checked/windows/$name"
  (cd "$checked/linux/$name" && "$linux_filterhost" --quiet "$@" >stdout)
  (cd "$checked/windows/$name" && wine "$filterhost" --quiet "$@" >stdout)
}
examples="$root/examples"
compare_runs scene convert "$examples/scene.json" scene.v3d
compare_runs textured convert "$examples/textured.json" textured.v3d
compare_runs c4d convert "$examples/scene.json" scene.c4d
compare_runs c4d-textured convert "$examples/textured.json" textured.c4d
for kind in linux windows; do  # the Windows run reads the Linux file and the other way round
  cp "$checked/linux/scene/scene.v3d" "$checked/$kind-scene.v3d"
  cp "$checked/linux/textured/textured.v3d" "$checked/$kind-textured.v3d"
done
compare_runs read-scene convert "$checked/linux-scene.v3d" scene.json
compare_runs read-textured convert "$checked/linux-textured.v3d" textured.json
compare_runs info-textured info --json "$checked/linux-textured.v3d"
compare_runs info-scene info "$checked/linux-scene.v3d"
compare_runs v3d-to-c4d convert "$checked/linux-scene.v3d" scene.c4d
compare_runs filters filters
# The filters are listed alike; the formats through Assimp are in the Linux
# build only, and the Windows build says they are not available.
if grep -q '^Other formats: not available' "$checked/windows/filters/stdout"; then
  echo "filters: the Windows build says the Assimp formats are not available"
else
  fail "filters: the Windows build does not say the Assimp formats are not available"
fi
for kind in linux windows; do
  sed -i '/^$/,$d' "$checked/$kind/filters/stdout"
done
while read -r image arguments; do
  # shellcheck disable=SC2086
  compare_runs "texture-$image" texture "$image.png" $arguments
done <<'EOF'
default --size 64x64
rings --pattern 1 --scale 40 --turbulence 0.05 --size 128x128 --colormap 0:#5a3210,0.5:#c8904a,1:#5a3210
bands --pattern 2 --scale 30 --turbulence 0.6 --detail 6 --size 128x128 --colormap 0:#f2f2f0,0.7:#b8bcc8,0.9:#404860,1:#f2f2f0
checker --pattern 3 --scale 80 --turbulence 0 --size 128x128
cells --pattern 7 --scale 60 --size 128x128
sawtooth --pattern 8 --scale 60 --turbulence 0.2 --size 128x128 --colormap 0:#000000,1:#ffc000
shells --pattern 9 --scale 30 --size 128x128 --mode 2
noise --pattern 12 --turbulence 1 --size 128x128
sine --pattern 15 --scale 20 --size 128x128
grid --pattern 17 --size 96x64
bricks --pattern 18 --size 96x64
EOF
same=0
while IFS= read -r -d '' file; do
  relative=${file#"$checked/linux/"}
  other="$checked/windows/$relative"
  if [[ ! -f "$other" ]]; then
    fail "$relative: made on Linux only"
  elif cmp -s "$file" "$other"; then
    same=$((same + 1))
  else
    diff "$file" "$other" | head -20 >&2 || true
    fail "$relative differs between the builds"
  fi
done < <(find "$checked/linux" -type f -print0 | sort -z)
echo "$same outputs identical on both builds"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "Windows build: all checks passed"
