#!/usr/bin/env bash
# On a Wayland display the window opens the Wayland way: its title and
# the app id the desktop entry names, no step meant for X11 taken (no
# clipboard keeper), and with SDL_VIDEODRIVER=x11 as the tool sets it.
# Copy hands the text to the compositor's clipboard. weston runs nested
# in this scenario's Xvfb, which gives it a seat (keyboard and pointer)
# and the screenshots; the client itself knows no X display. WAYLAND_DEBUG
# shows the requests (newer libwayland names objects xdg_toplevel#N, not @N).
. "${0%/*}/common.sh" wayland "$@"
own_display
for program in weston wl-paste; do
    command -v $program >/dev/null || { echo "skipped: no $program"; exit 77; }
done
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# start_weston SOCKET ARGS...: a weston of the scenario's own on SOCKET.
start_weston() {
    local socket=$1
    shift
    weston --no-config --socket="$socket" --idle-time=0 "$@" >>"$work/weston.log" 2>&1 &
    for _ in $(seq 100); do
        [[ -S $XDG_RUNTIME_DIR/$socket ]] && return 0
        sleep 0.1
    done
    fail "weston did not start: $(tail -5 "$work/weston.log")"
}
# wayland_run SOCKET COMMAND...: with no X display, on the Wayland one.
wayland_run() {
    local socket=$1
    shift
    env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY="$socket" "$@"
}

# weston's headless backend offers no seat, where SDL 2 before 2.30
# crashed in SDL_Init: that SDL leaves Wayland out, and the text goes to
# standard output; an SDL that copes (SDL 3 under sdl2-compat) opens the
# window there. Either way nothing crashes, however the driver is asked for.
start_weston quillbox-headless --backend=headless-backend.so
for driver in "" SDL_VIDEODRIVER=wayland SDL_VIDEODRIVER=x11; do
    # shellcheck disable=SC2086 # split on purpose
    wayland_run quillbox-headless $driver WAYLAND_DEBUG=1 "$qb" --show-message "$report" \
        >"$work/qb.out" 2>"$work/headless.log" &
    qb_pid=$!
    for _ in $(seq 100); do
        kill -0 "$qb_pid" 2>/dev/null || break
        grep -q "xdg_toplevel[@#][0-9]*\.set_title(" "$work/headless.log" && break
        sleep 0.1
    done
    if kill -0 "$qb_pid" 2>/dev/null; then
        grep -q "xdg_toplevel[@#][0-9]*\.set_title(" "$work/headless.log" ||
            fail "seatless compositor, '$driver': neither a window nor the text"
        kill "$qb_pid"
        wait "$qb_pid"
        continue
    fi
    wait_exit "$qb_pid"
    [[ $status == 0 && $(cat "$work/qb.out"; printf x) == "${report}x" ]] ||
        fail "seatless compositor, '$driver': status $status, printed $(head -c 40 "$work/qb.out")"
done

start_weston quillbox-wayland --backend=x11-backend.so --use-pixman --width=1024 --height=768
caption="quillbox wayland $$"
wayland_run quillbox-wayland SDL_VIDEODRIVER=x11 WAYLAND_DEBUG=1 IMGUI_DIALOG_CAPTION="$caption" \
    "$qb" --show-message "$report" >"$work/qb.out" 2>"$work/wayland.log" &
qb_pid=$!
# The window is drawn once Copy and OK are on weston's screen.
shown=no
for _ in $(seq 100); do
    kill -0 "$qb_pid" 2>/dev/null || break
    if import -window root "$artefacts/wayland.png" 2>/dev/null &&
        (($(button_regions "$artefacts/wayland.png" 1000 | wc -l) == 2)); then
        shown=yes
        break
    fi
    sleep 0.1
done
[[ $shown == yes ]] || fail "no window on weston; quillbox printed: $(head -c 80 "$work/qb.out")"
grep -q "xdg_toplevel[@#][0-9]*\.set_title(\"$caption\")" "$work/wayland.log" ||
    fail "no xdg_toplevel title: $(grep -m3 xdg_toplevel "$work/wayland.log")"
entry=$(dirname "$0")/../../../tools/quillbox/about-this-computer.desktop
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
grep -q "xdg_toplevel[@#][0-9]*\.set_app_id(\"$class\")" "$work/wayland.log" ||
    fail "app id not '$class': $(grep -m3 set_app_id "$work/wayland.log")"
# The screen may blank and lock while the window is up: no idle inhibitor
# is asked for its surface. (A check for compositors that offer them: the
# westons of Debian 12 and 13 do not, sway does.)
if grep -q "zwp_idle_inhibit_manager_v1[@#][0-9]*\.create_inhibitor(" "$work/wayland.log"; then
    fail "the window holds the compositor's idle time off"
fi
# The text is drawn in the message area above the buttons.
IFS='x+' read -r bw bh bx by < <(button_regions "$artefacts/wayland.png" 1000 | sort -t+ -k2n | head -1)
ink=$(convert "$artefacts/wayland.png" -crop "600x100+$((bx + 2 * bw - 700))+$((by - 110))" \
    +repage -colorspace gray -threshold 60% -format '%[fx:mean]' info:)
awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "no text in the message area ($ink)"

# Copy, through weston's pointer: the text can be pasted, and no keeper
# of ours was started for it.
# weston follows the X pointer only after it has entered weston's window,
# so each click comes from outside it (the screen's far corner).
click_weston() { xdotool mousemove 1279 1023 sleep 0.05 mousemove "$1" "$2" sleep 0.05 click 1; }
got=""
for _ in $(seq 30); do
    click_weston $((bx + bw / 2)) $((by + bh / 2))
    sleep 0.2
    got=$(WAYLAND_DISPLAY=quillbox-wayland timeout 5 wl-paste -n 2>>"$work/paste.err"; printf x)
    [[ ${got%x} == "$report" ]] && break
done
[[ ${got%x} == "$report" ]] || fail "the compositor's clipboard holds: ${got%x} ($(tail -2 "$work/paste.err"))"
for p in /proc/[0-9]*; do
    [[ $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) == "quillbox --keep-clipboard " ]] &&
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "WAYLAND_DISPLAY=quillbox-wayland" &&
        fail "a clipboard keeper was started for a Wayland window"
done
# OK (the right one of the two) ends it with 0; weston keeps what was
# copied after the dialog has gone.
IFS='x+' read -r bw bh bx by < <(button_regions "$artefacts/wayland.png" 1000 | sort -t+ -k2n | tail -1)
for _ in $(seq 30); do
    click_weston $((bx + bw / 2)) $((by + bh / 2))
    sleep 0.2
    kill -0 "$qb_pid" 2>/dev/null || break
done
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "OK: status $status"
got=$(WAYLAND_DISPLAY=quillbox-wayland timeout 5 wl-paste -n 2>/dev/null; printf x)
[[ ${got%x} == "$report" ]] || fail "after closing, the clipboard holds: ${got%x}"

# wayland_window_titled WHAT: waits for the quillbox just started to give its
# Wayland window the caption (in the protocol log), and fails naming WHAT
# when it does not.
wayland_window_titled() {
    for _ in $(seq 100); do
        grep -q "set_title(\"$caption\")" "$work/wayland.log" && return 0
        kill -0 "$qb_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "set_title(\"$caption\")" "$work/wayland.log" ||
        fail "$1: no Wayland window; printed $(head -c 80 "$work/qb.out")"
}

# An X display that does not answer is passed over for Wayland as well.
: >"$work/wayland.log"
env DISPLAY=:4999 WAYLAND_DISPLAY=quillbox-wayland SDL_VIDEODRIVER=x11 WAYLAND_DEBUG=1 \
    IMGUI_DIALOG_CAPTION="$caption" "$qb" --show-message "$report" >"$work/qb.out" \
    2>"$work/wayland.log" &
qb_pid=$!
wayland_window_titled "with a dead X display"
kill "$qb_pid"
wait "$qb_pid" 2>/dev/null

# A live connection handed down in WAYLAND_SOCKET (as a compositor starts
# its clients) is taken: quillbox looks at it without speaking on it.
: >"$work/wayland.log"
python3 -c 'import os, socket, sys
connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
connection.connect(sys.argv[1])
os.set_inheritable(connection.fileno(), True)
os.environ["WAYLAND_SOCKET"] = str(connection.fileno())
os.execvp(sys.argv[2], sys.argv[2:])' "$XDG_RUNTIME_DIR/quillbox-wayland" \
    env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=quillbox-wayland WAYLAND_DEBUG=1 \
    IMGUI_DIALOG_CAPTION="$caption" "$qb" --show-message "$report" >"$work/qb.out" \
    2>"$work/wayland.log" &
qb_pid=$!
wayland_window_titled "with WAYLAND_SOCKET"
kill "$qb_pid"
echo "ok: $scenario"
