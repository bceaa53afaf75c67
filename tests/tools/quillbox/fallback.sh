#!/usr/bin/env bash
# No display, or one that does not answer: the text on standard output.
. "${0%/*}/common.sh" fallback "$@"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$qb" --show-message "$report"; echo "status=$?")
[[ $out == "${report}status=0" ]] || fail "without DISPLAY: $out"
out=$(DISPLAY=:4999 "$qb" --show-message "$report" 2>/dev/null; echo "status=$?")
[[ $out == "${report}status=0" ]] || fail "with a dead display: $out"
out=$(env -u DISPLAY "$qb" --show-message ""; echo "status=$?")
[[ $out == "status=0" ]] || fail "empty message: $out"

# A connection handed down in WAYLAND_SOCKET that leads to no compositor is
# no Wayland display (SDL 2 before 2.30 died of SIGSEGV on it): the text, or
# the window on X11 below. It is looked at without a byte read or written.
: >"$work/not_a_socket"
closed_socket() { # closed_socket COMMAND...: with WAYLAND_SOCKET a socket whose peer has gone
    python3 -c 'import os, socket, sys
ours, peer = socket.socketpair()
peer.close()
os.set_inheritable(ours.fileno(), True)
os.environ["WAYLAND_SOCKET"] = str(ours.fileno())
os.execvp(sys.argv[1], sys.argv[1:])' "$@"
}
for handed in "standard output" "a file" "a socket whose peer has gone"; do
    case $handed in
    "standard output") out=$(env -u DISPLAY WAYLAND_DISPLAY=wayland-0 WAYLAND_SOCKET=1 \
        "$qb" --show-message "$report" 2>/dev/null; echo "status=$?") ;;
    "a file") out=$(env -u DISPLAY WAYLAND_DISPLAY=wayland-0 WAYLAND_SOCKET=3 \
        "$qb" --show-message "$report" 3<"$work/not_a_socket" 2>/dev/null; echo "status=$?") ;;
    *) out=$(unset DISPLAY; WAYLAND_DISPLAY=wayland-0 closed_socket \
        "$qb" --show-message "$report" 2>/dev/null; echo "status=$?") ;;
    esac
    [[ $out == "${report}status=0" ]] || fail "WAYLAND_SOCKET is $handed: $(tail -c 40 <<<"$out")"
done
[[ ! -s $work/not_a_socket ]] || fail "something was written to WAYLAND_SOCKET's file"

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

# With an X display as well, the window opens there, also where Wayland is
# asked for first.
own_display
start_dialog "handed a file" "$report" SDL_VIDEODRIVER=wayland,x11 WAYLAND_DISPLAY=wayland-0 \
    WAYLAND_SOCKET=3 3<"$work/not_a_socket"
find_window "handed a file" >/dev/null || fail "no X11 window with WAYLAND_SOCKET a file"
press "handed a file" Escape
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "the X11 window with WAYLAND_SOCKET a file: status $status"
echo "ok: $scenario"
