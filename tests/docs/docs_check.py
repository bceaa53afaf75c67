#!/usr/bin/env python3
"""Checks that the README, docs/ and the manual pages say what the project does.

What it can check cheaply: every file of the repository they name exists; every
preset, make target, package list, CMake option and CTest test they name is
there; every line of the report and every dialog variable is described in the
README and the manual pages, with the README's defaults the dialog's own.

Usage: docs_check.py SOURCE_DIR [BUILD_DIR]   (with BUILD_DIR, test names are
checked against that tree's CTest list)
"""

import glob
import json
import re
import subprocess
import sys
from pathlib import Path

REPO_DIRS = ("scripts", "tests", "bench", "docs", "man", "data", "packaging", "src", "tools",
             "cmake", ".ci")


def code_spans(text):
    """The text of every `span` and fenced code block."""
    blocks = re.findall(r"^```[a-z]*\n(.*?)^```", text, re.S | re.M)
    spans = re.findall(r"`([^`\n]+)`", re.sub(r"^```.*?^```", "", text, flags=re.S | re.M))
    return spans + blocks


def repo_paths(code):
    """Words that name a file or folder of the repository."""
    for word in re.findall(r"[\w.\-/*]+", code):
        if word.split("/")[0] in REPO_DIRS and "/" in word:
            yield word.rstrip(".,:;")


def check_paths(source, name, text, problems):
    for code in code_spans(text):
        for path in repo_paths(code):
            if not glob.glob(str(source / path)):
                problems.append(f"{name}: names {path}, which is not in the repository")
    for target in re.findall(r"\]\(([^)#]+)(?:#[^)]*)?\)", text):
        if "://" in target:
            continue
        if not (source / name).parent.joinpath(target).exists():
            problems.append(f"{name}: links to {target}, which is not there")


def check_commands(source, name, text, problems, presets, make_targets, options, tests):
    lists = {p.name for p in (source / "scripts/packages").iterdir()}
    for code in code_spans(text):
        for preset in re.findall(r"--preset[ =]([\w-]+)", code):
            if preset not in presets:
                problems.append(f"{name}: no preset {preset}")
        for target in re.findall(r"(?:^|[;&|]\s*|\s)make ([a-z][\w-]*)", code, re.M):
            if target not in make_targets:
                problems.append(f"{name}: no make target {target}")
        for plist in re.findall(r"ensure-packages ([a-z ]+)", code):
            for word in plist.split():
                if word not in lists:
                    problems.append(f"{name}: no package list {word}")
        for option in re.findall(r"-D((?:ABOUT|QUILLBOX)_\w+)", code):
            if option not in options:
                problems.append(f"{name}: no CMake option {option}")
        if tests is not None:
            for test in re.findall(r"(?<![/\w])((?:package|util|pci_ids|layers|quillbox)"
                                   r"\.[a-z]\w*|PciIdLookup\.\w+)\b", code):
                if test not in tests:
                    problems.append(f"{name}: no test {test}")


def cmake_options(source):
    options = set()
    for f in list(source.glob("**/CMakeLists.txt")) + list(source.glob("cmake/*.cmake")):
        if "build" in f.relative_to(source).parts:
            continue
        text = f.read_text()
        options |= set(re.findall(r"option\((\w+)", text))
        options |= set(re.findall(r"set\((\w+) [^)]*CACHE", text, re.S))
    return options


def dialog_defaults(source):
    """The dialog's variables and defaults, from the tests' own table."""
    header = (source / "tests/support/dialog_defaults.h").read_text()
    return dict(re.findall(r'\{"(IMGUI_\w+)", "([^"]*)"\}', header))


def same_value(documented, actual):
    if documented == "none":
        return actual == ""
    try:
        return float(documented) == float(actual)
    except ValueError:
        return documented == actual


def check_look_table(readme, defaults, problems):
    seen = set()
    for row in re.findall(r"^\| `(IMGUI_\w+?)`(?:\.\.`_2`)? \|[^|]*\| ([^|]*) \|$", readme, re.M):
        name, default = row
        values = default.split()
        names = [name] if not name.endswith("_0") else [name[:-1] + i for i in "012"]
        if len(names) == 3 and len(values) != 3:
            problems.append(f"README.md: {name} wants three defaults, has '{default}'")
            continue
        if len(names) == 1:
            values = [default.strip()]
        for n, v in zip(names, values):
            seen.add(n)
            if n not in defaults:
                problems.append(f"README.md: {n} is no dialog variable")
            elif not same_value(v, defaults[n]):
                problems.append(f"README.md: {n} defaults to '{defaults[n]}', not '{v}'")
    for n in sorted(set(defaults) - seen):
        problems.append(f"README.md: the look table lacks {n}")


def man_variables(page):
    names = set()
    for line in re.findall(r"^\.(?:It Ev|Ev) (.*)$", page, re.M):
        names |= set(re.findall(r"IMGUI_\w+", line))
    return names


def main():
    source = Path(sys.argv[1]).resolve()
    build = Path(sys.argv[2]) if len(sys.argv) > 2 else None
    problems = []

    presets = {p["name"] for kind in ("configurePresets", "buildPresets", "testPresets")
               for p in json.loads((source / "CMakePresets.json").read_text()).get(kind, [])}
    make_targets = set(re.findall(r"^([a-z][\w-]*):", (source / "Makefile").read_text(), re.M))
    options = cmake_options(source)
    tests = None
    if build is not None:
        listing = subprocess.run(["ctest", "--test-dir", str(build), "-N"], capture_output=True,
                                 text=True, check=True).stdout
        tests = set(re.findall(r"Test +#\d+: (\S+)", listing))

    pages = {"README.md": (source / "README.md").read_text()}
    for doc in sorted((source / "docs").glob("*.md")):
        pages[f"docs/{doc.name}"] = doc.read_text()
    for name, text in pages.items():
        check_paths(source, name, text, problems)
        check_commands(source, name, text, problems, presets, make_targets, options, tests)

    readme = pages["README.md"]
    tool_page = (source / "man/about-this-computer.1").read_text()
    dialog_page = (source / "man/quillbox.1").read_text()
    labels = re.findall(r'^\s+"([A-Z -]+): ",$', (source / "src/report/report.h").read_text(),
                        re.M)
    if len(labels) < 10:
        problems.append("src/report/report.h: could not read the report's labels")
    for label in labels:
        # The tables and the page join a group's last words: "TOTAL, USED, FREE".
        group, _, last = label.rpartition(" ")
        for name, text in (("README.md", readme), ("man/about-this-computer.1", tool_page)):
            if label not in text and not re.search(re.escape(group) + r"\b.*\b" + last, text):
                problems.append(f"{name}: the report line {label} is not described")

    defaults = dialog_defaults(source)
    check_look_table(readme, defaults, problems)
    documented = man_variables(dialog_page)
    for n in sorted(set(defaults) | {"IMGUI_DIALOG_PID"}):
        if n not in documented:
            problems.append(f"man/quillbox.1: {n} is not described")

    for p in problems:
        print(p)
    print(f"{len(pages)} pages and 2 manual pages checked: "
          f"{'no problems' if not problems else f'{len(problems)} problems'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
