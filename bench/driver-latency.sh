#!/usr/bin/env bash
# driver-latency.sh [TOOL] [RUNS]
# Times the built tool as a whole program with a stand-in dialog:
#  1. from the dialog's exit to the tool's exit, with the updater waiting for a
#     reader and with it in its pause after a message;
#  2. from a reader opening the live pipe to the message being readable.
# TOOL defaults to build/bench/bin/about-this-computer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/build/bench/bin/about-this-computer}
runs=${2:-20}
[[ -x $tool ]] || { echo "no tool at $tool (cmake --preset bench && cmake --build --preset bench)" >&2; exit 1; }

dir=$(mktemp -d)
# On any exit, let a stand-in still waiting end, so its tool ends too.
tool_pid=
end_serving() {
    if [[ -n $tool_pid ]] && kill -0 "$tool_pid" 2>/dev/null; then
        # shellcheck disable=SC2016 # the inner shell expands it
        timeout 2 sh -c ': >"$1"' sh "$dir/quit" || true
        wait "$tool_pid" || true
    fi
    rm -rf "$dir"
}
trap end_serving EXIT
mkfifo "$dir/quit"
cat >"$dir/quillbox" <<'FAKE'
#!/bin/bash
pipe=/tmp/IMGUI_DIALOG_PIPE_$IMGUI_DIALOG_PID
case $BENCH_MODE in
waiting) /bin/sleep 0.2 ;;                      # the updater waits for a reader
pausing) /bin/cat "$pipe" >/dev/null ;;         # the updater has just begun its pause
serving) : >"$BENCH_DIR/started"; read -r _ <"$BENCH_DIR/quit" ;;
esac
printf '%s' "$EPOCHREALTIME" >"$BENCH_DIR/dialog_end"
FAKE
chmod +x "$dir/quillbox"

# Prints "median max" in milliseconds of the numbers (seconds) on stdin.
summary() {
    sort -g | awk '{ v[NR] = $1 * 1000 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "median %.2f ms, max %.2f ms (%d runs)\n", m, v[NR], NR }'
}

run_tool() {
    env -u DISPLAY PATH="$dir:$PATH" BENCH_MODE="$1" BENCH_DIR="$dir" "$tool"
}

# The same chain with a bare shell in the tool's place: what the tool cannot go below.
for mode in baseline waiting pausing; do
    for _ in $(seq "$runs"); do
        if [[ $mode == baseline ]]; then
            PATH="$dir:$PATH" BENCH_MODE=none BENCH_DIR="$dir" /bin/sh -c 'quillbox --show-message ""'
        else
            run_tool "$mode"
        fi
        end=$EPOCHREALTIME
        awk -v a="$(<"$dir/dialog_end")" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
    done | summary | sed "s/^/dialog exit to tool exit ($mode): /"
done

rm -f "$dir/started"
env -u DISPLAY PATH="$dir:$PATH" BENCH_MODE=serving BENCH_DIR="$dir" "$tool" &
tool_pid=$!
while [[ ! -e $dir/started ]]; do sleep 0.01; done
pipe=/tmp/IMGUI_DIALOG_PIPE_$tool_pid
for _ in $(seq "$runs"); do
    sleep 0.6 # the updater is back in its wait for a reader
    start=$EPOCHREALTIME
    exec 3<"$pipe"
    IFS= read -r -n 1 -u 3 _
    end=$EPOCHREALTIME
    cat <&3 >/dev/null
    exec 3<&-
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
done | summary | sed "s/^/reader open to message readable: /"
end_serving
