#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Reads a running program's accessible tree through AT-SPI, as a screen reader does.

Usage: atspi_walk.py PID
Prints one JSON list: every node with a name or a text, its role, whether it is showing, and
for nodes with a text interface the text, its length and the caret. Lists, tables and trees are
read as one node each (their cells are not what this reads). Waits for the program to appear
on the registry for at most 30 seconds.
"""

import json
import sys
import time

import pyatspi

SKIPPED_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
                 pyatspi.ROLE_TREE, pyatspi.ROLE_MENU_BAR}


def find_application(pid):
    deadline = time.monotonic() + 30
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None and application.get_process_id() == pid:
                    return application
            except Exception:  # an application that went away while we asked
                continue
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    try:
        role = node.getRole()
        entry = {"role": node.getRoleName(), "name": node.name or "",
                 "showing": node.getState().contains(pyatspi.STATE_SHOWING)}
    except Exception:
        return
    try:
        text = node.queryText()
        entry["characters"] = text.characterCount
        entry["text"] = text.getText(0, -1)
        entry["caret"] = text.caretOffset
    except NotImplementedError:
        pass
    if entry["name"] or "text" in entry:
        out.append(entry)
    if role in SKIPPED_ROLES:
        return
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, out)


def main():
    application = find_application(int(sys.argv[1]))
    if application is None:
        sys.stderr.write("the program did not appear on the accessibility registry\n")
        return 1
    nodes = []
    walk(application, 0, nodes)
    json.dump(nodes, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
