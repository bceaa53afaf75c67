#!/usr/bin/env bash
# No display, or one that does not answer: the text on standard output.
. "${0%/*}/common.sh" fallback "$@"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$qb" --show-message "$report"; echo "status=$?")
[[ $out == "${report}status=0" ]] || fail "without DISPLAY: $out"
out=$(DISPLAY=:4999 "$qb" --show-message "$report" 2>/dev/null; echo "status=$?")
[[ $out == "${report}status=0" ]] || fail "with a dead display: $out"
out=$(env -u DISPLAY "$qb" --show-message ""; echo "status=$?")
[[ $out == "status=0" ]] || fail "empty message: $out"

# Printed to a terminal (without a pipe, or with standard input not one),
# a message's control sequences are shown, not obeyed: the terminal keeps
# its title. Into a pipe the bytes go as given (above).
cat >"$work/run" <<SCRIPT
unset DISPLAY WAYLAND_DISPLAY IMGUI_DIALOG_PID
"$qb" --show-message "\$(printf 'title\033]2;hijacked\007 end')" </dev/null
echo "status=\$?" >"$work/status"
SCRIPT
tmux_socket=$work/tmux
tmux -S "$tmux_socket" -f /dev/null new-session -d -x 80 -y 10 bash --norc --noprofile ||
    fail "tmux"
run_in_tmux
[[ $(wait_status) == status=0 ]] || fail "in a terminal: $(cat "$work/status" 2>/dev/null)"
wait_pane "title\?\]2;hijacked\? end" || fail "controls not shown as ?: $(pane)"
[[ $(tmux -S "$tmux_socket" display -p '#{pane_title}') != hijacked ]] ||
    fail "the message retitled the terminal"
echo "ok: $scenario"
