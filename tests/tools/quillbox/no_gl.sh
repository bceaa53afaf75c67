#!/usr/bin/env bash
# Without a working OpenGL (indirect GLX refused, a driver that does not
# load) the window still comes up, drawn by SDL's own renderer, and ends
# with 0; no X error ends it, also when its parent window goes first.
# Mesa's own complaints about the driver stay off standard error.
# Also when the accelerated renderer is asked for (SDL_RENDER_DRIVER):
# SDL then settles for another, or quillbox for the software one.
. "${0%/*}/common.sh" no_gl "$@"
own_display
for broken in LIBGL_ALWAYS_INDIRECT=1 GALLIUM_DRIVER=nosuch; do
    : >"$work/qb.err"
    rm -f "$work/frames"
    start_dialog "quillbox $broken $$" "$report" "$broken" SDL_RENDER_DRIVER=opengl \
        QUILLBOX_FRAME_LOG="$work/frames"
    id=$(find_window "quillbox $broken $$") || fail "no window with $broken"
    shoot "$id" "$artefacts/no-gl-${broken%%=*}.png" || fail "$broken: window stays blank"
    ink=$(text_ink "$artefacts/no-gl-${broken%%=*}.png")
    awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "$broken: no text ($ink)"
    close_dialog "quillbox $broken $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "$broken: status $status"
    [[ ! -s $work/qb.err ]] || fail "$broken: printed $(head -c 300 "$work/qb.err")"
    [[ $(head -1 "$work/frames") == "renderer "* ]] || fail "$broken: no renderer noted"
done

# With a working OpenGL, the accelerated renderer draws when asked for.
rm -f "$work/frames"
start_dialog "quillbox opengl $$" "$report" SDL_RENDER_DRIVER=opengl QUILLBOX_FRAME_LOG="$work/frames"
id=$(find_window "quillbox opengl $$") || fail "no window with the accelerated renderer"
shoot "$id" "$artefacts/opengl.png" || fail "opengl: window stays blank"
ink=$(text_ink "$artefacts/opengl.png")
awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "opengl: no text ($ink)"
[[ $(head -1 "$work/frames") == "renderer opengl" ]] || fail "renderer $(head -1 "$work/frames")"
close_dialog "quillbox opengl $$"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "opengl: status $status"

# A line far wider than the window puts shapes some 200,000 pixels out,
# where SDL's own renderer would overflow and crash; it is drawn, and
# scrolled to its end, as any other.
long_line="END: $(head -c 20000 /dev/zero | tr '\0' x) end"
for round in 1 2 3; do
    start_dialog "quillbox long $round $$" "$long_line" LIBGL_ALWAYS_INDIRECT=1
    id=$(find_window "quillbox long $round $$") ||
        { wait_exit "$qb_pid"; fail "a long line ended it: status $status"; }
    shoot "$id" "$artefacts/no-gl-long.png" || fail "long line: window stays blank"
    xdotool windowraise "$id" key --window "$id" ctrl+End
    sleep 0.3
    kill -0 "$qb_pid" 2>/dev/null || { wait_exit "$qb_pid"; fail "scrolled to the end: status $status"; }
    close_dialog "quillbox long $round $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "long line: status $status"
done

start_dialog "quillbox parent $$" "parent"
parent_pid=$qb_pid
parent=$(find_window "quillbox parent $$") || fail "no parent window"
: >"$work/qb.err"
start_dialog "quillbox child $$" "$report" IMGUI_DIALOG_PARENT="$parent"
child_pid=$qb_pid
find_window "quillbox child $$" >/dev/null || fail "no child window"
qb_pid=$parent_pid
close_dialog "quillbox parent $$"
wait_exit "$parent_pid"; [[ $status == 0 ]] || fail "parent: status $status"
qb_pid=$child_pid
close_dialog "quillbox child $$"
wait_exit "$child_pid"
[[ $status == 0 ]] || fail "child of a destroyed parent: status $status"
grep -q "X Error" "$work/qb.err" && fail "X errors reported"
echo "ok: $scenario"
