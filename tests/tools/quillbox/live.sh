#!/usr/bin/env bash
# Each complete message replaces the text; a broken one keeps the last.
. "${0%/*}/common.sh" live "$@"
own_display
make_pipe
start_dialog "quillbox live $$" "$report" IMGUI_DIALOG_PID=$$
id=$(find_window "quillbox live $$") || fail "no window"
shoot "$id" "$artefacts/live-0.png" || fail "window stays blank"
send "${report/1.50 GB/2.75 GB}"
shoot_changed "$id" "$artefacts/live-1.png" "$artefacts/live-0.png" || fail "first update not shown"
send "${report/1.50 GB/9.99 GB}"$'EXTRA LINE: yes\n'
shoot_changed "$id" "$artefacts/live-2.png" "$artefacts/live-1.png" || fail "second update not shown"
# shellcheck disable=SC2016 # the inner shell expands it
timeout 10 bash -c 'printf "never ends" >"$1"' _ "$pipe"
sleep 1
shoot "$id" "$artefacts/live-3.png"
same_image "$artefacts/live-3.png" "$artefacts/live-2.png" ||
    fail "an incomplete message changed the window"
rm -f "$pipe" # the pipe vanishes: the window stays and still closes cleanly
sleep 0.3
kill -0 "$qb_pid" || fail "quillbox died when the pipe vanished"
press "quillbox live $$" Escape
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Escape: status $status"
echo "ok: $scenario"
