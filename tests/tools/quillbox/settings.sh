#!/usr/bin/env bash
# Odd values never stop the window from coming up.
. "${0%/*}/common.sh" settings "$@"
own_display
start_dialog "quillbox odd $$" "$report" IMGUI_DIALOG_THEME=banana IMGUI_DIALOG_WIDTH=-3 \
    IMGUI_FONT_SIZE=1e300 IMGUI_TEXT_COLOR_0=nan IMGUI_AREA_COLOR_1= IMGUI_DIALOG_PID=x/../y
id=$(find_window "quillbox odd $$") || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$id")"
((WIDTH == 800)) || fail "width $WIDTH instead of the default"
close_dialog "quillbox odd $$"
wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status"
for theme in 0 1 3; do
    start_dialog "quillbox theme $theme $$" "$report" IMGUI_DIALOG_THEME=$theme
    id=$(find_window "quillbox theme $theme $$") || fail "no window for theme $theme"
    shoot "$id" "$artefacts/theme-$theme.png" || fail "theme $theme: window stays blank"
    close_dialog "quillbox theme $theme $$"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "theme $theme status"
done
# The custom theme's colours of its own reach the window: the pops colour
# behind everything, the body colour for the message's values (its text
# colour only for the buttons' labels). Yellow stands 12:1 on the area, so
# it is drawn as it is; a body colour that did not would be made readable.
start_dialog "quillbox colours $$" "$report" IMGUI_BODY_COLOR_0=1 IMGUI_BODY_COLOR_1=1 \
    IMGUI_BODY_COLOR_2=0 IMGUI_POPS_COLOR_0=0 IMGUI_POPS_COLOR_1=0 IMGUI_POPS_COLOR_2=1
id=$(find_window "quillbox colours $$") || fail "no window with colours set"
shoot "$id" "$artefacts/colours.png" || fail "colours: window stays blank"
corner=$(convert "$artefacts/colours.png" -format '%[hex:p{2,2}]' info:)
[[ ${corner:0:6} == 0000FF ]] || fail "the backdrop is #$corner, not the pops colour"
yellow=$(convert "$artefacts/colours.png" -alpha off -fuzz 10% -fill black +opaque yellow \
    -fill white -opaque yellow -format '%[fx:int(mean*w*h)]' info:)
((yellow > 100)) || fail "the message is not in the body colour ($yellow pixels of it)"
close_dialog "quillbox colours $$"
wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "colours: status $status"
echo "ok: $scenario"
