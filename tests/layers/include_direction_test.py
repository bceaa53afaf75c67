#!/usr/bin/env python3
"""The include-direction check against small trees, one per case."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("include_direction.py")

# (what the case shows, {file: include it holds}, the check's exit status).
# A name is written in double quotes unless it brings its own <> or "".
CASES = [
    ("a layer includes one below it", {"src/live/updater.cpp": "report/report.h"}, 0),
    ("a layer includes one below it in <>", {"src/live/updater.cpp": "<report/report.h>"}, 0),
    ("a layer includes one below it by a path with ..",
     {"src/report/report.cpp": "../probes/probe.h"}, 0),
    ("a folder includes itself", {"src/util/fs/listing.cpp": "util/fs/path.h"}, 0),
    ("a probe includes what all probes share", {"src/probes/host/cpu.cpp": "probes/probe.h"}, 0),
    ("the library includes the kernel layer", {"src/util/executable_path.cpp": "kernel/kernel.h"}, 0),
    ("a tool includes its own header", {"tools/quillbox/main.cpp": "core/settings.h"}, 0),
    ("quillbox's main includes the window", {"tools/quillbox/main.cpp": "window/dialog_window.h"},
     0),
    ("quillbox's window includes its core", {"tools/quillbox/window/theme.cpp": "core/settings.h"},
     0),
    ("quillbox's window includes its own folder",
     {"tools/quillbox/window/dialog_window.cpp": "window/dialog_window.h"}, 0),
    ("quillbox's core includes a header beside it",
     {"tools/quillbox/core/settings.cpp": "settings.h"}, 0),
    ("quillbox's clipboard includes its core",
     {"tools/quillbox/clipboard/clipboard_keeper.cpp": "core/command_line.h"}, 0),
    ("quillbox's window includes the text view",
     {"tools/quillbox/window/message_view.h": "text_view/layout.h"}, 0),
    ("quillbox's window includes Dear ImGui's link",
     {"tools/quillbox/window/dialog_surface.h": "imgui_sdl/imgui_sdl.h"}, 0),
    ("quillbox's window includes the screen reader's check",
     {"tools/quillbox/window/access_link.h": "accessibility/screen_reader.h"}, 0),
    ("a system header in <>", {"src/report/report.cpp": "<string>"}, 0),
    ("a tool includes a dependency's header", {"tools/quillbox/main.cpp": "<SDL.h>"}, 0),
    ("the report reached from the updater's layer upwards",
     {"src/report/report.cpp": "live/updater.h"}, 1),
    ("the same in <>", {"src/report/report.cpp": "<live/updater.h>"}, 1),
    ("the same by a path with .. from the including file",
     {"src/report/report.cpp": "../live/updater.h"}, 1),
    ("util includes its file-system part by a path beside it", {"src/util/env.cpp": "fs/path.h"},
     1),
    ("a path with .. that leaves src/",
     {"src/report/report.cpp": "../../tools/quillbox/settings.h"}, 1),
    ("the library includes a probe", {"src/util/executable_path.cpp": "probes/probe.h"}, 1),
    ("the kernel includes the library", {"src/kernel/kernel_linux.cpp": "util/env.h"}, 1),
    ("util includes its file-system part", {"src/util/env.cpp": "util/fs/path.h"}, 1),
    ("host probes include graphics probes", {"src/probes/host/cpu.cpp": "probes/graphics/gpu.h"}, 1),
    ("what probes share includes a host probe", {"src/probes/byte_size.cpp": "probes/host/os.h"}, 1),
    ("a tool includes the library", {"tools/quillbox/main.cpp": "util/env.h"}, 1),
    ("a tool includes the library in <>", {"tools/quillbox/main.cpp": "<util/env.h>"}, 1),
    ("a tool reaches into src/ by a path with ..",
     {"tools/quillbox/main.cpp": "../../src/util/env.h"}, 1),
    ("an include in no layer", {"src/driver/main.cpp": "elsewhere/thing.h"}, 1),
    ("quillbox's core includes the clipboard",
     {"tools/quillbox/core/command_line.cpp": "clipboard/clipboard_keeper.h"}, 1),
    ("the same by a path with ..",
     {"tools/quillbox/core/command_line.cpp": "../clipboard/clipboard_keeper.h"}, 1),
    ("quillbox's core includes the window",
     {"tools/quillbox/core/scale.cpp": "window/dialog_window.h"}, 1),
    ("the terminal includes the window",
     {"tools/quillbox/terminal/terminal.cpp": "window/dialog_window.h"}, 1),
    ("Dear ImGui's link includes the window",
     {"tools/quillbox/imgui_sdl/imgui_sdl.cpp": "window/dialog_window.h"}, 1),
    ("the screen reader's module includes the window",
     {"tools/quillbox/accessibility/accessible_tree.cpp": "window/dialog_window.h"}, 1),
    ("the display includes the clipboard, a layer of the same rank",
     {"tools/quillbox/display/x11_names.cpp": "clipboard/clipboard_keeper.h"}, 1),
    ("the text view includes the window",
     {"tools/quillbox/text_view/layout.cpp": "window/dialog_window.h"}, 1),
    ("the text view includes the core, beside it in rank",
     {"tools/quillbox/text_view/contrast.h": "core/settings.h"}, 1),
    ("the window includes quillbox's main folder",
     {"tools/quillbox/window/theme.cpp": "main_parts.h"}, 1),
    ("a quillbox folder in no layer", {"tools/quillbox/extra/thing.cpp": "core/settings.h"}, 1),
]
# Every header a case names exists, so that only the direction is judged.
HEADERS = ["report/report.h", "util/fs/path.h", "probes/probe.h", "kernel/kernel.h",
           "live/updater.h", "util/env.h", "probes/graphics/gpu.h", "probes/host/os.h",
           "elsewhere/thing.h"]
QUILLBOX_HEADERS = ["core/settings.h", "core/command_line.h", "clipboard/clipboard_keeper.h",
                    "window/dialog_window.h", "imgui_sdl/imgui_sdl.h", "main_parts.h",
                    "accessibility/screen_reader.h", "text_view/layout.h"]


def run(case_files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for header in HEADERS:
            (root / "src" / header).parent.mkdir(parents=True, exist_ok=True)
            (root / "src" / header).write_text("#pragma once\n")
        for header in QUILLBOX_HEADERS:
            (root / "tools/quillbox" / header).parent.mkdir(parents=True, exist_ok=True)
            (root / "tools/quillbox" / header).write_text("#pragma once\n")
        for name, include in case_files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            spelled = include if include[0] in '<"' else f'"{include}"'
            (root / name).write_text(f"#include {spelled}\n")
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failures = 0
    for what, files, expected in CASES:
        status, output = run(files)
        if status != expected:
            failures += 1
            print(f"FAIL {what}: {files} gave {status}, expected {expected}\n{output}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
