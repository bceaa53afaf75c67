#!/usr/bin/env bash
# The tool's default caption, the text drawn, Escape ends it with 0.
. "${0%/*}/common.sh" window "$@"
own_display
start_dialog "About this Computer" "$report"
id=$(find_window "About this Computer") || fail "no window with the caption"
[[ $(window_title "$id" WM_NAME) == "About this Computer" ]] || fail "caption"
shoot "$id" "$artefacts/window.png" || fail "window stays blank"
ink=$(text_ink "$artefacts/window.png")
awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "no text in the message area ($ink)"
press "About this Computer" Escape
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Escape: status $status"
echo "ok: $scenario"
