#!/usr/bin/env python3
"""Checks that the program's folders keep to their layers.

The root CMakeLists.txt declares every layer, bottom first:

    tesk_layer(FOLDER LIBRARY [USES LIBRARY...])

A layer may use only layers declared before it, so the declarations cannot
form a cycle. This script reads those declarations and then every C++ file
of every layer folder: a file may include headers of its own folder and of
the folders its layer uses (directly or through them), nothing else. A file
belongs to the deepest declared folder that holds it (update/package/x.h
belongs to update/package, not to update).

Inside a folder, its files include each other in one direction: taking a
header and its source as one unit, the units' includes form no cycle.

Two rules more for every layer file:
  - the program's own headers are included with quotes ("base/x.h"), never
    with angle brackets, so a reader tells them from the system's;
  - X11 and POSIX headers (<X11/...>, <xcb/...>, <unistd.h>, <sys/...>, ...)
    belong to platform/. A file elsewhere that must use one says so, and
    why, on a line of its own:  // POSIX here: <reason>
    (X11 is never allowed outside platform/).

    check_layers.py [--root DIR]    check the tree; exit 1 on a violation
    check_layers.py --graph         print the layers and what each uses
    check_layers.py --self-test     prove that a cycle and a stray include fail
"""

import argparse
import os
import re
import sys
import tempfile

LAYER = re.compile(r"^\s*tesk_layer\(([^)]*)\)", re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)
X11_HEADER = re.compile(r"^(X11/|xcb/|GL/glx)")
POSIX_HEADER = re.compile(
    r"^(unistd|fcntl|signal|pwd|grp|dirent|dlfcn|pthread|termios|poll|spawn|syslog|"
    r"sched|semaphore|mqueue|utmpx?|netdb|ifaddrs)\.h$|^(sys|netinet|arpa|linux)/")
POSIX_REASON = re.compile(r"^\s*//\s*POSIX here:\s*\S", re.MULTILINE)
PLATFORM_FOLDER = "platform"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def read_layers(root):
    """[(folder, library, [used libraries])] in declaration order."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    layers = []
    for match in LAYER.finditer(text):
        words = match.group(1).split()
        if len(words) < 2:
            raise ValueError("tesk_layer needs a folder and a library: " + match.group(0))
        folder, library, rest = words[0], words[1], words[2:]
        if rest and rest[0] != "USES":
            raise ValueError("unexpected words in " + match.group(0))
        layers.append((folder.strip("/"), library, rest[1:]))
    return layers


def check_declarations(layers):
    """Errors for uses of undeclared or later layers (which could loop)."""
    errors, seen = [], set()
    for folder, library, uses in layers:
        for used in uses:
            if used not in seen:
                errors.append(f"{library} ({folder}) uses {used}, which is not declared before it")
        seen.add(library)
    return errors


def closure(layers):
    """For each library, every library it may use, directly or not."""
    direct = {library: set(uses) for _, library, uses in layers}
    reach = {}
    for _, library, _ in layers:  # declaration order: the used ones are done
        reach[library] = set()
        for used in direct[library]:
            reach[library] |= {used} | reach.get(used, set())
    return reach


def owner(path, folders):
    """The deepest declared folder that holds `path` (relative, with /)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check_includes(root, layers):
    folder_of = {library: folder for folder, library, _ in layers}
    library_of = {folder: library for folder, library, _ in layers}
    reach = closure(layers)
    folders = list(library_of)
    errors = []
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                if owner(path, folders) != folder:
                    continue  # a deeper layer's file
                library = library_of[folder]
                allowed = {folder} | {folder_of[used] for used in reach[library]}
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    target = owner(os.path.dirname(included), folders)
                    if target is not None and target not in allowed:
                        errors.append(f"{path}: includes {included}, but {library} may not use "
                                      f"{library_of[target]} ({target})")
                errors += check_system_includes(path, folder, folders, text)
    return errors


def check_system_includes(path, folder, folders, text):
    """Angle-bracket includes: never the program's own headers; X11 and POSIX
    only in platform/ (POSIX elsewhere with a stated reason)."""
    errors = []
    in_platform = folder == PLATFORM_FOLDER or folder.startswith(PLATFORM_FOLDER + "/")
    for included in SYSTEM_INCLUDE.findall(text):
        if owner(os.path.dirname(included), folders) is not None:
            errors.append(f'{path}: includes the program\'s own <{included}>: write "{included}"')
        elif not in_platform and X11_HEADER.search(included):
            errors.append(f"{path}: includes X11 header <{included}>, which belongs to platform/")
        elif not in_platform and POSIX_HEADER.search(included) and not POSIX_REASON.search(text):
            errors.append(f"{path}: includes POSIX header <{included}> outside platform/ "
                          "without a '// POSIX here: <reason>' line")
    return errors


def unit_cycles(root, layers):
    """Cycles among the units (x.h with x.cpp) of each folder's own files."""
    folders = [folder for folder, _, _ in layers]
    errors = []
    for folder in folders:
        edges = {}
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            unit = os.path.splitext(name)[0]
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                if os.path.dirname(included) == folder:
                    other = os.path.splitext(os.path.basename(included))[0]
                    if other != unit:
                        edges.setdefault(unit, set()).add(other)
        # Depth-first search for a way back.
        state = {}

        def visit(unit, path):
            state[unit] = "open"
            for other in sorted(edges.get(unit, ())):
                if state.get(other) == "open":
                    cycle = path[path.index(other):] + [other]
                    errors.append(f"{folder}/: its files include each other in a circle: "
                                  + " -> ".join(cycle))
                elif other not in state:
                    visit(other, path + [other])
            state[unit] = "done"

        for unit in sorted(edges):
            if unit not in state:
                visit(unit, [unit])
    return errors


def check(root):
    layers = read_layers(root)
    if not layers:
        return ["no tesk_layer() declarations in CMakeLists.txt"]
    return (check_declarations(layers) or check_includes(root, layers)
            + unit_cycles(root, layers))


def print_graph(root):
    for folder, library, uses in read_layers(root):
        print(f"{library:22} {folder:15} -> {', '.join(uses) if uses else '(nothing of the program)'}")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def self_test():
    """A clean tree passes; a stray include, a program header in angle
    brackets, an X11 or unexplained POSIX header outside platform/, files of
    one folder that include each other in a circle, and a declared cycle
    fail."""
    with tempfile.TemporaryDirectory() as root:
        write(os.path.join(root, "CMakeLists.txt"),
              "tesk_layer(platform lib_platform)\n"
              "tesk_layer(low lib_low)\ntesk_layer(low/deep lib_deep)\n"
              "tesk_layer(high lib_high\n  USES lib_low)\n")
        write(os.path.join(root, "platform/x.cpp"), "#include <X11/Xlib.h>\n#include <unistd.h>\n")
        write(os.path.join(root, "low/a.h"), '#include "low/b.h"\n#include <QString>\n')
        write(os.path.join(root, "low/deep/c.h"), '#include "low/deep/d.h"\n')
        write(os.path.join(root, "high/h.cpp"), '#include "low/a.h"\n#include "high/h.h"\n')
        results = [("clean tree", check(root), False)]

        write(os.path.join(root, "low/a.h"), '#include "high/h.h"\n')
        results.append(("lower layer includes a higher one", check(root), True))
        write(os.path.join(root, "low/a.h"), '#include "low/deep/c.h"\n')
        results.append(("layer includes an undeclared deeper folder", check(root), True))
        write(os.path.join(root, "low/a.h"), "#include <low/b.h>\n")
        results.append(("program header with angle brackets", check(root), True))
        write(os.path.join(root, "low/a.h"), "#include <unistd.h>\n")
        results.append(("POSIX header outside platform", check(root), True))
        write(os.path.join(root, "low/a.h"),
              "// POSIX here: it opens without following a link\n#include <sys/stat.h>\n")
        results.append(("POSIX header with its reason", check(root), False))
        write(os.path.join(root, "low/a.h"), "// POSIX here: no\n#include <X11/Xlib.h>\n")
        results.append(("X11 header outside platform", check(root), True))
        write(os.path.join(root, "low/a.h"), "\n")
        write(os.path.join(root, "low/b.cpp"), '#include "low/a.h"\n')
        write(os.path.join(root, "low/a.cpp"), '#include "low/b.h"\n')
        results.append(("files of a folder in a circle", check(root), True))
        write(os.path.join(root, "low/a.cpp"), "\n")

        write(os.path.join(root, "CMakeLists.txt"),
              "tesk_layer(low lib_low USES lib_high)\ntesk_layer(high lib_high USES lib_low)\n")
        results.append(("declared cycle", check(root), True))

    failed = False
    for name, errors, expected in results:
        ok = bool(errors) == expected
        failed |= not ok
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {errors[0] if errors else 'no violation'}")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--graph", action="store_true")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.self_test:
        return self_test()
    if args.graph:
        print_graph(root)
        return 0
    errors = check(root)
    for error in errors:
        print(error)
    print(f"layers: {len(read_layers(root))} declared, "
          f"{'no violation' if not errors else str(len(errors)) + ' violations'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
