#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is
# missing. As root it installs them; otherwise it prints the exact commands
# to run as root and fails.
#
# Usage: scripts/install-deps.sh [demo|package]
#   (none)   everything the test command needs, the package build included
#   demo     only what scripts/demo.sh needs: a compiler and CMake
#   package  only what scripts/package.sh needs
set -euo pipefail

demo_packages=(cmake make g++)
package_packages=(
  "${demo_packages[@]}"
  dpkg-dev debhelper scdoc lintian  # dpkg-buildpackage, dh, the man pages
  g++-multilib libstdc++6:i386      # the i386 build; the i386 packages' dependencies
)

packages=(
  "${package_packages[@]}"
  googletest                    # sources under /usr/src/googletest
  libbenchmark-dev              # benchmarks (x86-64)
  binutils                      # nm, readelf for the export checks
  util-linux                    # unshare, for trying things in the sandbox by hand
  clang libclang-rt-14-dev      # fuzz targets
  valgrind libc6-dbg:i386       # memcheck of the i386 tests
  strace                        # fault injection into real processes
  python3                       # the package test's copy command attacks: a logger on /dev/log
  diffutils
  bash-completion man-db        # the completion's test; man in the package test
  pkgconf                       # the install test builds a host with pkg-config
  ansible-core                  # the Ansible module's test (contrib/ansible)
)

case ${1:-} in
  demo) packages=("${demo_packages[@]}") ;;
  package) packages=("${package_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/install-deps.sh [demo|package]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

need_i386=false
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  for pkg in "${missing[@]}"; do
    case $pkg in *:i386) need_i386=true ;; esac
  done
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Install them as root, then run this again:" >&2
  $need_i386 && echo "  sudo dpkg --add-architecture i386" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
$need_i386 && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
