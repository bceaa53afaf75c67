#!/usr/bin/env bash
# A screen reader reads the dialog through AT-SPI: on a private session bus
# with the accessibility bus running and IsEnabled set, a client that reads
# the tree as Orca does finds the window by its caption, every line, Copy and
# OK with their click actions, sees a live update arrive and Copy's sign, and
# OK's action ends the dialog with 0. Without a screen reader (no session
# bus, no accessibility bus, or one with nothing enabled) nothing of the
# bridge, ATK or GLib is loaded.
source "${0%/*}/../../support/skip.sh"
if [[ -z ${QUILLBOX_IN_SESSION:-} ]]; then
    need_tools test dbus-run-session dbus-send
    # HOME and the XDG folders private: the accessibility bus's launcher writes
    # its setting to dconf, and a desktop's own settings must not reach in.
    private=$(mktemp -d /tmp/quillbox-a11y.XXXXXX)
    mkdir -m 700 "$private/home" "$private/run"
    QUILLBOX_IN_SESSION=1 HOME=$private/home XDG_RUNTIME_DIR=$private/run \
        XDG_CONFIG_HOME=$private/home/.config XDG_DATA_HOME=$private/home/.local/share \
        XDG_CACHE_HOME=$private/home/.cache GSETTINGS_BACKEND=memory \
        dbus-run-session -- bash "$0" "$@"
    status=$?
    rm -rf "$private"
    exit $status
fi
. "${0%/*}/common.sh" screen_reader "$@"
[[ -n ${QUILLBOX_TRACE:-} ]] && set -x
client=${0%/*}/screen_reader_client.py
find_atspi_launcher
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "no python3-gi with gir1.2-atspi-2.0 (scripts/ensure-packages test)"
own_display

# dbus_ask ARGS...: a method call on the session bus, its reply printed.
dbus_ask() { dbus-send --session --print-reply "$@" 2>/dev/null; }
a11y_bus_owned() {
    dbus_ask --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
# What only the accessibility module brings into the process.
access_libraries() { grep -oE '[^/ ]*(atk-bridge|libatk-1|libglib-2|quillbox-access)[^/ ]*$' \
    "/proc/$qb_pid/maps" | sort -u; }

# no_reader WHY [VAR=VALUE...]: a dialog that loads nothing for a screen
# reader, and still closes as asked (as a window manager asks: a key sent to
# one dialog was seen to end the next).
no_reader() {
    local why=$1
    shift
    start_dialog "quillbox no reader $$" "$report" "$@"
    find_window "quillbox no reader $$" >/dev/null || { wait "$qb_pid"; fail "$why: no window (status $?)"; }
    sleep 0.5 # past the window's start, when the module would be loaded
    loaded=$(access_libraries)
    [[ -z $loaded ]] || fail "$why: loaded $loaded"
    close_dialog "quillbox no reader $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "$why: status $status"
}
# (An empty address counts as none; the runtime folder holds no bus.)
no_reader "no session bus" DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR="$work"
no_reader "no accessibility bus"
# Asked whether it runs, the accessibility bus was not started for it.
a11y_bus_owned && fail "the dialog started the accessibility bus"

"$launcher" --launch-immediately >/dev/null 2>&1 &
for _ in $(seq 100); do
    a11y_bus_owned && break
    sleep 0.1
done
a11y_bus_owned || fail "the accessibility bus did not start"
no_reader "no screen reader on"
dbus_ask --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
    fail "could not set IsEnabled"

caption="quillbox reader $$"
make_pipe
start_dialog "$caption" "$report" IMGUI_DIALOG_PID=$$
find_window "$caption" >/dev/null || { wait "$qb_pid"; fail "no window (status $?)"; }
/usr/bin/python3 "$client" tree "$caption" >"$artefacts/screen_reader-tree.txt" 2>"$work/client.err" ||
    fail "the client found no dialog: $(cat "$work/client.err")"
tree=$(cat "$artefacts/screen_reader-tree.txt")
# The dialog, a label a line, then the buttons, each where the window is.
want="dialog|$caption|||active,showing|"
[[ $(sed -n 1p <<<"$tree") == "$want"* ]] || fail "the dialog reads: $(sed -n 1p <<<"$tree")"
n=1
while IFS= read -r line; do
    n=$((n + 1))
    got=$(sed -n ${n}p <<<"$tree")
    [[ $got == "label|$line|$line||showing|"* ]] || fail "line $((n - 1)) reads: $got"
done < <(printf '%s' "$report")
# (The push button's nick is "button" in at-spi2-core 2.5x.)
button='^(push-)?button\|'
[[ $(sed -n $((n + 1))p <<<"$tree") =~ ${button}Copy\|\|click\|.*focusable ]] ||
    fail "Copy reads: $(sed -n $((n + 1))p <<<"$tree")"
[[ $(sed -n $((n + 2))p <<<"$tree") =~ ${button}OK\|\|click\|.*focusable ]] ||
    fail "OK reads: $(sed -n $((n + 2))p <<<"$tree")"
# Boxes on the screen: the buttons inside the dialog's box, below its lines.
read -r dx dy dw dh < <(sed -n 1p <<<"$tree" | awk -F'|' '{ gsub(",", " ", $6); print $6 }')
read -r ox oy ow oh < <(sed -n $((n + 2))p <<<"$tree" | awk -F'|' '{ gsub(",", " ", $6); print $6 }')
((dw > 0 && ow > 0 && ox >= dx && oy >= dy && ox + ow <= dx + dw && oy + oh <= dy + dh)) ||
    fail "OK's box $ox,$oy,${ow}x$oh is not inside the dialog's $dx,$dy,${dw}x$dh"
# Each line's own box: the gap above a new group (OS, then CPU) is larger
# than between two lines of one group.
line_y() { sed -n "$(($1 + 2))p" <<<"$tree" | awk -F'|' '{ split($6, b, ","); print b[2] }'; }
(($(line_y 2) - $(line_y 1) > $(line_y 1) - $(line_y 0))) ||
    fail "no group gap in the lines' boxes: $(line_y 0), $(line_y 1), $(line_y 2)"
geometry=$(xdotool getwindowgeometry --shell "$(find_window "$caption")")
eval "$geometry"
((dx == X && dy == Y && dw == WIDTH && dh == HEIGHT)) ||
    fail "the dialog's box $dx,$dy,${dw}x$dh is not the window's $X,$Y,${WIDTH}x$HEIGHT"

# Ctrl+A selects the whole text: each line says so, its whole text selected.
xdotool windowfocus --sync "$(find_window "$caption")" key ctrl+a
got=$(/usr/bin/python3 "$client" selection "$caption" 2) || fail "Ctrl+A: no selection in line 3"
want="CPU PROCESSOR: Test CPU @ 3.00GHz"
[[ $got == "0,${#want}|$want" ]] || fail "Ctrl+A: line 3's selection is $got"
# A live update through the pipe reaches the line it changes (the fifth).
send "${report/1.50 GB/2.75 GB}"
/usr/bin/python3 "$client" wait-name "$caption" 4 "RANDOM-ACCESS MEMORY USED: 2.75 GB" ||
    fail "the live update did not reach the tree"
# A line more, then a line fewer: the lines follow (the buttons after them).
send "${report/1.50 GB/2.75 GB}"$'EXTRA LINE: yes\n'
/usr/bin/python3 "$client" wait-name "$caption" 7 "EXTRA LINE: yes" ||
    fail "a line added by an update did not reach the tree"
/usr/bin/python3 "$client" wait-name "$caption" 8 Copy || fail "Copy is not after the added line"
# A line that is not UTF-8 (a character's first two bytes of three) is read
# with U+FFFD in their place: D-Bus takes nothing else, and would end the
# dialog.
send "${report/1.50 GB/2.75 GB}"$'EXTRA LINE: \xe2\x82 cut\n'
/usr/bin/python3 "$client" wait-name "$caption" 7 $'EXTRA LINE: \xef\xbf\xbd cut' ||
    fail "a line that is not UTF-8 did not reach the tree as U+FFFD"
send "${report/1.50 GB/2.75 GB}"
/usr/bin/python3 "$client" wait-name "$caption" 7 Copy || fail "the removed line stayed in the tree"
# Copy's action copies, and the button says so for a while.
/usr/bin/python3 "$client" press "$caption" Copy || fail "Copy's action failed"
/usr/bin/python3 "$client" wait-name "$caption" $((n - 1)) Copied || fail "Copy never read Copied"
got=$(clipboard)
[[ ${got%x} == "${report/1.50 GB/2.75 GB}" ]] || fail "Copy's action copied: ${got%x}"
# OK's action ends the dialog as OK does.
/usr/bin/python3 "$client" press "$caption" OK || fail "OK's action failed"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "OK's action: status $status"

# On Wayland, where no client learns where its windows are, every box is
# given relative to the window: the dialog's at 0,0. (weston nested in this
# scenario's Xvfb gives the window a seat; the dialog knows no X display.)
# Not under the thread sanitizer: there SDL's title bar (libdecor, through
# Pango) runs GLib on the window's thread beside the module's, and GLib's own
# locks are futexes the sanitizer cannot see.
if command -v weston >/dev/null && ! grep -aq __tsan_init "$qb"; then
    weston --no-config --socket=quillbox-a11y --idle-time=0 --backend=x11-backend.so \
        --use-pixman --width=1024 --height=768 >>"$work/weston.log" 2>&1 &
    for _ in $(seq 100); do
        [[ -S $XDG_RUNTIME_DIR/quillbox-a11y ]] && break
        sleep 0.1
    done
    [[ -S $XDG_RUNTIME_DIR/quillbox-a11y ]] || fail "weston did not start"
    caption="quillbox reader wayland $$"
    env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=quillbox-a11y \
        IMGUI_DIALOG_CAPTION="$caption" "$qb" --show-message "$report" >"$work/qb.out" \
        2>>"$work/qb.err" &
    qb_pid=$!
    /usr/bin/python3 "$client" tree "$caption" >"$artefacts/screen_reader-wayland.txt" ||
        fail "no dialog on Wayland"
    tree=$(cat "$artefacts/screen_reader-wayland.txt")
    read -r dx dy dw dh < <(sed -n 1p <<<"$tree" | awk -F'|' '{ gsub(",", " ", $6); print $6 }')
    read -r ox oy ow oh < <(tail -1 <<<"$tree" | awk -F'|' '{ gsub(",", " ", $6); print $6 }')
    ((dx == 0 && dy == 0 && dw > 0 && ox > 0 && oy > 0 && ox + ow <= dw && oy + oh <= dh)) ||
        fail "Wayland boxes: the dialog's $dx,$dy,${dw}x$dh, OK's $ox,$oy,${ow}x$oh"
    /usr/bin/python3 "$client" press "$caption" OK || fail "OK's action failed on Wayland"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "OK's action on Wayland: status $status"
fi
echo "ok: $scenario"
