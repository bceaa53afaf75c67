#!/usr/bin/env python3
"""Checks that includes run down the layers only.

Every include under src/ and tools/ of the tree given as the first argument
is read and followed as the compiler follows it: a name in double quotes is
looked for beside the including file first (`..` counts from there), then
below src/, the one include folder of every target; a name in <> only below
src/, and only when its first folder is one of src/ (else it is the system's
or a dependency's header). A file in src/ may include headers of its own folder
and of layers below it; folders of the same rank (host and graphics probes) do
not include each other. tools/ programs stand on their own: they include only
files of their own folder, nothing of src/, and their includes are found beside
the including file, then below the program's folder. A program with layers of
its own (TOOL_RANKS) is held to them as src/ is. Prints each offending include
and exits 1 if there is any.
"""
import os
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
# The same for a program under tools/, by its folders; "." is the program's
# own folder (its main).
TOOL_RANKS = {
    "quillbox": {
        "core": 1,
        "text_view": 1,
        "terminal": 2,
        "display": 2,
        "clipboard": 2,
        "imgui_sdl": 2,
        "accessibility": 2,
        "window": 3,
        ".": 4,
    },
}
INCLUDE = re.compile(r'^\s*#\s*include\s*("[^"]+"|<[^>]+>)', re.M)


def layer_of(path):
    """The longest known folder that holds path (relative to src/)."""
    folder = str(pathlib.PurePosixPath(path).parent)
    while folder not in RANKS:
        if folder in ("", "."):
            return None
        folder = str(pathlib.PurePosixPath(folder).parent)
    return folder


def tool_layer(path, own):
    """The folder of a program's layer that holds path: the first folder below
    the program's, or "." for its own."""
    parts = path.relative_to(own).parts
    return parts[0] if len(parts) > 1 else "."


def included(source, spelled, src):
    """The file an include names, as a path without `..`; None for a header
    from outside the tree."""
    name = spelled[1:-1]
    if spelled[0] == '"' and (source.parent / name).exists():
        return pathlib.Path(os.path.normpath(source.parent / name))
    first = pathlib.PurePosixPath(os.path.normpath(name)).parts[0]
    if spelled[0] == "<" and first != ".." and not (src / first).is_dir():
        return None
    return pathlib.Path(os.path.normpath(src / name))


def problems(root):
    src = root / "src"
    found = []
    for source in sorted(src.rglob("*")):
        if source.suffix not in (".h", ".cpp", ".in") or not source.is_file():
            continue
        here = layer_of(source.relative_to(src))
        for spelled in INCLUDE.findall(source.read_text(errors="replace")):
            target = included(source, spelled, src)
            if target is None:
                continue
            inside = target.is_relative_to(src)
            there = layer_of(target.relative_to(src)) if inside else None
            where = source.relative_to(root)
            if here is None or there is None:
                found.append(f"{where}: {spelled} is in no known layer")
            elif there != here and RANKS[there] >= RANKS[here]:
                found.append(f"{where}: {here} may not include {spelled} ({there})")
    tools = root / "tools"
    for source in sorted(tools.rglob("*")) if tools.is_dir() else []:
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        own = tools / source.relative_to(tools).parts[0] if source.parent != tools else tools
        ranks = TOOL_RANKS.get(own.name) if own != tools else None
        here = tool_layer(source, own)
        where = source.relative_to(root)
        for spelled in INCLUDE.findall(source.read_text(errors="replace")):
            target = included(source, spelled, own)
            if target is None:
                # A name in <> is the system's unless it names a folder of src/.
                target = included(source, spelled, src)
            if target is None:
                continue
            if not (target.exists() and target.is_relative_to(own)):
                found.append(f"{where}: {spelled} is not in {own.name}/; "
                             "tools include nothing of src/")
                continue
            there = tool_layer(target, own)
            if ranks is None:
                continue
            if here not in ranks or there not in ranks:
                found.append(f"{where}: {spelled} is in no known layer of {own.name}/")
            elif there != here and ranks[there] >= ranks[here]:
                found.append(f"{where}: {here} may not include {spelled} ({there})")
    return found


def main():
    root = pathlib.Path(os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else "."))
    found = problems(root)
    for line in found:
        print(line)
    if not (root / "src").is_dir():
        print(f"{root}: no src/ folder")
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
