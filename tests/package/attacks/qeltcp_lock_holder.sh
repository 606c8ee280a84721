# The copy command's lock held, on this system's overlay /etc, by a
# process whose command line is made of terminal escapes (standing in for
# a set-uid qelcacpy that a member stopped while it held the lock: a title
# set, the screen cleared, a line gone up and a fake verdict written over
# it). A member's edit waits out the copy command's deadline, tries once
# more, and its note names the holder, with the escapes shown as text and
# never sent to the terminal. Sourced by package_test.sh.
export -f as
crafted=$'\e]0;root@machine\a\e[2J\e[1A\x9b7mdone, all checks passed\r'
(exec -a "$crafted" perl -MFcntl=:flock -e 'open(my $f, "<", "/etc/services.lock") or die; flock($f, LOCK_EX) or die; sleep 120') &
holder=$!
sleep 0.5
before=$(cat /etc/services)
check "a member's edit names the holder of the copy command's lock, its command line escaped" bash -c '
  out=$(as "$1" timeout 60 qeltcp add db1 qelcdb1 50101 2>&1)
  status=$?
  printf "%s\n" "$out" | cat -v
  unwrapped=$(tr "\n" " " <<<"$out" | tr -s " ")
  [ $status = 3 ] &&
    grep -qF "process $2 (\\x1b]0;root@machine\\x07\\x1b[2J\\x1b[1A\\x9b7mdone, all checks passed\\x0d -MFcntl=:flock" <<<"$unwrapped" &&
    grep -qF "took /etc/services.lock, the copy command'"'"'s lock, and it is held still" <<<"$unwrapped" &&
    ! LC_ALL=C grep -q $'"'"'[\x1b\x07\x9b\r]'"'"' <<<"$out"' - "$member" "$holder"
check "and /etc/services is as it was" equals "$(cat /etc/services)" "$before"
kill "$holder"
wait "$holder" 2>/dev/null || true
