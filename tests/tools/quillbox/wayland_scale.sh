#!/usr/bin/env bash
. "${0%/*}/common.sh" wayland_scale "$@"
common_scale_and_wayland_scale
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
echo "ok: $scenario"
