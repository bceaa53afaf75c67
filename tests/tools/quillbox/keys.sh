#!/usr/bin/env bash
# The window manager's close and Enter end it with 0 as well.
. "${0%/*}/common.sh" keys "$@"
own_display
start_dialog "quillbox close $$" "$report"
id=$(find_window "quillbox close $$") || fail "no window"
"$close_window" "$id" || fail "could not ask the window to close"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "close: status $status"

start_dialog "quillbox enter $$" "$report"
id=$(find_window "quillbox enter $$") || fail "no window"
press "quillbox enter $$" Return
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Enter: status $status"

# Started with standard error closed, as a launcher may: the display's
# connection must not end up where standard error belongs.
IMGUI_DIALOG_CAPTION="quillbox closed $$" "$qb" --show-message "$report" 2>&- &
qb_pid=$!
id=$(find_window "quillbox closed $$") || fail "no window with fds 2 closed"
"$close_window" "$id" || fail "could not ask the window to close"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "standard error closed: status $status"
echo "ok: $scenario"
