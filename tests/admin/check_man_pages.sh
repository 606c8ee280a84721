#!/usr/bin/env bash
# The man pages say what the programs do: qeltcp(1) has exactly the
# commands, the synopses, the options and the exit statuses that qeltcp's
# own help shows, and qelcacpy(8) exactly the copy command's exit statuses
# (the CopyStatus codes). Whatever changes in the programs shows up here as
# the line of the page to change.
#
# Usage: check_man_pages.sh QELTCP MAN_DIR RESULT_CODES_H
#   QELTCP          the built qeltcp
#   MAN_DIR         man/, with qeltcp.1.scd.in and qelcacpy.8.scd.in
#   RESULT_CODES_H  src/interface/result_codes.h
set -uo pipefail

qeltcp=$1
qeltcp_page=$2/qeltcp.1.scd.in
qelcacpy_page=$2/qelcacpy.8.scd.in
codes=$3
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# same WHAT EXPECTED ACTUAL: two sorted lists, one item a line.
same() {
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$2" | sort -u) <(printf '%s\n' "$3" | sort -u) | grep . | paste -sd' ')
  extra=$(comm -13 <(printf '%s\n' "$2" | sort -u) <(printf '%s\n' "$3" | sort -u) | grep . | paste -sd' ')
  [ -z "$missing" ] || fail "$1 lacks: $missing"
  [ -z "$extra" ] || fail "$1 has, but the program does not: $extra"
}

# The text of a page's section ("# NAME", with its subsections) or
# subsection ("## NAME").
section() {
  awk -v want="$2" '
    $0 == want { on = 1; next }
    /^# / || (want ~ /^## / && /^## /) { on = 0 }
    on' "$1"
}

# A page's text without scdoc's markup: *bold* and _underlined_ words.
plain() {
  sed -E 's/\*//g; s/(^|[^A-Za-z0-9])_/\1/g; s/_([^A-Za-z0-9]|$)/\1/g'
}

# The options of a help text: each line that begins with an option, up to
# its description.
help_options() {
  grep -E '^ +-' | sed -E 's/  +[^ -].*$//' | grep -oE -- '--?[A-Za-z][A-Za-z0-9-]*' | sort -u
}

# The bold options of a page's text.
page_options() {
  grep -oE -- '\*--?[A-Za-z][A-Za-z0-9-]*\*' | tr -d '*' | sort -u
}

# The statuses of an EXIT STATUS section: its items "*N*".
page_statuses() {
  grep -oE '^\*[0-9]+\*$' | tr -d '*' | sort -n
}

help=$("$qeltcp" --help) || fail "qeltcp --help exited with $?"
commands=$(printf '%s\n' "$help" | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
[ -n "$commands" ] || fail "qeltcp --help lists no commands under \"Commands:\""

same "qeltcp(1) COMMANDS (## headings)" "$commands" \
  "$(section "$qeltcp_page" '# COMMANDS' | grep -E '^## ' | cut -c4-)"

usages=
for command in $commands; do
  text=$("$qeltcp" help "$command") || fail "qeltcp help $command exited with $?"
  usage=$(printf '%s\n' "$text" | sed -n '1s/^usage: //p')
  [ -n "$usage" ] || fail "qeltcp help $command does not begin with \"usage: \""
  usages+="$usage"$'\n'
  same "qeltcp(1) options of $command" "$(printf '%s\n' "$text" | help_options)" \
    "$(section "$qeltcp_page" "## $command" | page_options)"
done
same "qeltcp(1) SYNOPSIS" "$usages" \
  "$(section "$qeltcp_page" '# SYNOPSIS' | grep -E '^\*qeltcp\* \*[a-z]' | plain)"

same "qeltcp(1) GLOBAL OPTIONS" "$(printf '%s\n' "$help" | help_options)" \
  "$(section "$qeltcp_page" '# GLOBAL OPTIONS' | page_options)"

statuses=$(printf '%s\n' "$help" | awk '/^Exit status/ { on = 1 } on && /^$/ { exit } on' |
  grep -oE '(^|[^0-9x])[0-9]+' | grep -oE '[0-9]+' | sort -n)
[ -n "$statuses" ] || fail "qeltcp --help has no \"Exit status\" paragraph"
same "qeltcp(1) EXIT STATUS" "$statuses" "$(section "$qeltcp_page" '# EXIT STATUS' | page_statuses)"

copy_statuses=$(sed -n '/^enum CopyStatus/,/^};/p' "$codes" | grep -oE 'kCopy[A-Za-z]+ = [0-9]+' |
  grep -oE '[0-9]+$' | sort -n)
[ -n "$copy_statuses" ] || fail "no CopyStatus codes in $codes"
same "qelcacpy(8) EXIT STATUS" "$copy_statuses" "$(section "$qelcacpy_page" '# EXIT STATUS' | page_statuses)"

if [ "$failures" -ne 0 ]; then
  echo "$failures differences between the man pages ($2) and the programs"
  exit 1
fi
echo "the man pages agree with qeltcp's help and the copy command's statuses"
