#!/usr/bin/env bash
# Fetches earcut.hpp (the header-only ear-clipping triangulation library)
# from Debian's python-mapbox-earcut source package, which carries it, into
# a cache folder that the build looks in:
#   scripts/fetch-earcut.sh [FOLDER]
# FOLDER defaults to ~/.cache/filterhost/earcut; the header lands in
# FOLDER/include/mapbox/earcut.hpp.  Does nothing when it is there.  Needs
# deb-src entries in the package sources (scripts/install-deps.sh adds
# them).
set -euo pipefail
dest=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/filterhost/earcut}
[[ -f "$dest/include/mapbox/earcut.hpp" ]] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # apt fetches as its own user
(cd "$work" && apt-get source --download-only -q python-mapbox-earcut >&2)
orig=$(ls "$work"/python-mapbox-earcut_*.orig.tar.* | head -n 1)
mkdir -p "$work/x"
tar -xf "$orig" -C "$work/x" --wildcards '*/include/mapbox/*'
header=$(find "$work/x" -path '*/include/mapbox/earcut.hpp' | head -n 1)
[[ -n "$header" ]] || { echo "fetch-earcut: no include/mapbox/earcut.hpp in $orig" >&2; exit 1; }
mkdir -p "$dest/include/mapbox"
cp "$(dirname "$header")"/* "$dest/include/mapbox/"
echo "earcut.hpp in $dest/include/mapbox" >&2
