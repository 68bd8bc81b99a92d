#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Uses sudo when not root; does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libstb-dev
  nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  libassimp-dev assimp-testmodels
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

# The Windows build (scripts/build-windows.sh): the 32-bit mingw-w64
# toolchain (posix threads), its zlib, Wine with its 32-bit part, and source
# packages (deb-src) for the two libraries cross-built from source.
if [[ "${FILTERHOST_WINDOWS_DEPS:-0}" == 1 ]]; then
  packages+=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
             mingw-w64-i686-dev libz-mingw-w64-dev wine wine32:i386 dpkg-dev)
  updated=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "adding the i386 architecture (for wine32)" >&2
    $sudo dpkg --add-architecture i386
    updated=1
  fi
  if ! apt-cache showsrc libjpeg-turbo 2>/dev/null | grep -q '^Package:'; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "adding deb-src entries for $codename" >&2
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" | $sudo tee /etc/apt/sources.list.d/filterhost-src.sources >/dev/null
    updated=1
  fi
  if [[ $updated == 1 ]]; then apt_get update -q; fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}" >&2
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
