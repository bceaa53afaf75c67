#!/usr/bin/env bash
# Frames are drawn only when something changed: none while nothing
# happens, also while live texts arrive that say what the window shows
# already; a new text, and the end of the "Copied" sign, draw again. The
# text is drawn by SDL's software renderer, without loading any GL.
. "${0%/*}/common.sh" frames "$@"
own_display
make_pipe
xdotool mousemove 0 0 # the pointer stays off the window throughout
start_dialog "quillbox frames $$" "$report" IMGUI_DIALOG_PID=$$ QUILLBOX_FRAME_LOG="$work/frames"
id=$(find_window "quillbox frames $$") || fail "no window"
shoot "$id" "$work/frames-0.png" || fail "window stays blank"
[[ $(head -1 "$work/frames") == "renderer software" ]] ||
    fail "renderer: $(head -1 "$work/frames")"
! grep -qE '/(libGLX_mesa|libGL|[a-z0-9_]*_dri)\.so' "/proc/$qb_pid/maps" ||
    fail "a GL driver was loaded: $(grep -oE '/[^ ]*(GL|dri)[^ ]*\.so[^ ]*' "/proc/$qb_pid/maps" | sort -u)"
wait_frames_settle || fail "frames keep coming: $(frames)"
idle=$(frames)
sleep 1.5
(($(frames) == idle)) || fail "$(($(frames) - idle)) frames drawn with nothing happening"
for _ in 1 2 3; do
    send "$report"
    sleep 0.3
done
(($(frames) == idle)) || fail "$(($(frames) - idle)) frames drawn for texts already shown"
send "${report/1.50 GB/2.75 GB}"
shoot_changed "$id" "$work/frames-1.png" "$work/frames-0.png" || fail "the new text not shown"
wait_frames_settle || fail "frames keep coming after a new text"
(($(frames) > idle)) || fail "no frame for a new text"
# Copy (bottom right, before OK): its sign ends by itself after a while.
click_button Copy || fail "no Copy button"
xdotool mousemove 0 0
sleep 0.5
signed=$(frames)
sleep 2 # past the sign's end
(($(frames) > signed)) || fail "no frame when the Copied sign ended"
wait_frames_settle || fail "frames keep coming after the sign"
idle=$(frames)
sleep 1.5
(($(frames) == idle)) || fail "$(($(frames) - idle)) frames drawn after the sign, idle"
press "quillbox frames $$" Escape
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Escape: status $status"
echo "ok: $scenario"
