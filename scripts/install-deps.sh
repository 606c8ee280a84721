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

# Every package whose programs the build, the tests and the scripts run,
# whether or not a machine's image has it already, but for Debian's
# Essential ones, which every Debian system has (bash, coreutils, dpkg,
# diffutils, findutils, grep, gzip, sed, tar, util-linux).
demo_packages=(cmake make g++)
package_packages=(
  "${demo_packages[@]}"
  dpkg-dev debhelper scdoc lintian  # dpkg-buildpackage, dh, the man pages
  g++-multilib libstdc++6:i386      # the i386 build; the i386 packages' dependencies
  binutils-i686-linux-gnu           # i686-linux-gnu-objcopy, which dh_dwz runs for i386
  git                               # the checkout's files, for the package's sources
)

packages=(
  "${package_packages[@]}"
  googletest                    # sources under /usr/src/googletest
  libbenchmark-dev              # benchmarks (x86-64)
  binutils                      # nm, readelf for the export checks
  mount                         # mount and umount: the package test's throwaway system
  e2fsprogs                     # mkfs.ext4: the copy command's test of an overlay /etc
  adduser passwd                # the package test's users and groups
  clang libclang-rt-14-dev      # fuzz targets
  clang-tidy clang-format       # the checks of the code (tests/admin/check_tidy.sh, check_format.sh)
  valgrind libc6-dbg:i386       # memcheck of the i386 tests
  strace                        # fault injection into real processes
  bash-completion man-db        # the completion's test; man in the package test
  pkgconf                       # the install test builds a host with pkg-config
  ansible-core                  # the Ansible module's test (contrib/ansible); ansible-doc, ansible-test
  python3-voluptuous yamllint   # ansible-test sanity: validate-modules and runtime-metadata; yamllint
  python3-pycodestyle pylint    # ansible-test sanity: pep8, pylint (tests/ansible/sanity.sh)
  python3                       # Ansible's interpreter; the attacks' logger on /dev/log
  openssh-client                # ansible-playbook runs ssh; ssh-keygen for the fleet's keys
  openssh-server                # sshd on each host of the fleet test (tests/fleet)
  iproute2                      # ip: the fleet test's bridge and links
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

# Packages with a daemon (openssh-server) start it when installed. Only the
# tests run sshd, in network namespaces of their own: while installing, a
# policy-rc.d that refuses every start (where the machine has none of its
# own), and for sshd the Debian marker that keeps its service from starting
# at boot as well, unless sshd was there before.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  trap 'rm -f "$policy"' EXIT
  printf '#!/bin/sh\n# Written by install-deps.sh while it installs: no daemon starts.\nexit 101\n' >"$policy"
  chmod 755 "$policy"
fi
for pkg in "${missing[@]}"; do
  if [ "$pkg" = openssh-server ]; then
    mkdir -p /etc/ssh
    touch /etc/ssh/sshd_not_to_be_run
  fi
done

apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
