# What the tests of the tree checks (scripts/check-*) share, sourced by each after `set -euo pipefail`: the
# check runs on a copy of the tree in a folder that goes when the test ends, the copy as it is must pass,
# and `expect` breaks one file of the copy on purpose and wants the check to refuse it with the file and
# the reason named. `failures` counts what did not hold.

# check_a_copy <source root> <check> <find arguments...>: copies what the find prints (-print0, run in the
# source root) and scripts/<check> to a new folder, then runs the check on the copy as it is.
check_a_copy() {
    src=$(cd "$1" && pwd)
    checker=$2
    shift 2
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$src" && find "$@" | tar --null -T - -cf -) | tar -xf - -C "$work"
    cp "$src/scripts/$checker" "$work/$checker"
    failures=0
    check >/dev/null 2>"$work/out" || { echo "FAIL: the tree as it is: $(cat "$work/out")"; failures=1; }
}

check() { "$work/$checker" --root "$work"; }

# expect <file> <what the check must report> <edit>: runs the edit (a shell command on the copy), expects
# a failure whose report names the file and the reason, then restores the file.
expect() {
    local file=$1 want=$2 edit=$3
    cp "$work/$file" "$work/saved"
    (cd "$work" && eval "$edit")
    if check >/dev/null 2>"$work/out"; then
        echo "FAIL: passed after: $edit"
        failures=$((failures + 1))
    elif ! grep -F -- "$file" "$work/out" | grep -qF -- "$want"; then
        echo "FAIL: after: $edit"
        echo "  expected a line naming $file with: $want"
        sed 's/^/  got: /' "$work/out"
        failures=$((failures + 1))
    fi
    cp "$work/saved" "$work/$file"
}

# expect_each_top_line: for each line `<file> | <what the check must report> | <a line>` of the input
# (lines starting with # are notes), expects the check to refuse the file with that line put at its top.
expect_each_top_line() {
    local file want line
    while IFS='|' read -r file want line; do
        case $file in '#'* | '') continue ;; esac
        file=$(trim "$file") want=$(trim "$want") line=$(trim "$line")
        expect "$file" "$want" "prepend $file $(printf %q "$line")" </dev/null
    done
}

trim() {
    local text=${1#"${1%%[![:space:]]*}"}
    printf '%s' "${text%"${text##*[![:space:]]}"}"
}
prepend() { sed -i "1i $2" "$1"; }
append() { printf '%s\n' "$2" >>"$1"; }
