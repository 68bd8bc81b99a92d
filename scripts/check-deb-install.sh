#!/usr/bin/env bash
# Installs the Debian package that scripts/build-deb.sh made on this
# machine with apt (its dependencies from the machine's apt sources), runs
# the installed program, manual page, completion and Python module from
# their installed places, then purges the package again.  It changes the
# system: meant for CI's machine, or a test machine, run as root (or with
# sudo), after build-deb.sh.
#   scripts/check-deb-install.sh [BUILD_DIR]     (default build-deb/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-deb}
deb=$(find "$build/packages" -maxdepth 1 -name 'filterhost_*.deb' 2>/dev/null | head -1)
[[ -f $deb ]] || { echo "no package in $build/packages: run scripts/build-deb.sh first" >&2; exit 2; }

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"; }
if dpkg-query -W -f='${Status}' filterhost 2>/dev/null | grep -q "install ok installed"; then
  echo "the package filterhost is installed already: not touching it" >&2
  exit 2
fi

work=$(mktemp -d)
cleanup() {
  apt_get purge -y -q filterhost >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fault() { echo "FAULT: $*" >&2; exit 1; }

apt_get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fault "apt cannot install the package"; }
echo "installed $(dpkg-query -W -f='${Package} ${Version}' filterhost)"

program=$(command -v filterhost) || fault "filterhost is not on the PATH after the install"
[[ $program == /usr/bin/filterhost ]] || fault "filterhost found at $program, not /usr/bin"
(cd "$work" && filterhost --version) | tee "$work/version"
grep -q '^plug-ins: C4Dfilter (c4dplug.so), RADedurar (vorplug.so)$' "$work/version" ||
  fault "the installed program does not load its plug-ins"
for example in "$root"/examples/*.json; do
  name=$(basename "$example" .json)
  for extension in v3d c4d glb; do
    filterhost --quiet convert "$example" "$work/$name.$extension"
  done
  filterhost info "$work/$name.v3d" >/dev/null
done
echo "converted the examples to .v3d, .c4d and .glb"
man filterhost 2>/dev/null | grep -q 'filterhost help' || fault "man filterhost does not show the page"
[[ -f /usr/share/bash-completion/completions/filterhost ]] || fault "no bash completion installed"
(cd "$work" && /usr/bin/python3 -c "
import filterhost, sys
filterhost.convert(sys.argv[1], sys.argv[2])
print('python:', [s.name for s in filterhost.read(sys.argv[2])])" "$root/examples/scene.json" "$work/py.v3d")
pkg-config --exists filterhost || fault "pkg-config does not find filterhost"

apt_get purge -y -q filterhost >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fault "the package does not purge"; }
[[ ! -e /usr/bin/filterhost ]] || fault "/usr/bin/filterhost is left after the purge"
echo "the package installs, runs and purges cleanly"
