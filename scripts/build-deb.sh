#!/usr/bin/env bash
# Builds the Debian package of filterhost (cpack -G DEB; its dependencies
# found by dpkg-shlibdeps from the programs and libraries it holds) into
# BUILD_DIR/packages, then checks it: apt resolves its dependencies on this
# system, and, unpacked into an empty folder, the program gives its version
# with both plug-ins, converts the examples, the manual page reads, and
# the Python module imports and converts.
#   scripts/build-deb.sh [BUILD_DIR]     (default build-deb/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DFILTERHOST_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(find "$build/packages" -maxdepth 1 -name 'filterhost_*.deb')
[[ -f $deb ]] || { echo "no package was made" >&2; exit 1; }
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fault() { echo "FAULT: $*" >&2; exit 1; }

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 zlib1g libjpeg62-turbo libassimp5; do
  grep -q "\b$library\b" <<<"$depends" || fault "Depends lacks $library: $depends"
done
# The dependencies resolve (a simulated install: nothing is changed).
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fault "apt cannot install the package"; }

# Unpacked into an empty folder, the package works from there.
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/bin/filterhost /usr/lib/filterhost/plugins/vorplug.so /usr/lib/filterhost/interchange.so \
            /usr/lib/filterhost/render.so /usr/include/filterhost/filterhost.h \
            /usr/share/man/man1/filterhost.1.gz /usr/share/bash-completion/completions/filterhost \
            /usr/share/zsh/vendor-completions/_filterhost /usr/share/doc/filterhost/README.md; do
  grep -qx "$file" "$work/contents" || fault "$file is not in the package"
done
grep -q '^/usr/lib/python3/dist-packages/filterhost\..*\.so$' "$work/contents" || fault "no Python module"
grep -q '^/usr/lib/[^/]*/libfilterhost\.so\.0$' "$work/contents" || fault "no libfilterhost.so.0"
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/filterhost
"$program" --version | tee "$work/version"
grep -q '^plug-ins: C4Dfilter (c4dplug.so), RADedurar (vorplug.so)$' "$work/version" ||
  fault "the unpacked program does not load its plug-ins"
for example in "$root"/examples/*.json; do
  name=$(basename "$example" .json)
  for extension in v3d c4d glb; do
    "$program" --quiet convert "$example" "$work/$name.$extension"
  done
  "$program" info "$work/$name.v3d" >/dev/null
done
echo "converted the examples to .v3d, .c4d and .glb"
man -l "$work/root/usr/share/man/man1/filterhost.1.gz" 2>&1 | grep -q 'filterhost help' ||
  fault "the manual page does not read"
PYTHONPATH=$(dirname "$(grep '^/usr/lib/python3/dist-packages/filterhost' "$work/contents" | head -1)")
PYTHONPATH=$work/root$PYTHONPATH /usr/bin/python3 -c "
import filterhost, sys
filterhost.convert(sys.argv[1], sys.argv[2])
print('python:', [s.name for s in filterhost.read(sys.argv[2])])" "$root/examples/scene.json" "$work/py.v3d"
echo "the package checks out"
