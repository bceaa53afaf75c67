#!/usr/bin/env python3
"""Checks that includes run down the layers only.

Every `#include "..."` under src/ and tools/ of the tree given as the first
argument is read. A file in src/ may include headers of its own folder and of
layers below it; folders of the same rank (host and graphics probes) do not
include each other. tools/ programs stand on their own: they include nothing
of src/. Prints each offending include and exits 1 if there is any.
"""
import pathlib
import re
import sys

# Lowest first: a folder may include only folders of a lower rank, and itself.
RANKS = {
    "kernel": 1,
    "util": 2,
    "util/fs": 3,
    "probes": 4,
    "probes/host": 5,
    "probes/graphics": 5,
    "report": 6,
    "live": 7,
    "driver": 8,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    """The longest known folder that holds path (relative to src/)."""
    folder = str(pathlib.PurePosixPath(path).parent)
    while folder not in RANKS:
        if folder in ("", "."):
            return None
        folder = str(pathlib.PurePosixPath(folder).parent)
    return folder


def problems(root):
    src = root / "src"
    found = []
    for source in sorted(src.rglob("*")):
        if source.suffix not in (".h", ".cpp", ".in") or not source.is_file():
            continue
        here = layer_of(source.relative_to(src))
        for name in INCLUDE.findall(source.read_text(errors="replace")):
            if (source.parent / name).exists() and not (src / name).exists():
                continue  # beside the including file, not a layer path
            there = layer_of(name)
            where = source.relative_to(root)
            if here is None or there is None:
                found.append(f"{where}: \"{name}\" is in no known layer")
            elif there != here and RANKS[there] >= RANKS[here]:
                found.append(f"{where}: {here} may not include \"{name}\" ({there})")
    tools = root / "tools"
    for source in sorted(tools.rglob("*")) if tools.is_dir() else []:
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        for name in INCLUDE.findall(source.read_text(errors="replace")):
            if not (source.parent / name).exists():
                found.append(f"{source.relative_to(root)}: \"{name}\" is not beside it; "
                             "tools include nothing of src/")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    found = problems(root)
    for line in found:
        print(line)
    if not (root / "src").is_dir():
        print(f"{root}: no src/ folder")
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
