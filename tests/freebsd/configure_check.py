#!/usr/bin/env python3
"""What CMake makes of this project on FreeBSD, checked from another system.

configure_check.py tests SOURCE HOST_CXX HOST_LIBRARY_ARCHITECTURE
    Configures the test build for FreeBSD (freebsd-toolchain.cmake) and checks
    that the Linux-only tests and the FreeBSD checks meant for other systems
    are left out, that the kernel backend is FreeBSD's with -lkvm, and that
    the portable tests stay in.

configure_check.py port SOURCE HOST_CXX HOST_LIBRARY_ARCHITECTURE
    Configures as packaging/freebsd/Makefile does by default (its CMAKE_ARGS,
    CMAKE_ON, CMAKE_OFF and its default options' CMAKE_ON, prefix /usr/local),
    installs the component "programs" into a
    staging directory (stand-in executables in place of the programs and
    quillbox's module, which are not built) and checks that packaging/freebsd/pkg-plist lists exactly
    what was installed, and that the SDL is pinned (and a misspelt pin
    refused). Where this system has no SDL 3, a stand-in CMake package of it
    (headers are all the configure looks at) takes its place.

configure_check.py needed SOURCE PROGRAM...
    Compares the shared libraries the built programs need (their NEEDED
    entries, from readelf) with what packaging/freebsd/Makefile declares for
    each choice of its SDL option: LIB_DEPENDS, and the libraries of USE_GL,
    USE_SDL and USE_XORG. The base system's libraries (the C and C++
    runtimes) need no declaration. Fails on a library that is not declared,
    as the ports' stage-qa does.

configure_check.py ldflags SOURCE
    Prints the port's LDFLAGS, for a build made as the port makes it.

The compiler is clang aimed at x86_64-unknown-freebsd14.1 when clang is on the
PATH, else HOST_CXX: only CMake's decisions are under test, and nothing is
linked. Prints what differs and exits 1 on a failure.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
TARGET = "x86_64-unknown-freebsd14.1"
PREFIX = "/usr/local"


def compilers(host_cxx):
    clangxx = shutil.which("clang++")
    if clangxx and shutil.which("clang"):
        return [f"-DCMAKE_C_COMPILER={shutil.which('clang')}", f"-DCMAKE_CXX_COMPILER={clangxx}",
                f"-DCMAKE_C_COMPILER_TARGET={TARGET}", f"-DCMAKE_CXX_COMPILER_TARGET={TARGET}"]
    # The C compiler beside it: g++ -> gcc, clang++ -> clang, c++ -> cc.
    c_of = {"g": "gcc", "clang": "clang", "c": "cc"}
    host_cc = re.sub(r"(g|clang|c)\+\+", lambda m: c_of[m.group(1)], host_cxx)
    return [f"-DCMAKE_C_COMPILER={host_cc}", f"-DCMAKE_CXX_COMPILER={host_cxx}"]


def configure(source, build, host_cxx, architecture, extra, must_work=True):
    command = ["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja",
               f"-DCMAKE_TOOLCHAIN_FILE={HERE / 'freebsd-toolchain.cmake'}",
               f"-DCMAKE_LIBRARY_ARCHITECTURE={architecture}"] + compilers(host_cxx) + extra
    done = subprocess.run(command, capture_output=True, text=True)
    if must_work and done.returncode != 0:
        sys.exit("the FreeBSD configure failed:\n" + done.stdout + done.stderr)
    return done.stdout + done.stderr if must_work else (done.returncode, done.stderr)


def targets(build):
    listing = subprocess.run(["ninja", "-C", str(build), "-t", "targets", "all"],
                             capture_output=True, text=True, check=True).stdout
    return {line.split(":", 1)[0] for line in listing.splitlines()}


def check_tests(source, host_cxx, architecture):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        build = pathlib.Path(scratch) / "build"
        configure(source, build, host_cxx, architecture,
                  ["-DABOUT_BUILD_TESTS=ON", "-DCMAKE_BUILD_TYPE=Debug"])
        made = targets(build)
        ninja = (build / "build.ninja").read_text()
        for program in ["kernel_linux_test", "host_report_test", "kernel_freebsd_test"]:
            if f"bin/{program}" in made:
                failures.append(f"{program} is built on FreeBSD")
        for left_out in ["freebsd_compile_check", "about_freebsd_kernel"]:
            if left_out in made:
                failures.append(f"{left_out} (for other systems) is built on FreeBSD")
        for program in ["updater_test", "host_probes_test", "report_test", "tool_e2e_test"]:
            if f"bin/{program}" not in made:
                failures.append(f"{program} is missing from the FreeBSD test build")
        if "src/kernel/kernel_freebsd.cpp" not in ninja or "src/kernel/kernel_linux.cpp" in ninja:
            failures.append("the kernel backend is not FreeBSD's alone")
        if not re.search(r"LINK_LIBRARIES = .*-lkvm", ninja):
            failures.append("nothing links -lkvm")
    return failures


def makefile_variables(path, source=None):
    """The port Makefile's assignments, continuation lines joined, comments cut.
    ${WRKSRC} stands for the source tree."""
    text = re.sub(r"\\\n", " ", path.read_text())
    variables = {}
    for line in text.splitlines():
        match = re.match(r"^([A-Z0-9_]+)\s*[?+]?=\s*(.*)$", line)
        if match:
            value = match.group(2).split("#", 1)[0].strip()
            value = value.replace("${LOCALBASE}", PREFIX).replace("${PREFIX}", PREFIX)
            if source is not None:
                value = value.replace("${WRKSRC}", str(source))
            variables[match.group(1)] = value
    return variables


def sdl3_stand_in(scratch):
    """-DSDL3_DIR of a stand-in SDL 3 CMake package where CMake finds none."""
    probe = pathlib.Path(scratch) / "sdl3-probe"
    probe.mkdir()
    (probe / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\nproject(probe NONE)\n"
        "find_package(SDL3 CONFIG REQUIRED)\n")
    found = subprocess.run(["cmake", "-S", str(probe), "-B", str(probe / "build")],
                           capture_output=True).returncode == 0
    if found:
        return []
    package = pathlib.Path(scratch) / "sdl3"
    (package / "include" / "SDL3").mkdir(parents=True)
    (package / "include" / "SDL3" / "SDL.h").write_text("/* stand-in */\n")
    (package / "SDL3Config.cmake").write_text(
        "if(NOT TARGET SDL3::SDL3)\n"
        "    add_library(SDL3::SDL3 INTERFACE IMPORTED)\n"
        f"    set_target_properties(SDL3::SDL3 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "
        f"\"{package / 'include'}\")\n"
        "endif()\nset(SDL3_FOUND TRUE)\n")
    return [f"-DSDL3_DIR={package}"]


def plist_entries(path, options):
    """The plist's files as installed with `options` on (their %%OPTION%% lines kept)."""
    entries = set()
    for line in path.read_text().splitlines():
        for option in options:
            line = line.replace(f"%%{option}%%", "")
        if line and not line.startswith("@") and "%%" not in line.replace("%%DOCSDIR%%", ""):
            entries.add(line.replace("%%DOCSDIR%%", "share/doc/about-this-computer"))
    return entries


def check_port(source, host_cxx, architecture):
    failures = []
    port = source / "packaging" / "freebsd"
    variables = makefile_variables(port / "Makefile", source)
    arguments = variables.get("CMAKE_ARGS", "").split()
    arguments += [f"-D{name}:BOOL=ON" for name in variables.get("CMAKE_ON", "").split()]
    arguments += [f"-D{name}:BOOL=OFF" for name in variables.get("CMAKE_OFF", "").split()]
    # Each choice of the SDL option names its SDL to CMake; the default one is
    # what this configure takes.
    for choice in variables.get("OPTIONS_SINGLE_SDL", "").split():
        pin = f"-DABOUT_SDL:STRING={choice[-1]}"
        if variables.get(f"{choice}_CMAKE_ON") != pin:
            failures.append(f"the port's option {choice} does not set {pin}")
    for option in variables.get("OPTIONS_DEFAULT", "").split():
        arguments += variables.get(f"{option}_CMAKE_ON", "").split()
        arguments += [f"-D{name}:BOOL=ON" for name in
                      variables.get(f"{option}_CMAKE_BOOL", "").split()]
    # The tool's probe on SDL 3 by default, quillbox on SDL 2 whatever the option.
    defaults = variables.get("OPTIONS_DEFAULT", "").split()
    if defaults.count("SDL3") != 1 or "SDL2" in defaults or \
            variables.get("SDL3_USE") != "SDL=sdl3":
        failures.append("the port does not take SDL 3 by default "
                        "(OPTIONS_DEFAULT=SDL3, SDL3_USE=SDL=sdl3)")
    if variables.get("USE_SDL") != "sdl2":
        failures.append("quillbox's SDL 2 is not declared for every choice (USE_SDL=sdl2)")
    # The PCI names are those of the project's copy, whatever the system has.
    if f"-DABOUT_PCI_IDS={source / 'data' / 'pci.ids'}" not in arguments:
        failures.append("the port does not name the project's pci.ids (-DABOUT_PCI_IDS)")
    with tempfile.TemporaryDirectory() as scratch:
        build = pathlib.Path(scratch) / "build"
        stage = pathlib.Path(scratch) / "stage"
        log = configure(source, build, host_cxx, architecture,
                        [f"-DCMAKE_INSTALL_PREFIX={PREFIX}", "-DCMAKE_BUILD_TYPE=Release"] +
                        arguments + sdl3_stand_in(scratch))
        if "through SDL 3" not in log:
            failures.append("the configure did not take SDL 3")
        if f"PCI ID database to embed: {source / 'data' / 'pci.ids'}" not in log:
            failures.append("the configure embeds another pci.ids than the project's")
        # Everything the install takes but the two programs is made for real.
        subprocess.run(["ninja", "-C", str(build), "about_manual_pages", "about_changelog"],
                       capture_output=True, check=True)
        for program in ["about-this-computer", "quillbox"]:
            shutil.copy("/bin/true", build / "bin" / program)
        # And quillbox's screen-reader module (the port's ATSPI option).
        module = build / "lib" / "quillbox" / "quillbox-access.so"
        module.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy("/bin/true", module)
        subprocess.run(["cmake", "--install", str(build), "--component", "programs"],
                       env={"DESTDIR": str(stage), "PATH": "/usr/bin:/bin"},
                       capture_output=True, check=True)
        root = stage / PREFIX.lstrip("/")
        installed = {path.relative_to(root).as_posix() for path in root.rglob("*")
                     if not path.is_dir()}
        # A misspelt pin stops the configure rather than falling back.
        code, errors = configure(source, pathlib.Path(scratch) / "misspelt", host_cxx,
                                 architecture, ["-DABOUT_SDL=sdl2", "-DABOUT_BUILD_TESTS=OFF"],
                                 must_work=False)
        if code == 0 or "ABOUT_SDL" not in errors:
            failures.append("ABOUT_SDL=sdl2 did not stop the configure")
    listed = plist_entries(port / "pkg-plist", variables.get("OPTIONS_DEFAULT", "").split())
    for entry in sorted(installed - listed):
        failures.append(f"installed but not in pkg-plist: {entry}")
    for entry in sorted(listed - installed):
        failures.append(f"in pkg-plist but not installed: {entry}")
    return failures


# Libraries of FreeBSD's base system, and their Linux counterparts, that no
# port declares.
BASE_LIBRARIES = {"libc", "libm", "libstdc++", "libc++", "libcxxrt", "libgcc_s", "libthr",
                  "libpthread", "libdl", "librt", "libkvm", "libutil", "libexecinfo", "libelf",
                  "ld-linux-x86-64"}

# The libraries that the USE_* of the port's USES bring, as their .mk files
# declare them.
USE_LIBRARIES = {
    ("USE_GL", "gl"): "libGL",
    ("USE_SDL", "sdl2"): "libSDL2",
    ("USE_SDL", "sdl3"): "libSDL3",
    ("USE_XORG", "x11"): "libX11",
}


def library_name(soname):
    """libSDL2-2.0.so.0 -> libSDL2, libwayland-client.so.0 -> libwayland-client."""
    name = soname.rsplit("/", 1)[-1].split(".so", 1)[0]
    return re.sub(r"-[0-9]+(\.[0-9]+)*$", "", name)


def declared_libraries(variables, option):
    """The libraries the port declares when the SDL option is `option` (with its
    other default options on)."""
    declared = set()
    uses = {name: variables.get(name, "").split() for name, _ in USE_LIBRARIES}
    depends = variables.get("LIB_DEPENDS", "").split()
    depends += variables.get(f"{option}_LIB_DEPENDS", "").split()
    sdl_choices = variables.get("OPTIONS_SINGLE_SDL", "").split()
    for other in variables.get("OPTIONS_DEFAULT", "").split():
        if other not in sdl_choices:
            depends += variables.get(f"{other}_LIB_DEPENDS", "").split()
    for assignment in variables.get(f"{option}_USE", "").split():
        name, _, value = assignment.partition("=")
        uses.setdefault(f"USE_{name}", []).extend(value.split(","))
    for (name, value), library in USE_LIBRARIES.items():
        if value in uses.get(name, []):
            declared.add(library)
    for dependency in depends:
        declared.add(library_name(dependency.split(":", 1)[0]))
    return declared


def needed_libraries(program):
    listing = subprocess.run(["readelf", "-d", str(program)], capture_output=True, text=True,
                             check=True).stdout
    return {library_name(soname) for soname in re.findall(r"\(NEEDED\).*\[(.+?)\]", listing)}


def check_needed(source, programs):
    failures = []
    variables = makefile_variables(source / "packaging" / "freebsd" / "Makefile", source)
    for option in variables.get("OPTIONS_SINGLE_SDL", "").split():
        declared = declared_libraries(variables, option)
        for program in programs:
            for library in sorted(needed_libraries(program) - declared - BASE_LIBRARIES):
                failures.append(f"with {option}: {pathlib.Path(program).name} needs {library}, "
                                "which the port does not declare")
    return failures


def main():
    mode, source = sys.argv[1:3]
    source = pathlib.Path(source).resolve()
    if mode == "needed":
        failures = check_needed(source, sys.argv[3:])
    elif mode == "ldflags":
        print(makefile_variables(source / "packaging" / "freebsd" / "Makefile",
                                 source).get("LDFLAGS", ""))
        return 0
    else:
        host_cxx, architecture = sys.argv[3:5]
        check = {"tests": check_tests, "port": check_port}[mode]
        failures = check(source, host_cxx, architecture)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
