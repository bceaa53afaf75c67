#!/usr/bin/env bash
# Every line can be seen and both buttons stay whole: a resizable window,
# a horizontal scroll bar for lines wider than it, and buttons laid out
# for the font. Screenshots of each case are kept.
. "${0%/*}/common.sh" layout "$@"
own_display
wide=$report$'GPU VENDOR: A graphics company with a name far too long for a narrow window\n'
start_dialog "quillbox default $$" "$wide"
id=$(find_window "quillbox default $$") || fail "no window"
xdotool mousemove 0 0
shoot "$id" "$artefacts/layout-default.png" || fail "window stays blank"
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
min=$(sed -n 's/.*minimum size: //p' <<<"$hints") max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
[[ -z $max || $max != "$min" ]] || fail "the window cannot be resized: $hints"
buttons_whole "$artefacts/layout-default.png" || fail "buttons cut: $(button_regions "$artefacts/layout-default.png")"
close_dialog "quillbox default $$"
wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"

start_dialog "quillbox narrow $$" "$wide" IMGUI_DIALOG_WIDTH=300
id=$(find_window "quillbox narrow $$") || fail "no narrow window"
eval "$(xdotool getwindowgeometry --shell "$id")"
((WIDTH == 300)) || fail "starts $WIDTH wide, not 300"
xdotool mousemove 0 0
shoot "$id" "$artefacts/layout-narrow.png" || fail "window stays blank"
buttons_whole "$artefacts/layout-narrow.png" || fail "narrow: buttons cut"
horizontal_scrollbar "$artefacts/layout-narrow.png" || fail "narrow: no horizontal scroll bar"
# Scrolling right (Shift and the wheel) brings the ends of the lines into view.
xdotool mousemove --window "$id" 100 40 keydown shift click 5 click 5 click 5 keyup shift
shoot_changed "$id" "$artefacts/layout-narrow-scrolled.png" "$artefacts/layout-narrow.png" ||
    fail "the text does not scroll sideways"
close_dialog "quillbox narrow $$"
wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"

for size in 40 128; do
    start_dialog "quillbox font $size $$" "$wide" IMGUI_FONT_SIZE=$size
    id=$(find_window "quillbox font $size $$") || fail "no window at font size $size"
    xdotool mousemove 0 0
    shoot "$id" "$artefacts/layout-font-$size.png" || fail "window stays blank"
    buttons_whole "$artefacts/layout-font-$size.png" ||
        fail "font $size: buttons cut: $(button_regions "$artefacts/layout-font-$size.png")"
    close_dialog "quillbox font $size $$"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"
done
echo "ok: $scenario"
