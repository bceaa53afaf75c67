#!/usr/bin/env bash
# In a terminal without a display: the report, kept live in place; q ends
# it and the terminal is as it was; Ctrl-C restores it too.
. "${0%/*}/common.sh" terminal "$@"
make_pipe
start_tmux 100 40 "$report"
run_in_tmux
wait_pane "RANDOM-ACCESS MEMORY USED: 1.50 GB" || fail "report not shown: $(pane)"
send "${report/1.50 GB/2.75 GB}"
wait_pane "RANDOM-ACCESS MEMORY USED: 2.75 GB" || fail "live update not shown: $(pane)"
send "${report/1.50 GB/3.25 GB}"
wait_pane "RANDOM-ACCESS MEMORY USED: 3.25 GB" || fail "second update not shown: $(pane)"
pane >"$artefacts/terminal.txt"
(($(pane | grep -c "RANDOM-ACCESS MEMORY USED") == 1)) || fail "not redrawn in place: $(pane)"
(($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "not redrawn in place: $(pane)"
# C1 controls (CSI here, in UTF-8 and as a raw byte) show as '?' like
# the others, so they cannot clear the screen or move the cursor.
send "${report/1.50 GB/c1 $'\xc2\x9b'2J and $'\x9b'H end}"
wait_pane "RANDOM-ACCESS MEMORY USED: c1 \?2J and \?H end" ||
    fail "C1 controls reached the terminal: $(pane)"
(($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "C1 controls moved the text: $(pane)"
tmux -S "$tmux_socket" send-keys q
[[ $(wait_status) == status=0 ]] || fail "q: $(cat "$work/status" 2>/dev/null)"
diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after q"
[[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"

run_in_tmux
wait_pane "RANDOM-ACCESS MEMORY USED: 1.50 GB" || fail "report not shown again"
tmux -S "$tmux_socket" send-keys C-c
[[ $(wait_status) == status=130 ]] || fail "Ctrl-C: $(cat "$work/status" 2>/dev/null)"
diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after Ctrl-C"
[[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"

# Other signals that end a program put the terminal back just the same.
tty=$(tmux -S "$tmux_socket" display -p '#{pane_tty}')
for sig in TERM USR1 ALRM PIPE; do
    run_in_tmux
    send "${report/1.50 GB/$sig}"
    wait_pane "RANDOM-ACCESS MEMORY USED: $sig" || fail "not live before SIG$sig: $(pane)"
    kill -s "$sig" "$(ps -t "$tty" -o pid=,comm= | awk '$2 == "quillbox" { print $1 }')"
    [[ $(wait_status) == status=$((128 + $(kill -l "$sig"))) ]] ||
        fail "SIG$sig: $(cat "$work/status" 2>/dev/null)"
    diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after SIG$sig"
    [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] ||
        fail "cursor left hidden after SIG$sig"
done

# Ctrl-Z hands the terminal back to the shell as it was (cursor shown);
# after fg the display is drawn afresh, live and in its own mode again,
# so a single q still ends it.
run_in_tmux
send "${report/1.50 GB/3.75 GB}" # the earlier run's text is still on the screen
wait_pane "RANDOM-ACCESS MEMORY USED: 3.75 GB" || fail "not live a third time: $(pane)"
tmux -S "$tmux_socket" send-keys C-z
wait_pane "Stopped" || fail "Ctrl-Z did not stop it: $(pane)"
# The shell may report the script stopped a moment before quillbox is.
for _ in $(seq 20); do
    [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] && break
    sleep 0.1
done
[[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] ||
    fail "cursor left hidden while stopped"
tmux -S "$tmux_socket" send-keys clear Enter fg Enter
wait_pane "RANDOM-ACCESS MEMORY USED: 3.75 GB" || fail "not drawn again after fg: $(pane)"
send "${report/1.50 GB/4.50 GB}"
wait_pane "RANDOM-ACCESS MEMORY USED: 4.50 GB" || fail "no live update after fg: $(pane)"
tmux -S "$tmux_socket" send-keys q
[[ $(wait_status) == status=0 ]] || fail "q after fg: $(cat "$work/status" 2>/dev/null; pane)"
diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after fg and q"
[[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"

# Started in the background it waits for the terminal, and once brought
# to the foreground draws its display once.
rm -f "$work/status"
tmux -S "$tmux_socket" send-keys clear Enter "bash $work/run &" Enter
sleep 0.5
tmux -S "$tmux_socket" send-keys fg Enter
wait_pane "RANDOM-ACCESS MEMORY USED: 1.50 GB" || fail "not drawn after fg: $(pane)"
sleep 0.3
(($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "drawn more than once: $(pane)"
tmux -S "$tmux_socket" send-keys q
[[ $(wait_status) == status=0 ]] || fail "q after a start in the background: $(pane)"
echo "ok: $scenario"
