#!/usr/bin/env bash
# quillbox-memory-floor.sh [BIN_DIR]
# Under Xvfb, the least address-space limit (ulimit -v, to 128 KB) under which
#  1. quillbox shows its window;
#  2. quillbox without a display prints its text (below that the loader cannot
#     map its libraries);
# and, at a few limits, what quillbox does when SDL_RENDER_DRIVER asks for
# OpenGL (under 1 GiB it draws with SDL's software renderer instead).
# BIN_DIR defaults to build/release/bin. Starts (and afterwards stops) an Xvfb
# of its own. Not for sanitizer builds, which reserve far more than any limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/bin}
qb=$bin/quillbox
[[ -x $qb ]] || { echo "no $qb (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }

work=$(mktemp -d /tmp/quillbox-floor.XXXXXX)
xvfb_pid=
finish() {
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT
# The file is there before the loop reads it (the background shell may open
# it later), which under set -e would end the script.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    num=$(tr -dc '0-9' <"$work/display")
    [[ -n $num ]] && DISPLAY=:$num xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
export DISPLAY=:$num

# outcome KB [ENV_ARGUMENTS...]: window RENDERER, printed, or what else
# happened (a status above 128: the signal that ended it).
outcome() {
    local limit=$1 pid result=""
    shift
    rm -f "$work/frames"
    (ulimit -v "$limit" && exec env "$@" QUILLBOX_FRAME_LOG="$work/frames" "$qb" --show-message text) \
        >"$work/out" 2>/dev/null &
    pid=$!
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        if grep -q '^frame' "$work/frames" 2>/dev/null; then
            result="window $(sed -n 's/^renderer //p' "$work/frames")"
            kill -TERM "$pid"
            break
        fi
        sleep 0.05
    done
    wait "$pid" && status=0 || status=$?
    if [[ -z $result ]]; then
        [[ $status == 0 && $(cat "$work/out") == text ]] && result=printed || result="status $status"
    fi
    echo "$result"
}

# floor PATTERN ENV_ARGUMENTS...: the least limit whose outcome matches PATTERN.
floor() {
    local pattern=$1 low=4096 high=$((2048 * 1024)) mid
    shift
    while ((high - low > 128)); do
        mid=$(((low + high) / 2))
        # shellcheck disable=SC2053 # a pattern on purpose
        if [[ $(outcome "$mid" "$@") == $pattern ]]; then high=$mid; else low=$mid; fi
    done
    echo "$high"
}

echo "quillbox: $qb"
echo "window:                   from $(floor 'window*') KB"
echo "text, no display:         from $(floor printed -u DISPLAY) KB"
for mb in 256 400 512 1024 2048; do
    echo "SDL_RENDER_DRIVER=opengl under $mb MB: $(outcome $((mb * 1024)) SDL_RENDER_DRIVER=opengl)"
done
