# Root's `qeltcp sandbox --keep DIR` below /tmp, where another user was
# first: a directory of theirs with a link to root's file in it, then a
# FIFO. Root's qeltcp refuses the directory at once, writes nothing through
# the link and does not wait on the FIFO; in a directory of root's own the
# scratch copy is kept. Sourced by package_test.sh.
victim=/var/lib/qel-keep-victim
echo "root's own" >"$victim"
as "$outsider" sh -c 'mkdir /tmp/keep && ln -s "$1" /tmp/keep/services' - "$victim"
check "root's qeltcp sandbox refuses --keep in another user's directory with a link to root's file" bash -c '
  out=$(timeout 60 qeltcp sandbox --keep /tmp/keep -- qeltcp add db1 qelcdb1 50101 2>&1)
  status=$?
  echo "$out"
  [ $status = 2 ] && grep -q "refusing --keep /tmp/keep: it is $1'"'"'s, not root'"'"'s" <<<"$out"' - "$outsider"
check "and root's file stays as it was" equals "$(cat "$victim")" "root's own"
as "$outsider" sh -c 'rm /tmp/keep/services && mkfifo /tmp/keep/services'
check "another user's FIFO there does not hold root's qeltcp up" bash -c '
  timeout 20 qeltcp sandbox --keep /tmp/keep -- qeltcp add db1 qelcdb1 50101; [ $? = 2 ]'
check "in root's own directory the scratch copy is kept, with the sandbox's edit" bash -c '
  qeltcp sandbox --keep /var/lib/qel-keep -- qeltcp add db1 qelcdb1 50101 &&
  grep -q "^qelcdb1 *50101/tcp" /var/lib/qel-keep/services && ! grep -q "^qelcdb1 " /etc/services'
rm -rf /tmp/keep /var/lib/qel-keep "$victim"
