#!/usr/bin/env bash
# A dialog starts no session bus of its own. On an X display without one
# (DBUS_SESSION_BUS_ADDRESS unset and no $XDG_RUNTIME_DIR/bus), libdbus
# autolaunches one on a program's first call for it: dbus-launch starts a
# dbus-daemon that outlives the program, as long as the X server lives.
# Where a session bus exists, at either place, it still starts none.
. "${0%/*}/common.sh" session_bus "$@"
source "${0%/*}/../../support/skip.sh"
need_tools test dbus-launch dbus-daemon
own_display
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# launched: the buses started for this display. dbus-launch announces the
# one it starts on the X server itself, on a window of its own (where later
# programs find it): its daemon's process id, and the address.
launched() {
    local id
    for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        xprop -id "$id" _DBUS_SESSION_BUS_PID _DBUS_SESSION_BUS_ADDRESS 2>/dev/null |
            grep -F ' = ' | tr '\n' ' '
    done
}

# start_bus SOCKET: a session bus of the scenario's own, on no display.
start_bus() {
    env -u DISPLAY dbus-daemon --session --nofork --address="unix:path=$1" >/dev/null 2>&1 &
    for _ in $(seq 100); do
        [[ -S $1 ]] && return 0
        sleep 0.05
    done
    fail "no dbus-daemon on $1"
}

# Where the session bus is: nowhere, where DBUS_SESSION_BUS_ADDRESS says, or
# at $XDG_RUNTIME_DIR/bus.
for where in none address runtime; do
    caption="quillbox bus $where $$"
    case $where in
    none) start_dialog "$caption" "$report" ;;
    address)
        start_bus "$work/bus"
        start_dialog "$caption" "$report" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
        ;;
    runtime)
        start_bus "$XDG_RUNTIME_DIR/bus"
        start_dialog "$caption" "$report"
        ;;
    esac
    find_window "$caption" >/dev/null || fail "$where: no window"
    close_dialog "$caption"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "$where: status $status"
    left=$(launched)
    [[ -z $left ]] || fail "$where: a session bus was started for the dialog: $left"
done
echo "ok: $scenario"
