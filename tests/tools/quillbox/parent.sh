#!/usr/bin/env bash
# Kept above a parent window; a parent id that names no window is ignored.
. "${0%/*}/common.sh" parent "$@"
own_display
start_dialog "quillbox parent $$" "parent"
parent_pid=$qb_pid
parent=$(find_window "quillbox parent $$") || fail "no parent window"
start_dialog "quillbox child $$" "$report" IMGUI_DIALOG_PARENT="$parent"
child=$(find_window "quillbox child $$") || fail "no child window"
xprop -id "$child" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$parent")" ||
    fail "not transient for its parent: $(xprop -id "$child" WM_TRANSIENT_FOR)"
close_dialog "quillbox child $$"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "child: status $status"
xwininfo -id "$parent" >/dev/null 2>&1 || fail "closing the child destroyed the parent"
qb_pid=$parent_pid
close_dialog "quillbox parent $$"
wait_exit "$parent_pid"; [[ $status == 0 ]] || fail "parent status"

for bogus in 0x1ffffff0 12abc -7; do
    start_dialog "quillbox orphan $$" "$report" IMGUI_DIALOG_PARENT="$bogus"
    find_window "quillbox orphan $$" >/dev/null || fail "no window with parent $bogus"
    close_dialog "quillbox orphan $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "parent $bogus: status $status"
done
echo "ok: $scenario"
