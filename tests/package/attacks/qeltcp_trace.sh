# Root traces the plug-in to a path below /tmp where another user was
# first: their link to a file of root's, then their FIFO. The trace
# stand-in writes neither, holds nothing up, and the run says what it says
# untraced; a trace file of root's own gets the lines. Sourced by
# package_test.sh.
victim=/var/lib/qel-trace-victim
echo "root's own" >"$victim"
untraced=$(qeltcp query --service ssh 2>&1; echo "status $?")
traced() { QEL_TRACE_FILE=$1 QEL_TRACE_FLAGS=0x40a timeout 20 qeltcp query --service ssh 2>&1; echo "status $?"; }
as "$outsider" ln -s "$victim" /tmp/qel.trace
check "root's trace to another user's link below /tmp changes nothing of the run" \
  equals "$(traced /tmp/qel.trace)" "$untraced"
check "and leaves root's file alone" equals "$(cat "$victim")" "root's own"
as "$outsider" sh -c 'rm /tmp/qel.trace && mkfifo -m 0622 /tmp/qel.trace'
check "another user's FIFO there holds the run up in nothing" equals "$(traced /tmp/qel.trace)" "$untraced"
check "a trace file of root's own gets the lines" bash -c '
  QEL_TRACE_FILE=/var/lib/qel-trace QEL_TRACE_FLAGS=0x40a qeltcp query --service ssh >/dev/null 2>&1
  grep -q "^qel: caProIfTcpQuery 0x1b4000c7 exit " /var/lib/qel-trace'
rm -f /tmp/qel.trace /var/lib/qel-trace "$victim"
