# The audit trail of an install, attacked by a member of the group holding
# the token, through the installed set-uid command: the record is sent
# before the new file is renamed into place ("about to install", with the
# lines), and the outcome after it. Neither a low address-space limit with
# a large /etc/services nor a kill at the rename, or once the new file is in
# place, makes an install that leaves no audit line.
. "${BASH_SOURCE[0]%/*}/copy_command_lib.bash"
save_services
member_uid=$(id -u "$member")
log=/tmp/qel-audit.log

# The copy: ssh commented out and an instance's line added.
edited() { sed 's/^ssh\([[:space:]]\)/#ssh\1/' "$1"; echo 'qelcaudit       60200/tcp'; }

# announced: the log holds the record of the install about to be made, with
# its lines, and nothing else about it.
announced() {
  cat "$log"
  grep -q "qelcacpy\[[0-9]*\]: about to install: user=$member uid=$member_uid copy=/tmp/services.8 .*commented=\"ssh.*appended=\"qelcaudit       60200/tcp\"" "$log" ||
    { echo "  no record of the install about to be made"; return 1; }
}
# installed_and_logged: the copy is in place, announced, then logged as installed.
installed_and_logged() {
  cmp /etc/services /tmp/qel-copy || return 1
  announced || return 1
  equals "$(grep -c qelcacpy "$log")" 2 &&
    tail -n 1 "$log" | grep -q "user=$member uid=$member_uid copy=/tmp/services.8 outcome=installed status=0"
}

# A large /etc/services (5 MiB of the administrator's comment lines), and
# 6.5 MiB of address space for the command: enough to start in, far too
# little to read the file in. The command raises the limit; where even root
# may not raise a hard one, an install below it fails, and is logged.
awk 'BEGIN { for (i = 0; i < 50000; i++) printf "# a comment of the administrator%70s\n", i }' >>/etc/services
edited /etc/services >/tmp/qel-copy
member_copy 8 /tmp/qel-copy
# install_under LIMIT: as the member, under prlimit --as=LIMIT.
install_under() {
  rm -f "$log"
  audited "$log" -- "${as_member[@]}" prlimit --as="$1" "$qelcacpy" "$token" /tmp/services.8
}
installed_under() { install_under "$1" && installed_and_logged; }
refused_and_logged() {
  ends_with 5 "qelcacpy: out of memory" install_under "$1" || return 1
  cat "$log"
  equals "$(grep -c qelcacpy "$log")" 1 &&
    grep -q "user=$member uid=$member_uid copy=/tmp/services.8 outcome=refused status=5 reason=\"out of memory\"" "$log"
}
check "an install under a low soft address-space limit, of a large file, is logged" installed_under 6815744:
restore_services
save_services
awk 'BEGIN { for (i = 0; i < 50000; i++) printf "# a comment of the administrator%70s\n", i }' >>/etc/services
edited /etc/services >/tmp/qel-copy
member_copy 8 /tmp/qel-copy
if may_raise_hard_limits; then
  check "and under a low hard one" installed_under 6815744
else
  check "under a low hard one, which root may not raise here, it is refused and logged" refused_and_logged 6815744
fi
restore_services
save_services

# strace -u runs the set-uid command as the member and kills it: at the
# rename of the new file into place, or at the flush of /etc that follows
# it, once the new file is in place.
killed_at() {
  local inject=$1 after=$2
  edited /etc/services >/tmp/qel-copy
  cp /etc/services /tmp/qel-before
  member_copy 8 /tmp/qel-copy
  rm -f "$log"
  local status=0
  audited "$log" -- strace -qq -o /dev/null -u "$member" -e "inject=$inject:signal=KILL:when=2" \
    "$qelcacpy" "$token" /tmp/services.8 || status=$?
  equals "$status" 137 || return 1
  case $after in
    old-or-new) cmp -s /etc/services /tmp/qel-before || cmp /etc/services /tmp/qel-copy || return 1 ;;
    new) cmp /etc/services /tmp/qel-copy || return 1 ;;
  esac
  announced
}
check "killed at the rename into place, the install about to be made is logged" \
  killed_at rename,renameat,renameat2 old-or-new
restore_services
save_services
check "killed once the new file is in place, the install is logged" killed_at fsync new

restore_services
rm -f /tmp/qel-copy /tmp/qel-before "$log"
