#!/usr/bin/env bash
# The helpers of quillbox's scenarios, one script each beside this one, run
# as SCENARIO.sh QUILLBOX ARTEFACT_DIR [CLOSE_WINDOW [TOOL | CLIPBOARD_MANAGER]].
# Each sources this first, with its own name: . "${0%/*}/common.sh" NAME "$@"
# They drive the real quillbox: under the X display in $DISPLAY (window
# scenarios), without one (fallback), or inside tmux (terminal).
# shellcheck disable=SC2034 # the scenarios read what this sets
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
    mapfile -t live < <(jobs -p)
    # A stopped server would never see its SIGTERM.
    [[ -n ${xvfb_pid:-} ]] && kill -CONT "$xvfb_pid" 2>/dev/null
    ((${#live[@]})) && kill "${live[@]}" 2>/dev/null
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
    # shellcheck disable=SC2016 # the inner shell expands them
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
    : >"$work/display" # read before the background shell may have opened it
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

# The buttons' face with the default colours: the head colour (0.35, 0.55,
# 0.55) moved towards black until the white labels stand 4.5:1 on every
# state's face (text_view/contrast.h).
button_face="#476f6f"

# Regions of the accent (button) colour in a screenshot, one per line as
# "WIDTHxHEIGHT+X+Y": those of at least 1/200 of the window (a button at any
# font size; the edges of large letters are smaller), or of LEAST pixels.
button_regions() { # button_regions FILE [LEAST]
    local least=${2:-}
    [[ -n $least ]] || least=$(identify -format '%[fx:int(w*h/200)]' "$1")
    convert "$1" -alpha off -fuzz 4% -fill white -opaque "$button_face" -fill black +opaque white \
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

# find_button NAME [ID]: sets $button to the box of Copy or OK in
# quillbox's window ID (default $id), as WIDTHxHEIGHT+X+Y in the window's own
# coordinates: one of the two regions of the accent colour in a screenshot of
# it, Copy the first (left of OK, or above it where the buttons are stacked).
# A button under the pointer is drawn lighter, so the pointer leaves the
# window before the first look; the boxes are then kept for that window at
# that size.
declare -A button_boxes=()
find_button() {
    local window=${2:-$id} WINDOW X Y WIDTH HEIGHT SCREEN key boxes="" shot sw sh
    button=""
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
    [[ -n ${WIDTH:-} ]] || { echo "find_button: no window $window" >&2; return 1; }
    # The X server gives a later client the ids of one gone: the process too.
    key="${qb_pid:-} $window ${WIDTH}x$HEIGHT"
    if [[ -z ${button_boxes[$key]:-} ]]; then
        read -r sw sh < <(xdotool getdisplaygeometry)
        if ((X > 0 || Y > 0)); then
            xdotool mousemove 0 0
        elif ((X + WIDTH < sw || Y + HEIGHT < sh)); then
            xdotool mousemove $((sw - 1)) $((sh - 1))
        fi
        shot=$work/buttons-$window.png
        for _ in $(seq 50); do
            if timeout 10 import -window "$window" "$shot" 2>/dev/null; then
                boxes=$(button_regions "$shot" | sort -t+ -k3n -k2n)
                (($(wc -l <<<"$boxes") == 2)) && break
            fi
            boxes=""
            sleep 0.1
        done
        [[ -n $boxes ]] || { echo "find_button: not two buttons in window $window" >&2; return 1; }
        button_boxes[$key]=$boxes
    fi
    case $1 in
    Copy) button=${button_boxes[$key]%%$'\n'*} ;;
    OK) button=${button_boxes[$key]##*$'\n'} ;;
    *) echo "find_button: no button '$1' (Copy, OK)" >&2; return 1 ;;
    esac
}

# click_button NAME [ID]: raises quillbox's window ID (default $id), as
# other windows may cover it, and clicks the middle of Copy or OK there.
click_button() {
    local window=${2:-$id} bw bh bx by
    find_button "$1" "$window" || return 1
    IFS='x+' read -r bw bh bx by <<<"$button"
    xdotool windowraise "$window" mousemove --window "$window" $((bx + bw / 2)) $((by + bh / 2)) \
        click 1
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

# The part of scale, wayland_scale that they share.
# shellcheck disable=SC2317 # those scenarios call what this defines
common_scale_and_wayland_scale() {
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
}

# find_atspi_launcher: the accessibility bus's launcher (at-spi2-core) in
# $launcher, where Debian and FreeBSD put it; the scenario is skipped without.
find_atspi_launcher() {
    local candidate
    launcher=""
    for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher \
        /usr/local/libexec/at-spi-bus-launcher; do
        [[ -x $candidate ]] && launcher=$candidate && return 0
    done
    skip "no at-spi-bus-launcher (scripts/ensure-packages test: at-spi2-core)"
}
