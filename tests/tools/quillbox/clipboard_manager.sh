#!/usr/bin/env bash
# With a clipboard manager running, closing the dialog hands it the
# copied text (SAVE_TARGETS) and the keeper ends at once.
. "${0%/*}/common.sh" clipboard_manager "$@"
own_display
"$manager" "$work/saved" >"$work/manager.out" &
for _ in $(seq 50); do
    [[ -s $work/manager.out ]] && break
    sleep 0.1
done
[[ $(cat "$work/manager.out") == ready ]] || fail "the clipboard manager did not start"
start_dialog "quillbox manager $$" "$report"
id=$(find_window "quillbox manager $$") || fail "no window"
for _ in $(seq 30); do
    click_button Copy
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
echo "ok: $scenario"
