#!/usr/bin/env bash
# A terminal with fewer rows than the report: what fits, a last line
# counting the rest, and live updates that never scroll (no copies on the
# screen or in tmux's history), also after the terminal is resized.
. "${0%/*}/common.sh" small_terminal "$@"
make_pipe
long_report=$report
for n in $(seq 9); do long_report+="SWAP LINE $n: ${n} GB"$'\n'; done # 16 lines
start_tmux 80 14 "$long_report"
run_in_tmux
wait_pane "3 lines do not fit" || fail "no line counting the hidden ones: $(pane)"
for n in $(seq 8); do
    send "${long_report/1.50 GB/$n.25 GB}"
    wait_pane "RANDOM-ACCESS MEMORY USED: $n.25 GB" || fail "update $n not shown: $(pane)"
done
history() { tmux -S "$tmux_socket" capture-pane -p -S -; }
history >"$artefacts/small-terminal.txt"
(($(history | grep -c "OS DEVICE NAME") == 1)) || fail "updates left copies: $(history)"
(($(pane | grep -c "3 lines do not fit") == 1)) || fail "hidden-lines line: $(pane)"

# Shrinking the pane pushes its top rows into the history (tmux does
# that); updates after it add nothing there.
tmux -S "$tmux_socket" resize-window -x 60 -y 10
wait_pane "7 lines do not fit" || fail "the display did not follow the new size: $(pane)"
kept=$(history | grep -c "OS KERNEL NAME")
for n in $(seq 4); do
    send "${long_report/1.50 GB/$n.75 GB}"
    wait_pane "RANDOM-ACCESS MEMORY USED: $n.75 GB" || fail "update after resize not shown: $(pane)"
done
history >"$artefacts/small-terminal-resized.txt"
(($(history | grep -c "OS KERNEL NAME") == kept)) || fail "copies after the resize: $(history)"
(($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "not in place after the resize: $(pane)"
tmux -S "$tmux_socket" send-keys q
[[ $(wait_status) == status=0 ]] || fail "q: $(cat "$work/status" 2>/dev/null)"

# East Asian characters take two columns each: a line of 40 of them
# takes two rows, so the last line no longer fits, and still nothing
# scrolls (counted as one column each, every update would).
tmux -S "$tmux_socket" kill-server
export LC_ALL=C.UTF-8
wide_report=""
for n in $(seq 11); do wide_report+="LINE $n: $n"$'\n'; done
wide_report+="WIDE: $(printf '\u4e2d%.0s' $(seq 40))"$'\nLAST: 1\n'
start_tmux 80 14 "$wide_report"
run_in_tmux
wait_pane "1 line does not fit" || fail "the wide line's second row was not counted: $(pane)"
for n in $(seq 4); do
    send "${wide_report/LINE 1: 1/LINE 1: update $n}"
    wait_pane "LINE 1: update $n" || fail "wide update $n not shown: $(pane)"
done
history >"$artefacts/small-terminal-wide.txt"
(($(history | grep -c "LINE 2: 2") == 1)) || fail "wide updates left copies: $(history)"
tmux -S "$tmux_socket" send-keys q
[[ $(wait_status) == status=0 ]] || fail "q: $(cat "$work/status" 2>/dev/null)"
echo "ok: $scenario"
