#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks that every source file of the tree carries its SPDX licence line, or adds it.

    spdx_headers.py [--fix] [ROOT]

The files are those git tracks below ROOT (default: this checkout), or, outside a git checkout,
the files found there. Data and generated files (images, samples, style sheets written by their
generator, translations written by lupdate, Debian control texts with a format of their own, the source
package's debian/ folder)
carry none. Without --fix, each file without the line is named and the exit status is 1; with
--fix the line is added in the file's own comment form, after a leading #! line, XML
declaration or document type, and the names of the files changed are printed.
"""
import os
import re
import subprocess
import sys

LICENCE = "Apache-2.0"
TAG = "SPDX-License-Identifier:"
# Files written by their generators, data, and texts whose format allows no comment.
SKIPPED = [
    r"(^|/)LICENSE$", r"\.md$", r"\.png$", r"\.ico$", r"\.ts$", r"\.qss$", r"\.gitignore$",
    r"^samples/", r"^docs/", r"^fuzz/findings/", r"^fuzz/corpus/", r"^data/debian/",
    r"^packaging/debian/", r"^data/icons/",
]
# The metadata of the desktop's software centres is under a licence of its own.
LICENCE_FOR = {r"\.metainfo\.xml(\.in)?$": "CC0-1.0"}


def comment_style(path, first_line):
    name = os.path.basename(path)
    if re.search(r"\.(cpp|h|c|hpp)(\.in)?$", name) or name.endswith(".rc.in"):
        return "// {}"
    if re.search(r"\.(html|xml|qrc)(\.in)?$", name):
        return "<!-- {} -->"
    if re.search(r"\.[1-9](\.in)?$", name):
        return '.\\" {}'
    if re.search(r"\.css$", name):
        return "/* {} */"
    if (name == "CMakeLists.txt" or re.search(r"\.(py|sh|cmake|desktop|supp|dict|yml|yaml)$", name)
            or name in (".clang-format", ".clang-tidy") or first_line.startswith("#!")):
        return "# {}"
    return None


def own_checkout(root):
    """Whether ROOT is the top of its own git checkout, not a tree unpacked inside another."""
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                             capture_output=True, check=True).stdout.decode().strip()
        return os.path.realpath(top) == os.path.realpath(root)
    except (OSError, subprocess.CalledProcessError):
        return False


def tracked_files(root):
    try:
        if not own_checkout(root):
            raise OSError("not a checkout of its own")
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True,
                             check=True).stdout
        return sorted(p for p in out.decode().split("\0") if p)
    except (OSError, subprocess.CalledProcessError):
        # Outside git (a source package unpacked by a distribution): build trees (any folder
        # with a CMake cache, whatever its name), the packaging's debian/ folder and hidden
        # folders (.git, quilt's .pc) are not the project's sources.
        found = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs
                       if not d.startswith(".")
                       and not (folder == root and d == "debian")
                       and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
            for f in files:
                found.append(os.path.relpath(os.path.join(folder, f), root))
        return sorted(found)


def licence_for(path):
    for pattern, licence in LICENCE_FOR.items():
        if re.search(pattern, path):
            return licence
    return LICENCE


def insert_at(lines):
    """Where the line goes: after a #! line, an XML declaration or a document type."""
    at = 0
    while at < len(lines) and (lines[at].startswith("#!") or lines[at].startswith("<?xml")
                               or lines[at].upper().startswith("<!DOCTYPE")):
        at += 1
    return at


def main(arguments):
    fix = "--fix" in arguments
    rest = [a for a in arguments if a != "--fix"]
    if len(rest) > 1 or any(a.startswith("-") for a in rest):
        print(__doc__.strip())
        return 2
    root = os.path.abspath(rest[0] if rest else os.path.join(os.path.dirname(__file__), "..", ".."))
    missing = []
    for path in tracked_files(root):
        if any(re.search(p, path) for p in SKIPPED):
            continue
        full = os.path.join(root, path)
        if not os.path.isfile(full) or os.path.islink(full):
            continue
        with open(full, "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue  # binary
        text = data.decode("utf-8")
        lines = text.splitlines(keepends=True)
        style = comment_style(path, lines[0] if lines else "")
        if style is None:
            continue
        # The line belongs at the top: within the first lines, after any declaration.
        if any(TAG in line for line in lines[:insert_at(lines) + 3]):
            continue
        if not fix:
            missing.append(path)
            continue
        newline = "\r\n" if "\r\n" in text else "\n"
        at = insert_at(lines)
        lines.insert(at, style.format("%s %s" % (TAG, licence_for(path))) + newline)
        with open(full, "w", encoding="utf-8", newline="") as f:
            f.write("".join(lines))
        print(path)
    if missing:
        print("These files have no SPDX licence line (add it with %s --fix):"
              % os.path.relpath(__file__, os.getcwd()))
        for path in missing:
            print("  " + path)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
