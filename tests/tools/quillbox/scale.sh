#!/usr/bin/env bash
. "${0%/*}/common.sh" scale "$@"
common_scale_and_wayland_scale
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
echo "ok: $scenario"
