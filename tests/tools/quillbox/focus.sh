#!/usr/bin/env bash
# The keyboard alone, as in every desktop dialog: OK has the focus at the
# opening, Shift+Tab reaches Copy and Enter there copies with the dialog
# left open; Ctrl+C with nothing selected copies the whole message and
# Ctrl+A selects all without a click; in the text the arrows, Home and
# Shift+End select a line, which stays selected across a live update; Enter
# in the text presses OK, Space on OK too.
. "${0%/*}/common.sh" focus "$@"
own_display
make_pipe

# keys CAPTION KEY...: the keys, one after another, to the dialog's window.
keys() {
    local id
    id=$(find_window "$1") || fail "no window '$1'"
    shift
    xdotool windowfocus "$id" key --window "$id" --delay 120 "$@" 2>/dev/null
    sleep 0.3
}

# copied_after CAPTION EXPECTED KEY...: the keys, again (a key sent in a
# window's first moments can go unseen) until the clipboard holds EXPECTED.
copied_after() {
    local caption=$1 expected=$2 got=""
    shift 2
    for _ in $(seq 10); do
        printf 'other' | xclip -selection clipboard
        keys "$caption" "$@"
        got=$(clipboard)
        [[ ${got%x} == "$expected" ]] && return 0
    done
    echo "after $*: the clipboard holds '${got%x}'" >&2
    return 1
}

caption="quillbox focus $$"
start_dialog "$caption" "$report"
find_window "$caption" >/dev/null || fail "no window"
copied_after "$caption" "$report" ctrl+c || fail "Ctrl+C with nothing selected"
copied_after "$caption" "$report" ctrl+a ctrl+c || fail "Ctrl+A, Ctrl+C without a click"
close_dialog "$caption"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "status $status"

start_dialog "$caption" "$report" IMGUI_DIALOG_PID=$$
find_window "$caption" >/dev/null || fail "no window"
# From OK back to Copy, then Enter: copied, and still open. (Once on Copy,
# a second Shift+Tab would leave it: the first try is the one that counts.)
printf 'other' | xclip -selection clipboard
keys "$caption" shift+Tab Return
got=$(clipboard)
[[ ${got%x} == "$report" ]] || fail "Shift+Tab, Enter: the clipboard holds '${got%x}'"
kill -0 "$qb_pid" 2>/dev/null || fail "Enter on Copy closed the dialog"
# On to the text (Tab from Copy goes to OK, then round to the text).
used_line=$(grep '^RANDOM-ACCESS MEMORY USED: ' <<<"$report")
copied_after "$caption" "$used_line" Tab Tab ctrl+Home Down Down Down Down Home shift+End ctrl+c ||
    fail "the used-memory line, selected with the keys"
# A live update changes the value: the same line, with its new value, stays
# selected.
send "${report/1.50 GB/12.75 GB}"
sleep 0.5
for _ in $(seq 10); do
    printf 'other' | xclip -selection clipboard
    keys "$caption" ctrl+c
    got=$(clipboard)
    [[ ${got%x} == "RANDOM-ACCESS MEMORY USED: 12.75 GB" ]] && break
done
[[ ${got%x} == "RANDOM-ACCESS MEMORY USED: 12.75 GB" ]] ||
    fail "after a live update, the selection copies '${got%x}'"
# Enter in the text presses OK.
press "$caption" Return
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Enter in the text: status $status"

start_dialog "$caption" "$report"
find_window "$caption" >/dev/null || fail "no window"
press "$caption" space
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Space on OK: status $status"

start_dialog "$caption" "$report"
find_window "$caption" >/dev/null || fail "no window"
keys "$caption" Tab
press "$caption" Escape
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Escape from the text: status $status"
echo "ok: $scenario"
