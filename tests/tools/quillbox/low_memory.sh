#!/usr/bin/env bash
# Under an address-space limit (ulimit -v) quillbox shows its window or,
# without the memory for one, its text as the terminal form; it never
# dies of it. From 100 MB up: the window, drawn, and without a display
# the text. Below, down to where the loader cannot even map the
# program's libraries: one or the other.
. "${0%/*}/common.sh" low_memory "$@"
own_display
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
    { [[ $status == 0 ]] && cmp -s "$work/report" "$work/qb.out"; } ||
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

# sdl2-compat (SDL 2 over SDL 3, as Debian's sid has it; its releases count
# their patch level from 50) loads SDL 3 before quillbox runs and aborts when
# it cannot, and under it libX11 and xcb abort on assertions of their own in
# the last megabytes above that: the search below the floor is for quillbox's
# own code, and is made where SDL 2 is SDL 2.
sdl=$(ldd "$qb" | awk '/libSDL2-2\.0\.so/ { print $3 }')
sdl_patch=$(readlink -f "$sdl")
sdl_patch=${sdl_patch##*.}
if [[ $sdl_patch =~ ^[0-9]+$ ]] && ((sdl_patch >= 50)); then
    echo "ok: $scenario (the floor is not searched under sdl2-compat)"
    exit 0
fi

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
echo "ok: $scenario"
