#!/usr/bin/env bash
# "Copy" puts the whole message on the clipboard and says so for a
# moment; OK then ends with 0, and the text can still be pasted: our
# keeper serves it (there is no clipboard manager) until another program
# takes the clipboard. The keeper inherits the environment as the dialog
# got it: what quillbox turns off for SDL's start-up is back by then.
. "${0%/*}/common.sh" copy "$@"
own_display
unset DBUS_SESSION_BUS_ADDRESS
start_dialog "quillbox copy $$" "$report" XCOMPOSEFILE="$work/compose"
id=$(find_window "quillbox copy $$") || fail "no window"
shoot "$id" "$work/plain.png" || fail "window stays blank"
signed=no
for _ in $(seq 5); do
    got=""
    for _ in $(seq 30); do
        click_button Copy
        sleep 0.2
        got=$(clipboard)
        [[ ${got%x} == "$report" ]] && break
    done
    [[ ${got%x} == "$report" ]] || fail "clipboard holds: ${got%x}"
    # The button while its sign lasts and after; a slow machine may miss
    # the sign, so then again.
    shoot "$id" "$artefacts/copied.png" || fail "window stays blank"
    sleep 2
    shoot "$id" "$artefacts/copy-after.png" || fail "window stays blank"
    different_image "$artefacts/copied.png" "$artefacts/copy-after.png" &&
        { signed=yes && break; }
done
[[ $signed == yes ]] || fail "Copy gives no sign that it copied"
for _ in $(seq 30); do
    click_button OK
    sleep 0.2
    kill -0 "$qb_pid" 2>/dev/null || break
done
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "OK: status $status"
got=$(clipboard)
[[ ${got%x} == "$report" ]] || fail "after closing, the clipboard holds: ${got%x}"
[[ -n $(keepers) ]] || fail "no keeper"
for keeper in $(keepers); do
    keeper_env=$(tr '\0' '\n' <"/proc/$keeper/environ")
    grep -qx "XCOMPOSEFILE=$work/compose" <<<"$keeper_env" ||
        fail "the keeper's XCOMPOSEFILE: $(grep '^XCOMPOSEFILE=' <<<"$keeper_env")"
    ! grep -q '^DBUS_SESSION_BUS_ADDRESS=' <<<"$keeper_env" ||
        fail "the keeper got $(grep '^DBUS_SESSION_BUS_ADDRESS=' <<<"$keeper_env")"
done
printf 'something else' | xclip -selection clipboard
wait_no_keeper 10 || fail "the keeper outlived the clipboard"
[[ $(clipboard) == "something elsex" ]] || fail "the keeper took the clipboard back"
echo "ok: $scenario"
