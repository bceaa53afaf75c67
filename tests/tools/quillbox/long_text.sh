#!/usr/bin/env bash
# Any text in a window of any size at any font size is drawn, never an
# abort: a table of (screen, font size, text) rows, each window resized to
# the whole screen, what does not fit reached by scrolling (the text takes
# the keyboard with Tab; Ctrl+End brings its end into sight). The texts go
# up to what one argument holds (128 KiB, the kernel's limit; the live pipe
# takes 64 KiB). Screenshots of each row are kept.
. "${0%/*}/common.sh" long_text "$@"

# text LINES COLUMNS [labelled]: LINES lines of COLUMNS characters, or
# "LABEL n: value" lines as wide.
text() {
    awk -v lines="$1" -v columns="$2" -v labelled="${3:-}" 'BEGIN {
        alphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 "
        for (i = 1; i <= lines; i++) {
            line = labelled ? sprintf("LABEL %d: ", i) : ""
            for (j = length(line); j < columns; j++) {
                line = line substr(alphabet, (i * 7 + j * 13) % length(alphabet) + 1, 1)
            }
            print line
        }
    }'
}

# screen    font  lines  columns  labelled  why
rows=(
    "1920x1080 13 360 330 -   the case that asserted: a full screen of small glyphs"
    "1920x1080 8 360 330 -    smaller still, asserted as soon as the window opened"
    "3840x2160 20 170 700 -   a 4K screen with the default font and 700 columns"
    "3840x2160 6 100 1200 -   the smallest font on a 4K screen: over 400,000 glyph vertices"
    "1280x1024 128 60 80 yes  the largest font, labelled lines"
    "1280x1024 6 1 120000 -   one line of 120,000 characters"
    "800x600 20 0 0 -         no text at all"
    "640x480 64 400 20 yes    a small screen, a large font, many groups"
)
n=0
for row in "${rows[@]}"; do
    read -r screen font lines columns labelled why <<<"$row"
    n=$((n + 1))
    [[ -n ${xvfb_pid:-} ]] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; }
    own_display "${screen}x24"
    text "$lines" "$columns" "$([[ $labelled == yes ]] && echo 1)" >"$work/text"
    caption="quillbox long $n $$"
    start_dialog "$caption" "$(cat "$work/text")" IMGUI_FONT_SIZE="$font"
    id=$(find_window "$caption") || fail "row $n ($why): no window"
    # There is no window manager: the window is put in the corner itself,
    # once it has its new size (a move with the resize was seen undone).
    xdotool windowsize "$id" "${screen%x*}" "${screen#*x}"
    sleep 0.5
    xdotool windowmove "$id" 0 0
    sleep 1
    [[ $(xdotool getwindowgeometry "$id" | tr -d ' \n') == *"Position:0,0"*"Geometry:$screen" ]] ||
        fail "row $n ($why): not resized to the screen: $(xdotool getwindowgeometry "$id")"
    if ((lines > 0)); then
        shoot "$id" "$artefacts/long-$n.png" || fail "row $n ($why): no picture"
    else
        # Nothing drawn but the area and the buttons: a plain photograph.
        import -window "$id" "$artefacts/long-$n.png" || fail "row $n ($why): no picture"
    fi
    kill -0 "$qb_pid" 2>/dev/null || { wait_exit "$qb_pid"; fail "row $n ($why): status $status"; }
    if ((lines * font > ${screen#*x})); then
        xdotool windowfocus "$id" key --window "$id" Tab 2>/dev/null
        shoot_changed "$id" "$work/focused.png" "$artefacts/long-$n.png" ||
            fail "row $n ($why): Tab does not move the focus"
        xdotool windowfocus "$id" key --window "$id" ctrl+End 2>/dev/null
        shoot_changed "$id" "$artefacts/long-$n-end.png" "$work/focused.png" ||
            fail "row $n ($why): Ctrl+End does not scroll"
    fi
    close_dialog "$caption"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "row $n ($why): status $status"
    echo "row $n: $screen, font $font, $lines x $columns: ok"
done
echo "ok: $scenario"
