#!/usr/bin/env bash
# Part of the text can be selected, with the pointer or with keys, and
# copied with Ctrl+C: the first line alone, either way.
. "${0%/*}/common.sh" select "$@"
own_display
start_dialog "quillbox select $$" "$report"
id=$(find_window "quillbox select $$") || fail "no window"
shoot "$id" "$work/select.png" || fail "window stays blank"
eval "$(xdotool getwindowgeometry --shell "$id")"
first_line=${report%%$'\n'*}

# copies WANT WHAT ACTION: runs the function ACTION (a selection made on the
# window), copies with Ctrl+C and reads the clipboard, up to ten times until
# it holds WANT (a press can be lost while the window settles); fails naming
# WHAT otherwise.
copies() {
    local want=$1 what=$2 got=""
    printf 'other' | xclip -selection clipboard
    for _ in $(seq 10); do
        "$3"
        xdotool windowfocus "$id" key --window "$id" ctrl+c
        sleep 0.2
        got=$(clipboard)
        [[ ${got%x} == "$want" ]] && return 0
    done
    fail "$what, copied: ${got%x}"
}

# Dragged from the left of the first line to past its end.
drag_over_first_line() {
    xdotool windowraise "$id" mousemove --window "$id" 20 22 mousedown 1 \
        mousemove --window "$id" $((WIDTH / 2)) 22 mousemove --window "$id" $((WIDTH - 30)) 22 \
        mouseup 1
    sleep 0.2
}
copies "$first_line" "dragged over the first line" drag_over_first_line

# Clicked at its start, then Shift+End.
shift_end_from_start() {
    xdotool windowraise "$id" mousemove --window "$id" 20 22 click 1
    sleep 0.2
    # Shift held a moment before End, as a hand presses it.
    xdotool windowfocus "$id" keydown shift
    sleep 0.1
    xdotool key End
    sleep 0.1
    xdotool keyup shift
    sleep 0.2
}
copies "$first_line" "Shift+End from the line's start" shift_end_from_start

# A double click takes a word ("3.00GHz": the marks inside it join), a
# triple click the line without its feed: on the third line's value, found
# on the screenshot.
python3 "${0%/*}/measure.py" lines "$work/select.png" 20 16 $((WIDTH - 20)) $((HEIGHT - 60)) \
    >"$work/lines"
read -r top bottom _ _ _ value_right < <(sed -n 3p "$work/lines")
third_line=${report#*$'\n'*$'\n'}
third_line=${third_line%%$'\n'*}
clicks=2
click_on_value() {
    xdotool windowraise "$id" mousemove --window "$id" $((value_right - 3)) \
        $(((top + bottom) / 2)) click --repeat "$clicks" --delay 80 1
    sleep 0.3
}
copies 3.00GHz "2 clicks on a value" click_on_value
clicks=3
copies "$third_line" "3 clicks on a value" click_on_value
close_dialog "quillbox select $$"
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "status $status"
echo "ok: $scenario"
