#!/usr/bin/env bash
. "${0%/*}/common.sh" arguments "$@"
"$qb" --help >"$work/out" 2>"$work/err" || fail "--help status $?"
grep -q -- "--show-message" "$work/out" || fail "--help text"
"$qb" --version >"$work/out" || fail "--version status"
grep -qE '^quillbox [0-9]' "$work/out" || fail "--version text: $(cat "$work/out")"
# The clipboard keeper's argument is for quillbox's own dialogs only.
env -u DISPLAY "$qb" --keep-clipboard </dev/null >"$work/out" 2>&1
status=$?
[[ $status == 2 && ! -s $work/out ]] || fail "--keep-clipboard by hand: status $status"
for args in "" "--show-message" "--show-message a b" "--bogus" "--help extra"; do
    # shellcheck disable=SC2086 # split on purpose
    env -u DISPLAY "$qb" $args >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 2 ]] || fail "'$args': status $status"
    [[ ! -s $work/out ]] || fail "'$args' wrote to stdout"
    grep -q "Usage" "$work/err" || fail "'$args': no usage on stderr"
done
echo "ok: $scenario"
