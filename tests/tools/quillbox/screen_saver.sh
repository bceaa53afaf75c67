#!/usr/bin/env bash
# An open dialog that nobody touches lets the screen saver start (and so the
# desktop's lock) as any other window does: the X server's saver, given two
# seconds of idle time with `xset s`, turns on while the dialog is up. Its
# state is the screen-saver extension's, as xssstate reads it: on, off or
# disabled (suspended by a client).
. "${0%/*}/common.sh" screen_saver "$@"
source "${0%/*}/../../support/skip.sh"
need_tools test xssstate
own_display
xset s 2 2 || fail "xset s 2 2"

# wait_saver STATE SECONDS: true once the saver is in STATE; its last state
# in $saver.
wait_saver() {
    for _ in $(seq $(($2 * 10))); do
        saver=$(xssstate -s)
        [[ $saver == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# The server's own saver works: with no client at all, it starts.
xset s reset
wait_saver on 6 || fail "no client: the saver stays $saver"

caption="quillbox saver $$"
start_dialog "$caption" "$report"
find_window "$caption" >/dev/null || fail "no window"
# The idle time counts from here, with the window up (the saver may have
# been on since before).
xset s reset
wait_saver on 8 || fail "dialog open and idle for 8 s: the saver stays $saver"
kill -0 "$qb_pid" 2>/dev/null || fail "quillbox ended while the saver was on"
close_dialog "$caption"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "closed: status $status"
echo "ok: $scenario"
