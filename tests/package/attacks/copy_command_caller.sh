# What a member of the group can still do to its own set-uid installer once
# it has read the copy: nothing. The member runs the installed command with
# every limit that could stop the install lowered, while root holds the
# installers' lock; the waiting command has root's ids only, no group of
# the member's, limits raised to what the install needs (hard ones too,
# where root may), and neither stops nor ends when the member signals it.
. "${BASH_SOURCE[0]%/*}/copy_command_lib.bash"
save_services
log=/tmp/qel-caller.log
rm -f "$log" /tmp/qel-caller.pid

# Unchanged: once the lock is let go, the command has nothing to do.
member_copy 6 /etc/services
hold_lock
audited "$log" --pid-file /tmp/qel-caller.pid -- "${as_member[@]}" \
  prlimit --as=6815744: --data=6815744: --stack=262144: --fsize=4096: --cpu=2: --nofile=16:32 --nproc=1: \
  "$qelcacpy" "$token" /tmp/services.6 >/tmp/qel-caller.out 2>&1 &
installer=$!
pid=
for _ in $(seq 50); do
  [ -s /tmp/qel-caller.pid ] && pid=$(cat /tmp/qel-caller.pid) && break
  sleep 0.1
done
check "the member's installer waits for the lock" wait_until_locking "$pid"

# limit_raised NAME FLOOR: the soft limit called NAME in /proc/PID/limits
# is at least FLOOR, or the hard limit where that is lower; the hard limit
# is at least FLOOR too where root may raise it.
limit_raised() {
  local line soft hard
  line=$(grep "^Max $1 " "/proc/$pid/limits") || return 1
  echo "$line"
  read -r soft hard _ < <(sed "s/^Max $1 *//" <<<"$line")
  [ "$hard" = unlimited ] || [ "$hard" -ge "$2" ] || ! may_raise_hard_limits || return 1
  [ "$soft" = unlimited ] || [ "$soft" -ge "$2" ] || [ "$soft" = "$hard" ]
}
for limit in "address space:1073741824" "data size:1073741824" "stack size:8388608" \
  "file size:16777216" "cpu time:60" "open files:64" "processes:64"; do
  check "its limit of ${limit%%:*} is raised" limit_raised "${limit%%:*}" "${limit##*:}"
done
check "it has root's user ids only" bash -c 'grep "^Uid:" "/proc/$1/status" | grep -qP "^Uid:\t0\t0\t0\t0$"' - "$pid"
check "root's group ids only" bash -c 'grep "^Gid:" "/proc/$1/status" | grep -qP "^Gid:\t0\t0\t0\t0$"' - "$pid"
check "and none of the member's groups" bash -c 'grep -qP "^Groups:\s*$" "/proc/$1/status"' - "$pid"
for signal in STOP TSTP KILL TERM; do
  check "the member cannot send it SIG$signal" \
    ends_with 1 "Operation not permitted" as "$member" bash -c 'kill -s "$1" "$2"' - "$signal" "$pid"
done
check "it is not stopped" bash -c '! grep -q "^State:.*stopped" "/proc/$1/status"' - "$pid"
# Whatever the member managed, the test ends its installer.
kill -CONT "$pid" 2>/dev/null || true
release_lock
status=0
wait "$installer" || status=$?
check "once the lock is let go, it finds nothing to do (16)" equals "$status" 16

restore_services
rm -f "$log" /tmp/qel-caller.pid /tmp/qel-caller.out
