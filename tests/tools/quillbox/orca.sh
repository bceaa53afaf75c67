#!/usr/bin/env bash
# Orca itself reads the dialog. Speech and braille are off; Orca's debug log
# still records every utterance ("SPEECH OUTPUT: '...'"). When the dialog
# opens it speaks the dialog's caption, role and every line, then the focused
# button; moving the focus between the buttons speaks each, and into the text
# the line its caret is on, and each line the caret moves to. The log, with
# the keys' times, is kept as an artefact.
#
# Orca refuses to start beside another of the same user, and `orca --replace`
# would kill every one: this Orca runs in a process namespace of its own (and
# a private session bus, X server, HOME and runtime folder), where it sees no
# other Orca and no other Orca sees it.
source "${0%/*}/../../support/skip.sh"
if [[ -z ${QUILLBOX_IN_SESSION:-} ]]; then
    need_tools test orca dbus-run-session unshare
    unshare --pid --fork --mount-proc true 2>/dev/null ||
        skip "no process namespace of its own can be made here (needs root)"
    private=$(mktemp -d /tmp/quillbox-orca.XXXXXX)
    mkdir -m 700 "$private/home" "$private/run"
    QUILLBOX_IN_SESSION=1 HOME=$private/home XDG_RUNTIME_DIR=$private/run \
        XDG_CONFIG_HOME=$private/home/.config XDG_DATA_HOME=$private/home/.local/share \
        XDG_CACHE_HOME=$private/home/.cache GSETTINGS_BACKEND=memory \
        unshare --pid --fork --mount-proc dbus-run-session -- bash "$0" "$@"
    status=$?
    rm -rf "$private"
    exit $status
fi
. "${0%/*}/common.sh" orca "$@"
find_atspi_launcher
own_display
"$launcher" --launch-immediately >/dev/null 2>&1 &

# Orca writes its log through a buffer that it does not flush: on a terminal
# it writes line by line, so it is given one (a pseudo-terminal of python's).
log=$artefacts/orca-debug.txt keys=$artefacts/orca-keys.txt
rm -f "$log"
: >"$keys"
/usr/bin/python3 -c '
import os, pty, sys
log = open(sys.argv[1], "wb")
def take(fd):
    data = os.read(fd, 65536)
    log.write(data)
    log.flush()
    return data
pty.spawn(sys.argv[2:], take)' "$log" orca --disable speech --disable braille \
    --user-prefs "$work/orca" --debug-file /dev/stdout </dev/null >/dev/null 2>&1 &
orca_pid=$!
# orca_fail WHY: fails with what Orca said so far.
orca_fail() {
    grep -a 'SPEECH OUTPUT' "$log" 2>/dev/null | sed 's/^/  said: /' >&2
    fail "$@"
}
# said N REGEX: the log's utterances from the Nth on, one of them matching.
said() { grep -a 'SPEECH OUTPUT' "$log" 2>/dev/null | tail -n +"$1" | grep -qE "$2"; }
utterances() { grep -ac 'SPEECH OUTPUT' "$log" 2>/dev/null || echo 0; }
wait_said() { # wait_said N REGEX
    for _ in $(seq 100); do
        said "$1" "$2" && return 0
        sleep 0.1
    done
    return 1
}
# Ready once it is on the accessibility bus (its log's words change between
# versions).
/usr/bin/python3 "${0%/*}/screen_reader_client.py" wait-app orca || fail "Orca did not start"
sleep 0.5

caption="About this Computer"
start_dialog "$caption" "$report"
id=$(find_window "$caption") || fail "no window"
xdotool windowfocus "$id"
# The caption and the whole report when the dialog opens, each line in its
# order (Orca 48 on ends it without a full stop, Orca 51 leaves out "dialog").
lines=$(printf '%s' "$report" | tr '\n' ' ')
wait_said 1 "'$caption( dialog)? ${lines% }\.?'" || orca_fail "the dialog's opening was not read whole"
# Then the button that has the focus: OK where the dialog gives it the focus
# first (with its text view in the focus order), Copy where Dear ImGui's
# navigation starts on the first button.
wait_said 1 "'(Copy|OK) (push )?button\.?'" || orca_fail "the focused button was not read"
# key NAME REGEX: a key, and what Orca says to it.
key() {
    local from
    from=$(($(utterances) + 1))
    echo "$(date +%H:%M:%S.%N) $1" >>"$keys"
    xdotool key "$1"
    wait_said "$from" "$2" || orca_fail "$1: Orca did not say $2"
}
first=$(grep -a 'SPEECH OUTPUT' "$log" | grep -aoE "'(Copy|OK) (push )?button" | head -1)
if [[ $first == "'OK"* ]]; then
    key Left "'Copy (push )?button\.?'"
    key Right "'OK (push )?button\.?'"
    # Tab from OK goes round to the text: the line its caret is on, then each
    # line the caret moves to.
    key Tab "'OS DEVICE NAME: testbox( label)?\.?'"
    key Down "'OS KERNEL NAME: Linux( label)?\.?'"
    key Up "'OS DEVICE NAME: testbox( label)?\.?'"
else
    key Right "'OK (push )?button\.?'"
    key Left "'Copy (push )?button\.?'"
fi
echo "$(date +%H:%M:%S.%N) Escape" >>"$keys"
xdotool key Escape
wait_exit "$qb_pid"
[[ $status == 0 ]] || fail "Escape: status $status"
kill "$orca_pid" 2>/dev/null
grep -a 'SPEECH OUTPUT' "$log" | sed 's/^/  /'
echo "ok: $scenario"
