#!/usr/bin/env bash
# The tool with this quillbox beside it: the dialog shows the report and
# reads the live pipe; closing it ends both, with status 0.
. "${0%/*}/common.sh" whole "$@"
own_display
[[ $(dirname "$tool") == $(dirname "$qb") ]] || fail "quillbox is not beside the tool"
# Only the copy beside the tool may answer to "quillbox".
PATH=/usr/bin:/bin "$tool" &
tool_pid=$!
qb_pid=""
for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --classname '^quillbox$' 2>/dev/null); do
        [[ $(window_title "$w") == "About this Computer" ]] || continue
        p=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
        if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "IMGUI_DIALOG_PID=$tool_pid"; then
            id=$w qb_pid=$p
        fi
    done
    [[ -n $qb_pid ]] && break
    kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended without showing its dialog"
    sleep 0.1
done
[[ -n $qb_pid ]] || fail "no dialog of the tool"
shoot "$id" "$artefacts/whole-program.png" || fail "dialog stays blank"
ink=$(text_ink "$artefacts/whole-program.png")
awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "no text in the dialog ($ink)"

got=""
for _ in $(seq 30); do
    click_button Copy
    sleep 0.2
    got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
    [[ $got == "OS DEVICE NAME: "* ]] && break
done
[[ $got == "OS DEVICE NAME: "* && $got == *"RANDOM-ACCESS MEMORY TOTAL: "* ]] ||
    fail "the dialog does not hold the report: $got"

pipe_open=no
for _ in $(seq 50); do
    for fd in "/proc/$qb_pid/fd"/*; do
        [[ $(readlink "$fd" 2>/dev/null) == "/tmp/IMGUI_DIALOG_PIPE_$tool_pid" ]] && pipe_open=yes
    done
    [[ $pipe_open == yes ]] && break
    sleep 0.1
done
[[ $pipe_open == yes ]] || fail "the dialog does not read the live pipe"

xdotool key --window "$id" Escape
wait_exit "$tool_pid"
[[ $status == 0 ]] || fail "the tool ended with status $status"
kill -0 "$qb_pid" 2>/dev/null && fail "the dialog outlived the tool"
[[ ! -e /tmp/IMGUI_DIALOG_PIPE_$tool_pid ]] || fail "the tool left its pipe behind"
echo "ok: $scenario"
