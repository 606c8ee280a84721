#!/usr/bin/env bash
# Builds the Debian packages from this checkout, as uncommitted as it is,
# and checks them with lintian. On a fresh Debian 12 machine it first
# installs what the build needs (`scripts/install-deps.sh package`; root is
# needed only for that).
#
#   amd64  caproiftcp, caproiftcp-dev, qelcacpy, qeltcp and their -dbgsym
#          packages, built natively;
#   i386   the same for i386, built on an amd64 machine with
#          dpkg-buildpackage -a i386 and the machine's gcc with -m32 (Debian
#          12's i686 cross compilers cannot be installed beside g++-multilib;
#          see debian/rules), so that the 32-bit plug-in can be installed
#          beside the 64-bit one (Multi-Arch: same).
#
# The packages end up in build/package/. Each build runs in a copy of the
# sources there, so that nothing of it lands in the checkout or beside it.
#
# Usage: scripts/package.sh [ARCH...]   (default: amd64 i386)
# Environment:
#   QEL_JOBS  parallel build jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

jobs=${QEL_JOBS:-$(nproc)}
arches=${*:-amd64 i386}
out=$PWD/build/package
version=$(dpkg-parsechangelog -S Version)
build_arch=$(dpkg-architecture -qDEB_BUILD_ARCH)

# The checkout's files, tracked or new but not ignored (outside a git
# checkout: all but build/), copied to $1.
copy_sources() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      tar --null -T - -cf - | tar -xf - -C "$1"
  else
    tar --exclude=./build -cf - . | tar -xf - -C "$1"
  fi
}

mkdir -p "$out"
for arch in $arches; do
  echo "=== packages for $arch"
  work=$out/work-$arch
  rm -rf "$work"
  copy_sources "$work/caproiftcp-$version"
  options=(-us -uc -b -j"$jobs")
  [ "$arch" = "$build_arch" ] || options+=(-a "$arch")
  (cd "$work/caproiftcp-$version" && dpkg-buildpackage "${options[@]}") >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log"
    echo "package.sh: the $arch build failed; its log is $work/build.log" >&2
    exit 1
  }
  changes=caproiftcp_${version}_$arch.changes
  rm -f "$out"/*_"$version"_"$arch".*
  (cd "$work" && mv ./*.deb ./*.buildinfo "$changes" "$out/")
  rm -rf "$work"
  echo "lintian $changes:"
  lintian --fail-on error,warning --info "$out/$changes"
done
ls "$out"/*.deb
