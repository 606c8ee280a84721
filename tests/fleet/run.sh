#!/usr/bin/env bash
# The Ansible module across a fleet: 21 hosts, each a network namespace of
# its own with an address on a bridge, its own /etc, /tmp, /run and root's
# home (a mount namespace; its /etc/services the fixture) and its own sshd,
# which this test starts; Debian's ansible-playbook drives them over SSH
# in 20 forks. The hosts run this build's qeltcp and copy command (first on
# the PATH that their sshd gives a session).
#
# The bridge, the controller and every host lie in a private network, mount
# and PID namespace: nothing of the test listens or sends in the machine's
# own network namespace, no mount of it reaches the machine, and when the
# test ends, however it ends, its last process takes every sshd and
# namespace with it. The keys, the hosts' directories and ansible's files
# are on a tmpfs of that namespace.
#
# Each play (the module's play of tests/ansible, one task for each
# instance; and apply.yml, one task a host with the module's instances:
# list, which runs qeltcp apply) is run against the fixture on every host: --check --diff first
# (every host would change, and no file changes by a byte), then for real
# on one host alone and on the other 20 at once (the wall times printed),
# again (changed=0 everywhere), and in check mode again (nothing to change,
# no file touched). Every host then has its own instances registered on
# ports of their own and no other host's, as the C library's resolver sees
# them in that host's namespaces (getent services), the fixed instance on
# its port and the gone one commented out. Last, one host whose file
# another program changes during all of qeltcp's attempts: the task fails
# as one to try again, until repeats it, and it goes through.
#
# Usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR
#   WORK_DIR  where the test's tmpfs is mounted (made if missing)
# Exit 77: not root outside a user namespace, or a tool missing (a failure
# instead where QELTEST_REQUIRE_ALL=1).
set -euo pipefail

# The hosts: 20 driven at once, and one more for the time of a play on one
# host alone.
many=20
hosts=$((many + 1))
# The range set aside for tests of networks, on a bridge that has no other
# link: the controller .1, host N .(10+N).
net=198.18.0
# Bounds of every run of ansible-playbook, and of the hosts' start.
play_deadline=600
start_deadline=30

# shellcheck source=../support/need.bash
. "$(dirname "$0")/../support/need.bash"

if [ "${1:-}" != inside ]; then
  [ $# -eq 3 ] || { echo "usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR" >&2; exit 2; }
  [ "$(id -u)" -eq 0 ] && [ "$(awk '{ print $1, $2, $3 }' /proc/self/uid_map)" = "0 0 4294967295" ] ||
    need "needs root outside a user namespace (run the tests as root, as CI does)"
  for tool in unshare:util-linux nsenter:util-linux setpriv:util-linux mount:mount ip:iproute2 /usr/sbin/sshd:openssh-server \
    ssh:openssh-client ssh-keygen:openssh-client ansible-playbook:ansible-core groupadd:passwd \
    python3:python3 getent:libc-bin; do
    command -v "${tool%%:*}" >/dev/null ||
      need "no ${tool%%:*} (apt-get install ${tool#*:}; scripts/install-deps.sh does)"
  done
  build=$(cd "$1" && pwd -P)
  source=$(cd "$2" && pwd -P)
  mkdir -p "$3"
  work=$(cd "$3" && pwd -P)
  # unshare's child is the namespace's first process. However this script
  # ends (a signal, the kill of ctest's timeout), the kernel kills unshare,
  # then that child, and with it every process of the namespace.
  setpriv --pdeathsig KILL unshare --net --mount --pid --fork --kill-child --mount-proc -- \
    bash "$(cd "$(dirname "$0")" && pwd -P)/$(basename "$0")" inside "$build" "$source" "$work" \
    "$(readlink /proc/self/ns/net)" &
  namespace=$!
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  status=0
  wait "$namespace" || status=$?
  exit "$status"
fi

build=$2 source=$3 work=$4 machine_net=$5
here=$source/tests/fleet
bin=$build/bin
mount -t tmpfs -o mode=0700,size=512m fleet-test "$work"
failures=0
declare -a pid=()  # each host's sshd, by host number

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

name_of() { printf 'h%02d' "$1"; }

# Every host's sshd ended, each by its id, each given 5 s; what is left of
# the namespace ends with its first process, this one.
stop_hosts() {
  local n p
  for n in "${!pid[@]}"; do
    kill "${pid[$n]}" 2>/dev/null || true
  done
  for n in "${!pid[@]}"; do
    p=${pid[$n]}
    for _ in $(seq 50); do
      kill -0 "$p" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$p" 2>/dev/null || true
  done
  pid=()
}
trap stop_hosts EXIT
trap 'exit 130' INT TERM HUP

# --- the network ------------------------------------------------------------

ip link set lo up
ip link add fleet0 type bridge
ip address add "$net.1/24" dev fleet0
ip link set fleet0 up

mkdir -p "$work/keys" "$work/home" "$work/cp" "$work/inventory/host_vars"
ssh-keygen -q -t ed25519 -N '' -C fleet-controller -f "$work/keys/controller"
: >"$work/keys/known_hosts"
remote_path=$bin:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

for n in $(seq "$hosts"); do
  h=$(name_of "$n")
  dir=$work/$h
  mkdir -p "$dir"
  ssh-keygen -q -t ed25519 -N '' -C "$h" -f "$dir/host_key"
  echo "$net.$((10 + n)) $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$work/keys/known_hosts"
  cat >"$dir/sshd_config" <<EOF
ListenAddress $net.$((10 + n)):22
HostKey $dir/host_key
AuthorizedKeysFile $work/keys/controller.pub
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
UseDNS no
PrintMotd no
PidFile /run/sshd.pid
SetEnv PATH=$remote_path
EOF
  unshare --net --mount --uts --propagation private -- \
    bash "$here/host.sh" "$h" "$net.$((10 + n))/24" "$dir" "$here/services" "$build" "$dir/sshd_config" \
    "$build" "$work" >"$dir/log" 2>&1 &
  pid[n]=$!
done

# Each host's link, once its process has a network namespace of its own.
ours=$(readlink /proc/self/ns/net)
for n in $(seq "$hosts"); do
  h=$(name_of "$n")
  for _ in $(seq 100); do
    theirs=$(readlink "/proc/${pid[$n]}/ns/net" 2>/dev/null) || break
    [ "$theirs" != "$ours" ] && break
    sleep 0.1
  done
  if [ "${theirs:-$ours}" = "$ours" ]; then
    cat "$work/$h/log"
    echo "FAIL: host $h has no network namespace of its own"
    exit 1
  fi
  ip link add "$h" type veth peer name eth0 netns "${pid[$n]}"
  ip link set "$h" master fleet0 up
done

# Every sshd answering on its address, within the deadline.
deadline=$((SECONDS + start_deadline))
for n in $(seq "$hosts"); do
  h=$(name_of "$n")
  until timeout 1 bash -c "exec 3<>/dev/tcp/$net.$((10 + n))/22" 2>/dev/null; do
    if ! kill -0 "${pid[$n]}" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      cat "$work/$h/log"
      echo "FAIL: host $h's sshd does not answer on $net.$((10 + n)) after ${start_deadline} s"
      exit 1
    fi
    sleep 0.2
  done
  # The process that answers is the host's sshd, in a network namespace that
  # is neither the machine's nor the bridge's.
  theirs=$(readlink "/proc/${pid[$n]}/ns/net")
  [ "$(readlink "/proc/${pid[$n]}/exe")" = /usr/sbin/sshd ] || fail "host $h: its first process is not sshd"
  [ "$theirs" != "$machine_net" ] && [ "$theirs" != "$ours" ] || fail "host $h: sshd is not in a namespace of its own"
done

# --- the inventory ------------------------------------------------------------

# Host N: instances aN, bN and cN on the ports qeltcp proposes, fN on port
# 50100 + N, and old (the fixture's) gone.
{
  echo "[many]"
  for n in $(seq "$many"); do echo "$(name_of "$n") ansible_host=$net.$((10 + n))"; done
  echo "[solo]"
  echo "$(name_of "$hosts") ansible_host=$net.$((10 + hosts))"
  echo "[fleet:children]"
  echo "many"
  echo "solo"
  echo "[all:vars]"
  echo "ansible_connection=ssh"
  echo "ansible_user=root"
  echo "ansible_python_interpreter=/usr/bin/python3"
  echo "ansible_ssh_private_key_file=$work/keys/controller"
  echo "ansible_ssh_common_args='-F /dev/null -o UserKnownHostsFile=$work/keys/known_hosts" \
    "-o StrictHostKeyChecking=yes -o IdentitiesOnly=yes -o BatchMode=yes -o ConnectTimeout=10'"
  echo "remote_path=$remote_path"
  echo "gone=old"
} >"$work/inventory/hosts.ini"
for n in $(seq "$hosts"); do
  i=$(printf '%02d' "$n")
  cat >"$work/inventory/host_vars/$(name_of "$n").yml" <<EOF
instances: [a$i, b$i, c$i]
fixed: {instance: f$i, name: qelcf$i, port: $((50100 + n))}
# The same, as one list for apply.yml.
machine:
  - {instance: a$i}
  - {instance: b$i}
  - {instance: c$i}
  - {instance: f$i, service: qelcf$i, port: $((50100 + n))}
  - {instance: old, state: absent}
EOF
done

export HOME=$work/home
export ANSIBLE_CONFIG=$here/ansible.cfg
export ANSIBLE_COLLECTIONS_PATH=$source/contrib/ansible
export ANSIBLE_LOCAL_TEMP=$work/home/tmp
export ANSIBLE_SSH_CONTROL_PATH_DIR=$work/cp

# --- the plays ------------------------------------------------------------

# play LIMIT BOOK [ARGS...]: the play on the hosts of LIMIT in 20 forks,
# its output in $work/play.out and its wall time in $took.
play() {
  local limit=$1 book=$2 status=0 began
  shift 2
  began=$EPOCHREALTIME
  timeout "$play_deadline" ansible-playbook -i "$work/inventory/hosts.ini" -f "$many" --limit "$limit" \
    "$@" "$book" >"$work/play.out" 2>&1 || status=$?
  took=$(python3 -c "print('%.1f' % ($EPOCHREALTIME - $began))")
  if [ "$status" -ne 0 ]; then
    cat "$work/play.out"
    fail "ansible-playbook --limit $limit $* $(basename "$book") exited with $status"
  fi
}

# hosts_of LIMIT: the numbers of its hosts.
hosts_of() {
  case $1 in
    many) seq "$many" ;;
    solo) echo "$hosts" ;;
    fleet) seq "$hosts" ;;
  esac
}

expect_changed() {  # WHAT LIMIT WANT(some|none)
  local n h changed
  for n in $(hosts_of "$2"); do
    h=$(name_of "$n")
    changed=$(sed -nE "s/^$h +: ok=[0-9]+ +changed=([0-9]+) +unreachable=0 +failed=0 .*/\1/p" "$work/play.out")
    if [ -z "$changed" ]; then
      cat "$work/play.out"
      fail "$1: no recap of $h without failures"
    elif [ "$3" = some ] && [ "$changed" -eq 0 ]; then
      fail "$1: $h reports nothing changed"
    elif [ "$3" = none ] && [ "$changed" -ne 0 ]; then
      cat "$work/play.out"
      fail "$1: $h reports $changed changed"
    fi
  done
}

# A host's /etc/services, as its own processes see it.
services_of() { cat "/proc/${pid[$1]}/root/etc/services"; }

# snapshot NAME: every host's file kept; same_as NAME WHAT: each unchanged.
snapshot() {
  local n
  mkdir -p "$work/$1"
  for n in $(seq "$hosts"); do services_of "$n" >"$work/$1/$n"; done
}
same_as() {
  local n
  for n in $(seq "$hosts"); do
    services_of "$n" | cmp -s - "$work/$1/$n" || fail "$2 changed $(name_of "$n")'s /etc/services"
  done
}

# Every host's services as the C library's resolver answers in the host's
# namespaces: its own instances, each once and on a port of its own, the
# fixed one on its port, old gone, and nothing of another host's.
check_resolver() {
  local n
  for n in $(seq "$hosts"); do
    nsenter -t "${pid[$n]}" -m -n -u getent services >"$work/getent.out" ||
      fail "$(name_of "$n"): getent services failed"
    python3 - "$n" "$work/getent.out" <<'EOF' || fail "$(name_of "$n")'s services database"
import sys
n, path = int(sys.argv[1]), sys.argv[2]
tcp = {}
for line in open(path):
    fields = line.split()
    if len(fields) >= 2 and fields[1].endswith("/tcp"):
        tcp.setdefault(fields[0], []).append(int(fields[1].split("/")[0]))
mine = ["qelc%s%02d" % (letter, n) for letter in "abcf"]
bad = [name for name in mine if len(tcp.get(name, [])) != 1]
if tcp.get("qelcf%02d" % n) != [50100 + n]:
    bad.append("qelcf%02d not on port %d" % (n, 50100 + n))
if "qelcold" in tcp:
    bad.append("qelcold still there")
others = sorted(name for name in tcp if name.startswith("qelc") and name not in mine)
if others:
    bad.append("another host's: %s" % others)
ports = [port for ports in tcp.values() for port in ports]
if len(set(ports)) != len(ports):
    bad.append("ports shared: %s" % sorted(tcp.items()))
if bad:
    print("h%02d: %s\n%s" % (n, bad, open(path).read()))
    sys.exit(1)
EOF
  done
}

# reset: every host's /etc/services the fixture again.
reset() {
  local n
  for n in $(seq "$hosts"); do cat "$here/services" >"/proc/${pid[$n]}/root/etc/services"; done
}

# The plays that each bring every host to its instances, from the fixture.
books=("$source/tests/ansible/play.yml" "$here/apply.yml")
summary=()
for book in "${books[@]}"; do
  what=$(basename "$book")
  reset
  snapshot fixture

  play fleet "$book" --check --diff
  expect_changed "$what in check mode on the fixture" fleet some
  same_as fixture "$what in check mode"
  for n in $(seq "$hosts"); do
    grep -q "^+qelcf$(printf '%02d' "$n") " "$work/play.out" ||
      fail "$what: the diff of check mode does not show $(name_of "$n")'s fixed line"
  done
  [ "$(grep -c '^+#qelcold ' "$work/play.out")" -eq "$hosts" ] ||
    fail "$what: the diff of check mode does not show old's line commented out on every host"

  play solo "$book"
  expect_changed "$what's first run on one host" solo some
  one=$took
  play many "$book"
  expect_changed "$what's first run on $many hosts" many some
  summary+=("$what's first run took $took s for $many hosts in $many forks, $one s for 1 host")

  play fleet "$book"
  expect_changed "$what's second run" fleet none
  snapshot done
  play fleet "$book" --check --diff
  expect_changed "$what in check mode after the runs" fleet none
  same_as done "$what in check mode after the runs"
  check_resolver
done

# --- a host held up by conflicts ---------------------------------------------

# On h01, a copy command that changes /etc/services before each of the
# first 10 installs it is asked for, qeltcp's attempts of one run, and
# then installs as the real one does.
racing=/proc/${pid[1]}/root/tmp/racing
mkdir -p "$racing"
cat >"$racing/qelcacpy" <<EOF
#!/bin/sh
n=\$(( \$(cat /tmp/racing/count 2>/dev/null || echo 0) + 1 ))
echo "\$n" >/tmp/racing/count
[ "\$n" -le 10 ] && echo "other\$n \$((9000 + n))/tcp" >>/etc/services
exec "$bin/qelcacpy" "\$@"
EOF
chmod 755 "$racing/qelcacpy"
play h01 "$here/retry.yml"
[ "$(cat "$racing/count" 2>/dev/null)" = 11 ] ||
  fail "the held-up task asked the copy command $(cat "$racing/count" 2>/dev/null || echo 0) times, not 10 and once more"
nsenter -t "${pid[1]}" -m -n getent services qelcr01/tcp | grep -q ' 50200/tcp' ||
  fail "h01: qelcr01 is not on port 50200 after the task was repeated"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
for line in "${summary[@]}"; do echo "$line"; done
echo "the fleet: $hosts hosts over SSH; check mode changed no file, the first run changed every host, the second" \
  "none; every host has its own instances on ports of their own; a task held up by conflicts went through when" \
  "until repeated it"
