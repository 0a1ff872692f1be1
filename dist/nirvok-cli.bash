# bash completion for nirvok-cli                          -*- shell-script -*-
# Loaded on demand by bash-completion, whose helpers it uses.

_nirvok_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local methods='1 2 3 4 5 random rcmp dod-e dod-ece gutmann zeros ones'
    case $prev in
        -m | --method)
            mapfile -t COMPREPLY < <(compgen -W "$methods" -- "$cur")
            return
            ;;
        -p | --passes | -s | --segment | -h | --help | -V | --version)
            return
            ;;
        -l | --list | --report)
            # "-" is standard input for a list, standard output for a report.
            _filedir
            [[ $cur == '' || $cur == - ]] && COMPREPLY+=(-)
            return
            ;;
        -f | --free-space)
            _filedir -d
            return
            ;;
    esac
    $split && return

    # After "--" every word is a path, even one that starts with a dash.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    # A method attached to its option, as in -mgutmann.
    if [[ $cur == -m?* ]]; then
        mapfile -t COMPREPLY < <(compgen -P -m -W "$methods" -- "${cur#-m}")
        return
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-m --method= -p --passes= -l --list=
            -0 --null -k --keep -s --segment= -f --free-space= --verify --report=
            -n --dry-run -v --verbose -q --quiet -h --help -V --version --' -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    _filedir
} &&
    complete -F _nirvok_cli nirvok-cli

# ex: filetype=sh
