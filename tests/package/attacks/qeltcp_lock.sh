# qeltcp's edit lock as the package installs it: root's and the group's in
# a directory that only root can write. A user outside the group can
# neither take it nor put a file of theirs in its way: their own
# /tmp/qeltcp.lock, held or of mode 0, changes nothing of a member's edit.
# Root and the members share it. The tmpfiles.d entry makes it again, and
# so does the postinst where systemd-tmpfiles is missing. The edits made
# here are undone at the end. Sourced by package_test.sh.
export -f as
lock=/run/qeltcp/edit.lock
# `holding USER FILE SECONDS &`: USER holds FILE's flock for SECONDS, as
# the one process started ($! is the holder).
holding() {
  exec setpriv --reuid="$1" --regid="$1" --init-groups perl -MFcntl=:flock \
    -e 'open(my $f, "<", $ARGV[0]) or die "$ARGV[0]: $!"; flock($f, LOCK_EX) or die; sleep $ARGV[1]' "$2" "$3"
}
saved=/var/tmp/qel-lock-saved
mkdir "$saved" && cp -p /etc/services /etc/services- "$saved/"

check "the edit lock is root:$group 0640 in a directory of root's, 0755" \
  equals "$(stat -c '%U:%G %a' /run/qeltcp "$lock")" "root:root 755
root:$group 640"
check "a user outside the group cannot take it" bash -c '! as "$1" flock -n "$2" true' - "$outsider" "$lock"
# The outsider is first at /tmp/qeltcp.lock, where any user may make it.
rm -f /tmp/qeltcp.lock
as "$outsider" touch /tmp/qeltcp.lock
(holding "$outsider" /tmp/qeltcp.lock 60) &
squatter=$!
sleep 0.5
check "a member's edit is neither held up by the outsider's /tmp/qeltcp.lock nor goes on without a lock" bash -c '
  out=$(as "$1" timeout 25 qeltcp add db1 qelcdb1 50101 2>&1)
  status=$?
  echo "$out"
  [ $status = 0 ] && ! grep -q "going on without the lock\|/tmp/qeltcp.lock" <<<"$out"' - "$member"
kill "$squatter"
wait "$squatter" 2>/dev/null || true
as "$outsider" chmod 0 /tmp/qeltcp.lock
check "nor by one of mode 0" bash -c '
  out=$(as "$1" timeout 25 qeltcp delete qelcdb1 2>&1)
  status=$?
  echo "$out"
  [ $status = 0 ] && ! grep -q "going on without the lock" <<<"$out"' - "$member"
(holding "$member" "$lock" 3) &
holder=$!
sleep 0.5
check "root waits for a member that holds it, and goes on once it is let go" bash -c '
  started=$SECONDS
  out=$(timeout 25 qeltcp add db1 qelcdb1 50101 2>&1)
  status=$?
  echo "$out"
  [ $status = 0 ] && [ $((SECONDS - started)) -ge 2 ] && ! grep -q "going on without the lock" <<<"$out"'
wait "$holder"
rm -f /tmp/qeltcp.lock
cat "$saved/services" >/etc/services && cat "$saved/services-" >/etc/services- && rm -rf "$saved"

# Gone, as after a reboot: the tmpfiles.d entry makes it again, and so does
# the postinst without systemd-tmpfiles (a PATH of the few tools it needs).
rm -rf /run/qeltcp
check "the tmpfiles.d entry makes it again" bash -c '
  systemd-tmpfiles --create qeltcp.conf && [ "$(stat -c "%U:%G %a" "$1")" = "root:$2 640" ]' - "$lock" "$group"
rm -rf /run/qeltcp /tmp/tools && mkdir /tmp/tools
for tool in sh grep install; do ln -s "$(command -v "$tool")" /tmp/tools/; done
check "so does the postinst where systemd-tmpfiles is missing" bash -c '
  PATH=/tmp/tools /var/lib/dpkg/info/qeltcp.postinst configure &&
  [ "$(stat -c "%U:%G %a" /run/qeltcp "$1")" = "root:root 755
root:$2 640" ]' - "$lock" "$group"
rm -rf /tmp/tools
