#!/usr/bin/env bash
# Measured on screenshots: with the same value on every line, every value
# begins and ends at one x (labels of any length in a column of their own);
# a gap where the label's first word changes (five groups in the tool's
# report); and every text at least 4.5:1 against what is behind it: the
# values, the dimmer labels, and Copy's label in each state of the button
# (normal, under the pointer, held down, focused), and the selected text, for
# the default colours,
# the light theme and colours of a user's own. The figures go to
# ARTEFACT_DIR/columns.txt.
. "${0%/*}/common.sh" columns "$@"
measure=${0%/*}/measure.py
own_display
figures=$artefacts/columns.txt
: >"$figures"
same=""
while read -r line; do
    same+="${line%%: *}: 1234 MB"$'\n'
done <<<"$(printf '%s\n' 'OS DEVICE NAME: a' 'OS PRODUCT NAME: a' 'OS KERNEL NAME: a' \
    'OS KERNEL RELEASE: a' 'OS ARCHITECTURE: a' 'CPU PROCESSOR: a' 'CPU VENDOR: a' \
    'CPU CORE COUNT: a' 'CPU PROCESSOR COUNT: a' 'RANDOM-ACCESS MEMORY TOTAL: a' \
    'RANDOM-ACCESS MEMORY USED: a' 'RANDOM-ACCESS MEMORY FREE: a' 'SWAP MEMORY TOTAL: a' \
    'SWAP MEMORY USED: a' 'SWAP MEMORY FREE: a' 'GPU MANUFACTURER: a' 'GPU RENDERER: a' \
    'GPU MEMORY: a')"

# ratio_at FILE X0 Y0 X1 Y1 WHAT: the contrast of the text in the rectangle,
# noted; fails under 4.5.
ratio_at() {
    local file=$1 what=$6 behind text ratio
    read -r behind text ratio < <(python3 "$measure" contrast "$file" "$2" "$3" "$4" "$5")
    echo "$look: $what: $text on $behind: $ratio" >>"$figures"
    awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "$look: $what stands $ratio:1 ($text on $behind)"
}

looks=("default" "light IMGUI_DIALOG_THEME=1"
    "own IMGUI_HEAD_COLOR_0=0.9 IMGUI_HEAD_COLOR_1=0.8 IMGUI_HEAD_COLOR_2=0.2 IMGUI_BODY_COLOR_0=1 IMGUI_BODY_COLOR_1=0 IMGUI_BODY_COLOR_2=0 IMGUI_AREA_COLOR_0=0.4 IMGUI_AREA_COLOR_1=0.4 IMGUI_AREA_COLOR_2=0.45")
for entry in "${looks[@]}"; do
    read -r look settings <<<"$entry"
    caption="quillbox columns $look $$"
    # shellcheck disable=SC2086 # the settings split on purpose
    start_dialog "$caption" "$same" $settings
    id=$(find_window "$caption") || fail "$look: no window"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove 0 0
    shot=$artefacts/columns-$look.png
    shoot "$id" "$shot" || fail "$look: window stays blank"
    # The message area: inside the padding, above the buttons.
    python3 "$measure" lines "$shot" 20 16 $((WIDTH - 20)) $((HEIGHT - 60)) >"$work/lines"
    ((($(wc -l <"$work/lines")) == 18)) || fail "$look: $(wc -l <"$work/lines") lines, not 18"
    read -r starts ends < <(awk '{ print $5, $6 }' "$work/lines" | sort -u | awk '
        { s[$1]; e[$2] } END { print length(s), length(e) }')
    spread=$(awk 'NR == 1 { lo = hi = $5 } { lo = $5 < lo ? $5 : lo; hi = $5 > hi ? $5 : hi }
        END { print hi - lo }' "$work/lines")
    echo "$look: values begin at $(awk 'NR == 1 { print $5 }' "$work/lines") px, spread $spread px" >>"$figures"
    ((starts == 1 && ends == 1)) || fail "$look: values begin or end at several x: $(cat "$work/lines")"
    # Line pitches: one within a group, larger at the four group changes.
    pitches=$(awk 'NR > 1 { print $1 - top } { top = $1 }' "$work/lines" | sort -n | uniq -c |
        awk '{ printf "%s x %s px, ", $1, $2 }')
    echo "$look: line pitches: ${pitches%, }" >>"$figures"
    [[ $(awk 'NR > 1 { print $1 - top } { top = $1 }' "$work/lines" | sort -n | uniq -c |
        awk '{ print $1 }' | tr '\n' ' ') == "13 4 " ]] || fail "$look: line pitches $pitches"
    value_x=$(awk 'NR == 1 { print $5 }' "$work/lines")
    ratio_at "$shot" "$value_x" 16 $((WIDTH - 20)) $((HEIGHT - 60)) "values"
    ratio_at "$shot" 20 16 $((value_x - 8)) $((HEIGHT - 60)) "labels"
    # Copy, its face's middle.
    # (16 px of padding, OK 100 wide, 10 between: the middle of Copy.)
    cx=$((WIDTH - 176)) cy=$((HEIGHT - 31))
    box() { echo $((cx - 30)) $((cy - 7)) $((cx + 30)) $((cy + 7)); }
    # shellcheck disable=SC2046 # the box's four numbers
    ratio_at "$shot" $(box) "Copy, normal"
    xdotool mousemove --window "$id" "$cx" "$cy"
    shoot "$id" "$artefacts/columns-$look-hover.png" || fail "$look: no picture"
    # shellcheck disable=SC2046
    ratio_at "$artefacts/columns-$look-hover.png" $(box) "Copy, under the pointer"
    xdotool mousedown 1
    shoot "$id" "$artefacts/columns-$look-pressed.png" || fail "$look: no picture"
    xdotool mouseup 1 mousemove 0 0
    # shellcheck disable=SC2046
    ratio_at "$artefacts/columns-$look-pressed.png" $(box) "Copy, held down"
    # Copy has the focus after the press; its ring is outside its face.
    shoot "$id" "$artefacts/columns-$look-focused.png" || fail "$look: no picture"
    # shellcheck disable=SC2046
    ratio_at "$artefacts/columns-$look-focused.png" $(box) "Copy, focused"
    different_image "$artefacts/columns-$look-focused.png" "$shot" ||
        fail "$look: the focus on Copy does not show"
    # Everything selected: values and labels on the selection.
    xdotool windowfocus "$id" key --window "$id" ctrl+a
    shoot_changed "$id" "$artefacts/columns-$look-selected.png" \
        "$artefacts/columns-$look-focused.png" || fail "$look: Ctrl+A shows no selection"
    ratio_at "$artefacts/columns-$look-selected.png" "$value_x" 20 $((value_x + 60)) 120 \
        "selected values"
    ratio_at "$artefacts/columns-$look-selected.png" $((value_x - 110)) 20 $((value_x - 20)) 120 \
        "selected labels"
    close_dialog "$caption"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "$look: status $status"
done
cat "$figures"
echo "ok: $scenario"
