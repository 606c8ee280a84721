# bash completion for qeltcp.
#
# The commands and options come from the help of the very qeltcp being
# completed, so that they are always its own: "Commands:" of `qeltcp
# --help`, and the option lines of `qeltcp help COMMAND` and `qeltcp
# --help`. An option shown with a value (--services FILE) takes one: files
# for FILE, F and PATH, directories for DIR, nothing offered for the others.

# The commands that `$1 --help` lists.
_qeltcp_commands()
{
    "$1" --help 2>/dev/null |
        awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }'
}

# "OPTION VALUE" or "OPTION" for each option line of the help of `$@`.
_qeltcp_option_lines()
{
    "$@" --help 2>/dev/null |
        sed -nE 's/^ +(-[A-Za-z], )?(--[A-Za-z][A-Za-z0-9-]*)( [A-Z][A-Z_]*)?( .*)?$/\2\3/p'
}

_qeltcp()
{
    local cur prev words cword
    _init_completion || return

    local program=$1 command= at=0 i
    local -A value_of=()
    local option value
    while read -r option value; do
        value_of[$option]=$value
    done < <(_qeltcp_option_lines "$program")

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
                    while read -r option value; do
                        value_of[$option]=$value
                    done < <(_qeltcp_option_lines "$program" "$command")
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
        COMPREPLY=($(compgen -W "${!value_of[*]}" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_qeltcp_commands "$program") help" -- "$cur"))
    elif [[ $command == help && $cword -eq $((at + 1)) ]]; then
        COMPREPLY=($(compgen -W "$(_qeltcp_commands "$program")" -- "$cur"))
    fi
} &&
    complete -F _qeltcp qeltcp
