#!/usr/bin/env python3
"""Checks that the FreeBSD compile check builds all the FreeBSD code in src/.

Every source under src/, tools/quillbox/ and tests/ (but tests/freebsd/) of
the tree given as the first argument whose preprocessor conditions name
__linux__ or __FreeBSD__, and every file named for FreeBSD, must be listed in
tests/freebsd/CMakeLists.txt. Prints each one
that is not and exits 1 if there is any.
"""
import pathlib
import re
import sys

CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(__linux__|__FreeBSD__)\b", re.M)


def missing(root):
    listed = (root / "tests" / "freebsd" / "CMakeLists.txt").read_text()
    paths = sorted((root / "src").rglob("*")) + sorted((root / "tools" / "quillbox").rglob("*"))
    # The tests' own Linux-only cases, but not the FreeBSD checks themselves.
    paths += [path for path in sorted((root / "tests").rglob("*"))
              if (root / "tests" / "freebsd") not in path.parents]
    for path in paths:
        if path.suffix not in (".cpp", ".h"):
            continue
        relative = path.relative_to(root).as_posix()
        if "freebsd" in path.name or CONDITION.search(path.read_text(errors="replace")):
            if f"${{PROJECT_SOURCE_DIR}}/{relative}" not in listed:
                yield relative


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    unlisted = list(missing(root))
    for relative in unlisted:
        print(f"{relative}: has FreeBSD code but is not in tests/freebsd/CMakeLists.txt")
    return 1 if unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
