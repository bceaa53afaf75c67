#!/usr/bin/env bash
# In a UTF-8 locale, as on every desktop, WM_NAME is written in the types
# ICCCM clients read: STRING for a caption in Latin-1, COMPOUND_TEXT for
# any other; a search by name finds the window either way.
. "${0%/*}/common.sh" wm_name "$@"
own_display
for row in "STRING:About this Computer $$" "STRING:Über café $$" "COMPOUND_TEXT:About — ünï $$"; do
    type=${row%%:*} caption=${row#*:}
    start_dialog "$caption" "$report" LANG=C.UTF-8 LC_ALL= LC_CTYPE=
    id=$(find_window "$caption") || fail "no window titled '$caption'"
    got=$(xprop -id "$id" WM_NAME)
    [[ $got == "WM_NAME($type) = "* ]] || fail "'$caption': $got, not of type $type"
    [[ $(window_title "$id" WM_NAME) == "$caption" ]] || fail "'$caption': WM_NAME $got"
    found=$(LC_ALL=C.UTF-8 xdotool search --name "^$caption\$")
    [[ $found == "$id" ]] || fail "xdotool search --name '$caption' found '$found', not $id"
    close_dialog "$caption"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"
done
echo "ok: $scenario"
