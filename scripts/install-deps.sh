#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Uses sudo when not root; does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libstb-dev
  nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  libassimp-dev assimp-testmodels libseccomp-dev libtinygltf-dev
  python3-dev python3-pybind11 python3-numpy python3-pytest
  dpkg-dev file man-db zsh
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  chromium
)
# node and npm run the glTF validator (scripts/install-gltf-validator.sh);
# a node that comes with its own npm needs no Debian npm.
if ! command -v node >/dev/null 2>&1 && ! command -v nodejs >/dev/null 2>&1; then
  packages+=(nodejs npm)
elif ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi
# The whole-command benchmarks (scripts/bench-commands.sh): their driver
# and the two peer commands.
if [[ "${FILTERHOST_BENCH_DEPS:-0}" == 1 ]]; then
  packages+=(python3 gzip assimp-utils openctm-tools)
fi
if [[ "${FILTERHOST_FUZZ_DEPS:-0}" == 1 ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# The URIs of the machine's binary (deb) apt sources that serve the release
# `$1` (deb822 .sources files and one-line .list files), space-separated.
binary_uris() {
  {
    awk -v suite="$1" '
      function flush() { if (isdeb && hassuite) print uris; isdeb = hassuite = 0; uris = "" }
      FNR == 1 { flush() }
      /^[[:space:]]*$/ { flush(); next }
      /^[[:space:]]*#/ { next }
      tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1 }
      tolower($1) == "uris:" { for (i = 2; i <= NF; i++) uris = uris " " $i }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hassuite = 1 }
      END { flush() }' /etc/apt/sources.list.d/*.sources 2>/dev/null
    sed -e 's/\[[^]]*\]//' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v suite="$1" '$1 == "deb" && $3 == suite { print $2 }'
  } | tr ' ' '\n' | sed '/^$/d' | awk '!seen[$0]++' | paste -sd' ' -
}
# The Signed-By key of the first deb822 binary source of the release `$1`.
binary_key() {
  awk -v suite="$1" '
    function flush() { if (isdeb && hassuite && key != "" && !done) { print key; done = 1 } isdeb = hassuite = 0; key = "" }
    FNR == 1 { flush() }
    /^[[:space:]]*$/ { flush(); next }
    tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1 }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hassuite = 1 }
    tolower($1) == "signed-by:" { key = $2 }
    END { flush() }' /etc/apt/sources.list.d/*.sources 2>/dev/null
}

# Source packages (deb-src): earcut.hpp comes from one (scripts/fetch-earcut.sh),
# and the Windows build cross-builds two libraries from theirs.  The source
# entries use the servers of the machine's own binary entries for this
# release (a mirror set up there is used), and their key.
updated=0
if ! apt-cache showsrc python-mapbox-earcut 2>/dev/null | grep -q '^Package:'; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  uris=$(binary_uris "$codename")
  if [[ -z "$uris" ]]; then
    echo "no binary apt source for $codename found to take the deb-src servers from" >&2
    exit 1
  fi
  signed=$(binary_key "$codename")
  echo "adding deb-src entries for $codename from $uris" >&2
  {
    printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$uris" "$codename" "$codename"
    if [[ -n "$signed" ]]; then printf 'Signed-By: %s\n' "$signed"; fi
  } | $sudo tee /etc/apt/sources.list.d/filterhost-src.sources >/dev/null
  updated=1
fi

# The Windows build (scripts/build-windows.sh): the 32-bit mingw-w64
# toolchain (posix threads), its zlib, Wine with its 32-bit part, and
# dpkg-dev for the source packages of the two libraries cross-built.
if [[ "${FILTERHOST_WINDOWS_DEPS:-0}" == 1 ]]; then
  packages+=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
             mingw-w64-i686-dev libz-mingw-w64-dev wine wine32:i386 dpkg-dev)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "adding the i386 architecture (for wine32)" >&2
    $sudo dpkg --add-architecture i386
    updated=1
  fi
fi
if [[ $updated == 1 ]]; then apt_get update -q; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing: ${missing[*]}" >&2
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

# earcut.hpp, the polygon triangulation of the Assimp writer.
"$(dirname "$0")/fetch-earcut.sh"
