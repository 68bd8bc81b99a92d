#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: every file in its place, the
# installed program working from there, and a program outside the tree
# (example/scene_walk.c) built against the installed files through
# pkg-config and through find_package, run on the examples.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
failures=0
fault() { echo "FAULT: $*" >&2; failures=$((failures + 1)); }

for file in bin/filterhost "$libdir"/libfilterhost.so "$libdir"/libfilterhost.so.0 \
            "$libdir"/librtlib.so "$libdir"/libzureru.so "$libdir"/librizodova.so \
            lib/filterhost/plugins/vorplug.so lib/filterhost/plugins/c4dplug.so \
            include/filterhost/filterhost.h include/filterhost/host/zureru.h \
            include/filterhost/host/rizodova.h include/filterhost/host/plugin.h \
            include/filterhost/rtlib/rtlib.h \
            "$libdir"/pkgconfig/filterhost.pc "$libdir"/pkgconfig/filterhost-host.pc \
            "$libdir"/pkgconfig/filterhost-rtlib.pc \
            "$libdir"/cmake/Filterhost/FilterhostConfig.cmake \
            "$libdir"/cmake/Filterhost/FilterhostConfigVersion.cmake \
            share/man/man1/filterhost.1.gz share/bash-completion/completions/filterhost \
            share/zsh/vendor-completions/_filterhost share/doc/filterhost/README.md; do
  [[ -e $prefix/$file ]] || fault "not installed: $file"
done
[[ ! -e $prefix/include/filterhost/host/standin.h ]] || fault "the stand-in's control surface is installed"
if [[ -n $(find "$build/lib/python3" -name 'filterhost*.so' 2>/dev/null) ]]; then
  ls "$prefix"/lib/python3/dist-packages/filterhost*.so >/dev/null || fault "the Python module is not installed"
fi
# Only the C interface leaves the library.
if exported=$(nm -D --defined-only "$prefix/$libdir/libfilterhost.so" | awk '{print $3}' | grep -v '^filterhost_'); then
  fault "libfilterhost exports more than its interface: $(head -3 <<<"$exported")"
fi

# The installed program, from the prefix (its plug-ins found beside it).
"$prefix/bin/filterhost" --version | grep -q '^plug-ins: C4Dfilter (c4dplug.so), RADedurar (vorplug.so)' ||
  fault "the installed filterhost does not load its plug-ins"
"$prefix/bin/filterhost" convert "$source/examples/scene.json" "$work/scene.v3d" || fault "installed convert"
zcat "$prefix/share/man/man1/filterhost.1.gz" | grep -q '^\.SH COMMANDS' || fault "the manual page"

# The example program through pkg-config ...
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
cc -Wall -Wextra -Werror -std=c11 -o "$work/walk-pkgconfig" "$source/tests/install/example/scene_walk.c" \
   $(pkg-config --cflags --libs filterhost) -Wl,-rpath,"$prefix/$libdir" || fault "build through pkg-config"
# ... and through find_package.
cmake -S "$source/tests/install/example" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null || fault "configure with find_package"
cmake --build "$work/example" >/dev/null || fault "build through find_package"
# The headers of the host interface and the material library compile alone.
for header in host/plugin.h host/rizodova.h rtlib/rtlib.h; do
  echo "#include <$header>" | c++ -std=c++20 -fsyntax-only -x c++ - \
      $(pkg-config --cflags filterhost-host filterhost-rtlib) || fault "$header does not compile alone"
done

for walk in "$work/walk-pkgconfig" "$work/example/scene_walk"; do
  [[ -x $walk ]] || { fault "$walk was not built"; continue; }
  out=$("$walk" "$source/examples/scene.json" "$work/walked.v3d") || fault "$walk failed"
  grep -q '^Cube: kind 0, 8 vertices, 6 faces, colour 200 40 40, material Red plastic$' <<<"$out" ||
    fault "$walk: $out"
  grep -q '^  Pyramid: kind 0, 5 vertices' <<<"$out" || fault "$walk: no Pyramid in a group"
  "$walk" "$work/walked.v3d" "$work/walked.json" >/dev/null || fault "$walk reading its .v3d"
  set +e
  err=$("$walk" "$work/absent.json" "$work/x.json" 2>&1 >/dev/null)
  status=$?
  set -e
  [[ $status == 1 && $err == "cannot read $work/absent.json: No such file or directory" ]] ||
    fault "$walk on a missing file: $status $err"
done

(( failures == 0 )) || { echo "$failures faults" >&2; exit 1; }
echo "installed into a fresh prefix; the example built through pkg-config and find_package"
