# What the copy command's attack scripts (copy_command_*.sh) share; sourced
# by them, inside the package test's throwaway system, where check, equals,
# as, $group, $member, $outsider and $token are set.

tools=${BASH_SOURCE[0]%/*}/copy_command_tools.py
# Debian's, as scripts/install-deps.sh installs it, whatever else is first on PATH.
python3=/usr/bin/python3
qelcacpy=/usr/bin/qelcacpy
# A command line run as USER, with the groups of /etc/group, as `as` runs it.
as_user() { printf '%s\0' setpriv --reuid="$1" --regid="$1" --init-groups -- env -i PATH=/usr/bin:/bin HOME=/; }
mapfile -d '' as_member < <(as_user "$member")

# audited LOG [--pid-file FILE] -- COMMAND...: COMMAND run where /dev/log is
# a listener of the test's own, whose datagrams are appended to LOG, one
# line each. /dev there is a tmpfs in a mount namespace of its own, holding
# the few devices the commands use, so that the machine's /dev and any
# logger of the machine's stay as they are.
audited() {
  unshare --mount --propagation private -- bash -c '
    set -e
    machine_dev=$(mktemp -d /tmp/qel-machine-dev.XXXXXX)
    mount --rbind /dev "$machine_dev"
    mount -t tmpfs -o mode=0755,nosuid qel-dev /dev
    for node in null zero full random urandom tty; do
      touch "/dev/$node"
      mount --bind "$machine_dev/$node" "/dev/$node"
    done
    umount -l "$machine_dev"
    rmdir "$machine_dev"
    exec "$1" "$0" audited "${@:2}"' "$tools" "$python3" "$@"
}

# Kept at the start, put back at the end: each script leaves the system as
# it found it. Put back by renaming, never written in place: a command
# killed after it kept the backup leaves /etc/services and /etc/services-
# one file of two names.
save_services() {
  cp -p /etc/services /tmp/qel-saved-services
  cp -p /etc/services- /tmp/qel-saved-services- 2>/dev/null || rm -f /tmp/qel-saved-services-
}
put_back_services() {
  cp -p /tmp/qel-saved-services /etc/.qel-restored && mv -f /etc/.qel-restored /etc/services
  if [ -e /tmp/qel-saved-services- ]; then
    cp -p /tmp/qel-saved-services- /etc/.qel-restored && mv -f /etc/.qel-restored /etc/services-
  else
    rm -f /etc/services-
  fi
}
restore_services() {
  put_back_services
  rm -f /tmp/qel-saved-services /tmp/qel-saved-services- /tmp/services.[0-9]*
}

# member_copy N FILE: FILE as the member's copy /tmp/services.N, mode 0644.
member_copy() {
  rm -f "/tmp/services.$1"
  as "$member" sh -c 'umask 022 && cat >"$1"' - "/tmp/services.$1" <"$2"
}

# wait_until_locking PID: until process PID runs the copy command and has
# the installers' lock file open, that is, waits for the lock (10 s at most).
wait_until_locking() {
  local tries=0
  until [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$qelcacpy" ] &&
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q ' /etc/services.lock$'; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || return 1
    sleep 0.1
  done
}

# hold_lock: root holds the installers' lock until release_lock.
hold_lock() {
  coproc lock_holder { exec "$python3" "$tools" hold-lock /etc/services.lock; }
  local said
  read -r said <&"${lock_holder[0]}"
  [ "$said" = held ]
}
release_lock() {
  kill "$lock_holder_PID"
  wait "$lock_holder_PID" || true
}

# ends_with STATUS TEXT COMMAND...: COMMAND ends with STATUS, and what it
# writes holds TEXT.
ends_with() {
  local out status=0
  out=$("${@:3}" 2>&1) || status=$?
  echo "$out"
  [ "$status" = "$1" ] || { echo "  status $status, expected $1"; return 1; }
  grep -qF -- "$2" <<<"$out" || { echo "  no \"$2\" in that"; return 1; }
}

# Whether root may raise a hard limit here: not where the bounding set
# lacks CAP_SYS_RESOURCE, as for a container's root.
may_raise_hard_limits() {
  local bounding
  bounding=$(awk '/^CapBnd:/ { print $2 }' /proc/self/status)
  (((16#$bounding >> 24) & 1))
}
