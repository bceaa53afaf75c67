#!/usr/bin/env bash
# quillbox-figures.sh [BIN_DIR] [RUNS]
# Under Xvfb, with the quillbox built beside the tool:
#  1. time from starting about-this-computer to its dialog window being mapped
#     (median and range of RUNS runs);
#  2. CPU that quillbox uses over 20 s while open and idle, with the tool's
#     live updates arriving twice a second, and its peak RSS by then; and
#     the processor time of the frames it drew meanwhile (QUILLBOX_FRAME_LOG:
#     each is a report frame, redrawn for a changed live value).
# BIN_DIR defaults to build/bench/bin. Uses $DISPLAY when set, else starts
# (and afterwards stops) an Xvfb of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench/bin}
runs=${2:-10}
tool=$bin/about-this-computer
for f in "$tool" "$bin/quillbox"; do
    [[ -x $f ]] || { echo "no $f (cmake --preset bench && cmake --build --preset bench)" >&2; exit 1; }
done

xvfb_pid=
tool_pid=
started=() # every tool started, whose pipe must not outlive the script
finish() {
    if [[ -n $tool_pid ]]; then
        kill "$tool_pid" 2>/dev/null || true
        wait "$tool_pid" 2>/dev/null || true
    fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    # A tool that could not remove its pipe (ended by a signal it cannot
    # catch) leaves it in /tmp: remove what is still ours.
    local pid pipe
    for pid in "${started[@]}"; do
        pipe=/tmp/IMGUI_DIALOG_PIPE_$pid
        [[ -p $pipe && -O $pipe ]] && rm -f "$pipe"
    done
    return 0
}
trap finish EXIT
trap 'exit 130' INT TERM HUP
if [[ -z ${DISPLAY:-} ]]; then
    # The server picks a free number itself: a number of our choosing may be
    # another user's server, which would then get our windows and keys.
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        number=$(tr -dc '0-9' <"$number_file")
        [[ -n $number ]] && DISPLAY=:$number xdpyinfo >/dev/null 2>&1 && break
        sleep 0.05
    done
    rm -f "$number_file"
    [[ -n $number ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$number
fi

# dialog_of PID: the id of the visible dialog window of the tool with that pid.
dialog_of() {
    local w p
    for w in $(xdotool search --onlyvisible --classname '^quillbox$' 2>/dev/null); do
        p=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
        if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "IMGUI_DIALOG_PID=$1"; then
            echo "$w $p"
            return 0
        fi
    done
    return 1
}

close_dialog() { # close_dialog WINDOW: Escape until the tool has ended
    # A key sent as the window maps can come before the dialog reads keys:
    # it is sent again until the tool is gone.
    while kill -0 "$tool_pid" 2>/dev/null; do
        xdotool key --window "$1" Escape 2>/dev/null || true # gone before the key is up
        for _ in $(seq 30); do
            kill -0 "$tool_pid" 2>/dev/null || break
            sleep 0.01
        done
    done
    wait "$tool_pid" || true
    tool_pid=
    # A key whose window went between its press and its release stays down
    # in the server (xdotool then falls back to XTEST): the next dialog would
    # take it for a fresh Escape and close at once.
    xdotool keyup Escape 2>/dev/null || true
}

times=()
for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    PATH=/usr/bin:/bin "$tool" &
    tool_pid=$!
    started+=("$tool_pid")
    until found=$(dialog_of "$tool_pid"); do sleep 0.005; done
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
    close_dialog "${found%% *}"
done
printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "tool start to dialog visible: median %.1f ms, min %.1f, max %.1f (%d runs)\n", m, v[1], v[NR], NR }'

frame_log=$(mktemp)
PATH=/usr/bin:/bin QUILLBOX_FRAME_LOG=$frame_log "$tool" &
tool_pid=$!
started+=("$tool_pid")
until found=$(dialog_of "$tool_pid"); do sleep 0.01; done
window=${found%% *} qb=${found##* }
sleep 2 # past start-up
ticks() { awk '{ print $14 + $15 }' "/proc/$qb/stat"; }
frames_before=$(grep -c '^frame ' "$frame_log" || true)
before=$(ticks)
t0=$EPOCHREALTIME
sleep 20
after=$(ticks)
t1=$EPOCHREALTIME
tail -n +"$((frames_before + 2))" "$frame_log" | awk '/^frame / { print $2 }' | sort -g | awk '
    { v[NR] = $1 } END { if (NR == 0) { print "no frames drawn while idle"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "report frames while idle: median %.3f ms of CPU, min %.3f, max %.3f (%d frames)\n",
        m / 1000, v[1] / 1000, v[NR] / 1000, NR }'
rm -f "$frame_log"
hz=$(getconf CLK_TCK)
awk -v a="$before" -v b="$after" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
    cpu = (b - a) / hz; wall = t1 - t0
    printf "quillbox idle with live updates: %.2f s CPU in %.1f s = %.2f%% of one core\n", cpu, wall, 100 * cpu / wall }'
echo "quillbox peak RSS: $(awk '/^VmHWM:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$qb/status")"
close_dialog "$window"
