# Revoking a member: removed from the group with gpasswd -d and given a new
# token, a member whose shell was started before still holds the group, and
# so can read the new token; the installed set-uid command, which looks the
# member up in the group database, installs nothing for it.
. "${BASH_SOURCE[0]%/*}/copy_command_lib.bash"
save_services
cp -p /etc/qel/copy-access-token /tmp/qel-saved-token
gid=$(getent group "$group" | cut -d: -f3)

sed 's/^ssh\([[:space:]]\)/#ssh\1/' /etc/services >/tmp/qel-copy
member_copy 4 /tmp/qel-copy
rm -f /tmp/qel-go /tmp/qel-started /tmp/qel-revoke.out
mkfifo -m 0644 /tmp/qel-go
# The member's session, started while the member is in the group; it waits
# until told to go on, then reads the token file and installs.
audited /tmp/qel-revoke.log -- "${as_member[@]}" bash -c '
  : >/tmp/qel-started
  read -r _ </tmp/qel-go
  token=$(cat /etc/qel/copy-access-token) || exit 99
  exec "$1" "$token" /tmp/services.4' - "$qelcacpy" >/tmp/qel-revoke.out 2>&1 &
session=$!
for _ in $(seq 100); do [ -e /tmp/qel-started ] && break; sleep 0.1; done

# Revoked, as docs/security.md says.
gpasswd -d "$member" "$group" >/dev/null
umask_before=$(umask)
umask 077
printf '%s\n' Revoked0Token123 >/etc/qel/copy-access-token.new
chown "root:$group" /etc/qel/copy-access-token.new
chmod 0640 /etc/qel/copy-access-token.new
mv /etc/qel/copy-access-token.new /etc/qel/copy-access-token
umask "$umask_before"
echo go >/tmp/qel-go
status=0
wait "$session" || status=$?
check "a session of a member removed from the group is refused (2)" equals "$status" 2
check "naming the group database" grep -qF \
  "user $(id -u "$member") is not a member of group $gid of the access token file /etc/qel/copy-access-token in the group database" \
  /tmp/qel-revoke.out
check "and /etc/services is as it was" cmp /etc/services /tmp/qel-saved-services

adduser --quiet "$member" "$group"
cat /tmp/qel-saved-token >/etc/qel/copy-access-token
rm -f /tmp/qel-saved-token /tmp/qel-go /tmp/qel-started /tmp/qel-copy /tmp/qel-revoke.out /tmp/qel-revoke.log
restore_services
