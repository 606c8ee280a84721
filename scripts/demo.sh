#!/usr/bin/env bash
# The walk-through. On a fresh Debian 12 machine it installs what is missing
# for it (`scripts/install-deps.sh demo`: a compiler and CMake; root is
# needed only for that), builds qeltcp and the copy command of the x86_64
# preset in build/demo, without the tests, and then shows, in a sandbox of
# qeltcp's, how an instance's service is set up, looked at, verified, moved
# to another port and removed: every step's decoded result and the lines of
# /etc/services it changed. Nothing outside the sandbox changes.
#
# Environment:
#   QEL_JOBS      parallel build jobs (default: the number of cores, at most 4)
#   QEL_INSTANCE  the instance to set up (default: demo)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh demo

cores=$(nproc)
jobs=${QEL_JOBS:-$((cores < 4 ? cores : 4))}
echo "Building qeltcp of the x86_64 preset (build/demo) ..."
cmake --preset x86_64 -B build/demo -DCAPROIFTCP_TESTS=OFF >/dev/null
# The plug-in and the trace library come with qeltcp; editing needs the copy command.
cmake --build build/demo -j "$jobs" --target qeltcp qelcacpy >/dev/null

# Runs inside the sandbox: /etc/services there is a scratch copy.
walkthrough='
set -e
step() { printf "\n\$ %s\n" "$*"; "$@"; }
step qeltcp setup "$1"
# setup appends the instance'"'"'s line at the end of the file.
service=$(tail -n 1 /etc/services | cut -f1 -d" ")
port=$(tail -n 1 /etc/services | sed "s|^[^ ]* *\([0-9]*\)/tcp.*|\1|")
step qeltcp show "$service"
step qeltcp verify "$service" "$port"
moved=$((port + 1))
while getent services "$moved/tcp" >/dev/null || getent services "$moved/udp" >/dev/null; do
    moved=$((moved + 1))
done
step qeltcp change "$service" "$port" "$service" "$moved"
step qeltcp delete "$service"
# Its lines stay behind a "#"; show now exits with 1: not registered.
step qeltcp show "$service" || echo "(exit status $?)"
'
echo
status=0
build/demo/bin/qeltcp sandbox -- sh -c "$walkthrough" walkthrough "${QEL_INSTANCE:-demo}" ||
  status=$?
echo
[ $status -eq 0 ] || echo "The walk-through stopped at the step above (status $status)."
echo "The sandbox is gone; this machine's /etc/services is as it was."
exit $status
