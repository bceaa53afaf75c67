#!/usr/bin/env bash
# A desktop shows the window as what it is: a caption in any language
# (the title in both its X properties, also in a UTF-8 locale), our own
# icon, and the class the desktop entry names.
. "${0%/*}/common.sh" names "$@"
own_display
caption="About — ünï $$"
start_dialog "$caption" "$report" LANG=C.UTF-8 LC_ALL= LC_CTYPE=
id=$(find_window "$caption") || fail "no window titled '$caption' (_NET_WM_NAME)"
[[ $(window_title "$id" WM_NAME) == "$caption" ]] ||
    fail "WM_NAME: $(xprop -id "$id" WM_NAME)"
entry=$(dirname "$0")/../../../tools/quillbox/about-this-computer.desktop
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
echo "ok: $scenario"
