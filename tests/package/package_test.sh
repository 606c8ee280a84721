#!/usr/bin/env bash
# The Debian packages, installed as an administrator installs them, into a
# throwaway system: a private mount namespace with a root of its own, in
# which /usr, /etc and /var are overlays of the machine's own (their upper
# layers on a tmpfs, gone afterwards) and /tmp and /run are empty, and below which
# the machine's root is gone, so that not even an unmount there reaches
# the machine's directories. There, with apt-get:
#
#   install   the group qeladm, /etc/qel and a token root:qeladm 0640, the
#             copy command root:qeladm 4750 through dpkg-statoverride; the
#             man pages, the completion and the documentation found; both
#             plug-ins, i386 and amd64, side by side, each loaded by a host
#             built with that ABI's pkg-config;
#   use       qeltcp doctor passes a member of the group and faults a user
#             outside it; the member sets up, moves and deletes an instance's
#             service with qeltcp; the other user changes nothing, and the
#             Ansible module's check mode fails for them as its real run does;
#   netbase   upgrades of the package of /etc/services with each answer to
#             its conffile question: the doctor's verdict, and qeltcp recover;
#   upgrade   the token and an administrator's own override stay; a
#             configuration that cannot make a token fails, naming the cause;
#   remove    /etc/services stays as it is, and so do the token and the group;
#   purge     /etc/qel and the override go; the group stays; /etc/services
#             is untouched.
#
# Nothing of it reaches the machine: the test checks that its services file,
# its groups and its package database are as they were.
#
# Usage: tests/package/package_test.sh [DEB_DIR]
#   DEB_DIR  the packages; by default scripts/package.sh builds them into
#            build/package
# It needs root outside a user namespace (to create a group and install a
# set-uid command). Elsewhere it is skipped with one line, or, where
# QELTEST_REQUIRE_ALL=1, fails.
set -euo pipefail

group=qeladm
member=qelmember
outsider=qeloutsider
# An instance whose service no machine has yet.
instance=pkgtest
service=qelc$instance

if [ "${1:-}" = --inside ]; then
  inside=true
  shift
else
  inside=false
fi

# --- Outside: the packages, the scratch directory, the namespace ---------

# The test command runs this test itself, where a skip is no failure.
NEED_PREFIX="package test: " NEED_SKIP_STATUS=0
# shellcheck source=../support/need.bash
. "$(dirname "$0")/../support/need.bash"

# What must come out of the throwaway system unchanged.
machine_state() {
  sha256sum /etc/services /etc/group /etc/passwd /var/lib/dpkg/status /var/lib/dpkg/statoverride 2>&1
}

if ! $inside; then
  self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  debs=${1:+$(cd "$1" && pwd)}
  cd "$(dirname "$0")/../.."
  [ "$(id -u)" -eq 0 ] && [ "$(awk '{ print $1, $2, $3 }' /proc/self/uid_map)" = "0 0 4294967295" ] ||
    need "not root outside a user namespace (run the test command as root)"
  for tool in unshare setpriv mount; do
    command -v "$tool" >/dev/null || need "no $tool (apt-get install util-linux mount)"
  done
  if [ -z "$debs" ]; then
    scripts/package.sh amd64 i386
    debs=$PWD/build/package
  fi
  # Where the namespace puts a tmpfs for the overlays' upper layers.
  scratch=$(mktemp -d /tmp/qel-package-test.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  before=$(machine_state)
  status=0
  unshare --mount --pid --fork --mount-proc --propagation private -- \
    bash "$self" --inside "$scratch" "$debs" || status=$?
  if [ "$(machine_state)" != "$before" ]; then
    echo "FAIL: the machine's own files changed:"
    diff <(echo "$before") <(machine_state) || true
    exit 1
  fi
  exit $status
fi

# --- Inside: the throwaway system ----------------------------------------

scratch=$1 debs=$2
# The throwaway system is a root of its own, on a tmpfs: the machine's
# other top-level entries bound into it as they are, /usr, /etc and /var
# overlays of the machine's (their upper layers on a tmpfs: another file
# system than the lower ones, as where a container's /etc is an overlay),
# /tmp and /run empty (the packages make their lock there). Once it is the root, the machine's root is taken away, so
# that nothing of the machine lies below those: an unmount in there shows
# an empty directory of the throwaway root, read-only, never the machine's.
mount -t tmpfs throwaway-layers "$scratch"
root=$scratch/root
mkdir "$root"
mount -t tmpfs -o mode=0755 throwaway-root "$root"
shopt -s dotglob nullglob
for entry in /*; do
  name=${entry#/}
  case $name in usr | etc | var | tmp | run) continue ;; esac
  if [ -L "$entry" ]; then
    cp -P "$entry" "$root/$name"
  elif [ -d "$entry" ]; then
    mkdir "$root/$name" && mount --rbind "$entry" "$root/$name"
  else
    touch "$root/$name" && mount --bind "$entry" "$root/$name"
  fi
done
shopt -u dotglob nullglob
for tree in usr etc var; do
  mkdir -p "$scratch/$tree/upper" "$scratch/$tree/work" "$root/$tree"
  mount -t overlay "throwaway-$tree" \
    -o "lowerdir=/$tree,upperdir=$scratch/$tree/upper,workdir=$scratch/$tree/work" "$root/$tree"
done
mkdir "$root/tmp" "$root/run"
mount -t tmpfs -o mode=1777 throwaway-tmp "$root/tmp"
mount -t tmpfs -o mode=0755 throwaway-run "$root/run"
mkdir -m 1777 "$root/run/lock"
# What the test uses of the checkout and the build, which may lie below
# the machine's /tmp.
mkdir -p "$root/var/tmp/qel-packages"
cp "$debs"/*.deb examples/embed.c "$root/var/tmp/qel-packages/"
[ ! -d tests/package/attacks ] || cp -r tests/package/attacks "$root/var/tmp/qel-packages/"
cp -r contrib/ansible tests/package/outsider_check_mode.yml "$root/var/tmp/qel-packages/"
old_root=$(mktemp -d "$root/old-root.XXXXXX")
cd "$root"
pivot_root . "$old_root"
cd /
umount -l "/${old_root##*/}"
rmdir "/${old_root##*/}"
mount -o remount,bind,ro /
for tree in usr etc var; do
  [ "$(findmnt -no FSTYPE "/$tree")" = overlay ] || { echo "no overlay on /$tree: stopping"; exit 1; }
done
export DEBIAN_FRONTEND=noninteractive LC_ALL=C
unset QEL_COPY_ACCESS_TOKEN QELTCP_PLUGIN

failures=0
# check DESCRIPTION COMMAND...: its output is shown when it fails.
check() {
  if "${@:2}" >/tmp/check.log 2>&1; then
    echo "ok: $1"
  else
    echo "FAIL: $1"
    sed 's/^/  /' /tmp/check.log
    failures=$((failures + 1))
  fi
}
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'"; return 1; }; }
# Runs COMMAND as USER, with the groups of the throwaway /etc/group.
as() { setpriv --reuid="$1" --regid="$1" --init-groups -- env -i PATH=/usr/bin:/bin HOME=/ "${@:2}"; }

# DEB's ELF files have no debugging sections, and its -dbgsym package holds
# their symbols, one file for each.
stripped_with_symbols() {
  local deb=$1 unpacked=/tmp/unpacked file elves=0
  rm -rf "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
  while IFS= read -r -d '' file; do
    readelf -h "$file" >/dev/null 2>&1 || continue
    elves=$((elves + 1))
    if readelf -S "$file" | grep -q '\.debug_info'; then
      echo "  not stripped: ${file#"$unpacked"}"
      return 1
    fi
  done < <(find "$unpacked" -type f -print0)
  [ "$(dpkg-deb -c "${deb/_/-dbgsym_}" | grep -c '/usr/lib/debug/\.build-id/.*\.debug$')" = "$elves" ]
}

# Taken away, /etc, /var, /tmp, /run and /usr show empty directories: nothing
# of the machine's lies below them. (Only looked at: a write there, were it
# the machine's, would change it.)
check "below /etc, /var, /tmp, /run and /usr lies nothing of the machine's" unshare --mount --propagation private bash -c '
  for tree in /etc /var /tmp /run /usr; do umount -l "$tree" || exit 1; done
  for tree in /etc /var /tmp /run /usr; do
    shopt -s dotglob nullglob
    entries=("$tree"/*)
    [ ${#entries[@]} = 0 ] || { echo "$tree shows ${entries[*]}"; exit 1; }
  done'

cd /var/tmp/qel-packages
for deb in caproiftcp_*_amd64.deb caproiftcp_*_i386.deb qelcacpy_*_amd64.deb qeltcp_*_amd64.deb; do
  check "$deb is stripped, its symbols in ${deb%%_*}-dbgsym" stripped_with_symbols "$deb"
done
packages=(./caproiftcp_*_amd64.deb ./caproiftcp_*_i386.deb ./caproiftcp-dev_*_amd64.deb
  ./caproiftcp-dev_*_i386.deb ./qelcacpy_*_amd64.deb ./qeltcp_*_amd64.deb)
echo "package test: apt-get install ${packages[*]}"
apt-get install -y -q --no-install-recommends "${packages[@]}" \
  >/tmp/install.log 2>&1 || { tail -n 30 /tmp/install.log; exit 1; }

# Installed.
check "the system group $group" bash -c "getent group $group | awk -F: '\$3 < 1000' | grep -q ."
check "/etc/qel is root:root 0755" equals "$(stat -c '%U:%G %a' /etc/qel)" "root:root 755"
check "the token file is root:$group 0640" \
  equals "$(stat -c '%U:%G %a' /etc/qel/copy-access-token)" "root:$group 640"
token=$(cat /etc/qel/copy-access-token)
check "the token is one line of 16 letters or digits" \
  bash -c '[ "$(wc -l </etc/qel/copy-access-token)" = 1 ] && [[ $1 =~ ^[A-Za-z0-9]{16}$ ]]' - "$token"
check "qelcacpy-token gives a new token, root:$group 0640, and names the group" bash -c '
  /usr/sbin/qelcacpy-token && [ "$(cat /etc/qel/copy-access-token)" != "$1" ] &&
  [ "$(stat -c "%U:%G %a" /etc/qel/copy-access-token)" = "root:$2 640" ] &&
  [ "$(/usr/sbin/qelcacpy-token --group)" = "$2" ] && [ ! -e /etc/qel/copy-access-token.new ]' - "$token" "$group"
check "and --if-missing keeps the one there" bash -c '
  before=$(cat /etc/qel/copy-access-token) && /usr/sbin/qelcacpy-token --if-missing &&
  [ "$(cat /etc/qel/copy-access-token)" = "$before" ]'
check "man 8 qelcacpy-token" bash -c 'MANPAGER=cat man 8 qelcacpy-token 2>&1 | grep -q "^SYNOPSIS"'
token=$(cat /etc/qel/copy-access-token)
check "qelcacpy is root:$group 4750" equals "$(stat -c '%U:%G %a' /usr/bin/qelcacpy)" "root:$group 4750"
check "through dpkg-statoverride" \
  equals "$(dpkg-statoverride --list /usr/bin/qelcacpy)" "root $group 4750 /usr/bin/qelcacpy"
check "man qeltcp" bash -c 'MANPAGER=cat man qeltcp 2>&1 | grep -q "^NAME"'
check "man 8 qelcacpy" bash -c 'MANPAGER=cat man 8 qelcacpy 2>&1 | grep -q "^EXIT STATUS"'
check "man 5 qeltcp.conf" bash -c 'MANPAGER=cat man 5 qeltcp.conf 2>&1 | grep -q "^KEYS"'
check "qeltcp gen follows the port policy in /etc/qel/qeltcp.conf" bash -c '
  echo "avoid-ports = 50000-59999" >/etc/qel/qeltcp.conf
  out=$(qeltcp gen "$1")
  rm /etc/qel/qeltcp.conf
  echo "$out"
  grep -q "the port policy avoids" <<<"$out" && ! grep -q "^  port: 5[0-9]\{4\}$" <<<"$out"' - "$instance"
check "bash-completion loads qeltcp's completion" bash -c \
  '. /usr/share/bash-completion/bash_completion; _completion_loader qeltcp; complete -p qeltcp | grep -q _qeltcp'
check "the documentation" test -s /usr/share/doc/qeltcp/docs/security.md.gz
# A host of each ABI, built with its pkg-config, loads the plug-in it names.
for abi in x86_64 i386; do
  flags=()
  [ $abi = i386 ] && flags=(-m32)
  check "a $abi host built with pkg-config loads the $abi plug-in" bash -c '
    export PKG_CONFIG_LIBDIR=/usr/lib/$1-linux-gnu/pkgconfig
    gcc "${@:3}" -std=c11 $(pkg-config --cflags caproiftcp) -o /tmp/embed \
      /var/tmp/qel-packages/embed.c $(pkg-config --libs caproiftcp) &&
    /tmp/embed "$(pkg-config --variable=plugindir caproiftcp)/libcaproiftcp.so" ssh "$2" |
    grep "^gen: result 0, service qelc$2, "' - $abi "$instance" "${flags[@]}"
done

# Used.
adduser --disabled-password --gecos '' --no-create-home --quiet "$member"
adduser --disabled-password --gecos '' --no-create-home --quiet "$outsider"
adduser --quiet "$member" "$group"
check "qeltcp doctor finds nothing at fault for a member" as "$member" qeltcp doctor
check "and faults for a user outside the group, naming it" bash -c '
  out=$(setpriv --reuid="$1" --regid="$1" --init-groups qeltcp doctor 2>&1)
  status=$?
  echo "$out"
  [ $status = 4 ] && grep -q "$2" <<<"$out"' - "$outsider" "$group"
original=$(cat /etc/services)
lines=$(wc -l </etc/services)
getent services "$service" >/dev/null && { echo "this machine has a service $service already: stopping"; exit 1; }
check "a member sets an instance up" as "$member" qeltcp setup "$instance"
entry=$(tail -n 1 /etc/services)
port=$(sed -n "s|^$service *\([0-9]*\)/tcp.*|\1|p" <<<"$entry")
check "its line is in /etc/services" test -n "$port"
moved=$((port + 1))
while getent services "$moved/tcp" >/dev/null || getent services "$moved/udp" >/dev/null; do
  moved=$((moved + 1))
done
check "a member moves it" as "$member" qeltcp change "$service" "$port" "$service" "$moved"
check "a member deletes it" as "$member" qeltcp delete "$service"
check "every line of the file is there, the instance's two commented out" bash -c '
  [ "$(head -n "$1" /etc/services)" = "$2" ] &&
  [ "$(tail -n +"$(($1 + 1))" /etc/services | grep -c "^#$3 ")" = 2 ] &&
  [ "$(wc -l </etc/services)" = "$(($1 + 2))" ]' - "$lines" "$original" "$service"
edited=$(cat /etc/services)
check "a user outside the group cannot run qelcacpy" bash -c "! setpriv --reuid=$outsider --regid=$outsider --init-groups test -x /usr/bin/qelcacpy"
check "nor set an instance up, the message naming the group" bash -c '
  out=$(setpriv --reuid="$1" --regid="$1" --init-groups qeltcp setup other 2>&1)
  status=$?
  echo "$out"
  [ $status = 4 ] && grep -q "$2" <<<"$out"' - "$outsider" "$group"
check "and its dry run fails as the real run does, for the same cause" bash -c '
  out=$(setpriv --reuid="$1" --regid="$1" --init-groups qeltcp setup other --dry-run 2>&1)
  status=$?
  echo "$out"
  [ $status = 4 ] && grep -q "$2" <<<"$out" && grep -q "^setup other (dry run): failed" <<<"$out" &&
    ! grep -q "file installed" <<<"$out"' - "$outsider" "$group"
# The Ansible module as that user: check mode fails as the same task run
# for real does.
mkdir -m 0700 /tmp/outsider-home && chown "$outsider:" /tmp/outsider-home
check "and the Ansible module's check mode fails as its real run does" as "$outsider" env \
  HOME=/tmp/outsider-home ANSIBLE_LOCAL_TEMP=/tmp/outsider-home/tmp ANSIBLE_REMOTE_TEMP=/tmp/outsider-home/tmp \
  ANSIBLE_COLLECTIONS_PATH=/var/tmp/qel-packages/ansible ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ansible-playbook -i localhost, -c local \
  -e ansible_python_interpreter=/usr/bin/python3 -e instance=other -e group="$group" \
  /var/tmp/qel-packages/outsider_check_mode.yml
check "and /etc/services is as it was" equals "$(cat /etc/services)" "$edited"

# Attacks on the installed system from real accounts: each file of
# tests/package/attacks/ is run here, in a shell of its own, with check,
# equals and as, and with group, member, outsider, instance, service and
# token set. Each leaves the system as it found it (the token, the group's
# members, /etc/services).
for attack in /var/tmp/qel-packages/attacks/*.sh; do
  [ -e "$attack" ] || continue
  echo "package test: ${attack##*/}"
  # shellcheck source=/dev/null
  (failures=0 && . "$attack" && [ "$failures" = 0 ]) || failures=$((failures + 1))
done

# Upgrades of netbase, the package whose conffile /etc/services is, once an
# instance line is in it: packages of higher versions whose services file
# differs, made from the installed one, and the three answers to dpkg's
# question whether to keep the changed file. A machine's dpkg may be set to
# answer it (force-confold); as shipped, it is not, and the question comes.
sed -i '/^[[:space:]]*force-conf/d' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null || true
check "nothing in dpkg's or apt's configuration answers the conffile question" bash -c '
  ! apt-config dump | grep -qi "force-conf" && ! grep -rqs "^[[:space:]]*force-conf" /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d'
# make_netbase N: ./netbase_N.deb, the installed netbase's files, conffiles
# and scripts as dpkg keeps them, of a version above the installed one's,
# its services file the distribution's with an entry of its own.
installed_netbase=$(dpkg-query -W -f='${Version}' netbase)
make_netbase() {
  local dir=/tmp/netbase-$1 path script
  rm -rf "$dir" && mkdir -p "$dir/DEBIAN"
  while IFS= read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then mkdir -p "$dir$path"; else cp -a "$path" "$dir$path"; fi
  done </var/lib/dpkg/info/netbase.list
  printf '%s\nqelnew%s\t\t%s/tcp\n' "$original" "$1" "$((61000 + $1))" >"$dir/etc/services"
  cp /var/lib/dpkg/info/netbase.conffiles "$dir/DEBIAN/conffiles"
  for script in preinst postinst prerm postrm; do
    [ ! -e "/var/lib/dpkg/info/netbase.$script" ] || cp "/var/lib/dpkg/info/netbase.$script" "$dir/DEBIAN/"
  done
  dpkg-query -W -f='Package: ${Package}\nVersion: ${Version}+qeltest'"$1"'\nArchitecture: ${Architecture}\nMaintainer: ${Maintainer}\nDescription: ${Description}\n' \
    netbase >"$dir/DEBIAN/control"
  dpkg-deb --build --root-owner-group "$dir" "./netbase_$1.deb" >/dev/null
}
for n in 1 2 3; do make_netbase $n; done
check "three netbase packages above $installed_netbase" bash -c '
  for n in 1 2 3; do dpkg --compare-versions "$(dpkg-deb -f ./netbase_$n.deb Version)" gt "$1" || exit 1; done' - "$installed_netbase"
check "an instance set up for the upgrades" as "$member" qeltcp setup pkgnet
live=$(grep '^qelcpkgnet ' /etc/services)
# The doctor's verdict on lost lines and a waiting upgrade, as JSON: the
# status and those two checks.
verdict() {
  as "$member" qeltcp --json doctor | tr '{' '\n' |
    sed -n 's/^"check":"\(lost-lines\|services-upgrade\)","verdict":"\([a-z]*\)".*/\1 \2/p' | paste -sd' '
}
doctor_says() { equals "$(verdict)" "$1"; }
doctor_exits() { as "$member" qeltcp doctor >/dev/null; equals "$?" "$1"; }
# recover as the member: its status, and the file afterwards.
recovers() {
  local before status
  before=$(cat /etc/services)
  as "$member" qeltcp recover
  status=$?
  equals "$status" "$1" && equals "$(cat /etc/services)" "${2:-$before}"
}
holds_live() { grep -qxF "$live" /etc/services; }

# 1. Non-interactive, standard input at its end.
check "apt-get install -y stops at the conffile prompt" bash -c '
  out=$(apt-get install -y -q ./netbase_1.deb </dev/null 2>&1)
  status=$?
  echo "$out"
  [ $status != 0 ] && grep -q "end of file on stdin at conffile prompt" <<<"$out"'
check "and leaves netbase unpacked" equals "$(dpkg-query -W -f='${Status}' netbase)" "install ok unpacked"
check "the instance line is still there" holds_live
check "the doctor: nothing lost, the waiting upgrade a warning" doctor_says "lost-lines ok services-upgrade warning"
check "and no fault" doctor_exits 0
check "recover finds nothing lost" recovers 0
check "the doctor's fix, dpkg --force-confold --configure -a, keeps the line" bash -c '
  dpkg --force-confold --configure -a </dev/null >/tmp/configure.log 2>&1 &&
  [ "$(dpkg-query -W -f="\${Status}" netbase)" = "install ok installed" ] &&
  grep -qxF "$1" /etc/services && grep -q "^qelnew1" /etc/services.dpkg-dist' - "$live"
check "and the doctor is content" doctor_says "lost-lines ok services-upgrade ok"

# 2. The distribution's file taken: the line lost into .dpkg-old.
check "apt-get install -y -o Dpkg::Options::=--force-confnew installs the new file" bash -c '
  apt-get install -y -q -o Dpkg::Options::=--force-confnew ./netbase_2.deb </dev/null >/tmp/upgrade2.log 2>&1 &&
  grep -q "^qelnew2" /etc/services && grep -qxF "$1" /etc/services.dpkg-old' - "$live"
lists_none() { as "$member" qeltcp list | grep -q "^list: 0 instance lines"; }
# (The doctor exits 4 on the fault, so its output is taken whole first.)
fix_names_recover() {
  local out
  out=$(as "$member" qeltcp --json doctor)
  grep -q '"check":"lost-lines","verdict":"fault",[^}]*"fix":"qeltcp recover ' <<<"$out"
}
check "qeltcp list shows no instance line" lists_none
check "the doctor faults the lost line" doctor_says "lost-lines fault services-upgrade ok"
check "and exits with 4" doctor_exits 4
check "its fix names qeltcp recover" fix_names_recover
check "qeltcp recover adds it again, at the end" recovers 0 "$(cat /etc/services)
$live"
check "then the doctor finds nothing lost" doctor_says "lost-lines ok services-upgrade ok"
check "and no fault" doctor_exits 0
check "and recover, run again, changes nothing" recovers 0

# 3. The administrator's file kept, the distribution's beside it.
check "apt-get install -y -o Dpkg::Options::=--force-confold keeps the file" bash -c '
  apt-get install -y -q -o Dpkg::Options::=--force-confold ./netbase_3.deb </dev/null >/tmp/upgrade3.log 2>&1 &&
  grep -qxF "$1" /etc/services && ! grep -q "^qelnew3" /etc/services && grep -q "^qelnew3" /etc/services.dpkg-dist' - "$live"
check "the doctor finds nothing lost" doctor_says "lost-lines ok services-upgrade ok"
check "and no fault" doctor_exits 0
check "recover finds nothing lost" recovers 0
check "netbase is at the last version" equals "$(dpkg-query -W -f='${Version}' netbase)" "$installed_netbase+qeltest3"
# What the packages' removal must leave as it is from here on.
edited=$(cat /etc/services)

# Upgraded (the same version again), after the administrator chose another mode.
dpkg-statoverride --remove /usr/bin/qelcacpy
dpkg-statoverride --update --add root "$group" 4710 /usr/bin/qelcacpy
dpkg -i ./qelcacpy_*_amd64.deb >/tmp/upgrade.log 2>&1 || { tail /tmp/upgrade.log; exit 1; }
check "an upgrade keeps the token" equals "$(cat /etc/qel/copy-access-token)" "$token"
check "and the administrator's override" equals "$(stat -c '%U:%G %a' /usr/bin/qelcacpy)" "root:$group 4710"
# Configured without a token, where /dev/urandom yields nothing (a tr that
# gives no output first on the PATH): the postinst fails, naming the cause,
# and leaves no token, whole or in part.
mkdir /tmp/no-random && printf '#!/bin/sh\nexit 0\n' >/tmp/no-random/tr && chmod +x /tmp/no-random/tr
mv /etc/qel/copy-access-token /tmp/kept-token
check "a token that cannot be made fails the configuration, naming the cause" bash -c '
  out=$(PATH=/tmp/no-random:$PATH /var/lib/dpkg/info/qelcacpy.postinst configure 2>&1)
  status=$?
  echo "$out"
  [ $status = 1 ] && grep -q "could not read 16 random characters from /dev/urandom" <<<"$out" &&
    [ -z "$(ls -A /etc/qel)" ]'
mv /tmp/kept-token /etc/qel/copy-access-token

# Removed, then purged.
all_packages=(caproiftcp:amd64 caproiftcp:i386 caproiftcp-dev:amd64 caproiftcp-dev:i386 qelcacpy qeltcp)
apt-get remove -y -q "${all_packages[@]}" >/tmp/remove.log 2>&1 || { tail /tmp/remove.log; exit 1; }
check "remove leaves /etc/services as it is" equals "$(cat /etc/services)" "$edited"
check "and keeps the token" equals "$(cat /etc/qel/copy-access-token)" "$token"
check "and the group" bash -c "getent group $group >/dev/null"
check "and the copy command is gone" test ! -e /usr/bin/qelcacpy
dpkg --purge "${all_packages[@]}" >/tmp/purge.log 2>&1 || { tail /tmp/purge.log; exit 1; }
check "purge removes /etc/qel" test ! -e /etc/qel
check "and the override" bash -c '! dpkg-statoverride --list /usr/bin/qelcacpy'
check "and leaves /etc/services as it is" equals "$(cat /etc/services)" "$edited"
check "and the group, with its member" bash -c "getent group $group | grep -qw $member"
check "and nothing of the packages" bash -c '! dpkg -l caproiftcp qelcacpy qeltcp 2>/dev/null | grep -q "^[a-z][a-z] "'

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures checks failed"
  exit 1
fi
echo "package test: all checks passed"
