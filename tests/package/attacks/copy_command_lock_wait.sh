# The wait for the installers' lock has its deadline whatever the caller
# leaves blocked: a member of the group starts the installed command with
# SIGALRM blocked while root holds the lock, and is told "busy" (14) after
# the command's 10 seconds, instead of waiting for ever.
. "${BASH_SOURCE[0]%/*}/copy_command_lib.bash"
save_services

sed 's/^ssh\([[:space:]]\)/#ssh\1/' /etc/services >/tmp/qel-copy
member_copy 5 /tmp/qel-copy
hold_lock
check "with SIGALRM blocked, a member's installer gives up waiting for the lock with 14" \
  ends_with 14 "another installation has held /etc/services.lock for 10 seconds" \
  audited /tmp/qel-lock-wait.log -- timeout -s KILL 30 "${as_member[@]}" \
  "$python3" "$tools" blocked ALRM -- "$qelcacpy" "$token" /tmp/services.5
release_lock
check "and /etc/services is as it was" cmp /etc/services /tmp/qel-saved-services

restore_services
rm -f /tmp/qel-copy /tmp/qel-lock-wait.log
