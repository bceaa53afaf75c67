#!/usr/bin/env bash
# The keeper starts from the running program: also when a package
# upgrade removed or replaced quillbox's file while the dialog was open,
# the copied text outlives the dialog. And it keeps no directory busy:
# its working directory is /, whatever the dialog's was.
. "${0%/*}/common.sh" keeper_source "$@"
own_display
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
    for _ in $(seq 30); do
        click_button Copy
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
echo "ok: $scenario"
