#!/usr/bin/env bash
# quillbox-same-pixels.sh BEFORE_BIN_DIR [AFTER_BIN_DIR [SHOTS_DIR]]
# Photographs the dialog of two builds of quillbox (say, a change's base
# commit built in a worktree of its own, and the change) on a set of fixed
# messages, looks and scales, under one Xvfb of its own, and prints for each
# the number of pixels that differ (compare -metric AE): 0 when a change to
# the drawing kept every pixel. AFTER_BIN_DIR defaults to build/bench/bin;
# the screenshots stay in SHOTS_DIR (default: a new folder under /tmp).
# Exits 1 when any pair differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: quillbox-same-pixels.sh BEFORE_BIN_DIR [AFTER_BIN_DIR [SHOTS_DIR]]}
after=${2:-$root/build/bench/bin}
shots=${3:-$(mktemp -d /tmp/quillbox-same-pixels.XXXXXX)}
mkdir -p "$shots"
for dir in "$before" "$after"; do
    [[ -x $dir/quillbox ]] || { echo "no $dir/quillbox" >&2; exit 2; }
done

xvfb_pid='' qb_pid=''
# shellcheck disable=SC2317 # run by the EXIT trap
finish() {
    if [[ -n $qb_pid ]]; then
        kill "$qb_pid" 2>/dev/null || true
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
}
trap finish EXIT
exec 3>"$shots/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 200); do
    num=$(tr -dc '0-9' <"$shots/display")
    [[ -n $num ]] && DISPLAY=:$num xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
export DISPLAY=:$num

# The tool's own settings of the dialog, as it starts it.
tool_look=(IMGUI_DIALOG_THEME=2 IMGUI_TEXT_COLOR_0=1 IMGUI_TEXT_COLOR_1=1 IMGUI_TEXT_COLOR_2=1
    IMGUI_HEAD_COLOR_0=0.35 IMGUI_HEAD_COLOR_1=0.55 IMGUI_HEAD_COLOR_2=0.55
    IMGUI_AREA_COLOR_0=0.18 IMGUI_AREA_COLOR_1=0.18 IMGUI_AREA_COLOR_2=0.18
    IMGUI_BODY_COLOR_0=1 IMGUI_BODY_COLOR_1=1 IMGUI_BODY_COLOR_2=1
    IMGUI_POPS_COLOR_0=0.07 IMGUI_POPS_COLOR_1=0.07 IMGUI_POPS_COLOR_2=0.07
    IMGUI_DIALOG_WIDTH=800 IMGUI_FONT_SIZE=20)
report=$'OS DEVICE NAME: testbox\nOS PRODUCT NAME: Linux 6.1.0-13-amd64\nOS KERNEL NAME: Linux\nOS KERNEL RELEASE: 6.1.0-13-amd64\nOS ARCHITECTURE: x86_64\nCPU PROCESSOR: Test CPU @ 3.00GHz\nCPU VENDOR: GenuineIntel\nCPU CORE COUNT: 8\nCPU PROCESSOR COUNT: 16\nRANDOM-ACCESS MEMORY TOTAL: 16 GB\nRANDOM-ACCESS MEMORY USED: 1.50 GB\nRANDOM-ACCESS MEMORY FREE: 14.50 GB\nGPU MANUFACTURER: Mesa/X.org\nGPU RENDERER: llvmpipe (LLVM 15.0.6, 256 bits)\nGPU MEMORY: 15.62 GB\n'
long=$(for i in $(seq 60); do printf 'line %d: %s\n' "$i" "$(printf 'wide text %.0s' $(seq $((i % 7 * 9 + 1))))"; done)

# shoot BIN_DIR NAME TEXT POINTER [VAR=VALUE...]: a screenshot of the dialog once
# it has settled (two shots alike), in SHOTS_DIR/NAME.png. POINTER: - (kept
# off the window), copy (over the Copy button) or select (a drag over text).
shoot() {
    local bin=$1 name=$2 text=$3 pointer=$4 id='' last=$shots/last.png
    shift 4
    xdotool mousemove 0 0
    env "$@" "$bin/quillbox" --show-message "$text" >/dev/null 2>&1 &
    qb_pid=$!
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --pid "$qb_pid" 2>/dev/null | head -1) && [[ -n $id ]] && break
        sleep 0.02
    done
    [[ -n $id ]] || { echo "$name: no window" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$id")"
    case $pointer in
    copy) xdotool mousemove --window "$id" $((WIDTH - 154)) $((HEIGHT - 30)) ;;
    select) # a drag over the text's first lines, then the pointer away
        xdotool mousemove --window "$id" 40 24 mousedown 1 mousemove --window "$id" 300 90 \
            mouseup 1 mousemove 0 0 ;;
    esac
    rm -f "$last"
    for _ in $(seq 100); do
        if import -window "$id" "$shots/$name.png" 2>/dev/null &&
            (($(identify -format '%k' "$shots/$name.png") > 16)); then
            if [[ -e $last ]] && [[ $(compare -metric AE "$shots/$name.png" "$last" null: 2>&1) == 0* ]]; then
                break
            fi
            cp "$shots/$name.png" "$last"
        fi
        sleep 0.1
    done
    kill "$qb_pid" 2>/dev/null || true
    wait "$qb_pid" 2>/dev/null || true
    qb_pid=
}

differing=0
# compare_case NAME TEXT POINTER [VAR=VALUE...]: both builds' shots and their AE.
compare_case() {
    local name=$1 text=$2 pointer=$3 ae
    shift 3
    # The text cursor of a selection blinks: a pair may catch it in two
    # states, so a pair that differs is taken again, up to three times.
    for _ in 1 2 3; do
        shoot "$before" "$name-before" "$text" "$pointer" IMGUI_DIALOG_CAPTION="$name" "$@"
        shoot "$after" "$name-after" "$text" "$pointer" IMGUI_DIALOG_CAPTION="$name" "$@"
        ae=$(compare -metric AE "$shots/$name-before.png" "$shots/$name-after.png" null: 2>&1 || true)
        ae=${ae%% *}
        [[ $ae == 0 ]] && break
    done
    printf '%-18s AE %s\n' "$name" "$ae"
    [[ $ae == 0 ]] || differing=1
}
compare_case report "$report" - "${tool_look[@]}"
compare_case report-hover "$report" copy "${tool_look[@]}"
compare_case report-selection "$report" select "${tool_look[@]}"
compare_case report-scale-1.5 "$report" - QUILLBOX_SCALE=1.5 "${tool_look[@]}"
compare_case report-scale-2 "$report" - QUILLBOX_SCALE=2 "${tool_look[@]}"
compare_case long-text "$long" - "${tool_look[@]}"
for theme in 0 1 3; do
    compare_case "theme-$theme" "$report" - IMGUI_DIALOG_THEME=$theme
done
echo "screenshots: $shots"
exit "$differing"
