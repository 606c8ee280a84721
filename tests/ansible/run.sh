#!/usr/bin/env bash
# The Ansible module against this machine, in qeltcp's sandbox (a scratch
# /etc/services, a private /tmp, this build's qeltcp and copy command first
# on PATH): a play for two hosts in parallel forks, with --check --diff
# first (nothing changes), then twice for real (changed, then ok), then in
# check mode again (nothing to change); the diff of check mode shows lines of
# a task with loop: as of one without. Every instance ends registered, each
# on a port of its own. instances.yml gives each host's instances as one
# list, in one task: check mode with its diff, changed, ok, check mode again. ansible-doc reads the module's documentation, and
# edge.yml checks that its RETURN names each result the module gives, done
# or failed. Last, a task that qeltcp cannot get through for
# conflicts fails as one to try again, and until repeats it. In between
# (edge.yml), the fixed instance moves, a line goes by its name, and bad
# argument sets fail with the module's own messages, and with a token that
# the copy command denies, check mode fails as the real run does.
#
# Usage: run.sh QELTCP SOURCE_DIR   (exit 77: no ansible-playbook here)
set -euo pipefail

if [ "$1" != inside ]; then
  # shellcheck source=../support/need.bash
  . "$(dirname "$0")/../support/need.bash"
  command -v ansible-playbook >/dev/null ||
    need "ansible-playbook is not installed (Debian: apt-get install ansible-core; scripts/install-deps.sh does)"
  # Inside the sandbox the working directory is another: qeltcp by its full
  # path, for the copy command beside it.
  set -- "$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")" "$2"
  # The sandbox's /tmp is private: a checkout below /tmp would vanish inside
  # it. The build tree stays visible (qeltcp and its copy command are there),
  # so the play and the collection are staged into it.
  stage=$(dirname "$1")/../ansible-test
  rm -rf "$stage"
  mkdir -p "$stage/tests" "$stage/contrib"
  cp -R "$2/tests/ansible" "$stage/tests/"
  cp -R "$2/contrib/ansible" "$stage/contrib/"
  stage=$(cd "$stage" && pwd -P)
  exec "$1" sandbox --services "$stage/tests/ansible/services" -- bash "$stage/tests/ansible/run.sh" inside "$1" "$stage"
fi

qeltcp=$2
here=$3/tests/ansible
fixture=$(cat "$here/services")
export HOME=/tmp/ansible-home
export ANSIBLE_LOCAL_TEMP=/tmp/ansible-tmp ANSIBLE_REMOTE_TEMP=/tmp/ansible-tmp
export ANSIBLE_COLLECTIONS_PATH=$3/contrib/ansible
export ANSIBLE_CONFIG=$here/ansible.cfg
mkdir -p "$HOME" /tmp/ansible-tmp
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

play() {
  local status=0 book=$here/play.yml
  if [ "${1:-}" = --book ]; then
    book=$here/$2
    shift 2
  fi
  ansible-playbook -i "$here/inventory.ini" -f 2 "$@" "$book" >/tmp/play.out 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat /tmp/play.out
    fail "ansible-playbook $* exited with $status"
  fi
}

# changed= of a host in the play's recap.
changed() {
  sed -nE "s/^$1 +: ok=[0-9]+ +changed=([0-9]+) +unreachable=0 +failed=0 .*/\1/p" /tmp/play.out
}

expect_changed() {  # WHAT WANT(some|none)
  for host in hosta hostb; do
    local n
    n=$(changed "$host")
    if [ -z "$n" ]; then
      cat /tmp/play.out
      fail "$1: no recap of $host without failures"
    elif [ "$2" = some ] && [ "$n" -eq 0 ]; then
      fail "$1: $host reports nothing changed"
    elif [ "$2" = none ] && [ "$n" -ne 0 ]; then
      cat /tmp/play.out
      fail "$1: $host reports $n changed"
    fi
  done
}

# The module's documentation as ansible-doc reads it; edge.yml checks that
# RETURN names what the module returns.
if ansible-doc --json qel.caproiftcp.instance_service >/tmp/doc.json 2>/tmp/doc.err; then
  documented=$(python3 -c 'import json, sys; print(json.dumps(sorted(json.load(sys.stdin)["qel.caproiftcp.instance_service"]["return"])))' </tmp/doc.json)
else
  cat /tmp/doc.err
  fail "ansible-doc cannot read the module's documentation"
  documented=[]
fi

play --check --diff
expect_changed "check mode on the fixture" some
[ "$(cat /etc/services)" = "$fixture" ] || fail "check mode changed /etc/services"
grep -q '^+qelcdbaf ' /tmp/play.out || fail "the diff of check mode does not show qelcdbaf's line"
grep -q '^+qelcdba1 ' /tmp/play.out || fail "the diff of check mode in a loop does not show qelcdba1's line"
grep -q '^+#qelcolda ' /tmp/play.out || fail "the diff of check mode does not show olda's line commented out"

play
expect_changed "the first run" some
play
expect_changed "the second run" none
play --check --diff
expect_changed "check mode after the runs" none

"$qeltcp" --json list | tail -n 1 | python3 -c '
import json, sys
listed = json.load(sys.stdin)["instances"]
live = [l for l in listed if not l["commentedOut"]]
by = {}
for l in live:
    by.setdefault(l["instanceName"], []).append(l)
want = ["dba1", "dba2", "dba3", "dbb1", "dbb2", "dbb3", "dbaf", "dbbf"]
bad = [i for i in want if len(by.get(i, [])) != 1]
bad += [i for i in ("olda", "oldb") if i in by]
ports = [l["port"] for l in live]
if len(set(ports)) != len(ports):
    bad.append("ports shared: %s" % ports)
if by.get("dbaf", [{}])[0].get("port") != 50100 or by.get("dbbf", [{}])[0].get("port") != 50101:
    bad.append("the chosen ports")
if bad:
    print("not as the play asks: %s\n%s" % (bad, json.dumps(listed, indent=1)))
    sys.exit(1)
' || fail "the instances after the runs"

# instances.yml: each host's instances as one list, one task, one diff.
before=$(cat /etc/services)
play --book instances.yml --check --diff
expect_changed "instances: in check mode" some
[ "$(cat /etc/services)" = "$before" ] || fail "check mode of instances: changed /etc/services"
grep -q '^+qelcdma2 ' /tmp/play.out || fail "the diff of instances: does not show qelcdma2's line"
grep -q '^+#qelcdbb3 ' /tmp/play.out || fail "the diff of instances: does not show dbb3's line commented out"
play --book instances.yml
expect_changed "instances: the first run" some
play --book instances.yml
expect_changed "instances: the second run" none
play --book instances.yml --check --diff
expect_changed "instances: check mode after the runs" none
"$qeltcp" --json list | tail -n 1 | python3 -c '
import json, sys
listed = json.load(sys.stdin)["instances"]
live = {}
for l in listed:
    if not l["commentedOut"]:
        live.setdefault(l["instanceName"], []).append(l["port"])
bad = [i for i in ("dma1", "dmb1", "dba1", "dbb1") if len(live.get(i, [])) != 1]
bad += [i for i in ("dba3", "dbb3") if i in live]
if live.get("dma2") != [50120] or live.get("dmb2") != [50121]:
    bad.append("the chosen ports")
ports = [p for ps in live.values() for p in ps]
if len(set(ports)) != len(ports):
    bad.append("ports shared: %s" % ports)
if bad:
    print("not as instances: asks: %s\n%s" % (bad, json.dumps(listed, indent=1)))
    sys.exit(1)
' || fail "the instances after instances.yml"

# Two live lines of one instance, and stand-ins for qeltcp (one of a later
# JSON schema, one whose exit status and result disagree), for edge.yml's
# cases the module turns down.
dup_lines='qelcdup1        50300/tcp   # Connection port for QEL instance dup
qelcdup2        50301/tcp   # Connection port for QEL instance dup'
printf '%s\n' "$dup_lines" >>/etc/services
mkdir -p /tmp/schema2
printf '#!/bin/sh\necho %s\n' "'{\"type\": \"result\", \"schemaVersion\": 2, \"status\": \"done\"}'" >/tmp/schema2/qeltcp
chmod 755 /tmp/schema2/qeltcp
mkdir -p /tmp/exit4
printf '#!/bin/sh\necho %s\nexit 4\n' "'{\"type\": \"result\", \"schemaVersion\": 1, \"status\": \"done\", \"exitStatus\": 0, \"changed\": false}'" >/tmp/exit4/qeltcp
chmod 755 /tmp/exit4/qeltcp
play --book edge.yml -e "{\"documented\": $documented}"
"$qeltcp" --json list | tail -n 1 | python3 -c '
import json, sys
listed = json.load(sys.stdin)["instances"]
def lines(name, out):
    return [l["port"] for l in listed if l["serviceName"] == name and l["commentedOut"] == out]
bad = []
if lines("qelcdbaf", False) != [50110] or 50100 not in lines("qelcdbaf", True):
    bad.append("dbaf not moved from 50100 to 50110")
if lines("qelcdup1", False) != [50300] or lines("qelcdup2", True) != [50301]:
    bad.append("not qelcdup2 alone commented out")
if bad:
    print("%s\n%s" % (bad, json.dumps(listed, indent=1)))
    sys.exit(1)
' || fail "the file after edge.yml"

mkdir -p /tmp/racing
printf '#!/bin/sh\necho "other 9/tcp" >> /etc/services\nexec "%s/qelcacpy" "$@"\n' "$(dirname "$qeltcp")" >/tmp/racing/qelcacpy
chmod 755 /tmp/racing/qelcacpy
before=$(grep -c '' /etc/services)
play --book retry.yml
grep -q '^qelcdbr' /etc/services && fail "the held-up instance got a line"
[ "$(grep -c '' /etc/services)" -eq $((before + 20)) ] || fail "the held-up task did not run qeltcp's 10 attempts twice"

if [ "$failures" -ne 0 ]; then
  cat /etc/services
  exit 1
fi
echo "the module: check mode changed nothing, the first run changed, the second was ok, every instance is registered on a port of its own, the fixed one moved, bad argument sets failed with their messages, and a task held up by conflicts failed as one to try again"
