#!/usr/bin/env bash
# Builds the 32-bit Windows programs and plug-ins with mingw-w64 into DIR
# (default build-windows/), in the layout of the Linux build:
#   DIR/bin/filterhost.exe, zureru.dll, rizodova.dll, rtlib.dll, *_tests.exe
#   DIR/lib/filterhost/plugins/vorplug.dll, c4dplug.dll
# Installs what is missing (scripts/install-deps.sh), and cross-builds
# libjpeg-turbo and GoogleTest from their Debian source packages once, into
# a cache folder keyed by their versions and the compiler's
# (${XDG_CACHE_HOME:-$HOME/.cache}/filterhost/windows-deps/KEY), together
# with the header-only libraries and stb.  FILTERHOST_TESTS=OFF leaves the
# test programs out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
mingw=i686-w64-mingw32

bash "$root/scripts/install-deps.sh"
FILTERHOST_WINDOWS_DEPS=1 bash "$root/scripts/install-deps.sh"

version() { dpkg-query -W -f='${Version}' "$1"; }
jpeg_version=$(version libjpeg62-turbo-dev)
gtest_version=$(version libgtest-dev)
key="jpeg $jpeg_version gtest $gtest_version stb $(version libstb-dev)"
key+=" json $(version nlohmann-json3-dev) cli11 $(version libcli11-dev)"
key+=" gcc $($mingw-gcc-posix -dumpfullversion) zlib $(version libz-mingw-w64-dev)"
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/filterhost/windows-deps
deps="$cache_root/$(printf '%s' "$key" | sha256sum | cut -c1-16)"

build_deps() {
  local work prefix
  mkdir -p "$cache_root"
  work=$(mktemp -d "$cache_root/work.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  prefix="$work/prefix"
  echo "building the Windows dependencies into $deps ($key)" >&2
  (cd "$work" && apt-get source -q "libjpeg-turbo=$jpeg_version" "googletest=$gtest_version" >/dev/null)
  local toolchain=(-G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
                   -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")
  cmake -S "$work"/libjpeg-turbo-*/ -B "$work/jpeg" "${toolchain[@]}" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
  cmake --build "$work/jpeg" --target install >/dev/null
  cmake -S "$work"/googletest-*/ -B "$work/gtest" "${toolchain[@]}" >/dev/null
  cmake --build "$work/gtest" --target install >/dev/null

  # Header-only libraries as Debian ships them, with their CMake packages.
  mkdir -p "$prefix/include" "$prefix/share/cmake" "$prefix/lib/pkgconfig"
  cp -r /usr/include/nlohmann /usr/include/CLI /usr/include/stb "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 "$prefix/share/cmake/"
  # stb: the image reader and writer compiled once, as libstb does on Debian.
  printf '#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image.h>\n#include <stb_image_write.h>\n' \
    > "$work/stb.c"
  $mingw-gcc-posix -O2 -msse2 -mfpmath=sse -I"$prefix/include/stb" -c "$work/stb.c" -o "$work/stb.o"
  $mingw-ar rcs "$prefix/lib/libstb.a" "$work/stb.o"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include/stb\n\nName: stb\nDescription: stb image libraries\nVersion: 0.0\nLibs: -L${libdir} -lstb\nCflags: -I${includedir} -I${prefix}/include\n' \
    "$deps" > "$prefix/lib/pkgconfig/stb.pc"
  printf '%s\n' "$key" > "$prefix/KEY"
  rm -rf "$deps"
  mv "$prefix" "$deps"
}
[[ -f "$deps/KEY" ]] || build_deps

export FILTERHOST_WINDOWS_DEPS="$deps"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DFILTERHOST_TESTS="${FILTERHOST_TESTS:-ON}"
cmake --build "$build" -j"${FILTERHOST_JOBS:-$(nproc)}"
