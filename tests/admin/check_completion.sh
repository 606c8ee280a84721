#!/usr/bin/env bash
# qeltcp's bash completion, run as bash runs it (with the bash-completion
# package's helpers), against the built qeltcp: it offers the commands and
# options of qeltcp's own help, files or directories for the options that
# take them, files for an operand that the usage line calls FILE, commands
# after "sandbox --", the services database's names for a service operand
# or --service, and the operations explain decodes.
#
# Usage: check_completion.sh QELTCP COMPLETION
# Exit status 77 (skipped) where bash-completion is not installed, unless
# QELTEST_REQUIRE_ALL=1.
set -uo pipefail

qeltcp=$1
completion=$2
helpers=/usr/share/bash-completion/bash_completion
# shellcheck source=../support/need.bash
. "$(dirname "$0")/../support/need.bash"
[ -r "$helpers" ] || need "no $helpers (apt-get install bash-completion)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/fixtures" "$scratch/fixtures/keep"
touch "$scratch/fixtures/list.taken"
mkdir "$scratch/bin"
ln -s "$(cd "$(dirname "$qeltcp")" && pwd)/$(basename "$qeltcp")" "$scratch/bin/qeltcp"

# The help, read here independently of the completion.
help=$("$qeltcp" --help)
commands=$(printf '%s\n' "$help" | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
options_of() {
  "$qeltcp" "$@" --help | grep -E '^ +-' | sed -E 's/  +[^ -].*$//' |
    grep -oE -- '--[A-Za-z][A-Za-z0-9-]*'
}
words() { printf '%s\n' "$@" | grep . | sort -u | paste -sd' '; }

# What the completion offers for LINE (the cursor at its end).
offered() {
  PATH="$scratch/bin:$PATH" HOME="$scratch" bash --norc --noprofile -c '
    source "$1"; source "$2"
    compopt() { :; }
    COMP_LINE=$3 COMP_POINT=${#3}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    cd "$4"
    _qeltcp qeltcp "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' \
    completion "$helpers" "$completion" "$1" "$scratch/fixtures" | grep . | sort -u | paste -sd' '
}

failures=0
expect() {
  local got
  got=$(offered "$1")
  if [ "$got" != "$2" ]; then
    echo "FAIL: for '$1' the completion offers '$got', not '$2'"
    failures=$((failures + 1))
  fi
}

[ -n "$commands" ] || { echo "FAIL: qeltcp --help lists no commands"; exit 1; }
globals=$(options_of)
expect "qeltcp " "$(words $commands help)"
expect "qeltcp --json " "$(words $commands help)"
expect "qeltcp --" "$(words $globals)"
expect "qeltcp -" "$(words $globals)"
for command in $commands; do
  expect "qeltcp $command --" "$(words $(options_of "$command") $globals)"
done
expect "qeltcp help " "$(words $commands)"
expect "qeltcp --plugin " "keep list.taken"
expect "qeltcp gen db1 --taken-file l" "list.taken"
expect "qeltcp recover --from l" "list.taken"
expect "qeltcp sandbox --keep " "keep"
expect "qeltcp apply l" "list.taken"
expect "qeltcp apply --dry-run " "keep list.taken"
expect "qeltcp apply list.taken " ""
expect "qeltcp setup " ""
# The port policy's options; --avoid takes RANGES, for which nothing is offered.
expect "qeltcp setup db1 --no-q" "--no-quarantine"
expect "qeltcp gen db1 --avoid " ""
expect "qeltcp gen db1 --avoid 50000-50099 --pla" "--plain"
expect "qeltcp setup db1 --avoid-e" "--avoid-ephemeral"
expect "qeltcp --trace 0x40a --json s" "$(words $(printf '%s\n' $commands | grep '^s'))"
expect "qeltcp sandbox -- qelt" "qeltcp"

# explain's operations: those of the commands that explain takes, as qeltcp
# itself judges them; and nothing for its RESULT.
operations=$(for command in $commands; do
  "$qeltcp" explain "$command" 0 >/dev/null 2>&1
  [ $? = 2 ] || echo "$command"
done)
[ -n "$operations" ] || { echo "FAIL: explain takes none of the commands as an operation"; failures=$((failures + 1)); }
expect "qeltcp explain " "$(words $operations)"
expect "qeltcp --json explain a" "$(words $(printf '%s\n' $operations | grep '^a'))"
expect "qeltcp explain add " ""

# Service names where the synopsis has a service, from the services
# database, for words that begin as one of its names does.
first=$(getent services | awk 'NR == 1 { print $1 }')
if [ -z "$first" ]; then
  echo "FAIL: the services database lists no service (apt-get install netbase)"
  failures=$((failures + 1))
fi
start=${first:0:2}
named=$(words $(getent services | awk '{ print $1 }' | grep "^$start"))
expect "qeltcp show $start" "$named"
expect "qeltcp delete --force $start" "$named"
expect "qeltcp change $start" "$named"
expect "qeltcp change x 1 $start" "$named"
expect "qeltcp change x $start" ""
expect "qeltcp query --service $start" "$named"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "the completion offers qeltcp's commands and options, service names and operations"
