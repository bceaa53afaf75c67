#!/usr/bin/env bash
# quillbox_test.sh SCENARIO QUILLBOX ARTEFACT_DIR [CLOSE_WINDOW [TOOL | CLIPBOARD_MANAGER]]
# Drives the real quillbox: under the X display in $DISPLAY (window
# scenarios), without one (fallback), or inside tmux (terminal).
set -u
scenario=$1 qb=$2 artefacts=$3 close_window=${4:-} tool=${5:-} manager=${5:-}
mkdir -p "$artefacts"
# Under AddressSanitizer, leave leak checks to the unit tests: SDL's D-Bus
# connection and the unloaded Mesa driver keep memory until exit that no
# suppression can name (their frames have no module left).
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
# Sizes are measured at 100 % unless a scenario asks for a scale: the
# desktop the tests are run from may have set one.
unset QUILLBOX_SCALE GDK_SCALE QT_SCALE_FACTOR
work=$(mktemp -d /tmp/quillbox-test.XXXXXX)
cleanup() {
    local live
    live=$(jobs -p)
    # A stopped server would never see its SIGTERM.
    [[ -n ${xvfb_pid:-} ]] && kill -CONT "$xvfb_pid" 2>/dev/null
    [[ -n $live ]] && kill $live 2>/dev/null
    [[ -n ${tmux_socket:-} ]] && tmux -S "$tmux_socket" kill-server 2>/dev/null
    rm -rf "$work" "${pipe:-/nonexistent}"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -s $work/qb.err ]] && { echo "quillbox's errors:" && tail -20 "$work/qb.err"; } >&2
    if [[ -n ${DISPLAY:-} ]] && ! xdpyinfo >/dev/null 2>&1; then
        echo "(the display $DISPLAY does not answer)" >&2
    fi
    exit 1
}

report=$'OS DEVICE NAME: testbox\nOS KERNEL NAME: Linux\nCPU PROCESSOR: Test CPU @ 3.00GHz\nRANDOM-ACCESS MEMORY TOTAL: 16 GB\nRANDOM-ACCESS MEMORY USED: 1.50 GB\nRANDOM-ACCESS MEMORY FREE: 14.50 GB\nGPU RENDERER: llvmpipe\n'

# start_dialog CAPTION TEXT [VAR=VALUE...]: runs quillbox in the background.
start_dialog() {
    local caption=$1 text=$2
    shift 2
    env IMGUI_DIALOG_CAPTION="$caption" "$@" "$qb" --show-message "$text" >"$work/qb.out" \
        2>>"$work/qb.err" &
    qb_pid=$!
}

# window_title ID [PROPERTY]: a window's title as UTF-8 text, from
# _NET_WM_NAME unless another property is named.
window_title() {
    LC_ALL=C.UTF-8 xprop -id "$1" -notype "${2:-_NET_WM_NAME}" 2>/dev/null |
        sed -n 's/^[A-Z_]* = "\(.*\)"$/\1/p'
}

# find_window CAPTION: the id of quillbox's visible window with that caption.
# (Searching by name would miss it: xdotool matches the name's bytes in the
# C locale.)
find_window() {
    local id
    for _ in $(seq 100); do
        for id in $(xdotool search --all --onlyvisible --pid "$qb_pid" 2>/dev/null); do
            [[ $(window_title "$id") == "$1" ]] && { echo "$id"; return 0; }
        done
        if ! kill -0 "$qb_pid" 2>/dev/null; then
            # Printing the text instead means it found no usable display.
            echo "quillbox ended before showing '$1'; its output began:" \
                "$(head -c 80 "$work/qb.out")" >&2
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# press CAPTION KEY: gives quillbox's window the focus and sends it KEY, again
# until quillbox ends: under load a key sent in its first moments can go
# unseen. The window is looked up afresh each time.
press() {
    local id
    for _ in $(seq 20); do
        kill -0 "$qb_pid" 2>/dev/null || return 0
        id=$(find_window "$1") || return 0
        xdotool windowfocus "$id" key --window "$id" "$2" 2>/dev/null
        for _ in $(seq 5); do
            kill -0 "$qb_pid" 2>/dev/null || return 0
            sleep 0.1
        done
    done
}

# close_dialog CAPTION: asks quillbox's window to close as a window manager
# does. Scenarios that show several dialogs one after another close the
# earlier ones this way: a key sent to one dialog was seen to end the next.
close_dialog() {
    local id
    id=$(find_window "$1") || fail "no window '$1' to close"
    "$close_window" "$id" || fail "could not ask '$1' to close"
}

# wait_exit PID: waits up to 10 s for the process; its status in $status.
wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        status=timeout
    else
        wait "$1"
        status=$?
    fi
}

# Share of bright (text-coloured) pixels in the message area of a screenshot.
text_ink() {
    local w h
    read -r w h < <(identify -format '%w %h' "$1")
    convert "$1" -crop "$((w - 40))x$((h - 80))+20+16" +repage -colorspace gray \
        -threshold 60% -format '%[fx:mean]' info:
}

# Whether two screenshots are alike, or differ in at least one pixel; a
# failing comparison counts as neither. (ImageMagick 7 follows the count
# with its share in brackets: "0 (0)".)
pixels_apart() {
    local n
    n=$(compare -metric AE "$1" "$2" null: 2>&1)
    n=${n%% *}
    [[ $n =~ ^[0-9.e+]+$ ]] && echo "$n"
}
same_image() { [[ $(pixels_apart "$1" "$2") == 0 ]]; }
different_image() {
    local n
    n=$(pixels_apart "$1" "$2") && [[ $n != 0 ]]
}

# shoot ID FILE: a screenshot once something is drawn (a blank or black
# window has a handful of colours, drawn text many) and the window has settled
# (two shots alike).
shoot() {
    local last=$work/last.png
    rm -f "$last"
    for _ in $(seq 100); do
        if ! kill -0 "$qb_pid" 2>/dev/null; then
            wait "$qb_pid"
            echo "quillbox ended (status $?) while being photographed; its output began:" \
                "$(head -c 200 "$work/qb.out")" >&2
            return 1
        fi
        xdotool windowraise "$1"
        if timeout 10 import -window "$1" "$2" 2>/dev/null && (($(identify -format '%k' "$2") > 16)); then
            [[ -e $last ]] && same_image "$2" "$last" && return 0
            cp "$2" "$last"
        fi
        sleep 0.1
    done
    return 1
}

# shoot_changed ID FILE OLD: waits until the window no longer looks like OLD.
shoot_changed() {
    for _ in $(seq 50); do
        shoot "$1" "$2" || return 1
        different_image "$2" "$3" && return 0
        sleep 0.1
    done
    return 1
}

# send TEXT: one live update, made as the tool makes it (open, write, close).
send() {
    timeout 10 bash -c 'printf "%s\0" "$1" >"$2"' _ "$1" "$pipe" || fail "no reader took the update"
}

make_pipe() {
    pipe=/tmp/IMGUI_DIALOG_PIPE_$$
    rm -f "$pipe"
    mkfifo -m 600 "$pipe" || fail "mkfifo $pipe"
}

# own_display: a fresh Xvfb for this scenario alone, stopped with the script.
# Window scenarios sharing one server were seen to lose windows late in a full
# run; a server per scenario also keeps their windows, pointer and clipboard
# apart. The server picks a free display itself and writes its number to fd 3,
# so two scenarios starting at once never pick the same one.
# A screen of another size may be asked for (own_display 3840x2160x24).
own_display() {
    local num
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset \
        3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        num=$(tr -dc '0-9' <"$work/display")
        if [[ -n $num ]] && DISPLAY=:$num xdpyinfo >/dev/null 2>&1; then
            export DISPLAY=:$num
            return 0
        fi
        kill -0 $! 2>/dev/null || break
        sleep 0.05
    done
    fail "no X server of its own"
}

# start_tmux COLUMNS ROWS TEXT: a tmux server of the script's own with one
# pane of that size, ready to run quillbox on TEXT without a display
# (run_in_tmux), live from the pipe of make_pipe.
start_tmux() {
    printf '%s' "$3" >"$work/msg"
    cat >"$work/run" <<SCRIPT
unset DISPLAY WAYLAND_DISPLAY
export IMGUI_DIALOG_PID=$$
stty -a >"$work/stty-before"
trap : INT # outlive a Ctrl-C meant for quillbox, to record how it ended
"$qb" --show-message "\$(cat "$work/msg")"
status=\$?
stty -a >"$work/stty-after"
echo "status=\$status" >"$work/status"
SCRIPT
    tmux_socket=$work/tmux
    tmux -S "$tmux_socket" -f /dev/null new-session -d -x "$1" -y "$2" bash --norc --noprofile ||
        fail "tmux"
}
pane() { tmux -S "$tmux_socket" capture-pane -p; }
wait_pane() { # wait_pane REGEX
    for _ in $(seq 100); do
        pane | grep -qE "$1" && return 0
        sleep 0.1
    done
    return 1
}
run_in_tmux() {
    rm -f "$work/status"
    tmux -S "$tmux_socket" send-keys "bash $work/run" Enter
}
wait_status() {
    for _ in $(seq 100); do
        [[ -s $work/status ]] && { cat "$work/status"; return; }
        sleep 0.1
    done
    echo timeout
}

# Regions of the accent (button) colour in a screenshot, one per line as
# "WIDTHxHEIGHT+X+Y": those of at least 1/200 of the window (a button at any
# font size; the edges of large letters are smaller), or of LEAST pixels.
button_regions() { # button_regions FILE [LEAST]
    local least=${2:-}
    [[ -n $least ]] || least=$(identify -format '%[fx:int(w*h/200)]' "$1")
    convert "$1" -alpha off -fuzz 4% -fill white -opaque "#598c8c" -fill black +opaque white \
        -define connected-components:verbose=true \
        -define connected-components:area-threshold="$least" \
        -connected-components 8 null: 2>/dev/null |
        awk 'NR > 1 && match($NF, /[0-9.]+/) {
            v = substr($NF, RSTART, RLENGTH)
            if (substr($NF, RSTART + RLENGTH, 1) == "%" ? v > 50 : v > 127) print $2
        }'
}

# buttons_whole FILE: Copy and OK both drawn whole: two accent regions of
# one size (the buttons are as wide as each other), none touching the edge.
buttons_whole() {
    local w h bw bh bx by n=0 first=""
    read -r w h < <(identify -format '%w %h' "$1")
    while IFS='x+' read -r bw bh bx by; do
        ((bx > 0 && by > 0 && bx + bw < w && by + bh < h)) || return 1
        [[ -z $first ]] && first="$bw $bh"
        read -r fw fh <<<"$first"
        ((bw - fw <= 2 && fw - bw <= 2 && bh - fh <= 2 && fh - bh <= 2)) || return 1
        n=$((n + 1))
    done < <(button_regions "$1")
    ((n == 2))
}

# horizontal_scrollbar FILE: a scroll bar's grab (the default theme's colour)
# lies wider than tall in the screenshot.
horizontal_scrollbar() {
    convert "$1" -alpha off -fuzz 2% -fill white -opaque "#507e7e" -fill black +opaque white \
        -define connected-components:verbose=true -define connected-components:area-threshold=40 \
        -connected-components 8 null: 2>/dev/null |
        awk -F'[ x+]+' 'NR > 1 && /255/ && $3 > 3 * $4 { found = 1 } END { exit !found }'
}

# keepers: the clipboard keepers serving this display.
keepers() {
    local p
    for p in /proc/[0-9]*; do
        [[ $(tr '\0' ' ' 2>/dev/null <"$p/cmdline") == "quillbox --keep-clipboard " ]] || continue
        tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "DISPLAY=$DISPLAY" && echo "${p#/proc/}"
    done
}

# wait_no_keeper SECONDS: true once no keeper serves this display.
wait_no_keeper() {
    for _ in $(seq $(($1 * 10))); do
        [[ -z $(keepers) ]] && return 0
        sleep 0.1
    done
    return 1
}

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; printf x; }

# frames: the number of frames quillbox noted in its frame log so far.
frames() { grep -c '^frame' "$work/frames" 2>/dev/null || echo 0; }

# wait_frames_settle: waits until no frame was drawn for half a second.
wait_frames_settle() {
    local last=-1 now
    for _ in $(seq 50); do
        now=$(frames)
        ((now == last)) && return 0
        last=$now
        sleep 0.5
    done
    return 1
}

case $scenario in
window | keys | copy | clipboard_manager | live | parent | settings | whole | names | wm_name | \
    layout | no_gl | frames | select | wayland | keeper_source | stuck_server | low_memory)
    own_display
    ;;
esac

case $scenario in
window)
    # The tool's default caption, the text drawn, Escape ends it with 0.
    start_dialog "About this Computer" "$report"
    id=$(find_window "About this Computer") || fail "no window with the caption"
    [[ $(window_title "$id" WM_NAME) == "About this Computer" ]] || fail "caption"
    shoot "$id" "$artefacts/window.png" || fail "window stays blank"
    ink=$(text_ink "$artefacts/window.png")
    awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "no text in the message area ($ink)"
    press "About this Computer" Escape
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "Escape: status $status"
    ;;
keys)
    # The window manager's close and Enter end it with 0 as well.
    start_dialog "quillbox close $$" "$report"
    id=$(find_window "quillbox close $$") || fail "no window"
    "$close_window" "$id" || fail "could not ask the window to close"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "close: status $status"

    start_dialog "quillbox enter $$" "$report"
    id=$(find_window "quillbox enter $$") || fail "no window"
    press "quillbox enter $$" Return
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "Enter: status $status"

    # Started with standard error closed, as a launcher may: the display's
    # connection must not end up where standard error belongs.
    IMGUI_DIALOG_CAPTION="quillbox closed $$" "$qb" --show-message "$report" 2>&- &
    qb_pid=$!
    id=$(find_window "quillbox closed $$") || fail "no window with fds 2 closed"
    "$close_window" "$id" || fail "could not ask the window to close"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "standard error closed: status $status"
    ;;
copy)
    # "Copy" puts the whole message on the clipboard and says so for a
    # moment; OK then ends with 0, and the text can still be pasted: our
    # keeper serves it (there is no clipboard manager) until another program
    # takes the clipboard. The keeper inherits the environment as the dialog
    # got it: what quillbox turns off for SDL's start-up is back by then.
    unset DBUS_SESSION_BUS_ADDRESS
    start_dialog "quillbox copy $$" "$report" XCOMPOSEFILE="$work/compose"
    id=$(find_window "quillbox copy $$") || fail "no window"
    shoot "$id" "$work/plain.png" || fail "window stays blank"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    # The buttons sit at the bottom right: OK last, Copy before it. Other
    # tests' windows may cover ours, so raise it before each click.
    click() { xdotool windowraise "$id" mousemove --window "$id" "$1" "$2" click 1; }
    signed=no
    for _ in $(seq 5); do
        got=""
        for _ in $(seq 30); do
            click $((WIDTH - 154)) $((HEIGHT - 30))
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
        click $((WIDTH - 59)) $((HEIGHT - 30))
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
    ;;
clipboard_manager)
    # With a clipboard manager running, closing the dialog hands it the
    # copied text (SAVE_TARGETS) and the keeper ends at once.
    "$manager" "$work/saved" >"$work/manager.out" &
    for _ in $(seq 50); do
        [[ -s $work/manager.out ]] && break
        sleep 0.1
    done
    [[ $(cat "$work/manager.out") == ready ]] || fail "the clipboard manager did not start"
    start_dialog "quillbox manager $$" "$report"
    id=$(find_window "quillbox manager $$") || fail "no window"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    for _ in $(seq 30); do
        xdotool windowraise "$id" mousemove --window "$id" $((WIDTH - 154)) $((HEIGHT - 30)) click 1
        sleep 0.2
        got=$(clipboard)
        [[ ${got%x} == "$report" ]] && break
    done
    [[ ${got%x} == "$report" ]] || fail "clipboard holds: ${got%x}"
    close_dialog "quillbox manager $$"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"
    wait_no_keeper 10 || fail "the keeper stays though the manager runs"
    [[ -e $work/saved ]] || fail "the manager was not asked to save the clipboard"
    [[ $(cat "$work/saved"; printf x) == "${report}x" ]] || fail "the manager saved: $(cat "$work/saved")"
    ;;
live)
    # Each complete message replaces the text; a broken one keeps the last.
    make_pipe
    start_dialog "quillbox live $$" "$report" IMGUI_DIALOG_PID=$$
    id=$(find_window "quillbox live $$") || fail "no window"
    shoot "$id" "$artefacts/live-0.png" || fail "window stays blank"
    send "${report/1.50 GB/2.75 GB}"
    shoot_changed "$id" "$artefacts/live-1.png" "$artefacts/live-0.png" || fail "first update not shown"
    send "${report/1.50 GB/9.99 GB}"$'EXTRA LINE: yes\n'
    shoot_changed "$id" "$artefacts/live-2.png" "$artefacts/live-1.png" || fail "second update not shown"
    timeout 10 bash -c 'printf "never ends" >"$1"' _ "$pipe"
    sleep 1
    shoot "$id" "$artefacts/live-3.png"
    same_image "$artefacts/live-3.png" "$artefacts/live-2.png" ||
        fail "an incomplete message changed the window"
    rm -f "$pipe" # the pipe vanishes: the window stays and still closes cleanly
    sleep 0.3
    kill -0 "$qb_pid" || fail "quillbox died when the pipe vanished"
    press "quillbox live $$" Escape
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "Escape: status $status"
    ;;
frames)
    # Frames are drawn only when something changed: none while nothing
    # happens, also while live texts arrive that say what the window shows
    # already; a new text, and the end of the "Copied" sign, draw again. The
    # text is drawn by SDL's software renderer, without loading any GL.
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
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool windowraise "$id" mousemove --window "$id" $((WIDTH - 154)) $((HEIGHT - 30)) click 1 \
        mousemove 0 0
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
    ;;
select)
    # Part of the text can be selected, with the pointer or with keys, and
    # copied with Ctrl+C: the first line alone, either way.
    start_dialog "quillbox select $$" "$report"
    id=$(find_window "quillbox select $$") || fail "no window"
    shoot "$id" "$work/select.png" || fail "window stays blank"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    first_line=${report%%$'\n'*}
    # Dragged from the left of the first line to past its end.
    got=""
    for _ in $(seq 10); do
        xdotool windowraise "$id" mousemove --window "$id" 20 22 mousedown 1 \
            mousemove --window "$id" $((WIDTH / 2)) 22 mousemove --window "$id" $((WIDTH - 30)) 22 \
            mouseup 1
        sleep 0.2
        xdotool windowfocus "$id" key --window "$id" ctrl+c
        sleep 0.2
        got=$(clipboard)
        [[ ${got%x} == "$first_line" ]] && break
    done
    [[ ${got%x} == "$first_line" ]] || fail "dragged over the first line, copied: ${got%x}"
    printf 'other' | xclip -selection clipboard
    # Clicked at its start, then Shift+End.
    for _ in $(seq 10); do
        xdotool windowraise "$id" mousemove --window "$id" 20 22 click 1
        sleep 0.2
        # Shift held a moment before End, as a hand presses it.
        xdotool windowfocus "$id" keydown shift
        sleep 0.1
        xdotool key End
        sleep 0.1
        xdotool keyup shift
        sleep 0.2
        xdotool windowfocus "$id" key --window "$id" ctrl+c
        sleep 0.2
        got=$(clipboard)
        [[ ${got%x} == "$first_line" ]] && break
    done
    [[ ${got%x} == "$first_line" ]] || fail "Shift+End from the line's start, copied: ${got%x}"
    close_dialog "quillbox select $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "status $status"
    ;;
parent)
    # Kept above a parent window; a parent id that names no window is ignored.
    start_dialog "quillbox parent $$" "parent"
    parent_pid=$qb_pid
    parent=$(find_window "quillbox parent $$") || fail "no parent window"
    start_dialog "quillbox child $$" "$report" IMGUI_DIALOG_PARENT="$parent"
    child=$(find_window "quillbox child $$") || fail "no child window"
    xprop -id "$child" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$parent")" ||
        fail "not transient for its parent: $(xprop -id "$child" WM_TRANSIENT_FOR)"
    close_dialog "quillbox child $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "child: status $status"
    xwininfo -id "$parent" >/dev/null 2>&1 || fail "closing the child destroyed the parent"
    qb_pid=$parent_pid
    close_dialog "quillbox parent $$"
    wait_exit "$parent_pid"; [[ $status == 0 ]] || fail "parent status"

    for bogus in 0x1ffffff0 12abc -7; do
        start_dialog "quillbox orphan $$" "$report" IMGUI_DIALOG_PARENT="$bogus"
        find_window "quillbox orphan $$" >/dev/null || fail "no window with parent $bogus"
        close_dialog "quillbox orphan $$"
        wait_exit "$qb_pid"
        [[ $status == 0 ]] || fail "parent $bogus: status $status"
    done
    ;;
settings)
    # Odd values never stop the window from coming up.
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
    ;;
names)
    # A desktop shows the window as what it is: a caption in any language
    # (the title in both its X properties, also in a UTF-8 locale), our own
    # icon, and the class the desktop entry names.
    caption="About — ünï $$"
    start_dialog "$caption" "$report" LANG=C.UTF-8 LC_ALL= LC_CTYPE=
    id=$(find_window "$caption") || fail "no window titled '$caption' (_NET_WM_NAME)"
    [[ $(window_title "$id" WM_NAME) == "$caption" ]] ||
        fail "WM_NAME: $(xprop -id "$id" WM_NAME)"
    entry=$(dirname "$0")/../../tools/quillbox/about-this-computer.desktop
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
    class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [[ -n $class ]] || fail "the desktop entry names no window class"
    xprop -id "$id" WM_CLASS | grep -q "\"$class\"\$" ||
        fail "WM_CLASS $(xprop -id "$id" WM_CLASS) is not the entry's $class"
    icon=$(xprop -id "$id" -notype 32c _NET_WM_ICON)
    [[ $icon =~ ^_NET_WM_ICON\ =\ ([0-9]+),\ ([0-9]+), ]] || fail "no window icon: $icon"
    size=$((BASH_REMATCH[1] * BASH_REMATCH[2]))
    ((size > 0 && $(tr -cd , <<<"$icon" | wc -c) == size + 1)) || fail "icon of the wrong size"
    close_dialog "$caption"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"
    ;;
wm_name)
    # In a UTF-8 locale, as on every desktop, WM_NAME is written in the types
    # ICCCM clients read: STRING for a caption in Latin-1, COMPOUND_TEXT for
    # any other; a search by name finds the window either way.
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
    ;;
wayland)
    # On a Wayland display the window opens the Wayland way: its title and
    # the app id the desktop entry names, no step meant for X11 taken (no
    # clipboard keeper), and with SDL_VIDEODRIVER=x11 as the tool sets it.
    # Copy hands the text to the compositor's clipboard. weston runs nested
    # in this scenario's Xvfb, which gives it a seat (keyboard and pointer)
    # and the screenshots; the client itself knows no X display. WAYLAND_DEBUG
    # shows the requests (newer libwayland names objects xdg_toplevel#N, not @N).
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
    entry=$(dirname "$0")/../../tools/quillbox/about-this-computer.desktop
    class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    grep -q "xdg_toplevel[@#][0-9]*\.set_app_id(\"$class\")" "$work/wayland.log" ||
        fail "app id not '$class': $(grep -m3 set_app_id "$work/wayland.log")"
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

    # An X display that does not answer is passed over for Wayland as well.
    : >"$work/wayland.log"
    env DISPLAY=:4999 WAYLAND_DISPLAY=quillbox-wayland SDL_VIDEODRIVER=x11 WAYLAND_DEBUG=1 \
        IMGUI_DIALOG_CAPTION="$caption" "$qb" --show-message "$report" >"$work/qb.out" \
        2>"$work/wayland.log" &
    qb_pid=$!
    for _ in $(seq 100); do
        grep -q "set_title(\"$caption\")" "$work/wayland.log" && break
        kill -0 "$qb_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "set_title(\"$caption\")" "$work/wayland.log" ||
        fail "with a dead X display: no Wayland window; printed $(head -c 80 "$work/qb.out")"
    kill "$qb_pid"
    ;;
layout)
    # Every line can be seen and both buttons stay whole: a resizable window,
    # a horizontal scroll bar for lines wider than it, and buttons laid out
    # for the font. Screenshots of each case are kept.
    wide=$report$'GPU VENDOR: A graphics company with a name far too long for a narrow window\n'
    start_dialog "quillbox default $$" "$wide"
    id=$(find_window "quillbox default $$") || fail "no window"
    xdotool mousemove 0 0
    shoot "$id" "$artefacts/layout-default.png" || fail "window stays blank"
    hints=$(xprop -id "$id" WM_NORMAL_HINTS)
    min=$(sed -n 's/.*minimum size: //p' <<<"$hints") max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
    [[ -z $max || $max != "$min" ]] || fail "the window cannot be resized: $hints"
    buttons_whole "$artefacts/layout-default.png" || fail "buttons cut: $(button_regions "$artefacts/layout-default.png")"
    close_dialog "quillbox default $$"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"

    start_dialog "quillbox narrow $$" "$wide" IMGUI_DIALOG_WIDTH=300
    id=$(find_window "quillbox narrow $$") || fail "no narrow window"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    ((WIDTH == 300)) || fail "starts $WIDTH wide, not 300"
    xdotool mousemove 0 0
    shoot "$id" "$artefacts/layout-narrow.png" || fail "window stays blank"
    buttons_whole "$artefacts/layout-narrow.png" || fail "narrow: buttons cut"
    horizontal_scrollbar "$artefacts/layout-narrow.png" || fail "narrow: no horizontal scroll bar"
    # Scrolling right (Shift and the wheel) brings the ends of the lines into view.
    xdotool mousemove --window "$id" 100 40 keydown shift click 5 click 5 click 5 keyup shift
    shoot_changed "$id" "$artefacts/layout-narrow-scrolled.png" "$artefacts/layout-narrow.png" ||
        fail "the text does not scroll sideways"
    close_dialog "quillbox narrow $$"
    wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"

    for size in 40 128; do
        start_dialog "quillbox font $size $$" "$wide" IMGUI_FONT_SIZE=$size
        id=$(find_window "quillbox font $size $$") || fail "no window at font size $size"
        xdotool mousemove 0 0
        shoot "$id" "$artefacts/layout-font-$size.png" || fail "window stays blank"
        buttons_whole "$artefacts/layout-font-$size.png" ||
            fail "font $size: buttons cut: $(button_regions "$artefacts/layout-font-$size.png")"
        close_dialog "quillbox font $size $$"
        wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "status $status"
    done
    ;;
no_gl)
    # Without a working OpenGL (indirect GLX refused, a driver that does not
    # load) the window still comes up, drawn by SDL's own renderer, and ends
    # with 0; no X error ends it, also when its parent window goes first.
    # Mesa's own complaints about the driver stay off standard error.
    # Also when the accelerated renderer is asked for (SDL_RENDER_DRIVER):
    # SDL then settles for another, or quillbox for the software one.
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
    ;;
keeper_source)
    # The keeper starts from the running program: also when a package
    # upgrade removed or replaced quillbox's file while the dialog was open,
    # the copied text outlives the dialog. And it keeps no directory busy:
    # its working directory is /, whatever the dialog's was.
    mkdir -p "$work/bin" "$work/mount"
    for change in removed replaced; do
        cp "$qb" "$work/bin/quillbox"
        cd "$work/mount" || fail "cd"
        qb=$work/bin/quillbox start_dialog "quillbox $change $$" "$report $change"
        cd / || fail "cd /"
        id=$(find_window "quillbox $change $$") || fail "$change: no window"
        rm "$work/bin/quillbox"
        if [[ $change == replaced ]]; then
            printf '#!/bin/sh\necho ran >>"%s"\n' "$work/replacement-ran" >"$work/bin/quillbox"
            chmod +x "$work/bin/quillbox"
        fi
        eval "$(xdotool getwindowgeometry --shell "$id")"
        for _ in $(seq 30); do
            xdotool windowraise "$id" mousemove --window "$id" $((WIDTH - 154)) $((HEIGHT - 30)) click 1
            sleep 0.2
            got=$(clipboard)
            [[ ${got%x} == "$report $change" ]] && break
        done
        [[ ${got%x} == "$report $change" ]] || fail "$change: the clipboard holds: ${got%x}"
        close_dialog "quillbox $change $$"
        wait_exit "$qb_pid"; [[ $status == 0 ]] || fail "$change: status $status"
        got=$(clipboard)
        [[ ${got%x} == "$report $change" ]] ||
            fail "$change: after closing, the clipboard holds: ${got%x}"
        keeper=$(keepers)
        [[ -n $keeper ]] || fail "$change: no keeper"
        [[ $(readlink "/proc/$keeper/exe") == *" (deleted)" ]] ||
            fail "$change: the keeper runs $(readlink "/proc/$keeper/exe")"
        [[ $(readlink "/proc/$keeper/cwd") == / ]] ||
            fail "$change: the keeper's working directory is $(readlink "/proc/$keeper/cwd")"
        [[ ! -e $work/replacement-ran ]] || fail "the file put in quillbox's place was run"
        printf 'next' | xclip -selection clipboard
        wait_no_keeper 10 || fail "$change: the keeper outlived the clipboard"
    done
    ;;
stuck_server)
    # A stop signal ends quillbox whatever SDL or Xlib waits on: with the X
    # server stopped before the window could open, and while it is open. It
    # then ends as the signal does by default, once SDL has had a moment to
    # close the window. With the server answering, a stop closes the window
    # cleanly: status 0. Started as from a terminal, the signals not ignored.
    start_stoppable() {
        env --default-signal=INT,TERM IMGUI_DIALOG_CAPTION="$1" "$qb" --show-message "$report" \
            >"$work/qb.out" 2>>"$work/qb.err" &
        qb_pid=$!
    }
    for sig in TERM INT; do
        killed=$((128 + $(kill -l "$sig")))
        kill -STOP "$xvfb_pid"
        start_stoppable "quillbox stuck $sig $$"
        sleep 1 # into SDL's start, waiting for the server's answer
        kill -s "$sig" "$qb_pid"
        wait_exit "$qb_pid"
        kill -CONT "$xvfb_pid"
        [[ $status == "$killed" ]] || fail "SIG$sig with the server stopped at start: status $status"

        start_stoppable "quillbox open $sig $$"
        find_window "quillbox open $sig $$" >/dev/null || fail "no window"
        kill -STOP "$xvfb_pid"
        kill -s "$sig" "$qb_pid"
        wait_exit "$qb_pid"
        kill -CONT "$xvfb_pid"
        [[ $status == "$killed" ]] || fail "SIG$sig with the server stopped while open: status $status"

        start_stoppable "quillbox answered $sig $$"
        find_window "quillbox answered $sig $$" >/dev/null || fail "no window"
        kill -s "$sig" "$qb_pid"
        wait_exit "$qb_pid"
        [[ $status == 0 ]] || fail "SIG$sig with the server answering: status $status"
    done

    # Ctrl-C at a terminal, the server stopped: it ends, the terminal as it was.
    cat >"$work/run" <<SCRIPT
stty -a >"$work/stty-before"
trap : INT
IMGUI_DIALOG_CAPTION="quillbox tty $$" "$qb" --show-message "$report"
status=\$?
stty -a >"$work/stty-after"
echo "status=\$status" >"$work/status"
SCRIPT
    tmux_socket=$work/tmux
    tmux -S "$tmux_socket" -f /dev/null new-session -d -x 80 -y 10 \
        env DISPLAY="$DISPLAY" bash --norc --noprofile || fail "tmux"
    kill -STOP "$xvfb_pid"
    run_in_tmux
    tty=$(tmux -S "$tmux_socket" display -p '#{pane_tty}')
    for _ in $(seq 100); do
        ps -t "$tty" -o comm= | grep -qx quillbox && break
        sleep 0.1
    done
    sleep 1 # into SDL's start
    tmux -S "$tmux_socket" send-keys C-c
    for _ in $(seq 300); do
        [[ -s $work/status ]] && break
        sleep 0.1
    done
    [[ $(cat "$work/status" 2>/dev/null) == status=130 ]] ||
        fail "Ctrl-C at a terminal: $(cat "$work/status" 2>/dev/null || echo "no end in 30 s")" \
            "$(ps -t "$tty" -o pid=,stat=,wchan:24=,args= 2>&1)" "$(pane)"
    kill -CONT "$xvfb_pid"
    diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not as it was after Ctrl-C"
    ;;
low_memory)
    # Under an address-space limit (ulimit -v) quillbox shows its window or,
    # without the memory for one, its text as the terminal form; it never
    # dies of it. From 100 MB up: the window, drawn, and without a display
    # the text. Below, down to where the loader cannot even map the
    # program's libraries: one or the other.
    if ldd "$qb" | grep -qE 'lib(asan|tsan)'; then
        echo "skipped: the sanitizers reserve far more address space than any limit here"
        exit 77
    fi
    printf '%s' "$report" >"$work/report"
    # limited KB VAR=VALUE...: quillbox in the background under that limit.
    limited() {
        local limit=$1
        shift
        (ulimit -v "$limit" && exec env "$@" "$qb" --show-message "$report") >"$work/qb.out" \
            2>"$work/limited.err" &
        qb_pid=$!
    }
    for mb in 100 150 200 400; do
        limited $((mb * 1024)) IMGUI_DIALOG_CAPTION="quillbox $mb MB $$"
        id=$(find_window "quillbox $mb MB $$") ||
            { wait_exit "$qb_pid"; fail "$mb MB: no window (status $status)"; }
        shoot "$id" "$artefacts/low-memory-$mb.png" || fail "$mb MB: window stays blank"
        ink=$(text_ink "$artefacts/low-memory-$mb.png")
        awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "$mb MB: no text ($ink)"
        close_dialog "quillbox $mb MB $$"
        wait_exit "$qb_pid"
        [[ $status == 0 ]] || fail "$mb MB: status $status"
        limited $((mb * 1024)) -u DISPLAY
        wait_exit "$qb_pid"
        [[ $status == 0 ]] && cmp -s "$work/report" "$work/qb.out" ||
            fail "$mb MB without a display: status $status, printed $(head -c 80 "$work/qb.out")"
    done

    # A GL renderer asked for by name: Mesa's software driver died of SIGSEGV
    # under 400 MB while it made its objects. Under a limit that tight the
    # dialog draws with SDL's software renderer instead.
    limited $((400 * 1024)) IMGUI_DIALOG_CAPTION="quillbox gl $$" SDL_RENDER_DRIVER=opengl
    id=$(find_window "quillbox gl $$") ||
        { wait_exit "$qb_pid"; fail "400 MB with SDL_RENDER_DRIVER=opengl: no window (status $status)"; }
    shoot "$id" "$artefacts/low-memory-gl.png" || fail "400 MB, opengl asked for: window stays blank"
    close_dialog "quillbox gl $$"
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "400 MB with SDL_RENDER_DRIVER=opengl: status $status"

    # probe KB: how quillbox fares under that limit, in $outcome: window,
    # printed (the text on standard output, status 0), unloadable (the
    # loader gave up before quillbox ran) or what else happened.
    probe() {
        limited "$1" IMGUI_DIALOG_CAPTION="quillbox probe $$"
        outcome=""
        for _ in $(seq 200); do
            kill -0 "$qb_pid" 2>/dev/null || break
            if xdotool search --onlyvisible --pid "$qb_pid" >/dev/null 2>&1; then
                outcome=window
                kill -TERM "$qb_pid"
                break
            fi
            sleep 0.05
        done
        wait_exit "$qb_pid"
        if [[ $outcome == window ]]; then
            [[ $status == 0 ]] || outcome="a window, then status $status"
        elif [[ $status == 0 ]] && cmp -s "$work/report" "$work/qb.out"; then
            outcome=printed
        elif [[ $status == 127 ]] && grep -q "error while loading shared libraries" "$work/limited.err"; then
            outcome=unloadable
        else
            outcome="status $status, printed '$(head -c 80 "$work/qb.out")'"
        fi
    }
    # The least limit that gives a window, to 256 KB, by halving; then every
    # limit in the 4 MB below it, where memory runs out at every step of the
    # window's making in turn (the font's glyphs, its texture, ...).
    low=8192 high=$((100 * 1024))
    while ((high - low > 256)); do
        mid=$(((low + high) / 2))
        probe "$mid"
        case $outcome in
        window) high=$mid ;;
        printed | unloadable) low=$mid ;;
        *) fail "under $mid KB: $outcome" ;;
        esac
    done
    for ((limit = high - 128; limit > high - 4096; limit -= 128)); do
        probe "$limit"
        [[ $outcome == window || $outcome == printed || $outcome == unloadable ]] ||
            fail "under $limit KB: $outcome"
    done
    echo "a window from about $high KB of address space" | tee "$artefacts/low-memory-floor.txt"
    ;;
fallback)
    # No display, or one that does not answer: the text on standard output.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$qb" --show-message "$report"; echo "status=$?")
    [[ $out == "${report}status=0" ]] || fail "without DISPLAY: $out"
    out=$(DISPLAY=:4999 "$qb" --show-message "$report" 2>/dev/null; echo "status=$?")
    [[ $out == "${report}status=0" ]] || fail "with a dead display: $out"
    out=$(env -u DISPLAY "$qb" --show-message ""; echo "status=$?")
    [[ $out == "status=0" ]] || fail "empty message: $out"

    # Printed to a terminal (without a pipe, or with standard input not one),
    # a message's control sequences are shown, not obeyed: the terminal keeps
    # its title. Into a pipe the bytes go as given (above).
    cat >"$work/run" <<SCRIPT
unset DISPLAY WAYLAND_DISPLAY IMGUI_DIALOG_PID
"$qb" --show-message "\$(printf 'title\033]2;hijacked\007 end')" </dev/null
echo "status=\$?" >"$work/status"
SCRIPT
    tmux_socket=$work/tmux
    tmux -S "$tmux_socket" -f /dev/null new-session -d -x 80 -y 10 bash --norc --noprofile ||
        fail "tmux"
    run_in_tmux
    [[ $(wait_status) == status=0 ]] || fail "in a terminal: $(cat "$work/status" 2>/dev/null)"
    wait_pane "title\?\]2;hijacked\? end" || fail "controls not shown as ?: $(pane)"
    [[ $(tmux -S "$tmux_socket" display -p '#{pane_title}') != hijacked ]] ||
        fail "the message retitled the terminal"
    ;;
arguments)
    "$qb" --help >"$work/out" 2>"$work/err" || fail "--help status $?"
    grep -q -- "--show-message" "$work/out" || fail "--help text"
    "$qb" --version >"$work/out" || fail "--version status"
    grep -qE '^quillbox [0-9]' "$work/out" || fail "--version text: $(cat "$work/out")"
    # The clipboard keeper's argument is for quillbox's own dialogs only.
    env -u DISPLAY "$qb" --keep-clipboard </dev/null >"$work/out" 2>&1
    status=$?
    [[ $status == 2 && ! -s $work/out ]] || fail "--keep-clipboard by hand: status $status"
    for args in "" "--show-message" "--show-message a b" "--bogus" "--help extra"; do
        # shellcheck disable=SC2086 # split on purpose
        env -u DISPLAY "$qb" $args >"$work/out" 2>"$work/err"
        status=$?
        [[ $status == 2 ]] || fail "'$args': status $status"
        [[ ! -s $work/out ]] || fail "'$args' wrote to stdout"
        grep -q "Usage" "$work/err" || fail "'$args': no usage on stderr"
    done
    ;;
terminal)
    # In a terminal without a display: the report, kept live in place; q ends
    # it and the terminal is as it was; Ctrl-C restores it too.
    make_pipe
    start_tmux 100 40 "$report"
    run_in_tmux
    wait_pane "RANDOM-ACCESS MEMORY USED: 1.50 GB" || fail "report not shown: $(pane)"
    send "${report/1.50 GB/2.75 GB}"
    wait_pane "RANDOM-ACCESS MEMORY USED: 2.75 GB" || fail "live update not shown: $(pane)"
    send "${report/1.50 GB/3.25 GB}"
    wait_pane "RANDOM-ACCESS MEMORY USED: 3.25 GB" || fail "second update not shown: $(pane)"
    pane >"$artefacts/terminal.txt"
    (($(pane | grep -c "RANDOM-ACCESS MEMORY USED") == 1)) || fail "not redrawn in place: $(pane)"
    (($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "not redrawn in place: $(pane)"
    # C1 controls (CSI here, in UTF-8 and as a raw byte) show as '?' like
    # the others, so they cannot clear the screen or move the cursor.
    send "${report/1.50 GB/c1 $'\xc2\x9b'2J and $'\x9b'H end}"
    wait_pane "RANDOM-ACCESS MEMORY USED: c1 \?2J and \?H end" ||
        fail "C1 controls reached the terminal: $(pane)"
    (($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "C1 controls moved the text: $(pane)"
    tmux -S "$tmux_socket" send-keys q
    [[ $(wait_status) == status=0 ]] || fail "q: $(cat "$work/status" 2>/dev/null)"
    diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after q"
    [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"

    run_in_tmux
    wait_pane "RANDOM-ACCESS MEMORY USED: 1.50 GB" || fail "report not shown again"
    tmux -S "$tmux_socket" send-keys C-c
    [[ $(wait_status) == status=130 ]] || fail "Ctrl-C: $(cat "$work/status" 2>/dev/null)"
    diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after Ctrl-C"
    [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"

    # Other signals that end a program put the terminal back just the same.
    tty=$(tmux -S "$tmux_socket" display -p '#{pane_tty}')
    for sig in TERM USR1 ALRM PIPE; do
        run_in_tmux
        send "${report/1.50 GB/$sig}"
        wait_pane "RANDOM-ACCESS MEMORY USED: $sig" || fail "not live before SIG$sig: $(pane)"
        kill -s "$sig" "$(ps -t "$tty" -o pid=,comm= | awk '$2 == "quillbox" { print $1 }')"
        [[ $(wait_status) == status=$((128 + $(kill -l "$sig"))) ]] ||
            fail "SIG$sig: $(cat "$work/status" 2>/dev/null)"
        diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after SIG$sig"
        [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] ||
            fail "cursor left hidden after SIG$sig"
    done

    # Ctrl-Z hands the terminal back to the shell as it was (cursor shown);
    # after fg the display is drawn afresh, live and in its own mode again,
    # so a single q still ends it.
    run_in_tmux
    send "${report/1.50 GB/3.75 GB}" # the earlier run's text is still on the screen
    wait_pane "RANDOM-ACCESS MEMORY USED: 3.75 GB" || fail "not live a third time: $(pane)"
    tmux -S "$tmux_socket" send-keys C-z
    wait_pane "Stopped" || fail "Ctrl-Z did not stop it: $(pane)"
    # The shell may report the script stopped a moment before quillbox is.
    for _ in $(seq 20); do
        [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] && break
        sleep 0.1
    done
    [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] ||
        fail "cursor left hidden while stopped"
    tmux -S "$tmux_socket" send-keys clear Enter fg Enter
    wait_pane "RANDOM-ACCESS MEMORY USED: 3.75 GB" || fail "not drawn again after fg: $(pane)"
    send "${report/1.50 GB/4.50 GB}"
    wait_pane "RANDOM-ACCESS MEMORY USED: 4.50 GB" || fail "no live update after fg: $(pane)"
    tmux -S "$tmux_socket" send-keys q
    [[ $(wait_status) == status=0 ]] || fail "q after fg: $(cat "$work/status" 2>/dev/null; pane)"
    diff "$work/stty-before" "$work/stty-after" >&2 || fail "terminal not restored after fg and q"
    [[ $(tmux -S "$tmux_socket" display -p '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"

    # Started in the background it waits for the terminal, and once brought
    # to the foreground draws its display once.
    rm -f "$work/status"
    tmux -S "$tmux_socket" send-keys clear Enter "bash $work/run &" Enter
    sleep 0.5
    tmux -S "$tmux_socket" send-keys fg Enter
    wait_pane "RANDOM-ACCESS MEMORY USED: 1.50 GB" || fail "not drawn after fg: $(pane)"
    sleep 0.3
    (($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "drawn more than once: $(pane)"
    tmux -S "$tmux_socket" send-keys q
    [[ $(wait_status) == status=0 ]] || fail "q after a start in the background: $(pane)"
    ;;
small_terminal)
    # A terminal with fewer rows than the report: what fits, a last line
    # counting the rest, and live updates that never scroll (no copies on the
    # screen or in tmux's history), also after the terminal is resized.
    make_pipe
    long_report=$report
    for n in $(seq 9); do long_report+="SWAP LINE $n: ${n} GB"$'\n'; done # 16 lines
    start_tmux 80 14 "$long_report"
    run_in_tmux
    wait_pane "3 lines do not fit" || fail "no line counting the hidden ones: $(pane)"
    for n in $(seq 8); do
        send "${long_report/1.50 GB/$n.25 GB}"
        wait_pane "RANDOM-ACCESS MEMORY USED: $n.25 GB" || fail "update $n not shown: $(pane)"
    done
    history() { tmux -S "$tmux_socket" capture-pane -p -S -; }
    history >"$artefacts/small-terminal.txt"
    (($(history | grep -c "OS DEVICE NAME") == 1)) || fail "updates left copies: $(history)"
    (($(pane | grep -c "3 lines do not fit") == 1)) || fail "hidden-lines line: $(pane)"

    # Shrinking the pane pushes its top rows into the history (tmux does
    # that); updates after it add nothing there.
    tmux -S "$tmux_socket" resize-window -x 60 -y 10
    wait_pane "7 lines do not fit" || fail "the display did not follow the new size: $(pane)"
    kept=$(history | grep -c "OS KERNEL NAME")
    for n in $(seq 4); do
        send "${long_report/1.50 GB/$n.75 GB}"
        wait_pane "RANDOM-ACCESS MEMORY USED: $n.75 GB" || fail "update after resize not shown: $(pane)"
    done
    history >"$artefacts/small-terminal-resized.txt"
    (($(history | grep -c "OS KERNEL NAME") == kept)) || fail "copies after the resize: $(history)"
    (($(pane | grep -c "OS DEVICE NAME") == 1)) || fail "not in place after the resize: $(pane)"
    tmux -S "$tmux_socket" send-keys q
    [[ $(wait_status) == status=0 ]] || fail "q: $(cat "$work/status" 2>/dev/null)"

    # East Asian characters take two columns each: a line of 40 of them
    # takes two rows, so the last line no longer fits, and still nothing
    # scrolls (counted as one column each, every update would).
    tmux -S "$tmux_socket" kill-server
    export LC_ALL=C.UTF-8
    wide_report=""
    for n in $(seq 11); do wide_report+="LINE $n: $n"$'\n'; done
    wide_report+="WIDE: $(printf '\u4e2d%.0s' $(seq 40))"$'\nLAST: 1\n'
    start_tmux 80 14 "$wide_report"
    run_in_tmux
    wait_pane "1 line does not fit" || fail "the wide line's second row was not counted: $(pane)"
    for n in $(seq 4); do
        send "${wide_report/LINE 1: 1/LINE 1: update $n}"
        wait_pane "LINE 1: update $n" || fail "wide update $n not shown: $(pane)"
    done
    history >"$artefacts/small-terminal-wide.txt"
    (($(history | grep -c "LINE 2: 2") == 1)) || fail "wide updates left copies: $(history)"
    tmux -S "$tmux_socket" send-keys q
    [[ $(wait_status) == status=0 ]] || fail "q: $(cat "$work/status" 2>/dev/null)"
    ;;
whole)
    # The tool with this quillbox beside it: the dialog shows the report and
    # reads the live pipe; closing it ends both, with status 0.
    [[ $(dirname "$tool") == $(dirname "$qb") ]] || fail "quillbox is not beside the tool"
    # Only the copy beside the tool may answer to "quillbox".
    PATH=/usr/bin:/bin "$tool" &
    tool_pid=$!
    qb_pid=""
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --classname '^quillbox$' 2>/dev/null); do
            [[ $(window_title "$w") == "About this Computer" ]] || continue
            p=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
            if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "IMGUI_DIALOG_PID=$tool_pid"; then
                id=$w qb_pid=$p
            fi
        done
        [[ -n $qb_pid ]] && break
        kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended without showing its dialog"
        sleep 0.1
    done
    [[ -n $qb_pid ]] || fail "no dialog of the tool"
    shoot "$id" "$artefacts/whole-program.png" || fail "dialog stays blank"
    ink=$(text_ink "$artefacts/whole-program.png")
    awk -v ink="$ink" 'BEGIN { exit !(ink > 0.005) }' || fail "no text in the dialog ($ink)"

    eval "$(xdotool getwindowgeometry --shell "$id")"
    got=""
    for _ in $(seq 30); do
        xdotool windowraise "$id" mousemove --window "$id" $((WIDTH - 154)) $((HEIGHT - 30)) click 1
        sleep 0.2
        got=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
        [[ $got == "OS DEVICE NAME: "* ]] && break
    done
    [[ $got == "OS DEVICE NAME: "* && $got == *"RANDOM-ACCESS MEMORY TOTAL: "* ]] ||
        fail "the dialog does not hold the report: $got"

    pipe_open=no
    for _ in $(seq 50); do
        if ls -l "/proc/$qb_pid/fd" 2>/dev/null | grep -q "/tmp/IMGUI_DIALOG_PIPE_$tool_pid\$"; then
            pipe_open=yes
            break
        fi
        sleep 0.1
    done
    [[ $pipe_open == yes ]] || fail "the dialog does not read the live pipe"

    xdotool key --window "$id" Escape
    wait_exit "$tool_pid"
    [[ $status == 0 ]] || fail "the tool ended with status $status"
    kill -0 "$qb_pid" 2>/dev/null && fail "the dialog outlived the tool"
    [[ ! -e /tmp/IMGUI_DIALOG_PIPE_$tool_pid ]] || fail "the tool left its pipe behind"
    ;;
scale | wayland_scale)
    # The desktop's scale: the window, its spacing and its text grow by the
    # factor found, and the text stays as sharp (its glyphs made at that
    # size). The screen is large, so that no clamp to it interferes.
    # message_area FILE: the box of the message area (the custom theme's
    # area colour) in a screenshot, as WIDTHxHEIGHT+X+Y.
    message_area() {
        convert "$1" -alpha off -fuzz 2% -fill white -opaque "#2e2e2e" -fill black +opaque white \
            -define connected-components:verbose=true \
            -define connected-components:area-threshold=1000 \
            -connected-components 8 null: 2>/dev/null |
            awk 'NR > 1 && match($NF, /[0-9.]+/) {
                v = substr($NF, RSTART, RLENGTH)
                if (substr($NF, RSTART + RLENGTH, 1) == "%" ? v > 50 : v > 127) {
                    split($2, d, /[x+]/)
                    if (d[1] * d[2] > best) { best = d[1] * d[2]; box = $2 }
                }
            } END { if (box == "") exit 1; print box }'
    }
    # ink FILE: the width and height of the text's ink in the message area
    # (from the top of the first row's capitals to the last row's lowest mark).
    ink() {
        local area
        area=$(message_area "$1") || return 1
        convert "$1" -crop "$area" +repage -colorspace gray -threshold 60% -format '%@' info: 2>/dev/null |
            sed 's/+.*//; s/x/ /'
    }
    # edges FILE: the text's soft edge pixels (partly inked) per fully inked
    # pixel. Glyphs made at the size they are drawn have edges a pixel wide
    # at any size, so the share falls as the text grows (about 1/factor);
    # glyphs made small and stretched have edges as wide as the stretch, and
    # keep the share they had at 100 % or more.
    edges() {
        local area
        area=$(message_area "$1") || return 1
        convert "$1" -crop "$area" +repage -colorspace gray \
            \( -clone 0 -threshold 35% \) \( -clone 0 -threshold 80% \) -delete 0 \
            -format '%[fx:mean*w*h] ' info: 2>/dev/null |
            awk '{ if ($2 > 0) print ($1 - $2) / $2 }'
    }
    # sharp SHARE SHARE_AT_100 FACTOR: the edges of crisp text at that factor.
    sharp() { awk -v e="$1" -v e1="$2" -v f="$3" 'BEGIN { exit !(f < 1.2 || e < 0.85 * e1) }'; }
    # near GOT WANT: within 6 % (a glyph's rows round to whole pixels).
    near() { awk -v g="$1" -v w="$2" 'BEGIN { exit !(w > 0 && g / w > 0.94 && g / w < 1.06) }'; }
    lines=$'OS DEVICE NAME: testbox\nCPU PROCESSOR: Test CPU @ 3.00GHz\nRANDOM-ACCESS MEMORY TOTAL: 16 GB\n'
    ;;&
scale)
    own_display 3840x2160x24
    command -v xrdb >/dev/null || { echo "skipped: no xrdb"; exit 77; }
    # resources DPI: Xft.dpi in the server's resource database ("-": none).
    resources() {
        xrdb -nocpp -remove
        [[ $1 == - ]] || echo "Xft.dpi: $1" | xrdb -nocpp -merge || fail "xrdb"
    }
    # measure NAME [VAR=VALUE...]: the dialog's starting size and its
    # text's ink, as "WIDTH HEIGHT INK_WIDTH INK_HEIGHT"; a screenshot in
    # artefacts/scale-NAME.png.
    measure() {
        local name=$1 id
        shift
        start_dialog "quillbox scale $name $$" "${text:-$lines}" "$@"
        id=$(find_window "quillbox scale $name $$") || fail "$name: no window"
        eval "$(xdotool getwindowgeometry --shell "$id")"
        shoot "$id" "$artefacts/scale-$name.png" || fail "$name: window stays blank"
        close_dialog "quillbox scale $name $$"
        wait_exit "$qb_pid"
        [[ $status == 0 ]] || fail "$name: status $status"
        echo "$WIDTH $HEIGHT $(ink "$artefacts/scale-$name.png")"
    }
    resources -
    read -r w1 h1 iw1 ih1 < <(measure plain)
    edges1=$(edges "$artefacts/scale-plain.png")
    # With no resource and none of the variables, today's sizes.
    ((w1 == 800)) || fail "no resource: width $w1, not 800"
    [[ -n $ih1 ]] || fail "no text found at 100 %"
    # Each row: DPI (or -), what is set, the factor expected.
    rows=(
        "96||1"
        "144||1.5"
        "192||2"
        "120||1.25"
        "192|QUILLBOX_SCALE=1|1"
        "192|QUILLBOX_SCALE=banana|2"
        "-|QUILLBOX_SCALE=1.5|1.5"
        "96|GDK_SCALE=2|2"
        "-|QT_SCALE_FACTOR=1.5|1.5"
        "144|GDK_SCALE=0 QT_SCALE_FACTOR=2|2"
    )
    for row in "${rows[@]}"; do
        IFS='|' read -r dpi vars factor <<<"$row"
        resources "$dpi"
        name=${dpi/#-/none}${vars:+-${vars// /-}}
        # shellcheck disable=SC2086 # split on purpose
        read -r w h iw ih < <(measure "$name" $vars)
        what="Xft.dpi $dpi ${vars:-(nothing set)}: ${w}x$h, text ${iw}x$ih"
        # The width is IMGUI_DIALOG_WIDTH at the factor, to the pixel.
        ((w == $(awk -v f="$factor" 'BEGIN { printf "%d", 800 * f + 0.5 }'))) ||
            fail "$what: width not 800 x $factor"
        near "$h" "$(awk -v h="$h1" -v f="$factor" 'BEGIN { print h * f }')" ||
            fail "$what: height not about $h1 x $factor"
        near "$ih" "$(awk -v h="$ih1" -v f="$factor" 'BEGIN { print h * f }')" ||
            fail "$what: text not about $ih1 x $factor tall"
        near "$iw" "$(awk -v w="$iw1" -v f="$factor" 'BEGIN { print w * f }')" ||
            fail "$what: text not about $iw1 x $factor wide"
        e=$(edges "$artefacts/scale-$name.png")
        sharp "$e" "$edges1" "$factor" ||
            fail "$what: blurred text ($e soft edge pixels per inked one, $edges1 at 100 %)"
        echo "$what, $e soft edge pixels per inked one"
    done
    # The limits apply to the sizes as given: 128 px at 200 % is 256 px, and
    # a size out of range gives the default, then grows by the factor.
    text="OS DEVICE NAME: testbox"
    resources -
    read -r _ _ _ big1 < <(measure big-plain IMGUI_FONT_SIZE=128)
    resources 192
    read -r _ _ _ big2 < <(measure big-192 IMGUI_FONT_SIZE=128)
    near "$big2" $((2 * big1)) || fail "IMGUI_FONT_SIZE=128 at 200 %: text $big2 tall, not 2 x $big1"
    # The font's size on the screen stops at 256 px (its glyphs' memory).
    read -r _ _ _ big4 < <(measure big-4 IMGUI_FONT_SIZE=128 QUILLBOX_SCALE=4)
    near "$big4" "$big2" || fail "IMGUI_FONT_SIZE=128 at 400 %: text $big4 tall, not $big2 (256 px)"
    read -r _ _ _ odd2 < <(measure odd-192 IMGUI_FONT_SIZE=129)
    read -r _ _ _ def2 < <(measure default-192)
    ((odd2 == def2)) || fail "IMGUI_FONT_SIZE=129 at 200 %: text $odd2 tall, not the default's $def2"
    # A starting size larger than the screen is cut to it, as at 100 %.
    read -r w _ < <(measure wide-192 IMGUI_DIALOG_WIDTH=3000)
    ((w == 3840)) || fail "IMGUI_DIALOG_WIDTH=3000 at 200 %: width $w, not the screen's 3840"
    ;;
wayland_scale)
    # On Wayland the factor is the output's scale: weston nested in a large
    # Xvfb (its headless backend has no seat, where SDL 2 before 2.30 cannot
    # open a window), at scale 1 and then 2. The dialog's pixels are measured
    # on weston's screen.
    command -v weston >/dev/null || { echo "skipped: no weston"; exit 77; }
    own_display 3840x2160x24
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # start_weston SCALE: a weston of that scale, one at a time.
    start_weston() {
        weston --no-config --socket="quillbox-scale-$1" --idle-time=0 --backend=x11-backend.so \
            --use-pixman --width=1024 --height=768 --scale="$1" >>"$work/weston.log" 2>&1 &
        weston_pid=$!
        for _ in $(seq 100); do
            [[ -S $XDG_RUNTIME_DIR/quillbox-scale-$1 ]] && return 0
            sleep 0.1
        done
        fail "weston did not start: $(tail -5 "$work/weston.log")"
    }
    stop_weston() {
        kill "$weston_pid"
        wait "$weston_pid" 2>/dev/null
    }
    # on_weston SCALE NAME [VAR=VALUE...]: the message area's size and the
    # text's ink on the weston of that scale, as "WIDTH HEIGHT INK_WIDTH
    # INK_HEIGHT" in pixels; the screenshot in artefacts/wayland-scale-NAME.png.
    on_weston() {
        local scale=$1 name=$2 shot last="" now=""
        shift 2
        shot=$artefacts/wayland-scale-$name.png
        env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY="quillbox-scale-$scale" \
            IMGUI_DIALOG_CAPTION="quillbox $name" "$@" "$qb" --show-message "$lines" \
            >"$work/qb.out" 2>>"$work/qb.err" &
        qb_pid=$!
        # Measured once two screenshots of weston's screen in a row agree.
        for _ in $(seq 100); do
            kill -0 "$qb_pid" 2>/dev/null || fail "$name: quillbox ended: $(head -c 80 "$work/qb.out")"
            sleep 0.2
            import -window "$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')" \
                "$shot" 2>/dev/null || continue
            now="$(message_area "$shot") $(ink "$shot")"
            [[ $now == "$last" && $now =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+\ [0-9]+\ [0-9]+$ ]] && break
            last=$now
        done
        kill "$qb_pid"
        wait "$qb_pid" 2>/dev/null
        [[ $now == "$last" ]] || fail "$name: the dialog never settled on weston ($now)"
        read -r area iw ih <<<"$now"
        echo "${area%%+*} $iw $ih" | tr x ' '
    }
    start_weston 1
    read -r aw1 ah1 iw1 ih1 < <(on_weston 1 one)
    stop_weston
    [[ -n $ih1 ]] || fail "no dialog measured at scale 1"
    start_weston 2
    read -r aw2 ah2 iw2 ih2 < <(on_weston 2 two)
    read -r aw0 ah0 iw0 ih0 < <(on_weston 2 two-off QUILLBOX_SCALE=1)
    # The pointer lands where it points: OK, the right one of the two
    # buttons on weston's screen, ends the dialog with 0.
    env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=quillbox-scale-2 \
        IMGUI_DIALOG_CAPTION="quillbox click" "$qb" --show-message "$lines" \
        >"$work/qb.out" 2>>"$work/qb.err" &
    qb_pid=$!
    weston_window=$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
    ok=""
    for _ in $(seq 100); do
        kill -0 "$qb_pid" 2>/dev/null || break
        import -window "$weston_window" "$work/click.png" 2>/dev/null &&
            ok=$(button_regions "$work/click.png" 1000 | sort -t+ -k2n | sed -n 2p) &&
            [[ -n $ok ]] && break
        sleep 0.2
    done
    [[ -n $ok ]] || fail "no buttons on weston at scale 2"
    IFS='x+' read -r bw bh bx by <<<"$ok"
    for _ in $(seq 30); do
        # weston follows the X pointer once it has entered its window.
        xdotool mousemove 3839 2159 sleep 0.05 mousemove $((bx + bw / 2)) $((by + bh / 2)) \
            sleep 0.05 click 1
        sleep 0.2
        kill -0 "$qb_pid" 2>/dev/null || break
    done
    wait_exit "$qb_pid"
    [[ $status == 0 ]] || fail "OK at scale 2: status $status"
    stop_weston
    e1=$(edges "$artefacts/wayland-scale-one.png")
    e2=$(edges "$artefacts/wayland-scale-two.png")
    echo "weston at scale 1: message area ${aw1}x$ah1, text ${iw1}x$ih1, $e1 soft edge pixels per inked one"
    echo "weston at scale 2: message area ${aw2}x$ah2, text ${iw2}x$ih2, $e2 soft edge pixels per inked one"
    echo "weston at scale 2, QUILLBOX_SCALE=1: message area ${aw0}x$ah0, text ${iw0}x$ih0"
    for pair in "$aw2 $aw1 area-width" "$ah2 $ah1 area-height" "$iw2 $iw1 text-width" \
        "$ih2 $ih1 text-height"; do
        read -r two one what <<<"$pair"
        near "$two" $((2 * one)) || fail "scale 2: $what $two, not about 2 x $one"
    done
    sharp "$e2" "$e1" 2 || fail "scale 2: blurred text ($e2 soft edge pixels per inked one, $e1 at 1)"
    # Scaling off: the sizes as given, in the screen's pixels.
    ((aw0 == aw1 && ah0 == ah1)) || fail "QUILLBOX_SCALE=1 at scale 2: ${aw0}x$ah0, not ${aw1}x$ah1"
    near "$ih0" "$ih1" || fail "QUILLBOX_SCALE=1 at scale 2: text $ih0 tall, not $ih1"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "ok: $scenario"
