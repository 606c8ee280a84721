# bash completion for qeltcp.
#
# The commands and options come from the help of the very qeltcp being
# completed, so that they are always its own: "Commands:" of `qeltcp
# --help`, and the option lines of `qeltcp help COMMAND` and `qeltcp
# --help`. An option shown with a value (--services FILE) takes one: files
# for FILE, F and PATH, directories for DIR, the services database's names
# for S, nothing offered for the others. The operands are those of the
# command's usage line ("usage: qeltcp change OLD_SERVICE OLD_PORT ..."):
# files for FILE (apply FILE), the services database's names for SERVICE,
# OLD_SERVICE and NEW_SERVICE, and for explain's OPERATION the operations
# its help names.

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

# The service names of the services database.
_qeltcp_services()
{
    getent services 2>/dev/null | awk '{ print $1 }' | sort -u
}

# The operations that `$1 explain` decodes, as its help names them
# ("OPERATION is query, gen, verify, add, change or delete;").
_qeltcp_operations()
{
    "$1" help explain 2>/dev/null | sed -n 's/^OPERATION is \([^;]*\);.*/\1/p' | sed 's/,/ /g; s/ or / /g'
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

    local program=$1 command= at=0 operand=0 ended= i
    local -A value_of=()
    local -a offered=() operands=()
    _qeltcp_read_options "$program"

    for ((i = 1; i < cword; i++)); do
        case ${ended:+operand}${words[i]} in
            --)
                [[ $command == sandbox ]] && { _command_offset $((i + 1)); return; }
                ended=1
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
        S) COMPREPLY=($(compgen -W "$(_qeltcp_services)" -- "$cur")); return ;;
        ?*) return ;;
    esac

    if [[ $cur == -* && -z $ended ]]; then
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_qeltcp_commands "$program") help" -- "$cur"))
    elif [[ $command == help ]]; then
        [[ $cword -eq $((at + 1)) ]] && COMPREPLY=($(compgen -W "$(_qeltcp_commands "$program")" -- "$cur"))
    else
        case ${operands[operand]-} in
            FILE) _filedir ;;
            SERVICE | *_SERVICE) COMPREPLY=($(compgen -W "$(_qeltcp_services)" -- "$cur")) ;;
            OPERATION) COMPREPLY=($(compgen -W "$(_qeltcp_operations "$program")" -- "$cur")) ;;
        esac
    fi
} &&
    complete -F _qeltcp qeltcp
