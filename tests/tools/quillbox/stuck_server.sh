#!/usr/bin/env bash
# A stop signal ends quillbox whatever SDL or Xlib waits on: with the X
# server stopped before the window could open, and while it is open. It
# then ends as the signal does by default, once SDL has had a moment to
# close the window. With the server answering, a stop closes the window
# cleanly: status 0. Started as from a terminal, the signals not ignored.
. "${0%/*}/common.sh" stuck_server "$@"
own_display
start_stoppable() {
    env --default-signal=INT,TERM IMGUI_DIALOG_CAPTION="$1" "$qb" --show-message "$report" \
        >"$work/qb.out" 2>>"$work/qb.err" &
    qb_pid=$!
}
for sig in TERM INT; do
    killed=$((128 + $(kill -l "$sig")))
    kill -STOP "$xvfb_pid"
    start_stoppable "quillbox stuck $sig $$"
    sleep 1 # into SDL's start, waiting for the server's answer
    kill -s "$sig" "$qb_pid"
    wait_exit "$qb_pid"
    kill -CONT "$xvfb_pid"
    [[ $status == "$killed" ]] || fail "SIG$sig with the server stopped at start: status $status"

    start_stoppable "quillbox open $sig $$"
    find_window "quillbox open $sig $$" >/dev/null || fail "no window"
    kill -STOP "$xvfb_pid"
    kill -s "$sig" "$qb_pid"
    wait_exit "$qb_pid"
    kill -CONT "$xvfb_pid"
    [[ $status == "$killed" ]] || fail "SIG$sig with the server stopped while open: status $status"

    start_stoppable "quillbox answered $sig $$"
    find_window "quillbox answered $sig $$" >/dev/null || fail "no window"
    kill -s "$sig" "$qb_pid"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "SIG$sig with the server answering: status $status"
done

# Ctrl-C at a terminal, the server stopped: it ends, the terminal as it was.
cat >"$work/run" <<SCRIPT
stty -a >"$work/stty-before"
trap : INT
IMGUI_DIALOG_CAPTION="quillbox tty $$" "$qb" --show-message "$report"
status=\$?
stty -a >"$work/stty-after"
echo "status=\$status" >"$work/status"
SCRIPT
tmux_socket=$work/tmux
tmux -S "$tmux_socket" -f /dev/null new-session -d -x 80 -y 10 \
    env DISPLAY="$DISPLAY" bash --norc --noprofile || fail "tmux"
kill -STOP "$xvfb_pid"
run_in_tmux
tty=$(tmux -S "$tmux_socket" display -p '#{pane_tty}')
for _ in $(seq 100); do
    pgrep -t "${tty#/dev/}" -x quillbox >/dev/null && break
    sleep 0.1
done
sleep 1 # into SDL's start
tmux -S "$tmux_socket" send-keys C-c
for _ in $(seq 300); do
    [[ -s $work/status ]] && break
    sleep 0.1
done
[[ $(cat "$work/status" 2>/dev/null) == status=130 ]] ||
    fail "Ctrl-C at a terminal: $(cat "$work/status" 2>/dev/null || echo "no end in 30 s")" \
        "$(ps -t "$tty" -o pid=,stat=,wchan:24=,args= 2>&1)" "$(pane)"
kill -CONT "$xvfb_pid"
diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not as it was after Ctrl-C"
echo "ok: $scenario"
