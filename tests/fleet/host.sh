#!/usr/bin/env bash
# One host of the fleet, run by run.sh as the first process of the host's
# own network, mount and UTS namespaces; it ends as the host's sshd.
#
# It waits for its link (run.sh makes it from outside), takes its address,
# and lays out its own /etc, /tmp and /run as a machine with the packages
# installed has them: /etc an overlay of the machine's, with the fixture
# as /etc/services, the services database read from the files, the group
# qeladm and a token of the copy command's own; /tmp and /run its own
# directories, with qeltcp's edit lock and sshd's directory in /run; root's
# home an empty directory of its own. Then sshd, listening on its address
# alone.
#
# Usage: host.sh NAME ADDRESS/PREFIX DIR FIXTURE BUILD_DIR SSHD_CONFIG [KEPT...]
#   DIR   the host's own directory, below the fleet's tmpfs
#   KEPT  directories that stay in their place, should they lie below /tmp,
#         /root or /run (the build tree and the fleet's directory)
set -euo pipefail

name=$1 address=$2 dir=$3 fixture=$4 build=$5 config=$6
shift 6
kept_dirs=("$@")

fail() {
  echo "host $name: $*" >&2
  exit 1
}

hostname "$name"
ip link set lo up
# The link appears once run.sh has seen this namespace: a deadline of 20 s.
for _ in $(seq 200); do
  ip link show eth0 >/dev/null 2>&1 && break
  sleep 0.1
done
ip link show eth0 >/dev/null 2>&1 || fail "no link eth0 after 20 s"
ip address add "$address" dev eth0
ip link set eth0 up

# /etc: the machine's below, this host's changes in its directory.
mkdir -p "$dir/etc.upper" "$dir/etc.work"
mount -t overlay "fleet-$name" -o "lowerdir=/etc,upperdir=$dir/etc.upper,workdir=$dir/etc.work" /etc
# The copy command's own files beside the services file, should the
# machine have any, are not this host's.
rm -f /etc/services- /etc/services+ /etc/services-+ /etc/services.lock
cat "$fixture" >/etc/services
chmod 0644 /etc/services
sed -i -e '/^[[:space:]]*services:/d' /etc/nsswitch.conf
echo 'services: files' >>/etc/nsswitch.conf
# Root logs in with its key alone, whether or not the machine's root has a
# password or a locked one.
sed -i -e 's/^root:[^:]*:/root:*:/' /etc/shadow
getent group qeladm >/dev/null || groupadd --system qeladm
rm -rf /etc/qel
"$build/sbin/qelcacpy-token"

# own PLACE MODE KEPT...: PLACE this host's own directory, empty but for
# those of KEPT below the machine's PLACE, which stay where they are.
own() {
  local place=$1 mode=$2 mine=$dir/own$1 kept
  shift 2
  mkdir -p "$mine"
  chmod "$mode" "$mine"
  for kept in "$@"; do
    case $kept/ in
      "$place"/*)
        mkdir -p "$mine${kept#"$place"}"
        mount --rbind "$kept" "$mine${kept#"$place"}"
        ;;
    esac
  done
  mount --rbind "$mine" "$place"
}
# /tmp; root's home, so that a session's shell reads nothing of the
# machine's root (its .bashrc) and nothing is written there; /run, laid out
# as the packages and sshd lay it out at boot.
own /tmp 1777 "${kept_dirs[@]}"
own /root 0700 "${kept_dirs[@]}"
own /run 0755 "${kept_dirs[@]}"
install -d -m 0755 /run/sshd /run/qeltcp
install -m 0640 -g qeladm /dev/null /run/qeltcp/edit.lock
# A logger of the machine's own on /dev/log (a link there points into the
# machine's /run, gone now) hears nothing of this host's copy command.
if [ -S /dev/log ] && [ ! -L /dev/log ]; then
  : >"$dir/no-log"
  mount --bind "$dir/no-log" /dev/log
fi

exec /usr/sbin/sshd -D -e -f "$config"
