# What one copy may change, tried by a member of the group holding the
# token, through the installed set-uid command: at most 8 lines appended and
# 8 commented out (an edit of the plug-in appends one and comments out at
# most one), and appended lines that are blank, comments or services
# entries. Anything more is refused with status 15, and /etc/services stays
# as it is; 8 of each are installed.
. "${BASH_SOURCE[0]%/*}/copy_command_lib.bash"
save_services

# Copies: /etc/services on standard input, changed.
appended() { cat; printf '%s\n' "$@"; }
entries() { local i; cat; for ((i = 1; i <= $1; i++)); do echo "qelcbound$i 601$((10 + i))/tcp"; done; }
commented() { awk -v n="$1" 'NR <= n { print "#" $0; next } { print }'; }
# A padding that would cost the audit its line: ssh commented out, another
# ssh appended, and 20,000 comment lines behind it; and a copy of 16 MiB,
# all empty lines but the file.
padded() {
  sed 's/^ssh\([[:space:]]\)/#ssh\1/' | appended 'ssh 2222/tcp'
  awk 'BEGIN { for (i = 0; i < 20000; i++) print "#" }'
}
emptied() { cat; head -c $((16 * 1024 * 1024 - $(stat -c %s /etc/services))) /dev/zero | tr '\0' '\n'; }

# refused_with_15 REASON COPY...: the copy that COPY makes is refused with
# status 15 and REASON, and /etc/services stays as it is.
refused_with_15() {
  local before
  before=$(sha256sum </etc/services)
  "${@:2}" </etc/services >/tmp/qel-copy && member_copy 7 /tmp/qel-copy || return 1
  ends_with 15 "$1" audited /tmp/qel-bounds.log -- "${as_member[@]}" "$qelcacpy" "$token" /tmp/services.7 || {
    put_back_services
    return 1
  }
  equals "$(sha256sum </etc/services)" "$before"
}

check "a copy that appends 9 entries is refused" refused_with_15 "adds 9 lines: a copy may add at most 8" entries 9
check "a copy that comments out 9 lines is refused" \
  refused_with_15 "comments out 9 lines: a copy may comment out at most 8" commented 9
check "a padding of 20,000 comment lines is refused" refused_with_15 "adds 20001 lines" padded
check "a copy of 16 MiB of empty lines is refused" refused_with_15 "lines: a copy may add at most 8" emptied
for line in 'hello world' 'ssh#2 2222/tcp' 'qelcnoproto 60100/' 'qelcnoport tcp'; do
  check "an appended line '$line' is refused" \
    refused_with_15 "which is neither blank, a comment nor a services entry" appended "$line"
done

commented 8 </etc/services | entries 8 >/tmp/qel-copy
member_copy 7 /tmp/qel-copy
installs_copy() { "${@:2}" && cmp /etc/services "$1"; }
check "8 lines commented out and 8 appended are installed" installs_copy /tmp/qel-copy \
  audited /tmp/qel-bounds.log -- "${as_member[@]}" "$qelcacpy" "$token" /tmp/services.7

restore_services
rm -f /tmp/qel-copy /tmp/qel-bounds.log
