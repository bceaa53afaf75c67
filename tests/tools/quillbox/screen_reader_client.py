#!/usr/bin/python3
# A screen reader's view of quillbox's dialog, through AT-SPI as Orca reads
# it (libatspi, from the system's python3 with python3-gi and
# gir1.2-atspi-2.0). One command a run:
#   tree CAPTION            prints the dialog found by its caption, one line an
#                           object: "ROLE|NAME|TEXT|ACTIONS|STATES|X,Y,W,H", ROLE as
#                           the role's fixed nick ("push-button": its display
#                           name changed to "button" in at-spi2-core 2.5x)
#   press CAPTION BUTTON    does the named button's first action
#   wait-name CAPTION INDEX NAME   waits until the dialog's child INDEX is so named
#   wait-app NAME           waits until an application of that name is on the desktop
#   selection CAPTION INDEX waits until the dialog's child INDEX has a selection,
#                           and prints it as "START,END|TEXT"
# Each waits up to 10 s for the dialog to appear; status 1 when it does not
# (or the wait fails), 0 otherwise.
import sys
import warnings
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# get_action_name is the name Debian 12 to sid all have.
warnings.simplefilter("ignore", DeprecationWarning)


def find_dialog(caption, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            try:
                for j in range(app.get_child_count()):
                    child = app.get_child_at_index(j)
                    if child is not None and child.get_name() == caption:
                        return child
            except gi.repository.GLib.GError:
                continue
        time.sleep(0.1)
    return None


def describe(obj):
    role = obj.get_role().value_nick
    name = obj.get_name() or ""
    text = ""
    interfaces = obj.get_interfaces()
    if "Text" in interfaces:
        text = Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))
    actions = []
    if "Action" in interfaces:
        actions = [Atspi.Action.get_action_name(obj, k) for k in range(Atspi.Action.get_n_actions(obj))]
    states = obj.get_state_set()
    wanted = [("focused", Atspi.StateType.FOCUSED), ("focusable", Atspi.StateType.FOCUSABLE),
              ("active", Atspi.StateType.ACTIVE), ("showing", Atspi.StateType.SHOWING)]
    state_names = [n for n, s in wanted if states.contains(s)]
    box = ""
    if "Component" in interfaces:
        e = Atspi.Component.get_extents(obj, Atspi.CoordType.SCREEN)
        box = "%d,%d,%d,%d" % (e.x, e.y, e.width, e.height)
    return "|".join([role, name, text, ",".join(actions), ",".join(state_names), box])


def child_named(dialog, name):
    for i in range(dialog.get_child_count()):
        child = dialog.get_child_at_index(i)
        if child.get_name() == name:
            return child
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__ or "usage", file=sys.stderr)
        return 2
    command, caption = argv[1], argv[2]
    if command == "wait-app":
        end = time.monotonic() + 15
        while time.monotonic() < end:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == caption:
                    return 0
            time.sleep(0.1)
        return 1
    dialog = find_dialog(caption)
    if dialog is None:
        print("no dialog named %r" % caption, file=sys.stderr)
        return 1
    if command == "tree":
        print(describe(dialog))
        for i in range(dialog.get_child_count()):
            print(describe(dialog.get_child_at_index(i)))
        return 0
    if command == "press":
        button = child_named(dialog, argv[3])
        if button is None or "Action" not in button.get_interfaces():
            print("no button %r" % argv[3], file=sys.stderr)
            return 1
        return 0 if Atspi.Action.do_action(button, 0) else 1
    if command == "wait-name":
        index, name = int(argv[3]), argv[4]
        end = time.monotonic() + 10
        while time.monotonic() < end:
            child = dialog.get_child_at_index(index)
            if child is not None and child.get_name() == name:
                return 0
            time.sleep(0.1)
        print("child %d is named %r" % (index, child.get_name() if child else None), file=sys.stderr)
        return 1
    if command == "selection":
        index = int(argv[3])
        end = time.monotonic() + 10
        while time.monotonic() < end:
            child = dialog.get_child_at_index(index)
            if child is not None and Atspi.Text.get_n_selections(child) > 0:
                part = Atspi.Text.get_selection(child, 0)
                text = Atspi.Text.get_text(child, part.start_offset, part.end_offset)
                print("%d,%d|%s" % (part.start_offset, part.end_offset, text))
                return 0
            time.sleep(0.1)
        print("child %d has no selection" % index, file=sys.stderr)
        return 1
    print("unknown command %r" % command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
