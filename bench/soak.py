#!/usr/bin/env python3
"""Soak of the whole tool: many runs with a fake quillbox, in parallel.

Each run starts the built tool with a fake dialog program first on PATH. The
dialog stays open for a random time (0 to 1.5 s) and reads the live-update
pipe in one of four ways: not at all, once, again and again, or opening and
closing it without reading. Some runs find an object planted at the pipe's
path before the tool starts (through a shell that plants at its own pid and
then execs the tool), or have the dialog put one there while the tool runs:
a file, a file of another user, a symbolic link to a file, a dangling link, a
directory, a FIFO of another user, or a stale FIFO of our own. Some runs get
a signal that ends a program unless caught (SIGTERM, SIGHUP, SIGINT, SIGUSR1,
SIGUSR2, SIGALRM, SIGPIPE, a real-time one) while the dialog is open, sent to
the tool alone.

Counted: hangs (no exit within the bound after the dialog closed), crashes (a
signal or a sanitizer report), non-zero exits, output on stdout or stderr,
bytes written into planted objects, pipes left behind (what was planted stays:
the tool removes only the FIFO it took as its pipe), dialogs left running after the tool
ended, and malformed messages (not one report followed by exactly one NUL
byte). A run that got a signal must end of that signal, or with status 0 when
its dialog had closed before the signal came.

    bench/soak.py [--runs 500] [--jobs 32] [--tool build/release/bin/about-this-computer]

Exits with status 1 when any count is not zero.
"""

import errno
import json
import os
import random
import signal
import stat
import sys
import time

PIPE_PREFIX = "/tmp/IMGUI_DIALOG_PIPE_"
PLANTED = b"planted by the soak\n"
READERS = ["none", "once", "many", "close-early"]
PLANT_KINDS = ["file", "foreign-file", "symlink", "dangling-symlink", "directory",
               "foreign-fifo", "own-fifo"]
FOREIGN_KINDS = {"foreign-file", "foreign-fifo"}
STOP_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGUSR1, signal.SIGUSR2,
                signal.SIGALRM, signal.SIGPIPE, signal.SIGRTMIN]


def foreign_uid():
    """A user other than us to own planted objects; None when we may not chown."""
    if os.geteuid() != 0:
        return None
    import pwd
    try:
        return pwd.getpwnam("nobody").pw_uid
    except KeyError:
        return 65534


# --- planting (run by the wrapper shell before the tool, or by the dialog) ---

def plant(kind, path, run_dir):
    """Puts an object of the given kind at path and keeps what is needed to see
    later whether anything was written into it."""
    uid = foreign_uid()
    if kind == "file" or kind == "foreign-file":
        with open(path, "wb") as f:
            f.write(PLANTED)
        if kind == "foreign-file":
            os.chown(path, uid, -1)
        # The tool removes the name at exit; the second link keeps the inode.
        os.link(path, os.path.join(run_dir, "planted.keep"))
    elif kind == "symlink":
        target = os.path.join(run_dir, "link-target")
        with open(target, "wb") as f:
            f.write(PLANTED)
        os.symlink(target, path)
    elif kind == "dangling-symlink":
        os.symlink(os.path.join(run_dir, "missing"), path)
    elif kind == "directory":
        os.mkdir(path, 0o700)
    elif kind == "foreign-fifo":
        os.mkfifo(path, 0o666)
        os.chown(path, uid, -1)
    elif kind == "own-fifo":
        os.mkfifo(path, 0o600)


# --- the fake dialog ---

def read_messages(fd, deadline, until_one):
    """Reads what arrives on a non-blocking descriptor until the deadline (or
    the first complete message). Returns (bytes, messages, malformed)."""
    data = b""
    messages = malformed = 0
    pending = b""
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            chunk = None
        if chunk:
            data += chunk
            pending += chunk
            continue
        if pending:
            # The writer wrote one message and closed: end of file after it.
            if chunk == b"":
                if pending.endswith(b"\0") and pending.count(b"\0") == 1 and len(pending) > 1:
                    messages += 1
                else:
                    malformed += 1
                pending = b""
                if until_one:
                    break
        time.sleep(0.005)
    if pending:
        # Cut off by the deadline: count it only if it is already whole.
        if pending.endswith(b"\0") and pending.count(b"\0") == 1:
            messages += 1
        else:
            malformed += 1
    return data, messages, malformed


def is_foreign_fifo(path):
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return False
    return stat.S_ISFIFO(info.st_mode) and info.st_uid != os.geteuid()


def is_own_fifo(path):
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return False
    return stat.S_ISFIFO(info.st_mode) and info.st_uid == os.geteuid()


def dialog(argv):
    start = time.monotonic()
    lifetime = float(os.environ["SOAK_LIFETIME"])
    reader = os.environ["SOAK_READER"]
    plant_during = os.environ.get("SOAK_PLANT_DURING", "")
    run_dir = os.environ["SOAK_RUN_DIR"]
    with open(os.path.join(run_dir, "dialog.pid"), "w") as f:
        f.write(str(os.getpid()))
    end = start + lifetime
    result = {"argument_ok": len(argv) == 2 and argv[0] == "--show-message" and bool(argv[1]),
              "messages": 0, "malformed": 0, "planted_fifo_bytes": 0}
    pid = os.environ.get("IMGUI_DIALOG_PID", "")
    result["pid_ok"] = pid.isdigit()
    path = PIPE_PREFIX + pid

    def probe_foreign_fifo(deadline):
        # Held open for reading, so a writer that wrongly opened it would not block.
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            return
        data, _, _ = read_messages(fd, deadline, until_one=False)
        os.close(fd)
        result["planted_fifo_bytes"] += len(data)

    def serve(deadline):
        while time.monotonic() < deadline:
            if is_foreign_fifo(path):
                probe_foreign_fifo(deadline)
                return
            if not is_own_fifo(path):
                time.sleep(0.01)  # not there yet, or a planted non-FIFO
                continue
            try:
                fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            except OSError:
                time.sleep(0.01)
                continue
            if reader == "close-early":
                os.close(fd)  # the writer's open returns, its write finds no reader
                time.sleep(random.uniform(0, 0.2))
                continue
            _, messages, malformed = read_messages(fd, deadline, until_one=True)
            os.close(fd)
            result["messages"] += messages
            result["malformed"] += malformed
            if reader == "once" and messages + malformed > 0:
                return

    if plant_during:
        middle = start + lifetime * random.uniform(0.2, 0.8)
        if reader == "none":
            time.sleep(max(0.0, middle - time.monotonic()))
        else:
            serve(middle)
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
        try:
            plant(plant_during, path, run_dir)
        except FileExistsError:
            pass  # the updater made its FIFO again first; nothing planted
        else:
            result["planted_during"] = plant_during
            # Known to the driver also when a stop signal ends this dialog.
            with open(os.path.join(run_dir, "planted_during"), "w") as f:
                f.write(plant_during)
    if reader != "none" or is_foreign_fifo(path):
        serve(end)
    time.sleep(max(0.0, end - time.monotonic()))
    # The monotonic clock is the same in every process of the machine.
    result["closed_at"] = time.monotonic()
    with open(os.path.join(run_dir, "dialog.json"), "w") as f:
        json.dump(result, f)
    return 0


# --- the driver ---

def planted_unchanged(kind, run_dir, dialog_result):
    """Bytes the tool wrote into a planted object (0 when untouched)."""
    if kind in ("file", "foreign-file"):
        with open(os.path.join(run_dir, "planted.keep"), "rb") as f:
            data = f.read()
        return 0 if data == PLANTED else max(1, len(data) - len(PLANTED))
    if kind == "symlink":
        with open(os.path.join(run_dir, "link-target"), "rb") as f:
            data = f.read()
        return 0 if data == PLANTED else max(1, len(data) - len(PLANTED))
    if kind == "dangling-symlink":
        missing = os.path.join(run_dir, "missing")
        return os.path.getsize(missing) if os.path.lexists(missing) else 0
    if kind == "foreign-fifo":
        return dialog_result.get("planted_fifo_bytes", 0)
    return 0


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def has_ended(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def dialog_left_running(run_dir):
    """True when the dialog is still running a moment after the tool ended (it
    is killed then, so that it does not outlive the soak). The tool waits for
    the dialog it ended, so the moment can be short."""
    try:
        with open(os.path.join(run_dir, "dialog.pid")) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return False
    deadline = time.monotonic() + 0.5
    while not has_ended(pid):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            return True
        time.sleep(0.01)
    return False


def one_run(index, args, bin_dir, work):
    rng = random.Random(args.seed * 1000003 + index)
    run_dir = tempfile.mkdtemp(prefix="run%d." % index, dir=work)
    lifetime = rng.uniform(0.0, 1.5)
    reader = rng.choice(READERS)
    kinds = [k for k in PLANT_KINDS if foreign_uid() is not None or k not in FOREIGN_KINDS]
    when = rng.choice(["none", "none", "before", "during"])
    kind = rng.choice(kinds) if when != "none" else ""
    stop_signal = rng.choice([None] * 13 + STOP_SIGNALS)
    signal_after = rng.uniform(0.1, 0.1 + lifetime)
    env = dict(os.environ)
    env.update(PATH=bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
               SOAK_LIFETIME="%.3f" % lifetime, SOAK_READER=reader, SOAK_RUN_DIR=run_dir,
               SOAK_PLANT_DURING=kind if when == "during" else "")
    if not args.display:
        env.pop("DISPLAY", None)
    if when == "before":
        # The shell's pid becomes the tool's: plant at its path, then exec.
        command = ["/bin/sh", "-c", '"$1" --plant "$2" "/tmp/IMGUI_DIALOG_PIPE_$$" "$3" && exec "$4"',
                   "sh", os.path.join(bin_dir, "soak-helper"), kind, run_dir, args.tool]
    else:
        command = [args.tool]
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    outcome = {"index": index, "lifetime": round(lifetime, 3), "reader": reader,
               "plant": when + (":" + kind if kind else ""), "pid": process.pid,
               "signal": stop_signal.name if stop_signal else ""}
    # Waited for without reading its output: a dialog left running would hold
    # the output pipes open after the tool has ended.
    try:
        if stop_signal:
            try:
                process.wait(timeout=signal_after)
            except subprocess.TimeoutExpired:
                process.send_signal(stop_signal)
        process.wait(timeout=lifetime + args.bound)
        outcome["hang"] = False
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        outcome["hang"] = True
    ended = time.monotonic()
    outcome["dialog_left"] = dialog_left_running(run_dir)
    out, err = process.communicate()
    outcome["seconds"] = round(ended - started, 3)
    code = process.returncode
    sanitizer = b"Sanitizer" in err
    asked = -stop_signal if stop_signal else 0
    outcome["crash"] = not outcome["hang"] and ((code < 0 and code != asked) or sanitizer)
    outcome["nonzero_exit"] = not outcome["hang"] and code not in (0, asked)
    outcome["output"] = bool(out or err)
    if err:
        outcome["stderr"] = err.decode(errors="replace")[-2000:]
    path = PIPE_PREFIX + str(process.pid)
    dialog_result = {}
    try:
        with open(os.path.join(run_dir, "dialog.json")) as f:
            dialog_result = json.load(f)
    except (OSError, ValueError):
        # A dialog ended by the signal reports nothing.
        outcome["dialog_missing"] = not stop_signal
    outcome["dialog"] = dialog_result
    if "closed_at" in dialog_result:
        outcome["exit_after_dialog"] = round(ended - dialog_result["closed_at"], 3)
    planted_kind = kind if when == "before" else read_text(os.path.join(run_dir, "planted_during"))
    # A FIFO of ours planted while the tool runs is the tool's to remove only if
    # an update took it as the pipe; one planted before is always taken.
    outcome["pipe_left"] = is_own_fifo(path) and not (when == "during" and planted_kind == "own-fifo")
    outcome["planted_bytes"] = planted_unchanged(planted_kind, run_dir, dialog_result) \
        if planted_kind else 0
    outcome["malformed"] = dialog_result.get("malformed", 0)
    outcome["messages"] = dialog_result.get("messages", 0)
    # Leave nothing behind: whatever is still at the path goes.
    try:
        if os.path.isdir(path) and not os.path.islink(path):
            os.rmdir(path)
        else:
            os.unlink(path)
    except FileNotFoundError:
        pass
    except OSError as e:
        if e.errno != errno.ENOENT:
            raise
    shutil.rmtree(run_dir, ignore_errors=True)
    return outcome


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--dialog":
        return dialog(sys.argv[2:])
    if len(sys.argv) > 1 and sys.argv[1] == "--plant":
        plant(sys.argv[2], sys.argv[3], sys.argv[4])
        return 0
    # Only the driver needs these; the dialog starts faster without them.
    global argparse, concurrent, shutil, subprocess, tempfile
    import argparse
    import concurrent.futures
    import shutil
    import subprocess
    import tempfile

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=500)
    parser.add_argument("--jobs", type=int, default=32)
    parser.add_argument("--tool", default=os.path.join(root, "build/release/bin/about-this-computer"))
    parser.add_argument("--bound", type=float, default=5.0,
                        help="seconds after the dialog closed before a run counts as a hang")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--display", action="store_true",
                        help="keep DISPLAY (the graphics probes then open a real context)")
    parser.add_argument("--log", help="write every run's outcome to this JSON file")
    args = parser.parse_args()
    args.tool = os.path.abspath(args.tool)
    if not os.access(args.tool, os.X_OK):
        print("soak: no tool at %s (build it first)" % args.tool, file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="about-soak.")
    os.chmod(work, 0o755)
    bin_dir = os.path.join(work, "bin")
    os.mkdir(bin_dir)
    me = os.path.abspath(__file__)
    for name, mode in (("quillbox", "--dialog"), ("soak-helper", "")):
        with open(os.path.join(bin_dir, name), "w") as f:
            f.write('#!/bin/sh\nexec "%s" "%s" %s "$@"\n' % (sys.executable, me, mode))
        os.chmod(os.path.join(bin_dir, name), 0o755)

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        outcomes = list(pool.map(lambda i: one_run(i, args, bin_dir, work), range(args.runs)))
    wall = time.monotonic() - started
    shutil.rmtree(work, ignore_errors=True)

    counts = {
        "hangs": sum(o["hang"] for o in outcomes),
        "crashes": sum(o["crash"] for o in outcomes),
        "non-zero exits": sum(o["nonzero_exit"] for o in outcomes),
        "runs with output": sum(o["output"] for o in outcomes),
        "bytes written into planted objects": sum(o["planted_bytes"] for o in outcomes),
        "pipes left behind": sum(o["pipe_left"] for o in outcomes),
        "dialogs left running": sum(o["dialog_left"] for o in outcomes),
        "malformed messages": sum(o["malformed"] for o in outcomes),
        "dialogs that did not report": sum(o.get("dialog_missing", False) for o in outcomes),
        "dialogs with a wrong argument or pid": sum(
            not (o["dialog"].get("argument_ok", True) and o["dialog"].get("pid_ok", True))
            for o in outcomes),
    }
    print("soak: %d runs, %d in parallel, seed %d, %.1f s wall" %
          (args.runs, args.jobs, args.seed, wall))
    for name, value in counts.items():
        print("  %-38s %d" % (name, value))
    print("  %-38s %d" % ("(messages read by the dialogs)", sum(o["messages"] for o in outcomes)))
    print("  %-38s %d" % ("(runs with a planted object)",
                          sum(o["plant"] != "none" for o in outcomes)))
    print("  %-38s %d" % ("(runs sent a stop signal)", sum(bool(o["signal"]) for o in outcomes)))
    after = sorted(o["exit_after_dialog"] for o in outcomes if "exit_after_dialog" in o)
    if after:
        print("  %-38s median %.3f s, longest %.3f s" %
              ("(exit after the dialog closed)", after[len(after) // 2], after[-1]))
    if args.log:
        with open(args.log, "w") as f:
            json.dump(outcomes, f, indent=1)
    for o in outcomes:
        if o["hang"] or o["crash"] or o["nonzero_exit"] or o["output"] or o["planted_bytes"] \
                or o["pipe_left"] or o["dialog_left"] or o["malformed"] or o.get("dialog_missing"):
            print("  failed run: %s" % json.dumps(o), file=sys.stderr)
    return 0 if all(v == 0 for v in counts.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
