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
echo "ok: $scenario"
