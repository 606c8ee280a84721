# A user outside the group takes every copy name under /tmp: the edits of
# members and root fail at once with a message that says so, nothing
# waits, and the doctor names the squatter, for root to remove what they
# left (docs/security.md). Sourced by package_test.sh.
export -f as
as "$outsider" sh -c 'i=0; while [ $i -lt 1000 ]; do : >/tmp/services.$i; i=$((i + 1)); done'
before=$(cat /etc/services)
check "a member's edit fails at once, saying that the copy names are taken" bash -c '
  out=$(as "$1" timeout 20 qeltcp add db1 qelcdb1 50101 2>&1)
  status=$?
  echo "$out"
  [ $status = 4 ] && grep -q "copy names in /tmp are taken" <<<"$out"' - "$member"
check "and root's" bash -c '
  out=$(timeout 20 qeltcp add db1 qelcdb1 50101 2>&1); [ $? = 4 ] || { echo "$out"; exit 1; }'
check "the doctor names the squatter" bash -c '
  out=$(as "$1" qeltcp doctor 2>&1)
  echo "$out"
  tr "\n" " " <<<"$out" | tr -s " " | grep -qF "others'"'"': /tmp/services.0 of $2"' - "$member" "$outsider"
check "and /etc/services is as it was" equals "$(cat /etc/services)" "$before"
find /tmp -maxdepth 1 -name 'services.[0-9]*' -user "$outsider" -delete
