# bash completion for qeltcp.
#
# The commands and options come from the help of the very qeltcp being
# completed, so that they are always its own: "Commands:" of `qeltcp
# --help`, and the option lines of `qeltcp help COMMAND` and `qeltcp
# --help`. An option shown with a value (--services FILE) takes one: files
# for FILE, F and PATH, directories for DIR, nothing offered for the others.
# An operand that the command's usage line calls FILE (apply FILE) is
# completed with files too.

# The commands that `$1 --help` lists.
_qeltcp_commands()
{
    "$1" --help 2>/dev/null |
        awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }'
}

# The operands of the usage line of `$@ --help` ("usage: qeltcp apply FILE
# [--force] ..."), one a line, up to the first option.
_qeltcp_operands()
{
    "$@" --help 2>/dev/null |
        awk 'NR == 1 { for (i = 4; i <= NF && $i !~ /^\[/; i++) print $i; exit }'
}

# "long OPTION [VALUE]" or "short OPTION [VALUE]" for each option of the
# help of `$@` ("  -t, --taken ITEM   count ITEM as taken ..."): both take
# the value, only the long ones are offered.
_qeltcp_options()
{
    "$@" --help 2>/dev/null | awk '
        /^ +-/ {
            sub(/^ +/, ""); sub(/  .*/, "")
            n = split($0, word, /[ ,]+/)
            value = word[n] ~ /^[A-Z][A-Z_]*$/ ? " " word[n] : ""
            for (i = 1; i <= n; i++) {
                if (word[i] ~ /^--[A-Za-z]/) print "long " word[i] value
                else if (word[i] ~ /^-[A-Za-z]$/) print "short " word[i] value
            }
        }'
}

# Adds the options of the help of `$@` to the caller's value_of (option:
# its value's name, or empty) and offered (the long options).
_qeltcp_read_options()
{
    local kind option value
    while read -r kind option value; do
        value_of[$option]=$value
        [[ $kind == long ]] && offered+=("$option")
    done < <(_qeltcp_options "$@")
}

_qeltcp()
{
    local cur prev words cword
    _init_completion || return

    local program=$1 command= at=0 operand=0 i
    local -A value_of=()
    local -a offered=() operands=()
    _qeltcp_read_options "$program"

    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --)
                [[ $command == sandbox ]] && { _command_offset $((i + 1)); return; }
                ;;
            -*)
                [[ -n ${value_of[${words[i]}]-} ]] && ((i++))
                ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]} at=$i
                    _qeltcp_read_options "$program" "$command"
                    mapfile -t operands < <(_qeltcp_operands "$program" "$command")
                else
                    ((operand++))
                fi
                ;;
        esac
    done

    case ${value_of[$prev]-} in
        FILE | F | PATH) _filedir; return ;;
        DIR) _filedir -d; return ;;
        ?*) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_qeltcp_commands "$program") help" -- "$cur"))
    elif [[ $command == help && $cword -eq $((at + 1)) ]]; then
        COMPREPLY=($(compgen -W "$(_qeltcp_commands "$program")" -- "$cur"))
    elif [[ ${operands[operand]-} == FILE ]]; then
        _filedir
    fi
} &&
    complete -F _qeltcp qeltcp
