#!/usr/bin/env bash
# The whole tool under Xvfb, from start until it starts the dialog (a stand-in
# quillbox that exits at once), beside `glxinfo -B` in the same run; the tool
# without a display; and the peak RSS of each.
#
# usage: bench/graphics/startup.sh [BUILD_DIR]    (default: build/bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
tool=$(realpath "$build/bin/about-this-computer")
runs=${RUNS:-60}

work=$(mktemp -d)
xvfb=""
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

printf '#!/bin/sh\nexit 0\n' >"$work/quillbox"
chmod +x "$work/quillbox"
export PATH="$work:$PATH"

num=$((RANDOM % 300 + 600))
while [[ -e /tmp/.X11-unix/X$num ]]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [[ -S /tmp/.X11-unix/X$num ]] && break
    sleep 0.1
done

echo "== under Xvfb (:$num)"
DISPLAY=":$num" hyperfine -N --warmup 5 --runs "$runs" \
    --export-json "$work/display.json" "$tool" "glxinfo -B"
echo "== without a display"
env -u DISPLAY hyperfine -N --warmup 10 --runs "$((runs * 2))" --export-json "$work/none.json" "$tool"

median() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join("%.2f" % (x["median"]*1000) for x in r))' "$1"; }
read -r tool_ms glxinfo_ms < <(median "$work/display.json")
read -r none_ms < <(median "$work/none.json")
echo "median ms: tool $tool_ms, glxinfo -B $glxinfo_ms, ratio $(python3 -c "print('%.2f' % ($tool_ms/$glxinfo_ms))"); without a display $none_ms"

peak_rss() { # median of 9 runs, in kB
    for _ in $(seq 9); do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done | sort -n | sed -n 5p
}
tool_kb=$(DISPLAY=":$num" peak_rss "$tool")
glxinfo_kb=$(DISPLAY=":$num" peak_rss glxinfo -B)
echo "peak RSS kB: tool $tool_kb, glxinfo -B $glxinfo_kb, difference $((tool_kb - glxinfo_kb))"
