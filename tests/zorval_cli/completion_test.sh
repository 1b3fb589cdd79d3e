#!/usr/bin/env bash
# usage: completion_test.sh <completion file>
# What zorval-cli's bash completion offers after each kind of word.
set -u
source "$1"
status=0
offers() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _zorval_cli
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$expected" ]; then
        echo "FAIL: after '${COMP_WORDS[*]}': '$got', expected '$expected'" >&2
        status=1
    fi
}
offers "find" zorval-cli f
offers "find" zorval-cli --dir /tmp --env 2 fi
offers "check-links" zorval-cli check
offers "1 2 3 4 5 6 7 8" zorval-cli --env ""
offers "tsv json" zorval-cli find x --format ""
offers "address name comment" zorval-cli find x --field ""
offers "--dry-run --dir" zorval-cli import f.htm --d
offers "--name --comment --category --dir --env --lang --help" zorval-cli add u --
offers "" zorval-cli add u --name ""
offers "--yes" zorval-cli check-links --y
offers "--keep-both" zorval-cli merge f.dat --k
offers "merge" zorval-cli mer
offers "en ja" zorval-cli --lang ""
exit $status
